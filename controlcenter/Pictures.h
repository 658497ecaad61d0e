#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tarnel {

// The Control Center's own pictures, drawn as SVG and compiled in. They are turned
// into pixmaps here, at 1x and 2x, so no icon plugin is needed to show them.
QPixmap RenderPicture(const QString& name, int size);
QIcon Picture(const QString& name, int size = 16);
// The state picture of a folder entry: a plain folder, or the red cross.
QIcon FolderStateIcon(bool controlled);

} // namespace tarnel
