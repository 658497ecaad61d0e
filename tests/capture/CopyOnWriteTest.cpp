#include "capture/Processor.h"
#include "platform/DiskSpace.h"
#include "revstore/HistoryUsage.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tarnel {
namespace {

using test::TTempTree;

constexpr std::uint64_t KMiB = 1024 * 1024;
constexpr int KFileMiB = 64;

// The bytes in use on the file system at path, once what is pending is on the disk.
std::uint64_t UsedBytes(const std::string& path) {
    const TFileHandle folder = OpenFolder(path);
    ::syncfs(folder.Get());
    struct statvfs fs {};
    ::statvfs(path.c_str(), &fs);
    return static_cast<std::uint64_t>(fs.f_blocks - fs.f_bfree) * fs.f_frsize;
}

// A file of distinct bytes (so no file system can pack it), written out.
void WriteData(const std::string& path, char seed) {
    std::string block(KMiB, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7 + static_cast<std::size_t>(seed) * (i >> 12));
    const TFileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    for (int i = 0; i < KFileMiB; ++i) {
        block[0] = static_cast<char>(i);
        ASSERT_EQ(::write(file.Get(), block.data(), block.size()),
                  static_cast<ssize_t>(block.size()));
    }
}

class CopyOnWriteTest : public ::testing::TestWithParam<const char*> {};

// On btrfs a revision shares the file's blocks and takes next to no space, and the
// history's space on disk says so; on ext4 it is a copy of its own, as before.
TEST_P(CopyOnWriteTest, RevisionSpaceAndItsFigures) {
    const std::string type = GetParam();
    TTempTree tree;
    const test::TMount disk = test::TMount::Image(tree.Path("disk"), type, 512);
    if (!disk.Ok())
        GTEST_SKIP() << "no " << type
                     << " image can be made and mounted through a loop device here";
    const std::string folder = tree.Path("disk");
    const bool shares = type == "btrfs";
    {
        const TFileHandle fd = OpenFolder(folder);
        ASSERT_EQ(SharesBlocks(fd.Get()), shares);
    }
    WriteData(folder + "/big.bin", 1);
    const std::uint64_t before = UsedBytes(folder);
    TProcessor processor;
    processor.ProcessFolder(folder);
    ASSERT_EQ(processor.LastCount().Revisions, 1U);
    const std::uint64_t added = UsedBytes(folder) - before;
    if (shares)
        EXPECT_LT(added, KMiB);
    else
        EXPECT_GE(added, KFileMiB * KMiB);

    const std::uint64_t size = KFileMiB * KMiB;
    THistoryUsage usage = MeasureHistory(folder);
    EXPECT_EQ(usage.Bytes, size);
    if (shares)
        EXPECT_LT(usage.DiskBytes, KMiB); // all of it is the working copy's too
    else
        EXPECT_GE(usage.DiskBytes, size);

    // A second revision of the same bytes (a new time), then new bytes in the file: the
    // two revisions share their blocks with each other only, counted once.
    TTempTree::SetMTime(folder + "/big.bin", std::time(nullptr) - 3600);
    processor.ProcessFolder(folder);
    ASSERT_EQ(processor.LastCount().Revisions, 1U);
    WriteData(folder + "/big.bin", 2);
    usage = MeasureHistory(folder);
    EXPECT_EQ(usage.Bytes, 2 * size);
    if (shares) {
        EXPECT_GE(usage.DiskBytes, size);
        EXPECT_LT(usage.DiskBytes, size + KMiB);
    } else {
        EXPECT_GE(usage.DiskBytes, 2 * size);
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, CopyOnWriteTest, ::testing::Values("btrfs", "ext4"));

} // namespace
} // namespace tarnel
