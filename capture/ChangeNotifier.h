#pragma once

#include "capture/KernelTree.h"
#include "capture/NotifierError.h"
#include "platform/ReturnWatch.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class QObject;
class QSocketNotifier;
class QTimer;

namespace tarnel {

// What changed in one watched folder's tree since it was last reported: the
// directories whose files changed (each to be listed alone), the directory trees that
// came in whole, or everything (the folder is new to the watch, came back, or the
// kernel's queue overflowed).
struct TChangeSet {
    bool Whole = false;
    std::set<std::string> Folders;
    std::set<std::string> Trees;

    bool Empty() const { return !Whole && Folders.empty() && Trees.empty(); }
    void Merge(const TChangeSet& other);
};

// Watches folder trees with inotify and reports, on the main thread and one at a
// time, which watched folder had a change and where in its tree.
//
// Each folder is one watch covering its whole tree: every visible directory in it has
// a kernel watch, added before the directory is listed so nothing written into a new
// directory is missed. Hidden names and the names the skip rule gives are not
// watched, so the caller's own writes never count as changes.
//
// Events are gathered for a short quiet period before a report, so that the events of
// one save (a write and its close, a temporary file renamed over the old one) make one
// report; a file being written holds back the report of its own folder (no other)
// until it is closed, or until it has had no write for KWriteQuietMs (setting a
// file's time alone looks like a write that is never closed), and for KWriteHoldMs
// after its first write at most, which later writes do not renew (a log file may be
// written for days).
//
// Switched off, nothing is delivered but changes are still gathered; switching on
// delivers what was gathered, one report per watched folder however many changes
// came. Nothing polls: when nothing changes the program sleeps. When the kernel's
// queue overflows, every tree is watched anew in place and reported changed whole.
class TChangeNotifier {
public:
    // Watched folders that exist, at once.
    static constexpr int KMaxWatches = 64;

    explicit TChangeNotifier(TKernelTree::TSkipName skip = {});
    ~TChangeNotifier();
    TChangeNotifier(const TChangeNotifier&) = delete;
    TChangeNotifier& operator=(const TChangeNotifier&) = delete;

    // Adds a folder to watch; ENotifierError "Maximum of 64 items exceeded" for the
    // 65th that exists (folders that do not exist do not count).
    void AddWatch(const std::string& folder);
    // A folder that stopped being watched, with what it gathered and did not report.
    struct TDropped {
        std::string Folder;
        std::string Real;
        TChangeSet Changes;
    };
    // Watches these folders from now on. Those that stay keep their kernel watches,
    // their indexes and what they gathered, and are not reported changed again (one
    // that failed is armed anew); new ones are added and, while on, armed at once; the
    // others stop being watched, and
    // what they gathered is given back. A folder that is no longer watched keeps its
    // index, with an empty path, so that no index names another folder.
    std::vector<TDropped> SetWatches(const std::vector<std::string>& folders);
    bool Removed(int index) const { return FWatches.at(index).Removed; }
    // Asked while trees are armed: once it says true (the program is ending), arming
    // ends early.
    void SetStop(std::function<bool()> stop);
    // The same error for a number of folders past the limit.
    static void CheckWatchCount(std::size_t count);
    int Count() const { return static_cast<int>(FWatches.size()); }
    const std::string& Folder(int index) const { return FWatches.at(index).Path; }
    // The real path the folder was watched under when it was armed (a controlled
    // folder may be a link); empty while it is not watched.
    const std::string& RealPath(int index) const { return FWatches.at(index).Real; }

    bool Active() const { return FActive; }
    // On: folders not yet under watch get their kernel watches, and each tree armed
    // is reported changed whole at once, before this returns; a folder that does not
    // exist is missing. A folder that cannot be watched (an empty path, one the
    // system refuses, no kernel watch left) is told to OnError and the others are
    // watched. Off: returns at once; nothing more is delivered until switched on
    // again.
    void SetActive(bool value);
    // A watched folder that is gone (deleted, moved away, its disk unmounted). The
    // others go on being watched; while one is missing, the nearest folder above it
    // and the mount table are watched, and when it is back it is watched again and
    // reported changed.
    bool Missing(int index) const { return FWatches.at(index).Missing; }

