#include "cli/LogCommands.h"

#include "cli/FolderCommands.h"
#include "history/HistoryActions.h"
#include "platform/PathText.h"
#include "preview/TextDiff.h"
#include "search/VersionSearch.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tarnel::cli {

// The form --date asks for; ISO 8601 without it.
TMomentForm MomentForm(const char* command, const TOptions& options) {
    const auto date = options.Find("--date");
    if (date == nullptr)
        return TMomentForm::Iso;
    if (const std::optional<TMomentForm> form = MomentFormNamed(*date))
        return *form;
    throw EUsage(command, QCoreApplication::translate("tarnel-history",
                                                      "--date takes iso, local or relative"));
}

namespace {

// --- log --------------------------------------------------------------------------

QJsonObject JsonEntry(const THistoryLog& log, const TLogEntry& entry) {
    const std::string path = log.PathOf(entry);
    QJsonObject object{{QStringLiteral("position"), entry.Position},
                       {QStringLiteral("time"), QString::fromStdString(IsoText(entry.Time))},
                       {QStringLiteral("size"), static_cast<double>(entry.Size)},
                       {QStringLiteral("working_copy"), entry.Position == 0},
                       {QStringLiteral("same_as_working_copy"), entry.Same}};
    // A name that is no UTF-8 still reaches a script whole.
    InsertPath(object, QStringLiteral("path"), path);
    if (!entry.Exists)
        object.insert(QStringLiteral("exists"), false);
    if (const std::string* note = log.NoteOf(entry)) {
        object.insert(QStringLiteral("pinned"), true);
        object.insert(QStringLiteral("note"), QString::fromStdString(*note));
    }
    return object;
}

// `text` right-aligned in `width` columns.
void AppendRight(std::string& line, std::string_view text, std::size_t width) {
    line.append(width - std::min(width, text.size()), ' ');
    line += text;
}

// Columns: position, date and time, size, "=", name; of the entries given, in order.
void WriteLogLines(const THistoryLog& log, TMomentForm form,
                   const std::vector<const TLogEntry*>& entries) {
    // Captions are made twice rather than kept: a long history then needs less memory,
    // which costs more than the formatting.
    std::size_t captionWidth = 0, sizeWidth = 0;
    for (const TLogEntry* shown : entries) {
        const TLogEntry& entry = *shown;
        captionWidth = std::max(captionWidth, MomentText(entry.Time, form).size());
        sizeWidth = std::max(sizeWidth, std::to_string(entry.Size).size());
    }
    const std::size_t positionWidth = std::to_string(log.Entries().size() - 1).size();
    const std::string workingNote =
        (log.WorkingCopy().Exists ? QCoreApplication::translate("tarnel-history", " (working copy)")
                                  : QCoreApplication::translate("tarnel-history", " (deleted)"))
            .toLocal8Bit()
            .toStdString();
    const std::string pinned =
        QCoreApplication::translate("tarnel-history", "  [pinned]").toLocal8Bit().toStdString();
    std::string line;
    for (const TLogEntry* shown : entries) {
        const TLogEntry& entry = *shown;
        line.clear();
        AppendRight(line, std::to_string(entry.Position), positionWidth);
        line += "  ";
        const std::string caption = MomentText(entry.Time, form);
        line += caption;
        line.append(captionWidth - caption.size(), ' ');
        AppendRight(line, entry.Exists ? std::to_string(entry.Size) : std::string(), sizeWidth + 2);
        line += entry.Same ? " = " : "   ";
        line += entry.Name;
        if (entry.Position == 0)
            line += workingNote;
        if (const std::string* note = log.NoteOf(entry)) {
            line += pinned;
            // One line for each entry, whatever the note holds.
            if (!note->empty())
                line += ' ' + QString::fromStdString(*note)
                                  .replace(QLatin1Char('\n'), QLatin1Char(' '))
                                  .toLocal8Bit()
                                  .toStdString();
        }
        line += '\n';
        Write(line);
    }
}

// The versions where the number of the pattern's occurrences changed (it came, or
// went), oldest first, as git log -S finds commits. EUsage for a pattern that does not
// compile.
std::vector<const TLogEntry*> CountChanges(const THistoryLog& log, const TSearchPattern& pattern) {
    std::optional<TTextMatcher> matcher;
    try {
        matcher.emplace(pattern);
    } catch (const ESearchPattern& error) {
        throw EUsage("log", QString::fromStdString(error.what()));
    }
    std::vector<const TLogEntry*> changed;
    qsizetype before = 0;
    const auto& entries = log.Entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->Exists)
            continue;
        const std::optional<QString> text = VersionText(log.PathOf(*it));
        const qsizetype count = text ? matcher->Count(*text) : 0;
        if (count != before)
            changed.push_back(&*it);
        before = count;
    }
    return changed;
}

