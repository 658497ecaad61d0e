#include "capture/ChangeNotifier.h"
#include "capture/KernelTree.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/Path.h"
#include "tests/TempTree.h"

#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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
        FNotifier.OnError = [this](int index, const std::string& text) {
            FErrors.emplace_back(index, text);
        };
        // Each tree armed is reported whole before the switch-on returns; the tests
        // look at what comes after.
        FNotifier.SetActive(true);
        FInitial = std::exchange(FReported, {});
        FChanges.clear();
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
    std::vector<int> FInitial;
    std::vector<TChangeSet> FChanges;
    std::vector<std::pair<int, std::string>> FErrors;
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

// The kernel running out of watches midway fails that folder only, whichever thread
// met it: its watches are given back, and the folder armed before it is still watched.
TEST_F(ChangeNotifierTest, RunningOutOfWatchesFailsThatFolderOnly) {
    FTree.Folder("small");
    Branching("a", 5);
    const int status = WithWatchLimit(100, [this] {
        Watch({FTree.Path("small"), FTree.Path("a")});
        const bool named =
            FErrors.size() == 1 && FErrors[0].first == 1 &&
            FErrors[0].second.starts_with("No more folders can be watched; raise the limit "
                                          "fs.inotify.max_user_watches");
        if (!named || !FNotifier.Active() || FNotifier.KernelWatchCount() != 1)
            return 2;
        FTree.Write("small/f.txt", "x");
        return Reports(1) == std::vector<int>{0} ? 0 : 3;
    });
    if (status == 77)
        GTEST_SKIP() << "no user namespaces here";
    EXPECT_EQ(status, 0) << "2: wrong error or state; 3: the other folder is not watched";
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

// The program ending stops a large tree's arming: the rest is left unwatched.
TEST_F(ChangeNotifierTest, ArmingEndsOnceAskedToStop) {
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            for (int k = 0; k < 10; ++k)
                fs::create_directories(FTree.Path("t/" + std::to_string(i) + "/" +
                                                  std::to_string(j) + "/" + std::to_string(k)));
    std::atomic<int> asked = 0;
    FNotifier.SetStop([&asked] { return ++asked > 3; });
    Watch({FTree.Path("t")});
    EXPECT_GT(FNotifier.KernelWatchCount(), 0U);
    EXPECT_LT(FNotifier.KernelWatchCount(), 100U); // of 1,111
}

// The most events the kernel queues for one instance.
std::size_t KernelQueueLength() {
    std::ifstream in("/proc/sys/fs/inotify/max_queued_events");
    std::size_t length = 0;
    in >> length;
    return length;
}

// More events than the kernel queue holds: every tree is walked whole at once, then
// watched anew and walked again, so a folder made or renamed while events were lost is
// watched under its path, and a watched folder deleted meanwhile is missing. The
// watches are kept, not made anew: a tree of more folders than the queue holds would
// otherwise overflow it again with the end of each old watch.
TEST_F(ChangeNotifierTest, QueueOverflowRearmsEveryTree) {
    const std::size_t many = KernelQueueLength() + 100;
    if (many > 200'000)
        GTEST_SKIP() << "a kernel queue too long to fill here";
    FTree.Folder("a/old");
    for (std::size_t i = 0; i < many; ++i)
        fs::create_directories(FTree.Path("a/many/" + std::to_string(i)));
    FTree.Folder("b");
    FTree.Folder("c");
    Watch({FTree.Path("a"), FTree.Path("b"), FTree.Path("c")});
    EXPECT_EQ(FInitial, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(FNotifier.KernelWatchCount(), many + 5);
    FTree.Write("a/0", "y");
    EXPECT_EQ(Reports(1), std::vector<int>{0});
    EXPECT_FALSE(FChanges.back().Whole);
    FChanges.clear();
    const int overflows = TChangeNotifier::OverflowCount();

    // Nothing is read while the queue overflows and the tree changes.
    const std::string one = FTree.Write("a/1", "x");
    const std::string two = FTree.Write("a/2", "x");
    for (std::size_t i = 0; i < many + 4000; ++i) // alternating names: the kernel merges none
        TTempTree::SetMTime(i % 2 ? one : two, 1'000'000'000 + static_cast<long>(i));
    FTree.Folder("a/new");
    fs::rename(FTree.Path("a/old"), FTree.Path("a/renamed"));
    fs::remove_all(FTree.Path("c"));
    // Every tree is walked at once, and again once it is watched anew.
    EXPECT_EQ(Reports(5), (std::vector<int>{0, 1, 2, 0, 1}));
    ASSERT_EQ(FChanges.size(), 5U);
    EXPECT_TRUE(std::all_of(FChanges.begin(), FChanges.end(),
                            [](const TChangeSet& changes) { return changes.Whole; }));
    EXPECT_TRUE(FNotifier.Missing(2));
    EXPECT_EQ(FNotifier.KernelWatchCount(), many + 5); // a, a/many, new, renamed, b
    FChanges.clear();

    FTree.Write("a/new/f.txt", "x");
    EXPECT_EQ(Reports(1), std::vector<int>{0});
    FTree.Write("a/renamed/g.txt", "x");
    EXPECT_EQ(Reports(1), std::vector<int>{0});
    ASSERT_EQ(FChanges.size(), 2U);
    EXPECT_EQ(FChanges[0].Folders, std::set<std::string>{FTree.Path("a/new")});
    EXPECT_EQ(FChanges[1].Folders, std::set<std::string>{FTree.Path("a/renamed")});
    EXPECT_EQ(TChangeNotifier::OverflowCount(), overflows + 1);
}

// Events lost just before the list is edited: a folder new to the list is armed and
// walked before the trees that stay are walked again, and one that leaves is handed
// over to be walked whole.
// The lost events are a warning in the log.
QStringList GWarnings;

TEST_F(ChangeNotifierTest, ListEditedAfterLostEventsArmsTheNewFolderFirst) {
    GWarnings.clear();
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                GWarnings << text;
        });
    const auto restore = qScopeGuard([before] { qInstallMessageHandler(before); });
    for (const char* folder : {"a", "b", "c", "d"})
        FTree.Folder(folder);
    Watch({FTree.Path("a"), FTree.Path("b"), FTree.Path("c")});
    const int overflows = TChangeNotifier::OverflowCount();
    const std::string one = FTree.Write("a/1", "x");
    const std::string two = FTree.Write("c/2", "x");
    for (std::size_t i = 0; i < KernelQueueLength() + 100; ++i)
        TTempTree::SetMTime(i % 2 ? one : two, 1'000'000'000 + static_cast<long>(i));

    const std::vector<TChangeNotifier::TDropped> dropped =
        FNotifier.SetWatches({FTree.Path("a"), FTree.Path("b"), FTree.Path("d")});
    EXPECT_EQ(Reports(5), (std::vector<int>{3, 0, 1, 0, 1}));
    EXPECT_TRUE(std::all_of(FChanges.begin(), FChanges.end(),
                            [](const TChangeSet& changes) { return changes.Whole; }));
    ASSERT_EQ(dropped.size(), 1U);
    EXPECT_EQ(dropped[0].Folder, FTree.Path("c"));
    EXPECT_TRUE(dropped[0].Changes.Whole);
    EXPECT_EQ(TChangeNotifier::OverflowCount(), overflows + 1);
    EXPECT_EQ(GWarnings.size(), 1);
    EXPECT_TRUE(GWarnings.value(0).startsWith(
        QStringLiteral("the kernel's queue of changes overflowed: every watched tree is walked")));
}

// A file being written holds back its own folder's report only, and for
// KWriteHoldMs at most, which its later writes do not renew: two logs written in turn
// keep no save waiting, in another folder or in theirs.
TEST_F(ChangeNotifierTest, AFileBeingWrittenHoldsOnlyItsOwnFolder) {
    // Each case its own folders, so no report of one case can stand for the other.
    const struct {
        const char* Logs;
        const char* Saved;
    } cases[] = {{"logs1", "docs1/a.txt"}, {"logs2", "logs2/b.txt"}};
    for (const char* folder : {"logs1", "docs1", "logs2"})
        FTree.Folder(folder);
    Watch({FTree.Path("logs1"), FTree.Path("docs1"), FTree.Path("logs2")});
    for (const auto& c : cases) {
        std::atomic<bool> stop = false;
        const std::string logs = FTree.Path(c.Logs);
        std::thread writers([&logs, &stop] {
            std::ofstream one(logs + "/one.log"), two(logs + "/two.log");
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            for (int i = 0; !stop && std::chrono::steady_clock::now() < end; ++i) {
                (i % 2 ? one : two) << "line " << i << '\n' << std::flush;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const std::string saved = FTree.Write(c.Saved, "saved");
        const bool reported = QTest::qWaitFor(
            [&] {
                return std::any_of(
                    FChanges.begin(), FChanges.end(), [&](const TChangeSet& changes) {
                        return changes.Folders.contains(std::string(FolderOf(saved)));
                    });
            },
            20000);
        const bool stillWriting = !stop.exchange(true);
        writers.join();
        EXPECT_TRUE(reported) << c.Saved;
        EXPECT_TRUE(stillWriting) << c.Saved;
    }
}

// A controlled folder that is a link is watched under its real path; a folder that
// does not exist does not count toward the limit, and is waited for without a timer.
TEST_F(ChangeNotifierTest, LinksAndMissingFoldersAreWatched) {
    FTree.Folder("real/sub");
    fs::create_directory_symlink(FTree.Path("real"), FTree.Path("link"));
    std::vector<std::string> folders{FTree.Path("link")};
    for (int i = 2; i < TChangeNotifier::KMaxWatches; ++i)
        folders.push_back(FTree.Folder("f" + std::to_string(i)));
    for (int i = 0; i < 100; ++i)
        folders.push_back(FTree.Path("gone/m" + std::to_string(i)));
    Watch(folders);
    EXPECT_TRUE(FErrors.empty());
    EXPECT_EQ(FNotifier.RealPath(0), FTree.Path("real"));
    EXPECT_EQ(FNotifier.ReturnWatchCount(), 1U); // the folder above them all
    FTree.Write("link/sub/a.txt", "x");
    EXPECT_EQ(Reports(1), std::vector<int>{0});
    EXPECT_EQ(FChanges.back().Folders, std::set<std::string>{FTree.Path("real/sub")});

    // Made step by step, the way down is followed; the 64th folder that exists is
    // watched, a 65th is refused.
    fs::create_directories(FTree.Path("gone/m7"));
    EXPECT_EQ(Reports(1), std::vector<int>{63 + 7});
    EXPECT_FALSE(FNotifier.Missing(63 + 7));
    EXPECT_TRUE(FNotifier.Missing(63 + 8));
    EXPECT_EQ(FNotifier.ReturnWatchCount(), 1U); // now "gone" itself
    fs::create_directories(FTree.Path("gone/m8"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !FErrors.empty(); }, 5000));
    EXPECT_EQ(FErrors,
              (std::vector<std::pair<int, std::string>>{{63 + 8, "Maximum of 64 items exceeded"}}));
}

// A folder on a disk that is not mounted comes back when the disk is mounted.
TEST_F(ChangeNotifierTest, MountedDiskBringsItsFolderBack) {
    FTree.Folder("media/disk");
    Watch({FTree.Path("media/disk/docs")});
    EXPECT_TRUE(FNotifier.Missing(0));
    test::TMount disk = test::TMount::SmallDisk(FTree.Path("media/disk"), 1024);
    if (!disk.Ok())
        GTEST_SKIP() << "no mounting here";
    fs::create_directory(FTree.Path("media/disk/docs"));
    EXPECT_EQ(Reports(1), std::vector<int>{0});
    EXPECT_FALSE(FNotifier.Missing(0));
}

} // namespace
} // namespace tarnel
