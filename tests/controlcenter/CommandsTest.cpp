// The window's commands, keys, tray and placement, driven through the seams.
#include "capture/Notificator.h"
#include "capture/Processor.h"
#include "controlcenter/Config.h"
#include "controlcenter/DeleteConfirmDlg.h"
#include "controlcenter/MainFrm.h"
#include "platform/Autostart.h"
#include "platform/Settings.h"
#include "platform/gui/Application.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FolderDialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Shell.h"
#include "platform/gui/TrayIcon.h"
#include "tests/GuiSeams.h"
#include "tests/MenuKeys.h"
#include "tests/TempTree.h"
#include "translations/Translations.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

namespace tarnel {
namespace {

using test::TTempTree;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

class CommandsTest : public ::testing::Test {
protected:
    test::TGuiSeams FSeams{QStringLiteral("Tarnel")};
    void SetUp() override {
        QFile::remove(TMainForm::FoldersFileName());
        QFile::remove(TAutostart(QStringLiteral("tarnel.desktop")).FileName());
    }
    void TearDown() override { TTrayIcon::SetAvailableForTests(std::nullopt); }

    // A window over folders.dat holding `lines`.
    std::unique_ptr<TMainForm> Open(const std::string& lines = {}) {
        // Empty lines leave the file as it is: a second Open() in the same test sees what the
        // previous window saved. Each line is a path, "=" and a flag, where 0 means controlled and
        // 1 paused, ended by "\r\n".
        if (!lines.empty()) {
            QFile file(TMainForm::FoldersFileName());
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // The QFile is closed, and its buffer written out, at the end of this block, before
            // the window below reads the file.
            file.write(lines.data(), static_cast<qint64>(lines.size()));
        }
        // Windows opened in one test share FSettings, which is how a stored placement, sort order
        // or remembered answer reaches the next one.
        return std::make_unique<TMainForm>(FSettings);
    }
    // A missing file reads as "(none)" and an empty one as "". The tests need the difference: they
    // remove the file first and then learn from its return whether a command saved, even when the
    // list it saved was empty.
    static std::string FoldersDat() {
        const QString name = TMainForm::FoldersFileName();
        return QFile::exists(name) ? TTempTree::Read(name.toStdString()) : "(none)";
    }
    // The row counts in the order shown, which is sorted and may differ from the order of the
    // lines given to Open.
    static void Select(TMainForm& form, int row) {
        form.FoldersList->setCurrentItem(form.FoldersList->topLevelItem(row));
    }
    static QString SelectedText(const TMainForm& form) {
        const auto selected = form.FoldersList->selectedItems();
        return selected.isEmpty() ? QString() : selected.front()->text(0);
    }
    static void Key(TMainForm& form, Qt::Key key) { QTest::keyClick(form.FoldersList, key); }

