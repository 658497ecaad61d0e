// Runs under LANG=de_DE.UTF-8 (see CMakeLists.txt): both programs' windows and the
// texts of the layers below them speak German.
#include "controlcenter/MainFrm.h"
#include "history/HistoryLoad.h"
#include "historyview/FolderTimeFrm.h"
#include "historyview/MainFrm.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Settings.h"
#include "tests/MenuKeys.h"
#include "tests/TempTree.h"
#include "translations/Translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <QTranslator>

#include <cerrno>

namespace tarnel {
namespace {

using test::TTempTree;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

class TranslationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(InstallTranslations()); }

    TTempTree FTree;
    TSettingsStore FSettings{Q(FTree.Path("user.ini")), Q(FTree.Path("machine.ini"))};
};

TEST_F(TranslationTest, TheSystemLocaleIsGerman) {
    EXPECT_EQ(QLocale::system().language(), QLocale::German);
}

TEST_F(TranslationTest, ControlCenterSpeaksGerman) {
    TMainForm form(FSettings);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tarnel-Kontrollzentrum"));
    EXPECT_EQ(form.AddBtn->text(), QStringLiteral("Hinzufügen..."));
}

// The German menus keep an access key for each command, none of them twice.
TEST_F(TranslationTest, GermanMenusHaveTheirAccessKeys) {
    TMainForm form(FSettings);
    for (const QAction* top : form.menuBar()->actions())
        EXPECT_EQ(test::AccessKeyFaults(*top->menu()), QStringList());
    EXPECT_EQ(test::AccessKeyFaults(*form.TrayPopup), QStringList());
}

TEST_F(TranslationTest, HistoryViewSpeaksGerman) {
    view::TMainForm form(FSettings, {});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tarnel-Verlaufsansicht"));
    EXPECT_EQ(form.RevertBtn->text(), QStringLiteral("Zurücksetzen"));
}

// At twice the size, both windows fit a screen of 1600 x 1000 in German, their longest
// language: half of it, at the size the window lays out in.
TEST_F(TranslationTest, WindowsFitAScreenAtTwiceTheSize) {
    FTree.Write("w/a.txt", "a");
    FTree.Write("w/__history/a.txt.5A8F6B21", "older");
    view::TMainForm history(FSettings, {Q(FTree.Path("w/a.txt"))});
    view::TFolderTimeForm folder(FSettings, Q(FTree.Path("w")));
    for (QWidget* window : std::initializer_list<QWidget*>{&history, &folder}) {
        window->show();
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        EXPECT_LE(least.width(), 800) << window->metaObject()->className();
        EXPECT_LE(least.height(), 500) << window->metaObject()->className();
        // And the size it opens in fits the screen it opens on (its frame is the
        // window manager's to fit).
        const QSize room = window->screen()->availableGeometry().size();
        EXPECT_LE(window->width(), room.width()) << window->metaObject()->className();
        EXPECT_LE(window->height(), room.height()) << window->metaObject()->className();
    }
}

// Qt's own texts (standard buttons, the file dialogs) come from Qt's catalogue.
TEST_F(TranslationTest, QtsOwnTextsSpeakGerman) {
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

TEST_F(TranslationTest, LowerLayersSpeakGerman) {
    EXPECT_TRUE(std::string(ETargetChanged("/w/a.txt").what()).starts_with("/w/a.txt wurde"))
        << ETargetChanged("/w/a.txt").what();
    const std::string file = FTree.Write("w/a.txt", "x");
    FTree.Folder("w/__history");
    THistory history;
    ASSERT_EQ(ReadHistory(file, TDateTimeText(), history), THistoryStatus::Loaded);
    EXPECT_TRUE(history.Entries.front().Caption.startsWith(QStringLiteral("Arbeitskopie (")));
}

// The English catalogue spells what the sources leave as "(s)".
TEST(EnglishCatalogueTest, SaysSingularAndPlural) {
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/tarnel_en.qm")));
    const auto moved = [&](int n) {
        return english.translate("tarnel::TMainForm", "%n history folder(s) moved to the Trash.",
                                 nullptr, n);
    };
    EXPECT_EQ(moved(1), QStringLiteral("%n history folder moved to the Trash."));
    EXPECT_EQ(moved(3), QStringLiteral("%n history folders moved to the Trash."));
}

} // namespace
} // namespace tarnel
