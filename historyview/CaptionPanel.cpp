/*
 * Draws a one-line caption bar whose colours show whether it is active. SetActive records the
 * state and rebuilds the palette, which the automatic background fill and paintEvent then use. The
 * text is shortened only while painting, so text() keeps the full caption. A left click is only
 * signalled; changing the state is up to the receiver.
 */
#include "historyview/CaptionPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace tarnel {

TCaptionPanel::TCaptionPanel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setFixedHeight(std::max(17, fontMetrics().height() + 4));
    SetActive(false);
}

void TCaptionPanel::SetActive(bool active) {
    FActive = active;
    // Always from the application's colours, never from our own changed ones.
    const QPalette system = QApplication::palette(this);
    QPalette colours = system;
    // Set for all colour groups from the active one, so the bar looks the same when its window
    // loses the focus.
    colours.setColor(QPalette::Window,
                     system.color(QPalette::Active, active ? QPalette::Highlight : QPalette::Mid));
    colours.setColor(
        QPalette::WindowText,
        system.color(QPalette::Active, active ? QPalette::HighlightedText : QPalette::Text));
    setPalette(colours);
}

QSize TCaptionPanel::minimumSizeHint() const {
    // QLabel would ask for the width of the whole caption; room for four average characters lets a
    // layout shrink the bar.
    return {fontMetrics().averageCharWidth() * 4, QLabel::minimumSizeHint().height()};
}

void TCaptionPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Two extra pixels at each end keep the text off the edges.
    const QRect room = contentsRect().adjusted(margin() + 2, 0, -margin() - 2, 0);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(room, static_cast<int>(alignment()), shown);
}

void TCaptionPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit Clicked();
    QLabel::mousePressEvent(event);
}

} // namespace tarnel
