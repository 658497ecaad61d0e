#include "capture/Notificator.h"
#include "capture/ChangeNotifier.h"
#include "platform/FileSystemKind.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "tests/TempTree.h"

#include <QTest>

#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <cstring>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>

namespace tarnel {
namespace {

namespace fs = std::filesystem;
using test::TTempTree;

constexpr std::time_t KMay2006 = 1'147'876'222; // 2006-05-17 14:30:22 UTC

class NotificatorTest : public ::testing::Test {
protected:
    NotificatorTest() {
        FNotificator.SetOnCapture([this](TNotificator* sender) {
            EXPECT_EQ(sender, &FNotificator);
            ++FCaptures;
            if (FDuringCapture)
                std::exchange(FDuringCapture, nullptr)();
        });
    }
    // Sets the folders, waits until their trees are armed and the whole captures that
    // follow the arming are done; counts captures from there.
    void Watch(const std::vector<std::string>& folders) {
        FNotificator.SetFolders(folders);
        ASSERT_TRUE(QTest::qWaitFor([this] { return FNotificator.Settled(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !FNotificator.Busy(); }, 10000));
        QCoreApplication::sendPostedEvents(); // what the finished captures posted
        FInitialCaptures = std::exchange(FCaptures, 0);
    }
    // Runs the event loop until done() holds and no capture runs or waits: what a test
    // needs is waited for, never a number of captures, which a busy machine can reach
    // another way.
    void WaitUntil(const std::function<bool()>& done) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return done() && !FNotificator.Busy(); }, 20000));
        QCoreApplication::sendPostedEvents(); // what the finished captures posted
    }
    bool Holds(const std::string& revision, const std::string& content) const {
        return fs::exists(FTree.Path(revision)) && TTempTree::Read(FTree.Path(revision)) == content;
    }
    // Once what was awaited came: the captures so far, after a little longer, so that
    // one that should not come has the time to come.
    int CapturesAfter(int n) {
        if (!QTest::qWaitFor([&] { return FCaptures >= n; }, 5000))
            ADD_FAILURE() << "fewer captures than " << n;
        QTest::qWait(300);
        return FCaptures;
    }
    std::vector<std::string> Saved(const std::string& folder) const {
        std::vector<std::string> names;
        for (auto& name : TTempTree::Names(FTree.Path(folder) + "/__history"))
            if (name.front() != '.')
                names.push_back(name);
        return names;
    }

    const test::TTimeZone FZone{"UTC"};
    TTempTree FTree;
    TNotificator FNotificator;
    int FCaptures = 0;
    int FInitialCaptures = 0;
    std::function<void()> FDuringCapture;
};

TEST_F(NotificatorTest, WriteGivesOneCaptureAndItsOwnWritesNone) {
    FTree.Folder("w");
    Watch({FTree.Path("w")});
    EXPECT_EQ(FInitialCaptures, 1); // armed, then walked whole
    FTree.Write("w/a.txt", "alpha", KMay2006);
    WaitUntil([this] { return !Saved("w").empty(); });
    EXPECT_EQ(CapturesAfter(1), 1);
    EXPECT_EQ(Saved("w"), std::vector<std::string>{"a.txt.34B173CB"});
}

// The Add command captures the new folder directly; the run's own writes start no
// second run.
TEST_F(NotificatorTest, DirectCaptureOfANewFolderRunsOnce) {
    FTree.Write("w/a.txt", "alpha", KMay2006);
    FTree.Write("w/sub/b.txt", "beta", KMay2006);
    Watch({FTree.Path("w")});
    FNotificator.CaptureFolder(FTree.Path("w"));
    WaitUntil([this] { return !Saved("w/sub").empty(); });
    EXPECT_EQ(CapturesAfter(1), 1);
    EXPECT_EQ(Saved("w/sub"), std::vector<std::string>{"b.txt.34B173CB"});
}

