#include "platform/gui/FormStorage.h"

#include "platform/Settings.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>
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
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.left())
        .arg(rect.top())
        .arg(rect.left() + rect.width())
        .arg(rect.top() + rect.height());
}

// A stored rectangle held to the screens there are now: never larger than the desktop
// and wholly on it, whatever the file says.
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
    if (value[2] <= value[0] || value[3] <= value[1])
        return std::nullopt;
    const qint64 width = std::min<qint64>(value[2] - value[0], desktop.width());
    const qint64 height = std::min<qint64>(value[3] - value[1], desktop.height());
    const qint64 left =
        std::clamp<qint64>(value[0], desktop.left(), desktop.left() + desktop.width() - width);
    const qint64 top =
        std::clamp<qint64>(value[1], desktop.top(), desktop.top() + desktop.height() - height);
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                 static_cast<int>(height));
}

} // namespace

TFormStorage::TFormStorage(QWidget& form, TSettingsStore& settings, QString key, bool showCmd)
    : FForm(form), FSettings(settings), FKey(std::move(key)), FShowCmd(showCmd) {}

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
    if (const std::optional<QRect> rect = ParseRect(normPos, screen.virtualGeometry()))
        FForm.setGeometry(*rect);
}

void TFormStorage::Save() {
    const QScreen& screen = *ScreenOf(FForm);
    const QRect normal =
        FForm.normalGeometry().isValid() ? FForm.normalGeometry() : FForm.geometry();
    // Minimised and maximised positions are the system's to choose here.
    const QString minMaxPos = QStringLiteral("-1,-1,-1,-1");
    const QString suffix = ScreenSuffix(screen);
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
        const QString showCmd = FForm.isMinimized()   ? QStringLiteral("2")
                                : FForm.isMaximized() ? QStringLiteral("3")
                                                      : QStringLiteral("1");
        FSettings.WriteString(TSettingsRoot::User, FKey, QStringLiteral("ShowCmd"), showCmd);
    }
}

} // namespace tarnel