    static constexpr int KQuietMs = 20;
    // For measurements: another quiet period (0 reports at the next turn of the loop).
    void SetQuietMs(int ms) { FQuietMs = ms; }
    static constexpr int KMaxQuietMs = 100;
    static constexpr int KWriteQuietMs = 500;
    static constexpr int KWriteHoldMs = 3000;

    // Called with the index of the watch whose tree changed and what changed in it,
    // in the paths of its real folder.
    std::function<void(int index, const TChangeSet& changes)> OnChange;
    // Called when a watched folder goes missing or is back.
    std::function<void(int index, bool missing)> OnMissing;
    // Called when a folder's tree is armed (RealPath says where).
    std::function<void(int index)> OnArmed;
    // Called when a folder cannot be watched, with the reason.
    std::function<void(int index, const std::string& text)> OnError;
    // Called on the watch's thread when a skipped folder (a history folder) was
    // removed from the folder at path.
    std::function<void(const std::string& path)> OnSkippedRemoved;

    // The number of kernel watches in use (for tests and measurements): of the trees,
    // and of the folders above missing ones.
    std::size_t KernelWatchCount() const;
    std::size_t ReturnWatchCount() const;
    // How often the kernel's queue overflowed, in every notifier of the process (for
    // tests and measurements).
    static int OverflowCount();
    // The watches with changes not yet reported.
    std::vector<int> PendingIndexes() const;
    // Reads what the kernel has queued and hands over every change not yet reported,
    // by watch, held ones too; nothing is pending afterwards. For a notifier about to
    // be replaced, so that nothing it gathered is lost.
    std::map<int, TChangeSet> TakePending();

private:
    struct TWatch {
        std::string Path;
        std::string Real;
        std::uint64_t Root = 0; // its bit in the kernel tree's nodes while armed
        bool Armed = false;
        bool Missing = false;
        bool Counted = false; // existed when added, so counts toward the limit
        bool Removed = false;
        std::string Error;
        // Not watched yet, and to be armed when the notifier is on.
        bool Waiting() const { return !Armed && !Removed && Error.empty(); }
    };
    static std::string MaxWatchesText();
    TReturnWatch& Return();
    void ArmWaiting();
    void RemoveWatch(int index);
    void TryArm(int index);
    void Arm(int index);
    void Disarm(int index);
    void DisarmAll();
    void RearmAll(const std::vector<int>& indexes);
    std::vector<int> ArmedIndexes() const;
    void Refresh(int index);
    void Fail(int index, const std::string& text);
    // Whether events were lost; their loss is made good here unless rearm is false.
    bool ReadEvents(bool rearm = true);
    void AddPending(int index, const TChangeSet& changes);
    void AddWhole(int index);
    void ScheduleDelivery();
    void Deliver();
    std::set<std::string> HeldFolders();
    static void SplitHeld(TChangeSet& changes, const std::set<std::string>& held, TChangeSet& kept);
    void CheckReturns(const std::vector<int>& keys);
    void SetMissing(int index, bool missing);

    TKernelTree::TSkipName FSkip;
    std::function<bool()> FStop;
    std::unique_ptr<QObject> FContext; // receives the queued deliveries
    std::vector<TWatch> FWatches;
    std::size_t FExistingAtAdd = 0;
    std::uint64_t FUsedRoots = 0;
    std::unique_ptr<TKernelTree> FTree;
    std::unique_ptr<QSocketNotifier> FReadNotifier;
    std::unique_ptr<TReturnWatch> FReturn;
    std::unique_ptr<QTimer> FDelivery;
    std::chrono::steady_clock::time_point FFirstEvent;
    // What is pending for each watch, by index.
    std::map<int, TChangeSet> FPending;
    // Files written and not yet closed, with when their first and last writes came.
    struct TWriting {
        std::chrono::steady_clock::time_point First, Last;
    };
    std::map<std::string, TWriting> FWriting;
    bool FActive = false;
    int FQuietMs = KQuietMs;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

} // namespace tarnel
