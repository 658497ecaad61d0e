#pragma once

#include <QString>

class QWidget;

namespace tarnel {

class TSettingsStore;

// Keeps a window's normal size and position in the user's settings under `key`
// ("FormVersion", "Flags", "PixelsPerInch", "MinMaxPos", "NormPos", and the last two
// again under names ending in the screen size, such as "NormPos(1280x1024)").
class TFormStorage {
public:
    TFormStorage(QWidget& form, TSettingsStore& settings, QString key);

    // Puts the window where it was saved, if it was saved on a screen of the same
    // pixels per inch; otherwise it stays where it is.
    void Restore();
    // Writes every value; ESettingsError when the settings cannot be written.
    void Save();

private:
    QString ReadPlacement(const QString& name, const QString& screenSuffix) const;

    QWidget& FForm;
    TSettingsStore& FSettings;
    QString FKey;
};

} // namespace tarnel