// Changes made while a capture runs are not lost: the run takes them in, or one more
// run does, however many there were.
TEST_F(NotificatorTest, ChangesDuringACaptureGiveAtMostOneMore) {
    FTree.Folder("w");
    Watch({FTree.Path("w")});
    FDuringCapture = [this] {
        for (int i = 0; i < 5; ++i)
            FTree.Write("w/b.txt", "version " + std::to_string(i), KMay2006 + 2 * i);
    };
    FTree.Write("w/a.txt", "alpha", KMay2006);
    // The last version written during the first run is saved by the second.
    WaitUntil([this] { return Holds("w/__history/b.txt.34B173CF", "version 4"); });
    QTest::qWait(300);
    EXPECT_LE(FCaptures, 2);
}

// A save in a tree being walked whole is taken in by the walk between two folders,
// not left until it ends: the walk has passed the file's folder, and the save is
// kept while it lists the folders after.
TEST_F(NotificatorTest, SaveDuringALongWalkOfItsTreeIsKeptBeforeItEnds) {
    FTree.Write("w/f.txt", "v1", KMay2006);
    for (int i = 0; i < 5; ++i)
        FTree.Folder("w/x" + std::to_string(i));
    // Shared with the worker, which may outlive a failed test's body.
    struct TWalk {
        std::atomic<bool> On = false, Passed = false, KeptMeanwhile = false;
    };
    const auto walk = std::make_shared<TWalk>();
    const std::string revision = FTree.Path("w/__history/f.txt.34B173CC");
    FNotificator.Processor().OnList = [walk, revision,
                                       top = FTree.Path("w")](const std::string& folder) {
        if (!walk->On || folder == top)
            return;
        walk->Passed = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!fs::exists(revision) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        walk->KeptMeanwhile = walk->KeptMeanwhile || fs::exists(revision);
    };
    Watch({FTree.Path("w")});
    walk->On = true;
    FNotificator.CaptureFolder(FTree.Path("w"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return walk->Passed.load(); }, 10000));
    FTree.Write("w/f.txt", "v2", KMay2006 + 2);
    WaitUntil([&] { return fs::exists(revision); });
    EXPECT_TRUE(walk->KeptMeanwhile);
    EXPECT_TRUE(Holds("w/__history/f.txt.34B173CC", "v2"));
}

// Editors save in several ways; each one leads to a capture of the new version.
TEST_F(NotificatorTest, EveryWayOfSavingIsCaptured) {
    FTree.Write("w/a.txt", "old", KMay2006);
    Watch({FTree.Path("w")});

    fs::create_directories(FTree.Path("w/p/q/r"));
    FTree.Write("w/p/q/r/deep.txt", "deep", KMay2006);
    WaitUntil([this] { return Holds("w/p/q/r/__history/deep.txt.34B173CB", "deep"); });

    FTree.Write("w/.a.txt.swp", "saved by rename", KMay2006 + 60);
    fs::rename(FTree.Path("w/.a.txt.swp"), FTree.Path("w/a.txt"));
    WaitUntil([this] { return Holds("w/__history/a.txt.34B173EB", "saved by rename"); });

    TTempTree::SetMTime(FTree.Path("w/a.txt"), KMay2006 + 120); // a touch
    WaitUntil([this] { return Holds("w/__history/a.txt.34B1740B", "saved by rename"); });
    EXPECT_EQ(CapturesAfter(3), 3);
}

TEST_F(NotificatorTest, NestedAndRepeatedFoldersGiveOneRun) {
    FTree.Folder("w/sub");
    Watch({FTree.Path("w"), FTree.Path("w/sub"), FTree.Path("w")});
    FTree.Write("w/sub/a.txt", "x", KMay2006);
    EXPECT_EQ(CapturesAfter(1), 1);
}

TEST_F(NotificatorTest, SixtyFifthFolderLeavesAllUnwatched) {
    std::vector<std::string> folders;
    for (int i = 0; i < 65; ++i)
        folders.push_back(FTree.Folder("f" + std::to_string(i)));
    // A missing folder does not count, but 65 that exist are too many.
    folders.insert(folders.begin(), FTree.Path("missing"));
    EXPECT_THROW(
        {
            try {
                FNotificator.SetFolders(folders);
            } catch (const ENotifierError& error) {
                EXPECT_STREQ(error.what(), "Maximum of 64 items exceeded");
                throw;
            }
        },
        ENotifierError);
    FTree.Write("f0/a.txt", "x", KMay2006);
    EXPECT_EQ(CapturesAfter(0), 0);

    folders.resize(65); // "missing" and 64 that exist
    Watch(folders);
    FTree.Write("f63/a.txt", "x", KMay2006);
    EXPECT_EQ(CapturesAfter(1), 1);
}

