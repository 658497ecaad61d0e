#pragma once

#include <QRect>
#include <QString>

#include <vector>

class QWidget;

namespace tarnel {

class TSettingsStore;

// Keeps a window's normal size and position in the user's settings under `key`
// ("FormVersion", "Flags", "PixelsPerInch", "MinMaxPos", "NormPos", and the last two
// again under names ending in the screen size, such as "NormPos(1280x1024)").
class TFormStorage {
public:
    // With `showCmd`, the window's state (1 normal, 2 minimised, 3 maximised) is kept
    // too, as "ShowCmd".
    TFormStorage(QWidget& form, TSettingsStore& settings, QString key, bool showCmd = false);

    // Puts the window where it was saved, if it was saved on a screen of the same
    // pixels per inch (or none was saved), and always on a screen with its title bar;
    // otherwise it stays where it is. A window saved maximised comes back maximised.
    void Restore();
    // Writes every value; ESettingsError when the settings cannot be written.
    void Save();

private:
    QString ReadPlacement(const QString& name, const QString& screenSuffix) const;
    QString ReadValue(const QString& name) const;
    int TitleBarHeight() const;

    QWidget& FForm;
    TSettingsStore& FSettings;
    QString FKey;
    bool FShowCmd;
};

// A window's stored inner rectangle held to the screens there are now (their available
// areas): on the one it overlaps most, or the nearest, no larger than that screen, and
// with `titleBar` pixels above it on the screen, so the title bar can be reached.
QRect PlaceOnScreens(const QRect& stored, const std::vector<QRect>& screens, int titleBar);

} // namespace tarnel
