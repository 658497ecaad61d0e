#pragma once

#include "platform/DirListing.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tarnel {

// The walk of a controlled tree: every visible folder once, never into a history
// folder, and never round a loop of bind mounts.
class TTreeWalk {
public:
    // Called for each folder with its open descriptor, its listing and its path.
    using TVisit =
        std::function<void(int dirFd, const TDirListing& listing, const std::string& path)>;

    explicit TTreeWalk(TVisit visit) : FVisit(std::move(visit)) {}
    // Asked before each folder: once it says true the walk goes no further.
    void SetStop(std::function<bool()> stop) { FStop = std::move(stop); }
    // Walks the tree below the open folder dirFd, whose path is `path`.
    void Walk(int dirFd, std::string& path);
    // The first error that kept the walk out of a folder (too many open files, say),
    // with the folder's path; a folder that vanished meanwhile is no error.
    int FirstError() const { return FFirstError; }
    const std::string& FirstErrorPath() const { return FFirstErrorPath; }

private:
    bool Enter(int dirFd);

    TVisit FVisit;
    std::function<bool()> FStop;
    std::vector<std::pair<dev_t, ino_t>> FInside;
    int FFirstError = 0;
    std::string FFirstErrorPath;
};

} // namespace tarnel