// One controlled folder deleted: the others go on being captured, and when it is
// made again it is captured whole.
TEST_F(NotificatorTest, DeletedFolderStopsNoOtherCapture) {
    for (const char* folder : {"a", "b", "c"})
        FTree.Folder(folder);
    Watch({FTree.Path("a"), FTree.Path("b"), FTree.Path("c")});
    fs::remove_all(FTree.Path("c"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return FNotificator.Missing(FTree.Path("c")); }, 5000));
    FTree.Write("a/x.txt", "x", KMay2006);
    WaitUntil([this] { return !Saved("a").empty(); });
    FTree.Write("b/y.txt", "y", KMay2006);
    WaitUntil([this] { return !Saved("b").empty(); });
    EXPECT_EQ(Saved("a"), std::vector<std::string>{"x.txt.34B173CB"});
    EXPECT_EQ(Saved("b"), std::vector<std::string>{"y.txt.34B173CB"});

    FTree.Write("c/sub/z.txt", "z", KMay2006);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Saved("c/sub").size() == 1; }, 5000));
    EXPECT_FALSE(FNotificator.Missing(FTree.Path("c")));
}

// After the whole walk that follows the arming, a change deep in a large tree lists
// only its own directory, and a directory moved in is walked whole.
TEST_F(NotificatorTest, ChangeListsOnlyItsOwnDirectory) {
    for (int i = 0; i < 20; ++i)
        FTree.Write("w/d" + std::to_string(i) + "/e/f.txt", "x", KMay2006);
    // Told on the workers; the kernel's events, which order them after the test's
    // writes, are no order ThreadSanitizer sees.
    std::mutex lock;
    std::vector<std::string> listedOnWorkers;
    FNotificator.Processor().OnList = [&](const std::string& folder) {
        const std::lock_guard guard(lock);
        listedOnWorkers.push_back(folder);
    };
    const auto taken = [&] {
        const std::lock_guard guard(lock);
        return std::exchange(listedOnWorkers, {});
    };
    Watch({FTree.Path("w")});
    EXPECT_EQ(taken().size(), 41U); // the whole tree, once, when it is armed

    FTree.Write("w/d7/e/g.txt", "new", KMay2006);
    WaitUntil([this] { return Saved("w/d7/e").size() == 2; });
    EXPECT_EQ(taken(), std::vector<std::string>{FTree.Path("w/d7/e")});
    EXPECT_EQ(Saved("w/d7/e").size(), 2U);

    FTree.Write("outside/m/n/h.txt", "moved in", KMay2006);
    fs::rename(FTree.Path("outside/m"), FTree.Path("w/d3/m"));
    WaitUntil([this] { return !Saved("w/d3/m/n").empty(); });
    EXPECT_EQ(taken(), (std::vector<std::string>{FTree.Path("w/d3/m"), FTree.Path("w/d3/m/n")}));
    EXPECT_EQ(Saved("w/d3/m/n"), std::vector<std::string>{"h.txt.34B173CB"});
}

