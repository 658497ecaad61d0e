/*
 * Draws SVG resources into square pixmaps and pairs two sizes in one icon.
 */
#include "platform/gui/Pictures.h"

#include <QPainter>
#include <QSvgRenderer>

namespace tarnel {

QPixmap RenderPicture(const QString& name, int size) {
    QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(name));
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

QIcon Picture(const QString& name, int size) {
    QIcon icon;
    icon.addPixmap(RenderPicture(name, size));
    icon.addPixmap(RenderPicture(name, size * 2));
    return icon;
}

} // namespace tarnel
