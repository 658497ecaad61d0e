#include "historyview/MainFrm.h"
#include "history/MomentMount.h"
#include "historyview/CaptionPanel.h"
#include "historyview/DeletedFilesDlg.h"
#include "historyview/FileNameEdit.h"
#include "historyview/FolderTimeFrm.h"
#include "historyview/PinDlg.h"
#include "historyview/RichEditFrm.h"
#include "platform/FileOps.h"
#include "platform/Programs.h"
#include "platform/Settings.h"
#include "platform/gui/Application.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Shell.h"
#include "revstore/Pins.h"
#include "tests/GuiSeams.h"
#include "tests/HistoryFixture.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QSplitter>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace tarnel::view {
namespace {

using test::TTempTree;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

class HistoryViewTest : public ::testing::Test {
protected:
    test::TGuiSeams FSeams{QStringLiteral("Tarnel History View")};

    // report.txt with `revisions` revisions, the newest last.
    std::string MakeFile(int revisions) { return MakeFile(FTree, revisions); }
    static std::string MakeFile(TTempTree& tree, int revisions) {
        const std::string file = tree.Write("w/report.txt", "working");
        tree.Folder("w/__history");
        const char* stamps[] = {"5A8F6B21", "5A8F7010", "5A9E0000", "5AA10000"};
        for (int i = 0; i < revisions; ++i)
            tree.Write(std::string("w/__history/report.txt.") + stamps[i],
                       "revision " + std::to_string(i));
        return file;
    }
    std::unique_ptr<TMainForm> Open(const std::string& file) {
        return std::make_unique<TMainForm>(FSettings, QStringList{Q(file)});
    }
    static void Activate(TMainForm& form) {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    static int Selected(const QTreeWidget* list) {
        const auto items = list->selectedItems();
        return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.front());
    }
    // Selects an entry of the left list, the one the actions work on until the right
    // list takes the focus.
    static void Choose(TMainForm& form, int row) {
        form.LeftList->setCurrentItem(form.LeftList->topLevelItem(row));
    }
    static std::vector<bool> Buttons(const TMainForm& form) {
        return {form.RevertBtn->isEnabled(), form.SaveAsBtn->isEnabled(),
                form.OpenBtn->isEnabled()};
    }

