#pragma once

#include "platform/KernelTree.h"
#include "platform/NotifierError.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QObject;
class QSocketNotifier;
class QTimer;

namespace tarnel {

// Watches folder trees with inotify and reports, on the main thread and one at a
// time, which watched folder had a change anywhere below it.
//
// Each folder is one watch covering its whole tree: every visible directory in it has
// a kernel watch, added before the directory is listed so nothing written into a new
// directory is missed. Hidden names and the names the skip rule gives are not
// watched, so the caller's own writes never count as changes.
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

    // Called with the index of the watch whose tree changed.
    std::function<void(int index)> OnChange;
    // Called when a watched folder goes missing or is back.
    std::function<void(int index, bool missing)> OnMissing;

    // The number of kernel watches in use (for tests and measurements).
    std::size_t KernelWatchCount() const;

private:
    struct TWatch {
        std::string Path;
        bool Armed = false;
        bool Missing = false;
    };
    void Arm(int index);
    void DisarmAll();
    void ReadEvents();
    void ScheduleDelivery();
    void Deliver();
    void CheckReturns();
    void UpdateReturnCheck();
    void SetMissing(int index, bool missing);

    TKernelTree::TSkipName FSkip;
    std::unique_ptr<QObject> FContext; // receives the queued deliveries
    std::vector<TWatch> FWatches;
    std::unique_ptr<TKernelTree> FTree;
    std::unique_ptr<QSocketNotifier> FReadNotifier;
    std::unique_ptr<QTimer> FReturnCheck;
    // Each pending change as the set of watches whose trees hold it (one bit per watch).
    std::vector<std::uint64_t> FPending;
    bool FActive = false;
    bool FDeliveryScheduled = false;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

} // namespace tarnel
