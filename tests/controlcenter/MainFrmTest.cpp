#include "controlcenter/MainFrm.h"
#include "capture/ChangeNotifier.h"
#include "capture/Notificator.h"
#include "controlcenter/FolderItem.h"
#include "platform/Settings.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/TrayIcon.h"
#include "tests/GuiSeams.h"
#include "tests/TempTree.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

namespace tarnel {
namespace {

using test::TTempTree;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

class MainFrmTest : public ::testing::Test {
protected:
    test::TGuiSeams FSeams{QStringLiteral("Tarnel")};
    void SetUp() override { QFile::remove(TMainForm::FoldersFileName()); }

    static void WriteFoldersDat(const std::string& text) {
        QFile file(TMainForm::FoldersFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    static QStringList Captions(const TMainForm& form) {
        QStringList captions;
        for (int i = 0; i < form.FoldersList->topLevelItemCount(); ++i)
            captions << form.FoldersList->topLevelItem(i)->text(0);
        return captions;
    }

    // Waits until the form's watch is armed (it is, off the main thread).
    static void Settle(TMainForm& form) {
        ASSERT_TRUE(QTest::qWaitFor([&form] { return form.Notificator()->Settled(); }, 5000));
    }

    TTempTree FTree;
    TSettingsStore FSettings{Q(FTree.Path("user.ini")), Q(FTree.Path("machine.ini"))};
};

TEST_F(MainFrmTest, LoadsSortedAndSavesInListOrder) {
    WriteFoldersDat("/work=1\r\n/data=0\r\n/x/a=b=2\r\n/loose line");
    TMainForm form(FSettings);
    EXPECT_EQ(Captions(form), (QStringList{QStringLiteral("/data"), QStringLiteral("/loose line"),
                                           QStringLiteral("/work"), QStringLiteral("/x/a=b")}));
    form.SaveFolders();
    EXPECT_EQ(TTempTree::Read(TMainForm::FoldersFileName().toStdString()),
              "/data=0\r\n/loose line=1\r\n/work=1\r\n/x/a=b=2\r\n");
    EXPECT_TRUE(TMessageBox::Shown().empty());
}

// A controlled folder that is gone is shown as missing until it is back.
TEST_F(MainFrmTest, MissingFolderIsShownAsMissing) {
    const std::string here = FTree.Folder("here");
    const std::string gone = FTree.Path("gone");
    WriteFoldersDat(here + "=0\r\n" + gone + "=0\r\n");
    TMainForm form(FSettings);
    const auto item = [&](int row) { return form.FoldersList->topLevelItem(row); };
    ASSERT_EQ(item(0)->text(0), Q(gone));
    // The watch is armed off the main thread and says so when it is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item(0)->font(0).italic(); }, 5000));
    EXPECT_EQ(item(0)->data(0, Qt::AccessibleTextRole).toString(), Q(gone + ", Missing"));
    EXPECT_EQ(item(0)->text(1), QStringLiteral("Missing"));
    EXPECT_FALSE(item(1)->font(0).italic());
    EXPECT_EQ(item(1)->data(0, Qt::AccessibleTextRole).toString(), Q(here + ", Watching"));

    // The list set again (a folder added, say): the watch tells again what stays true.
    form.ApplyFolders();
    EXPECT_TRUE(QTest::qWaitFor([&] { return item(0)->font(0).italic(); }, 5000));

    FTree.Folder("gone");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item(0)->font(0).italic(); }, 5000));
    EXPECT_EQ(item(0)->data(0, Qt::AccessibleTextRole).toString(), Q(gone + ", Watching"));
}

// The State column says how each folder is watched.
TEST_F(MainFrmTest, StateColumnSaysHowEachFolderIsWatched) {
    const std::string outer = FTree.Folder("outer"), inner = FTree.Folder("outer/inner");
    const std::string paused = FTree.Folder("paused");
    WriteFoldersDat(outer + "=0\r\n" + inner + "=0\r\n" + paused + "=1\r\n");
    // One window at a time: the user's watch is one window's.
    auto form = std::make_unique<TMainForm>(FSettings);
    EXPECT_EQ(form->FoldersList->headerItem()->text(1), QStringLiteral("State"));
    QStringList states;
    for (int i = 0; i < form->FoldersList->topLevelItemCount(); ++i)
        states << form->FoldersList->topLevelItem(i)->text(1);
    EXPECT_EQ(states,
              (QStringList{QStringLiteral("Watching"), QStringLiteral("Inside %1").arg(Q(outer)),
                           QStringLiteral("Paused")}));

    form.reset();

    // A link is watched at its real path, and says so.
    const std::string real = FTree.Folder("real");
    std::filesystem::create_directory_symlink(real, FTree.Path("link"));
    WriteFoldersDat(FTree.Path("link") + "=0\r\n");
    form = std::make_unique<TMainForm>(FSettings);
    const auto watchedAtReal = [&] {
        return form->FoldersList->topLevelItem(0)->text(1) ==
               QStringLiteral("Watching %1").arg(Q(real));
    };
    EXPECT_TRUE(QTest::qWaitFor(watchedAtReal, 5000));
    form->ApplyFolders();
    EXPECT_TRUE(QTest::qWaitFor(watchedAtReal, 5000));
    form.reset();

    // More folders than can be watched: each controlled one says why it is not.
    std::string lines;
    for (int i = 0; i < 65; ++i)
        lines += FTree.Folder("many/f" + std::to_string(i)) + "=0\r\n";
    WriteFoldersDat(lines);
    form = std::make_unique<TMainForm>(FSettings);
    EXPECT_EQ(form->FoldersList->topLevelItem(0)->text(1),
              QStringLiteral("Maximum of 64 items exceeded"));
}

// A folder switched off shows the paused picture, one switched on the plain folder.
TEST_F(MainFrmTest, PausedFolderShowsThePausedPicture) {
    const std::string on = FTree.Folder("on"), off = FTree.Folder("off");
    WriteFoldersDat(off + "=1\r\n" + on + "=0\r\n");
    TMainForm form(FSettings);
    const auto picture = [](const QIcon& icon) { return icon.pixmap(16).toImage(); };
    ASSERT_EQ(form.FoldersList->topLevelItem(0)->text(0), Q(off));
    EXPECT_EQ(picture(form.FoldersList->topLevelItem(0)->icon(0)),
              picture(Picture(QStringLiteral("paused"))));
    EXPECT_EQ(picture(form.FoldersList->topLevelItem(1)->icon(0)),
              picture(Picture(QStringLiteral("folder"))));
}

// Revisions, history size and last capture are counted off the main thread at start
// and then follow what each capture saved.
TEST_F(MainFrmTest, UsageColumnsCountAtStartAndFollowCaptures) {
    const std::string kept = FTree.Folder("kept"), paused = FTree.Folder("paused");
    FTree.Write("kept/__history/a.txt.34B173CB", std::string(1500, 'a'));
    FTree.Write("kept/sub/__history/b.txt.34B173CB", std::string(500, 'b'));
    FTree.Write("kept/__history/notes.bak", "not a revision");
    WriteFoldersDat(kept + "=0\r\n" + paused + "=1\r\n");
    TMainForm form(FSettings);
    QTreeWidgetItem* keptItem = form.FoldersList->topLevelItem(0);
    QTreeWidgetItem* pausedItem = form.FoldersList->topLevelItem(1);
    ASSERT_EQ(keptItem->text(0), Q(kept));
    EXPECT_EQ(form.FoldersList->headerItem()->text(3), QStringLiteral("History size"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pausedItem->text(2).isEmpty(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keptItem->text(2).isEmpty(); }, 5000));
    EXPECT_EQ(keptItem->text(2), QStringLiteral("2"));
    EXPECT_EQ(keptItem->text(3), QStringLiteral("2.0 kB"));
    EXPECT_NE(keptItem->text(4), QStringLiteral("Never"));
    EXPECT_EQ(pausedItem->text(2), QStringLiteral("0"));
    EXPECT_EQ(pausedItem->text(4), QStringLiteral("Never"));

    // A capture adds what it saved, without a new walk.
    Settle(form);
    FTree.Write("kept/c.txt", std::string(1000, 'c'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return keptItem->text(2) == QStringLiteral("3"); }, 5000));
    EXPECT_EQ(keptItem->text(3), QStringLiteral("3.0 kB"));
    // What no capture tells (a clean-up, a restore by another program) the next count
    // after a capture does; the figures stay meanwhile.
    std::filesystem::remove(FTree.Path("kept/sub/__history/b.txt.34B173CB"));
    FTree.Write("kept/__history/restored.txt.34B173CB", std::string(4000, 'r'));
    form.RecountTimerTimer();
    EXPECT_EQ(keptItem->text(2), QStringLiteral("3"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return keptItem->text(3) == QStringLiteral("6.5 kB"); }, 5000))
        << keptItem->text(3).toStdString();
    EXPECT_EQ(keptItem->text(2), QStringLiteral("3"));

    // The figures sort as numbers; a folder with none comes first.
    form.FoldersList->sortByColumn(2, Qt::DescendingOrder);
    EXPECT_EQ(form.FoldersList->topLevelItem(0), keptItem);
    form.FoldersList->sortByColumn(3, Qt::AscendingOrder);
    EXPECT_EQ(form.FoldersList->topLevelItem(0), pausedItem);
}

