// Runs under LANG=de_DE.UTF-8 (see CMakeLists.txt): both programs' windows and the
// texts of the layers below them speak German.
#include "controlcenter/MainFrm.h"
#include "historyview/HistoryLoad.h"
#include "historyview/MainFrm.h"
#include "platform/IOError.h"
#include "platform/Settings.h"
#include "tests/TempTree.h"
#include "translations/Translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QToolButton>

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
    EXPECT_EQ(form.AddBtn->text(), QStringLiteral("Hinzufügen"));
}

TEST_F(TranslationTest, HistoryViewSpeaksGerman) {
    view::TMainForm form(FSettings, {});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tarnel-Verlaufsansicht"));
    EXPECT_EQ(form.RevertBtn->text(), QStringLiteral("Zurücksetzen"));
}

TEST_F(TranslationTest, LowerLayersSpeakGerman) {
    EXPECT_STREQ(EInOutError(ENOENT).what(), "Datei nicht gefunden");
    const std::string file = FTree.Write("w/a.txt", "x");
    FTree.Folder("w/__history");
    THistory history;
    ASSERT_EQ(ReadHistory(file, TDateTimeText(), history), THistoryStatus::Loaded);
    EXPECT_TRUE(history.Entries.front().Caption.startsWith(QStringLiteral("Arbeitskopie (")));
}

} // namespace
} // namespace tarnel
