#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tarnel {

// A program's own pictures, drawn as SVG and compiled in as ":/pictures/<name>.svg".
// They are turned into pixmaps here, at 1x and 2x, so no icon plugin is needed.
QPixmap RenderPicture(const QString& name, int size);
QIcon Picture(const QString& name, int size = 16);

} // namespace tarnel
