#include "platform/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <unistd.h>

namespace tarnel {

namespace {

const QString KProductFile = QStringLiteral("/Kestrelow Software/Tarnel.ini");

// The registry layer accepted "\" as the separator and one leading separator.
QString GroupPath(const QString& key) {
    // "\Control Center\MainForm" becomes "/Control Center/MainForm" and then "Control
    // Center/MainForm". The separators are replaced first, so that a leading "\" is removed too.
    QString group = key;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (group.startsWith(QLatin1Char('/')))
        group.remove(0, 1);
    return group;
}

// The key as the file shows it: the product's own values stand under [General].
QString KeyName(const QString& key) {
    const QString group = GroupPath(key);
    return group.isEmpty() ? QStringLiteral("General") : group;
}

// With an empty group the bare name is used, and QSettings writes such names under [General].
// KeyName is only for messages; a path built from it would not address the same value.
QString ValuePath(const QString& key, const QString& name) {
    const QString group = GroupPath(key);
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

// Whatever is neither "read" nor "write" gets the delete text. The three arguments are filled in
// together, so a "%2" inside a value's name is not itself replaced.
[[noreturn]] void Fail(const char* what, const QString& file, const QString& key,
                       const QString& name) {
    const char* text =
        qstrcmp(what, "read") == 0
            ? QT_TRANSLATE_NOOP("TSettingsStore", "Unable to read value \"%1\" of key \"%2\" in %3")
        : qstrcmp(what, "write") == 0
            ? QT_TRANSLATE_NOOP("TSettingsStore",
                                "Unable to write value \"%1\" of key \"%2\" in %3")
            : QT_TRANSLATE_NOOP("TSettingsStore",
                                "Unable to delete value \"%1\" of key \"%2\" in %3");
    throw ESettingsError(QCoreApplication::translate("TSettingsStore", text)
                             .arg(name, KeyName(key), file)
                             .toStdString());
}

// Settings are read from regular files only: a FIFO or a device would block the read.
bool IsFileOrNothing(const QString& file) {
    const QFileInfo info(file);
    return !info.exists() || info.isFile();
}

// The file, or the nearest folder that would hold it, takes writes.
bool CanWrite(const QString& file) {
    QString path = file;
    while (!path.isEmpty() && !QFileInfo::exists(path))
        path = QFileInfo(path).path() == path ? QString() : QFileInfo(path).path();
    return !path.isEmpty() && QFileInfo(path).isDir() == (path != file) &&
           ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// setValue and remove change only memory at first. Syncing here brings a write error out while it
// can still be reported; left to the destructor, it would go unnoticed.
void Commit(QSettings& settings, const char* what, const QString& key, const QString& name) {
    settings.sync();
    if (settings.status() != QSettings::NoError)
        Fail(what, settings.fileName(), key, name);
}

} // namespace

TSettingsStore::TSettingsStore() : TSettingsStore(UserFile(), MachineFile()) {}

TSettingsStore::TSettingsStore(QString userFile, QString machineFile)
    : FUserFile(std::move(userFile)), FMachineFile(std::move(machineFile)) {}

QString TSettingsStore::UserFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + KProductFile;
}

QString TSettingsStore::MachineFile() {
    return QStringLiteral("/etc/xdg") + KProductFile;
}

QString TSettingsStore::ReadOr(TSettingsRoot root, const TSetting& setting) const {
    try {
        return ReadString(root, setting.Key, setting.Name);
    } catch (const ESettingsError&) {
        // This covers a missing file, a missing value and a value that is no text alike.
        return setting.Default;
    }
}

bool TSettingsStore::ReadSwitch(TSettingsRoot root, const TSwitchSetting& setting) const {
    const QString word = ReadOr(root, {setting.Key, setting.Name, QString()}).trimmed().toUpper();
    if (word == QLatin1String("TRUE") || word == QLatin1String("YES") || word == QLatin1String("Y"))
        return true;
    if (word == QLatin1String("FALSE") || word == QLatin1String("NO") || word == QLatin1String("N"))
        return false;
    bool number = false;
    const int value = word.toInt(&number);
    return number ? value != 0 : setting.Default;
}

QStringList TSettingsStore::ChildKeys(TSettingsRoot root, const QString& key) const {
    const QString& file = FileOf(root);
    // Without a file the list is empty, where ReadString would throw.
    if (!QFileInfo(file).isFile())
        return {};
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(key);
    return settings.childGroups();
}

const QString& TSettingsStore::FileOf(TSettingsRoot root) const {
    return root == TSettingsRoot::Machine ? FMachineFile : FUserFile;
}

QString TSettingsStore::ReadString(TSettingsRoot root, const QString& key,
                                   const QString& name) const {
    const QString& file = FileOf(root);
    if (!QFileInfo(file).isFile())
        Fail("read", file, key, name);
    QSettings settings(file, QSettings::IniFormat);
    const QVariant value = settings.value(ValuePath(key, name));
    // A missing value comes back as an invalid QVariant and so ends in the default branch, as does
    // any type not listed.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value.toString();
    // QSettings splits a line such as x=red,green into a list of two, and the join gives back
    // "red,green".
    case QMetaType::QStringList:
        // An unquoted text with commas, as a hand edit leaves it.
        return value.toStringList().join(QLatin1Char(','));
    default:
        Fail("read", file, key, name);
    }
}

// Both checks come before the QSettings object is made. The second one turns away a device or
// FIFO, which could pass the first by being writable and no folder.
void TSettingsStore::WriteString(TSettingsRoot root, const QString& key, const QString& name,
                                 const QString& text) {
    // Settings files are cached for the whole process; a write that cannot reach the
    // disk must not leave its value behind in that cache.
    if (!CanWrite(FileOf(root)) || !IsFileOrNothing(FileOf(root)))
        Fail("write", FileOf(root), key, name);
    QSettings settings(FileOf(root), QSettings::IniFormat);
    settings.setValue(ValuePath(key, name), text);
    Commit(settings, "write", key, name);
}

void TSettingsStore::DeleteValue(TSettingsRoot root, const QString& key, const QString& name) {
    const QString& file = FileOf(root);
    if (!QFileInfo(file).isFile())
        Fail("delete", file, key, name);
    QSettings settings(file, QSettings::IniFormat);
    const QString path = ValuePath(key, name);
    // QSettings removes an absent value without complaint, so its absence has to be found
    // beforehand.
    if (!settings.contains(path))
        Fail("delete", file, key, name);
    // Checked before the removal, so that a file that takes no writes does not leave the cached
    // settings without the value.
    if (!CanWrite(file))
        Fail("delete", file, key, name);
    settings.remove(path);
    Commit(settings, "delete", key, name);
}

} // namespace tarnel
