#pragma once

#include "history/FolderTimeline.h"

#include <QDateTime>

namespace tarnel::view {

// A moment counts the local calendar and clock; these give it as a local date and
// time and back, with no time zone arithmetic.
inline QDateTime DateTimeOf(TMoment moment) {
    const QDateTime calendar = QDateTime::fromSecsSinceEpoch(moment, Qt::UTC);
    return QDateTime(calendar.date(), calendar.time());
}

inline TMoment MomentOfDateTime(const QDateTime& time) {
    return QDateTime(time.date(), time.time(), Qt::UTC).toSecsSinceEpoch();
}

} // namespace tarnel::view
