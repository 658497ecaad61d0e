#include "cli/KeepCommands.h"

#include "cli/HistoryLog.h"
#include "history/Pinning.h"
#include "platform/PathText.h"
#include "revstore/Pins.h"

#include <QCoreApplication>

namespace tarnel::cli {

namespace {

// The revision REV names; the working copy (0) stands for the revision holding its
// bytes, which pinning saves first where none does.
std::string RevisionNamed(const THistoryLog& log, const std::string& file, const std::string& rev,
                          const std::string* note) {
    const TLogEntry& entry = log.Find(rev);
    if (entry.Position != 0)
        return log.PathOf(entry);
    if (!entry.Exists)
        throw EUserError(QCoreApplication::translate("tarnel-history", "%1 does not exist")
                             .arg(PathToText(file)));
    if (note != nullptr)
        return PinCurrent(file, *note);
    if (std::optional<std::string> revision = RevisionHolding(file))
        return *revision;
    throw EUserError(
        QCoreApplication::translate("tarnel-history", "%1 is not pinned").arg(PathToText(file)));
}

} // namespace

int Pin(const std::vector<std::string>& operands, const TOptions& options) {
    const std::string& file = operands[0];
    const THistoryLog log(file);
    const auto given = options.Find("--note");
    // Notes are kept as UTF-8, whatever the terminal's encoding.
    const std::string note =
        given == nullptr ? std::string() : QString::fromLocal8Bit(*given).toUtf8().toStdString();
    const std::string rev = operands.size() > 1 ? operands[1] : std::string("0");
    const TLogEntry& entry = log.Find(rev);
    const std::string revision = RevisionNamed(log, file, rev, &note);
    if (entry.Position != 0)
        PinRevision(revision, note);
    WriteText(
        QCoreApplication::translate("tarnel-history", "Pinned %1\n").arg(PathToText(revision)));
    return 0;
}

int Unpin(const std::vector<std::string>& operands, const TOptions&) {
    const std::string& file = operands[0];
    const THistoryLog log(file);
    const std::string revision = RevisionNamed(log, file, operands[1], nullptr);
    if (!UnpinRevision(revision))
        throw EUserError(QCoreApplication::translate("tarnel-history", "%1 is not pinned")
                             .arg(PathToText(revision)));
    WriteText(
        QCoreApplication::translate("tarnel-history", "Unpinned %1\n").arg(PathToText(revision)));
    return 0;
}

const std::vector<TCommand>& KeepCommands() {
    static const std::vector<TCommand> commands{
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
    };
    return commands;
}

} // namespace tarnel::cli
