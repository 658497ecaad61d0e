#include "historyview/FolderTimeFrm.h"
#include "history/HistoryLoad.h"
#include "history/MomentMount.h"
#include "historyview/FolderTimeModel.h"
#include "historyview/MainFrm.h"
#include "historyview/MomentTime.h"
#include "historyview/TimelineBar.h"
#include "platform/FileHandle.h"
#include "platform/Programs.h"
#include "platform/Settings.h"
#include "platform/gui/Application.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Shell.h"
#include "revstore/Journal.h"
#include "revstore/Stamp.h"
#include "revstore/StampClock.h"
#include "tests/GuiSeams.h"
#include "tests/HistoryFixture.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <filesystem>

namespace tarnel::view {
namespace {

using test::TTempTree;
using test::Utc;
using TState = TFolderTimeModel::TState;

constexpr int KWaitMs = 60000;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::time_t On16(int hour, int minute) {
    return Utc(2026, 12, 16, hour, minute, 0);
}
TMoment At16(int hour, int minute) {
    return tarnel::MomentOf(TStampTime{2026, 12, 16, hour, minute, 0});
}

// A folder whose files changed, went and came between 10:00 and 12:00 (the tests run
// in UTC): at 10:30 a.txt and b.txt have changed since, c.txt is deleted since, e.txt
// is added since, and sub/d.txt is unchanged.
class FolderTimeFrmTest : public ::testing::Test {
protected:
    test::TGuiSeams FSeams{QStringLiteral("Tarnel History View")};
    FolderTimeFrmTest() {
        Revision("a.txt", "a1", On16(10, 0));
        Revision("a.txt", "a2", On16(11, 0));
        FTree.Write("w/a.txt", "a2", On16(11, 0));
        Revision("b.txt", "b1", On16(10, 0));
        FTree.Write("w/b.txt", "b2", On16(12, 0));
        Revision("c.txt", "c1", On16(10, 0));
        const TFileHandle history = OpenFolder(FTree.Path("w/__history"));
        AppendJournal(history.Get(),
                      {{TJournalRecord::TKind::Gone, On16(11, 30), true, "c.txt", ""}});
        Revision("sub/d.txt", "d1", On16(10, 0));
        FTree.Write("w/sub/d.txt", "d1", On16(10, 0));
        FTree.Write("w/e.txt", "e", On16(11, 15));
    }
    void Revision(const std::string& file, const std::string& content, std::time_t time) {
        test::WriteRevision(FTree, "w/" + file, content, time);
    }
    std::unique_ptr<TFolderTimeForm> Open() {
        auto form = std::make_unique<TFolderTimeForm>(FSettings, Q(FTree.Path("w")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Loading(); }, KWaitMs));
        return form;
    }
    static void WaitForRestore(TFolderTimeForm& form) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Restoring() && !form.Loading(); }, KWaitMs));
    }
    // Each row of a level: its name and the words of its state.
    static std::vector<std::string> Rows(const TFolderTimeModel& model,
                                         const QModelIndex& parent = {}) {
        std::vector<std::string> rows;
        for (int row = 0; row < model.rowCount(parent); ++row)
            rows.push_back(model.index(row, TFolderTimeModel::KNameColumn, parent)
                               .data()
                               .toString()
                               .toStdString() +
                           " " +
                           model.index(row, TFolderTimeModel::KStateColumn, parent)
                               .data()
                               .toString()
                               .toStdString());
        return rows;
    }
    std::string Read(const std::string& path) const {
        return std::filesystem::exists(FTree.Path(path)) ? TTempTree::Read(FTree.Path(path)) : "-";
    }

    TTempTree FTree;
    TSettingsStore FSettings{Q(FTree.Path("user.ini")), Q(FTree.Path("machine.ini"))};
};

