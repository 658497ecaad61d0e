#include "history/Pinning.h"

#include "platform/FileHandle.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/History.h"
#include "revstore/Pins.h"
#include "revstore/RevisionWriter.h"
#include "revstore/TreeWalk.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace tarnel {

namespace {

// Of the revisions listed (names in the history folder open at historyFd), the newest
// that holds the bytes of `file` in the folder open at dirFd.
std::optional<std::string> NewestHolding(int historyFd, std::vector<std::string> names, int dirFd,
                                         const char* file, const struct stat& st) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return RevisionOrderOf(a) > RevisionOrderOf(b);
    });
    for (const std::string& name : names) {
        struct stat saved {};
        if (::fstatat(historyFd, name.c_str(), &saved, AT_SYMLINK_NOFOLLOW) == 0 &&
            HoldsVersion(historyFd, name.c_str(), saved, dirFd, file, st))
            return name;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> RevisionHolding(const std::string& file) {
    const std::string folder(FolderOf(file));
    const TFileHandle dir = OpenFolder(folder.empty() ? std::string(".") : folder);
    const TFileHandle history =
        dir ? OpenFolderAt(dir.Get(), KHistoryFolderName.data()) : TFileHandle();
    const std::string name(FileNameOf(file));
    struct stat st {};
    if (!history || ::fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    std::vector<std::string> names;
    for (const TRevisionEntry& entry : FindRevisions(file))
        names.push_back(entry.Name);
    const std::optional<std::string> found =
        NewestHolding(history.Get(), std::move(names), dir.Get(), name.c_str(), st);
    return found ? std::optional(JoinPath(HistoryFolderOf(file), *found)) : std::nullopt;
}

std::string PinCurrent(const std::string& file, std::string_view note) {
    std::optional<std::string> revision = RevisionHolding(file);
    if (!revision) {
        SaveRevision(file);
        revision = RevisionHolding(file);
    }
    if (!revision) // empty, say: the capture keeps no revision of it
        throw EInOutError(ENOENT);
    PinRevision(*revision, note);
    return *revision;
}

std::size_t PinCurrentVersions(const std::string& folder, std::string_view note) {
    const TFileHandle root = OpenFolder(folder);
    if (!root)
        ThrowLastError();
    std::size_t pinned = 0;
    TTreeWalk walk([&](int dirFd, const TDirListing& listing, const std::string& path) {
        const TFileHandle history = OpenFolderAt(dirFd, KHistoryFolderName.data());
        TDirListing revisions;
        if (!history || !revisions.Read(history.Get()))
            return;
        // Each file's revisions, by its name.
        std::unordered_map<std::string, std::vector<std::string>> byFile;
        for (std::size_t i = 0; i < revisions.Count(); ++i)
            if (const std::optional<TRevisionOf> of = RevisionOf(revisions[i])) {
                byFile[std::string(of->Plain)].emplace_back(revisions[i].Name);
            }
        std::vector<std::string> names;
        for (std::size_t i = 0; i < listing.Count(); ++i) {
            const TDirEntry entry = listing[i];
            const auto found = byFile.find(std::string(entry.Name));
            struct stat st {};
            if (entry.Kind != TEntryKind::File || found == byFile.end() ||
                ::fstatat(dirFd, entry.Name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (std::optional<std::string> name =
                    NewestHolding(history.Get(), found->second, dirFd, entry.Name.data(), st))
                names.push_back(std::move(*name));
        }
        if (names.empty())
            return;
        PinRevisions(HistoryFolder(path), names, note);
        pinned += names.size();
    });
    std::string path = folder;
    walk.Walk(root.Get(), path);
    return pinned;
}

} // namespace tarnel
