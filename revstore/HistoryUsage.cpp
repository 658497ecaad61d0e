#include "revstore/HistoryUsage.h"

#include "platform/DirListing.h"
#include "platform/DiskSpace.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "revstore/History.h"
#include "revstore/Pins.h"
#include "revstore/Stamp.h"
#include "revstore/TreeWalk.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unordered_map>

namespace tarnel {

namespace {

class TUsageCounter {
public:
    TUsageCounter(THistoryUsage& usage, std::size_t largest) : FUsage(usage), FLargest(largest) {}
    void CountFolder(int dirFd, const std::string& path);
    void Keep(THistoryUsage::TFileHistory file);
    void Finish() { FUsage.DiskBytes = FSpace.Bytes(); }

private:
    THistoryUsage& FUsage;
    std::size_t FLargest;
    TDiskSpace FSpace;
};

void TUsageCounter::CountFolder(int dirFd, const std::string& path) {
    const TFileHandle history = OpenFolderAt(dirFd, KHistoryFolderName.data());
    TDirListing listing;
    listing.Note(KPinsName);
    if (!history || !listing.Read(history.Get()))
        return;
    if (listing.HasNoted()) {
        bool whole = true;
        ReadPins(history.Get(), &whole);
        if (!whole)
            FUsage.DamagedPins.push_back(HistoryFolder(path));
    }
    struct stat st {};
    if (::fstat(history.Get(), &st) == 0)
        FUsage.LastChange = std::max(FUsage.LastChange, st.st_mtime);
    std::map<std::string_view, THistoryUsage::TFileHistory> files;
    // Blocks are looked up only where files can share them.
    const bool shares = SharesBlocks(history.Get());
    FUsage.SharesBlocks = FUsage.SharesBlocks || shares;
    std::set<std::string_view> plains;
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const TDirEntry entry = listing[i];
        const std::optional<TRevisionOf> revision = RevisionOf(entry);
        if (!revision || ::fstatat(history.Get(), entry.Name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const auto bytes = static_cast<std::uint64_t>(st.st_size);
        FUsage.Revisions += 1;
        FUsage.Bytes += bytes;
        if (shares) {
            const TFileHandle file(::openat(history.Get(), entry.Name.data(),
                                            O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
            FSpace.Count(file.Get(), st, file.Valid());
            plains.insert(revision->Plain);
        } else {
            FSpace.Count(-1, st, false);
        }
        if (FLargest > 0) {
            THistoryUsage::TFileHistory& file = files[revision->Plain];
            file.Revisions += 1;
            file.Bytes += bytes;
        }
    }
    for (const std::string_view plain : plains) {
        const TFileHandle file(::openat(dirFd, std::string(plain).c_str(),
                                        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (file && ::fstat(file.Get(), &st) == 0 && S_ISREG(st.st_mode))
            FSpace.Exclude(file.Get(), st);
    }
    for (auto& [plain, file] : files) {
        file.Path = path + '/' + std::string(plain);
        Keep(std::move(file));
    }
}

// Keeps the list at its length, largest first.
void TUsageCounter::Keep(THistoryUsage::TFileHistory file) {
    auto& largest = FUsage.Largest;
    if (largest.size() == FLargest && largest.back().Bytes >= file.Bytes)
        return;
    // The list runs from large to small, and upper_bound puts a newcomer after its equals. With a
    // limit of 3 and sizes 90, 50, 40, a file of 70 goes in second and the 40 drops off the end.
    const auto at = std::upper_bound(
        largest.begin(), largest.end(), file.Bytes,
        [](std::uint64_t bytes, const THistoryUsage::TFileHistory& f) { return bytes > f.Bytes; });
    largest.insert(at, std::move(file));
    if (largest.size() > FLargest)
        largest.pop_back();
}

} // namespace

THistoryUsage MeasureHistory(const std::string& folder, std::size_t largest,
                             const std::function<bool()>& stop) {
    THistoryUsage usage;
    const TFileHandle root = OpenFolder(folder);
    if (!root)
        return usage;
    TUsageCounter counter(usage, largest);
    TTreeWalk walk([&counter](int dirFd, const TDirListing&, const std::string& path) {
        counter.CountFolder(dirFd, path);
    });
    walk.SetStop(stop);
    std::string path = folder;
    walk.Walk(root.Get(), path);
    counter.Finish();
    return usage;
}

namespace {

// One history folder's revisions that repeat the one before them.
void CountDuplicates(int historyFd, THistoryAmount& duplicates) {
    TDirListing listing;
    if (!listing.Read(historyFd))
        return;
    struct TRevision {
        TRevisionStamp Stamp;
        std::string_view Name;
        std::uint64_t Size;
    };
    std::unordered_map<std::string, std::vector<TRevision>> files;
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const std::optional<TRevisionOf> of = RevisionOf(listing[i]);
        struct stat st {};
        if (!of || ::fstatat(historyFd, listing[i].Name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        files[std::string(of->Plain)].push_back(
            {of->Stamp(), listing[i].Name, static_cast<std::uint64_t>(st.st_size)});
    }
    for (auto& [name, revisions] : files) {
        std::sort(revisions.begin(), revisions.end(),
                  [](const TRevision& a, const TRevision& b) { return a.Stamp < b.Stamp; });
        for (std::size_t i = 1; i < revisions.size(); ++i)
            if (revisions[i].Size == revisions[i - 1].Size &&
                SameContentAt(historyFd, revisions[i].Name.data(), historyFd,
                              revisions[i - 1].Name.data())) {
                duplicates.Revisions += 1;
                duplicates.Bytes += revisions[i].Size;
            }
    }
}

} // namespace

THistoryAmount MeasureDuplicates(const std::string& folder, const std::function<bool()>& stop) {
    THistoryAmount duplicates;
    const TFileHandle root = OpenFolder(folder);
    if (!root)
        return duplicates;
    TTreeWalk walk([&duplicates](int dirFd, const TDirListing&, const std::string&) {
        if (const TFileHandle history = OpenFolderAt(dirFd, KHistoryFolderName.data()))
            CountDuplicates(history.Get(), duplicates);
    });
    walk.SetStop(stop);
    std::string path = folder;
    walk.Walk(root.Get(), path);
    return duplicates;
}

} // namespace tarnel
