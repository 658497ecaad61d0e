/*
 * Wraps a QSystemTrayIcon, turning its activation reasons into click signals and choosing its
 * image from a list of icons. The chosen index outlives a change of pictures, and the last balloon
 * is remembered whether or not the tray can show it.
 */
#include "platform/gui/TrayIcon.h"

#include <QMenu>

namespace tarnel {

namespace {
std::optional<bool> GAvailableForTests;
}

TTrayIcon::TTrayIcon(QObject* parent)
    : QObject(parent), FIcon(std::make_unique<QSystemTrayIcon>()) {
    connect(FIcon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as a middle click or a request for the context menu, raise
                // no signal.
                if (reason == QSystemTrayIcon::Trigger)
                    emit Click();
                else if (reason == QSystemTrayIcon::DoubleClick)
                    emit DoubleClick();
            });
}

TTrayIcon::~TTrayIcon() = default;

bool TTrayIcon::Available() {
    return GAvailableForTests.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void TTrayIcon::SetAvailableForTests(std::optional<bool> available) {
    GAvailableForTests = available;
}

void TTrayIcon::SetPictures(std::vector<std::vector<QPixmap>> pictures) {
    FPictures.clear();
    for (const auto& sizes : pictures) {
        QIcon icon;
        for (const QPixmap& pixmap : sizes)
            icon.addPixmap(pixmap);
        FPictures.push_back(icon);
    }
    // Applies the kept index to the new list, so an index set before the pictures takes effect
    // now.
    SetPictureIndex(FIndex);
}

void TTrayIcon::SetPictureIndex(int index) {
    FIndex = index;
    // With three pictures, index 5 shows picture 2 and index -1 shows picture 0, while
    // PictureIndex still returns the number given.
    if (!FPictures.empty())
        FIcon->setIcon(FPictures[std::min<std::size_t>(std::max(index, 0), FPictures.size() - 1)]);
}

void TTrayIcon::SetToolTip(const QString& text) {
    FIcon->setToolTip(text.left(127));
}

QString TTrayIcon::ToolTip() const {
    return FIcon->toolTip();
}

void TTrayIcon::SetMenu(QMenu* menu) {
    FIcon->setContextMenu(menu);
}

void TTrayIcon::Show() {
    FIcon->show();
}

void TTrayIcon::ShowBalloon(const QString& title, const QString& text,
                            QSystemTrayIcon::MessageIcon icon, int timeoutMs) {
    ++FBalloonCount;
    // Recorded after cutting, so LastBalloon holds at most 63 characters of title and 255 of text.
    FLastBalloon = TBalloon{title.left(63), text.left(255), icon, timeoutMs};
    if (QSystemTrayIcon::supportsMessages())
        FIcon->showMessage(FLastBalloon->Title, FLastBalloon->Text, icon, timeoutMs);
}

} // namespace tarnel
