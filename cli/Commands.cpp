#include "cli/Commands.h"

#include "capture/CaptureRun.h"
#include "capture/FolderOptions.h"
#include "capture/FolderStore.h"
#include "capture/Processor.h"
#include "cli/CommandLine.h"
#include "cli/FolderCommands.h"
#include "cli/HistoryLog.h"
#include "cli/KeepCommands.h"
#include "cli/MountCommand.h"
#include "cli/SearchCommands.h"
#include "cli/ServiceCommands.h"
#include "history/DeletedFiles.h"
#include "history/HistoryActions.h"
#include "history/Pinning.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/Path.h"
#include "platform/PathText.h"
#include "platform/Settings.h"
#include "platform/SizeText.h"
#include "preview/TextDiff.h"
#include "revstore/History.h"
#include "revstore/HistoryUsage.h"
#include "revstore/Pins.h"
#include "search/VersionSearch.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStringConverter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel::cli {

namespace {

// What the user typed cannot be a command line of ours: status 2.
class EUsage : public std::runtime_error {
public:
    EUsage(const std::string& command, const QString& text)
        : std::runtime_error(text.toLocal8Bit().toStdString()), Command(command) {}
    std::string Command;
};

const char* const KUsage = QT_TRANSLATE_NOOP(
    "tarnel-history",
    "Usage: tarnel-history COMMAND [ARGUMENTS]\n\n"
    "Works on the revisions Tarnel keeps in the __history folders; the Control Center\n"
    "need not run.\n\n"
    "  log FILE [--date=FORM] [--json]    the working copy and its revisions\n"
    "  show FILE [REV]                    a revision's content on standard output\n"
    "  diff FILE [REV1 [REV2]]            what changed, as a unified diff\n"
    "  restore FILE REV [--to PATH]       put a revision back (or copy it to PATH)\n"
    "  restore FOLDER TIME                put a whole folder back as it was\n"
    "  at FOLDER TIME [--json]            the files of FOLDER as they were at TIME\n"
    "  changes FOLDER SINCE [UNTIL]       what was added, changed and deleted\n"
    "  deleted FOLDER                     files gone from FOLDER that have revisions\n"
    "  capture [-v] FOLDER...             keep a revision of every changed file now\n"
    "  pin FILE [REV] [--note TEXT]       keep a revision for ever, with a note\n"
    "  unpin FILE REV                     let thinning remove it again\n"
    "  du [--duplicates] FOLDER           how much history FOLDER keeps\n"
    "  mount FOLDER MOUNTPOINT            every moment and version as folders\n"
    "  grep PATTERN PATH...               every version whose text matches\n"
    "  watch [FOLDER...]                  capture at every write, with no window\n"
    "  status [--json]                    what the capture service watches and does\n\n"
    "REV is 0 (the working copy), a position in the log (1 is the newest revision),\n"
    "a revision name, its stamp (34B173CB), the start of its date and time\n"
    "(\"2026-12-10 04:14\"; the newest that matches), or its moment as log --date or\n"
    "the History View writes it.\n\n"
    "tarnel-history COMMAND --help tells more of one command.\n"
    "Exit status: 0 done, 1 the command failed, 2 the command line is wrong.\n");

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

// --- deleted, capture, du -----------------------------------------------------------

std::string ExistingFolder(const std::string& folder) {
    if (!DirectoryExists(folder))
        throw EUserError(QCoreApplication::translate("tarnel-history", "%1 is not a folder")
                             .arg(PathToText(folder)));
    return folder;
}

int Deleted(const std::vector<std::string>& operands, const TOptions& options) {
    const TMomentForm form = MomentForm("deleted", options);
    const std::string& folder = ExistingFolder(operands[0]);
    for (const TDeletedFile& file : FindDeletedFilesBelow(folder)) {
        Write(MomentText(file.Newest, form) + "  ");
        Write(JoinPath(folder, file.Name));
        Write(std::string_view("\n"));
    }
    return 0;
}

int Capture(const std::vector<std::string>& operands, const TOptions& options) {
    int status = 0;
    TProcessor processor;
    const TSettingsStore settings;
    const std::vector<TFolderEntry> list = ReadFoldersFile(FoldersFilePath());
    const auto note = options.Find("--note");
    for (const std::string& folder : operands) {
        std::optional<std::size_t> pinned;
        try {
            // One run as the watch's, with the options of the controlled folder it is
            // in, thinning included.
            TChangeSet whole;
            whole.Whole = true;
            const TCaptureRun run =
                CaptureOnce(processor, ExistingFolder(folder), whole, true,
                            OptionsForPath(settings, list, folder), [] { return true; });
            for (const std::string& history : run.DamagedPins)
                std::fprintf(stderr, "tarnel-history: %s\n", DamagedPinsText(history).c_str());
            if (!run.Error.empty())
                throw std::runtime_error(run.Error);
            if (note != nullptr)
                pinned = PinCurrentVersions(folder,
                                            QString::fromLocal8Bit(*note).toUtf8().toStdString());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "tarnel-history: %s\n", error.what());
            status = 1;
        }
        const int saved = static_cast<int>(processor.LastCount().Revisions);
        if (options.Has("-v"))
            WriteText(QCoreApplication::translate("tarnel-history", "%n revision(s) saved in %1\n",
                                                  nullptr, saved)
                          .arg(PathToText(folder)));
        const int pins = static_cast<int>(pinned.value_or(0));
        if (pinned && options.Has("-v"))
            WriteText(QCoreApplication::translate("tarnel-history", "%n revision(s) pinned in %1\n",
                                                  nullptr, pins)
                          .arg(PathToText(folder)));
    }
    return status;
}

