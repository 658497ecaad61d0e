#include "historyview/TimelineBar.h"

#include "history/HistoryLoad.h"
#include "historyview/MomentTime.h"

#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tarnel::view {

namespace {

constexpr TMoment KHour = 3600;
constexpr TMoment KDay = 24 * KHour;
constexpr TMoment KShortestSpan = 2 * KHour;
constexpr int KSnapPixels = 4;
constexpr int KScaleHeight = 16;

} // namespace

TTimelineBar::TTimelineBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TimelineBar"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Timeline"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTimelineBar::SetTimes(std::vector<TMoment> revisions, std::vector<TMoment> changes,
                            TMoment now) {
    FRevisions = std::move(revisions);
    FChanges = std::move(changes);
    FNow = now;
    const TMoment first = FChanges.empty() ? now - KDay : std::min(FChanges.front(), now);
    // The whole history, with a little room on either side.
    const TMoment span = std::max<TMoment>(now - first, KShortestSpan);
    FFrom = first - span / 20;
    FTo = now + span / 20 + 1;
    Follow();
    Describe();
    update();
}

void TTimelineBar::SetMoment(TMoment moment) {
    FMoment = std::min(moment, FNow);
    Follow();
    Describe();
    update();
}

TMoment TTimelineBar::BucketSeconds() const {
    // Hours while an hour's bar is at least three pixels wide.
    const double hours = static_cast<double>(FTo - FFrom) / KHour;
    return hours <= std::max(1, width()) / 3.0 ? KHour : KDay;
}

TMoment TTimelineBar::PreviousChange() const {
    const auto before = std::lower_bound(FChanges.begin(), FChanges.end(), FMoment);
    return before == FChanges.begin() ? FMoment : *std::prev(before);
}

TMoment TTimelineBar::NextChange() const {
    const auto after = std::upper_bound(FChanges.begin(), FChanges.end(), FMoment);
    return after == FChanges.end() ? std::max(FMoment, FNow) : std::min(*after, FNow);
}

void TTimelineBar::Zoom(double factor, TMoment around) {
    const double span = static_cast<double>(FTo - FFrom);
    const double newSpan = std::max<double>(KShortestSpan, span * factor);
    const double share = span > 0 ? static_cast<double>(around - FFrom) / span : 0.5;
    FFrom = around - static_cast<TMoment>(share * newSpan);
    FTo = FFrom + static_cast<TMoment>(newSpan);
    Describe();
    update();
}

void TTimelineBar::Choose(TMoment moment) {
    moment = std::min(moment, FNow);
    if (moment == FMoment)
        return;
    SetMoment(moment);
    emit MomentChosen(moment);
}

// Keeps the marker in the span, moving the span, not its length.
void TTimelineBar::Follow() {
    const TMoment span = FTo - FFrom;
    if (FMoment < FFrom) {
        FFrom = FMoment - span / 10;
        FTo = FFrom + span;
    } else if (FMoment >= FTo) {
        FTo = FMoment + span / 10 + 1;
        FFrom = FTo - span;
    }
}

bool TTimelineBar::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const TMoment start = BucketAt(MomentAtX(help->pos().x()));
    const std::ptrdiff_t count = CountIn(start);
    if (count == 0) {
        QToolTip::hideText();
        return true;
    }
    // The bar's start in the lists' form: a day's is its date alone.
    const QString when = TDateTimeText().Text(TimeOf(start));
    QToolTip::showText(help->globalPos(),
                       tr("%n revision(s), %1", nullptr, static_cast<int>(count)).arg(when), this);
    return true;
}

TMoment TTimelineBar::MomentAtX(double x) const {
    const double share = std::clamp(x / std::max(1, width()), 0.0, 1.0);
    return FFrom + static_cast<TMoment>(std::llround(share * static_cast<double>(FTo - FFrom)));
}

double TTimelineBar::XOf(TMoment moment) const {
    return static_cast<double>(moment - FFrom) * width() / static_cast<double>(FTo - FFrom);
}

void TTimelineBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const double x = event->position().x();
    TMoment moment = MomentAtX(x);
    // The change nearest the pointer, when it is within a few pixels.
    const auto after = std::lower_bound(FChanges.begin(), FChanges.end(), moment);
    for (auto near : {after, after == FChanges.begin() ? after : std::prev(after)})
        if (near != FChanges.end() && std::abs(XOf(*near) - x) <= KSnapPixels) {
            moment = *near;
            break;
        }
    Choose(moment);
}

void TTimelineBar::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        Choose(MomentAtX(event->position().x()));
}

void TTimelineBar::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return;
    Zoom(std::pow(0.8, steps), MomentAtX(event->position().x()));
    event->accept();
}

void TTimelineBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        Choose(PreviousChange());
        break;
    case Qt::Key_Right:
        Choose(NextChange());
        break;
    case Qt::Key_Home:
        if (!FChanges.empty())
            Choose(FChanges.front());
        break;
    case Qt::Key_End:
        Choose(FNow);
        break;
    case Qt::Key_Plus:
        Zoom(0.5, FMoment);
        break;
    case Qt::Key_Minus:
        Zoom(2.0, FMoment);
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
}

QSize TTimelineBar::sizeHint() const {
    return {400, fontMetrics().height() * 4 + KScaleHeight};
}

QSize TTimelineBar::minimumSizeHint() const {
    return {120, fontMetrics().height() * 2 + KScaleHeight};
}

void TTimelineBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.fillRect(rect(), palette().base());
    const int scale = fontMetrics().height() + 4;
    const QRect bars = rect().adjusted(0, 2, 0, -scale);
    PaintBars(painter, bars);
    PaintScale(painter, QRect(0, bars.bottom() + 1, width(), scale));
    const double x = XOf(FMoment);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Text), 2));
    painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    QPainterPath marker;
    marker.moveTo(x - 5, 0);
    marker.lineTo(x + 5, 0);
    marker.lineTo(x, 7);
    marker.closeSubpath();
    painter.fillPath(marker, palette().color(QPalette::Text));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

std::ptrdiff_t TTimelineBar::CountIn(TMoment start) const {
    const auto begin = std::lower_bound(FRevisions.begin(), FRevisions.end(), start);
    return std::lower_bound(begin, FRevisions.end(), start + BucketSeconds()) - begin;
}

TMoment TTimelineBar::BucketAt(TMoment moment) const {
    const TMoment bucket = BucketSeconds();
    return moment - ((moment % bucket) + bucket) % bucket;
}

// One bar a bucket, as high as its count on a logarithmic scale: a restore that stamps
// thousands of files at once leaves every other bar in sight, a fifth of the height at
// the least. The count is in each bar's tooltip.
void TTimelineBar::PaintBars(QPainter& painter, const QRect& area) const {
    const TMoment bucket = BucketSeconds();
    std::vector<std::pair<TMoment, std::ptrdiff_t>> counts;
    std::ptrdiff_t most = 1;
    for (TMoment start = BucketAt(FFrom); start < FTo; start += bucket) {
        counts.emplace_back(start, CountIn(start));
        most = std::max(most, counts.back().second);
    }
    QColor colour = palette().color(QPalette::Highlight);
    for (const auto& [start, count] : counts) {
        if (count == 0)
            continue;
        const double left = XOf(start), right = XOf(start + bucket);
        const double share = most == 1 ? 1.0
                                       : 0.2 + 0.8 * std::log(static_cast<double>(count)) /
                                                   std::log(static_cast<double>(most));
        const double height = std::max(2.0, area.height() * share);
        painter.fillRect(
            QRectF(left + 0.5, area.bottom() + 1 - height, std::max(1.0, right - left - 1), height),
            colour);
    }
}

// The days (or hours) under the bars, as many as fit.
void TTimelineBar::PaintScale(QPainter& painter, const QRect& area) const {
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(area.topLeft(), area.topRight());
    const QLocale locale;
    const bool hours = BucketSeconds() == KHour;
    const QString format =
        hours ? locale.timeFormat(QLocale::ShortFormat) : locale.dateFormat(QLocale::ShortFormat);
    // Wide enough for a date, which midnight's label is, in bold.
    QFont bold = font();
    bold.setBold(true);
    const int labelWidth = QFontMetrics(bold).horizontalAdvance(locale.toString(
                               DateTimeOf(FNow), locale.dateFormat(QLocale::ShortFormat))) +
                           fontMetrics().averageCharWidth() * 2;
    // Steps that divide a day, so that every midnight gets its date.
    TMoment step = KHour;
    for (const TMoment candidate : {1, 2, 3, 4, 6, 12, 24, 48, 168, 336, 672})
        if (step = candidate * KHour; XOf(FFrom + step) - XOf(FFrom) >= labelWidth)
            break;
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    for (TMoment tick = FFrom - FFrom % step + step; tick < FTo; tick += step) {
        const double x = XOf(tick);
        // Midnight says which day begins.
        const bool day = !hours || tick % KDay == 0;
        QFont font = painter.font();
        font.setBold(hours && day);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.top() + 3));
        painter.drawText(QRectF(x + 2, area.top(), labelWidth, area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         locale.toString(DateTimeOf(tick), day ? dateFormat : format));
    }
}

// What a screen reader says of the marker.
void TTimelineBar::Describe() {
    setAccessibleDescription(
        tr("The chosen moment is %1. Left and Right step to the previous or next change.")
            .arg(QLocale().toString(DateTimeOf(FMoment), QLocale::LongFormat)));
}

} // namespace tarnel::view
