#pragma once

#include "platform/FileHandle.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QSocketNotifier;

namespace tarnel {

// Waits for folders that do not exist to come back, without polling: each is watched
// at the nearest folder above it that exists, and the mount table is watched for a
// disk being mounted. Nothing wakes while nothing changes. Runs on the thread that
// made it; several awaited paths share the kernel watch of a common folder.
class TReturnWatch {
public:
    TReturnWatch();
    ~TReturnWatch();
    TReturnWatch(const TReturnWatch&) = delete;
    TReturnWatch& operator=(const TReturnWatch&) = delete;

    // Waits for the folder at path (absolute) under a caller's key; false when it
    // exists already, so there is nothing to wait for.
    bool Await(int key, const std::string& path);
    void Forget(int key);
    bool Empty() const { return FAwaited.empty(); }
    // The folders watched in the kernel (for tests and measurements).
    std::size_t KernelWatchCount() const { return FByWd.size(); }

    // Called with the keys whose paths may exist now (or whose nearest folder moved);
    // the caller looks, and awaits again those still missing.
    std::function<void(const std::vector<int>& keys)> OnMaybeBack;

private:
    struct TAwaited {
        std::string Path;
        std::string Above; // the nearest folder that exists
    };
    struct TFolder {
        std::string Path;
        std::set<int> Keys;
    };
    void Open();
    int WatchFolder(const std::string& folder);
    void Release(const std::string& folder, int key);
    void ReadEvents();
    void MountsChanged();
    std::vector<int> AllKeys() const;

    TFileHandle FFd;
    TFileHandle FMounts;
    std::unique_ptr<QSocketNotifier> FReadNotifier;
    std::unique_ptr<QSocketNotifier> FMountNotifier;
    std::map<int, TAwaited> FAwaited; // by key
    std::map<int, TFolder> FByWd;     // the folders watched
    std::map<std::string, int> FWdOf; // and their descriptors by path
};

} // namespace tarnel