    TTempTree FTree;
    TSettingsStore FSettings{Q(FTree.Path("user.ini")), Q(FTree.Path("machine.ini"))};
};

TEST_F(HistoryViewTest, DefaultSelectionsFollowTheNumberOfRevisions) {
    struct TCase {
        int Revisions;
        int RightSelected;
    };
    for (const TCase c : {TCase{0, 0}, TCase{1, 1}, TCase{3, 2}}) {
        TTempTree tree;
        auto form = Open(MakeFile(tree, c.Revisions));
        EXPECT_EQ(form->LeftList->topLevelItemCount(), c.Revisions + 1);
        EXPECT_EQ(form->RightList->topLevelItemCount(), c.Revisions + 1);
        EXPECT_EQ(Selected(form->LeftList), 0);
        EXPECT_EQ(Selected(form->RightList), c.RightSelected);
        // The actions work on the left list's working copy: no Revert.
        EXPECT_EQ(Buttons(*form), (std::vector<bool>{false, true, true})) << c.Revisions;
        EXPECT_TRUE(
            form->LeftList->topLevelItem(0)->text(0).startsWith(QStringLiteral("Working copy (")));
    }
}

TEST_F(HistoryViewTest, CommandLineIsChecked) {
    const std::string file = MakeFile(1);
    const std::string lonely = FTree.Write("other/lonely file.txt", "x");
    struct TCase {
        QString Argument;
        bool Opens;
        QString Message;
        QMessageBox::Icon Icon = QMessageBox::Critical; // no history is a state, not an error
    };
    const TCase cases[] = {
        {Q(file), true, {}},
        {QLatin1Char('"') + Q(file) + QLatin1Char('"'), true, {}},
        {Q(FTree.Path("w/missing.txt")), false,
         QStringLiteral("File \"%1\" not found.").arg(Q(FTree.Path("w/missing.txt")))},
        {Q(FTree.Path("w")), true, {}}, // a folder: its deleted files are offered
        {QLatin1Char('"') + Q(lonely) + QLatin1Char('"'), false,
         QStringLiteral("\"lonely file.txt\" has no saved revisions yet. Add its folder in "
                        "Tarnel Control Center to keep a revision each time it is saved."),
         QMessageBox::Information},
    };
    for (const TCase& c : cases) {
        TMessageBox::ClearShown();
        EXPECT_EQ(CheckCommandLine(c.Argument), c.Opens) << c.Argument.toStdString();
        if (c.Opens) {
            EXPECT_TRUE(TMessageBox::Shown().empty());
            continue;
        }
        ASSERT_EQ(TMessageBox::Shown().size(), 1u);
        EXPECT_EQ(TMessageBox::Shown()[0].Title, QStringLiteral("Tarnel History View"));
        EXPECT_EQ(TMessageBox::Shown()[0].Icon, c.Icon);
        EXPECT_EQ(TMessageBox::Shown()[0].Text, c.Message);
    }
    // A file that cannot be shown ends the program with 1, after its box.
    TMessageBox::ClearShown();
    EXPECT_EQ(RunHistoryView(FSettings, {Q(FTree.Path("w/missing.txt"))}), 1);
    EXPECT_EQ(TMessageBox::Shown().size(), 1u);
    // Only the first argument counts; a path with blanks is shown as it is.
    TMainForm form(FSettings, {Q(file), Q(lonely)});
    EXPECT_EQ(form.FilenameEdit->FileName(), Q(file));
    TMainForm quoted(FSettings, {QLatin1Char('"') + Q(lonely) + QLatin1Char('"')});
    EXPECT_TRUE(quoted.FilenameEdit->FileName().isEmpty());
}

// An unknown option is refused with the usage, not taken as a file to look for; after
// "--" it is a name.
TEST_F(HistoryViewTest, UnknownOptionsAreRefused) {
    const struct {
        QStringList Arguments;
        QString Path, Unknown;
        bool Deleted;
    } cases[] = {
        {{QStringLiteral("--bogus"), QStringLiteral("a.txt")},
         QStringLiteral("a.txt"),
         QStringLiteral("--bogus"),
         false},
        {{QStringLiteral("--"), QStringLiteral("--bogus")}, QStringLiteral("--bogus"), {}, false},
        {{QStringLiteral("--deleted"), QStringLiteral("-")}, QStringLiteral("-"), {}, true},
    };
    for (const auto& c : cases) {
        const TCommandLine line = ReadCommandLine(c.Arguments);
        EXPECT_EQ(line.Path, c.Path);
        EXPECT_EQ(line.Unknown, c.Unknown);
        EXPECT_EQ(line.Deleted, c.Deleted);
    }
    QProcess view;
    view.setProcessEnvironment([] {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }());
    view.start(QStringLiteral(TARNEL_VIEW_PROGRAM), {QStringLiteral("--bogus")});
    ASSERT_TRUE(view.waitForFinished(60000));
    EXPECT_EQ(view.exitCode(), 2);
    const QString said = QString::fromLocal8Bit(view.readAllStandardError());
    EXPECT_TRUE(said.startsWith(QStringLiteral("tarnelview: unknown option --bogus\n\nUsage:")))
        << said.toStdString();
}

TEST_F(HistoryViewTest, ReloadWithoutFileKeepsAndWithoutHistoryEmpties) {
    const std::string file = MakeFile(2);
    auto form = Open(file);
    std::remove(file.c_str());
    form->ReloadBtnClick();
    EXPECT_EQ(form->LeftList->topLevelItemCount(), 3);
    EXPECT_TRUE(TMessageBox::Shown().empty());

    FTree.Write("w/report.txt", "back");
    std::filesystem::remove_all(FTree.Path("w/__history"));
    form->ReloadBtnClick();
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Text,
              QStringLiteral(
                  "\"report.txt\" has no saved revisions yet. Add its folder in Tarnel Control "
                  "Center to keep a revision each time it is saved."));
    EXPECT_EQ(form->LeftList->topLevelItemCount(), 0);
    EXPECT_EQ(form->RightList->topLevelItemCount(), 0);
    EXPECT_TRUE(form->FilenameEdit->FileName().isEmpty());
    EXPECT_EQ(Buttons(*form), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(form->SelectedItem(), nullptr);
    form->OpenBtnClick(); // finds nothing to work on
    EXPECT_TRUE(TShell::Requests().isEmpty());
}

TEST_F(HistoryViewTest, SelectionAndFocusDriveTheButtons) {
    auto form = Open(MakeFile(3));
    Activate(*form);
    form->CompareBtn->click();
    // The right list, with its default selection at 2.
    form->RightList->setFocus();
    EXPECT_TRUE(form->RightCaptionPanel->Active());
    EXPECT_FALSE(form->LeftCaptionPanel->Active());
    EXPECT_EQ(form->SelectedItem(), form->RightList->topLevelItem(2));
    // Clicking empty space clears the selection and the buttons.
    QTest::mouseClick(form->RightList->viewport(), Qt::LeftButton, {},
                      QPoint(5, form->RightList->viewport()->height() - 3));
    EXPECT_EQ(Selected(form->RightList), -1);
    EXPECT_EQ(Buttons(*form), (std::vector<bool>{false, false, false}));
    // The left caption's click moves the focus; the working copy leaves Revert off.
    QTest::mouseClick(form->LeftCaptionPanel, Qt::LeftButton);
    EXPECT_TRUE(form->LeftList->hasFocus());
    EXPECT_TRUE(form->LeftCaptionPanel->Active());
    EXPECT_EQ(Buttons(*form), (std::vector<bool>{false, true, true}));
    // Compare off while the right list has the focus gives it to the left list.
    form->RightList->setFocus();
    form->CompareBtn->click();
    EXPECT_TRUE(form->LeftList->hasFocus());
    EXPECT_TRUE(form->LeftCaptionPanel->Active());
    EXPECT_FALSE(form->RightPanel->isVisible());
}

// Whatever loads the file, the actions work on the entry visibly selected in the list
// that has, or last had, the focus; with the working copy selected there, Revert is off.
TEST_F(HistoryViewTest, ActionsWorkOnTheVisibleSelectionAfterEveryLoad) {
    const std::string file = MakeFile(3);
    auto form = std::make_unique<TMainForm>(FSettings, QStringList{});
    Activate(*form);
    const auto check = [&](int side, const char* after) {
        QTreeWidget* list = side == 0 ? form->LeftList : form->RightList;
        ASSERT_EQ(list->selectedItems().size(), 1) << after;
        EXPECT_EQ(form->SelectedItem(), list->selectedItems().front()) << after;
        EXPECT_EQ(form->RevertBtn->isEnabled(), Selected(list) > 0) << after;
    };
    form->FilenameEdit->Edit->setFocus();
    form->FilenameEdit->Edit->setText(Q(file));
    QTest::keyClick(form->FilenameEdit->Edit, Qt::Key_Return);
    check(0, "a typed path");
    EXPECT_FALSE(form->RevertBtn->isEnabled());
    form->ReloadBtnClick();
    check(0, "Reload");
    form->ReloadKeepingSelection();
    check(0, "a save meanwhile");

    form->CompareBtn->click();
    form->RightList->setFocus();
    check(1, "the right list's focus");
    EXPECT_TRUE(form->RevertBtn->isEnabled());
    form->FilenameEdit->Edit->setFocus(); // the right list had the focus last
    check(1, "the focus in the file name");
    form->LeftList->setFocus();
    check(0, "the left list's focus");
    form->RightList->setFocus();
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    form->RevertBtnClick();
    EXPECT_EQ(TTempTree::Read(file), "revision 1");
    check(1, "a revert");
    form->CompareBtn->click();
    check(0, "Compare off");
    EXPECT_FALSE(form->RevertBtn->isEnabled());
}

TEST_F(HistoryViewTest, RevertAsksCopiesAndStampsNow) {
    const std::string file = MakeFile(2);
    auto form = Open(file);
    Choose(*form, 2);
    const QString caption = form->LeftList->topLevelItem(2)->text(0);
    TMessageBox::SetNextAnswer(QMessageBox::No);
    form->RevertBtnClick();
    EXPECT_EQ(TTempTree::Read(file), "working");
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Title, QStringLiteral("Confirm Revert"));
    EXPECT_EQ(TMessageBox::Shown()[0].Text,
              QStringLiteral("Do you really want to revert \"report.txt\" back to revision %1?\n"
                             "It will replace existing working copy.\n"
                             "The current version is kept in the history.")
                  .arg(caption));

    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    const std::time_t before = std::time(nullptr);
    form->RevertBtnClick();
    EXPECT_EQ(TTempTree::Read(file), "revision 0");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime % 2, 0);
    EXPECT_GE(st.st_mtime, before - 2);
    // Reloaded: the replaced content is a revision now, the others keep their own, and
    // the list keeps the entry that was chosen.
    EXPECT_EQ(form->LeftList->topLevelItemCount(), 4);
    EXPECT_EQ(TMessageBox::Shown().size(), 2u);
    ASSERT_EQ(form->LeftList->selectedItems().size(), 1);
    EXPECT_EQ(form->LeftList->selectedItems().front()->text(0), caption);
}

