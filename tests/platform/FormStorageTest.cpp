/*
 * Checks how a stored window placement is fitted to the screens at hand, and how the maximised
 * state passes from one window to the next. The placement test hands PlaceOnScreens plain
 * rectangles, so it depends on no real screen. The other test shares one settings store between
 * two windows of the same storage name: one saves, the other restores.
 */
#include "platform/gui/FormStorage.h"
#include "platform/Settings.h"
#include "tests/TempTree.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace tarnel {
namespace {

// A stored placement is held to the screens there are now, its title bar on one.
TEST(FormStorageTest, PlacementKeepsTheTitleBarOnAScreen) {
    constexpr int KTitle = 30;
    const QRect wide(0, 0, 1280, 800), half(0, 0, 640, 400), right(1280, 0, 1920, 1080);
    struct TCase {
        const char* What;
        QRect Stored;
        std::vector<QRect> Screens;
        QRect Placed;
    };
    // At 2x the 1000x700 window is cut to the screen's 640 pixels of width and to the 400 - 30 =
    // 370 left under the title bar. From the lost screen, x 1500 is pulled back to 1280 - 800 =
    // 480.
    const TCase cases[] = {
        {"fits", {100, 100, 600, 400}, {wide}, {100, 100, 600, 400}},
        {"at the top edge", {100, 0, 600, 400}, {wide}, {100, KTitle, 600, 400}},
        {"saved at 1x, shown at 2x", {200, 10, 1000, 700}, {half}, {0, KTitle, 640, 370}},
        {"on a screen that is gone", {1500, 200, 800, 600}, {wide}, {480, 200, 800, 600}},
        {"mostly on the second screen",
         {1200, 100, 800, 600},
         {wide, right},
         {1280, 100, 800, 600}},
        {"above every screen", {100, -900, 600, 400}, {wide}, {100, KTitle, 600, 400}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PlaceOnScreens(c.Stored, c.Screens, KTitle), c.Placed) << c.What;
}

// A window closed maximised comes back maximised.
TEST(FormStorageTest, MaximisedWindowComesBackMaximised) {
    test::TTempTree tree;
    TSettingsStore settings(QString::fromStdString(tree.Path("user.ini")),
                            QString::fromStdString(tree.Path("machine.ini")));
    {
        QWidget window;
        TFormStorage storage(window, settings, QStringLiteral("Window"), true);
        window.showMaximized();
        // The window system may maximise after the call has returned, so Save has to wait for the
        // state.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }, 5000));
        storage.Save();
    }
    QWidget window;
    TFormStorage storage(window, settings, QStringLiteral("Window"), true);
    storage.Restore();
    window.show();
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
}

} // namespace
} // namespace tarnel