// A size, with the exact count only where the short form rounds.
QString SizeAndBytes(std::uint64_t bytes) {
    return bytes < 1000 ? SizeText(bytes)
                        : QCoreApplication::translate("tarnel-history", "%1 (%2 bytes)")
                              .arg(SizeText(bytes))
                              .arg(bytes);
}

int Usage(const TOperands& operands, const TOptions& options) {
    const std::string& folder = ExistingFolder(operands[0]);
    if (options.Has("--duplicates")) {
        const THistoryAmount duplicates = MeasureDuplicates(folder);
        const int repeats =
            static_cast<int>(std::min<std::uint64_t>(duplicates.Revisions, INT_MAX));
        WriteText(QCoreApplication::translate(
                      "tarnel-history",
                      "%n revision(s) hold the same bytes as the one before, %1\n", nullptr,
                      repeats)
                      .arg(SizeAndBytes(duplicates.Bytes)));
        return 0;
    }
    const THistoryUsage usage = MeasureHistory(folder, 10);
    const int revisions = static_cast<int>(std::min<std::uint64_t>(usage.Revisions, INT_MAX));
    WriteText(
        QCoreApplication::translate("tarnel-history", "%n revision(s), %1\n", nullptr, revisions)
            .arg(SizeAndBytes(usage.Bytes)));
    WriteText(QCoreApplication::translate("tarnel-history", "%1 on disk\n")
                  .arg(SizeAndBytes(usage.DiskBytes)));
    for (const std::string& history : usage.DamagedPins)
        std::fprintf(stderr, "tarnel-history: %s\n", DamagedPinsText(history).c_str());
    if (usage.Largest.empty())
        return 0;
    WriteText(QCoreApplication::translate("tarnel-history", "Largest histories:\n"));
    for (const THistoryUsage::TFileHistory& file : usage.Largest) {
        WriteText(QStringLiteral("%1  %2  ")
                      .arg(static_cast<qulonglong>(file.Revisions), 8)
                      .arg(SizeText(file.Bytes), 10));
        Write(file.Path);
        Write(std::string_view("\n"));
    }
    return 0;
}

// --- the command line ---------------------------------------------------------------