TEST_F(HistoryViewTest, RevertFailsOnReadOnlyOrOntoItself) {
    const std::string file = MakeFile(1);
    auto form = Open(file);
    Choose(*form, 1);
    ::chmod(file.c_str(), 0444);
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    form->RevertBtnClick();
    ASSERT_EQ(TMessageBox::Shown().size(), 2u);
    EXPECT_EQ(TMessageBox::Shown()[1].Title, QStringLiteral("Failed to revert"));
    EXPECT_EQ(TMessageBox::Shown()[1].Text,
              Q("\"" + file + "\" could not be reverted, and nothing was replaced:\n" +
                std::strerror(EACCES)));
    EXPECT_EQ(TTempTree::Read(file), "working");
    ::chmod(file.c_str(), 0644);

    // The working copy itself, selected in the focused left list: nothing to go back to.
    Activate(*form);
    form->LeftList->setFocus();
    Choose(*form, 0);
    EXPECT_FALSE(form->RevertBtn->isEnabled());
    TMessageBox::ClearShown();
    form->RevertBtnClick();
    EXPECT_TRUE(TMessageBox::Shown().empty());
    EXPECT_EQ(TTempTree::Read(file), "working");
}

TEST_F(HistoryViewTest, SaveAsSuggestsAndReplaces) {
    const std::string file = MakeFile(1);
    auto form = Open(file);
    Activate(*form);
    const std::string target = FTree.Write("out/copy.txt", "old");
    Choose(*form, 1);
    form->FilenameEdit->setFocus(); // away from the lists: the left one had the focus last
    // An existing file is replaced only when the user says so.
    TFileDialog::SetNextAnswer(Q(target));
    TMessageBox::SetNextAnswer(QMessageBox::No);
    form->SaveAsBtnClick();
    // Beside the working copy, named by the moment its list shows.
    QString moment = form->LeftList->topLevelItem(1)->text(0);
    moment.replace(QLatin1Char(':'), QLatin1Char('-'));
    EXPECT_EQ(TFileDialog::LastSuggestion(),
              Q(FTree.Path("w/report (")) + moment + QStringLiteral(").txt"));
    EXPECT_EQ(TTempTree::Read(target), "old");
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Text,
              Q("\"" + target + "\" already exists.\nDo you want to replace it?"));
    TFileDialog::SetNextAnswer(Q(target));
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    form->SaveAsBtnClick();
    EXPECT_EQ(TTempTree::Read(target), "revision 0");
    TFileDialog::SetNextAnswer(Q(FTree.Path("out/new.txt")));
    form->SaveAsBtnClick();
    EXPECT_EQ(TTempTree::Read(FTree.Path("out/new.txt")), "revision 0");
    EXPECT_EQ(TMessageBox::Shown().size(), 2u);
    TMessageBox::ClearShown();

    // A revision onto the working copy is asked too: it replaces the file.
    TFileDialog::SetNextAnswer(Q(file));
    TMessageBox::SetNextAnswer(QMessageBox::No);
    form->SaveAsBtnClick();
    EXPECT_EQ(TTempTree::Read(file), "working");
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Text,
              Q("\"" + file + "\" already exists.\nDo you want to replace it?"));
    // A failure says what and why.
    TMessageBox::ClearShown();
    TFileDialog::SetNextAnswer(Q(FTree.Path("none/copy.txt")));
    form->SaveAsBtnClick();
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Text, Q("\"" + FTree.Path("none/copy.txt") +
                                              "\" could not be saved:\nNo such file or directory"));
    TMessageBox::ClearShown();

    form->LeftList->setFocus();
    Choose(*form, 0); // the working copy
    TFileDialog::SetNextAnswer(std::nullopt);
    form->SaveAsBtnClick();
    EXPECT_TRUE(TFileDialog::LastSuggestion().startsWith(Q(FTree.Path("w/report ("))));
    TFileDialog::SetNextAnswer(Q(file)); // onto itself: nothing changes, nothing is said
    form->SaveAsBtnClick();
    EXPECT_EQ(TTempTree::Read(file), "working");
    EXPECT_TRUE(TMessageBox::Shown().empty());
}

// In a folder nobody watches, a revert keeps what it replaces as a revision; so does
// a Save As onto the working copy.
TEST_F(HistoryViewTest, RevertAndSaveAsKeepTheCurrentContent) {
    const std::string file = MakeFile(1);
    auto form = Open(file);
    Choose(*form, 1);
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    form->RevertBtnClick();
    EXPECT_EQ(TTempTree::Read(file), "revision 0");
    std::vector<std::string> kept;
    for (const std::string& name : TTempTree::Names(FTree.Path("w/__history")))
        if (TTempTree::Read(FTree.Path("w/__history/" + name)) == "working")
            kept.push_back(name);
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(form->LeftList->topLevelItemCount(), 3);

    FTree.Write("w/report.txt", "edited later", std::time(nullptr) + 10);
    form->ReloadBtnClick();
    Choose(*form, 1);
    TFileDialog::SetNextAnswer(Q(file));
    TMessageBox::SetNextAnswer(QMessageBox::Yes); // it replaces the working copy
    form->FilenameEdit->setFocus();
    form->SaveAsBtnClick();
    EXPECT_NE(TTempTree::Read(file), "edited later");
    bool editKept = false;
    for (const std::string& name : TTempTree::Names(FTree.Path("w/__history")))
        editKept |= TTempTree::Read(FTree.Path("w/__history/" + name)) == "edited later";
    EXPECT_TRUE(editKept);
}