// Where revisions share blocks the size says how little they take on disk; where
// they take more (whole blocks), only their bytes. Captures add to the figures.
TEST(FolderItemTest, SpaceOnDiskWhereSharingSavesIt) {
    TFolderItem item({"/w", 0});
    THistoryUsage usage;
    usage.Revisions = 2;
    usage.Bytes = 2'000'000;
    usage.DiskBytes = 8'192;
    usage.SharesBlocks = true;
    item.SetUsage(usage, {});
    EXPECT_EQ(item.text(KSizeColumn), QStringLiteral("2.0 MB (8.2 kB on disk)"));
    EXPECT_TRUE(item.toolTip(KSizeColumn).contains(QStringLiteral("8.2 kB")));
    item.AddCaptured({1, 1'000'000}, QDateTime::currentDateTime());
    EXPECT_EQ(item.text(KSizeColumn), QStringLiteral("3.0 MB (8.2 kB on disk)"));

    usage.DiskBytes = 2'100'000;
    usage.SharesBlocks = false;
    item.SetUsage(usage, {});
    EXPECT_EQ(item.text(KSizeColumn), QStringLiteral("2.0 MB"));
    EXPECT_TRUE(item.toolTip(KSizeColumn).isEmpty());
}

// A slow capture runs beside the window: its timers fire, the tray shows it busy, the
// folder's State how far it got and, after three seconds, the tooltip too; a walk again
// counts against the files of the last one, and many bytes are told as well.
TEST_F(MainFrmTest, WindowAnswersDuringASlowCapture) {
    const std::string folder = FTree.Folder("w");
    for (int i = 0; i < 45; ++i)
        FTree.Write("w/f" + std::to_string(i) + ".txt", "x");
    WriteFoldersDat(folder + "=0\r\n");
    TMainForm form(FSettings);
    // Once the large file is copied, the capture waits until its bytes were seen.
    std::atomic<bool> bytesSeen = false;
    form.Notificator()->Processor().AfterFile = [&form, &bytesSeen] {
        QThread::msleep(100);
        const auto captures = form.Notificator()->Captures();
        for (int i = 0;
             i < 100 && !bytesSeen && !captures.empty() && captures.front().Copied >= 12'000'000;
             ++i)
            QThread::msleep(50);
    };
    Settle(form);
    FTree.Write("w/large.bin", std::string(12'000'000, 'l'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.TrayIcon().PictureIndex() == 1; }, 5000));
    // The window's own timers fire while the capture is held at work.
    bool fired = false;
    bool busyWhenFired = false;
    QTimer::singleShot(50, &form, [&] {
        fired = true;
        busyWhenFired = form.Notificator()->Busy();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, 5000));
    EXPECT_TRUE(busyWhenFired);
    const auto state = [&form] { return form.FoldersList->topLevelItem(0)->text(KStateColumn); };
    const QRegularExpression saving(QStringLiteral("Saving\\.\\.\\. (\\d+) file\\(s\\)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return saving.match(state()).hasMatch(); }, 5000));
    const QString first = state();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return state() != first && saving.match(state()).hasMatch(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return saving.match(state()).hasMatch() &&
                   state().endsWith(QLatin1String(" MB copied"));
        },
        10000))
        << state().toStdString();
    bytesSeen = true;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return form.TrayIcon().ToolTip().startsWith(
                QStringLiteral("Tarnel - saving revisions in %1 (").arg(Q(folder)));
        },
        5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Notificator()->Busy(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return form.TrayIcon().ToolTip().startsWith(
                QStringLiteral("Tarnel: 1 folder(s) watched, last revision "));
        },
        3000));
    EXPECT_EQ(state(), QStringLiteral("Watching"));

    // The large file came while the first walk ran, which may have counted it or not.
    form.Notificator()->CaptureFolder(folder);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return QRegularExpression(QStringLiteral("^Saving\\.\\.\\. \\d+ of 4[56] file\\(s\\)"))
                .match(state())
                .hasMatch();
        },
        5000))
        << state().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state() == QStringLiteral("Watching"); }, 10000));
}

