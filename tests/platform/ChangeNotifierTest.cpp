#include "platform/ChangeNotifier.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/KernelTree.h"
#include "tests/TempTree.h"

#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnel {
namespace {

namespace fs = std::filesystem;
using test::TTempTree;

// The caller's own folders, which the notifier must never watch.
bool IsOwnFolder(std::string_view name) {
    return name == "__history";
}

// A notifier over some folders that records which watches reported.
class ChangeNotifierTest : public ::testing::Test {
protected:
    void Watch(const std::vector<std::string>& folders) {
        for (const auto& folder : folders)
            FNotifier.AddWatch(folder);
        FNotifier.OnChange = [this](int index, const TChangeSet& changes) {
            FReported.push_back(index);
            FChanges.push_back(changes);
        };
        FNotifier.SetActive(true);
    }
    // Runs the event loop until n reports came (or a time-out), then a little longer
    // to catch any that should not come.
    std::vector<int> Reports(std::size_t n) {
        if (!QTest::qWaitFor([&] { return FReported.size() >= n; }, 5000))
            ADD_FAILURE() << "fewer reports than " << n;
        QTest::qWait(150);
        return std::exchange(FReported, {});
    }
    bool NoReports() {
        QTest::qWait(300);
        return std::exchange(FReported, {}).empty();
    }
    // A tree with three subdirectories in each directory down to the given depth, each
    // also holding a history folder and a hidden one; gives its visible directories.
    std::vector<std::string> Branching(const std::string& top, int depth) {
        std::vector<std::string> dirs{FTree.Folder(top)};
        std::vector<std::pair<std::string, int>> open{{top, 0}};
        while (!open.empty()) {
            const auto [dir, level] = open.back();
            open.pop_back();
            FTree.Folder(dir + "/__history");
            FTree.Folder(dir + "/.cache");
            if (level == depth)
                continue;
            for (const char* name : {"/x", "/y", "/z"}) {
                dirs.push_back(FTree.Folder(dir + name));
                open.emplace_back(dir + name, level + 1);
            }
        }
        return dirs;
    }

    TTempTree FTree;
    TChangeNotifier FNotifier{IsOwnFolder};
    std::vector<int> FReported;
    std::vector<TChangeSet> FChanges;
};

TEST_F(ChangeNotifierTest, WritesBelowAWatchedFolderAreReportedOnce) {
    FTree.Folder("a/deep/er");
    Watch({FTree.Path("a")});
    FTree.Write("a/deep/er/f.txt", "1");
    FTree.Write("a/deep/er/f.txt", "2");
    FTree.Write("a/g.txt", "3");
    EXPECT_EQ(Reports(1), std::vector<int>{0});
}

// Hidden names, history folders and what is written inside them are no changes.
TEST_F(ChangeNotifierTest, HiddenNamesAndHistoryFoldersAreNoChanges) {
    FTree.Write("a/.hidden", "private\n");
    FTree.Folder("a/private");
    FTree.Folder("a/__history");
    Watch({FTree.Path("a")});
    FTree.Write("a/.dotfile", "x");
    FTree.Write("a/.hidden", "private\nlisted.txt\n");
    FTree.Write("a/listed.txt", "x");
    FTree.Write("a/private/x.txt", "x");
    FTree.Write("a/__history/x.txt.34B173CB", "x");
    EXPECT_TRUE(NoReports());
    FTree.Folder("a/sub/__history");
    EXPECT_EQ(Reports(1), std::vector<int>{0}); // the new folder "sub" is a change
    FTree.Write("a/sub/__history/y.txt.34B173CB", "x");
    EXPECT_TRUE(NoReports());
}

// A directory made or moved into the tree is watched at once, with what is inside,
// and reported as a tree to walk; one moved out is watched no more and brings nothing
// to capture.
TEST_F(ChangeNotifierTest, NewAndMovedDirectoriesFollowTheTree) {
    FTree.Folder("a");
    Watch({FTree.Path("a")});
    const std::size_t base = FNotifier.KernelWatchCount();
    fs::create_directories(FTree.Path("a/b/c/d"));
    FTree.Write("outside/x/y/f.txt", "x");
    fs::rename(FTree.Path("outside/x"), FTree.Path("a/x"));
    EXPECT_EQ(Reports(1), std::vector<int>{0});
    EXPECT_EQ(FNotifier.KernelWatchCount(), base + 5);
    FChanges.clear();

    FTree.Write("a/b/c/d/new.txt", "x");
    EXPECT_EQ(Reports(1), std::vector<int>{0});
    ASSERT_EQ(FChanges.size(), 1U);
    EXPECT_EQ(FChanges[0].Folders, std::set<std::string>{FTree.Path("a/b/c/d")});
    fs::create_directories(FTree.Path("outside/m/n"));
    fs::rename(FTree.Path("outside/m"), FTree.Path("a/b/m"));
    EXPECT_EQ(Reports(1), std::vector<int>{0});
    EXPECT_EQ(FChanges[1].Trees, std::set<std::string>{FTree.Path("a/b/m")});
    EXPECT_TRUE(FChanges[1].Folders.empty());

    fs::rename(FTree.Path("a/x"), FTree.Path("outside/x"));
    EXPECT_TRUE(NoReports());
    EXPECT_EQ(FNotifier.KernelWatchCount(), base + 5);
    FTree.Write("outside/x/y/g.txt", "x");
    EXPECT_TRUE(NoReports());
}

// Folders the ignore files name are not watched; files they name bring no report. A
// changed ignore file arms its folder's tree again and has it walked whole.
TEST_F(ChangeNotifierTest, IgnoredFoldersAndFilesAreNotWatched) {
    FTree.Write("a/.tarnelignore", "build/\n*.o\n");
    FTree.Folder("a/build/deep");
    FTree.Folder("a/src/build");
    FTree.Folder("a/other/x");
    Watch({FTree.Path("a")});
    EXPECT_EQ(FNotifier.KernelWatchCount(), 4U); // a, src, other, other/x
    FTree.Write("a/build/deep/f.c", "x");
    FTree.Write("a/src/main.o", "x");
    EXPECT_TRUE(NoReports());
    FTree.Write("a/src/main.c", "x");
    EXPECT_EQ(Reports(1), std::vector<int>{0});
    FChanges.clear();

    FTree.Write("a/.tarnelignore", "build/\n*.o\nother/\n");
    EXPECT_EQ(Reports(1), std::vector<int>{0});
    ASSERT_EQ(FChanges.size(), 1U);
    EXPECT_EQ(FChanges[0].Trees, std::set<std::string>{FTree.Path("a")});
    EXPECT_EQ(FNotifier.KernelWatchCount(), 2U);
    FTree.Write("a/other/x/g.txt", "x");
    EXPECT_TRUE(NoReports());
}

// Arming shares the walk among threads: every visible directory gets its watch.
TEST_F(ChangeNotifierTest, EveryDirectoryOfABranchingTreeIsWatched) {
    const std::vector<std::string> dirs = Branching("a", 5);
    ASSERT_EQ(dirs.size(), 364u);
    Watch({FTree.Path("a")});
    EXPECT_EQ(FNotifier.KernelWatchCount(), dirs.size());
    FTree.Write("a/z/z/z/z/z/f.txt", "x");
    EXPECT_EQ(Reports(1), std::vector<int>{0});
}

// Runs check in a child process whose user namespace allows only `limit` inotify
// watches; gives the child's exit status, 77 where user namespaces are not allowed.
int WithWatchLimit(int limit, const std::function<int()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWUSER) != 0)
            ::_exit(77);
        std::ofstream("/proc/sys/user/max_inotify_watches") << limit;
        ::_exit(check());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The kernel running out of watches midway fails the switch-on whole, whichever