// Where the current content cannot be kept, nothing is replaced and the user is told.
TEST_F(HistoryViewTest, RevertStopsWhenTheCurrentContentCannotBeKept) {
    const std::string file = MakeFile(1);
    auto form = Open(file);
    const test::TMount readOnly = test::TMount::ReadOnly(FTree.Path("w/__history"));
    if (!readOnly.Ok())
        GTEST_SKIP() << "no read-only bind mount here";
    Choose(*form, 1);
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    form->RevertBtnClick();
    EXPECT_EQ(TTempTree::Read(file), "working");
    ASSERT_EQ(TMessageBox::Shown().size(), 2u);
    EXPECT_EQ(TMessageBox::Shown()[1].Title, QStringLiteral("Failed to revert"));
    EXPECT_TRUE(TMessageBox::Shown()[1].Text.startsWith(
        QStringLiteral("The current version could not be kept in the history")));
}

TEST_F(HistoryViewTest, OpenCopiesRevisionsToOneReadOnlyTemporaryFile) {
    const std::string file = MakeFile(3);
    auto form = Open(file);
    Activate(*form);
    form->RightList->setFocus();
    QTest::keyClick(form->RightList, Qt::Key_Return); // the revision at position 2
    form->RightList->setCurrentItem(form->RightList->topLevelItem(1));
    form->OpenBtnClick();
    const std::string temporary = PrivateTempFolder() + "/report.txt";
    EXPECT_EQ(form->TempFiles(), (QStringList{Q(temporary), Q(temporary)}));
    EXPECT_EQ(TShell::Requests(), (QStringList{QStringLiteral("open ") + Q(temporary),
                                               QStringLiteral("open ") + Q(temporary)}));
    EXPECT_EQ(TTempTree::Read(temporary), "revision 2");
    EXPECT_TRUE(IsReadOnly(temporary));

    // The working copy opens in place; a type without application is reported.
    form->LeftList->setFocus();
    TShell::SetOpenResult(TShell::TOpenResult::NoAssociation);
    form->OpenBtnClick();
    EXPECT_EQ(TShell::Requests().last(), QStringLiteral("open ") + Q(file));
    EXPECT_EQ(form->TempFiles().size(), 2);
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Title, QStringLiteral("Error opening file"));
    EXPECT_EQ(TMessageBox::Shown()[0].Text,
              QStringLiteral("No application associated with files of this type."));
    // Any other failure of the desktop's opener shows what it said.
    TShell::SetOpenResult(TShell::TOpenResult::Failed, QStringLiteral("no viewer could start"));
    form->OpenBtnClick();
    ASSERT_EQ(TMessageBox::Shown().size(), 2u);
    EXPECT_EQ(TMessageBox::Shown()[1].Text,
              QStringLiteral("\"%1\" could not be opened:\nno viewer could start").arg(Q(file)));

    form->close();
    EXPECT_FALSE(QFile::exists(Q(temporary)));
}

TEST_F(HistoryViewTest, SwitchesAndPlacementAreStored) {
    const std::string file = MakeFile(1);
    {
        auto form = Open(file);
        Activate(*form);
        // First run: preview on, compare off, the focus in the left list.
        EXPECT_TRUE(form->PreviewPanel->isVisible());
        EXPECT_FALSE(form->RightPanel->isVisible());
        EXPECT_TRUE(form->LeftList->hasFocus());
        form->PreviewBtn->click();
        form->CompareBtn->click();
        EXPECT_FALSE(form->PreviewPanel->isVisible());
        EXPECT_TRUE(form->RightPanel->isVisible());
        form->close();
    }
    const QString key = QStringLiteral("History View/MainForm");
    EXPECT_EQ(FSettings.ReadString(TSettingsRoot::User, key, QStringLiteral("CompareBtn_Down")),
              QStringLiteral("TRUE"));
    EXPECT_EQ(FSettings.ReadString(TSettingsRoot::User, key, QStringLiteral("PreviewBtn_Down")),
              QStringLiteral("FALSE"));
    EXPECT_EQ(FSettings.ReadString(TSettingsRoot::User, key, QStringLiteral("ShowCmd")),
              QStringLiteral("1"));

    struct TCase {
        const char* Compare;
        const char* Preview;
        bool CompareOn;
        bool PreviewOn;
    };
    for (const TCase c : {TCase{"yes", "n", true, false}, TCase{"Y", "No", true, false},
                          TCase{"false", "TRUE", false, true}, TCase{"maybe", "0", false, false}}) {
        FSettings.WriteString(TSettingsRoot::User, key, QStringLiteral("CompareBtn_Down"),
                              QLatin1String(c.Compare));
        FSettings.WriteString(TSettingsRoot::User, key, QStringLiteral("PreviewBtn_Down"),
                              QLatin1String(c.Preview));
        auto form = Open(file);
        form->show();
        EXPECT_EQ(form->CompareBtn->isChecked(), c.CompareOn) << c.Compare;
        EXPECT_EQ(form->RightPanel->isVisible(), c.CompareOn) << c.Compare;
        EXPECT_EQ(form->PreviewPanel->isVisible(), c.PreviewOn) << c.Preview;
    }
}

TEST_F(HistoryViewTest, RightSidesTakeTheSmallerHalf) {
    auto form = Open(MakeFile(1));
    form->show();
    for (const int width : {1000, 999, 671}) {
        form->resize(width, 526);
        QCoreApplication::processEvents();
        const int inner = form->ListsPanel->contentsRect().width();
        EXPECT_EQ(form->RightPanel->width(), inner / 2) << width;
        EXPECT_EQ(form->RightPreviewPanel->width(), inner / 2) << width;
    }
    EXPECT_EQ(form->ListsPanel->contentsRect().width(), 671);
    EXPECT_EQ(form->RightPanel->width(), 335);
}

