#include "capture/Processor.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "revstore/Journal.h"
#include "revstore/RevisionWriter.h"
#include "revstore/Stamp.h"
#include "tests/TempTree.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnel {
namespace {

namespace fs = std::filesystem;
using test::TTempTree;
using test::TTimeZone;
using test::Utc;

constexpr std::time_t KMay2006 = 1'147'876'222; // 2006-05-17 14:30:22 UTC

class ProcessorTest : public ::testing::Test {
protected:
    // Every path below the root with its size and last-write time: a second run that
    // writes nothing leaves this unchanged.
    std::map<std::string, std::pair<std::uintmax_t, std::time_t>> Snapshot() const {
        std::map<std::string, std::pair<std::uintmax_t, std::time_t>> result;
        for (const auto& entry : fs::recursive_directory_iterator(FTree.Root())) {
            struct stat st {};
            ::lstat(entry.path().c_str(), &st);
            result[entry.path().string()] = {static_cast<std::uintmax_t>(st.st_size), st.st_mtime};
        }
        return result;
    }
    // The revisions saved in the history folder of a folder.
    std::vector<std::string> Saved(const std::string& folder = {}) const {
        std::vector<std::string> names;
        for (auto& name :
             TTempTree::Names(FTree.Path(folder.empty() ? "__history" : folder + "/__history")))
            if (name.front() != '.')
                names.push_back(name);
        return names;
    }

