/*
 * Adds up the revisions and bytes held in the history folders of a tree, and lists the files whose
 * histories take the most space. MeasureHistory walks the tree and has CountFolder read the
 * history folder directly inside each folder it is given. The sums per file then go to Keep, and
 * all figures gather in the one THistoryUsage that the counter refers to.
 */
#include "revstore/HistoryUsage.h"

#include "platform/DirListing.h"
#include "platform/FileHandle.h"
#include "revstore/History.h"
#include "revstore/Stamp.h"
#include "revstore/TreeWalk.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>

namespace tarnel {

namespace {

class TUsageCounter {
public:
    TUsageCounter(THistoryUsage& usage, std::size_t largest) : FUsage(usage), FLargest(largest) {}
    void CountFolder(int dirFd, const std::string& path);
    void Keep(THistoryUsage::TFileHistory file);

private:
    THistoryUsage& FUsage;
    std::size_t FLargest;
};

void TUsageCounter::CountFolder(int dirFd, const std::string& path) {
    const TFileHandle history = OpenFolderAt(dirFd, KHistoryFolderName.data());
    TDirListing listing;
    if (!history || !listing.Read(history.Get()))
        return;
    struct stat st {};
    if (::fstat(history.Get(), &st) == 0)
        FUsage.LastChange = std::max(FUsage.LastChange, st.st_mtime);
    // The keys are views into the listing, which is declared earlier and so outlives the map. They
    // compare byte by byte, so names that differ in letter case are summed apart.
    std::map<std::string_view, THistoryUsage::TFileHistory> files;
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const TDirEntry entry = listing[i];
        const std::optional<TRevisionOf> revision = RevisionOf(entry);
        // An entry that vanished since the listing was read fails here and is left out of the
        // totals.
        if (!revision || ::fstatat(history.Get(), entry.Name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const auto bytes = static_cast<std::uint64_t>(st.st_size);
        FUsage.Revisions += 1;
        FUsage.Bytes += bytes;
        // With a limit of 0 the map stays empty and Keep is never called; Keep relies on that, as
        // its back() needs a non-empty list once the size equals the limit.
        if (FLargest > 0) {
            THistoryUsage::TFileHistory& file = files[revision->Plain];
            file.Revisions += 1;
            file.Bytes += bytes;
        }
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
    return usage;
}

} // namespace tarnel
