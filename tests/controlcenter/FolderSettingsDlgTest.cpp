#include "controlcenter/FolderSettingsDlg.h"
#include "controlcenter/MainFrm.h"
#include "platform/Settings.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Shell.h"
#include "revstore/Pins.h"
#include "revstore/Stamp.h"
#include "tests/GuiSeams.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

namespace tarnel {
namespace {

using test::TTempTree;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

class FolderSettingsDlgTest : public ::testing::Test {
protected:
    test::TGuiSeams FSeams{QStringLiteral("Tarnel")};
    void TearDown() override { TFolderSettingsDlg::SetRunForTests({}); }
    static void WaitIdle(const TFolderSettingsDlg& dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&dialog] { return dialog.Idle(); }, 5000));
    }

    TTempTree FTree;
    // Both file names come from FTree, so FTree must stay declared above this member.
    TSettingsStore FSettings{Q(FTree.Path("user.ini")), Q(FTree.Path("machine.ini"))};
};

// The common choices tick when all their lines are there; ticking adds them, clearing
// takes them out, and the user's own lines stay.
TEST_F(FolderSettingsDlgTest, CommonChoicesEditTheIgnoreFile) {
    FTree.Write("w/.tarnelignore", "*.log\n");
    TFolderSettingsDlg dialog(QFile::encodeName(Q(FTree.Path("w"))), {});
    EXPECT_EQ(dialog.IgnoreEdit->toPlainText(), QStringLiteral("*.log\n"));
    EXPECT_FALSE(dialog.ChoiceChecks[0]->isChecked());
    dialog.ChoiceChecks[0]->click();
    // The first choice stands for six lines, added after the user's own. The second click takes
    // out just those six and leaves "*.log".
    EXPECT_EQ(dialog.IgnoreEdit->toPlainText(),
              QStringLiteral("*.log\nbuild/\ndist/\nout/\ntarget/\n*.o\n*.obj\n"));
    EXPECT_TRUE(dialog.ChoiceChecks[0]->isChecked());
    dialog.ChoiceChecks[0]->click();
    EXPECT_EQ(dialog.IgnoreEdit->toPlainText(), QStringLiteral("*.log\n"));
    dialog.IgnoreEdit->setPlainText(QStringLiteral("node_modules/\nvendor/\nbower_components/\n"));
    // Nobody clicked this box: it follows the text, which now holds all of its lines.
    EXPECT_TRUE(dialog.ChoiceChecks[1]->isChecked());

    dialog.SaveIgnoreFile();
    EXPECT_EQ(TTempTree::Read(FTree.Path("w/.tarnelignore")),
              "node_modules/\nvendor/\nbower_components/\n");
    // Nothing changed: no file is made.
    TFolderSettingsDlg untouched(QFile::encodeName(Q(FTree.Folder("v"))), {});
    untouched.SaveIgnoreFile();
    EXPECT_FALSE(std::filesystem::exists(FTree.Path("v/.tarnelignore")));
}