// The events of one save make one capture: a write that takes a while and its close,
// and a temporary file renamed over the old one.
TEST_F(NotificatorTest, OneSaveGivesOneCapture) {
    FTree.Write("w/a.txt", "old", KMay2006);
    Watch({FTree.Path("w")});
    // Writes farther apart than KWriteQuietMs end the hold, which is right: a busy
    // machine that stalls this thread that long sees more than one revision.
    bool held = true;
    {
        std::ofstream out(FTree.Path("w/a.txt"), std::ios::binary | std::ios::trunc);
        auto last = std::chrono::steady_clock::now();
        for (int i = 0; i < 4; ++i) {
            out << "part " << i << '\n' << std::flush;
            const auto now = std::chrono::steady_clock::now();
            held = held && now - last < std::chrono::milliseconds(TChangeNotifier::KWriteQuietMs);
            last = now;
            QTest::qWait(150); // longer than the quiet period: the open file holds it
        }
        held = held && std::chrono::steady_clock::now() - last <
                           std::chrono::milliseconds(TChangeNotifier::KWriteQuietMs);
    }
    const std::string whole = "part 0\npart 1\npart 2\npart 3\n";
    WaitUntil([&] {
        const std::vector<std::string> saved = Saved("w");
        return std::any_of(saved.begin(), saved.end(), [&](const std::string& name) {
            return TTempTree::Read(FTree.Path("w/__history/" + name)) == whole;
        });
    });
    if (held) {
        EXPECT_EQ(Saved("w").size(), 2U); // "old", from the first walk, and the whole save
        EXPECT_EQ(CapturesAfter(1), 1);
    }
    const int before = FCaptures;
    FTree.Write("w/.a.txt.new", "renamed over", KMay2006 + 60);
    fs::rename(FTree.Path("w/.a.txt.new"), FTree.Path("w/a.txt"));
    WaitUntil([this] { return Holds("w/__history/a.txt.34B173EB", "renamed over"); });
    EXPECT_EQ(CapturesAfter(before + 1), before + 1);
}

// Exit during a capture stops it after the file it is on, at once, and leaves whole
// revisions only (and temporary copies under hidden names).
TEST_F(NotificatorTest, ExitDuringACaptureLeavesOnlyWholeRevisions) {
    const std::string content(100 * 1024, 'c');
    for (int i = 0; i < 50; ++i)
        FTree.Write("w/f" + std::to_string(i) + ".txt", content + std::to_string(i), KMay2006);
    auto notificator = std::make_unique<TNotificator>();
    notificator->Processor().AfterFile = [] { QThread::msleep(20); };
    notificator->CaptureFolder(FTree.Path("w"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto running = notificator->Running();
        return running && running->Checked >= 5;
    }));
    const auto start = std::chrono::steady_clock::now();
    notificator.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    int revisions = 0;
    for (const std::string& name : TTempTree::Names(FTree.Path("w/__history"))) {
        if (name.front() == '.')
            continue;
        ++revisions;
        const std::string source = name.substr(0, name.rfind('.'));
        EXPECT_EQ(TTempTree::Read(FTree.Path("w/__history/" + name)),
                  TTempTree::Read(FTree.Path("w/" + source)))
            << name;
    }
    EXPECT_GT(revisions, 0);
    EXPECT_LT(revisions, 50);
}

// rm -r of a tree whose files are being captured succeeds every time: the capture
// puts nothing new into a folder being removed.
TEST_F(NotificatorTest, RemovingATreeWhileItIsCapturedSucceeds) {
    std::atomic<bool> capturing = false;
    FNotificator.Processor().AfterFile = [&] {
        capturing = true;
        QThread::usleep(300); // so that the capture lasts while rm runs
    };
    Watch({FTree.Path("w")});
    const auto writeAll = [&](const std::string& tree, const std::string& content) {
        for (int folder = 0; folder < 4; ++folder)
            for (int file = 0; file < 40; ++file)
                FTree.Write(tree + "/d" + std::to_string(folder) + "/f" + std::to_string(file),
                            content + std::to_string(file), KMay2006 + (content == "1" ? 0 : 10));
    };
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const std::string tree = "w/t" + std::to_string(round);
        writeAll(tree, "1");
        WaitUntil(
            [&] { return Saved(tree + "/d3").size() == 40 && Saved(tree + "/d0").size() == 40; });
        capturing = false;
        writeAll(tree, "2");
        ASSERT_TRUE(QTest::qWaitFor([&] { return capturing.load(); }, 10000));
        const std::string command = "rm -rf '" + FTree.Path(tree) + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_FALSE(fs::exists(FTree.Path(tree)));
        WaitUntil([] { return true; });
    }
}

