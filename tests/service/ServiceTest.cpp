#include "capture/FolderOptions.h"
#include "capture/FolderStore.h"
#include "history/MomentMount.h"
#include "platform/PathText.h"
#include "platform/Settings.h"
#include "service/ServiceLink.h"
#include "tests/ServiceFixture.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <filesystem>

namespace tarnel {
namespace {

namespace fs = std::filesystem;
using test::TServiceProcess;
using test::TTempTree;

constexpr int KWaitMs = 60000;

class ServiceTest : public ::testing::Test {
protected:
    // The revisions kept in a folder's history folder (not its own hidden files).
    std::vector<std::string> Revisions(const std::string& folder) const {
        std::vector<std::string> names;
        for (const std::string& name : TTempTree::Names(FTree.Path(folder) + "/__history"))
            if (name.front() != '.')
                names.push_back(name);
        return names;
    }
    bool WaitForRevisions(const std::string& folder, std::size_t count) const {
        return QTest::qWaitFor([&] { return Revisions(folder).size() >= count; }, KWaitMs);
    }
    static QJsonObject StatusJson() {
        QProcess status;
        status.start(QStringLiteral(TARNEL_HISTORY_PROGRAM),
                     {QStringLiteral("status"), QStringLiteral("--json")});
        status.waitForFinished(KWaitMs);
        return QJsonDocument::fromJson(status.readAllStandardOutput()).object();
    }
    static void WriteList(const std::vector<std::string>& folders) {
        std::vector<TFolderEntry> entries;
        for (const std::string& folder : folders)
            entries.push_back({QByteArray::fromStdString(folder), 0});
        WriteFoldersFile(FoldersFilePath(), entries);
    }

    TTempTree FTree;
    TServiceProcess FService{TARNEL_HISTORY_PROGRAM, FTree.Path("notify.sock")};
};

// With no display and no session bus, the service tells systemd it is ready and what
// it does, keeps a revision of a write, tells it to status, and ends on SIGTERM.
TEST_F(ServiceTest, CapturesWithoutADisplayAndTellsSystemd) {
    FTree.Write("docs/old.txt", "there before");
    FService.Start({QString::fromStdString(FTree.Path("docs"))});
    ASSERT_TRUE(FService.Ready()) << FService.Log().toStdString();
    EXPECT_TRUE(FService.Told("STATUS=Watching 1 folder"));
    EXPECT_EQ(Revisions("docs").size(), 1u); // caught up at the start
    FTree.Write("docs/new.txt", "written while it runs");
    ASSERT_TRUE(WaitForRevisions("docs", 2));

    QJsonObject status;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            status = StatusJson();
            const QJsonArray folders = status[QStringLiteral("folders")].toArray();
            return folders.size() == 1 &&
                   folders[0].toObject()[QStringLiteral("revisions")].toInt() == 2;
        },
        KWaitMs))
        << QJsonDocument(status).toJson().toStdString();
    EXPECT_TRUE(status[QStringLiteral("watching")].toBool());
    EXPECT_EQ(status[QStringLiteral("folders")]
                  .toArray()[0]
                  .toObject()[QStringLiteral("path")]
                  .toString()
                  .toStdString(),
              FTree.Path("docs"));
    EXPECT_EQ(status[QStringLiteral("pid")].toInteger(), FService.Process().processId());

    // One service for each user.
    TServiceProcess second(TARNEL_HISTORY_PROGRAM, FTree.Path("notify2.sock"));
    second.Start({QString::fromStdString(FTree.Path("docs"))});
    ASSERT_TRUE(second.Process().waitForFinished(KWaitMs));
    EXPECT_EQ(second.Process().exitCode(), 1);
    EXPECT_TRUE(second.Log().contains(QStringLiteral("runs already")));

    // A window hears the same, and may end the captures of a folder whose history goes.
    TServiceClient window;
    ASSERT_TRUE(window.Connect(KWaitMs));
    EXPECT_TRUE(window.State().Watching);
    ASSERT_EQ(window.State().Folders.size(), 1u);
    EXPECT_EQ(window.State().Folders[0].Revisions, 2u);
    EXPECT_TRUE(window.StopFolder(FTree.Path("docs")));

    EXPECT_EQ(FService.Terminate(), 0);
    // The log says what happened, each at its time: what it watches once it is ready,
    // not a capture that had ended long before; nothing left uncaptured; its end.
    const QString log = FService.Log();
    EXPECT_TRUE(log.contains(QStringLiteral("Watching 1 folder"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Saving revisions"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("uncaptured"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Stopped")));
}