TEST_F(HistoryViewTest, BrowseLoadsTheChosenFileAndFocusesTheEdit) {
    const std::string file = MakeFile(1);
    TMainForm form(FSettings, {});
    EXPECT_EQ(form.LeftList->topLevelItemCount(), 0);
    TFileDialog::SetNextAnswer(Q(file));
    form.FilenameEdit->Browse();
    EXPECT_EQ(form.LeftList->topLevelItemCount(), 2);
    EXPECT_EQ(form.FilenameEdit->Edit->text(), Q(file));
    TFileDialog::SetNextAnswer(std::nullopt);
    form.FilenameEdit->Browse();
    EXPECT_EQ(TFileDialog::LastSuggestion(), Q(file));
    EXPECT_EQ(form.FilenameEdit->FileName(), Q(file));
}

} // namespace
} // namespace tarnel::view

namespace tarnel {
namespace {

// The desktop's answer for a type without application: xdg-mime prints nothing.
TEST(ShellTest, TypeWithoutApplicationIsToldApart) {
    test::TTempTree tree;
    const std::string bin = tree.Folder("bin");
    const std::string log = tree.Path("asked");
    tree.Write("bin/xdg-mime", "#!/bin/sh\necho \"$@\" >> '" + log + "'\n");
    std::filesystem::permissions(bin + "/xdg-mime", std::filesystem::perms::owner_all);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin) + ':' + oldPath);
    TShell::Intercept(false);
    const std::string file = tree.Write("notes.tarnel-unknown-type", "x");
    const TShell::TOpenResult result = TShell::Open(QString::fromStdString(file));
    qputenv("PATH", oldPath);
    EXPECT_EQ(result, TShell::TOpenResult::NoAssociation);
    EXPECT_EQ(test::TTempTree::Read(log).rfind("query default ", 0), 0u);
}

// An application is set, but the opener fails: its message is kept for the box.
TEST(ShellTest, OpenersFailureIsToldWithItsMessage) {
    test::TTempTree tree;
    const std::string bin = tree.Folder("bin");
    tree.Write("bin/xdg-mime", "#!/bin/sh\necho viewer.desktop\n");
    tree.Write("bin/gio",
               "#!/bin/sh\necho \"gio: $2: Failed to execute child process\" >&2\nexit 2\n");
    for (const char* tool : {"/xdg-mime", "/gio"})
        std::filesystem::permissions(bin + tool, std::filesystem::perms::owner_all);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin) + ':' + oldPath);
    TShell::Intercept(false);
    const QString file = QString::fromStdString(tree.Write("notes.txt", "x"));
    const TShell::TOpenResult result = TShell::Open(file);
    qputenv("PATH", oldPath);
    EXPECT_EQ(result, TShell::TOpenResult::Failed);
    EXPECT_EQ(TShell::LastError(),
              QStringLiteral("gio: %1: Failed to execute child process").arg(file));
}

} // namespace
} // namespace tarnel

namespace tarnel::view {
namespace {

// The title and the caption panels name what is shown.
TEST_F(HistoryViewTest, TitleAndCaptionsNameWhatIsShown) {
    const std::string file = MakeFile(2);
    auto form = Open(file);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("report.txt - Tarnel History View"));
    EXPECT_EQ(form->LeftCaptionPanel->text(), QStringLiteral("Working copy"));
    EXPECT_EQ(form->RightCaptionPanel->text(), form->RightList->topLevelItem(2)->text(0));
    form->LeftList->setCurrentItem(form->LeftList->topLevelItem(1));
    EXPECT_EQ(form->LeftCaptionPanel->text(), form->LeftList->topLevelItem(1)->text(0));
}

// A key as the user presses it: to the widget with the focus. A button's key clicks it
// a moment later, as a mouse click would be shown.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    QTest::qWait(250);
}

// Every action has its key, and each tooltip names it.
TEST_F(HistoryViewTest, KeysReachEveryAction) {
    const std::string file = MakeFile(2);
    auto form = Open(file);
    Activate(*form);
    EXPECT_TRUE(form->LeftList->hasFocus());
    EXPECT_TRUE(form->OpenBtn->toolTip().endsWith(QStringLiteral("(Enter, Ctrl+O)")));
    EXPECT_TRUE(form->RevertBtn->toolTip().endsWith(QStringLiteral("(Ctrl+Shift+R)")));

    Press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(form->CompareBtn->isChecked());
    Press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(form->PreviewBtn->isChecked());

    // The right list's revision is the one to work on.
    form->RightList->setFocus();
    TFileDialog::SetNextAnswer(std::nullopt);
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(TFileDialog::LastSuggestion().startsWith(Q(FTree.Path("w/report ("))));
    Press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(TShell::Requests().size(), 1);
    TMessageBox::SetNextAnswer(QMessageBox::No);
    Press(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Title, QStringLiteral("Confirm Revert"));

    FTree.Write("w/__history/report.txt.5AA10000", "one more");
    Press(Qt::Key_F5);
    EXPECT_EQ(form->LeftList->topLevelItemCount(), 4);
    Press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
}

// Tab reaches every button, and the switches act when a screen reader toggles them
// (the accessibility bus toggles a checkable button; it does not click it).
TEST_F(HistoryViewTest, TabAndScreenReaderReachEveryControl) {
    auto form = Open(MakeFile(2));
    Activate(*form);
    Press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(form->CompareBtn->isChecked());
    std::set<QWidget*> reached;
    for (int i = 0; i < 40; ++i) {
        reached.insert(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{
             form->LeftList, form->RightList, form->SearchEdit, form->FilenameEdit->Edit,
             form->ReloadBtn, form->RevertBtn, form->SaveAsBtn, form->PinBtn, form->OpenBtn,
             form->PreviewBtn, form->CompareBtn, form->FitBtn, form->DifferencesBtn})
        EXPECT_TRUE(reached.contains(control)) << control->objectName().toStdString();
    for (QToolButton* button : {form->FitBtn, form->DifferencesBtn})
        EXPECT_FALSE(button->shortcut().isEmpty()) << button->objectName().toStdString();

    const auto toggle = [](QWidget* button) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(face, nullptr);
        ASSERT_NE(face->actionInterface(), nullptr);
        face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    toggle(form->CompareBtn);
    EXPECT_FALSE(form->RightList->isVisible());
    toggle(form->CompareBtn);
    EXPECT_TRUE(form->RightList->isVisible());
    toggle(form->PreviewBtn);
    EXPECT_FALSE(form->PreviewPanel->isVisible());
}

// A long caption is cut in its bar and leaves the window's width alone: the window
// can be as narrow as its toolbars.
TEST_F(HistoryViewTest, LongCaptionsDoNotWidenTheWindow) {
    auto form = Open(MakeFile(2));
    Activate(*form);
    form->CompareBtn->click();
    const int narrowest = form->minimumSizeHint().width();
    form->LeftCaptionPanel->setText(QString(300, QLatin1Char('x')));
    form->RightCaptionPanel->setText(QString(300, QLatin1Char('y')));
    EXPECT_EQ(form->minimumSizeHint().width(), narrowest);
    EXPECT_LE(narrowest, 671);
}

// Ctrl+C in a list copies the entry's moment as shown (which the command line reads
// back), Ctrl+Shift+C its path.
TEST_F(HistoryViewTest, EntryMomentAndPathAreCopied) {
    const std::string file = MakeFile(2);
    auto form = Open(file);
    Activate(*form);
    Choose(*form, 1);
    form->LeftList->setFocus();
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), form->LeftList->topLevelItem(1)->text(0));
    Press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(Q(FTree.Path("w/__history/"))));
    EXPECT_EQ(form->LeftList->contextMenuPolicy(), Qt::ActionsContextMenu);
}