    TTempTree FTree;
    // Built from paths in FTree, so it has to be declared after it: members are initialised in the
    // order of declaration.
    TSettingsStore FSettings{Q(FTree.Path("user.ini")), Q(FTree.Path("machine.ini"))};
};

TEST_F(CommandsTest, SelectionEnablesTheCommands) {
    const std::string there = FTree.Folder("there");
    // Sorted by path, "gone" comes before "there", so the rows are the reverse of these lines. The
    // folder "gone" is never created.
    auto form = Open(there + "=0\r\n" + FTree.Path("gone") + "=1\r\n");
    // Four buttons first, then the menu items of the same commands in the same order, so places n
    // and n + 4 belong together.
    const auto enabled = [&] {
        return std::vector<bool>{form->EditBtn->isEnabled(),    form->DeleteBtn->isEnabled(),
                                 form->ControlBtn->isEnabled(), form->ShowBtn->isEnabled(),
                                 form->EditMnu->isEnabled(),    form->DeleteMnu->isEnabled(),
                                 form->ControlMnu->isEnabled(), form->ShowMnu->isEnabled()};
    };
    EXPECT_EQ(enabled(), std::vector<bool>(8, false));
    EXPECT_TRUE(form->AddBtn->isEnabled() && form->AddMnu->isEnabled());

    Select(*form, 1); // "there": controlled and on disk
    EXPECT_EQ(enabled(), std::vector<bool>(8, true));
    EXPECT_TRUE(form->ControlBtn->isChecked());
    EXPECT_TRUE(form->ControlMnu->isChecked());

    Select(*form, 0); // "gone": not controlled, not on disk
    // The fourth value is the Show button, which goes grey for a folder that is not on disk. Its
    // menu item in the eighth place stays enabled, the one point where the two halves differ.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false, true, true, true, true}));
    EXPECT_FALSE(form->ControlBtn->isChecked());
    EXPECT_FALSE(form->ControlMnu->isChecked());

    form->FoldersList->clearSelection();
    EXPECT_EQ(enabled(), std::vector<bool>(8, false));
}

TEST_F(CommandsTest, AddCapturesTheNewFolderAtOnce) {
    FTree.Write("new/a.txt", "a");
    auto form = Open();
    TFolderDialog::SetNextAnswer(std::nullopt);
    form->AddBtnClick();
    EXPECT_EQ(FoldersDat(), "(none)");
    EXPECT_EQ(TFolderDialog::LastStartFolder(), QDir::homePath());
    TFolderDialog::SetNextAnswer(Q(FTree.Path("not-there")));
    form->AddBtnClick();
    EXPECT_EQ(form->FoldersList->topLevelItemCount(), 0);

    EXPECT_TRUE(form->EmptyListLbl->isVisibleTo(form.get()));
    EXPECT_EQ(form->EmptyListLbl->text(), QStringLiteral("Add a folder to keep its revisions"));
    TFolderDialog::SetNextAnswer(Q(FTree.Path("new")));
    form->AddBtnClick();
    EXPECT_EQ(FoldersDat(), FTree.Path("new") + "=0\r\n");
    // The capture runs beside the window, which shows it busy.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return TTempTree::Names(FTree.Path("new/__history")).size() == 1; }, 5000));
    // Selected, so Edit and Delete apply to it; the hint of an empty list is gone.
    EXPECT_EQ(SelectedText(*form), Q(FTree.Path("new")));
    EXPECT_TRUE(form->EditBtn->isEnabled());
    EXPECT_FALSE(form->EmptyListLbl->isVisibleTo(form.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->TrayIcon().PictureIndex() == 1; }, 5000));
    // The same folder again is refused with a word; the dialog starts where it was left.
    Key(*form, Qt::Key_Insert);
    EXPECT_EQ(TFolderDialog::LastStartFolder(), Q(FTree.Path("new")));
    TMessageBox::ClearShown();
    TFolderDialog::SetNextAnswer(Q(FTree.Path("new")));
    form->AddMnu->trigger();
    EXPECT_EQ(FoldersDat(), FTree.Path("new") + "=0\r\n");
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Text,
              QStringLiteral("\"%1\" is already in the list.").arg(Q(FTree.Path("new"))));
}

TEST_F(CommandsTest, EditMovesTheEntryAndCancelStillSaves) {
    const std::string a = FTree.Folder("a"), m = FTree.Folder("m"), z = FTree.Folder("z");
    auto form = Open(a + "=1\r\n" + m + "=0\r\n");
    // The double click further down needs a window that is laid out and on the screen, for the
    // row's rectangle to be valid.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Without a selection Enter and Edit do nothing.
    TFolderDialog::SetNextAnswer(Q(z));
    Key(*form, Qt::Key_Return);
    form->EditBtnClick();
    // The answer is still waiting, which proves that neither the key nor the button opened a
    // dialog.
    EXPECT_EQ(TFolderDialog::PendingAnswers(), 1);
    // Switching the interception off and on drops the unused answer. Left in the queue, it would
    // go to the dialog that the Return key opens below, which is meant to be cancelled.
    TFolderDialog::Intercept(false);
    TFolderDialog::Intercept(true);

    Select(*form, 0);
    TFolderDialog::SetNextAnswer(std::nullopt);
    // With the file gone, its return after the cancelled dialog shows that Edit saves the list in
    // that case too.
    QFile::remove(TMainForm::FoldersFileName());
    Key(*form, Qt::Key_Return);
    EXPECT_EQ(TFolderDialog::LastStartFolder(), Q(a));
    EXPECT_EQ(FoldersDat(), a + "=1\r\n" + m + "=0\r\n");

    TFolderDialog::SetNextAnswer(Q(z));
    // A real double click: the first click, then the second one.
    QWidget* viewport = form->FoldersList->viewport();
    const QPoint at =
        form->FoldersList->visualItemRect(form->FoldersList->topLevelItem(0)).center();
    // visualItemRect gives coordinates of the viewport, so the clicks go to the viewport and not
    // to the list around it.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    EXPECT_EQ(TFolderDialog::PendingAnswers(), 0);
    // The entry keeps its paused flag while its path changes from a to z, and it moves behind m.
    // The selection is expected to follow it to the new row.
    EXPECT_EQ(FoldersDat(), m + "=0\r\n" + z + "=1\r\n");
    EXPECT_EQ(SelectedText(*form), Q(z));
}