// The tree at a moment: folders first, every file's state since, its version's size
// and time, the words a screen reader says, and the filter.
TEST_F(FolderTimeFrmTest, TreeAtAMoment) {
    auto form = Open();
    TFolderTimeModel& model = *form->Model();
    // Opened at now: everything as it is.
    EXPECT_EQ(Rows(model), (std::vector<std::string>{"sub ", "a.txt Unchanged", "b.txt Unchanged",
                                                     "e.txt Unchanged"}));
    form->ChooseMoment(At16(10, 30));
    EXPECT_EQ(Rows(model),
              (std::vector<std::string>{"sub ", "a.txt Changed since", "b.txt Changed since",
                                        "c.txt Deleted since", "e.txt Added since"}));
    EXPECT_EQ(Rows(model, model.index(0, 0)), (std::vector<std::string>{"d.txt Unchanged"}));
    const QModelIndex a = model.IndexOf("a.txt");
    EXPECT_EQ(model.index(a.row(), TFolderTimeModel::KSizeColumn).data().toString(),
              QStringLiteral("2 bytes"));
    EXPECT_EQ(model.AtOf(a)->Version->Time, At16(10, 0));
    EXPECT_NE(model.data(a, Qt::ForegroundRole),
              model.data(model.IndexOf("c.txt"), Qt::ForegroundRole));
    EXPECT_FALSE(model.data(model.IndexOf("sub/d.txt"), Qt::ForegroundRole).isValid());
    EXPECT_TRUE(model.data(model.IndexOf("c.txt"), Qt::AccessibleTextRole)
                    .toString()
                    .startsWith(QStringLiteral("c.txt, Deleted since, 2 bytes, version of ")));
    EXPECT_EQ(model.data(model.IndexOf("e.txt"), Qt::AccessibleTextRole).toString(),
              QStringLiteral("e.txt, Added since"));
    EXPECT_EQ(form->SummaryLbl->text(),
              QStringLiteral("Since then: 2 changed, 1 deleted, 1 added"));

    form->ChangedOnlyChk->click();
    EXPECT_EQ(Rows(model), (std::vector<std::string>{"a.txt Changed since", "b.txt Changed since",
                                                     "c.txt Deleted since", "e.txt Added since"}));
    EXPECT_FALSE(model.IndexOf("sub/d.txt").isValid());
}

// The keys step the timeline from change to change, the date field follows and
// chooses, and the open folders and the current file stay across moments.
TEST_F(FolderTimeFrmTest, KeysStepFromChangeToChange) {
    auto form = Open();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->TimelineBar->setFocus();
    form->FilesTree->expand(form->Model()->IndexOf("sub"));
    form->FilesTree->setCurrentIndex(form->Model()->IndexOf("sub/d.txt"));
    const TMoment now = form->TimelineBar->Now();
    const std::vector<std::pair<int, TMoment>> steps = {
        {Qt::Key_Left, At16(12, 0)},  {Qt::Key_Left, At16(11, 30)}, {Qt::Key_Left, At16(11, 15)},
        {Qt::Key_Left, At16(11, 0)},  {Qt::Key_Left, At16(10, 0)},  {Qt::Key_Left, At16(10, 0)},
        {Qt::Key_Right, At16(11, 0)}, {Qt::Key_End, now},           {Qt::Key_Home, At16(10, 0)},
    };
    for (const auto& [key, moment] : steps) {
        QTest::keyClick(form->TimelineBar, static_cast<Qt::Key>(key));
        EXPECT_EQ(form->Model()->Moment(), moment) << key;
        EXPECT_EQ(MomentOfDateTime(form->MomentEdit->dateTime()), moment);
        EXPECT_TRUE(form->FilesTree->isExpanded(form->Model()->IndexOf("sub")));
        EXPECT_EQ(form->Model()->PathOf(form->FilesTree->currentIndex()), "sub/d.txt");
    }
    // Tab goes from the timeline through the date field to the tree.
    QTest::keyClick(form->TimelineBar, Qt::Key_Tab);
    EXPECT_TRUE(form->MomentEdit->hasFocus());
    QTest::keyClick(form->MomentEdit, Qt::Key_Tab);
    EXPECT_TRUE(form->ChangedOnlyChk->hasFocus());
    QTest::keyClick(form->ChangedOnlyChk, Qt::Key_Tab);
    EXPECT_TRUE(form->SearchEdit->hasFocus());
    QTest::keyClick(form->SearchEdit, Qt::Key_Tab);
    EXPECT_TRUE(form->FilesTree->hasFocus());
    // At 11:00 e.txt was still to come; at 11:15 it is there as it is now.
    form->MomentEdit->setDateTime(DateTimeOf(At16(11, 0)));
    EXPECT_EQ(form->Model()->AtOf(form->Model()->IndexOf("e.txt"))->State, TState::Added);
    form->MomentEdit->setDateTime(DateTimeOf(At16(11, 15)));
    EXPECT_EQ(form->TimelineBar->Moment(), At16(11, 15));
    EXPECT_EQ(form->Model()->AtOf(form->Model()->IndexOf("e.txt"))->State, TState::Unchanged);
    // The wheel's zoom narrows the span, down to two hours.
    const TMoment span = form->TimelineBar->To() - form->TimelineBar->From();
    form->TimelineBar->Zoom(0.5, At16(11, 0));
    EXPECT_LT(form->TimelineBar->To() - form->TimelineBar->From(), span);
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(form->TimelineBar, Qt::Key_Plus);
    EXPECT_EQ(form->TimelineBar->To() - form->TimelineBar->From(), 2 * 3600);
    EXPECT_EQ(form->TimelineBar->BucketSeconds(), 3600);
}

