#pragma once

#include "platform/DirListing.h"

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tarnel {

// The walk of a controlled tree: every visible folder once, never into a history
// folder, and never round a loop of bind mounts. A subclass may leave out more.
class TTreeWalk {
public:
    // Called for each folder with its open descriptor, its listing and its path.
    using TVisit =
        std::function<void(int dirFd, const TDirListing& listing, const std::string& path)>;

    explicit TTreeWalk(TVisit visit) : FVisit(std::move(visit)) {}
    virtual ~TTreeWalk() = default;
    TTreeWalk(const TTreeWalk&) = delete;
    TTreeWalk& operator=(const TTreeWalk&) = delete;
    // Asked before each folder: once it says true the walk goes no further.
    void SetStop(std::function<bool()> stop) { FStop = std::move(stop); }
    // A folder never entered, by its path: one that the walking process serves itself
    // (a mount point), whose entering would wait on itself.
    void LeaveOut(std::string path) { FLeftOut = std::move(path); }
    // Walks the tree below the open folder dirFd, whose path is `path`.
    void Walk(int dirFd, std::string& path);
    // The first error that kept the walk out of a folder (too many open files, say),
    // with the folder's path; a folder that vanished meanwhile is no error.
    int FirstError() const { return FFirstError; }
    const std::string& FirstErrorPath() const { return FFirstErrorPath; }

protected:
    // A hidden name each listing notes (see TDirListing::Note).
    void SetNoted(std::string_view hiddenName) { FNoted = hiddenName; }
    // Told of each folder as it is listed, before it is visited; asked of each of its
    // subfolders; told of each step down into one and back up.
    virtual void Listed(int /*dirFd*/, const TDirListing& /*listing*/) {}
    virtual bool LeftOut(std::string_view /*folderName*/) const { return false; }
    virtual void Down(std::string_view /*name*/) {}
    virtual void Up() {}

private:
    bool Enter(int dirFd);
    void WalkFolder(int dirFd, std::string& path);
    bool IsLeftOut(std::string_view folder, std::string_view name) const;

    TVisit FVisit;
    std::function<bool()> FStop;
    std::string_view FNoted;
    std::string FLeftOut;
    std::vector<std::pair<dev_t, ino_t>> FInside;
    int FFirstError = 0;
    std::string FFirstErrorPath;
};

} // namespace tarnel
