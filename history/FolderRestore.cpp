#include "history/FolderRestore.h"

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

// Makes the folders of path that are missing.
void MakeFoldersOf(const std::string& path) {
    const std::string folder(FolderOf(path));
    if (folder.empty() || DirectoryExists(folder))
        return;
    MakeFoldersOf(folder);
    try {
        MakeFolder(folder);
    } catch (const EInOutError& error) {
        if (error.ErrorCode() != EEXIST)
            throw;
    }
}

// The version's bytes over the working copy, the current content kept first; the
// copy's time is `stamped`.
void PutBack(const std::string& version, const std::string& working, std::time_t stamped) {
    struct stat seen {};
    std::optional<struct stat> expected;
    if (::lstat(working.c_str(), &seen) == 0)
        expected = seen;
    SaveRevision(working);
    MakeFoldersOf(working);
    TFileCopier().CopyReplaceUnchanged(version, working, expected);
    SetLastWriteTime(working, timespec{stamped, 0});
}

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
    for (const TFolderTimeline::TAt& at : timeline.At(moment)) {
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

TMoment RestoreInPlace(const TFolderTimeline& timeline, const TRestorePlan& plan, bool removeAdded,
                       const std::function<void(std::size_t)>& progress) {
    const std::time_t start = std::time(nullptr);
    // Stamps count even seconds: the restored files' time lies in a later stamp than
    // every version written before the restore began.
    const std::time_t stamped = start + 2 - start % 2;
    std::size_t done = 0;
    const auto step = [&] {
        if (progress)
            progress(++done);
    };
    for (const auto* list : {&plan.PutBack, &plan.BringBack})
        for (const TFolderTimeline::TAt& at : *list) {
            PutBack(timeline.PathOf(*at.File, *at.Version),
                    JoinPath(timeline.Folder(), at.File->Path), stamped);
            step();
        }
    if (removeAdded)
        for (const TFolderTimeline::TAt& at : plan.Added) {
            Remove(JoinPath(timeline.Folder(), at.File->Path));
            step();
        }
    return LocalMoment(start);
}

void RestoreTo(const TFolderTimeline& timeline, TMoment moment, const std::string& target) {
    for (const TFolderTimeline::TAt& at : timeline.At(moment)) {
        if (at.Version == nullptr)
            continue;
        const std::string path = JoinPath(target, at.File->Path);
        MakeFoldersOf(path);
        if (TFileCopier().CopyNoReplace(timeline.PathOf(*at.File, *at.Version), path) !=
            TCopyResult::Copied)
            throw EInOutError(EEXIST, EInOutError::TextFor(EEXIST) + ":\n" + path);
    }
}

} // namespace tarnel