TEST_F(FolderSettingsDlgTest, OptionsAreShownAndStored) {
    TFolderOptions options;
    options.Capture.MaxFileBytes = 5'000'000;
    options.Capture.OnlyChanged = true;
    options.Keep = {true, 3, 30, 2'000'000'000};
    options.NetworkCheckS = 300;
    const QByteArray folder = QFile::encodeName(Q(FTree.Folder("w")));
    WriteFolderOptions(FSettings, folder, options);
    const TFolderOptions read = ReadFolderOptions(FSettings, folder);
    TFolderSettingsDlg dialog(folder, read);
    EXPECT_TRUE(dialog.SizeLimitChk->isChecked());
    EXPECT_EQ(dialog.SizeLimitSpin->value(), 5);
    EXPECT_TRUE(dialog.OnlyChangedChk->isChecked());
    EXPECT_TRUE(dialog.ThinRadio->isChecked());
    EXPECT_EQ(dialog.AllDaysSpin->value(), 3);
    EXPECT_EQ(dialog.MaxSizeSpin->value(), 2);
    EXPECT_EQ(dialog.NetworkCheckSpin->value(), 300);
    const TFolderOptions shown = dialog.Options();
    EXPECT_EQ(shown.Capture.MaxFileBytes, 5'000'000U);
    EXPECT_TRUE(shown.Capture.OnlyChanged);
    EXPECT_EQ(shown.Keep.DailyDays, 30);
    EXPECT_EQ(shown.Keep.MaxBytes, 2'000'000'000U);
    EXPECT_EQ(shown.NetworkCheckS, 300);
    // A folder with nothing stored keeps everything.
    const TFolderOptions none = ReadFolderOptions(FSettings, "/elsewhere");
    EXPECT_FALSE(none.Keep.Thin);
    EXPECT_EQ(none.Capture.MaxFileBytes, 0U);
    EXPECT_FALSE(none.Capture.OnlyChanged);
    EXPECT_EQ(none.NetworkCheckS, 60);
    dialog.KeepEveryRadio->setChecked(true);
    EXPECT_FALSE(dialog.CleanUpBtn->isEnabled());
}

// The largest histories, each with its history; a clean-up says what it removes and
// removes it only when told to.
TEST_F(FolderSettingsDlgTest, LargestHistoriesAndCleanUp) {
    const test::TTimeZone zone("UTC");
    FTree.Write("w/a.txt", "now");
    const std::time_t old = std::time(nullptr) - 200 * 24 * 3600;
    std::tm t{};
    ::gmtime_r(&old, &t);
    const TStamp stamp =
        *PackStamp({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, 10});
    FTree.Write("w/__history/" + RevisionName("a.txt", stamp), "newest");
    const std::string older =
        FTree.Write("w/__history/" + RevisionName("a.txt", stamp - 1), "older");
    const std::string pinned =
        FTree.Write("w/__history/" + RevisionName("a.txt", stamp - 2), "pinned");
    PinRevision(pinned, "sent");
    TFolderOptions options;
    options.Keep.Thin = true;
    TFolderSettingsDlg dialog(QFile::encodeName(Q(FTree.Path("w"))), options);
    WaitIdle(dialog);
    ASSERT_EQ(dialog.LargestList->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.LargestList->topLevelItem(0)->text(0), QStringLiteral("a.txt"));
    EXPECT_EQ(dialog.LargestList->topLevelItem(0)->text(1), QStringLiteral("3"));
    dialog.LargestList->topLevelItem(0)->setSelected(true);
    dialog.ShowHistoryBtn->click();
    EXPECT_EQ(TShell::Requests(),
              QStringList{QStringLiteral("history ") + Q(FTree.Path("w/a.txt"))});

    TMessageBox::SetNextAnswer(QMessageBox::No);
    dialog.CleanUpBtn->click();
    WaitIdle(dialog);
    ASSERT_EQ(TMessageBox::Shown().size(), 1U);
    EXPECT_TRUE(
        TMessageBox::Shown()[0].Text.startsWith(QStringLiteral("Delete 1 revision(s), 5 bytes")));
    EXPECT_TRUE(
        TMessageBox::Shown()[0].Text.endsWith(QStringLiteral(" 1 pinned revision(s) stay.")));
    EXPECT_TRUE(std::filesystem::exists(older));
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    dialog.CleanUpBtn->click();
    WaitIdle(dialog);
    EXPECT_FALSE(std::filesystem::exists(older));
    EXPECT_TRUE(std::filesystem::exists(pinned));
    EXPECT_EQ(dialog.CleanUpLbl->text(), QStringLiteral("Removed 1 revision(s), 5 bytes."));
}

// The Folders menu opens the dialog for the selected folder and keeps what it says.
TEST_F(FolderSettingsDlgTest, MenuStoresTheChoices) {
    const std::string folder = FTree.Folder("w");
    // The form takes its folder list from this fixed file and not from the tree, so the test
    // writes it first and removes it at the end.
    QFile file(TMainForm::FoldersFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(folder + "=0\r\n"));
    file.close();
    // Built after the list is written, since its first row is used right away.
    TMainForm form(FSettings);
    form.FoldersList->topLevelItem(0)->setSelected(true);
    ASSERT_TRUE(form.FolderSettingsMnu->isEnabled());
    // Called in place of the modal loop. It plays the user, and its return value counts as the
    // dialog's result, so Accepted makes the form store the choices.
    TFolderSettingsDlg::SetRunForTests([](TFolderSettingsDlg& dialog) {
        dialog.ChoiceChecks[2]->click();
        dialog.SizeLimitChk->setChecked(true);
        dialog.SizeLimitSpin->setValue(7);
        return int(QDialog::Accepted);
    });
    form.FolderSettingsMnu->trigger();
    // The folder had no ignore file, so the five lines of the third choice are the whole text.
    EXPECT_EQ(TTempTree::Read(folder + "/.tarnelignore"), "*.swp\n*.swo\n*~\n*.bak\n#*#\n");
    EXPECT_EQ(ReadFolderOptions(FSettings, QFile::encodeName(Q(folder))).Capture.MaxFileBytes,
              7'000'000U);
    QFile::remove(TMainForm::FoldersFileName());
}

} // namespace
} // namespace tarnel