const std::vector<TCommand>& Commands() {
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
        {"at",
         QT_TRANSLATE_NOOP("tarnel-history",
                           "Usage: tarnel-history at FOLDER TIME [--json]\n\n"
                           "Lists the files of FOLDER and below as they were at TIME: each\n"
                           "file's state since (unchanged, changed, deleted, or added after\n"
                           "TIME), the size and time of its version then, and its path.\n"
                           "TIME is a date and time (2026-12-16 11:40, standing for its last\n"
                           "second), as log or the History View writes it, or as date -d reads\n"
                           "it (\"2 hours ago\", \"yesterday 17:00\").\n"),
         2,
         2,
         {{"--json", false}},
         At},
        {"changes",
         QT_TRANSLATE_NOOP("tarnel-history",
                           "Usage: tarnel-history changes FOLDER SINCE [UNTIL] [--json]\n\n"
                           "Lists the files of FOLDER and below that were added, changed or\n"
                           "deleted between SINCE and UNTIL (now without it), with the counts.\n"
                           "The moments in the forms at takes.\n"),
         2,
         3,
         {{"--json", false}},
         Changes},
        {"deleted",
         QT_TRANSLATE_NOOP("tarnel-history",
                           "Usage: tarnel-history deleted FOLDER [--date=FORM]\n\n"
                           "Lists the files in and below FOLDER that no longer exist but have\n"
                           "revisions, with the time of the newest, in the FORM log takes.\n"),
         1,
         1,
         {{"--date", true}},
         Deleted},
        {"capture",
         QT_TRANSLATE_NOOP("tarnel-history",
                           "Usage: tarnel-history capture [-v] [--note TEXT] FOLDER...\n\n"
                           "Keeps a revision of every file in each FOLDER whose current version\n"
                           "has none yet, as the Control Center does; for cron jobs and machines\n"
                           "without a desktop. -v tells how many were saved. --note pins every\n"
                           "file's current version with the note, as pin does: before a risky\n"
                           "step (an upgrade, a migration) everything stays as it was.\n"),
         1,
         -1,
         {{"-v", false}, {"--note", true}},
         Capture},
        {"pin",
         QT_TRANSLATE_NOOP(
             "tarnel-history",
             "Usage: tarnel-history pin FILE [REV] [--note TEXT]\n\n"
             "Keeps revision REV of FILE for ever: thinning, the size limit and\n"
             "\"Clean up now\" pass it by. Without REV, or with 0, the revision that\n"
             "holds the working copy's content, saved first if there is none. The\n"
             "note shows in log and in the History View; pinning again replaces it.\n"),
         1,
         2,
         {{"--note", true}},
         Pin},
        {"unpin",
         QT_TRANSLATE_NOOP("tarnel-history",
                           "Usage: tarnel-history unpin FILE REV\n\n"
                           "Lets thinning and the size limit remove revision REV of FILE again.\n"),
         2,
         2,
         {},
         Unpin},
        {"du",
         QT_TRANSLATE_NOOP("tarnel-history",
                           "Usage: tarnel-history du [--duplicates] FOLDER\n\n"
                           "Counts the revisions and bytes of history in and below FOLDER, the\n"
                           "space they add on disk (blocks that copies share counted once, and\n"
                           "blocks the files themselves hold not at all), and lists the ten\n"
                           "largest histories. Hidden folders, which Tarnel does not watch, are\n"
                           "left out. --duplicates counts instead the revisions whose bytes are\n"
                           "those of the revision before them, and what they take.\n"),
         1,
         1,
         {{"--duplicates", false}},
         Usage},
        {"grep",
         QT_TRANSLATE_NOOP(
             "tarnel-history",
             "Usage: tarnel-history grep [-i] [-F | -E] [-w] [-l] [-a] [--json]\n"
             "                           [--since TIME] [--until TIME] PATTERN PATH...\n\n"
             "Searches every version under each PATH (a folder's files, deleted ones\n"
             "too, or one file): working copies and revisions. Each line that matches\n"
             "is printed as FILE TIME (REVISION):LINE:TEXT. PATTERN is a text (-F, the\n"
             "default) or a regular expression (-E, as PCRE2 reads it); -i ignores\n"
             "letter case, -w matches whole words only, -l names the versions only.\n"
             "Text is read as the History View reads it: its encoding found, an RTF\n"
             "document as its text; binary files are passed by unless -a. Versions\n"
             "with the same bytes are searched once, and a line says how many share\n"
             "them. Exit status: 0 something matched, 1 nothing did, 2 an error.\n"),
         2,
         -1,
         {{"-i", false},
          {"-F", false},
          {"-E", false},
          {"-w", false},
          {"-l", false},
          {"-a", false},
          {"--json", false},
          {"--since", true},
          {"--until", true}},
         Grep},
        {"mount",
         QT_TRANSLATE_NOOP(
             "tarnel-history",
             "Usage: tarnel-history mount FOLDER MOUNTPOINT [--at TIME] [--foreground]\n\n"
             "Shows the history of FOLDER read-only at MOUNTPOINT, an empty folder, so\n"
             "that any program can open it: at/TIME/ is the tree as it was at TIME\n"
             "(in the forms log writes, 2026-12-16T11:40 or \"2026-12-16 11:40:00\"),\n"
             "and at/ lists the moments that changed something, in the two weeks up to\n"
             "the newest change;\n"
             "versions/PATH/ holds every version of each file, deleted ones too, named\n"
             "by their moment. --at shows one moment's tree at MOUNTPOINT itself.\n"
             "It runs in the background until fusermount3 -u MOUNTPOINT, or in the\n"
             "foreground with --foreground until Ctrl+C. Needs FUSE (package fuse3).\n"),
         2,
         2,
         {{"--at", true}, {"--foreground", false}},
         Mount},
        {"watch",
         QT_TRANSLATE_NOOP(
             "tarnel-history",
             "Usage: tarnel-history watch [-v] [FOLDER...]\n\n"
             "Captures as the Control Center does, with no window, display or tray: a\n"
             "revision of every file each time it is written, in each FOLDER or, with\n"
             "none, in the Control Center's folders, following every edit of that list.\n"
             "It runs until SIGTERM or Ctrl+C, which end it after the file being saved,\n"
             "and logs to standard error (the journal, under systemd: systemctl --user\n"
             "enable --now tarnel). While it runs, the Control Center shows what it does\n"
             "and watches nothing itself. A folder on a network file system is also\n"
             "walked at an interval (a minute unless its settings say otherwise).\n"
             "-v also logs the captures that saved nothing.\n"),
         0,
         -1,
         {{"-v", false}},
         Watch},
        {"status",
         QT_TRANSLATE_NOOP("tarnel-history",
                           "Usage: tarnel-history status [--json]\n\n"
                           "Tells what the capture service watches: each folder's state, its\n"
                           "last capture, the captures running and the last errors. Exit\n"
                           "status 3 when no service runs.\n"),
         0,
         0,
         {{"--json", false}},
         Status},
    };
    return commands;
}

