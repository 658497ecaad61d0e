#include "platform/FileOps.h"
#include "platform/HiddenFile.h"
#include "platform/IOError.h"
#include "tests/TempTree.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <numeric>
#include <sys/mount.h>
#include <unistd.h>

namespace tarnel {
namespace {

using test::TTempTree;

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Gives repeatable content in which a misplaced block shows. The product alone would repeat every
// 256 bytes, so i / 4099 shifts the pattern by one each 4099 bytes: byte 3 is 205, while byte
// 4099, otherwise equal to it, is 206.
std::string Bytes(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7919 + i / 4099) & 0xFF);
    return data;
}

// A copy of more than one chunk is told chunk by chunk, so a large file shows progress
// (a clone, where the file system has one, at once).
TEST(FileOpsTest, CopyNoReplaceCarriesContentModeAndTime) {
    TTempTree tree;
    const std::string data = Bytes(2 * TFileCopier::KCopyChunk + 17);
    const std::string source = tree.Write("src/big.bin", data, 1'000'000'000);
    ASSERT_EQ(::chmod(source.c_str(), 0444), 0);
    const std::string target = tree.Folder("dst") + "/big.bin.X";

    TFileCopier copier;
    std::vector<std::uint64_t> told;
    copier.OnCopied = [&told](std::uint64_t bytes) { told.push_back(bytes); };
    EXPECT_EQ(copier.CopyNoReplace(source, target), TCopyResult::Copied);
    EXPECT_EQ(TTempTree::Read(target), data);
    EXPECT_EQ(std::accumulate(told.begin(), told.end(), std::uint64_t{0}), data.size());
    EXPECT_TRUE(told.size() == 1 || told.size() >= 3) << told.size();
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0444u);
    EXPECT_EQ(StatOf(target).st_mtim.tv_sec, 1'000'000'000);
    EXPECT_EQ(TTempTree::Names(tree.Path("dst")), std::vector<std::string>{"big.bin.X"});
}

// With the no-replace rename and with the hard link that stands in for it where a
// file system lacks the flag.
TEST(FileOpsTest, CopyNoReplaceNeverReplaces) {
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "hard link" : "rename");
        TTempTree tree;
        const std::string source = tree.Write("a", "new");
        const std::string target = tree.Write("dst/a.1", "old");
        TFileCopier copier;
        // Forces the hard link way even where the file system knows the no-replace flag, so both
        // ways run on one machine.
        if (link)
            copier.UseLinkForNoReplace();

        EXPECT_EQ(copier.CopyNoReplace(source, target), TCopyResult::Exists);
        EXPECT_EQ(TTempTree::Read(target), "old");
        EXPECT_EQ(copier.CopyNoReplace(source, tree.Path("dst/a.2")), TCopyResult::Copied);
        EXPECT_EQ(TTempTree::Read(tree.Path("dst/a.2")), "new");
        // The hard link way gives the file a second name for a moment; a count of 2 would mean the
        // first name was not removed.
        EXPECT_EQ(StatOf(tree.Path("dst/a.2")).st_nlink, 1u);
        EXPECT_EQ(TTempTree::Names(tree.Path("dst")), (std::vector<std::string>{"a.1", "a.2"}));
    }
}