TEST_F(CommandsTest, DeleteAsksAndRemovesOnlyOnYes) {
    const std::string a = FTree.Folder("a");
    auto form = Open(a + "=0\r\n");
    form->DeleteBtnClick(); // no selection: no question
    // The last question is kept in static state and may come from an earlier test. Comparing it
    // with this test's own folder tells an old question from a new one.
    EXPECT_FALSE(LastDeleteQuestion().has_value() && *LastDeleteQuestion() == Q(a));
    Select(*form, 0);
    for (int answer : {TDeleteConfirmDlg::No, TDeleteConfirmDlg::Cancel}) {
        // Removed anew in each round, so that "(none)" afterwards proves that a refused deletion
        // does not even rewrite the file.
        QFile::remove(TMainForm::FoldersFileName());
        SetNextDeleteAnswer(answer, false);
        form->DeleteBtnClick();
        EXPECT_EQ(LastDeleteQuestion(), Q(a));
        EXPECT_EQ(form->FoldersList->topLevelItemCount(), 1);
        EXPECT_EQ(FoldersDat(), "(none)");
    }
    SetNextDeleteAnswer(TDeleteConfirmDlg::Yes, false);
    Key(*form, Qt::Key_Delete);
    EXPECT_EQ(form->FoldersList->topLevelItemCount(), 0);
    // The file has been written again and is empty, which FoldersDat tells apart from a missing
    // one.
    EXPECT_EQ(FoldersDat(), "");
    EXPECT_FALSE(form->EditBtn->isEnabled() || form->DeleteMnu->isEnabled() ||
                 form->ControlBtn->isEnabled() || form->ShowMnu->isEnabled());
}

TEST_F(CommandsTest, DeleteWithHistoryMovesItToTheTrash) {
    FTree.Write("a/doc.txt", "doc");
    FTree.Write("a/sub/more.txt", "more");
    // Makes the history folders directly and without a window: one in a, another in a/sub.
    TProcessor().ProcessFolder(FTree.Path("a"));
    auto form = Open(FTree.Path("a") + "=0\r\n");
    Select(*form, 0);
    // The second argument stands for the choice to delete the history along with the entry.
    SetNextDeleteAnswer(TDeleteConfirmDlg::Yes, true);
    form->DeleteBtnClick();
    EXPECT_FALSE(std::filesystem::exists(FTree.Path("a/__history")));
    EXPECT_FALSE(std::filesystem::exists(FTree.Path("a/sub/__history")));
    // The revisions go, the user's own files stay. The count of 2 in the status bar is a/__history
    // and a/sub/__history.
    EXPECT_EQ(TTempTree::Read(FTree.Path("a/sub/more.txt")), "more");
    EXPECT_TRUE(TMessageBox::Shown().empty());
    EXPECT_EQ(form->statusBar()->currentMessage(),
              QStringLiteral("2 history folder(s) moved to the Trash."));
}

// A folder inside a controlled one: adding it says what that changes; deleting it
// leaves the history the outer folder still uses, and deleting the outer one with its
// history leaves the inner one's.
TEST_F(CommandsTest, FolderInsideAControlledOneKeepsTheHistoryItShares) {
    FTree.Write("docs/a.txt", "a");
    FTree.Write("docs/notes/n.txt", "n");
    TProcessor().ProcessFolder(FTree.Path("docs"));
    auto form = Open(FTree.Path("docs") + "=0\r\n");
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        TMessageBox::ClearShown();
        TFolderDialog::SetNextAnswer(Q(FTree.Path("docs/notes")));
        TMessageBox::SetNextAnswer(answer);
        form->AddBtnClick();
        ASSERT_EQ(TMessageBox::Shown().size(), 1u);
        EXPECT_TRUE(TMessageBox::Shown()[0].Text.startsWith(
            QStringLiteral("\"%1\" is already controlled as part of \"%2\".")
                .arg(Q(FTree.Path("docs/notes")), Q(FTree.Path("docs")))));
        EXPECT_EQ(form->FoldersList->topLevelItemCount(), answer == QMessageBox::Yes ? 2 : 1);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Notificator()->Busy(); }, 10000));

    Select(*form, 1); // docs/notes
    SetNextDeleteAnswer(TDeleteConfirmDlg::Yes, true);
    form->DeleteBtnClick();
    EXPECT_TRUE(std::filesystem::exists(FTree.Path("docs/notes/__history")));

    TFolderDialog::SetNextAnswer(Q(FTree.Path("docs/notes")));
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    form->AddBtnClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Notificator()->Busy(); }, 10000));
    Select(*form, 0); // docs
    SetNextDeleteAnswer(TDeleteConfirmDlg::Yes, true);
    form->DeleteBtnClick();
    EXPECT_FALSE(std::filesystem::exists(FTree.Path("docs/__history")));
    EXPECT_TRUE(std::filesystem::exists(FTree.Path("docs/notes/__history")));
}

