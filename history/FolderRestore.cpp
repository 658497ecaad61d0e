#include "history/FolderRestore.h"

#include "history/HistoryActions.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/History.h"
#include "revstore/Journal.h"
#include "revstore/RevisionWriter.h"
#include "revstore/Stamp.h"
#include "revstore/StampClock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdio.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tarnel {

namespace {

// The folders of a tree, opened from its root one name at a time and never through a
// link: a folder swapped for a link since the plan leads nowhere else. Each is then
// reached through its descriptor ("/proc/self/fd/N"), which no later swap redirects;
// errors name the folders by their paths in the tree.
class TTreeFolders {
public:
    explicit TTreeFolders(const std::string& root) : FRoot(root), FRootFd(OpenFolder(root)) {
        if (!FRootFd)
            ThrowLastError();
    }
    // The folder at `relative` (from the root); made, as its version had it, where it
    // went; EInOutError when a link or a file stands in the way.
    int Open(std::string_view relative) {
        const std::string key(relative);
        if (const auto found = FOpen.find(key); found != FOpen.end())
            return found->second.Get();
        int parent = FRootFd.Get();
        if (!relative.empty()) {
            const auto slash = relative.rfind('/');
            parent = Open(slash == std::string_view::npos ? std::string_view()
                                                          : relative.substr(0, slash));
            const std::string name(slash == std::string_view::npos ? relative
                                                                   : relative.substr(slash + 1));
            TFileHandle folder = OpenFolderAt(parent, name.c_str());
            if (!folder && errno == ENOENT && ::mkdirat(parent, name.c_str(), 0777) == 0)
                folder = OpenFolderAt(parent, name.c_str());
            if (!folder)
                throw EInOutError(errno,
                                  EInOutError::TextFor(errno) + ":\n" + JoinPath(FRoot, relative));
            return FOpen.emplace(key, std::move(folder)).first->second.Get();
        }
        return parent;
    }
    // A path to a file of the tree that goes through its folder's descriptor.
    std::string Reach(const std::string& relative) {
        const std::string_view folder = FolderOf(relative);
        return "/proc/self/fd/" + std::to_string(Open(folder)) + "/" +
               std::string(FileNameOf(relative));
    }
    // A text with the descriptors' paths written as the tree's.
    std::string Named(std::string text) const {
        const auto replace = [&text](const std::string& from, const std::string& to) {
            for (std::size_t at = text.find(from); at != std::string::npos;
                 at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        };
        for (const auto& [relative, fd] : FOpen)
            replace("/proc/self/fd/" + std::to_string(fd.Get()) + "/",
                    JoinPath(FRoot, relative) + "/");
        replace("/proc/self/fd/" + std::to_string(FRootFd.Get()) + "/", JoinPath(FRoot, ""));
        return text;
    }

private:
    std::string FRoot;
    TFileHandle FRootFd;
    std::map<std::string, TFileHandle> FOpen; // by path from the root
};

// Removes a file the restore's moment did not have, keeping its content first. Only
// the content kept goes: the file is moved into its history folder and looked at
// there, and a save that came meanwhile is moved back (or kept as a revision, should
// its name be taken again). False when it was saved meanwhile and stays.
bool Remove(const std::string& working, int dirFd, std::time_t stamped) {
    const std::string name(FileNameOf(working));
    struct stat kept {};
    if (::fstatat(dirFd, name.c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            ThrowLastError();
        return true; // gone already
    }
    SaveRevision(working);
    if (TRestoreSeams::BeforeRemovingAdded)
        TRestoreSeams::BeforeRemovingAdded(working);
    const TFileHandle history = OpenFolderAt(dirFd, KHistoryFolderName.data());
    if (!history)
        ThrowLastError(); // nothing kept it: it stays
    const std::string aside = NewTemporaryName();
    if (::renameat2(dirFd, name.c_str(), history.Get(), aside.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != ENOENT)
            ThrowLastError();
        return true; // gone meanwhile
    }
    struct stat moved {};
    if (::fstatat(history.Get(), aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameVersion(moved, kept)) {
        ::unlinkat(history.Get(), aside.c_str(), 0);
        AppendJournal(history.Get(), {{TJournalRecord::TKind::Gone, stamped, true, name, {}}});
        return true;
    }
    if (::renameat2(history.Get(), aside.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE) == 0)
        return false;
    // Made again meanwhile: what was moved aside stays as a revision of its own.
    const std::optional<TStamp> stamp = TStampClock().Stamp(moved.st_mtime);
    for (unsigned sequence = 0; stamp && sequence <= KMaxSequence; ++sequence)
        if (::renameat2(history.Get(), aside.c_str(), history.Get(),
                        RevisionName(name, *stamp, sequence).c_str(), RENAME_NOREPLACE) == 0)
            return false;
    throw EInOutError(EEXIST, EInOutError::TextFor(EEXIST) + ":\n" + working);
}

// Removes the contents a restore replaced, off the restore's path: freeing a file can
// wait on the disk (a discard), so two threads of its own do it meanwhile. Each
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

private:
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

// How many threads a restore writes with: copies wait on the disk and on the file
// system's locks, so a few overlap well.
unsigned RestoreThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 2U, 4U);
}

// Runs work(part) for each part on a thread of its own (the first on this one), and
// rethrows the first failure once all are done.
void InParallel(unsigned parts, const std::function<void(unsigned)>& work) {
    std::mutex guard;
    std::exception_ptr failure;
    const auto run = [&](unsigned part) {
        try {
            work(part);
        } catch (...) {
            const std::lock_guard lock(guard);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned part = 1; part < parts; ++part)
        helpers.emplace_back(run, part);
    run(0);
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Keeps the contents of the files as revisions, each share through a writer of its own;
// ECurrentNotKept when one cannot be kept.
void KeepAll(const std::vector<std::string>& files) {
    const unsigned parts = RestoreThreads();
    try {
        InParallel(parts, [&](unsigned part) {
            const std::size_t from = files.size() * part / parts;
            const std::size_t to = files.size() * (part + 1) / parts;
            SaveRevisions({files.begin() + static_cast<std::ptrdiff_t>(from),
                           files.begin() + static_cast<std::ptrdiff_t>(to)});
        });
    } catch (const EInOutError& error) {
        throw ECurrentNotKept(error.ErrorCode(), error.what());
    }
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

namespace {

TMoment RestoreThrough(TTreeFolders& folders, const TFolderTimeline& timeline,
                       const TRestorePlan& plan, bool removeAdded, const TRestoreProgress& progress,
                       std::vector<std::string>* savedMeanwhile) {
    const std::time_t start = std::time(nullptr);
    // Stamps count even seconds: the restored files' time lies in a later stamp than
    // every version written before the restore began.
    const std::time_t stamped = start + 2 - start % 2;
    const std::size_t total =
        plan.PutBack.size() + plan.BringBack.size() + (removeAdded ? plan.Added.size() : 0);
    std::size_t done = 0;
    const auto tell = [&] {
        if (progress)
            progress(++done, total);
    };
    // Every content to be replaced is kept first, as each stands now; a file saved
    // again after that is not replaced. Each copy is written in the history folder
    // and swaps places with the old content, which is then there: a kill leaves no
    // stray file beside the working copy.
    TReplacedRemover remover;
    std::vector<std::string> working, sources;
    std::vector<std::optional<struct stat>> seen;
    std::vector<int> stages;
    for (const auto* list : {&plan.PutBack, &plan.BringBack})
        for (const TFolderTimeline::TAt& at : *list) {
            working.push_back(folders.Reach(at.File->Path));
            sources.push_back(timeline.PathOf(*at.File, *at.Version));
            stages.push_back(remover.HistoryOf(working.back()));
            struct stat st {};
            seen.push_back(::lstat(working.back().c_str(), &st) == 0
                               ? std::optional<struct stat>(st)
                               : std::nullopt);
        }
    KeepAll(working);
    // A file brought back is back from the restored files' time on, which lies after
    // the moment that undoes the restore: said before it is there, so that a capture
    // seeing it first has nothing to add (it would say the second it saw it in).
    for (const TFolderTimeline::TAt& at : plan.BringBack) {
        const TFileHandle history =
            OpenFolderAt(folders.Open(FolderOf(at.File->Path)), KHistoryFolderName.data());
        if (history)
            AppendJournal(history.Get(), {{TJournalRecord::TKind::Back,
                                           stamped,
                                           true,
                                           std::string(FileNameOf(at.File->Path)),
                                           {}}});
    }
    // The files are put back on a few threads; the first failure stops them all.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex told;
    InParallel(RestoreThreads(), [&](unsigned) {
        THistoryActions actions;
        TFileCopier copier;
        copier.DisposeReplaced = [&](int dirFd, const std::string& name) {
            remover.Dispose(dirFd, name);
        };
        for (std::size_t i = next++; i < working.size() && !stop; i = next++) {
            copier.StageIn(stages[i]);
            try {
                actions.RevertKept(copier, sources[i], working[i], seen[i], stamped);
            } catch (const EInOutError& error) {
                stop = true;
                // The file it stopped at is named (once it is a path, below).
                const std::string text = error.what();
                if (typeid(error) != typeid(EInOutError) ||
                    text.find(working[i]) != std::string::npos)
                    throw;
                throw EInOutError(error.ErrorCode(), text + ":\n" + working[i]);
            } catch (...) {
                stop = true;
                throw;
            }
            const std::lock_guard lock(told);
            tell();
        }
    });
    if (removeAdded)
        for (const TFolderTimeline::TAt& at : plan.Added) {
            const int dirFd = folders.Open(FolderOf(at.File->Path));
            if (!Remove(folders.Reach(at.File->Path), dirFd, stamped) && savedMeanwhile)
                savedMeanwhile->push_back(JoinPath(timeline.Folder(), at.File->Path));
            tell();
        }
    return LocalMoment(start);
}

} // namespace

TMoment RestoreInPlace(const TFolderTimeline& timeline, const TRestorePlan& plan, bool removeAdded,
                       const TRestoreProgress& progress, std::vector<std::string>* savedMeanwhile) {
    TTreeFolders folders(timeline.Folder());
    try {
        return RestoreThrough(folders, timeline, plan, removeAdded, progress, savedMeanwhile);
    } catch (const EInOutError& error) {
        throw EInOutError(error.ErrorCode(), folders.Named(error.what()));
    }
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
