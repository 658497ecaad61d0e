#include "platform/DiskSpace.h"

#include <algorithm>
#include <cstring>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

namespace tarnel {

namespace {

constexpr unsigned long KBtrfsMagic = 0x9123683E;
constexpr unsigned long KXfsMagic = 0x58465342;
constexpr unsigned long KBcachefsMagic = 0xCA451A4E;
constexpr std::uint32_t KBatch = 64; // extents asked for at a time

// The ranges sorted and merged, so each byte is in one at most.
void Merge(std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) {
    std::sort(ranges.begin(), ranges.end());
    std::size_t out = 0;
    for (const auto& range : ranges) {
        if (out > 0 && range.first <= ranges[out - 1].second)
            ranges[out - 1].second = std::max(ranges[out - 1].second, range.second);
        else
            ranges[out++] = range;
    }
    ranges.resize(out);
}

} // namespace

bool SharesBlocks(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == KBtrfsMagic || type == KXfsMagic || type == KBcachefsMagic;
}

// The file's extents: the shared ones as physical ranges, the bytes of the others
// summed. False when the file system does not answer.
bool TDiskSpace::Extents(int fd, TRanges& shared, std::uint64_t& unshared) {
    // A fiemap header and room for its extents, as 64-bit words for their alignment.
    std::vector<std::uint64_t> buffer(
        (sizeof(struct fiemap) + KBatch * sizeof(struct fiemap_extent)) / sizeof(std::uint64_t) +
        1);
    auto* map = reinterpret_cast<struct fiemap*>(buffer.data());
    std::uint64_t start = 0;
    for (;;) {
        std::memset(map, 0, sizeof(struct fiemap));
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = KBatch;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0)
            return false;
        const std::uint32_t count = map->fm_mapped_extents;
        if (count == 0)
            return true;
        for (std::uint32_t i = 0; i < count; ++i) {
            const struct fiemap_extent& extent = map->fm_extents[i];
            // Data not yet written out, or kept inside the metadata, has no place of
            // its own to share.
            const bool placed = (extent.fe_flags & (FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_UNKNOWN |
                                                    FIEMAP_EXTENT_DATA_INLINE)) == 0;
            if (placed && (extent.fe_flags & FIEMAP_EXTENT_SHARED) != 0)
                shared.push_back({extent.fe_physical, extent.fe_physical + extent.fe_length});
            else
                unshared += extent.fe_length;
            if ((extent.fe_flags & FIEMAP_EXTENT_LAST) != 0)
                return true;
        }
        const struct fiemap_extent& last = map->fm_extents[count - 1];
        start = last.fe_logical + last.fe_length;
    }
}

void TDiskSpace::Count(int fd, const struct stat& st, bool shared) {
    const auto allocated = static_cast<std::uint64_t>(st.st_blocks) * 512;
    if (!shared) {
        FUnshared += allocated;
        return;
    }
    TRanges& ranges = FShared[st.st_dev];
    const std::size_t before = ranges.size();
    std::uint64_t unshared = 0;
    if (Extents(fd, ranges, unshared)) {
        FUnshared += unshared;
        return;
    }
    ranges.resize(before);
    FUnshared += allocated;
}

void TDiskSpace::Exclude(int fd, const struct stat& st) {
    std::uint64_t unshared = 0; // the working copy's own blocks: no revision holds them
    TRanges& ranges = FExcluded[st.st_dev];
    const std::size_t before = ranges.size();
    if (!Extents(fd, ranges, unshared))
        ranges.resize(before);
}

std::uint64_t TDiskSpace::Bytes() const {
    std::uint64_t bytes = FUnshared;
    for (const auto& [device, counted] : FShared) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
        for (const TRange& range : counted)
            ranges.emplace_back(range.Start, range.End);
        Merge(ranges);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> excluded;
        if (const auto found = FExcluded.find(device); found != FExcluded.end())
            for (const TRange& range : found->second)
                excluded.emplace_back(range.Start, range.End);
        Merge(excluded);
        // Each counted range less what the excluded ones cover of it.
        std::size_t e = 0;
        for (const auto& [start, end] : ranges) {
            bytes += end - start;
            while (e < excluded.size() && excluded[e].second <= start)
                ++e;
            for (std::size_t k = e; k < excluded.size() && excluded[k].first < end; ++k)
                bytes -= std::min(end, excluded[k].second) - std::max(start, excluded[k].first);
        }
    }
    return bytes;
}

} // namespace tarnel
