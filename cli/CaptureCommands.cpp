#include "cli/CaptureCommands.h"

#include "capture/CaptureRun.h"
#include "cli/LogCommands.h"
#include "history/DeletedFiles.h"
#include "history/Pinning.h"
#include "platform/Path.h"
#include "platform/PathText.h"
#include "platform/Settings.h"
#include "platform/SizeText.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tarnel::cli {

namespace {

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
    const std::vector<TDeletedFile> files = FindDeletedFilesBelow(folder);
    if (options.Has("--json")) {
        QJsonArray array;
        for (const TDeletedFile& file : files) {
            QJsonObject object = PathObject(QStringLiteral("path"), JoinPath(folder, file.Name));
            object.insert(QStringLiteral("newest"), QString::fromStdString(IsoText(file.Newest)));
            array.append(object);
        }
        WriteJson(array);
        return 0;
    }
    for (const TDeletedFile& file : files) {
        Write(MomentText(file.Newest, form) + "  ");
        Write(JoinPath(folder, file.Name));
        EndRecord(options.Has("-z"));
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

QJsonValue Number(std::uint64_t value) {
    return static_cast<qint64>(std::min<std::uint64_t>(value, INT64_MAX));
}

QJsonObject UsageJson(const THistoryUsage& usage) {
    QJsonArray largest;
    for (const THistoryUsage::TFileHistory& file : usage.Largest) {
        QJsonObject object = PathObject(QStringLiteral("path"), file.Path);
        object.insert(QStringLiteral("revisions"), Number(file.Revisions));
        object.insert(QStringLiteral("bytes"), Number(file.Bytes));
        largest.append(object);
    }
    return {{QStringLiteral("revisions"), Number(usage.Revisions)},
            {QStringLiteral("bytes"), Number(usage.Bytes)},
            {QStringLiteral("disk_bytes"), Number(usage.DiskBytes)},
            {QStringLiteral("largest"), largest}};
}

int Usage(const TOperands& operands, const TOptions& options) {
    const std::string& folder = ExistingFolder(operands[0]);
    const bool json = options.Has("--json");
    if (options.Has("--duplicates")) {
        const THistoryAmount duplicates = MeasureDuplicates(folder);
        if (json) {
            WriteJson(QJsonObject{{QStringLiteral("revisions"), Number(duplicates.Revisions)},
                                  {QStringLiteral("bytes"), Number(duplicates.Bytes)}});
            return 0;
        }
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
    for (const std::string& history : usage.DamagedPins)
        std::fprintf(stderr, "tarnel-history: %s\n", DamagedPinsText(history).c_str());
    if (json) {
        WriteJson(UsageJson(usage));
        return 0;
    }
    const int revisions = static_cast<int>(std::min<std::uint64_t>(usage.Revisions, INT_MAX));
    WriteText(
        QCoreApplication::translate("tarnel-history", "%n revision(s), %1\n", nullptr, revisions)
            .arg(SizeAndBytes(usage.Bytes)));
    WriteText(QCoreApplication::translate("tarnel-history", "%1 on disk\n")
                  .arg(SizeAndBytes(usage.DiskBytes)));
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

} // namespace

const std::vector<TCommand>& CaptureCommands() {
    static const std::vector<TCommand> commands{
        {"deleted",
         QT_TRANSLATE_NOOP("tarnel-history",
                           "Usage: tarnel-history deleted FOLDER [--date=FORM] [--json | -z]\n\n"
                           "Lists the files in and below FOLDER that no longer exist but have\n"
                           "revisions, with the time of the newest, in the FORM log takes.\n"
                           "-z ends each line with a NUL instead of a newline.\n"),
         1,
         1,
         {{"--date", true}, {"--json", false}, {"-z", false}},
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
        {"du",
         QT_TRANSLATE_NOOP("tarnel-history",
                           "Usage: tarnel-history du [--duplicates] [--json] FOLDER\n\n"
                           "Counts the revisions and bytes of history in and below FOLDER, the\n"
                           "space they add on disk (blocks that copies share counted once, and\n"
                           "blocks the files themselves hold not at all), and lists the ten\n"
                           "largest histories. Hidden folders, which Tarnel does not watch, are\n"
                           "left out. --duplicates counts instead the revisions whose bytes are\n"
                           "those of the revision before them, and what they take.\n"),
         1,
         1,
         {{"--duplicates", false}, {"--json", false}},
         Usage},
    };
    return commands;
}

} // namespace tarnel::cli
