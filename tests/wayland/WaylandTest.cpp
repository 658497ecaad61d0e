// Both windows and a dialog on a real Wayland compositor: Qt's own Wayland platform,
// each window shown and drawn (exposed) there; with no notification area there,
// closing the Control Center asks instead of hiding out of reach.
#include "controlcenter/DeleteConfirmDlg.h"
#include "controlcenter/MainFrm.h"
#include "historyview/MainFrm.h"
#include "platform/Settings.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/TrayIcon.h"
#include "tests/GuiSeams.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace tarnel {
namespace {

using test::TTempTree;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

class WaylandTest : public ::testing::Test {
protected:
    test::TGuiSeams FSeams{QStringLiteral("Tarnel")};
    void SetUp() override { ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland")); }

    TTempTree FTree;
    TSettingsStore FSettings{Q(FTree.Path("user.ini")), Q(FTree.Path("machine.ini"))};
};

TEST_F(WaylandTest, ControlCenterAndItsDialogAreShownAndCloseAsks) {
    TApplication::SetTitle(QStringLiteral("Tarnel"));
    TMainForm form(FSettings);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 10000));
    EXPECT_GT(form.FoldersList->height(), 0);

    TDeleteConfirmDlg dialog(&form);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, 10000));
    dialog.close();

    // The compositor offers no tray: the close box asks, and Cancel keeps the window.
    EXPECT_FALSE(TTrayIcon::Available());
    TMessageBox::SetNextAnswer(QMessageBox::Cancel);
    form.close();
    ASSERT_EQ(TMessageBox::Shown().size(), 1U);
    EXPECT_TRUE(TMessageBox::Shown()[0].Text.contains(QStringLiteral("background")));
    EXPECT_TRUE(form.isVisible());
}

TEST_F(WaylandTest, HistoryViewComparesOnScreen) {
    TApplication::SetTitle(QStringLiteral("Tarnel History View"));
    const std::string file = FTree.Write("w/report.txt", "working\n");
    FTree.Write("w/__history/report.txt.5A8F6B21", "revision\n");
    view::TMainForm form(FSettings, QStringList{Q(file)});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 10000));
    form.CompareBtn->click();
    EXPECT_TRUE(form.CompareBtn->isChecked());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 10000));
}

} // namespace
} // namespace tarnel