// A folder whose rule thins revisions is cleaned up after a capture, then not again
// within the hour; one that keeps every revision never.
TEST_F(NotificatorTest, ThinningFollowsACaptureAtMostHourly) {
    FTree.Write("w/a.txt", "now", KMay2006 + 10);
    FTree.Write("w/__history/a.txt.34B173CB", "newest of its day");
    FTree.Write("w/__history/a.txt.34B173C9", "older, same day");
    FTree.Write("k/b.txt", "now", KMay2006 + 10);
    FTree.Write("k/__history/b.txt.34B173CB", "newest of its day");
    FTree.Write("k/__history/b.txt.34B173C9", "older, same day");
    // A folder whose pins cannot be read whole is not cleaned up, and its State says so.
    FTree.Write("d/c.txt", "now", KMay2006 + 10);
    FTree.Write("d/__history/c.txt.34B173C9", "older, same day");
    FTree.Write("d/__history/.tarnel-pins", "tarnel-pins 1\nc.txt.34B173C9\tcut sh");
    std::vector<std::pair<std::string, std::string>> told;
    FNotificator.SetOnWatchError([&told](const std::string& folder, const std::string& text) {
        told.emplace_back(folder, text);
    });
    TFolderOptions thin;
    thin.Keep.Thin = true;
    FNotificator.SetOptions(FTree.Path("w"), thin);
    FNotificator.SetOptions(FTree.Path("k"), {});
    FNotificator.SetOptions(FTree.Path("d"), thin);
    FNotificator.CaptureFolder(FTree.Path("w"));
    FNotificator.CaptureFolder(FTree.Path("k"));
    FNotificator.CaptureFolder(FTree.Path("d"));
    WaitUntil([&] { return Saved("w").size() == 1 && Saved("k").size() == 3 && !told.empty(); });
    EXPECT_EQ(Saved("d").size(), 2U);
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told.front().first, FTree.Path("d"));
    EXPECT_NE(told.front().second.find("d/__history/.tarnel-pins"), std::string::npos);
    // The capture's new revision is the newest of that day: the older two go.
    EXPECT_EQ(Saved("w"), std::vector<std::string>{"a.txt.34B173D0"});
    EXPECT_EQ(Saved("k").size(), 3U);

    FTree.Write("w/__history/a.txt.34B173C7", "another old one");
    FNotificator.CaptureFolder(FTree.Path("w"));
    WaitUntil([this] { return FCaptures >= 3; });
    EXPECT_EQ(Saved("w"), (std::vector<std::string>{"a.txt.34B173C7", "a.txt.34B173D0"}));
}

// Errors reach the error handler: the Add command's every time, a watch's once for
// each different error; the watching goes on.
TEST_F(NotificatorTest, CaptureErrorsAreReportedAndWatchingGoesOn) {
    std::vector<std::string> errors;
    FNotificator.SetOnError([&errors](const std::string& text) { errors.push_back(text); });
    FTree.Write("w/__history", "a file in the way");
    FTree.Write("w/a.txt", "x", KMay2006);
    Watch({FTree.Path("w")});
    EXPECT_EQ(errors.size(), 1U); // the whole walk after arming
    errors.clear();
    FNotificator.CaptureFolder(FTree.Path("w"));
    FNotificator.CaptureFolder(FTree.Path("missing"));
    EXPECT_EQ(CapturesAfter(2), 2);
    EXPECT_EQ(errors.size(), 1U);
    FNotificator.CaptureFolder(FTree.Path("w"));
    EXPECT_EQ(CapturesAfter(3), 3);
    EXPECT_EQ(errors.size(), 2U);

    FTree.Write("w/b.txt", "x", KMay2006);
    EXPECT_EQ(CapturesAfter(4), 4);
    FTree.Write("w/c.txt", "x", KMay2006);
    EXPECT_EQ(CapturesAfter(5), 5);
    EXPECT_EQ(errors.size(), 2U);
}