// thread met it.
TEST_F(ChangeNotifierTest, RunningOutOfWatchesFailsTheSwitchOn) {
    Branching("a", 5);
    const int status = WithWatchLimit(100, [this] {
        try {
            Watch({FTree.Path("a")});
            return 1;
        } catch (const ENotifierError& error) {
            const bool named = std::string(error.what())
                                   .starts_with("No more folders can be watched; raise the limit "
                                                "fs.inotify.max_user_watches");
            return named && !FNotifier.Active() && FNotifier.KernelWatchCount() == 0 ? 0 : 2;
        }
    });
    if (status == 77)
        GTEST_SKIP() << "no user namespaces here";
    EXPECT_EQ(status, 0) << "1: armed past the limit; 2: wrong error or state";
}

// Every watch the kernel gave before it ran out is known, so that what it reports is
// not dropped: the kernel tree holds exactly as many watches as the limit allows.
TEST_F(ChangeNotifierTest, WatchesMadeBeforeRunningOutAreKept) {
    Branching("a", 4);
    const int status = WithWatchLimit(50, [this] {
        TKernelTree tree(FTree.Path("a"), IsOwnFolder);
        try {
            tree.AddTree(FTree.Path("a"), 1, true, TKernelTree::KArmThreads);
            return 1;
        } catch (const ENotifierError&) {
            return tree.Count() == 50 ? 0 : 2;
        }
    });
    if (status == 77)
        GTEST_SKIP() << "no user namespaces here";
    EXPECT_EQ(status, 0) << "1: armed past the limit; 2: watches without their nodes";
}

// A directory too deep to be named by a path cannot be watched; it is passed over and
// the rest of the tree is watched.
TEST_F(ChangeNotifierTest, DirectoryBeyondThePathLimitIsPassedOver) {
    FTree.Folder("a/b");
    const std::string name(250, 'n');
    TFileHandle dir = OpenFolder(FTree.Path("a/b"));
    for (int depth = 0; depth < 20; ++depth) {
        ASSERT_EQ(::mkdirat(dir.Get(), name.c_str(), 0755), 0);
        dir = OpenFolderAt(dir.Get(), name.c_str());
    }
    Watch({FTree.Path("a")});
    EXPECT_TRUE(FNotifier.Active());
    FTree.Write("a/f.txt", "x");
    EXPECT_EQ(Reports(1), std::vector<int>{0});
}

