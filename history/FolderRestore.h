#pragma once

#include "history/FolderTimeline.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnel {

// What restoring a folder to a moment does: the files put back as they were, the
// deleted files brought back, and the files added since (kept, or removed).
struct TRestorePlan {
    TMoment Moment = 0;
    std::vector<TFolderTimeline::TAt> PutBack;
    std::vector<TFolderTimeline::TAt> BringBack;
    std::vector<TFolderTimeline::TAt> Added;
};
TRestorePlan PlanRestore(const TFolderTimeline& timeline, TMoment moment);
// The part of a plan for some files and folders of the tree (paths from its folder;
// a folder stands for everything below it).
TRestorePlan RestrictPlan(const TRestorePlan& plan, const std::vector<std::string>& paths);
// Told after each file a restore has written, with how many it writes in all.
using TRestoreProgress = std::function<void(std::size_t done, std::size_t total)>;

// Restores the folder in place. Every content it replaces or removes is first kept
// as a revision, and each file is replaced whole, so a restore cut short leaves old
// or new files, and running it again finishes it. Restored files carry a time after
// the returned moment, the last one before the restore: restoring to it undoes this.
// With removeAdded the files added since go too (their content stays in their
// revisions, and the journal says they went), unless one is saved again while the
// restore runs: it then stays, and savedMeanwhile (when given) names it. Folders are
// reached from the tree's root and never through a link. EInOutError on the first
// failure.
TMoment RestoreInPlace(const TFolderTimeline& timeline, const TRestorePlan& plan, bool removeAdded,
                       const TRestoreProgress& progress = {},
                       std::vector<std::string>* savedMeanwhile = nullptr);

// Seams for tests.
struct TRestoreSeams {
    // Called once an added file's content is kept, before it is removed (its path).
    static inline std::function<void(const std::string& path)> BeforeRemovingAdded;
};

// Writes the tree as it was at the moment into target, a folder that is missing or
// empty; each version keeps its time. EInOutError on the first failure.
void RestoreTo(const TFolderTimeline& timeline, TMoment moment, const std::string& target,
               const TRestoreProgress& progress = {});

} // namespace tarnel