// The server's unit for the user keeps its runtime folder where no session of the
// user looks: a window of the user finds it there all the same.
TEST_F(ServiceTest, AWindowFindsTheServersUnitForItsUser) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const std::string unitRuntime = FTree.Folder("run/tarnel-" + std::string(user->pw_name));
    ::chmod(unitRuntime.c_str(), 0700);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(unitRuntime));
    FService.Start({QString::fromStdString(FTree.Folder("docs"))});
    qputenv("XDG_RUNTIME_DIR", runtime);
    ASSERT_TRUE(FService.Ready()) << FService.Log().toStdString();

    TServiceClient window;
    EXPECT_FALSE(window.Connect(KWaitMs)); // not in the session's runtime folder
    window.ServerRunRoot = QString::fromStdString(FTree.Path("run"));
    ASSERT_TRUE(window.Connect(KWaitMs));
    EXPECT_EQ(window.State().Pid, FService.Process().processId());
    EXPECT_EQ(FService.Terminate(), 0);
}

// SIGTERM in the middle of a long capture ends it after the file being saved: every
// revision is whole, and none is left half made. The next start catches up on the
// rest and on what changed while it was stopped, one revision for each edit.
TEST_F(ServiceTest, StopsBetweenFilesAndCatchesUpAtTheNextStart) {
    constexpr int KFiles = 200;
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < KFiles; ++i)
        FTree.Write("big/file" + std::to_string(i) + ".bin", std::to_string(i) + block);
    WriteList({FTree.Path("big")});
    FService.Start();
    // The signal as soon as the first copy is under way, while the others wait.
    const auto copying = [&] { return !TTempTree::Names(FTree.Path("big/__history")).empty(); };
    for (int waited = 0; !copying() && waited < KWaitMs; ++waited)
        ::usleep(1000);
    ASSERT_TRUE(copying()) << FService.Log().toStdString();
    EXPECT_EQ(FService.Terminate(), 0) << FService.Log().toStdString();
    // Where the copying outran the signal, this checks less; it never fails for it.
    RecordProperty("RevisionsBeforeTheSignal", static_cast<int>(Revisions("big").size()));
    for (const std::string& name : TTempTree::Names(FTree.Path("big/__history"))) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(name.starts_with(".tarnel-")); // no temporary copy left
        if (name.front() == '.')
            continue;
        const std::string source = name.substr(0, name.rfind('.'));
        EXPECT_EQ(TTempTree::Read(FTree.Path("big/__history/" + name)),
                  TTempTree::Read(FTree.Path("big/" + source)));
    }

    FService.Start();
    ASSERT_TRUE(FService.Ready()) << FService.Log().toStdString();
    ASSERT_TRUE(WaitForRevisions("big", KFiles));
    EXPECT_EQ(FService.Terminate(), 0) << FService.Log().toStdString();
    for (int i = 0; i < KFiles; ++i)
        FTree.Write("big/file" + std::to_string(i) + ".bin", "edited " + std::to_string(i),
                    std::time(nullptr) + 60); // a time no revision has yet
    FService.Start();
    ASSERT_TRUE(FService.Ready());
    EXPECT_TRUE(WaitForRevisions("big", 2 * KFiles)) << Revisions("big").size();
    EXPECT_EQ(FService.Terminate(), 0);
    EXPECT_EQ(Revisions("big").size(), 2u * KFiles);
}

