#include "cli/ServiceCommands.h"

#include "cli/HistoryLog.h"
#include "platform/Path.h"
#include "platform/PathText.h"
#include "platform/Programs.h"
#include "platform/Settings.h"
#include "service/WatchService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cstdio>
#include <pwd.h>
#include <unistd.h>

namespace tarnel::cli {

namespace {

QString Translated(const char* text) {
    return QCoreApplication::translate("tarnel-history", text);
}

QString TimeText(std::time_t time) {
    return time == 0 ? Translated(QT_TRANSLATE_NOOP("tarnel-history", "never"))
                     : QDateTime::fromSecsSinceEpoch(time).toString(
                           QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString FolderLine(const TServiceFolder& folder) {
    QString state;
    if (folder.Missing)
        state = Translated(QT_TRANSLATE_NOOP("tarnel-history", "missing, watched for"));
    else if (!folder.Error.empty())
        state = Translated(QT_TRANSLATE_NOOP("tarnel-history", "not watched: %1"))
                    .arg(QString::fromStdString(folder.Error));
    else
        state = Translated(QT_TRANSLATE_NOOP("tarnel-history", "watched"));
    if (!folder.CaptureError.empty())
        state += Translated(QT_TRANSLATE_NOOP("tarnel-history", "; its last capture failed: %1"))
                     .arg(QString::fromStdString(folder.CaptureError));
    if (const int interval = folder.WalkIntervalS; interval > 0)
        state += QCoreApplication::translate("tarnel-history", ", also walked every %n second(s)",
                                             nullptr, interval);
    const int revisions = static_cast<int>(folder.Revisions);
    return QStringLiteral("  %1\n    %2; %3\n")
        .arg(PathToText(folder.Path), state,
             QCoreApplication::translate("tarnel-history",
                                         "last capture %1, %n revision(s) saved since the start",
                                         nullptr, revisions)
                 .arg(TimeText(folder.LastCapture)));
}

// Replaces this process by the capture program of this installation, when there is one.
void ExecCaptureProgram(const std::vector<std::string>& folders, bool verbose) {
    if (const std::string program = FindProgram(KCaptureProgram); !program.empty()) {
        std::vector<std::string> arguments{program};
        if (verbose)
            arguments.emplace_back("-v");
        arguments.emplace_back("--");
        arguments.insert(arguments.end(), folders.begin(), folders.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
    }
}

} // namespace

int Watch(const TOperands& operands, const TOptions& options) {
    std::vector<std::string> folders;
    for (const std::string& operand : operands) {
        folders.push_back(RealPath(operand).value_or(operand));
    }
    const bool verbose = options.Has("-v");
    // The lean program of the capture alone, if it is there: a long run without the
    // libraries the other commands need. The process stays the same for systemd.
    ExecCaptureProgram(folders, verbose);
    return RunWatchService(folders, verbose);
}

int Status(const std::vector<std::string>& /*operands*/, const TOptions& options) {
    TServiceClient client;
    const bool connected = client.Connect(3000);
    if (!connected) {
        TCaptureLock lock;
        WriteText(lock.TryTake()
                      ? Translated(QT_TRANSLATE_NOOP(
                            "tarnel-history", "No capture service runs, and no Control Center "
                                              "watches.\n"))
                      : Translated(QT_TRANSLATE_NOOP("tarnel-history",
                                                     "No capture service runs; a Control Center "
                                                     "watches.\n")));
        return 3;
    }
    const TServiceState& state = client.State();
    if (options.Has("--json")) {
        QJsonObject json = state.ToJson();
        json.remove(QStringLiteral("event"));
        Write(QJsonDocument(json).toJson(QJsonDocument::Indented).toStdString());
        return 0;
    }
    const int count = static_cast<int>(state.Folders.size());
    WriteText(
        state.Watching
            ? QCoreApplication::translate("tarnel-history",
                                          "Capture service (pid %1): %n folder(s) watched\n",
                                          nullptr, count)
                  .arg(state.Pid)
            : Translated(QT_TRANSLATE_NOOP(
                             "tarnel-history",
                             "Capture service (pid %1): waiting for the Control Center to hand "
                             "over the watch\n"))
                  .arg(state.Pid));
    for (const TServiceFolder& folder : state.Folders)
        WriteText(FolderLine(folder));
    for (const std::string& folder : state.Paused)
        WriteText(QStringLiteral("  %1\n    %2\n")
                      .arg(PathToText(folder),
                           Translated(QT_TRANSLATE_NOOP("tarnel-history", "paused"))));
    for (const TNotificator::TProgress& running : state.Captures) {
        const int checked = static_cast<int>(running.Checked);
        WriteText(QCoreApplication::translate("tarnel-history",
                                              "Saving revisions in %1: %n file(s) checked\n",
                                              nullptr, checked)
                      .arg(PathToText(running.Folder)));
    }
    WriteText(Translated(QT_TRANSLATE_NOOP("tarnel-history", "Last revision: %1\n"))
                  .arg(TimeText(state.LastRevision)));
    if (!state.Errors.empty()) {
        WriteText(Translated(QT_TRANSLATE_NOOP("tarnel-history", "Errors:\n")));
        for (const std::string& error : state.Errors)
            WriteText(QStringLiteral("  %1\n").arg(QString::fromStdString(error)));
    }
    return 0;
}

const std::vector<TCommand>& ServiceCommands() {
    static const std::vector<TCommand> commands{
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
                           "last capture, the folders paused in the list, the captures running\n"
                           "and the last errors. Exit status 3 when no service runs.\n"),
         0,
         0,
         {{"--json", false}},
         Status},
    };
    return commands;
}

} // namespace tarnel::cli
