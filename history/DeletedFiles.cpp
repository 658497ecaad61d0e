#include "history/DeletedFiles.h"

#include "platform/DirListing.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/Path.h"
#include "revstore/History.h"
#include "revstore/Journal.h"
#include "revstore/StampClock.h"
#include "revstore/TreeWalk.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <tuple>

namespace tarnel {

std::vector<TDeletedFile> FindDeletedFiles(const std::string& folder) {
    std::map<std::string, TStampTime> newest;
    TDirListing listing;
    listing.Note(KJournalName);
    if (!listing.ReadPath(HistoryFolder(folder)))
        return {};
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const std::optional<TRevisionOf> revision = RevisionOf(listing[i]);
        if (!revision)
            continue;
        const auto [it, added] = newest.try_emplace(std::string(revision->Plain), revision->Time);
        if (!added && it->second < revision->Time)
            it->second = revision->Time;
    }
    // A file moved to another name since its newest version lives on there.
    std::map<std::string, std::int64_t> moved;
    const TFileHandle history =
        listing.HasNoted() ? OpenFolder(HistoryFolder(folder)) : TFileHandle();
    if (history)
        for (const TJournalRecord& record : ReadJournal(history.Get())) {
            if (record.Kind == TJournalRecord::TKind::Moved)
                moved[record.Name] = record.Moment;
            else
                moved.erase(record.Name);
        }
    TStampClock clock;
    std::vector<TDeletedFile> deleted;
    for (const auto& [name, time] : newest) {
        struct stat st {};
        const auto move = moved.find(name);
        if (move != moved.end() && !(clock.ToLocal(static_cast<std::time_t>(move->second)) < time))
            continue;
        if (::lstat(JoinPath(folder, name).c_str(), &st) != 0 && errno == ENOENT)
            deleted.push_back({name, time});
    }
    return deleted;
}

std::vector<TDeletedFile> FindDeletedFilesBelow(const std::string& folder) {
    std::vector<TDeletedFile> deleted;
    const TFileHandle root = OpenFolder(folder);
    if (!root)
        return deleted;
    // Length to cut from each walked path: "/home/a" gives 8, so "/home/a/b" becomes "b"; "/"
    // already ends in a slash and gives 1. The starting folder itself is no longer than the prefix
    // and gets an empty relative path.
    const std::size_t prefix = folder.size() + (folder.ends_with('/') ? 0 : 1);
    TTreeWalk walk([&](int, const TDirListing&, const std::string& path) {
        const std::string relative = path.size() > prefix ? path.substr(prefix) : std::string();
        for (TDeletedFile& file : FindDeletedFiles(path))
            deleted.push_back(
                {relative.empty() ? file.Name : JoinPath(relative, file.Name), file.Newest});
    });
    std::string path = folder;
    walk.Walk(root.Get(), path);
    // Results arrive folder by folder, sorted only within each one, so the whole list is sorted
    // again by path.
    std::sort(deleted.begin(), deleted.end(),
              [](const TDeletedFile& a, const TDeletedFile& b) { return a.Name < b.Name; });
    return deleted;
}

} // namespace tarnel
