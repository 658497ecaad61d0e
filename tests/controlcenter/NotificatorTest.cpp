#include "controlcenter/Notificator.h"
#include "platform/ChangeNotifier.h"
#include "platform/IOError.h"
#include "tests/TempTree.h"

#include <QTest>

#include <filesystem>
#include <gtest/gtest.h>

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
    // Runs the event loop until n captures in all, then a little longer so that a
    // capture that should not come has the time to come.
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
    std::function<void()> FDuringCapture;
};

TEST_F(NotificatorTest, WriteGivesOneCaptureAndItsOwnWritesNone) {
    FTree.Folder("w");
    FNotificator.SetFolders({FTree.Path("w")});
    FTree.Write("w/a.txt", "alpha", KMay2006);
    EXPECT_EQ(CapturesAfter(1), 1);
    EXPECT_EQ(Saved("w"), std::vector<std::string>{"a.txt.34B173CB"});
}

// The Add command captures the new folder directly; the run's own writes start no
// second run.
TEST_F(NotificatorTest, DirectCaptureOfANewFolderRunsOnce) {
    FTree.Write("w/a.txt", "alpha", KMay2006);
    FTree.Write("w/sub/b.txt", "beta", KMay2006);
    FNotificator.SetFolders({FTree.Path("w")});
    FNotificator.CaptureFolder(FTree.Path("w"));
    EXPECT_EQ(CapturesAfter(1), 1);
    EXPECT_EQ(Saved("w/sub"), std::vector<std::string>{"b.txt.34B173CB"});
}

// Changes made while a capture runs are not lost: they bring exactly one more run,
// however many there were.
TEST_F(NotificatorTest, ChangesDuringACaptureGiveExactlyOneMore) {
    FTree.Folder("w");
    FNotificator.SetFolders({FTree.Path("w")});
    FDuringCapture = [this] {
        for (int i = 0; i < 5; ++i)
            FTree.Write("w/b.txt", "version " + std::to_string(i), KMay2006 + 2 * i);
    };
    FTree.Write("w/a.txt", "alpha", KMay2006);
    EXPECT_EQ(CapturesAfter(2), 2);
    // The last version written during the first run is saved by the second.
    EXPECT_EQ(TTempTree::Read(FTree.Path("w/__history/b.txt.34B173CF")), "version 4");
}

// Editors save in several ways; each one leads to a capture of the new version.
TEST_F(NotificatorTest, EveryWayOfSavingIsCaptured) {
    FTree.Write("w/a.txt", "old", KMay2006);
    FNotificator.SetFolders({FTree.Path("w")});
    int expected = 0;

    fs::create_directories(FTree.Path("w/p/q/r"));
    FTree.Write("w/p/q/r/deep.txt", "deep", KMay2006);
    CapturesAfter(++expected);
    EXPECT_EQ(Saved("w/p/q/r"), std::vector<std::string>{"deep.txt.34B173CB"});

    FTree.Write("w/.a.txt.swp", "saved by rename", KMay2006 + 60);
    fs::rename(FTree.Path("w/.a.txt.swp"), FTree.Path("w/a.txt"));
    CapturesAfter(++expected);
    EXPECT_EQ(TTempTree::Read(FTree.Path("w/__history/a.txt.34B173EB")), "saved by rename");

    TTempTree::SetMTime(FTree.Path("w/a.txt"), KMay2006 + 120); // a touch
    CapturesAfter(++expected);
    EXPECT_EQ(TTempTree::Read(FTree.Path("w/__history/a.txt.34B1740B")), "saved by rename");
    EXPECT_EQ(FCaptures, expected);
}

TEST_F(NotificatorTest, NestedAndRepeatedFoldersGiveOneRun) {
    FTree.Folder("w/sub");
    FNotificator.SetFolders({FTree.Path("w"), FTree.Path("w/sub"), FTree.Path("w")});
    FTree.Write("w/sub/a.txt", "x", KMay2006);
    EXPECT_EQ(CapturesAfter(1), 1);
}

TEST_F(NotificatorTest, SixtyFifthFolderLeavesAllUnwatched) {
    std::vector<std::string> folders;
    for (int i = 0; i < 65; ++i)
        folders.push_back(FTree.Folder("f" + std::to_string(i)));
    // A missing folder counts: it is watched for its return.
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

    folders.resize(64);
    FNotificator.SetFolders(folders);
    FTree.Write("f62/a.txt", "x", KMay2006);
    EXPECT_EQ(CapturesAfter(1), 1);
}

// One controlled folder deleted: the others go on being captured, and when it is
// made again it is captured whole.
TEST_F(NotificatorTest, DeletedFolderStopsNoOtherCapture) {
    for (const char* folder : {"a", "b", "c"})
        FTree.Folder(folder);
    FNotificator.SetFolders({FTree.Path("a"), FTree.Path("b"), FTree.Path("c")});
    fs::remove_all(FTree.Path("c"));
    QTest::qWait(200);
    EXPECT_TRUE(FNotificator.Missing(FTree.Path("c")));
    FTree.Write("a/x.txt", "x", KMay2006);
    EXPECT_EQ(CapturesAfter(1), 1);
    FTree.Write("b/y.txt", "y", KMay2006);
    EXPECT_EQ(CapturesAfter(2), 2);
    EXPECT_EQ(Saved("a"), std::vector<std::string>{"x.txt.34B173CB"});
    EXPECT_EQ(Saved("b"), std::vector<std::string>{"y.txt.34B173CB"});

    FTree.Write("c/sub/z.txt", "z", KMay2006);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Saved("c/sub").size() == 1; },
                                TChangeNotifier::KReturnCheckMs + 3000));
    EXPECT_FALSE(FNotificator.Missing(FTree.Path("c")));
}

// A run that fails reaches the Add command's caller; from a watch it is dropped and
// the watching goes on.
TEST_F(NotificatorTest, CaptureErrorsReachDirectCallersOnly) {
    FTree.Write("w/__history", "a file in the way");
    FTree.Write("w/a.txt", "x", KMay2006);
    FNotificator.SetFolders({FTree.Path("w")});
    EXPECT_THROW(FNotificator.CaptureFolder(FTree.Path("w")), EInOutError);
    EXPECT_NO_THROW(FNotificator.CaptureFolder(FTree.Path("missing")));
    EXPECT_EQ(FCaptures, 2);

    FTree.Write("w/b.txt", "x", KMay2006);
    EXPECT_EQ(CapturesAfter(3), 3);
    FTree.Write("w/c.txt", "x", KMay2006);
    EXPECT_EQ(CapturesAfter(4), 4);
}

} // namespace
} // namespace tarnel