// The list sorts by a clicked column; the widths and the order come back.
TEST_F(CommandsTest, ColumnsSortAndAreStored) {
    TTrayIcon::SetAvailableForTests(true);
    const std::string a = FTree.Folder("a"), b = FTree.Folder("b");
    {
        auto form = Open(a + "=1\r\n" + b + "=0\r\n");
        form->show();
        EXPECT_EQ(form->FoldersList->topLevelItem(0)->text(0), Q(a));
        form->FoldersList->sortByColumn(1, Qt::DescendingOrder); // "Watching" before "Paused"
        EXPECT_EQ(form->FoldersList->topLevelItem(0)->text(0), Q(b));
        // Leaving through Exit stores the sort order in FSettings, from where the second window
        // takes it.
        form->ExitMnuClick();
    }
    // The lines are written again with a first, so b at the top can only come from the stored
    // sorting and not from the file.
    auto form = Open(a + "=1\r\n" + b + "=0\r\n");
    form->show();
    EXPECT_EQ(form->FoldersList->sortColumn(), 1);
    EXPECT_EQ(form->FoldersList->topLevelItem(0)->text(0), Q(b));
}

// F1 shows how Tarnel works.
TEST_F(CommandsTest, HelpTellsHowTarnelWorks) {
    auto form = Open();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_TRUE(form->FoldersList->hasFocus()); // where the keys of a new user go
    TMessageBox::ClearShown();
    QTest::keyClick(form->FoldersList, Qt::Key_F1);
    ASSERT_EQ(TMessageBox::Shown().size(), 1U);
    EXPECT_EQ(TMessageBox::Shown()[0].Title, QStringLiteral("Tarnel Help"));
    EXPECT_TRUE(TMessageBox::Shown()[0].Text.contains(QStringLiteral("__history")));
}

// Every command of the menus can be chosen from the keyboard by its access key.
TEST_F(CommandsTest, EveryMenuCommandHasItsOwnAccessKey) {
    auto form = Open("");
    // mnemonic is empty for a text without "&" and a letter. For the items inside each menu,
    // AccessKeyFaults returns what is wrong, and an empty list is a pass.
    for (const QAction* top : form->menuBar()->actions()) {
        EXPECT_FALSE(QKeySequence::mnemonic(top->text()).isEmpty()) << top->text().toStdString();
        EXPECT_EQ(test::AccessKeyFaults(*top->menu()), QStringList());
    }
    EXPECT_EQ(test::AccessKeyFaults(*form->TrayPopup), QStringList());
}

TEST_F(CommandsTest, ControlFromButtonMenuAndSpaceAgree) {
    const std::string a = FTree.Folder("a");
    // The ways to switch the control of a folder. Each runs through the same checks, so a way that
    // changed the file but left the button or the menu mark behind would be noticed.
    const std::function<void(TMainForm&)> ways[] = {
        [](TMainForm& f) { QTest::mouseClick(f.ControlBtn, Qt::LeftButton); },
        [](TMainForm& f) { f.ControlMnu->trigger(); },
        [](TMainForm& f) { QTest::keyClick(f.FoldersList, Qt::Key_Space); },
        // A screen reader toggles the button through the accessibility bus.
        [](TMainForm& f) {
            QAccessible::queryAccessibleInterface(f.ControlBtn)
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::toggleAction());
        },
    };
    for (const auto& way : ways) {
        // Writes the flag back to 0 and starts with a new window, so no way depends on what the
        // one before it left.
        auto form = Open(a + "=0\r\n");
        form->show();
        Select(*form, 0);
        way(*form);
        // The first switch pauses the folder: the flag becomes 1 and both marks go off. The second
        // must bring back exactly the first state.
        EXPECT_EQ(FoldersDat(), a + "=1\r\n");
        EXPECT_FALSE(form->ControlBtn->isChecked());
        EXPECT_FALSE(form->ControlMnu->isChecked());
        way(*form);
        EXPECT_EQ(FoldersDat(), a + "=0\r\n");
        EXPECT_TRUE(form->ControlBtn->isChecked());
        EXPECT_TRUE(form->ControlMnu->isChecked());
    }
}