// A folder with no history yet says how it comes, and offers no restore that would do
// nothing.
TEST_F(FolderTimeFrmTest, FolderWithoutHistorySaysHowItComes) {
    FTree.Write("plain/x.txt", "x");
    TFolderTimeForm form(FSettings, Q(FTree.Path("plain")));
    EXPECT_TRUE(form.MomentEdit->text().trimmed().isEmpty()) << "no moment before one is read";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Loading(); }, KWaitMs));
    EXPECT_EQ(form.StatusLbl->text(),
              Q(FTree.Path("plain")) +
                  QStringLiteral(" has no history yet: add it in Tarnel Control Center, and a "
                                 "revision of each file is kept each time it is saved."));
    EXPECT_FALSE(form.RestoreFolderBtn->isEnabled());
    // The buttons stay where they are as the message comes and goes.
    form.resize(900, 600);
    form.show();
    QCoreApplication::processEvents();
    const int top = form.RestoreFolderBtn->y();
    form.StatusLbl->clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.RestoreFolderBtn->y(), top);
    form.FilesTree->selectAll();
    EXPECT_FALSE(form.RestoreSelectedBtn->isEnabled());
    // With history, the restore is there; the moment field writes the moment as the
    // lists and messages of both windows do (in German too, whose short date has two
    // digits of the year).
    const QLocale before;
    QLocale::setDefault(QLocale::German);
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    auto withHistory = Open();
    EXPECT_TRUE(withHistory->RestoreFolderBtn->isEnabled());
    EXPECT_EQ(withHistory->MomentEdit->text(),
              TDateTimeText().Text(TimeOf(withHistory->Model()->Moment())));
    EXPECT_TRUE(withHistory->MomentEdit->text().contains(
        QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} "))))
        << withHistory->MomentEdit->text().toStdString();
    EXPECT_TRUE(withHistory->StatusLbl->text().isEmpty());
}

// The window closes by keyboard as the History View does, and with Escape.
TEST_F(FolderTimeFrmTest, KeysCloseTheWindow) {
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q),
          QKeySequence(Qt::Key_Escape)}) {
        auto form = Open();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->FilesTree->setFocus();
        QTest::keySequence(QApplication::focusWidget(), key);
        EXPECT_FALSE(form->isVisible()) << key.toString().toStdString();
    }
}