// With no folders given, it watches the Control Center's list and follows its edits.
// A folder whose name is no UTF-8 is told to the windows by its very bytes.
TEST_F(ServiceTest, FollowsTheFolderList) {
    const std::string latin1 = "b-\xe9t\xe9"; // "b-été" in ISO 8859-1
    FTree.Write("a/.keep", "");
    FTree.Write(latin1 + "/.keep", "");
    WriteList({FTree.Path("a")});
    FService.Start();
    ASSERT_TRUE(FService.Ready()) << FService.Log().toStdString();
    FTree.Write("a/one.txt", "one");
    ASSERT_TRUE(WaitForRevisions("a", 1));
    WriteList({FTree.Path("a"), FTree.Path(latin1)});
    ASSERT_TRUE(FService.Told("STATUS=Watching 2 folder"));
    FTree.Write(latin1 + "/two.txt", "two");
    EXPECT_TRUE(WaitForRevisions(latin1, 1));
    // Counted once the capture has ended, a little after its revision is there.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const TServiceState state = TServiceState::FromJson(StatusJson());
            const TServiceFolder* folder = state.Find(FTree.Path(latin1));
            return folder != nullptr && !folder->Missing && folder->Revisions >= 1;
        },
        KWaitMs));
    // Paused in the list, a folder is watched no more and status says it is paused.
    WriteFoldersFile(FoldersFilePath(), {{QByteArray::fromStdString(FTree.Path("a")), 0},
                                         {QByteArray::fromStdString(FTree.Path(latin1)), 1}});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const TServiceState state = TServiceState::FromJson(StatusJson());
            return state.Paused == std::vector<std::string>{FTree.Path(latin1)} &&
                   state.Find(FTree.Path(latin1)) == nullptr;
        },
        KWaitMs));
    QProcess status;
    status.start(QStringLiteral(TARNEL_HISTORY_PROGRAM), {QStringLiteral("status")});
    ASSERT_TRUE(status.waitForFinished(KWaitMs));
    EXPECT_TRUE(status.readAllStandardOutput().toStdString().find(
                    FTree.Path(latin1) + "\n    paused\n") != std::string::npos);
    EXPECT_EQ(FService.Terminate(), 0);
}

// A folder on a share is walked at the interval its settings give, and a window that
// stays connected hears when that interval is changed. Our own mount of an empty
// folder's history is the share: every FUSE file system counts as one (sshfs is one).
TEST_F(ServiceTest, TellsTheWindowsOfAChangedWalkInterval) {
    if (const std::optional<std::string> why = TMomentMount::WhyNoFuse())
        GTEST_SKIP() << "FUSE cannot be used here: " << *why;
    const std::string share = FTree.Folder("share");
    ASSERT_EQ(std::system((std::string(TARNEL_HISTORY_PROGRAM) + " mount '" +
                           FTree.Folder("empty") + "' '" + share + "'")
                              .c_str()),
              0);
    struct TUnmount {
        std::string Point;
        ~TUnmount() { std::system(("fusermount3 -uz '" + Point + "'").c_str()); }
    } unmount{share};
    WriteList({share});
    FService.Start();
    ASSERT_TRUE(FService.Ready()) << FService.Log().toStdString();
    TServiceClient window;
    ASSERT_TRUE(window.Connect(KWaitMs));
    const auto interval = [&] {
        const TServiceFolder* folder = window.State().Find(share);
        return folder != nullptr ? folder->WalkIntervalS : -1;
    };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return interval() == TFolderOptions::KDefaultCheckS; }, KWaitMs))
        << interval();

    TSettingsStore settings;
    TFolderOptions options;
    options.NetworkCheckS = 300;
    WriteFolderOptions(settings, QByteArray::fromStdString(share), options);
    EXPECT_TRUE(QTest::qWaitFor([&] { return interval() == 300; }, KWaitMs)) << interval();
    EXPECT_EQ(FService.Terminate(), 0);
}

} // namespace
} // namespace tarnel