    const TTimeZone FZone{"UTC"};
    TTempTree FTree;
    TProcessor FProcessor;
};

// The ignore files: an ignored folder is not even walked, an ignored file not kept,
// whether the whole tree is captured or only what changed; the size limit likewise.
TEST_F(ProcessorTest, IgnoredFilesAndLargeFilesAreNotKept) {
    FTree.Write(".tarnelignore", "build/\n*.log\n!keep.log\n");
    FTree.Write("sub/.tarnelignore", "*.tmp\n");
    for (const char* file : {"a.txt", "x.log", "keep.log", "build/out.o", "sub/b.tmp", "sub/c.txt",
                             "sub/build/d.txt", "other/e.tmp"})
        FTree.Write(file, "content", KMay2006);
    FTree.Write("big.bin", std::string(2000, 'b'), KMay2006);
    std::vector<std::string> listed;
    FProcessor.OnList = [&listed](const std::string& folder) { listed.push_back(folder); };
    FProcessor.ProcessFolder(FTree.Path(), false, {1000});
    EXPECT_EQ(Saved(), (std::vector<std::string>{"a.txt.34B173CB", "keep.log.34B173CB"}));
    EXPECT_EQ(Saved("sub"), std::vector<std::string>{"c.txt.34B173CB"});
    EXPECT_EQ(Saved("other"), std::vector<std::string>{"e.tmp.34B173CB"});
    for (const std::string& folder : listed)
        EXPECT_EQ(folder.find("build"), std::string::npos) << folder;

    // Changes inside an ignored folder, or to ignored files, keep nothing either.
    FTree.Write("sub/f.tmp", "new", KMay2006);
    FTree.Write("build/g.txt", "new", KMay2006);
    FTree.Write("sub/h.txt", "new", KMay2006);
    TChangeSet changes;
    changes.Folders = {FTree.Path("sub"), FTree.Path("build")};
    changes.Trees = {FTree.Path("sub/build")};
    FProcessor.ProcessChanges(FTree.Path() + "/", changes, false, {1000});
    EXPECT_EQ(Saved("sub"), (std::vector<std::string>{"c.txt.34B173CB", "h.txt.34B173CB"}));
    EXPECT_FALSE(fs::exists(FTree.Path("build/__history")));
    EXPECT_FALSE(fs::exists(FTree.Path("sub/build/__history")));
}

TEST_F(ProcessorTest, FirstRunSavesEveryVisibleFileAndASecondRunNothing) {
    FTree.Write("a.txt", "alpha", KMay2006);
    FTree.Write("sub/b.txt", "beta", KMay2006);
    FTree.Write("sub/deep/c.txt", "gamma", KMay2006);
    FTree.Write("empty.txt", "", KMay2006);
    FTree.Write(".dotfile", "hidden", KMay2006);
    FTree.Write(".dotdir/d.txt", "hidden", KMay2006);
    FTree.Write(".hidden", "secret.txt\nprivate\n");
    FTree.Write("secret.txt", "listed as hidden", KMay2006);
    FTree.Write("private/e.txt", "below a listed folder", KMay2006);
    FTree.Write("emptyonly/none.txt", "", KMay2006);

    FProcessor.ProcessFolder(FTree.Path());

    EXPECT_EQ(Saved(), std::vector<std::string>{"a.txt.34B173CB"});
    EXPECT_EQ(Saved("sub"), std::vector<std::string>{"b.txt.34B173CB"});
    EXPECT_EQ(Saved("sub/deep"), std::vector<std::string>{"c.txt.34B173CB"});
    for (const char* untouched : {".dotdir", "private", "emptyonly"})
        EXPECT_FALSE(fs::exists(FTree.Path(untouched) + "/__history")) << untouched;
    EXPECT_EQ(TTempTree::Read(FTree.Path("sub/deep/__history/c.txt.34B173CB")), "gamma");
    EXPECT_EQ(TTempTree::Read(FTree.Path(".hidden")), "secret.txt\nprivate\n__history\n");
    EXPECT_EQ(TTempTree::Read(FTree.Path("sub/.hidden")), "__history\n");
    // What the run added: three revisions of 5 + 4 + 5 bytes.
    EXPECT_EQ(FProcessor.LastCount().Revisions, 3U);
    EXPECT_EQ(FProcessor.LastCount().Bytes, 14U);

    const auto before = Snapshot();
    FProcessor.ProcessFolder(FTree.Path());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(FProcessor.LastCount().Revisions, 0U);

    // New content in the empty file and a touched file: each gets its revision.
    FTree.Write("empty.txt", "now with content", KMay2006 + 60);
    TTempTree::SetMTime(FTree.Path("a.txt"), KMay2006 + 2);
    FProcessor.ProcessFolder(FTree.Path());
    EXPECT_EQ(Saved(),
              (std::vector<std::string>{"a.txt.34B173CB", "a.txt.34B173CC", "empty.txt.34B173EB"}));
    // Emptied, the file keeps that moment as an empty revision; touched while empty, or
    // made empty, nothing more.
    FTree.Write("empty.txt", "", KMay2006 + 120);
    FTree.Write("new-empty.txt", "", KMay2006 + 120);
    FProcessor.ProcessFolder(FTree.Path());
    TTempTree::SetMTime(FTree.Path("empty.txt"), KMay2006 + 180);
    FProcessor.ProcessFolder(FTree.Path());
    EXPECT_EQ(Saved(), (std::vector<std::string>{"a.txt.34B173CB", "a.txt.34B173CC",
                                                 "empty.txt.34B173EB", "empty.txt.34B1740B"}));
    EXPECT_EQ(TTempTree::Read(FTree.Path("__history/empty.txt.34B1740B")), "");
}

// A file rewritten in place is empty from its open to its first write: while anything
// has it open for writing, that emptiness is no content of its own; closed empty, it is.
TEST_F(ProcessorTest, FileEmptiedByAWriteInProgressIsKeptOnlyOnceClosed) {
    FTree.Write("a.txt", "alpha", KMay2006);
    FProcessor.ProcessFolder(FTree.Path());
    {
        const TFileHandle writer(::open(FTree.Path("a.txt").c_str(), O_WRONLY | O_TRUNC));
        ASSERT_TRUE(writer.Valid());
        FProcessor.ProcessFolder(FTree.Path());
        EXPECT_EQ(Saved(), std::vector<std::string>{"a.txt.34B173CB"});
    }
    FProcessor.ProcessFolder(FTree.Path());
    ASSERT_EQ(Saved().size(), 2U);
    EXPECT_EQ(TTempTree::Read(FTree.Path("__history/" + Saved().back())), "");
}

// In a git work tree the history stays out of git's way: git status lists the files,
// not their history folders.
TEST_F(ProcessorTest, GitStatusDoesNotListTheHistory) {
    if (std::system("git --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "git is not installed";
    const std::string repo = FTree.Folder("repo");
    ASSERT_EQ(std::system(("git init -q '" + repo + "'").c_str()), 0);
    FTree.Write("repo/a.txt", "alpha", KMay2006);
    FTree.Write("repo/sub/b.txt", "beta", KMay2006);
    FProcessor.ProcessFolder(repo);
    ASSERT_EQ(Saved("repo/sub").size(), 1U);
    const std::string listing = FTree.Path("status.txt");
    ASSERT_EQ(std::system(("git -C '" + repo + "' status --porcelain --untracked-files=all > '" +
                           listing + "'")
                              .c_str()),
              0);
    EXPECT_EQ(TTempTree::Read(listing), "?? a.txt\n?? sub/b.txt\n");
}

// Keeping only changed content: a save of the newest revision's bytes keeps nothing,
// other bytes of the same size do, and so does going back to older bytes; a whole
// walk and a run over the changes agree.
TEST_F(ProcessorTest, OnlyChangedKeepsNoCopyOfTheSameBytes) {
    TCaptureOptions options;
    options.OnlyChanged = true;
    FTree.Write("a.txt", "alpha", KMay2006);
    FTree.Write("sub/b.txt", "beta", KMay2006);
    FProcessor.ProcessFolder(FTree.Path(), false, options);
    ASSERT_EQ(Saved(), std::vector<std::string>{"a.txt.34B173CB"});

    const std::vector<std::pair<std::string, bool>> saves{
        {"alpha", false}, {"alpho", true}, {"alpho", false}, {"alpha", true}, {"alpha!", true}};
    std::time_t time = KMay2006;
    std::size_t expected = 1;
    for (const auto& [content, kept] : saves) {
        time += 2;
        FTree.Write("a.txt", content, time);
        FTree.Write("sub/b.txt", "beta", time); // touched, never changed
        if (kept)
            ++expected;
        if (expected % 2 == 0) {
            FProcessor.ProcessFolder(FTree.Path(), true, options); // as the command line's
        } else {
            TChangeSet changes;
            changes.Folders = {FTree.Path(), FTree.Path("sub")};
            FProcessor.ProcessChanges(FTree.Path(), changes, false, options);
        }
        EXPECT_EQ(Saved().size(), expected) << content;
        EXPECT_EQ(FProcessor.LastCount().Revisions, kept ? 1U : 0U) << content;
    }
    EXPECT_EQ(Saved("sub").size(), 1U);
    // Another name of a file known to be unchanged has a history of its own.
    FTree.Write("a.txt", "alpha!", time + 2);
    FProcessor.ProcessFolder(FTree.Path(), false, options);
    ASSERT_EQ(Saved().size(), expected);
    ASSERT_EQ(::link(FTree.Path("a.txt").c_str(), FTree.Path("sub/linked.txt").c_str()), 0);
    ASSERT_EQ(::link(FTree.Path("a.txt").c_str(), FTree.Path("twin.txt").c_str()), 0);
    FProcessor.ProcessFolder(FTree.Path(), false, options);
    EXPECT_EQ(Saved("sub").size(), 2U);
    EXPECT_EQ(Saved().size(), expected + 1);
    // Off again, a touched file keeps its revision as before.
    FProcessor.ProcessFolder(FTree.Path());
    EXPECT_EQ(Saved("sub").size(), 3U);
}

TEST_F(ProcessorTest, RevisionKeepsModeTimeAndContent) {
    const std::string file = FTree.Write("ro.txt", "read only", KMay2006);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    FProcessor.ProcessFolder(FTree.Path());

    struct stat st {};
    ASSERT_EQ(::stat(FTree.Path("__history/ro.txt.34B173CB").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(st.st_mtime, KMay2006);
    EXPECT_EQ(TTempTree::Read(FTree.Path("__history/ro.txt.34B173CB")), "read only");
}

// A revision is never replaced: other bytes under the file's revision name send its
// content to the next free stamp.
TEST_F(ProcessorTest, ExistingRevisionIsNeverReplaced) {
    FTree.Write("a.txt", "current", KMay2006);
    FTree.Write("__history/a.txt.34B173CB", "saved earlier");
    FProcessor.ProcessFolder(FTree.Path());
    EXPECT_EQ(TTempTree::Read(FTree.Path("__history/a.txt.34B173CB")), "saved earlier");
    EXPECT_EQ(TTempTree::Read(FTree.Path("__history/a.txt.34B173CB~1")), "current");
    FProcessor.ProcessFolder(FTree.Path());
    EXPECT_EQ(Saved(), (std::vector<std::string>{"a.txt.34B173CB", "a.txt.34B173CB~1"}));
}

// Only regular files are saved: links, FIFOs and what a link leads to are passed over,
// and history folders are never walked into.
TEST_F(ProcessorTest, WalkPassesOverLinksFifosAndHistoryFolders) {
    TTempTree outside;
    outside.Write("far.txt", "outside the tree", KMay2006);
    FTree.Write("real.txt", "x", KMay2006);
    ASSERT_EQ(::symlink(FTree.Path("real.txt").c_str(), FTree.Path("link.txt").c_str()), 0);
    ASSERT_EQ(::symlink(outside.Path().c_str(), FTree.Path("linkdir").c_str()), 0);
    ASSERT_EQ(::mkfifo(FTree.Path("fifo").c_str(), 0600), 0);
    FTree.Write("__history/old.txt.34B173CB", "a revision", KMay2006);
    FTree.Write("sub/__history/x.txt.34B173CB", "a revision", KMay2006);

    FProcessor.ProcessFolder(FTree.Path());

    EXPECT_EQ(Saved(), (std::vector<std::string>{"old.txt.34B173CB", "real.txt.34B173CB"}));
    EXPECT_FALSE(fs::exists(outside.Path("__history")));
    EXPECT_FALSE(fs::exists(FTree.Path("__history/__history")));
    EXPECT_FALSE(fs::exists(FTree.Path("sub/__history/__history")));
}

// A folder where no history folder can be made stops nothing else: the rest of the
// tree is captured and the first error comes out at the end.
TEST_F(ProcessorTest, HistoryFolderThatCannotBeMadeIsReportedAfterTheWalk) {
    FTree.Write("a/__history", "a file in the way");
    FTree.Write("a/x.txt", "x", KMay2006);
    FTree.Write("b/y.txt", "y", KMay2006);
    FTree.Write("z.txt", "z", KMay2006);
    FTree.Write("zz/__history", "a file in the way");
    FTree.Write("zz/w.txt", "w", KMay2006);

    try {
        FProcessor.ProcessFolder(FTree.Path());
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
        // A file stands where the history folder goes: no folder.
        EXPECT_EQ(error.ErrorCode(), ENOTDIR);
    }
    EXPECT_EQ(Saved("b"), std::vector<std::string>{"y.txt.34B173CB"});
    EXPECT_EQ(Saved(), std::vector<std::string>{"z.txt.34B173CB"});
    EXPECT_THROW(SaveRevision(FTree.Path("a/x.txt")), EInOutError);
    SaveRevision(FTree.Path("b/y.txt"));
}

TEST_F(ProcessorTest, FileWithoutStampIsPassedOver) {
    FTree.Write("old/1975.txt", "too old", Utc(1975, 3, 1, 0, 0, 0));
    FProcessor.ProcessFolder(FTree.Path());
    EXPECT_FALSE(fs::exists(FTree.Path("old/__history")));
}

TEST_F(ProcessorTest, MissingFolderDoesNothing) {
    EXPECT_NO_THROW(FProcessor.ProcessFolder(FTree.Path("missing")));
    EXPECT_NO_THROW(SaveRevision(FTree.Path("missing.txt")));
}

// Stamps use the offset in force when the file was written, so the same files keep
// their revision names all year and a second run saves nothing.
TEST_F(ProcessorTest, DaylightSavingDoesNotChangeNames) {
    const TTimeZone berlin("Europe/Berlin");
    FTree.Write("summer.txt", "s", Utc(2024, 7, 1, 12, 0, 0));
    FTree.Write("winter.txt", "w", Utc(2024, 1, 15, 12, 0, 0));
    FProcessor.ProcessFolder(FTree.Path());
    // 14:00 (UTC+2) and 13:00 (UTC+1) local time.
    EXPECT_EQ(Saved(), (std::vector<std::string>{"summer.txt.58E17000", "winter.txt.582F6800"}));
    const auto before = Snapshot();
    FProcessor.ProcessFolder(FTree.Path());
    EXPECT_EQ(Snapshot(), before);
}

// A file too deep to be named by a path is reached through its folders all the same.
TEST_F(ProcessorTest, FileBeyondThePathLimitIsSaved) {
    const std::string name(250, 'n');
    TFileHandle dir = OpenFolder(FTree.Folder("top"));
    for (int depth = 0; depth < 20; ++depth) {
        ASSERT_EQ(::mkdirat(dir.Get(), name.c_str(), 0755), 0);
        dir = OpenFolderAt(dir.Get(), name.c_str());
    }
    {
        const TFileHandle file(::openat(dir.Get(), "deep.txt", O_WRONLY | O_CREAT, 0644));
        ASSERT_EQ(::write(file.Get(), "x", 1), 1);
        const timespec times[2] = {{KMay2006, 0}, {KMay2006, 0}};
        ASSERT_EQ(::futimens(file.Get(), times), 0);
    }
    FProcessor.ProcessFolder(FTree.Path("top"));
    struct stat st {};
    EXPECT_EQ(::fstatat(dir.Get(), "__history/deep.txt.34B173CB", &st, 0), 0);
}

// A bind mount of the tree inside itself: a walk that re-entered the tree through it
// would reach the folder under the mount point (and so the file shadowed there).
TEST_F(ProcessorTest, WalkNeverReentersAFolderItIsInside) {
    FTree.Write("a.txt", "x", KMay2006);
    FTree.Write("sub/loop/shadowed.txt", "only reached through the loop", KMay2006);
    const std::string loop = FTree.Path("sub/loop");
    if (::mount(FTree.Path().c_str(), loop.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here";
    FProcessor.ProcessFolder(FTree.Path());
    ::umount(loop.c_str());
    EXPECT_EQ(Saved(), std::vector<std::string>{"a.txt.34B173CB"});
    EXPECT_FALSE(fs::exists(FTree.Path("sub/loop/__history")));
}

} // namespace
} // namespace tarnel

namespace tarnel {
namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Whether the user "nobody" can read the file: permission bits do not stop root.
bool OthersCanRead(const std::string& path) {
    const std::string command =
        "setpriv --reuid=65534 --regid=65534 --clear-groups cat '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// A file made private after it was saved (many programs write, then chmod 600): its
// revisions, older ones too, become private with it; the history folder takes the
// permission bits of the folder it is in. The tree is one that another user can reach,
// wherever the temporary folder is.
TEST_F(ProcessorTest, PrivateFileMakesItsRevisionsPrivate) {
    TTempTree tree(TTempTree::TReach::Everyone);
    const auto saved = [&tree](const std::string& folder) {
        std::vector<std::string> names = TTempTree::Names(tree.Path(folder + "/__history"));
        std::erase_if(names, [](const std::string& name) { return name.front() == '.'; });
        return names;
    };
    const std::string secret = tree.Write("p/secret.txt", "first secret", KMay2006 - 3600);
    ASSERT_EQ(::chmod(tree.Path("p").c_str(), 0751), 0);
    FProcessor.ProcessFolder(tree.Path());
    tree.Write("p/secret.txt", "second secret", KMay2006);
    tree.Write("p/other.txt", "not secret", KMay2006);
    FProcessor.ProcessFolder(tree.Path());
    EXPECT_EQ(ModeOf(tree.Path("p/__history")), 0751u);
    // In a folder everyone may write to, files stay their owners' to delete.
    tree.Write("shared/s.txt", "s", KMay2006);
    ASSERT_EQ(::chmod(tree.Path("shared").c_str(), 01777), 0);
    FProcessor.ProcessFolder(tree.Path("shared"));
    EXPECT_EQ(ModeOf(tree.Path("shared/__history")), 01777u);
    const std::string newer = tree.Path("p/__history/secret.txt.34B173CB");
    ASSERT_EQ(saved("p").size(), 3u);
    ASSERT_TRUE(OthersCanRead(newer)) << "setpriv cannot run as another user here";

    // Two files of one folder made private, in a run that also clears leftovers (as
    // the command line's capture does): each listing of the history folder reads it
    // whole, however often it was read before.
    const std::string diary = tree.Write("p/diary.txt", "dear diary", KMay2006);
    FProcessor.ProcessFolder(tree.Path());
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(diary.c_str(), 0600), 0);
    FProcessor.ProcessFolder(tree.Path(), true);
    for (const std::string& name : saved("p")) {
        const std::string revision = tree.Path("p/__history/" + name);
        const bool secretOne = name.starts_with("secret.txt.") || name.starts_with("diary.txt.");
        EXPECT_EQ(ModeOf(revision), secretOne ? 0600u : 0644u) << name;
        EXPECT_EQ(OthersCanRead(revision), !secretOne) << name;
    }
    // Widening the file never widens its revisions.
    ASSERT_EQ(::chmod(secret.c_str(), 0666), 0);
    FProcessor.ProcessFolder(tree.Path());
    EXPECT_EQ(ModeOf(newer), 0600u);
}

// A 1 GiB file with two bytes of data (a disk image, say) keeps its holes.
TEST_F(ProcessorTest, SparseFileKeepsItsHoles) {
    const std::string image = FTree.Path("disk.img");
    {
        const TFileHandle file(::open(image.c_str(), O_WRONLY | O_CREAT, 0644));
        ASSERT_TRUE(file);
        ASSERT_EQ(::pwrite(file.Get(), "A", 1, 0), 1);
        ASSERT_EQ(::pwrite(file.Get(), "Z", 1, (off_t{1} << 30) - 1), 1);
    }
    FProcessor.ProcessFolder(FTree.Path());
    ASSERT_EQ(Saved().size(), 1u);
    const std::string revision = FTree.Path("__history/" + Saved().front());
    struct stat st {};
    ASSERT_EQ(::stat(revision.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t{1} << 30);
    EXPECT_LT(st.st_blocks * 512, 1 << 20);
    const TFileHandle copy(::open(revision.c_str(), O_RDONLY));
    char first = 0, last = 0, middle = 1;
    EXPECT_EQ(::pread(copy.Get(), &first, 1, 0), 1);
    EXPECT_EQ(::pread(copy.Get(), &middle, 1, off_t{1} << 29), 1);
    EXPECT_EQ(::pread(copy.Get(), &last, 1, (off_t{1} << 30) - 1), 1);
    EXPECT_EQ(std::string({first, middle, last}), std::string("A\0Z", 3));
}

// A FIFO named ".hidden" (or anything but a regular file) is neither waited on nor
// written: the capture goes on, and the history folder is still made.
TEST_F(ProcessorTest, FifoNamedHiddenHoldsNothingUp) {
    FTree.Write("a.txt", "a", KMay2006);
    const std::string fifo = FTree.Path(".hidden");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto run = std::async(std::launch::async, [this] { FProcessor.ProcessFolder(FTree.Path()); });
    if (run.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the capture waits on the FIFO";
        const TFileHandle reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK)); // lets it go
        run.wait();
    }
    run.get();
    EXPECT_EQ(Saved(), std::vector<std::string>{"a.txt.34B173CB"});
    struct stat st {};
    EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// A temporary copy carries its source's old last-write time from the start: one that
// another run is making now is no leftover, however old its source.
TEST_F(ProcessorTest, CopyInFlightIsNoLeftover) {
    FTree.Write("a.txt", "a", KMay2006);
    FProcessor.ProcessFolder(FTree.Path());
    const std::string inFlight =
        FTree.Write("__history/.tarnel-000000000001.tmp", "x", std::time(nullptr) - 2 * 86400);
    FProcessor.ProcessFolder(FTree.Path(), true);
    EXPECT_TRUE(fs::exists(inFlight));
    EXPECT_EQ(Saved(), std::vector<std::string>{"a.txt.34B173CB"});
}

// Deeper than the open-file limit allows: the run says so instead of passing over the
// files below in silence.
TEST_F(ProcessorTest, FolderTheWalkCannotOpenIsReported) {
    std::string deep;
    for (int i = 0; i < 80; ++i)
        deep += "d/";
    FTree.Write(deep + "bottom.txt", "b", KMay2006);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const struct rlimit limit { 40, 40 };
        ::setrlimit(RLIMIT_NOFILE, &limit);
        try {
            TProcessor().ProcessFolder(FTree.Path());
        } catch (const EInOutError& error) {
            ::_exit(error.ErrorCode() == EMFILE &&
                            std::string(error.what()).find("/d/d/") != std::string::npos
                        ? 0
                        : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: another error";
}

// A name that leaves no room for the stamp is reported once, naming the file; the
// other files are saved all the same.
TEST_F(ProcessorTest, NameTooLongForARevisionIsReportedOnce) {
    const std::string longName(250, 'n');
    FTree.Write(longName, "long", KMay2006);
    FTree.Write("short.txt", "short", KMay2006);
    try {
        FProcessor.ProcessFolder(FTree.Path());
        ADD_FAILURE() << "no report";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), ENAMETOOLONG);
        EXPECT_NE(std::string(error.what()).find(FTree.Path(longName)), std::string::npos);
    }
    EXPECT_EQ(Saved(), std::vector<std::string>{"short.txt.34B173CB"});
    EXPECT_NO_THROW(FProcessor.ProcessFolder(FTree.Path()));
}

} // namespace
} // namespace tarnel

namespace tarnel {
namespace {

class GoneTest : public ProcessorTest {
protected:
    std::vector<TJournalRecord> Journal(const std::string& folder = {}) const {
        const TFileHandle history =
            OpenFolder(FTree.Path(folder.empty() ? "__history" : folder + "/__history"));
        return ReadJournal(history.Get());
    }
    void Changed(const std::set<std::string>& folders) {
        TChangeSet changes;
        for (const std::string& folder : folders)
            changes.Folders.insert(FTree.Path(folder));
        FProcessor.ProcessChanges(FTree.Root(), changes);
    }
};

// What a change took away is journaled once, as it went: deleted, renamed (its new
// name), moved to another folder of the run (its path from the folder), and back.
TEST_F(GoneTest, ChangesJournalWhatWentAndWhatCameBack) {
    for (const char* file : {"deleted.txt", "renamed.txt", "moved.txt", "back.txt", "stays.txt"})
        FTree.Write(file, std::string("content of ") + file, KMay2006);
    FTree.Folder("sub");
    FProcessor.ProcessFolder(FTree.Root());
    EXPECT_TRUE(Journal().empty());

    const std::time_t before = std::time(nullptr);
    fs::remove(FTree.Path("deleted.txt"));
    fs::rename(FTree.Path("renamed.txt"), FTree.Path("new name.txt"));
    fs::rename(FTree.Path("moved.txt"), FTree.Path("sub/moved.txt"));
    fs::rename(FTree.Path("back.txt"), FTree.Path("../back.txt"));
    Changed({"", "sub"});
    std::map<std::string, TJournalRecord> went;
    for (const TJournalRecord& record : Journal()) {
        EXPECT_TRUE(record.Exact);
        EXPECT_GE(record.Moment, before);
        went[record.Name] = record;
    }
    ASSERT_EQ(went.size(), 4U);
    EXPECT_EQ(went["deleted.txt"].Kind, TJournalRecord::TKind::Gone);
    EXPECT_EQ(went["back.txt"].Kind, TJournalRecord::TKind::Gone);
    EXPECT_EQ(went["renamed.txt"].Kind, TJournalRecord::TKind::Moved);
    EXPECT_EQ(went["renamed.txt"].NewName, "new name.txt");
    EXPECT_EQ(went["moved.txt"].Kind, TJournalRecord::TKind::Moved);
    EXPECT_EQ(went["moved.txt"].NewName, "sub/moved.txt");

    // Listed again: nothing new. Moved back in with its old time: back.
    Changed({""});
    EXPECT_EQ(Journal().size(), 4U);
    fs::rename(FTree.Path("../back.txt"), FTree.Path("back.txt"));
    Changed({""});
    const std::vector<TJournalRecord> journal = Journal();
    ASSERT_EQ(journal.size(), 5U);
    EXPECT_EQ(journal.back().Kind, TJournalRecord::TKind::Back);
    EXPECT_EQ(journal.back().Name, "back.txt");
    Changed({""});
    EXPECT_EQ(Journal().size(), 5U);
}

// A walk of the whole tree finds what went while nobody watched: it went at some
// moment before, which the record says it cannot tell.
TEST_F(GoneTest, AWalkJournalsWhatWentUnseen) {
    FTree.Write("sub/old.txt", "old", KMay2006);
    FProcessor.ProcessFolder(FTree.Root());
    fs::remove(FTree.Path("sub/old.txt"));
    FProcessor.ProcessFolder(FTree.Root());
    const std::vector<TJournalRecord> journal = Journal("sub");
    ASSERT_EQ(journal.size(), 1U);
    EXPECT_EQ(journal[0].Name, "old.txt");
    EXPECT_EQ(journal[0].Kind, TJournalRecord::TKind::Gone);
    EXPECT_FALSE(journal[0].Exact);
}

} // namespace
} // namespace tarnel
