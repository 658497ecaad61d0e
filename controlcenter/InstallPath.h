#pragma once

#include <QString>
#include <QStringList>

namespace tarnel {

class TSettingsStore;

// Records the program's path as "Path" of the product's key: the machine's value is
// brought up to date when it exists and may be written, otherwise the user's value
// is. Only the last write of the user's value lets its error through.
void RegisterInstallPath(TSettingsStore& settings, const QString& programPath);

// True when the arguments after the program's own path hold -show or /show, in any
// letter case.
bool HasShowSwitch(const QStringList& arguments);

} // namespace tarnel
