#pragma once

#include "capture/IgnoreRules.h"
#include "platform/FileHandle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace tarnel {

// The kernel side of the change notifier: one inotify instance and a watch for every
// visible directory of the watched trees. A directory reached from several watched
// folders has one kernel watch (the kernel gives the same descriptor for the same
// directory) whose node records every watched folder ("root", one bit each) that holds it.
class TKernelTree {
public:
    // Names of directories that are never watched, beside the hidden ones (the caller's
    // own folders, whose writes must not count as changes).
    using TSkipName = std::function<bool(std::string_view name)>;

    // Threads that arm a folder's tree. The kernel serialises part of each new watch on
    // the instance's lock; a second thread still pays, as it lists and looks up beside
    // the first.
    static constexpr int KArmThreads = 2;

    // One change: in the files of a directory, or a whole directory tree that came in
    // (made, moved in, or no longer watchable), with the roots that hold it.
    struct TChange {
        std::uint64_t Roots = 0;
        std::string Folder;
        bool Tree = false;
    };
    struct TEvents {
        std::vector<TChange> Changes;
        // Writes to files and their closes, in order: the file's path, and whether
        // the event was its close after writing.
        std::vector<std::pair<std::string, bool>> Writes;
        std::vector<std::string> GoneFolders;
        // Folders a skipped folder (their history) was removed from: rm -r empties a
        // folder before removing it.
        std::vector<std::string> SkippedRemoved;
        bool Overflow = false;
    };

    // ENotifierError when no inotify instance can be made (named after firstFolder).
    TKernelTree(const std::string& firstFolder, TSkipName skip);
    ~TKernelTree();
    TKernelTree(const TKernelTree&) = delete;
    TKernelTree& operator=(const TKernelTree&) = delete;

    int Fd() const { return FFd.Get(); }
    std::size_t Count() const { return FNodes.size(); }

    // Watches the tree at path for the watched folders in roots, each directory before
    // it is listed, with up to `threads` threads, leaving out the folders that the
    // ignore files (those above path given) ignore. Throws for the top folder itself,
    // and when the kernel runs out of watches; some directories below are passed over.
    void AddTree(const std::string& path, std::uint64_t roots, bool top, int threads = 1,
                 const TIgnoreRules& above = {});
    // Watches root's tree at path anew after events were lost, keeping the watches it
    // has: a directory renamed meanwhile keeps its watch under its new path, a new one
    // is watched, and one no longer in the tree is dropped for root. Removing and
    // adding every watch instead would queue an event for each, and a large tree
    // would overflow the queue again. Throws as AddTree does.
    void Refresh(const std::string& path, std::uint64_t root, int threads = 1);
    // Drops the watches of a directory and everything below it.
    void RemoveTree(const std::string& path);
    // Drops one watched folder from every node; nodes no watched folder holds go.
    void RemoveRoot(std::uint64_t root);

    // Everything the kernel has queued; new directories are watched on the way.
    TEvents Read();

    // Asked before each directory a walk lists: once it says true (the program is
    // ending), walks end early and leave the rest unwatched.
    void SetStop(std::function<bool()> stop) { FStop = std::move(stop); }
    bool Stopped() const { return FStop && FStop(); }

private:
    struct TNode {
        std::string Path;
        std::uint64_t Roots = 0;
        std::uint64_t Pass = 0; // the last refresh that reached it
        // What few directories need, apart, so that the many nodes of a large tree
        // stay small: the hidden names once read, and the ignore rules.
        struct TExtra {
            std::optional<std::vector<std::string>> Hidden;
            TIgnoreRules Above; // the ignore rules from the folders above
            TIgnoreRules Rules; // and with the folder's own file: those for its entries
        };
        std::unique_ptr<TExtra> Extra;

        TExtra& Extras() {
            if (!Extra)
                Extra = std::make_unique<TExtra>();
            return *Extra;
        }
        const TIgnoreRules& Above() const { return Extra ? Extra->Above : KNoRules; }
        const TIgnoreRules& Rules() const { return Extra ? Extra->Rules : KNoRules; }
        static const TIgnoreRules KNoRules;
    };
    using TNodes = std::unordered_map<int, TNode>;

    // A subdirectory just watched: its descriptor, path and name in its parent's listing.
    struct TFound {
        int Wd;
        std::string Path;
        std::string_view Name;
        TIgnoreRules Above;
        // The path as its node keeps it, when the directory needs listing for these
        // roots: not when reached again through a bind mount or another watched folder.
        const std::string* Claimed = nullptr;
    };
    // A directory still to list, with the ignore rules from the folders above it.
    struct TTodo {
        std::string Path;
        int Wd = -1;
        TIgnoreRules Above;
    };
    class TWalk;

    void Walk(const std::string& path, std::uint64_t roots, bool top, int threads,
              const TIgnoreRules& above, std::uint64_t pass);
    int Watch(const std::string& folder, bool top);
    void Claim(std::span<TFound> found, std::uint64_t roots, std::uint64_t pass);
    void SetRules(int wd, const TIgnoreRules& rules);
    void Rearm(TNode& node, TEvents& events);
    TNodes::iterator Forget(TNodes::iterator it);
    bool IsHidden(TNode& node, const std::string& name);
    void Handle(const inotify_event& ev, TEvents& events);

    bool Skipped(std::string_view name) const { return FSkip && FSkip(name); }

    TFileHandle FFd;
    TSkipName FSkip;
    std::function<bool()> FStop;
    TNodes FNodes;
    std::uint64_t FPasses = 0;
};

} // namespace tarnel