// Splits the words after the command into operands and options; "--" ends options.
void Parse(const TCommand& command, const std::vector<std::string>& words,
           std::vector<std::string>& operands,
           std::map<std::string, std::string, std::less<>>& options) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const auto known =
            std::find_if(command.Options.begin(), command.Options.end(),
                         [&name](const auto& option) { return option.first == name; });
        if (known == command.Options.end())
            throw EUsage(command.Name,
                         QCoreApplication::translate("tarnel-history", "unknown option %1")
                             .arg(QString::fromLocal8Bit(name.c_str())));
        if (equals != std::string::npos)
            options[name] = word.substr(equals + 1);
        // --color alone means always; other options with a value take the next word.
        else if (known->second && name != "--color") {
            if (++i == words.size())
                throw EUsage(command.Name,
                             QCoreApplication::translate("tarnel-history", "%1 needs a value")
                                 .arg(QString::fromLocal8Bit(name.c_str())));
            options[name] = words[i];
        } else
            options[name];
    }
    const int count = static_cast<int>(operands.size());
    if (count < command.MinOperands || (command.MaxOperands >= 0 && count > command.MaxOperands))
        throw EUsage(command.Name,
                     QCoreApplication::translate("tarnel-history", "wrong number of arguments"));
}

bool AsksForHelp(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word == "--")
            return false;
        if (word == "--help" || word == "-h")
            return true;
    }
    return false;
}

} // namespace

int RunHistoryCommand(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fputs(QCoreApplication::translate("tarnel-history", KUsage).toLocal8Bit().constData(),
                   stderr);
        return 2;
    }
    const auto& commands = Commands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const TCommand& c) { return args[0] == c.Name; });
    try {
        if (args[0] == "--help" || args[0] == "-h" || args[0] == "help" || args[0] == "--version") {
            if (args[0] == "--version")
                Write(std::string_view("tarnel-history " TARNEL_VERSION "\n"));
            else
                WriteText(QCoreApplication::translate("tarnel-history", KUsage));
            FinishOutput();
            return 0;
        }
        if (command == commands.end())
            throw EUsage({}, QCoreApplication::translate("tarnel-history", "unknown command %1")
                                 .arg(QString::fromLocal8Bit(args[0].c_str())));
        const std::vector<std::string> words(args.begin() + 1, args.end());
        if (AsksForHelp(words)) {
            WriteText(QCoreApplication::translate("tarnel-history", command->Usage));
            FinishOutput();
            return 0;
        }
        std::vector<std::string> operands;
        std::map<std::string, std::string, std::less<>> given;
        Parse(*command, words, operands, given);
        std::set<std::string, std::less<>> declared;
        for (const auto& [name, takesValue] : command->Options)
            declared.insert(name);
        const int status = command->Run(operands, TOptions(declared, given));
        FinishOutput();
        return status;
    } catch (const EUsage& error) {
        std::fprintf(stderr, "tarnel-history: %s\n", error.what());
        const QString hint =
            error.Command.empty()
                ? QCoreApplication::translate("tarnel-history", "Try \"tarnel-history --help\".")
                : QCoreApplication::translate("tarnel-history", "Try \"tarnel-history %1 --help\".")
                      .arg(QString::fromStdString(error.Command));
        std::fprintf(stderr, "%s\n", hint.toLocal8Bit().constData());
        return 2;
    } catch (const EOutputError& error) {
        std::fprintf(stderr, "tarnel-history: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "tarnel-history: %s\n", error.what());
        return 1;
    }
}

} // namespace tarnel::cli
