/*
 * Reads, writes and removes the desktop entry file that starts a program with the user's session.
 * WritePath passes the program through ExecValue, which quotes it, doubles percent signs and then
 * applies the string escapes; ReadPath finds the Exec line with EntryValue and has
 * FirstExecArgument undo those steps, string escapes first. The two directions must be changed
 * together, or a written path no longer reads back the same. Failures end in Fail, which throws
 * ESettingsError.
 */
#include "platform/Autostart.h"

#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace tarnel {

namespace {

[[noreturn]] void Fail(const char* what, const QString& file) {
    // The macro only marks the texts for the translators; the lookup happens in translate below.
    // Any word other than "read" and "write" gives the text for deleting.
    const char* text =
        qstrcmp(what, "read") == 0
            ? QT_TRANSLATE_NOOP("TAutostart", "Unable to read the autostart entry %1")
        : qstrcmp(what, "write") == 0
            ? QT_TRANSLATE_NOOP("TAutostart", "Unable to write the autostart entry %1")
            : QT_TRANSLATE_NOOP("TAutostart", "Unable to delete the autostart entry %1");
    throw ESettingsError(QCoreApplication::translate("TAutostart", text).arg(file).toStdString());
}

// The general escapes of a desktop entry's string values.
QString EscapeString(const QString& text) {
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Undoes EscapeString and also takes an escaped s as a space. Before any other character the
// backslash is simply dropped, which turns a doubled one into a single one; a backslash at the
// very end is kept.
QString UnescapeString(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i].unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        default:
            out += text[i];
        }
    }
    return out;
}

bool NeedsQuoting(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    for (const QChar c : argument)
        if (reserved.contains(c))
            return true;
    // An empty argument needs quotes as well, since without them nothing would stand for it on the
    // Exec line.
    return argument.isEmpty();
}

// The key=value lines of the [Desktop Entry] group.
QString EntryValue(const QStringList& lines, const QString& key) {
    bool inEntry = false;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            // Each group header sets the flag anew, so the same key in another group, such as an
            // action's Exec, is passed over.
            inEntry = line.trimmed() == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The key must match in full, so "Name[de]" is not taken for "Name". Only the first equals
        // sign splits the line and the first match wins; a missing key and an empty value both
        // give an empty string.
        if (inEntry && eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

} // namespace

TAutostart::TAutostart(const QString& fileName)
    : FFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/autostart/") + fileName) {}

QString TAutostart::ExecValue(const QString& program) {
    QString argument = program;
    if (NeedsQuoting(argument)) {
        QString quoted = QStringLiteral("\"");
        for (const QChar c : argument) {
            // Inside double quotes these four characters keep a special meaning and need a
            // backslash of their own.
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        argument = quoted + QLatin1Char('"');
    }
    // A single percent sign would start a field code such as %f, so "/opt/100%" becomes
    // "/opt/100%%".
    argument.replace(QLatin1Char('%'), QLatin1String("%%"));
    // The string escapes come last and also double the backslashes added by the quoting. A path
    // with one backslash has two after quoting and four in the file.
    return EscapeString(argument);
}

QString TAutostart::FirstExecArgument(const QString& value) {
    const QString text = UnescapeString(value).trimmed();
    QString argument;
    if (text.startsWith(QLatin1Char('"'))) {
        // Stops at the first quote without a backslash before it; for an escaped character the
        // backslash is skipped and the character itself is taken.
        for (qsizetype i = 1; i < text.size() && text[i] != QLatin1Char('"'); ++i) {
            if (text[i] == QLatin1Char('\\') && i + 1 < text.size())
                ++i;
            argument += text[i];
        }
    } else {
        // Without quotes the argument ends at the first space, so "prog --tray" gives "prog".
        argument = text.section(QLatin1Char(' '), 0, 0);
    }
    return argument.replace(QLatin1String("%%"), QLatin1String("%"));
}

QString TAutostart::ReadPath() const {
    QFile file(FFile);
    if (!file.open(QIODevice::ReadOnly))
        Fail("read", FFile);
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Only the exact lower-case word counts as switched off. The error is the same as for a
    // missing file or Exec line, so a caller can't tell these cases apart.
    if (EntryValue(lines, QStringLiteral("Hidden")).compare(QLatin1String("true")) == 0)
        Fail("read", FFile);
    const QString exec = EntryValue(lines, QStringLiteral("Exec"));
    if (exec.isEmpty())
        Fail("read", FFile);
    return FirstExecArgument(exec);
}

void TAutostart::WritePath(const QString& name, const QString& program) {
    // Both values go into one arg call, which fills the places in a single pass: a "%2" inside the
    // name stays as it is and is not replaced by the Exec value.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "X-GNOME-Autostart-enabled=true\n"
                                        "X-LXQt-Need-Tray=true\n")
                             .arg(EscapeString(name), ExecValue(program));
    const QString folder = FFile.section(QLatin1Char('/'), 0, -2);
    // QSaveFile writes to a temporary file that takes the entry's place only at commit, so a
    // failure before that leaves an existing entry untouched.
    QSaveFile file(FFile);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
        file.write(text.toUtf8()) < 0 || !file.commit())
        Fail("write", FFile);
}

void TAutostart::Delete() {
    if (!QFile::remove(FFile))
        Fail("delete", FFile);
}

} // namespace tarnel
