#include "platform/gui/FormStorage.h"

#include "platform/Settings.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace tarnel {

namespace {

QScreen* ScreenOf(const QWidget& form) {
    QScreen* screen = form.screen();
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

QString ScreenSuffix(const QScreen& screen) {
    return QStringLiteral("(%1x%2)").arg(screen.geometry().width()).arg(screen.geometry().height());
}

int PixelsPerInch(const QScreen& screen) {
    return static_cast<int>(std::lround(screen.logicalDotsPerInch()));
}

// "left,top,right,bottom" with right and bottom just outside the rectangle.
QString RectText(const QRect& rect) {
    // Built from width and height because QRect's own right() and bottom() lie one pixel inside. A
    // window at 100,50 of 800 by 600 gives "100,50,900,650".
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.left())
        .arg(rect.top())
        .arg(rect.left() + rect.width())
        .arg(rect.top() + rect.height());
}

// A stored rectangle, its size held to the desktop whatever the file says.
std::optional<QRect> ParseRect(const QString& text, const QRect& desktop) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    qint64 value[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        value[i] = parts[i].trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    // An empty or inverted rectangle is refused here, so the placement code gets a width and
    // height of at least one.
    if (value[2] <= value[0] || value[3] <= value[1])
        return std::nullopt;
    const qint64 width = std::min<qint64>(value[2] - value[0], desktop.width());
    const qint64 height = std::min<qint64>(value[3] - value[1], desktop.height());
    // Positions are held to 16777216 either way, which leaves room to add a width or height in int
    // without overflow.
    const auto coordinate = [](qint64 v) {
        return static_cast<int>(std::clamp<qint64>(v, -(1 << 24), 1 << 24));
    };
    return QRect(coordinate(value[0]), coordinate(value[1]), static_cast<int>(width),
                 static_cast<int>(height));
}

std::int64_t Overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : std::int64_t{common.width()} * common.height();
}

// The squared distance between the nearest edges, enough for comparing screens. On an axis where
// the two overlap the gap is 0; spans 0 to 99 and 150 to 249 are 150 - 99 = 51 apart.
std::int64_t Distance(const QRect& a, const QRect& b) {
    const auto gap = [](int low1, int high1, int low2, int high2) {
        return std::max<std::int64_t>({0, std::int64_t{low2} - high1, std::int64_t{low1} - high2});
    };
    const std::int64_t dx = gap(a.left(), a.right(), b.left(), b.right());
    const std::int64_t dy = gap(a.top(), a.bottom(), b.top(), b.bottom());
    return dx * dx + dy * dy;
}

} // namespace

QRect PlaceOnScreens(const QRect& stored, const std::vector<QRect>& screens, int titleBar) {
    if (screens.empty())
        return stored;
    const QRect* best = &screens.front();
    // Distance decides only while the best screen so far has no overlap; after that only a larger
    // overlap wins. On a tie the earlier screen in the list is kept.
    for (const QRect& screen : screens)
        if (Overlap(stored, screen) > Overlap(stored, *best) ||
            (Overlap(stored, *best) == 0 && Distance(stored, screen) < Distance(stored, *best)))
            best = &screen;
    const QRect& screen = *best;
    // With a 1920 by 1040 screen at 0,0, a title bar of 30 and a stored 800 by 600 window at
    // 1800,1000, the size fits, left is pulled back to 1920 - 800 = 1120 and top to 1040 - 600 =
    // 440.
    const int width = std::min(stored.width(), screen.width());
    const int height = std::max(1, std::min(stored.height(), screen.height() - titleBar));
    const int left =
        std::clamp(stored.left(), screen.left(), screen.left() + screen.width() - width);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, even when the title bar is taller than the screen.
    const int top =
        std::clamp(stored.top(), screen.top() + titleBar,
                   std::max(screen.top() + titleBar, screen.top() + screen.height() - height));
    return QRect(left, top, width, height);
}

TFormStorage::TFormStorage(QWidget& form, TSettingsStore& settings, QString key, bool showCmd)
    : FForm(form), FSettings(settings), FKey(std::move(key)), FShowCmd(showCmd) {}

