#include "cli/MountCommand.h"

#include "cli/FolderCommands.h"
#include "cli/HistoryLog.h"
#include "history/HistoryTree.h"
#include "history/MomentMount.h"
#include "mount/HistoryMount.h"
#include "platform/FileOps.h"
#include "platform/PathText.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace tarnel::cli {

int Mount(const TOperands& operands, const TOptions& options) {
    // One that a killed mount left is cleared, as the windows clear theirs.
    if (DeadMountAt(operands[1]) && !ClearDeadMount(operands[1]))
        throw EUserError(QCoreApplication::translate(
                             "tarnel-history",
                             "a dead mount is at %1 (the program serving it ended); clear it "
                             "with fusermount3 -u %1")
                             .arg(PathToText(operands[1])));
    if (!DirectoryExists(operands[0]))
        throw EUserError(QCoreApplication::translate("tarnel-history", "%1 is not a folder")
                             .arg(PathToText(operands[0])));
    if (!DirectoryExists(operands[1]))
        throw EUserError(QCoreApplication::translate("tarnel-history", "%1 is not a folder")
                             .arg(PathToText(operands[1])));
    // A mount hides what a folder holds; a folder that is mounted on already is never
    // empty either.
    if (!std::filesystem::is_empty(operands[1]))
        throw EUserError(
            QCoreApplication::translate("tarnel-history", "%1 is not empty, or is in use")
                .arg(PathToText(operands[1])));
    TMountOptions mount;
    mount.Foreground = options.Has("--foreground");
    if (const auto at = options.Find("--at"); at != nullptr)
        mount.Only = ReadMoment(*at);
    // The view reads the folder by its absolute path: a daemon leaves the working folder.
    const std::optional<std::string> folder = RealPath(operands[0]);
    const std::optional<std::string> point = RealPath(operands[1]);
    if (!folder || !point)
        throw EUserError(QCoreApplication::translate("tarnel-history", "%1 is not a folder")
                             .arg(PathToText(operands[folder ? 1 : 0])));
    THistoryTree tree(*folder, [](std::string_view name) { return MomentNamed(name); });
    try {
        ServeHistory(tree, *point, mount);
    } catch (const EMountError& error) {
        throw EUserError(QCoreApplication::translate("tarnel-history", "cannot mount: %1")
                             .arg(QString::fromStdString(error.what())));
    }
    return 0;
}

const std::vector<TCommand>& MountCommands() {
    static const std::vector<TCommand> commands{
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
    };
    return commands;
}

} // namespace tarnel::cli
