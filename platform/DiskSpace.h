#pragma once

#include <cstdint>
#include <map>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace tarnel {

// Whether the file system of the open file or folder can share blocks between files
// (btrfs, XFS, bcachefs): only there can a copy take less space than its size.
bool SharesBlocks(int fd);

// The space a set of files takes on disk, each block counted once however many of the
// files share it, less the blocks of files excluded (working copies that the counted
// revisions share). Blocks are found through FIEMAP, which any user may ask of any
// file they can open; where it cannot tell, a file's allocated size stands.
class TDiskSpace {
public:
    // Counts the open file whose status the caller read as st; `shared` says whether
    // its file system can share blocks (SharesBlocks), else only st is read.
    void Count(int fd, const struct stat& st, bool shared);
    // Blocks the open file holds are not counted, whether met before or after.
    void Exclude(int fd, const struct stat& st);
    std::uint64_t Bytes() const;

private:
    struct TRange {
        std::uint64_t Start;
        std::uint64_t End;
    };
    using TRanges = std::vector<TRange>;
    static bool Extents(int fd, TRanges& shared, std::uint64_t& unshared);

    std::uint64_t FUnshared = 0;
    std::map<dev_t, TRanges> FShared;
    std::map<dev_t, TRanges> FExcluded;
};

} // namespace tarnel