// Keep for ever: the note shows in its column, the caption and the tooltip, and is
// kept beside the revisions; the same key changes it or stops keeping the entry. The
// working copy is kept through a revision of its content.
TEST_F(HistoryViewTest, EntriesAreKeptForEverWithANote) {
    const std::string file = MakeFile(2);
    auto form = Open(file);
    Activate(*form);
    Choose(*form, 2);
    form->LeftList->setFocus();
    EXPECT_TRUE(form->LeftList->actions().contains(form->PinAct));
    bool offeredUnpin = true;
    view::TPinDlg::SetRunForTests([&offeredUnpin](view::TPinDlg& dialog) {
        offeredUnpin = dialog.UnpinBtn != nullptr;
        dialog.NoteEdit->setText(QStringLiteral(" sent to the client "));
        return view::TPinDlg::Keep;
    });
    Press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(offeredUnpin);
    const QTreeWidgetItem* kept = form->LeftList->topLevelItem(2);
    EXPECT_EQ(kept->text(1), QStringLiteral("sent to the client"));
    EXPECT_TRUE(form->LeftCaptionPanel->text().contains(
        QStringLiteral(", kept for ever: sent to the client")))
        << form->LeftCaptionPanel->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([kept] { return !kept->toolTip(0).isEmpty(); }, 5000));
    EXPECT_TRUE(kept->toolTip(0).endsWith(QStringLiteral("Kept for ever: sent to the client")));
    EXPECT_EQ(ReadPinsOf(FTree.Path("w/__history")),
              (TPins{{"report.txt.5A8F6B21", "sent to the client"}}));

    QString shownNote;
    view::TPinDlg::SetRunForTests([&](view::TPinDlg& dialog) {
        offeredUnpin = dialog.UnpinBtn != nullptr;
        shownNote = dialog.NoteEdit->text();
        return view::TPinDlg::Unpin;
    });
    form->PinBtn->click();
    EXPECT_TRUE(offeredUnpin);
    EXPECT_EQ(shownNote, QStringLiteral("sent to the client"));
    EXPECT_TRUE(form->LeftList->topLevelItem(2)->text(1).isEmpty());
    EXPECT_TRUE(ReadPinsOf(FTree.Path("w/__history")).empty());

    view::TPinDlg::SetRunForTests([](view::TPinDlg&) { return view::TPinDlg::Keep; });
    Choose(*form, 0);
    form->PinBtn->click();
    view::TPinDlg::SetRunForTests({});
    ASSERT_EQ(form->LeftList->topLevelItemCount(), 4);
    const TPins pins = ReadPinsOf(FTree.Path("w/__history"));
    ASSERT_EQ(pins.size(), 1U);
    EXPECT_EQ(TTempTree::Read(FTree.Path("w/__history/") + pins.begin()->first), "working");
}

// A revision's moment opens read-only in the file manager: the folder as it was then.
TEST_F(HistoryViewTest, RevisionsMomentOpensInTheFileManager) {
    test::FindHistoryProgram(TARNEL_HISTORY_PROGRAM);
    const std::string file = MakeFile(2);
    auto form = Open(file);
    if (const std::optional<std::string> why = TMomentMount::WhyNot(FindProgram(KHistoryProgram)))
        GTEST_SKIP() << *why;
    Choose(*form, 0);
    EXPECT_FALSE(form->OpenMomentAct->isEnabled()); // the working copy is there already
    Choose(*form, 1);
    ASSERT_TRUE(form->OpenMomentAct->isEnabled());
    form->OpenMomentAct->trigger();
    ASSERT_EQ(TShell::Requests().size(), 1);
    const std::string point = TShell::Requests().front().mid(8).toStdString();
    EXPECT_EQ(TTempTree::Read(point + "/report.txt"), "revision 1");
    form.reset();
    EXPECT_FALSE(std::filesystem::exists(point + "/report.txt"));

    // A mount left dead at that name (its process killed) is cleared, not in the way.
    std::filesystem::create_directories(point);
    QProcess killed;
    killed.start(QStringLiteral(TARNEL_HISTORY_PROGRAM),
                 {QStringLiteral("mount"), QStringLiteral("--foreground"),
                  QString::fromStdString(std::filesystem::path(file).parent_path()),
                  QString::fromStdString(point)});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::filesystem::exists(point + "/versions"); }, 30000));
    killed.kill();
    killed.waitForFinished();
    struct statfs info {};
    ASSERT_NE(::statfs(point.c_str(), &info), 0);
    ASSERT_EQ(errno, ENOTCONN);
    form = Open(file);
    Choose(*form, 1);
    form->OpenMomentAct->trigger();
    ASSERT_EQ(TShell::Requests().size(), 2);
    EXPECT_EQ(TTempTree::Read(TShell::Requests().back().mid(8).toStdString() + "/report.txt"),
              "revision 1");
    EXPECT_TRUE(TMessageBox::Shown().empty());
    // The empty folder a killed window left is cleared by the next mount; the live one
    // stays.
    const std::string left = std::filesystem::path(point).parent_path() / "left by a kill";
    std::filesystem::create_directories(left);
    auto other = Open(file);
    Choose(*other, 2);
    other->OpenMomentAct->trigger();
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_EQ(TTempTree::Read(TShell::Requests().back().mid(8).toStdString() + "/report.txt"),
              "revision 0");
    EXPECT_EQ(TTempTree::Read(TShell::Requests()[1].mid(8).toStdString() + "/report.txt"),
              "revision 1");
    // With nothing to show it, the window says where the moment is.
    TShell::SetOpenResult(TShell::TOpenResult::NoAssociation);
    form->OpenMomentAct->trigger();
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_TRUE(TMessageBox::Shown()[0].Text.startsWith(
        QStringLiteral("No file manager could show this moment. It is at ")));
}

