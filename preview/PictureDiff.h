#pragma once

#include <QColor>
#include <QImage>

namespace tarnel {

// Which pixels of two pictures differ. Fully transparent pixels are equal whatever
// colour they keep.
struct TPictureDifference {
    bool SameSize = false;
    qint64 Differing = 0;
    qint64 Total = 0;
    // The right picture dimmed towards the background, each differing pixel in the
    // mark's colour; null when the sizes differ.
    QImage Marked;
};

TPictureDifference ComparePictures(const QImage& left, const QImage& right,
                                   const QColor& background, const QColor& mark);

} // namespace tarnel