// A source that is no longer the version the caller saw is not copied: its revision
// name would claim a time its content does not have.
TEST(FileOpsTest, CopyOfAChangedSourceIsDiscarded) {
    TTempTree tree;
    tree.Write("a", "content", 1'000'000'000);
    const TFileHandle src = OpenFolder(tree.Path());
    const TFileHandle dst = OpenFolder(tree.Folder("dst"));
    // The state the caller saw. The copier compares the source with it, so a doctored version
    // stands in for a source that changed.
    struct stat seen {};
    ASSERT_EQ(::fstatat(src.Get(), "a", &seen, 0), 0);

    struct stat later = seen;
    later.st_mtim.tv_sec += 2;
    EXPECT_EQ(TFileCopier().CopyNoReplaceAt(src.Get(), "a", later, dst.Get(), "a.2"),
              TCopyResult::SourceChanged);
    // Starts again from the true state so that only the size differs, 8 instead of 7, and the size
    // check is tested apart from the time check.
    later = seen;
    later.st_size += 1;
    EXPECT_EQ(TFileCopier().CopyNoReplaceAt(src.Get(), "a", later, dst.Get(), "a.2"),
              TCopyResult::SourceChanged);
    EXPECT_TRUE(TTempTree::Names(tree.Path("dst")).empty());

    // Made private while its data is being copied: the copy is private too.
    TFileCopier narrowing;
    // A mode change touches neither size nor modification time, so the copy still counts as valid,
    // but it must take the mode from after the data was read, not the one in "seen".
    narrowing.AfterData = [&] { ::chmod(tree.Path("a").c_str(), 0600); };
    EXPECT_EQ(narrowing.CopyNoReplaceAt(src.Get(), "a", seen, dst.Get(), "a.private"),
              TCopyResult::Copied);
    EXPECT_EQ(StatOf(tree.Path("dst/a.private")).st_mode & 07777, 0600u);
    ::unlink(tree.Path("dst/a.private").c_str());

    // Written to while its data is being copied: the copy is dropped.
    TFileCopier copier;
    // The rewrite sets the same modification time again, so the time gives nothing away; the size
    // does, growing from 7 to 15.
    copier.AfterData = [&] { tree.Write("a", "content changed", 1'000'000'000); };
    EXPECT_EQ(copier.CopyNoReplaceAt(src.Get(), "a", seen, dst.Get(), "a.2"),
              TCopyResult::SourceChanged);
    EXPECT_TRUE(TTempTree::Names(tree.Path("dst")).empty());
}

// A tiny tmpfs is a real full disk: the copy fails and leaves nothing behind.
TEST(FileOpsTest, FullDiskLeavesNoFile) {
    TTempTree tree;
    const std::string source = tree.Write("big", Bytes(1024 * 1024));
    const std::string mount = tree.Folder("small");
    // Mounting needs privileges, so an ordinary user's run skips the test.
    if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    const TCopyResult result = TFileCopier().CopyNoReplace(source, mount + "/big.1");
    // The names must be read before unmounting, since afterwards the path shows the empty folder
    // beneath the mount.
    const auto left = TTempTree::Names(mount);
    ::umount(mount.c_str());
    EXPECT_EQ(result, TCopyResult::Failed);
    EXPECT_TRUE(left.empty());
}

TEST(FileOpsTest, CopyReplaceSwapsTheWholeFile) {
    TTempTree tree;
    const std::string source = tree.Write("rev", "restored content", 1'200'000'000);
    const std::string target = tree.Write("dir/work.txt", "current");

    TFileCopier().CopyReplace(source, target);
    EXPECT_EQ(TTempTree::Read(target), "restored content");
    // A single name means that no temporary file stayed beside the target.
    EXPECT_EQ(TTempTree::Names(tree.Path("dir")), std::vector<std::string>{"work.txt"});
}

TEST(FileOpsTest, CopyReplaceRefusesItselfAndReadOnlyTargets) {
    TTempTree tree;
    const std::string source = tree.Write("rev", "x");
    const std::string readOnly = tree.Write("ro", "keep");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    ASSERT_EQ(::link(source.c_str(), tree.Path("hardlink").c_str()), 0);

    EXPECT_THROW(TFileCopier().CopyReplace(source, source), EInOutError);
    // The two paths differ but lead to one file, so comparing path names would not be enough to
    // notice it.
    EXPECT_THROW(TFileCopier().CopyReplace(source, tree.Path("hardlink")), EInOutError);
    // The mode itself has to be looked at, because the kernel lets root write to a 0444 file.
    EXPECT_THROW(TFileCopier().CopyReplace(source, readOnly), EInOutError);
    EXPECT_THROW(TFileCopier().CopyReplace(tree.Path("missing"), tree.Path("new")), EInOutError);
    EXPECT_EQ(TTempTree::Read(readOnly), "keep");
    EXPECT_EQ(TTempTree::Read(source), "x");
}

TEST(FileOpsTest, SameContentComparesBytesOfRegularFiles) {
    TTempTree tree;
    const std::string big(600 * 1024, 'x'); // more than one chunk
    std::string bigChanged = big;
    // Same size and different only in the last byte, so the comparison has to read through to the
    // final chunk.
    bigChanged[big.size() - 1] = 'y';
    const struct {
        std::string First, Second;
        bool Same;
    } cases[] = {
        {"abc", "abc", true},    {"", "", true},   {"abc", "abd", false},
        {"abc", "abcd", false},  {big, big, true}, {big, bigChanged, false},
        {big, big + "x", false},
    };
    for (const auto& c : cases) {
        const std::string a = tree.Write("a", c.First), b = tree.Write("b", c.Second);
        EXPECT_EQ(SameContent(a, b), c.Same) << c.First.size() << " " << c.Second.size();
    }
    // What cannot be compared counts as different and does not throw, and two folders are never
    // the same, even when both are empty.
    EXPECT_FALSE(SameContent(tree.Path("a"), tree.Path("missing")));
    EXPECT_FALSE(SameContent(tree.Folder("d1"), tree.Folder("d2")));
    // Asked to stop, a long comparison ends at the next chunk, undecided: false.
    const std::string a = tree.Write("a", big), b = tree.Write("b", big);
    int chunks = 0;
    // The callback says go on at the first call (1 > 1 is false) and stop at the second (2 > 1),
    // hence the count of 2. The files are equal, so false can come only from stopping.
    EXPECT_FALSE(SameContent(a, b, [&chunks] { return ++chunks > 1; }));
    EXPECT_EQ(chunks, 2);
}

// Open for writing is told by any open that may write, and the look leaves no lease
// behind: a writer that opens without waiting is not turned away afterwards.
TEST(FileOpsTest, OpenForWritingIsToldByTheKernel) {
    TTempTree tree;
    tree.Write("f.txt", "text");
    ASSERT_EQ(::symlink("f.txt", tree.Path("link").c_str()), 0);
    const TFileHandle dir = OpenFolder(tree.Root());
    const struct {
        int Flags; // -1: not open
        bool Writing;
    } cases[] = {{-1, false}, {O_RDONLY, false}, {O_WRONLY, true}, {O_RDWR | O_APPEND, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Flags);
        const TFileHandle open(c.Flags < 0 ? -1 : ::open(tree.Path("f.txt").c_str(), c.Flags));
        EXPECT_EQ(OpenForWritingAt(dir.Get(), "f.txt"), c.Writing);
        EXPECT_FALSE(OpenForWritingAt(dir.Get(), "link"));
        const TFileHandle writer(::open(tree.Path("f.txt").c_str(), O_WRONLY | O_NONBLOCK));
        EXPECT_TRUE(writer.Valid()) << std::strerror(errno);
    }
    EXPECT_FALSE(OpenForWritingAt(dir.Get(), "missing"));
}

TEST(FileOpsTest, AttributesAndTimes) {
    TTempTree tree;
    const std::string file = tree.Write("f", "x");
    ASSERT_EQ(::chmod(file.c_str(), 0775), 0);

    AddReadOnly(file);
    EXPECT_TRUE(IsReadOnly(file));
    // Only the write bits go, for owner, group and others alike: 0775 becomes 0555.
    EXPECT_EQ(StatOf(file).st_mode & 0777, 0555u);
    ClearAttributes(file);
    EXPECT_FALSE(IsReadOnly(file));
    // Clearing does not bring back 0775. The owner can read and write again, the execute bits
    // stay, and group and others are left without read or write: 0600 with 0111 gives 0711.
    EXPECT_EQ(StatOf(file).st_mode & 0777, 0711u);

    SetLastWriteTime(file, timespec{1'100'000'000, 0});
    EXPECT_EQ(StatOf(file).st_mtim.tv_sec, 1'100'000'000);
    SetLastWriteTime(file);
    // Without a time given the file gets the current one; five seconds allow for a slow run.
    EXPECT_NEAR(static_cast<double>(StatOf(file).st_mtim.tv_sec),
                static_cast<double>(::time(nullptr)), 5);
    EXPECT_THROW(SetLastWriteTime(tree.Path("missing")), EInOutError);
}

TEST(FileOpsTest, HideInFolderAddsOneLine) {
    TTempTree tree;
    // The existing line has no line end, so one must be added first, or the result would be
    // "other__history". The second call finds the name and adds nothing.
    tree.Write(".hidden", "other");
    const TFileHandle folder = OpenFolder(tree.Path());
    HideInFolder(folder.Get(), "__history");
    HideInFolder(folder.Get(), "__history");
    EXPECT_EQ(TTempTree::Read(tree.Path(".hidden")), "other\n__history\n");
}

TEST(FileOpsTest, PrivateTempFolderIsTheUsersOwn) {
    TTempTree tree;
    const std::string runtime = tree.Folder("runtime");
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied before the variable is set, because setenv may invalidate the pointer that getenv
    // gave.
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    const std::string folder = PrivateTempFolder();
    EXPECT_EQ(folder, runtime + "/tarnel");
    EXPECT_EQ(StatOf(folder).st_mode & 0777, 0700u);
    // A second call accepts the folder the first one made.
    EXPECT_EQ(PrivateTempFolder(), folder);

    // A planted link is refused, whatever it points to.
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    // The link leads to a folder of the same user, so the refusal must come from its being a link.
    ASSERT_EQ(::symlink(tree.Folder("elsewhere").c_str(), folder.c_str()), 0);
    EXPECT_THROW(PrivateTempFolder(), EInOutError);
    ASSERT_EQ(::unlink(folder.c_str()), 0);
    // So is a folder someone else owns (only root can make one to test with).
    if (::getuid() == 0) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        // The mode is already the right 0700, which leaves the owner as the only reason to refuse.
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        EXPECT_THROW(PrivateTempFolder(), EInOutError);
    }
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

} // namespace
} // namespace tarnel