// With a handler for them, failed captures are a state of their folder, told at every
// capture that fails; only a capture asked for is an error as well.
TEST_F(NotificatorTest, FailedCapturesAreTheirFoldersState) {
    std::vector<std::string> errors;
    std::vector<std::pair<std::string, std::string>> failed;
    FNotificator.SetOnError([&errors](const std::string& text) { errors.push_back(text); });
    FNotificator.SetOnCaptureFailed([&failed](const std::string& folder, const std::string& text) {
        failed.emplace_back(folder, text);
    });
    FTree.Write("w/__history", "a file in the way");
    FTree.Write("w/a.txt", "x", KMay2006);
    Watch({FTree.Path("w")});
    ASSERT_EQ(failed.size(), 1U); // the whole walk after arming
    EXPECT_EQ(failed[0].first, FTree.Path("w"));
    EXPECT_FALSE(failed[0].second.empty());
    FTree.Write("w/b.txt", "x", KMay2006);
    WaitUntil([&] { return failed.size() == 2; });
    EXPECT_EQ(failed[1], failed[0]);
    EXPECT_TRUE(errors.empty());
    FNotificator.CaptureFolder(FTree.Path("w"));
    WaitUntil([&] { return failed.size() == 3; });
    EXPECT_EQ(errors.size(), 1U);
}

// Editing the list loses nothing: what was written just before is captured, and a
// folder switched on is walked at once, so a file written while it was off is kept
// without waiting for a change in it.
TEST_F(NotificatorTest, NewListCapturesWhatWasPendingAndWhatWasOff) {
    FTree.Folder("a");
    FTree.Folder("b");
    Watch({FTree.Path("a")});
    FTree.Write("a/y.txt", "written just before", KMay2006);
    FTree.Write("b/x.txt", "written while off", KMay2006);
    FNotificator.SetFolders({FTree.Path("a"), FTree.Path("b")});
    EXPECT_TRUE(QTest::qWaitFor([this] { return Saved("a").size() == 1 && Saved("b").size() == 1; },
                                10000));
}

// A folder that comes into the list while a file in it is being rewritten in place (empty
// since its open): the walk keeps no empty revision, and the close is captured, closed
// empty or written.
TEST_F(NotificatorTest, FileBeingRewrittenWhenItsFolderIsArmedIsKeptAtItsClose) {
    for (const std::string content : {"written at the close", ""}) {
        SCOPED_TRACE(content);
        TTempTree tree;
        const std::string file = tree.Write("w/a.txt", "alpha", KMay2006);
        FNotificator.SetFolders({tree.Path("w")});
        WaitUntil([&] { return TTempTree::Names(tree.Path("w/__history")).size() == 1; });
        FNotificator.SetFolders({});
        auto writer = std::make_unique<std::ofstream>(file, std::ios::trunc);
        *writer << content;
        Watch({tree.Path("w")});
        const auto revisions = [&] {
            std::vector<std::string> contents;
            for (const std::string& name : TTempTree::Names(tree.Path("w/__history")))
                if (name.front() != '.')
                    contents.push_back(TTempTree::Read(tree.Path("w/__history/" + name)));
            return contents;
        };
        EXPECT_EQ(revisions(), std::vector<std::string>{"alpha"});
        writer.reset();
        WaitUntil([&] { return revisions().size() == 2; });
        EXPECT_EQ(revisions().back(), content);
    }
}

// A folder that stays in the list keeps its watch: an edit walks only the folder that
// came in (walking every tree again at each edit kept the captures behind), and a
// change in the one that stayed is still seen.
TEST_F(NotificatorTest, EditingTheListWalksOnlyTheNewFolder) {
    FTree.Write("a/d/f.txt", "x", KMay2006);
    FTree.Write("b/e/g.txt", "y", KMay2006);
    std::mutex lock;
    std::set<std::string> listed;
    FNotificator.Processor().OnList = [&](const std::string& folder) {
        const std::lock_guard guard(lock);
        listed.insert(folder);
    };
    Watch({FTree.Path("a")});
    {
        const std::lock_guard guard(lock);
        listed.clear();
    }
    FNotificator.SetFolders({FTree.Path("a"), FTree.Path("b")});
    ASSERT_TRUE(QTest::qWaitFor([this] { return Saved("b/e").size() == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !FNotificator.Busy(); }, 10000));
    {
        const std::lock_guard guard(lock);
        EXPECT_EQ(listed, (std::set<std::string>{FTree.Path("b"), FTree.Path("b/e")}));
    }
    FTree.Write("a/d/h.txt", "z", KMay2006);
    // Until no capture runs: the hook above uses this test's locals.
    WaitUntil([this] { return Saved("a/d").size() == 2; });
}