int Log(const std::vector<std::string>& operands, const TOptions& options) {
    const TMomentForm form = MomentForm("log", options);
    const THistoryLog log(operands[0]);
    if (log.Entries().size() < 2)
        throw EUserError(QCoreApplication::translate("tarnel-history", "%1 has no revisions")
                             .arg(PathToText(operands[0])));
    std::vector<const TLogEntry*> entries;
    const auto pickaxe = options.Has("-S") ? options.Find("-S") : options.Find("-G");
    if (pickaxe != nullptr) {
        TSearchPattern pattern;
        pattern.Text = QString::fromLocal8Bit(*pickaxe);
        pattern.Regex = !options.Has("-S");
        entries = CountChanges(log, pattern);
    } else {
        for (const TLogEntry& entry : log.Entries())
            entries.push_back(&entry);
    }
    if (!options.Has("--json")) {
        WriteLogLines(log, form, entries);
        return 0;
    }
    QJsonArray array;
    for (const TLogEntry* entry : entries)
        array.append(JsonEntry(log, *entry));
    Write(QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString());
    return 0;
}

// --- show, diff ---------------------------------------------------------------------

const TLogEntry& EntryOrNewest(const THistoryLog& log, const std::string* rev) {
    if (rev != nullptr)
        return log.Find(*rev);
    if (log.Entries().size() < 2)
        throw EUserError(QCoreApplication::translate("tarnel-history", "%1 has no revisions")
                             .arg(PathToText(log.PathOf(log.WorkingCopy()))));
    return log.Entries()[1];
}

// The newest revision whose content is not the working copy's, as the History View
// offers it; none when every revision holds the working copy's.
const TLogEntry* NewestDiffering(const THistoryLog& log) {
    if (log.Entries().size() < 2)
        throw EUserError(QCoreApplication::translate("tarnel-history", "%1 has no revisions")
                             .arg(PathToText(log.PathOf(log.WorkingCopy()))));
    for (std::size_t i = 1; i < log.Entries().size(); ++i)
        if (!log.Entries()[i].Same || !log.WorkingCopy().Exists)
            return &log.Entries()[i];
    return nullptr;
}

std::string ContentOf(const THistoryLog& log, const TLogEntry& entry) {
    const std::string path = log.PathOf(entry);
    std::optional<std::string> content = ReadRegularFile(path);
    if (!content)
        throw EUserError(QCoreApplication::translate("tarnel-history", "%1 does not exist")
                             .arg(PathToText(path)));
    return std::move(*content);
}

int Show(const std::vector<std::string>& operands, const TOptions&) {
    const THistoryLog log(operands[0]);
    Write(ContentOf(log, EntryOrNewest(log, operands.size() > 1 ? &operands[1] : nullptr)));
    return 0;
}

// Colours as git's diff has them: bold headers, cyan hunks, red and green lines.
bool UseColour(const TOptions& options) {
    const auto colour = options.Find("--color");
    const std::string when = colour == nullptr ? "never" : *colour;
    if (when == "always" || when.empty())
        return true;
    if (when == "never")
        return false;
    if (when != "auto")
        throw EUsage("diff", QCoreApplication::translate("tarnel-history",
                                                         "--color takes auto, always or never"));
    const char* term = std::getenv("TERM");
    return ::isatty(STDOUT_FILENO) == 1 && term != nullptr && std::string_view(term) != "dumb";
}

