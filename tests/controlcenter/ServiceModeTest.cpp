#include "capture/FolderStore.h"
#include "capture/Notificator.h"
#include "controlcenter/FolderItem.h"
#include "controlcenter/MainFrm.h"
#include "platform/Settings.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/TrayIcon.h"
#include "service/ServiceLink.h"
#include "tests/GuiSeams.h"
#include "tests/ServiceFixture.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTreeWidget>

namespace tarnel {
namespace {

using test::TServiceProcess;
using test::TTempTree;

constexpr int KWaitMs = 60000;

class ServiceModeTest : public ::testing::Test {
protected:
    test::TGuiSeams FSeams{QStringLiteral("Tarnel")};
    void SetUp() override {
        WriteFoldersFile(FoldersFilePath(), {{QByteArray::fromStdString(FTree.Path("docs")), 0}});
        FTree.Write("docs/first.txt", "first");
    }
    std::size_t Revisions() const {
        std::size_t count = 0;
        for (const std::string& name : TTempTree::Names(FTree.Path("docs/__history")))
            count += name.front() != '.' ? 1 : 0;
        return count;
    }
    static bool OwnWatch(const TMainForm& form) {
        return !form.ServiceMode() && form.Notificator() != nullptr;
    }
    static bool ServiceWatch(const TMainForm& form) {
        return form.ServiceMode() && form.Notificator() == nullptr;
    }

    TTempTree FTree;
    TSettingsStore FSettings{QString::fromStdString(FTree.Path("user.ini")),
                             QString::fromStdString(FTree.Path("machine.ini"))};
    TServiceProcess FService{TARNEL_HISTORY_PROGRAM, FTree.Path("notify.sock")};
};

// A window of the same user in another session, whose runtime folder is another,
// watches already: this one watches nothing and says so, and takes the watch over
// when the other ends.
TEST_F(ServiceModeTest, AWindowWaitsForAnotherSessionsWatch) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(FTree.Folder("other-session")));
    TCaptureLock other;
    ASSERT_TRUE(other.TryTake());
    qputenv("XDG_RUNTIME_DIR", runtime);
    TMainForm form(FSettings);
    ASSERT_TRUE(form.WaitsForWatch());
    ASSERT_NE(form.ServiceLbl, nullptr);
    EXPECT_TRUE(form.ServiceLbl->text().contains(QStringLiteral("Another Control Center")));

    other.Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.WaitsForWatch(); }, KWaitMs));
    EXPECT_TRUE(form.ServiceLbl->isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Notificator()->Settled(); }, KWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Revisions() == 1; }, KWaitMs));
    FTree.Write("docs/second.txt", "second");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Revisions() == 2; }, KWaitMs));
}

// Started while the service runs, the window shows what the service saves and watches
// nothing itself; when the service ends it watches again, and when a service starts
// it hands its watch over.
TEST_F(ServiceModeTest, TheWindowOfTheServiceWatchesNothingItself) {
    FService.Start();
    ASSERT_TRUE(FService.Ready()) << FService.Log().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Revisions() == 1; }, KWaitMs));
    TMainForm form(FSettings);
    ASSERT_TRUE(ServiceWatch(form));
    ASSERT_NE(form.ServiceLbl, nullptr);
    EXPECT_TRUE(form.ServiceLbl->text().contains(QStringLiteral("capture service")));
    auto* item = static_cast<TFolderItem*>(form.FoldersList->topLevelItem(0));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(form.TrayIcon().ToolTip().contains(QStringLiteral("capture service")))
        << form.TrayIcon().ToolTip().toStdString();
    // What the service saves is counted in the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->Usage().has_value(); }, KWaitMs));
    FTree.Write("docs/second.txt", "second");
    EXPECT_TRUE(QTest::qWaitFor([&] { return item->text(KRevisionsColumn) == QStringLiteral("2"); },
                                KWaitMs))
        << item->text(KRevisionsColumn).toStdString();

    EXPECT_EQ(FService.Terminate(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return OwnWatch(form); }, KWaitMs));
    EXPECT_TRUE(form.ServiceLbl->isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Notificator()->Settled(); }, KWaitMs));
    FTree.Write("docs/third.txt", "third");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Revisions() == 3; }, KWaitMs));

    FService.Start();
    ASSERT_TRUE(FService.Ready()) << FService.Log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ServiceWatch(form); }, KWaitMs));
    FTree.Write("docs/fourth.txt", "fourth");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Revisions() == 4; }, KWaitMs));
    EXPECT_EQ(FService.Terminate(), 0);
}

} // namespace
} // namespace tarnel
