#pragma once

#include "platform/Settings.h"

// Every setting the Control Center keeps, with its default. The folder list lives in
// its own file (FolderStore), the autostart mark in the desktop's autostart folder, and
// each folder's options (largest file, keeping, walks) under "Control Center/Folders/"
// and the folder's path in hex (capture/FolderOptions, which the service reads too).
namespace tarnel::config {

// The program's own path, recorded for installers and other tools; nothing reads it.
inline const TSetting KInstallPath{QString(), QStringLiteral("Path"), QString()};
// The main window's placement.
inline const TSetting KMainFormPlacement{QStringLiteral("Control Center/MainForm"), QString(),
                                         QString()};
// The folder list's column widths and sort order (QHeaderView's state, in base 64).
inline const TSetting KFoldersHeader{QStringLiteral("Control Center/MainForm"),
                                     QStringLiteral("FoldersHeader"), QString()};
// What closing the window does where there is no notification area, once the user
// said not to be asked again: "keep" running out of sight, or "quit".
inline const TSetting KCloseWithoutTray{QStringLiteral("Control Center"),
                                        QStringLiteral("CloseWithoutTray"), QString()};

} // namespace tarnel::config