// The field keeps the files whose version at the moment holds the text, in any letter
// case; a new moment asks its own versions, a new text all again.
TEST_F(FolderTimeFrmTest, FilesContainingATextAtTheMoment) {
    auto form = Open();
    TFolderTimeModel& model = *form->Model();
    const auto shows = [&](const std::vector<std::string>& rows) {
        return QTest::qWaitFor([&] { return Rows(model) == rows; }, KWaitMs);
    };
    EXPECT_EQ(form->SearchEdit->accessibleName(),
              QStringLiteral("Only files containing, at this moment"));
    form->ChooseMoment(At16(10, 30));
    QTest::keyClicks(form->SearchEdit, QStringLiteral("1"));
    // e.txt was still to come, so nothing of it holds the text.
    EXPECT_TRUE(
        shows({"sub ", "a.txt Changed since", "b.txt Changed since", "c.txt Deleted since"}))
        << testing::PrintToString(Rows(model));
    // At 11:45 a.txt holds a2 and c.txt is gone; b.txt still holds b1.
    form->ChooseMoment(At16(11, 45));
    EXPECT_TRUE(shows({"sub ", "b.txt Changed since"})) << testing::PrintToString(Rows(model));
    EXPECT_EQ(Rows(model, model.index(0, 0)), (std::vector<std::string>{"d.txt Unchanged"}));
    form->SearchEdit->setText(QStringLiteral("B2"));
    EXPECT_TRUE(shows({})) << testing::PrintToString(Rows(model));
    form->ChooseMoment(form->TimelineBar->Now());
    EXPECT_TRUE(shows({"b.txt Unchanged"})) << testing::PrintToString(Rows(model));
    form->SearchEdit->clear();
    EXPECT_EQ(Rows(model), (std::vector<std::string>{"sub ", "a.txt Unchanged", "b.txt Unchanged",
                                                     "e.txt Unchanged"}));
}

// The whole folder back as it was, after its plan; then undone.
TEST_F(FolderTimeFrmTest, RestoreTheFolderAndUndo) {
    auto form = Open();
    form->ChooseMoment(At16(10, 30));
    // Cancelled: nothing changes.
    TMessageBox::SetNextAnswer(QMessageBox::Cancel);
    form->RestoreFolderBtn->click();
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Text.section(QStringLiteral("\n\n"), 1, 1),
              QStringLiteral("2 file(s) put back as they were\n1 deleted file(s) brought back\n"
                             "1 file(s) added since"));
    EXPECT_EQ(Read("w/a.txt"), "a2");

    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    TMessageBox::SetNextChecked(true); // the file added since goes too
    form->RestoreFolderBtn->click();
    WaitForRestore(*form);
    EXPECT_EQ(Read("w/a.txt") + Read("w/b.txt") + Read("w/c.txt") + Read("w/e.txt") +
                  Read("w/sub/d.txt"),
              "a1b1c1-d1");
    EXPECT_EQ(form->StatusLbl->text(),
              QStringLiteral("3 file(s) restored as they were at %1.")
                  .arg(QLocale().toString(DateTimeOf(At16(10, 30)), QLocale::ShortFormat)));
    ASSERT_TRUE(form->UndoBtn->isVisibleTo(form.get()));
    ASSERT_TRUE(form->UndoBtn->isEnabled());
    // Read again, the tree at the moment is the folder as it is now.
    EXPECT_EQ(Rows(*form->Model()),
              (std::vector<std::string>{"sub ", "a.txt Unchanged", "b.txt Unchanged",
                                        "c.txt Unchanged"}));

    form->UndoBtnClick();
    WaitForRestore(*form);
    EXPECT_EQ(Read("w/a.txt") + Read("w/b.txt") + Read("w/c.txt") + Read("w/e.txt") +
                  Read("w/sub/d.txt"),
              "a2b2-ed1");
    EXPECT_EQ(form->StatusLbl->text(), QStringLiteral("The restore is undone."));
    EXPECT_FALSE(form->UndoBtn->isVisibleTo(form.get()));
}

