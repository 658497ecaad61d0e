#include "revstore/History.h"

#include "platform/DirListing.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/Path.h"
#include "revstore/Stamp.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <tuple>

namespace tarnel {

std::string HistoryFolder(std::string_view folder) {
    return JoinPath(folder, KHistoryFolderName);
}

std::string HistoryFolderOf(std::string_view filePath) {
    return HistoryFolder(FolderOf(filePath));
}

bool ListRevisions(int historyFd, std::string_view fileName, TDirListing& listing,
                   const TRevisionFound& found) {
    // A shared history folder holds many files' revisions; only ours are kept, by
    // their name's bytes: names that differ in letter case are other files.
    return listing.Read(historyFd, [fileName, &found](std::string_view name) {
        const bool ours = SplitRevisionName(name).first == fileName;
        if (ours && found)
            found(name);
        return ours;
    });
}

std::vector<TRevisionEntry> FindRevisions(std::string_view filePath) {
    std::vector<TRevisionEntry> revisions;
    const TFileHandle history = OpenFolder(HistoryFolderOf(filePath));
    TDirListing listing;
    if (!history || !ListRevisions(history.Get(), FileNameOf(filePath), listing))
        return revisions;
    revisions.reserve(listing.Count());
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const TDirEntry entry = listing[i];
        // Folders with a matching name are in the listing too and are dropped here. The stamp text
        // is not checked, so an entry whose ending is no valid stamp is still returned.
        if (entry.Kind == TEntryKind::File)
            revisions.push_back(
                {std::string(entry.Name), std::string(SplitRevisionName(entry.Name).second)});
    }
    return revisions;
}

std::optional<TRevisionOf> RevisionOf(const TDirEntry& entry) {
    const auto [plain, stamp] = SplitRevisionName(entry.Name);
    if (entry.Kind != TEntryKind::File || plain.empty())
        return std::nullopt;
    const std::optional<TRevisionStamp> decoded = DecodeRevisionStamp(stamp);
    if (!decoded)
        return std::nullopt;
    return TRevisionOf{plain, decoded->Time, decoded->Sequence};
}

TStampTime RevisionTime(int historyFd, std::string_view name, const TRevisionStamp& stamp,
                        TStampClock& clock) {
    struct stat st {};
    if (stamp.Sequence == 0 || stamp.Time.Second % 2 != 0 ||
        ::fstatat(historyFd, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return stamp.Time;
    TStampTime odd = stamp.Time;
    ++odd.Second;
    // Only the step's odd second differs from the stamp's own.
    return clock.ToLocal(st.st_mtim.tv_sec) == odd ? odd : stamp.Time;
}

bool HoldsVersion(int historyFd, const char* revision, const struct stat& saved, int dirFd,
                  const char* file, const struct stat& st) {
    if (!S_ISREG(saved.st_mode) || saved.st_size != st.st_size)
        return false;
    // The contents are read only when the times differ, if by a single nanosecond; with equal
    // sizes and equal times the answer is true without opening either file.
    return (saved.st_mtim.tv_sec == st.st_mtim.tv_sec &&
            saved.st_mtim.tv_nsec == st.st_mtim.tv_nsec) ||
           SameContentAt(historyFd, revision, dirFd, file);
}

// Read a few entries at a time: it is asked after each copy is named.
std::string FirstListedRevision(int historyFd) {
    const TFileHandle list = OpenFolderQuietlyAt(historyFd, ".");
    alignas(dirent64) char buffer[1024];
    ssize_t got = 0;
    while (list && (got = ::getdents64(list.Get(), buffer, sizeof buffer)) > 0)
        for (ssize_t pos = 0; pos < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + pos);
            pos += entry->d_reclen;
            const auto [plain, stamp] = SplitRevisionName(entry->d_name);
            if (!plain.empty() && plain.front() != '.' && DecodeRevisionStamp(stamp))
                return entry->d_name;
        }
    return {};
}

} // namespace tarnel