TEST_F(CommandsTest, BrowseOpensTheFolder) {
    const std::string a = FTree.Folder("a");
    auto form = Open(a + "=0\r\n");
    // Nothing is selected yet, so the shell must not be asked at all.
    form->ShowBtnClick();
    EXPECT_TRUE(TShell::Requests().isEmpty());
    Select(*form, 0);
    form->ShowMnu->trigger();
    EXPECT_EQ(TShell::Requests(), QStringList{QStringLiteral("explore ") + Q(a)});
    EXPECT_TRUE(TMessageBox::Shown().empty());
    // Without a file manager the user is told so.
    TShell::SetOpenResult(TShell::TOpenResult::NoAssociation);
    form->ShowMnu->trigger();
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Text,
              QStringLiteral("No file manager is installed to show \"%1\".").arg(Q(a)));
    // A file manager that fails says why.
    TShell::SetOpenResult(TShell::TOpenResult::Failed, QStringLiteral("it crashed"));
    form->ShowMnu->trigger();
    // The list of messages has not been cleared since the previous failure, so the new one is the
    // second, at index 1.
    ASSERT_EQ(TMessageBox::Shown().size(), 2u);
    EXPECT_EQ(TMessageBox::Shown()[1].Text,
              QStringLiteral("\"%1\" could not be shown:\nit crashed").arg(Q(a)));
}

// The History View is reached from the folders menu, the tray and a folder's own
// menu: on a file chosen in the selected folder, on the folder as it was at any
// moment, or on the folder's deleted files.
TEST_F(CommandsTest, HistoryViewIsReachedFromTheMenus) {
    const std::string a = FTree.Folder("a");
    const std::string file = FTree.Write("a/report.txt", "r");
    auto form = Open(a + "=0\r\n");
    EXPECT_FALSE(form->DeletedFilesMnu->isEnabled());
    EXPECT_FALSE(form->BrowseBackMnu->isEnabled());
    for (QAction* action : {form->ShowHistoryMnu, form->BrowseBackMnu, form->DeletedFilesMnu})
        EXPECT_TRUE(form->TrayPopup->actions().contains(action));
    for (QAction* action : {form->BrowseBackMnu, form->DeletedFilesMnu, form->EditMnu})
        EXPECT_TRUE(form->FolderPopup->actions().contains(action));
    Select(*form, 0);
    TFileDialog::SetNextAnswer(Q(file));
    form->ShowHistoryMnu->trigger();
    EXPECT_EQ(TFileDialog::LastSuggestion(), Q(a));
    TFileDialog::SetNextAnswer(std::nullopt);
    form->ShowHistoryMnu->trigger();
    form->BrowseBackMnu->trigger();
    form->DeletedFilesMnu->trigger();
    EXPECT_EQ(TShell::Requests(),
              (QStringList{QStringLiteral("history ") + Q(file), QStringLiteral("history ") + Q(a),
                           QStringLiteral("deleted ") + Q(a)}));
    // The folder's menu opens on the folder under the pointer, or the keyboard's.
    form->FoldersList->clearSelection();
    const QRect row = form->FoldersList->visualItemRect(form->FoldersList->topLevelItem(0));
    emit form->FoldersList->customContextMenuRequested(row.center());
    EXPECT_TRUE(form->FolderPopup->isVisible());
    EXPECT_TRUE(form->BrowseBackMnu->isEnabled());
    form->FolderPopup->hide();
}

TEST_F(CommandsTest, AutostartFollowsTheProgramPath) {
    TAutostart autostart(QStringLiteral("tarnel.desktop"));
    {
        auto form = Open();
        EXPECT_EQ(form->LoadAtStartupMnu->text(), QStringLiteral("Start at &login"));
        EXPECT_FALSE(form->LoadAtStartupMnu->isChecked());
        form->LoadAtStartupMnu->trigger();
        // The entry records the running executable, here the test program itself. The window
        // compares against that path to decide on the mark.
        EXPECT_EQ(autostart.ReadPath(), QCoreApplication::applicationFilePath());
    }
    // A new window reads the mark from the entry on disk, not from the window that set it.
    EXPECT_TRUE(Open()->LoadAtStartupMnu->isChecked());
    // The program has moved since: the mark is off until switched on again.
    autostart.WritePath(QStringLiteral("Tarnel"), QStringLiteral("/old/place/tarnel"));
    auto form = Open();
    EXPECT_FALSE(form->LoadAtStartupMnu->isChecked());
    // Switching on overwrites the old path and does not merely accept that an entry exists.
    // Switching off below deletes the file.
    form->LoadAtStartupMnu->trigger();
    EXPECT_EQ(autostart.ReadPath(), QCoreApplication::applicationFilePath());
    form->LoadAtStartupMnu->trigger();
    EXPECT_FALSE(QFile::exists(autostart.FileName()));
    // Switching off an entry that is already gone is reported; the mark stays off.
    form->LoadAtStartupMnu->setChecked(true);
    // setChecked alone does not emit triggered, so no entry was written and the mark is on without
    // a file. This trigger turns the mark off and makes the window remove an entry that is not
    // there.
    form->LoadAtStartupMnu->trigger();
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Title, QStringLiteral("Tarnel"));
    EXPECT_FALSE(form->LoadAtStartupMnu->isChecked());
}

