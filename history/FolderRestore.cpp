#include "history/FolderRestore.h"

#include "history/HistoryActions.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/History.h"
#include "revstore/Journal.h"
#include "revstore/RevisionWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tarnel {

namespace {

void Remove(const std::string& working, std::time_t stamped) {
    SaveRevision(working);
    if (::unlink(working.c_str()) != 0 && errno != ENOENT)
        ThrowLastError();
    const TFileHandle history = OpenFolder(HistoryFolderOf(working));
    if (history)
        AppendJournal(
            history.Get(),
            {{TJournalRecord::TKind::Gone, stamped, true, std::string(FileNameOf(working)), {}}});
}

// Removes the contents a restore replaced, off the restore's path: freeing a file can
// wait on the disk (a discard), so two threads do it while the restore goes on. Each
// waits in its history folder under a leftover name, which a later capture clears
// should the restore be killed first.
class TReplacedRemover {
public:
    TReplacedRemover() {
        for (std::thread& thread : FThreads)
            thread = std::thread([this] { Run(); });
    }
    ~TReplacedRemover() {
        {
            const std::lock_guard lock(FMutex);
            FDone = true;
        }
        FChanged.notify_all();
        for (std::thread& thread : FThreads)
            thread.join();
    }
    TReplacedRemover(const TReplacedRemover&) = delete;
    TReplacedRemover& operator=(const TReplacedRemover&) = delete;

    // A replaced content, at name in the folder open at dirFd (one HistoryOf gave).
    void Dispose(int dirFd, const std::string& name) {
        {
            const std::lock_guard lock(FMutex);
            FQueue.emplace_back(dirFd, name);
        }
        FChanged.notify_one();
    }
    // The history folder of a working copy, open for as long as the remover; -1 when
    // there is none.
    int HistoryOf(const std::string& working) {
        const std::string folder(FolderOf(working));
        auto found = FHistories.find(folder);
        if (found == FHistories.end())
            found = FHistories.emplace(folder, OpenFolder(HistoryFolderOf(working))).first;
        return found->second ? found->second.Get() : -1;
    }
    void Run() {
        for (;;) {
            std::pair<int, std::string> next;
            {
                std::unique_lock lock(FMutex);
                FChanged.wait(lock, [this] { return FDone || !FQueue.empty(); });
                if (FQueue.empty())
                    return;
                next = std::move(FQueue.front());
                FQueue.pop_front();
            }
            ::unlinkat(next.first, next.second.c_str(), 0);
        }
    }

    std::map<std::string, TFileHandle> FHistories; // by working folder
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<std::pair<int, std::string>> FQueue;
    bool FDone = false;
    std::array<std::thread, 2> FThreads;
};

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

namespace {

bool Covers(const std::vector<std::string>& paths, const std::string& file) {
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
        return file == path || (file.size() > path.size() && file.starts_with(path) &&
                                (path.empty() || file[path.size()] == '/'));
    });
}

void Keep(const std::vector<TFolderTimeline::TAt>& from, std::vector<TFolderTimeline::TAt>& to,
          const std::vector<std::string>& paths) {
    std::copy_if(from.begin(), from.end(), std::back_inserter(to),
                 [&](const TFolderTimeline::TAt& at) { return Covers(paths, at.File->Path); });
}

} // namespace

TRestorePlan RestrictPlan(const TRestorePlan& plan, const std::vector<std::string>& paths) {
    TRestorePlan part;
    part.Moment = plan.Moment;
    Keep(plan.PutBack, part.PutBack, paths);
    Keep(plan.BringBack, part.BringBack, paths);
    Keep(plan.Added, part.Added, paths);
    return part;
}

TMoment RestoreInPlace(const TFolderTimeline& timeline, const TRestorePlan& plan, bool removeAdded,
                       const TRestoreProgress& progress) {
    const std::time_t start = std::time(nullptr);
    // Stamps count even seconds: the restored files' time lies in a later stamp than
    // every version written before the restore began.
    const std::time_t stamped = start + 2 - start % 2;
    THistoryActions actions;
    const std::size_t total =
        plan.PutBack.size() + plan.BringBack.size() + (removeAdded ? plan.Added.size() : 0);
    std::size_t done = 0;
    const auto tell = [&] {
        if (progress)
            progress(++done, total);
    };
    // Every content to be replaced is kept first, all through one writer, as each
    // stands now; a file saved again after that is not replaced.
    std::vector<std::string> working;
    std::vector<std::optional<struct stat>> seen;
    for (const auto* list : {&plan.PutBack, &plan.BringBack})
        for (const TFolderTimeline::TAt& at : *list) {
            working.push_back(JoinPath(timeline.Folder(), at.File->Path));
            struct stat st {};
            seen.push_back(::lstat(working.back().c_str(), &st) == 0
                               ? std::optional<struct stat>(st)
                               : std::nullopt);
        }
    try {
        SaveRevisions(working);
    } catch (const EInOutError& error) {
        throw ECurrentNotKept(error.ErrorCode(), error.what());
    }
    TReplacedRemover remover;
    TFileCopier copier;
    std::size_t index = 0;
    copier.DisposeReplaced = [&](int dirFd, const std::string& name) {
        remover.Dispose(dirFd, name);
    };
    for (const auto* list : {&plan.PutBack, &plan.BringBack})
        for (const TFolderTimeline::TAt& at : *list) {
            // Written in the history folder, the copy swaps places with the old content,
            // which is then there; a kill leaves no stray file beside the working copy.
            copier.StageIn(remover.HistoryOf(working[index]));
            actions.RevertKept(copier, timeline.PathOf(*at.File, *at.Version), working[index],
                               seen[index], stamped);
            ++index;
            tell();
        }
    if (removeAdded)
        for (const TFolderTimeline::TAt& at : plan.Added) {
            Remove(JoinPath(timeline.Folder(), at.File->Path), stamped);
            tell();
        }
    return LocalMoment(start);
}

void RestoreTo(const TFolderTimeline& timeline, TMoment moment, const std::string& target,
               const TRestoreProgress& progress) {
    std::vector<TFolderTimeline::TAt> tree = timeline.At(moment);
    std::erase_if(tree, [](const TFolderTimeline::TAt& at) { return at.Version == nullptr; });
    std::size_t done = 0;
    for (const TFolderTimeline::TAt& at : tree) {
        const std::string path = JoinPath(target, at.File->Path);
        MakeFolders(std::string(FolderOf(path)));
        if (TFileCopier().CopyNoReplace(timeline.PathOf(*at.File, *at.Version), path) !=
            TCopyResult::Copied)
            throw EInOutError(EEXIST, EInOutError::TextFor(EEXIST) + ":\n" + path);
        if (progress)
            progress(++done, tree.size());
    }
}

} // namespace tarnel