// The field above the lists keeps the versions whose text contains what is typed, in
// both lists, searching as one types; the text preview marks the first place.
TEST_F(HistoryViewTest, FilterKeepsTheVersionsContainingTheText) {
    const std::string file = MakeFile(3); // "working", "revision 0" to "revision 2"
    auto form = Open(file);
    Activate(*form);
    const auto visible = [](const QTreeWidget* list) {
        QStringList shown;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            if (!list->topLevelItem(row)->isHidden())
                shown << list->topLevelItem(row)->text(0);
        return shown;
    };
    EXPECT_EQ(form->SearchEdit->accessibleName(), QStringLiteral("Only versions containing"));
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(form->SearchEdit->hasFocus());
    QTest::keyClicks(form->SearchEdit, QStringLiteral("REVISION"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(form->LeftList).size() == 3; }, 5000));
    QTest::keyClicks(form->SearchEdit, QStringLiteral(" 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(form->LeftList).size() == 1; }, 5000));
    EXPECT_EQ(visible(form->RightList), visible(form->LeftList));
    const QString caption = visible(form->LeftList).front();
    // The working copy selected on the left is hidden now: what is seen is selected
    // and named, on both sides.
    for (const auto* list : {form->LeftList, form->RightList}) {
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->selectedItems().front()->text(0), caption);
    }
    EXPECT_EQ(form->LeftCaptionPanel->text(), caption);
    EXPECT_EQ(form->RightCaptionPanel->text(), caption);
    // Nothing found: nothing selected, and the captions say so.
    QTest::keyClicks(form->SearchEdit, QStringLiteral("x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(form->LeftList).empty(); }, 5000));
    EXPECT_TRUE(form->LeftList->selectedItems().isEmpty());
    EXPECT_EQ(form->LeftCaptionPanel->text(), QStringLiteral("Revisions"));
    QTest::keyClick(form->SearchEdit, Qt::Key_Backspace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(form->LeftList).size() == 1; }, 5000));
    for (int row = 0; row < form->LeftList->topLevelItemCount(); ++row)
        if (form->LeftList->topLevelItem(row)->text(0) == caption)
            Choose(*form, row);
    const auto* text = qobject_cast<TRichEditFrame*>(form->PreviewFrame(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->RichEdit->textCursor().selectedText(), QStringLiteral("revision 1"));
    form->SearchEdit->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(form->LeftList).size() == 4; }, 5000));
}

// Started without a file, the window asks for one: the path field has the focus.
TEST_F(HistoryViewTest, WithoutAFileThePathHasTheFocus) {
    TMainForm form(FSettings, {});
    Activate(form);
    EXPECT_EQ(QApplication::focusWidget(), form.FilenameEdit->Edit);
}

// A path typed into the field is loaded with Enter; one that names no file is refused
// and the field shows the current file again.
TEST_F(HistoryViewTest, TypedPathIsLoadedWithEnter) {
    const std::string file = MakeFile(1);
    const std::string other = FTree.Write("x/other file.txt", "other");
    FTree.Write("x/__history/other file.txt.5A8F6B21", "old other");
    auto form = Open(file);
    form->FilenameEdit->Edit->setText(Q(other));
    QTest::keyClick(form->FilenameEdit->Edit, Qt::Key_Return);
    EXPECT_EQ(form->FilenameEdit->FileName(), Q(other));
    EXPECT_EQ(form->FilenameEdit->Edit->text(), Q(other)); // blanks and all, no quotes
    EXPECT_EQ(form->windowTitle(), QStringLiteral("other file.txt - Tarnel History View"));

    form->FilenameEdit->Edit->setText(Q(FTree.Path("x/none.txt")));
    QTest::keyClick(form->FilenameEdit->Edit, Qt::Key_Return);
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_EQ(TMessageBox::Shown()[0].Text,
              QStringLiteral("File \"%1\" not found.").arg(Q(FTree.Path("x/none.txt"))));
    EXPECT_EQ(form->FilenameEdit->FileName(), Q(other));

    // A folder opens its moments in a window of its own; the file stays.
    TMessageBox::ClearShown();
    form->FilenameEdit->Edit->setText(Q(FTree.Path("x")));
    QTest::keyClick(form->FilenameEdit->Edit, Qt::Key_Return);
    EXPECT_TRUE(TMessageBox::Shown().empty());
    auto* folderForm = form->findChild<TFolderTimeForm*>();
    ASSERT_NE(folderForm, nullptr);
    EXPECT_TRUE(folderForm->isWindow() && folderForm->isVisible());
    EXPECT_EQ(form->FilenameEdit->Edit->text(), Q(other));
    folderForm->close();
}

// A file dropped on the window is loaded.
TEST_F(HistoryViewTest, DroppedFileIsLoaded) {
    const std::string file = MakeFile(1);
    const std::string other = FTree.Write("x/other.txt", "other");
    FTree.Write("x/__history/other.txt.5A8F6B21", "old other");
    auto form = Open(file);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(other))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    EXPECT_EQ(form->FilenameEdit->FileName(), Q(other));

    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(Q(FTree.Path("x")))});
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// A placement stored without its pixels per inch still brings the window back.
TEST_F(HistoryViewTest, PlacementWithoutPixelsPerInchIsRestored) {
    const std::string file = MakeFile(1);
    const QString key = QStringLiteral("History View/MainForm");
    FSettings.WriteString(TSettingsRoot::User, key, QStringLiteral("NormPos"),
                          QStringLiteral("40,50,640,530"));
    auto form = Open(file);
    form->show();
    EXPECT_EQ(form->geometry().size(), QSize(600, 480));
}

} // namespace
} // namespace tarnel::view

