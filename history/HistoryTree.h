#pragma once

#include "history/FolderTimeline.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace tarnel {

// A folder's history as a tree of folders and files, for a file system view that any
// program can read:
//   at/<moment>/...        the folder as it was at that moment;
//   versions/<path>/       for every file (deleted ones too), each of its versions,
//                          named by its moment and keeping the file's extension.
// Or, for a single moment, that moment's tree at the root. Nothing is copied: a file
// of the tree names the revision (or working copy) that holds its bytes. Safe to use
// from several threads.
class THistoryTree {
public:
    struct TNode {
        bool Folder = true;
        std::string Source; // a file's bytes: a revision, or the working copy
        // A working copy's last-write time (0 for a revision): it holds the version
        // only while its time is still this one, and is no part of a moment after.
        std::int64_t WorkingTimeNs = 0;
        // Whether the source still holds the bytes the node stands for (status st).
        bool Holds(const struct stat& st) const {
            return WorkingTimeNs == 0 ||
                   st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec == WorkingTimeNs;
        }
    };
    using TEntries = std::vector<std::pair<std::string, TNode>>;
    // Reads a moment from a name under at/ (none when it is no moment).
    using TMomentReader = std::function<std::optional<TMoment>(std::string_view name)>;

    // EInOutError when the folder cannot be read.
    THistoryTree(std::string folder, TMomentReader readMoment);
    // The root is that moment's tree.
    void ShowOnly(TMoment moment);
    // The folder is never read at that path (the view's own mount point, inside it).
    void LeaveOut(std::string path) { FLeftOut = std::move(path); }
    // How long a reading of the history is used before its folders are looked at again
    // (a status each), and read again if one changed: new revisions then appear in a
    // view that stays mounted.
    void SetFreshFor(std::chrono::seconds fresh) { FFresh = fresh; }

    // Paths from the view's root, "/" first; none for a path that is not there.
    std::optional<TNode> Lookup(std::string_view path);
    // A folder's entries; none when the path is no folder.
    std::optional<TEntries> List(std::string_view path);
    // When the history was last read (the time of every folder of the view): a listing
    // made before then may have changed.
    std::time_t ReadAt() { return Current()->Made; }

    // The moments listed under at/: those that changed something in the last days up to
    // the newest change (a folder left alone for a month still lists its last weeks),
    // newest first; MomentName gives their names.
    static constexpr int KListedDays = 14;
    static std::string MomentName(TMoment moment);
    // A version's name under versions/: "report 2026-12-16 11-40-02.txt"; a later
    // content of the same second adds its place in the step: "report 2026-12-16
    // 11-40-02~1.txt".
    static std::string VersionName(std::string_view fileName, TMoment moment,
                                   unsigned sequence = 0);

private:
    // A tree of folders: each folder's entries by name.
    using TFolders = std::map<std::string, std::map<std::string, TNode>, std::less<>>;
    struct TReading {
        std::unique_ptr<TFolderTimeline> Timeline;
        std::chrono::steady_clock::time_point When;
        std::time_t Made = 0;
        TFolders Versions;
        std::map<TMoment, std::shared_ptr<const TFolders>> Moments; // a few, made on lookup
        std::vector<TMoment> Listed;
        // The folders the reading came from, each with its history folder, and their
        // last-change times: while none changed, the reading stands.
        std::vector<std::string> Watched;
        std::vector<std::int64_t> Changed;
    };
    std::vector<std::int64_t> ChangeTimes(const std::vector<std::string>& folders) const;
    std::shared_ptr<TReading> Current();
    std::shared_ptr<const TFolders> MomentTree(TReading& reading, TMoment moment);
    static TNode SourceOf(const TFolderTimeline& timeline, const TFolderTimeline::TFile& file,
                          const TFolderTimeline::TVersion& version);
    static void BuildVersions(TReading& reading);
    static void Add(TFolders& folders, std::string_view path, TNode node);
    // Where a path falls: which tree, and the path inside it.
    struct TPlace {
        std::shared_ptr<const TFolders> Tree;
        std::string Inside; // "" for the tree's root
        bool Root = false;  // the view's root, or at/ itself
        bool AtFolder = false;
    };
    std::optional<TPlace> Place(std::string_view path);

    std::string FFolder;
    TMomentReader FReadMoment;
    std::optional<TMoment> FOnly;
    std::string FLeftOut;
    std::chrono::seconds FFresh{10};
    std::mutex FLock;
    std::shared_ptr<TReading> FReading;
};

} // namespace tarnel