TEST_F(CommandsTest, BusyPictureLastsFromTheFirstCapture) {
    auto form = Open();
    form->TrayTimerTimer();
    EXPECT_EQ(form->TrayIcon().PictureIndex(), 0);
    form->ShowActivity();
    EXPECT_EQ(form->TrayIcon().PictureIndex(), 1);
    // Not restarted by a second capture once some of its time has gone.
    const int started = form->TrayTimer->remainingTime();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->TrayTimer->remainingTime() < started - 500; }, 5000));
    const int left = form->TrayTimer->remainingTime();
    form->ShowActivity();
    EXPECT_LE(form->TrayTimer->remainingTime(), left);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->TrayIcon().PictureIndex() == 0; }, 5000));
    EXPECT_FALSE(form->TrayTimer->isActive());
}

// A capture longer than three seconds keeps the busy picture until it has ended, and
// three seconds more.
TEST_F(CommandsTest, BusyPictureLastsUntilTheCaptureEnds) {
    auto form = Open();
    std::atomic<bool> release = false;
    form->Notificator()->Processor().AfterFile = [&release] {
        while (!release)
            QThread::msleep(5);
    };
    FTree.Write("slow/a.txt", "x");
    form->Notificator()->CaptureFolder(FTree.Path("slow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->TrayIcon().PictureIndex() == 1; }, 5000));
    form->TrayTimerTimer(); // three seconds are up while the capture runs
    EXPECT_EQ(form->TrayIcon().PictureIndex(), 1);
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Notificator()->Busy(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->TrayTimer->isActive(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->TrayIcon().PictureIndex() == 0; }, 5000));
}

// Lines of folders.dat that name no folder are left out and said once, and the file
// keeps them until the list is changed.
TEST_F(CommandsTest, ListLinesThatAreNoFolderAreLeftOutAndSaid) {
    ASSERT_TRUE(InstallTranslations(QLocale::English)); // "3 lines", not "3 line(s)"
    TTrayIcon::SetAvailableForTests(true);
    const std::string a = FTree.Folder("a");
    const std::string lines = a + "=0\r\n=0\r\n\x01\x02junk\r\n" + a + "=1\r\n";
    auto form = Open(lines);
    ASSERT_EQ(form->FoldersList->topLevelItemCount(), 1);
    EXPECT_EQ(form->FoldersList->topLevelItem(0)->text(0), Q(a));
    const QString said =
        QStringLiteral("3 lines of folders.dat could not be read and are left out.");
    EXPECT_EQ(form->statusBar()->currentMessage(), said);
    ASSERT_TRUE(form->TrayIcon().LastBalloon().has_value());
    EXPECT_EQ(form->TrayIcon().LastBalloon()->Text, said);
    EXPECT_EQ(form->TrayIcon().BalloonCount(), 1);
    EXPECT_TRUE(TMessageBox::Shown().empty());
    EXPECT_EQ(FoldersDat(), lines);
}

// A folder whose revisions cannot be saved says so in its State (and the tray says it
// once), not in a box, until a capture of it succeeds again.
TEST_F(CommandsTest, AFolderThatCannotBeSavedSaysItInItsState) {
    TTrayIcon::SetAvailableForTests(true);
    const std::string folder = FTree.Folder("w");
    FTree.Write("w/__history", "a file where the history folder goes");
    FTree.Write("w/a.txt", "a");
    auto form = Open(folder + "=0\r\n");
    QTreeWidgetItem* item = form->FoldersList->topLevelItem(0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return item->text(1).startsWith(QStringLiteral("Not saved: ")); }, 10000))
        << item->text(1).toStdString();
    FTree.Write("w/b.txt", "b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Notificator()->Settled(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Notificator()->Busy(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(item->text(1).startsWith(QStringLiteral("Not saved: ")));
    EXPECT_TRUE(item->toolTip(1).startsWith(item->text(1))); // the whole of it
    EXPECT_TRUE(TMessageBox::Shown().empty());
    EXPECT_EQ(form->TrayIcon().BalloonCount(), 1);
    ASSERT_TRUE(form->TrayIcon().LastBalloon().has_value());
    EXPECT_EQ(form->TrayIcon().LastBalloon()->Icon, QSystemTrayIcon::Warning);

    ASSERT_EQ(::unlink(FTree.Path("w/__history").c_str()), 0);
    FTree.Write("w/c.txt", "c");
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->text(1) == QStringLiteral("Watching"); }, 10000))
        << item->text(1).toStdString();
    EXPECT_TRUE(TMessageBox::Shown().empty());
}

