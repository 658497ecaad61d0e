// Runs under LANG=de_DE.UTF-8 (see CMakeLists.txt): both programs' windows and the
// texts of the layers below them speak German.
#include "controlcenter/MainFrm.h"
#include "history/HistoryLoad.h"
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