namespace tarnel::view {
namespace {

// A revision saved while the history is shown appears within a second, and so does a
// working copy saved through a new file; the selected entries stay selected.
TEST_F(HistoryViewTest, ListsStayCurrentAndKeepTheSelection) {
    const std::string file = MakeFile(2);
    auto form = Open(file);
    form->LeftList->setCurrentItem(form->LeftList->topLevelItem(2));
    const QString chosen = form->LeftList->topLevelItem(2)->text(0);
    FTree.Write("w/__history/report.txt.5AA10000", "newest");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->LeftList->topLevelItemCount() == 4; }, 2000));
    ASSERT_EQ(form->LeftList->selectedItems().size(), 1);
    EXPECT_EQ(form->LeftList->selectedItems().front()->text(0), chosen);

    const QString working = form->LeftList->topLevelItem(0)->text(0);
    FTree.Write("w/report.new", "saved anew", test::Utc(2021, 3, 4, 5, 6, 8));
    std::filesystem::rename(FTree.Path("w/report.new"), file);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return form->LeftList->topLevelItem(0)->text(0) != working; }, 2000));
    EXPECT_EQ(form->LeftList->selectedItems().front()->text(0), chosen);
}

// The share of the window the previews take is kept with the other settings.
TEST_F(HistoryViewTest, SplitterIsStored) {
    const std::string file = MakeFile(1);
    {
        auto form = Open(file);
        form->show();
        form->PreviewSplitterBar->setSizes({100, 300});
        form->close();
    }
    const QString stored =
        FSettings.ReadString(TSettingsRoot::User, QStringLiteral("History View/MainForm"),
                             QStringLiteral("PreviewSplitter"));
    EXPECT_FALSE(stored.isEmpty());
    auto form = Open(file);
    form->show();
    EXPECT_EQ(form->PreviewSplitterBar->saveState(), QByteArray::fromBase64(stored.toLatin1()));
}

} // namespace
} // namespace tarnel::view

namespace tarnel::view {
namespace {

// A deleted file's history: its own entry cannot be opened, and Restore brings the
// chosen revision back under its name.
TEST_F(HistoryViewTest, DeletedFileIsRestored) {
    FTree.Write("w/__history/gone.txt.5A8F6B21", "older");
    FTree.Write("w/__history/gone.txt.5AA10000", "newest");
    const std::string gone = FTree.Path("w/gone.txt");
    EXPECT_TRUE(CheckCommandLine(Q(gone)));
    auto form = Open(gone);
    ASSERT_EQ(form->LeftList->topLevelItemCount(), 3);
    EXPECT_TRUE(
        form->LeftList->topLevelItem(0)->text(0).startsWith(QStringLiteral("Deleted (last seen ")));
    EXPECT_EQ(form->RevertBtn->text(), QStringLiteral("Restore"));
    form->LeftList->setCurrentItem(form->LeftList->topLevelItem(1));
    form->LeftList->setCurrentItem(form->LeftList->topLevelItem(0));
    EXPECT_EQ(Buttons(*form), (std::vector<bool>{false, false, false}));
    // Its own entry has nothing to preview.
    EXPECT_TRUE(form->PreviewFrame(0) == nullptr ||
                !form->PreviewFrame(0)->isVisibleTo(form.get()));

    Activate(*form);
    form->RightList->setFocus();
    form->RightList->setCurrentItem(form->RightList->topLevelItem(1));
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    EXPECT_TRUE(form->RevertBtn->toolTip().endsWith(QStringLiteral("(Ctrl+Shift+R)")));
    Press(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier); // the key of the new caption
    ASSERT_FALSE(TMessageBox::Shown().empty());
    EXPECT_EQ(TMessageBox::Shown()[0].Title, QStringLiteral("Confirm Restore"));
    EXPECT_EQ(TTempTree::Read(gone), "newest");
    EXPECT_EQ(form->RevertBtn->text(), QStringLiteral("Revert"));
    EXPECT_TRUE(
        form->LeftList->topLevelItem(0)->text(0).startsWith(QStringLiteral("Working copy (")));
}

// Started on a folder, the History View offers the deleted files of the folder and of
// the folders below it.
TEST_F(HistoryViewTest, FolderOffersItsDeletedFiles) {
    FTree.Write("w/kept.txt", "kept");
    FTree.Write("w/__history/kept.txt.5A8F6B21", "kept before");
    FTree.Write("w/__history/a gone.txt.5A8F6B21", "gone");
    FTree.Write("w/__history/b gone.txt.5A8F6B21", "gone too");
    FTree.Write("w/notes/__history/note6.txt.5A8F6B21", "gone below");
    EXPECT_TRUE(CheckCommandLine(Q(FTree.Path("w"))));
    TDeletedFilesDlg::Intercept(true);
    TDeletedFilesDlg::SetNextAnswer(1);
    auto form = Open(FTree.Path("w"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form->FilenameEdit->FileName() == Q(FTree.Path("w/b gone.txt")); }, 2000));
    EXPECT_EQ(form->LeftList->topLevelItemCount(), 2);

    // The same through the browse button's menu; a folder without history says so.
    TDeletedFilesDlg::SetNextAnswer(0);
    form->FilenameEdit->DeletedFilesMnu->trigger();
    EXPECT_EQ(form->FilenameEdit->FileName(), Q(FTree.Path("w/a gone.txt")));
    TDeletedFilesDlg::SetNextAnswer(2);
    form->ShowDeletedFiles(Q(FTree.Path("w")));
    EXPECT_EQ(form->FilenameEdit->FileName(), Q(FTree.Path("w/notes/note6.txt")));
    EXPECT_EQ(form->LeftList->topLevelItemCount(), 2);
    FTree.Folder("plain");
    form->ShowDeletedFiles(Q(FTree.Path("plain")));
    ASSERT_EQ(TMessageBox::Shown().size(), 1u);
    EXPECT_TRUE(TMessageBox::Shown()[0].Text.contains(QStringLiteral("has no saved revisions")));
    TDeletedFilesDlg::Intercept(false);
}

} // namespace
} // namespace tarnel::view