// A restore that stops says how far it got, where and why, and that the undo still
// puts the folder back.
TEST_F(FolderTimeFrmTest, RestoreThatStopsSaysHowFarItGot) {
    auto form = Open();
    form->ChooseMoment(At16(10, 30));
    const test::TMount readOnly = test::TMount::ReadOnly(FTree.Path("w"));
    if (!readOnly.Ok())
        GTEST_SKIP() << "no read-only bind mount here";
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    form->RestoreFolderBtn->click();
    WaitForRestore(*form);
    ASSERT_EQ(TMessageBox::Shown().size(), 2u);
    const QString said = TMessageBox::Shown()[1].Text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("The restore stopped before it changed a file:\n")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Read-only file system"))) << said.toStdString();
    EXPECT_TRUE(said.contains(Q(FTree.Path("w/")))) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("\"Undo the restore\" puts the folder back as it "
                                             "was before.")));
    EXPECT_TRUE(form->UndoBtn->isVisibleTo(form.get()));
}

// Only the selection goes back; a copy of the moment goes elsewhere, into a new
// folder when the one chosen holds something.
TEST_F(FolderTimeFrmTest, RestoreSelectedAndSaveACopy) {
    auto form = Open();
    form->ChooseMoment(At16(10, 30));
    form->FilesTree->setCurrentIndex(form->Model()->IndexOf("b.txt"));
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    form->RestoreSelectedBtn->click();
    WaitForRestore(*form);
    EXPECT_EQ(Read("w/a.txt") + Read("w/b.txt"), "a2b1");
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_TRUE(TMessageBox::Shown()[0].Text.startsWith(
        QStringLiteral("Restore the 1 selected item(s) as they were at")));

    const std::string copy = FTree.Folder("copy");
    TFileDialog::SetNextAnswer(Q(copy));
    form->SaveCopyBtn->click();
    WaitForRestore(*form);
    EXPECT_EQ(TTempTree::Names(copy), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "sub"}));
    EXPECT_EQ(TTempTree::Read(copy + "/a.txt") + TTempTree::Read(copy + "/sub/d.txt"), "a1d1");
    TFileDialog::SetNextAnswer(Q(copy));
    form->SaveCopyBtn->click();
    WaitForRestore(*form);
    EXPECT_EQ(TTempTree::Read(copy + "/w as it was at 2026-12-16 10-30-00/c.txt"), "c1");
    EXPECT_FALSE(form->UndoBtn->isVisibleTo(form.get()));
}

// The moment shown opens read-only in the file manager, and its mount goes with the
// window.
TEST_F(FolderTimeFrmTest, MomentOpensInTheFileManager) {
    test::FindHistoryProgram(TARNEL_HISTORY_PROGRAM);
    if (const std::optional<std::string> why = TMomentMount::WhyNot(FindProgram(KHistoryProgram)))
        GTEST_SKIP() << *why;
    TShell::Intercept(true);
    TShell::ClearRequests();
    auto form = Open();
    form->ChooseMoment(At16(10, 30));
    ASSERT_TRUE(form->OpenMomentBtn->isEnabled());
    form->OpenMomentBtn->click();
    ASSERT_EQ(TShell::Requests().size(), 1);
    const QString request = TShell::Requests().front();
    ASSERT_TRUE(request.startsWith(QStringLiteral("explore ")));
    const std::string point = request.mid(8).toStdString();
    EXPECT_TRUE(point.ends_with("w 2026-12-16T10:30:00")) << point;
    EXPECT_EQ(TTempTree::Read(point + "/a.txt") + TTempTree::Read(point + "/c.txt") +
                  TTempTree::Read(point + "/sub/d.txt"),
              "a1c1d1");
    EXPECT_FALSE(std::filesystem::exists(point + "/e.txt"));
    form.reset();
    EXPECT_FALSE(std::filesystem::exists(point + "/a.txt"));
    TShell::Intercept(false);
}

