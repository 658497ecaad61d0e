#pragma once

#include "platform/DirListing.h"
#include "platform/IgnoreRules.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tarnel {

// The walk of a controlled tree: every visible folder once, never into a history
// folder, and never round a loop of bind mounts. With ignore rules it also reads each
// folder's ignore file and enters no folder they ignore.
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
    // Walks with the ignore rules that apply above the folder (its own file is read).
    void Walk(int dirFd, std::string& path, const TIgnoreRules& above);
    // The rules for the entries of the folder being visited (with rules only).
    const TIgnoreRules& Rules() const { return FRules.back(); }
    // The first error that kept the walk out of a folder (too many open files, say),
    // with the folder's path; a folder that vanished meanwhile is no error.
    int FirstError() const { return FFirstError; }
    const std::string& FirstErrorPath() const { return FFirstErrorPath; }

private:
    bool Enter(int dirFd);
    void WalkFolder(int dirFd, std::string& path);

    TVisit FVisit;
    std::function<bool()> FStop;
    bool FUseRules = false;
    std::vector<TIgnoreRules> FRules;
    std::vector<std::pair<dev_t, ino_t>> FInside;
    int FFirstError = 0;
    std::string FFirstErrorPath;
};

} // namespace tarnel
