#pragma once

#include "history/FolderTimeline.h"

#include <QWidget>

#include <vector>

namespace tarnel::view {

// How many revisions were written per hour or per day, as bars across the widget,
// with the chosen moment as a marker. A click or a drag chooses a moment (the nearest
// change within a few pixels), the wheel zooms around the pointer, and the keys step
// from change to change: Left and Right, Home for the first, End for now; + and - zoom.
class TTimelineBar : public QWidget {
    Q_OBJECT

public:
    explicit TTimelineBar(QWidget* parent = nullptr);

    // The revisions' times and every moment that changed something, both oldest first.
    void SetTimes(std::vector<TMoment> revisions, std::vector<TMoment> changes, TMoment now);
    // Moves the marker (the span follows it); tells nobody.
    void SetMoment(TMoment moment);
    TMoment Moment() const { return FMoment; }
    TMoment Now() const { return FNow; }
    // The span shown, and the length of one bar: an hour or a day.
    TMoment From() const { return FFrom; }
    TMoment To() const { return FTo; }
    TMoment BucketSeconds() const;
    // The change before or after the moment (now after the last one); the moment
    // itself when there is none.
    TMoment PreviousChange() const;
    TMoment NextChange() const;
    // Narrows (factor < 1) or widens the span around a moment in it.
    void Zoom(double factor, TMoment around);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user chose a moment.
    void MomentChosen(TMoment moment);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Choose(TMoment moment);
    TMoment MomentAtX(double x) const;
    double XOf(TMoment moment) const;
    void Follow();
    TMoment BucketAt(TMoment moment) const;
    // The revisions in the bucket that starts then.
    std::ptrdiff_t CountIn(TMoment start) const;
    void PaintBars(QPainter& painter, const QRect& area) const;
    void PaintScale(QPainter& painter, const QRect& area) const;
    void Describe();

    std::vector<TMoment> FRevisions;
    std::vector<TMoment> FChanges;
    TMoment FNow = 0;
    TMoment FMoment = 0;
    TMoment FFrom = 0;
    TMoment FTo = 1;
};

} // namespace tarnel::view
