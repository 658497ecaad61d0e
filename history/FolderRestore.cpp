#include "history/FolderRestore.h"

#include "history/HistoryActions.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/History.h"
#include "revstore/Journal.h"
#include "revstore/RevisionWriter.h"

#include <cerrno>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {

namespace {

void Remove(const std::string& working) {
    SaveRevision(working);
    if (::unlink(working.c_str()) != 0 && errno != ENOENT)
        ThrowLastError();
    const TFileHandle history = OpenFolder(HistoryFolderOf(working));
    if (history)
        AppendJournal(history.Get(), {{TJournalRecord::TKind::Gone,
                                       std::time(nullptr),
                                       true,
                                       std::string(FileNameOf(working)),
                                       {}}});
}

} // namespace

TRestorePlan PlanRestore(const TFolderTimeline& timeline, TMoment moment) {
    TRestorePlan plan;
    plan.Moment = moment;
    for (const TFolderTimeline::TAt& at : timeline.At(moment, true)) {
        switch (at.State) {
        case TFolderTimeline::TState::Changed:
            plan.PutBack.push_back(at);
            break;
        case TFolderTimeline::TState::Deleted:
            plan.BringBack.push_back(at);
            break;
        case TFolderTimeline::TState::Added:
            plan.Added.push_back(at);
            break;
        case TFolderTimeline::TState::Unchanged:
            break;
        }
    }
    return plan;
}

TMoment RestoreInPlace(const TFolderTimeline& timeline, const TRestorePlan& plan,
                       bool removeAdded) {
    const std::time_t start = std::time(nullptr);
    // Stamps count even seconds: the restored files' time lies in a later stamp than
    // every version written before the restore began.
    const std::time_t stamped = start + 2 - start % 2;
    THistoryActions actions;
    for (const auto* list : {&plan.PutBack, &plan.BringBack})
        for (const TFolderTimeline::TAt& at : *list)
            actions.Revert(timeline.PathOf(*at.File, *at.Version),
                           JoinPath(timeline.Folder(), at.File->Path), stamped);
    if (removeAdded)
        for (const TFolderTimeline::TAt& at : plan.Added)
            Remove(JoinPath(timeline.Folder(), at.File->Path));
    return LocalMoment(start);
}

void RestoreTo(const TFolderTimeline& timeline, TMoment moment, const std::string& target) {
    for (const TFolderTimeline::TAt& at : timeline.At(moment)) {
        if (at.Version == nullptr)
            continue;
        const std::string path = JoinPath(target, at.File->Path);
        MakeFolders(std::string(FolderOf(path)));
        if (TFileCopier().CopyNoReplace(timeline.PathOf(*at.File, *at.Version), path) !=
            TCopyResult::Copied)
            throw EInOutError(EEXIST, EInOutError::TextFor(EEXIST) + ":\n" + path);
    }
}

} // namespace tarnel