TEST_F(MainFrmTest, FirstStartHasAnEmptyListAndWritesNoFile) {
    TMainForm form(FSettings);
    EXPECT_EQ(form.FoldersList->topLevelItemCount(), 0);
    EXPECT_FALSE(QFile::exists(TMainForm::FoldersFileName()));
    EXPECT_EQ(FSettings.ReadString(TSettingsRoot::User, {}, QStringLiteral("Path")),
              QCoreApplication::applicationFilePath());
    EXPECT_TRUE(TMessageBox::Shown().empty());
}

TEST_F(MainFrmTest, OnlyControlledFoldersAreWatched) {
    const std::string watched = FTree.Folder("watched");
    const std::string ignored = FTree.Folder("ignored");
    WriteFoldersDat(watched + "=0\r\n" + ignored + "=1\r\n");
    TMainForm form(FSettings);
    Settle(form);
    FTree.Write("ignored/b.txt", "b");
    FTree.Write("watched/a.txt", "a");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return TTempTree::Names(watched + "/__history").size() == 1; }, 5000));
    QTest::qWait(100);
    EXPECT_TRUE(TTempTree::Names(ignored + "/__history").empty());
}

TEST_F(MainFrmTest, StartUpErrorIsShownAndTheWatcherStillRuns) {
    FTree.Write("blocked", "");
    TSettingsStore blocked(Q(FTree.Path("blocked/u.ini")), Q(FTree.Path("blocked/m.ini")));
    const std::string watched = FTree.Folder("watched");
    WriteFoldersDat(watched + "=0\r\n");
    TMainForm form(blocked);
    // The report waits for the event loop; the watch runs on a thread of its own, so
    // a box nobody answers holds up no capture.
    EXPECT_TRUE(TMessageBox::Shown().empty());
    FTree.Write("watched/early.txt", "a");
    ASSERT_TRUE(QTest::qWaitFor([] { return !TMessageBox::Shown().empty(); }, 5000));
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Title, QStringLiteral("Tarnel"));
    EXPECT_EQ(TMessageBox::Shown()[0].Icon, QMessageBox::Critical);
    // The text names the value, its key and the file.
    EXPECT_TRUE(TMessageBox::Shown()[0].Text.contains(QStringLiteral("\"Path\"")));
    EXPECT_TRUE(TMessageBox::Shown()[0].Text.contains(QStringLiteral("\"General\"")));
    EXPECT_TRUE(TMessageBox::Shown()[0].Text.contains(Q(FTree.Path("blocked/u.ini"))));
    // The first change once the tree is armed walks it whole: the early file too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Notificator()->Settled(); }, 5000));
    FTree.Write("watched/a.txt", "a");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return TTempTree::Names(watched + "/__history").size() == 2; }, 5000));
}

TEST_F(MainFrmTest, RestoreRequestShowsTheWindow) {
    TMainForm form(FSettings);
    EXPECT_FALSE(form.isVisible());
    form.WMRestore();
    EXPECT_TRUE(form.isVisible());
    form.showMinimized();
    form.WMRestore();
    EXPECT_FALSE(form.isMinimized());
}

class TThrowingObject : public QObject {
protected:
    bool event(QEvent*) override { throw std::runtime_error("Something went wrong"); }
};

TEST(ApplicationTest, ErrorLeavingAHandlerGoesToTheErrorBox) {
    TApplication::SetTitle(QStringLiteral("Tarnel"));
    TMessageBox::Intercept(true);
    TMessageBox::ClearShown();
    TThrowingObject receiver;
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Text, QStringLiteral("Something went wrong"));
    EXPECT_EQ(TMessageBox::Shown()[0].Title, QStringLiteral("Tarnel"));
    EXPECT_EQ(TMessageBox::Shown()[0].Icon, QMessageBox::Critical);
    TMessageBox::Intercept(false);
}

} // namespace
} // namespace tarnel