// Two trees walked whole again leave a worker free: a folder new to the list is
// captured while both walks still run, and so is a save in a third folder.
TEST_F(NotificatorTest, WalksAgainKeepNoNewFolderWaiting) {
    for (const char* file : {"a/f.txt", "b/f.txt", "c/f.txt", "d/f.txt"})
        FTree.Write(file, file, KMay2006);
    // Shared with the workers, which may outlive a failed test's body.
    struct TGate {
        std::atomic<bool> Hold = false;
        std::atomic<int> Held = 0;
    };
    const auto gate = std::make_shared<TGate>();
    const auto release = qScopeGuard([gate] { gate->Hold = false; });
    FNotificator.Processor().OnList = [gate, a = FTree.Path("a"),
                                       b = FTree.Path("b")](const std::string& folder) {
        if (!gate->Hold || !(IsAtOrBelow(folder, a) || IsAtOrBelow(folder, b)))
            return;
        ++gate->Held;
        while (gate->Hold)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    Watch({FTree.Path("a"), FTree.Path("b"), FTree.Path("c")});
    gate->Hold = true;
    FNotificator.CaptureFolder(FTree.Path("a"));
    FNotificator.CaptureFolder(FTree.Path("b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Held == 2; }, 10000));

    FNotificator.SetFolders({FTree.Path("a"), FTree.Path("b"), FTree.Path("c"), FTree.Path("d")});
    EXPECT_TRUE(QTest::qWaitFor([this] { return Saved("d").size() == 1; }, 10000));
    FTree.Write("c/f.txt", "c2", KMay2006 + 10);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Saved("c").size() == 2; }, 10000));
    EXPECT_EQ(gate->Held, 2);
    gate->Hold = false;
    WaitUntil([] { return true; });
}

// A capture that could not save everything (the disk was full) is tried again at the
// next change anywhere in its tree, for the folders it failed in.
TEST_F(NotificatorTest, FailedCaptureIsTriedAgainAtTheNextChange) {
    const test::TMount disk = test::TMount::SmallDisk(FTree.Path("w"), 64);
    if (!disk.Ok())
        GTEST_SKIP() << "no mounting here";
    std::vector<std::string> errors;
    FNotificator.SetOnError([&errors](const std::string& text) { errors.push_back(text); });
    FTree.Write("w/sub/y.txt", std::string(16 * 1024, 'y'), KMay2006);
    {
        std::ofstream fill(FTree.Path("w/.fill"), std::ios::binary);
        const std::string block(4096, 'f');
        while (fill.write(block.data(), block.size()) && fill.flush()) {
        }
    }
    Watch({FTree.Path("w")});
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find(FTree.Path("w/sub")), std::string::npos) << errors[0];
    EXPECT_TRUE(Saved("w/sub").empty());

    fs::remove(FTree.Path("w/.fill"));
    FTree.Write("w/top.txt", "a change elsewhere in the tree", KMay2006);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Saved("w/sub").size() == 1; }, 5000));
}