int Diff(const std::vector<std::string>& operands, const TOptions& options) {
    const bool colour = UseColour(options);
    const THistoryLog log(operands[0]);
    const TLogEntry* from = operands.size() > 1 ? &log.Find(operands[1]) : NewestDiffering(log);
    if (from == nullptr) {
        std::fputs(QCoreApplication::translate("tarnel-history",
                                               "%1: every revision holds the working copy's "
                                               "content\n")
                       .arg(PathToText(operands[0]))
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 0;
    }
    const TLogEntry& to = operands.size() > 2 ? log.Find(operands[2]) : log.WorkingCopy();
    // Both sides alike, by their paths.
    const auto label = [&log](const TLogEntry& entry) { return log.PathOf(entry); };
    UnifiedDiff(ContentOf(log, *from), ContentOf(log, to), label(*from), label(to),
                [colour](TDiffLineKind kind, std::string_view text) {
                    const char* start = nullptr;
                    if (colour && kind == TDiffLineKind::FileHeader)
                        start = "\033[1m";
                    else if (colour && kind == TDiffLineKind::HunkHeader)
                        start = "\033[36m";
                    else if (colour && kind == TDiffLineKind::Removed)
                        start = "\033[31m";
                    else if (colour && kind == TDiffLineKind::Added)
                        start = "\033[32m";
                    if (start == nullptr) {
                        Write(text);
                        return;
                    }
                    // The colour ends before the line end, as git's does.
                    const bool newline = text.ends_with('\n');
                    Write(std::string_view(start));
                    Write(text.substr(0, text.size() - (newline ? 1 : 0)));
                    Write(std::string_view(newline ? "\033[m\n" : "\033[m"));
                });
    return 0;
}

// --- restore ------------------------------------------------------------------------

int Restore(const std::vector<std::string>& operands, const TOptions& options) {
    if (DirectoryExists(operands[0]))
        return RestoreFolder(operands, options);
    const THistoryLog log(operands[0]);
    const TLogEntry& entry = log.Find(operands[1]);
    const auto to = options.Find("--to");
    if (to == nullptr) {
        if (entry.Position == 0)
            throw EUserError(
                QCoreApplication::translate("tarnel-history", "%1 names the working copy itself")
                    .arg(QString::fromLocal8Bit(operands[1].c_str())));
        THistoryActions().Revert(log.PathOf(entry), operands[0]);
        return 0;
    }
    struct stat st {};
    if (::lstat(to->c_str(), &st) == 0 && !options.Has("--force"))
        throw EUserError(
            QCoreApplication::translate("tarnel-history", "%1 exists; add --force to replace it")
                .arg(PathToText(*to)));
    THistoryActions().SaveAs(log.PathOf(entry), *to);
    return 0;
}

} // namespace

const std::vector<TCommand>& LogCommands() {
    static const std::vector<TCommand> commands{
        {"log",
         QT_TRANSLATE_NOOP(
             "tarnel-history",
             "Usage: tarnel-history log FILE [--date=FORM] [--json] [-S TEXT | -G REGEX]\n\n"
             "Lists the working copy (0) and the revisions of FILE, newest first:\n"
             "position, date and time, size in bytes, \"=\" where the content is\n"
             "the working copy's, and the revision's name. A deleted file's row\n"
             "has the time it was last seen. FORM is iso (2026-12-10 04:14:22,\n"
             "local time; the default), local (as the History View writes it) or\n"
             "relative (2 days ago); each is read back as a REV. --json prints\n"
             "one JSON array instead (ISO 8601 local times).\n\n"
             "With -S TEXT, only the versions where the number of times TEXT\n"
             "stands in the file changed (it came or went), oldest first; -G\n"
             "REGEX the same for a regular expression.\n"),
         1,
         1,
         {{"--json", false}, {"--date", true}, {"-S", true}, {"-G", true}},
         Log},
        {"show",
         QT_TRANSLATE_NOOP("tarnel-history",
                           "Usage: tarnel-history show FILE [REV]\n\n"
                           "Writes the content of revision REV of FILE (the newest without REV)\n"
                           "to standard output.\n"),
         1,
         2,
         {},
         Show},
        {"diff",
         QT_TRANSLATE_NOOP("tarnel-history",
                           "Usage: tarnel-history diff [--color[=WHEN]] FILE [REV1 [REV2]]\n\n"
                           "Shows what changed from REV1 to REV2 as a unified diff. Without REV2\n"
                           "the working copy is compared; without REV1 the newest revision whose\n"
                           "content differs from the working copy. WHEN is auto (colour on a\n"
                           "terminal), always or never (the default).\n"),
         1,
         3,
         {{"--color", true}},
         Diff},
        {"restore",
         QT_TRANSLATE_NOOP(
             "tarnel-history",
             "Usage: tarnel-history restore FILE REV [--to PATH [--force]]\n"
             "       tarnel-history restore FOLDER TIME [--yes | --dry-run [--json]]\n"
             "                              [--remove-added] [--to DIR]\n\n"
             "Puts revision REV back as FILE, after keeping FILE's current content\n"
             "as a revision. With --to, writes the revision to PATH instead, and\n"
             "replaces a file there only with --force.\n\n"
             "Of a FOLDER, puts back every file as it was at TIME and brings back\n"
             "the files deleted since, after keeping every content it replaces as a\n"
             "revision; files added since stay, unless --remove-added. It tells the\n"
             "plan and asks first; --yes does not ask, --dry-run only tells. It\n"
             "prints the moment to restore to for undoing it. With --to, writes the\n"
             "tree as it was into DIR, a new or empty folder, instead.\n"),
         2,
         2,
         {{"--to", true},
          {"--force", false},
          {"--yes", false},
          {"--dry-run", false},
          {"--json", false},
          {"--remove-added", false}},
         Restore},
    };
    return commands;
}

} // namespace tarnel::cli
