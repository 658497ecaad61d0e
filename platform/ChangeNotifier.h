#pragma once

#include "platform/KernelTree.h"
#include "platform/NotifierError.h"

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
// report; a file being written holds its report back until it is closed, or until
// it has had no write for KWriteQuietMs (setting a file's time alone looks like a
// write that is never closed), and for KWriteHoldMs at most (a log file may be
// written for days).
//
// Switched off, nothing is delivered but changes are still gathered; switching on
// delivers what was gathered, one report per watched folder however many changes
// came. Nothing polls: when nothing changes the program sleeps.
class TChangeNotifier {
public:
    static constexpr int KMaxWatches = 64;

    explicit TChangeNotifier(TKernelTree::TSkipName skip = {});
    ~TChangeNotifier();
    TChangeNotifier(const TChangeNotifier&) = delete;
    TChangeNotifier& operator=(const TChangeNotifier&) = delete;

    // Adds a folder to watch; ENotifierError "Maximum of 64 items exceeded" past 64.
    void AddWatch(const std::string& folder);
    // The same error for a number of folders past the limit.
    static void CheckWatchCount(std::size_t count);
    int Count() const { return static_cast<int>(FWatches.size()); }
    const std::string& Folder(int index) const { return FWatches.at(index).Path; }

    bool Active() const { return FActive; }
    // On: folders not yet under watch get their kernel watches; a folder that does
    // not exist is missing (an empty path is refused with ENotifierError, and then
    // nothing is watched any more). Off: returns at once; nothing more is delivered
    // until switched on again.
    void SetActive(bool value);
    // A watched folder that is gone (deleted, moved away, its disk unmounted). The
    // others go on being watched; while one is missing, its path is looked for every
    // KReturnCheckMs, and when it is back it is watched again and reported changed.
    bool Missing(int index) const { return FWatches.at(index).Missing; }
    static constexpr int KReturnCheckMs = 2000;

    static constexpr int KQuietMs = 20;
    // For measurements: another quiet period (0 reports at the next turn of the loop).
    void SetQuietMs(int ms) { FQuietMs = ms; }
    static constexpr int KMaxQuietMs = 100;
    static constexpr int KWriteQuietMs = 500;
    static constexpr int KWriteHoldMs = 3000;

    // Called with the index of the watch whose tree changed and what changed in it.
    std::function<void(int index, const TChangeSet& changes)> OnChange;
    // Called when a watched folder goes missing or is back.
    std::function<void(int index, bool missing)> OnMissing;

    // The number of kernel watches in use (for tests and measurements).
    std::size_t KernelWatchCount() const;

private:
    struct TWatch {
        std::string Path;
        bool Armed = false;
        bool Missing = false;
        bool WholeNext = false;
    };
    void Arm(int index);
    void DisarmAll();
    void ReadEvents();
    void AddPending(int index, const TChangeSet& changes);
    void AddWhole(int index);
    void ScheduleDelivery();
    void Deliver();
    bool HeldByWriters();
    void CheckReturns();
    void UpdateReturnCheck();
    void SetMissing(int index, bool missing);

    TKernelTree::TSkipName FSkip;
    std::unique_ptr<QObject> FContext; // receives the queued deliveries
    std::vector<TWatch> FWatches;
    std::unique_ptr<TKernelTree> FTree;
    std::unique_ptr<QSocketNotifier> FReadNotifier;
    std::unique_ptr<QTimer> FReturnCheck;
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