// Compare with now opens the History View comparing the version with the working
// copy; there is nothing to compare for a file deleted or added since.
TEST_F(FolderTimeFrmTest, CompareWithNow) {
    auto form = Open();
    form->ChooseMoment(At16(10, 30));
    for (const char* file : {"c.txt", "e.txt", "sub/d.txt"}) {
        form->FilesTree->setCurrentIndex(form->Model()->IndexOf(file));
        EXPECT_FALSE(form->CompareBtn->isEnabled()) << file;
    }
    form->FilesTree->setCurrentIndex(form->Model()->IndexOf("a.txt"));
    ASSERT_TRUE(form->CompareBtn->isEnabled());
    form->CompareBtn->click();
    const auto views = form->findChildren<TMainForm*>();
    ASSERT_EQ(views.size(), 1);
    EXPECT_TRUE(views.front()->CompareBtn->isChecked());
    EXPECT_TRUE(QTest::qWaitFor([&] { return views.front()->Diff() != nullptr; }, KWaitMs));
}

// A restore that stamps thousands of files at once leaves the other days in sight: on
// the bars' scale one revision stands a fifth as high as the most, and each bar's
// tooltip gives its count.
TEST(TimelineBarTest, EveryDayStaysInSightBesideAHugeOne) {
    const test::TGuiSeams seams{QStringLiteral("Tarnel History View")};
    const test::TTimeZone zone{"UTC"};
    const TMoment day = 24 * 3600;
    const TMoment restore = At16(12, 0), lonely = restore - 3 * day;
    std::vector<TMoment> revisions{lonely};
    revisions.insert(revisions.end(), 14751, restore);
    TTimelineBar bar;
    bar.resize(200, 100); // narrow enough for a bar a day
    bar.SetTimes(revisions, {lonely, restore}, restore + 3600);
    bar.SetMoment(restore);
    ASSERT_EQ(bar.BucketSeconds(), day);
    const QImage image = bar.grab().toImage();
    const QColor colour = bar.palette().color(QPalette::Highlight);
    // The bar's pixels in the colour of the bars, in the column of a moment.
    const auto barHeight = [&](TMoment moment) {
        const int x = static_cast<int>(static_cast<double>(moment - bar.From()) * image.width() /
                                       static_cast<double>(bar.To() - bar.From()));
        int height = 0;
        for (int y = 0; y < image.height(); ++y)
            height += image.pixelColor(x, y) == colour ? 1 : 0;
        return height;
    };
    // Beside the marker, which stands at the restore.
    const int most = barHeight(restore - 3 * 3600), least = barHeight(lonely + 3 * 3600);
    ASSERT_GT(most, 10);
    EXPECT_GE(least * 5, most - 2) << least << " against " << most;

    const double x = static_cast<double>(restore - bar.From()) * bar.width() /
                     static_cast<double>(bar.To() - bar.From());
    QHelpEvent help(QEvent::ToolTip, QPoint(static_cast<int>(x), 10),
                    bar.mapToGlobal(QPoint(static_cast<int>(x), 10)));
    QApplication::sendEvent(&bar, &help);
    EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("14751 revision")))
        << QToolTip::text().toStdString();
}

TEST(FolderTimeCommandLineTest, SwitchesAndPath) {
    struct TCase {
        QStringList Arguments;
        QString Path;
        bool Deleted;
    };
    const TCase cases[] = {
        {{QStringLiteral("/w")}, QStringLiteral("/w"), false},
        {{QStringLiteral("--deleted"), QStringLiteral("/w")}, QStringLiteral("/w"), true},
        {{QStringLiteral("--"), QStringLiteral("--deleted")}, QStringLiteral("--deleted"), false},
        {{QStringLiteral("\"/a b\"")}, QStringLiteral("/a b"), false},
        {{}, QString(), false},
    };
    for (const TCase& c : cases) {
        const TCommandLine line = ReadCommandLine(c.Arguments);
        EXPECT_EQ(line.Path, c.Path) << c.Arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(line.Deleted, c.Deleted) << c.Arguments.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
} // namespace tarnel::view