// Switched off, changes are gathered, and switching on reports each folder once.
TEST_F(ChangeNotifierTest, ChangesWhileOffAreReportedOnceWhenOn) {
    FTree.Folder("a");
    FTree.Folder("b");
    FTree.Folder("c");
    Watch({FTree.Path("a"), FTree.Path("b"), FTree.Path("c")});
    FNotifier.SetActive(false);
    for (int i = 0; i < 5; ++i) {
        FTree.Write("c/f.txt", std::to_string(i));
        FTree.Write("a/f.txt", std::to_string(i));
    }
    EXPECT_TRUE(NoReports());
    FNotifier.SetActive(true);
    EXPECT_EQ(Reports(2), (std::vector<int>{0, 2}));
}

// Nested and repeated folders: a change they share is reported by the first of them.
TEST_F(ChangeNotifierTest, SharedChangeIsReportedByTheFirstWatch) {
    FTree.Folder("a/sub");
    Watch({FTree.Path("a/sub"), FTree.Path("a"), FTree.Path("a/sub")});
    FTree.Write("a/sub/f.txt", "x");
    EXPECT_EQ(Reports(1), std::vector<int>{0});
    FTree.Write("a/g.txt", "x");
    EXPECT_EQ(Reports(1), std::vector<int>{1});
}

TEST_F(ChangeNotifierTest, SixtyFifthWatchIsRefused) {
    for (int i = 0; i < TChangeNotifier::KMaxWatches; ++i)
        FNotifier.AddWatch(FTree.Folder("f" + std::to_string(i)));
    try {
        FNotifier.AddWatch(FTree.Folder("one-more"));
        ADD_FAILURE() << "no error";
    } catch (const ENotifierError& error) {
        EXPECT_STREQ(error.what(), "Maximum of 64 items exceeded");
    }
    EXPECT_EQ(FNotifier.Count(), 64);
}

// A folder deleted or moved while watched stops being watched at once, without an
// error, and the others go on; when it is back it is watched again and reported.
// A folder missing at switch-on is no error either.
TEST_F(ChangeNotifierTest, GoneFolderIsMissingUntilItIsBack) {
    FTree.Folder("a");
    FTree.Folder("b/inner");
    Watch({FTree.Path("a"), FTree.Path("b"), FTree.Path("c")});
    EXPECT_TRUE(FNotifier.Missing(2));
    fs::rename(FTree.Path("b"), FTree.Path("moved"));
    NoReports();
    EXPECT_TRUE(FNotifier.Missing(1));
    FTree.Write("moved/inner/f.txt", "x");
    EXPECT_TRUE(NoReports());
    FTree.Write("a/f.txt", "x");
    EXPECT_EQ(Reports(1), std::vector<int>{0});

    fs::rename(FTree.Path("moved"), FTree.Path("b"));
    FTree.Folder("c");
    std::vector<int> back = Reports(2);
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, (std::vector<int>{1, 2}));
    EXPECT_FALSE(FNotifier.Missing(1) || FNotifier.Missing(2));
    FTree.Write("b/inner/g.txt", "x");
    EXPECT_EQ(Reports(1), std::vector<int>{1});

    // Switched off, a folder that goes and comes back is reported at switch-on.
    FNotifier.SetActive(false);
    fs::remove_all(FTree.Path("c"));
    NoReports();
    FTree.Folder("c");
    FNotifier.SetActive(true);
    EXPECT_EQ(Reports(1), std::vector<int>{2});
}

// More events than the kernel queue holds: every watched folder counts as changed.
TEST_F(ChangeNotifierTest, QueueOverflowReportsEveryFolder) {
    FTree.Folder("a");
    FTree.Folder("b");
    Watch({FTree.Path("a"), FTree.Path("b")});
    // A first report walks each tree whole; the ones after it say where.
    FTree.Write("a/0", "x");
    FTree.Write("b/0", "x");
    EXPECT_EQ(Reports(2), (std::vector<int>{0, 1}));
    FTree.Write("a/0", "y");
    EXPECT_EQ(Reports(1), std::vector<int>{0});
    EXPECT_FALSE(FChanges.back().Whole);
    FChanges.clear();

    const std::string one = FTree.Write("a/1", "x");
    const std::string two = FTree.Write("a/2", "x");
    // Alternating names keep the kernel from merging the events.
    for (int i = 0; i < 20000; ++i)
        TTempTree::SetMTime(i % 2 ? one : two, 1'000'000'000 + i);
    EXPECT_EQ(Reports(2), (std::vector<int>{0, 1}));
    ASSERT_EQ(FChanges.size(), 2U);
    EXPECT_TRUE(FChanges[0].Whole && FChanges[1].Whole);
}

} // namespace
} // namespace tarnel