TEST_F(CommandsTest, CloseBoxHidesToTheTrayWithABalloon) {
    TTrayIcon::SetAvailableForTests(true);
    auto form = Open();
    form->show();
    // close returns false because the window refuses the close event and hides itself instead,
    // which keeps the program running.
    EXPECT_FALSE(form->close());
    EXPECT_FALSE(form->isVisible());
    const auto& balloon = form->TrayIcon().LastBalloon();
    ASSERT_TRUE(balloon.has_value());
    EXPECT_EQ(balloon->Title, QStringLiteral("Tarnel"));
    EXPECT_EQ(balloon->Text,
              QStringLiteral("Tarnel is still running. Click this icon to show the window again; "
                             "right-click it and choose \"Exit\" to stop controlling files and "
                             "quit."));
    EXPECT_EQ(balloon->TimeoutMs, 10000);
    EXPECT_EQ(balloon->Icon, QSystemTrayIcon::Information);
    // Told once a session.
    form->show();
    // The second close hides the window again, but the balloon count stays at 1.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(form->TrayIcon().BalloonCount(), 1);
    // The tray menu's default item brings the window back; minimising hides it again.
    ASSERT_NE(form->TrayPopup->defaultAction(), nullptr);
    EXPECT_EQ(form->TrayPopup->defaultAction()->text(),
              QStringLiteral("&Show Tarnel Control Center"));
    form->TrayPopup->defaultAction()->trigger();
    EXPECT_TRUE(form->isVisible());
    form->MinimizeMnuClick();
    EXPECT_FALSE(form->isVisible());
    form->TrayIconClick();
    // The window manager can minimise the window without the menu command. The window learns of
    // this through an event, so hiding is awaited here and not checked at once.
    form->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }));
    form->WMRestore();
    EXPECT_TRUE(form->isVisible());
    // Restoring has to clear the minimised state as well, or the window would be visible in name
    // and still be out of sight.
    EXPECT_FALSE(form->isMinimized());
}

// Without a notification area the window shows at the start, and closing it asks
// whether to keep running out of sight or to quit; the answer may be kept.
TEST_F(CommandsTest, WithoutATrayClosingAsksAndMayRemember) {
    TTrayIcon::SetAvailableForTests(false);
    // Each row gives the button pressed, whether the answer is to be remembered, whether the
    // window is still visible afterwards, and the text then stored. Yes keeps the program running
    // out of sight, No quits, and Cancel leaves the window open.
    const struct {
        QMessageBox::StandardButton Answer;
        bool Remember;
        bool Visible;
        QString Kept;
    } cases[] = {
        {QMessageBox::Cancel, false, true, QString()},
        {QMessageBox::Yes, false, false, QString()},
        {QMessageBox::Yes, true, false, QStringLiteral("keep")},
        {QMessageBox::No, true, false, QStringLiteral("quit")},
    };
    const auto kept = [this] {
        return FSettings.ReadOr(TSettingsRoot::User, config::KCloseWithoutTray);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer);
        // FSettings lasts through the whole loop. An answer kept by the previous round would
        // suppress the question that this round counts.
        FSettings.Write(TSettingsRoot::User, config::KCloseWithoutTray, QString());
        auto form = Open();
        EXPECT_TRUE(form->ShowAtStartup());
        form->show();
        TMessageBox::ClearShown();
        // The queued button and the state of the check box belong to the same message box, so both
        // have to be set before close.
        TMessageBox::SetNextAnswer(c.Answer);
        TMessageBox::SetNextChecked(c.Remember);
        form->close();
        ASSERT_EQ(TMessageBox::Shown().size(), 1U);
        EXPECT_TRUE(TMessageBox::Shown()[0].Text.contains(QStringLiteral("background")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->isVisible() == c.Visible; }, 2000));
        EXPECT_EQ(kept(), c.Kept);
        // A balloon would need the tray icon that is missing here, so the question has to carry
        // the message.
        EXPECT_FALSE(form->TrayIcon().LastBalloon().has_value());
    }
    // Kept: the next close hides without a question.
    FSettings.Write(TSettingsRoot::User, config::KCloseWithoutTray, QStringLiteral("keep"));
    // The stored "keep" is read by a new window, so the choice holds beyond the window in which it
    // was made.
    auto form = Open();
    form->show();
    TMessageBox::ClearShown();
    form->close();
    EXPECT_TRUE(TMessageBox::Shown().empty());
    EXPECT_FALSE(form->isVisible());
}