// A value that cannot be read counts as one that was not stored, so Restore does not throw for it.
QString TFormStorage::ReadValue(const QString& name) const {
    try {
        return FSettings.ReadString(TSettingsRoot::User, FKey, name);
    } catch (const ESettingsError&) {
        return {};
    }
}

QString TFormStorage::ReadPlacement(const QString& name, const QString& screenSuffix) const {
    const QString forScreen = ReadValue(name + screenSuffix);
    return forScreen.isEmpty() ? ReadValue(name) : forScreen;
}

void TFormStorage::Restore() {
    const QScreen& screen = *ScreenOf(FForm);
    const QString normPos = ReadPlacement(QStringLiteral("NormPos"), ScreenSuffix(screen));
    // A placement stored without its pixels per inch counts as made on this screen.
    const QString pixelsPerInch = ReadValue(QStringLiteral("PixelsPerInch"));
    if (!pixelsPerInch.isEmpty() && pixelsPerInch.toInt() != PixelsPerInch(screen))
        return;
    if (const std::optional<QRect> rect = ParseRect(normPos, screen.virtualGeometry())) {
        std::vector<QRect> screens;
        for (const QScreen* each : QGuiApplication::screens())
            screens.push_back(each->availableGeometry());
        FForm.setGeometry(PlaceOnScreens(*rect, screens, TitleBarHeight()));
    } else {
        // The window's own first size, no larger than the screen it opens on (a small
        // screen, or a large scale).
        const int frame = FForm.frameGeometry().width() > FForm.width()
                              ? FForm.frameGeometry().width() - FForm.width()
                              : 2 * FForm.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        const QSize room =
            screen.availableGeometry().size() - QSize(frame, TitleBarHeight() + frame / 2);
        FForm.resize(FForm.size().boundedTo(room.expandedTo(FForm.minimumSizeHint())));
    }
    if (FShowCmd && ReadValue(QStringLiteral("ShowCmd")) == QLatin1String("3"))
        FForm.setWindowState(FForm.windowState() | Qt::WindowMaximized);
}

// The window's title bar and upper frame: as the window manager drew it, or before
// that as the style draws one.
int TFormStorage::TitleBarHeight() const {
    const int drawn = FForm.geometry().top() - FForm.frameGeometry().top();
    return drawn > 0 ? drawn
                     : FForm.style()->pixelMetric(QStyle::PM_TitleBarHeight) +
                           FForm.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
}

void TFormStorage::Save() {
    const QScreen& screen = *ScreenOf(FForm);
    // While the window is maximised, geometry() is the maximised rectangle; normalGeometry() is
    // the one to come back to.
    const QRect normal =
        FForm.normalGeometry().isValid() ? FForm.normalGeometry() : FForm.geometry();
    // Minimised and maximised positions are the system's to choose here.
    const QString minMaxPos = QStringLiteral("-1,-1,-1,-1");
    const QString suffix = ScreenSuffix(screen);
    // The plain names serve as the fallback in ReadPlacement when a later screen size has no entry
    // of its own.
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("FormVersion"), QStringLiteral("0")},
        {QStringLiteral("Flags"), QStringLiteral("0")},
        {QStringLiteral("PixelsPerInch"), QString::number(PixelsPerInch(screen))},
        {QStringLiteral("MinMaxPos"), minMaxPos},
        {QStringLiteral("NormPos"), RectText(normal)},
        {QStringLiteral("MinMaxPos") + suffix, minMaxPos},
        {QStringLiteral("NormPos") + suffix, RectText(normal)},
    };
    for (const auto& [name, text] : values)
        FSettings.WriteString(TSettingsRoot::User, FKey, name, text);
    if (FShowCmd) {
        // Minimised is tested first because a window can hold both states. Restore acts only on
        // "3", so a window saved minimised comes back unminimised.
        const QString showCmd = FForm.isMinimized()   ? QStringLiteral("2")
                                : FForm.isMaximized() ? QStringLiteral("3")
                                                      : QStringLiteral("1");
        FSettings.WriteString(TSettingsRoot::User, FKey, QStringLiteral("ShowCmd"), showCmd);
    }
}

} // namespace tarnel