// A folder on a network file system (as statfs tells) is also walked whole at its
// interval, so a change that raised no event here is kept: a write through a shared
// mapping raises none. Local folders are not walked.
TEST_F(NotificatorTest, NetworkFolderIsWalkedAtItsInterval) {
    const std::string share = FTree.Path("share");
    const std::string file = FTree.Write("share/a.txt", "before", KMay2006);
    FTree.Write("local/b.txt", "b", KMay2006);
    SetFileSystemTypeSeam([share](const std::string& path) {
        return path == share ? 0x6969L /* NFS */ : 0xEF53L /* ext4 */;
    });
    const auto restore = qScopeGuard([] { SetFileSystemTypeSeam({}); });
    // Mapped before the watch, so that opening it for writing raises no event it sees.
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* map = ::mmap(nullptr, 6, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(map, MAP_FAILED);
    TFolderOptions options;
    options.NetworkCheckS = 1;
    FNotificator.SetOptions(share, options);
    Watch({share, FTree.Path("local")});
    EXPECT_EQ(FNotificator.WalkIntervalOf(share), 1);
    EXPECT_EQ(FNotificator.WalkIntervalOf(FTree.Path("local")), 0);
    ASSERT_EQ(Saved("share").size(), 1u);

    std::memcpy(map, "after!", 6);
    ::msync(map, 6, MS_SYNC);
    // The mapping holds the file open: its close, an event, comes when it goes.
    const auto unmap = qScopeGuard([map] { ::munmap(map, 6); });
    if (fs::last_write_time(file).time_since_epoch() <
        fs::file_time_type::clock::now().time_since_epoch() - std::chrono::hours(24))
        GTEST_SKIP() << "this file system keeps the time of a file written through a mapping";
    WaitUntil([&] {
        const std::vector<std::string> saved = Saved("share");
        return std::any_of(saved.begin(), saved.end(), [&](const std::string& name) {
            return Holds("share/__history/" + name, "after!");
        });
    });
}

// A folder missing when the list is set that comes back on a share (one mounted there
// later) is walked at its interval from then on.
TEST_F(NotificatorTest, FolderBackOnAShareIsWalked) {
    const std::string share = FTree.Path("share");
    SetFileSystemTypeSeam([share](const std::string& path) {
        return path == share && fs::exists(path) ? 0x6969L /* NFS */ : 0xEF53L /* ext4 */;
    });
    const auto restore = qScopeGuard([] { SetFileSystemTypeSeam({}); });
    Watch({share});
    ASSERT_TRUE(QTest::qWaitFor([&] { return FNotificator.Missing(share); }, 5000));
    EXPECT_EQ(FNotificator.WalkIntervalOf(share), 0);

    FTree.Write("share/a.txt", "a", KMay2006);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !FNotificator.Missing(share); }, 5000));
    QCoreApplication::sendPostedEvents(); // the news of its return
    EXPECT_EQ(FNotificator.WalkIntervalOf(share), TFolderOptions::KDefaultCheckS);
}

// Stopping a folder (before its history goes to the trash) ends its running capture
// and waits for it: nothing makes its history again afterwards.
TEST_F(NotificatorTest, StoppedFolderMakesNoHistoryAfterwards) {
    for (int i = 0; i < 200; ++i)
        FTree.Write("w/f" + std::to_string(i) + ".txt", "x", KMay2006);
    FNotificator.Processor().AfterFile = [] { QThread::msleep(20); };
    FNotificator.CaptureFolder(FTree.Path("w"));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const auto running = FNotificator.Running();
            return running && running->Checked > 0;
        },
        5000));
    FNotificator.StopFolder(FTree.Path("w"));
    fs::remove_all(FTree.Path("w/__history"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !FNotificator.Busy(); }, 10000));
    EXPECT_FALSE(fs::exists(FTree.Path("w/__history")));
}

// Exit names the folders whose changes it leaves uncaptured.
TEST_F(NotificatorTest, ExitSaysWhatItLeaves) {
    static std::vector<std::string> messages;
    messages.clear();
    const QtMessageHandler old =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            messages.push_back(text.toStdString());
        });
    // More folders than workers: some captures run, one waits.
    const std::vector<std::string> folders{FTree.Folder("w"), FTree.Folder("v"), FTree.Folder("u")};
    auto notificator = std::make_unique<TNotificator>();
    notificator->Processor().AfterFile = [] { QThread::msleep(50); };
    for (const std::string& folder : folders) {
        for (int i = 0; i < 20; ++i)
            FTree.Write(folder.substr(FTree.Path().size() + 1) + "/f" + std::to_string(i), "x",
                        KMay2006);
        notificator->CaptureFolder(folder);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return notificator->Running().has_value(); }, 5000));
    notificator.reset();
    qInstallMessageHandler(old);
    const auto named = [](const std::string& folder) {
        return std::any_of(messages.begin(), messages.end(), [&](const std::string& text) {
            return text.find(folder) != std::string::npos;
        });
    };
    for (const std::string& folder : folders)
        EXPECT_TRUE(named(folder)) << folder;
}

} // namespace
} // namespace tarnel