// The idle tooltip says how many folders are watched and when the last revision came
// (tests read the texts without a catalogue, "(s)" and all).
TEST_F(CommandsTest, IdleTooltipTellsWhatIsWatched) {
    const std::string a = FTree.Folder("a");
    auto form = Open(a + "=1\r\n" + FTree.Folder("b") + "=0\r\n");
    EXPECT_EQ(form->TrayIcon().ToolTip(), QStringLiteral("Tarnel: 1 folder(s) watched"));
    FTree.Write("a/x.txt", "x");
    form->Notificator()->CaptureFolder(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Notificator()->Busy(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->TrayIcon().ToolTip().contains(QStringLiteral("last revision")); },
        5000));
    EXPECT_TRUE(form->TrayIcon().ToolTip().startsWith(
        QStringLiteral("Tarnel: 1 folder(s) watched, last revision ")));
}

TEST_F(CommandsTest, ExitStoresThePlacementAndItComesBack) {
    TTrayIcon::SetAvailableForTests(true);
    {
        auto form = Open();
        form->show();
        // Given as position and size but stored as left, top, right and bottom: 120 + 600 = 720
        // and 140 + 480 = 620, which makes "120,140,720,620".
        form->setGeometry(120, 140, 600, 480);
        form->ExitMnuClick();
        EXPECT_FALSE(form->isVisible());
    }
    const QString key = QStringLiteral("Control Center/MainForm");
    EXPECT_EQ(FSettings.ReadString(TSettingsRoot::User, key, QStringLiteral("NormPos")),
              QStringLiteral("120,140,720,620"));
    // Without a default, ReadString is expected to throw for a value that is not there, so this
    // checks that the values were written, whatever they hold.
    for (const char* name : {"FormVersion", "Flags", "PixelsPerInch", "MinMaxPos"})
        EXPECT_NO_THROW(FSettings.ReadString(TSettingsRoot::User, key, QLatin1String(name)));
    auto form = Open();
    form->show();
    EXPECT_EQ(form->geometry(), QRect(120, 140, 600, 480));
}

// A placement no screen can hold (a hand edit, a damaged file) comes back on the
// screens there are, at most their size.
TEST_F(CommandsTest, OversizedPlacementIsHeldToTheScreens) {
    TTrayIcon::SetAvailableForTests(true);
    {
        auto form = Open();
        form->show();
        // Stores a complete, valid placement first, so that the lines below damage nothing but the
        // position.
        form->ExitMnuClick();
    }
    const QString key = QStringLiteral("Control Center/MainForm");
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // The placement is also kept under a name with the screen's size, such as "NormPos(800x600)"
    // on a screen of 800 by 600.
    const QString suffix = QStringLiteral("(%1x%2)")
                               .arg(QGuiApplication::primaryScreen()->geometry().width())
                               .arg(QGuiApplication::primaryScreen()->geometry().height());
    // Both names are overwritten. If one kept its good value, the window could take that and the
    // test would pass without the limit being tried.
    for (const QString& name : {QStringLiteral("NormPos"), QStringLiteral("NormPos") + suffix})
        FSettings.WriteString(TSettingsRoot::User, key, name,
                              QStringLiteral("10,5,2000000000,2000000000"));
    auto form = Open();
    form->show();
    const QRect placed = form->geometry();
    // The test platform may add a frame of a few pixels round the placement.
    EXPECT_TRUE(desktop.contains(placed.topLeft())) << placed.x() << "," << placed.y();
    // The size is compared with the whole desktop, which spans the screens together, because the
    // window may be placed on any part of it.
    EXPECT_LE(placed.width(), desktop.width());
    EXPECT_LE(placed.height(), desktop.height());
}

TEST_F(CommandsTest, AboutNamesTheProgram) {
    auto form = Open();
    form->AboutMnu->trigger();
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Title, QStringLiteral("About Tarnel"));
    EXPECT_EQ(TMessageBox::Shown()[0].Icon, QMessageBox::Information);
    // The comparison stops after "1.0.0.", so the last part of the version can change without
    // touching this test.
    EXPECT_TRUE(TMessageBox::Shown()[0].Text.startsWith(
        QStringLiteral("Tarnel\nControl Center\n\nVersion 1.0.0.")));
    EXPECT_EQ(form->ExitMnu->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

TEST_F(CommandsTest, EveryControlHasAnAccessibleName) {
    auto form = Open();
    // The casts give the list one element type, since the controls are of different classes.
    // accessibleName returns the name set for screen readers, so a text on a button does not count
    // as one.
    for (QWidget* control :
         {static_cast<QWidget*>(form->FoldersList), static_cast<QWidget*>(form->AddBtn),
          static_cast<QWidget*>(form->EditBtn), static_cast<QWidget*>(form->DeleteBtn),
          static_cast<QWidget*>(form->ControlBtn), static_cast<QWidget*>(form->ShowBtn)})
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
}

} // namespace
} // namespace tarnel
