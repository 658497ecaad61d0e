/*
 * Compares two pictures of equal size pixel by pixel, counts the differing ones and paints a third
 * picture that shows where they are. Normal decides what counts as equal, and Dimmed gives the
 * pixels that are.
 */
#include "preview/PictureDiff.h"

namespace tarnel {

namespace {

// Makes all fully transparent pixels the same value, since their hidden colour may differ.
QRgb Normal(QRgb pixel) {
    return qAlpha(pixel) == 0 ? 0 : pixel;
}

// Two parts background to one part picture: what is left reads as context only.
QRgb Dimmed(QRgb pixel, QRgb background) {
    // `over` first lays the pixel on the background by its alpha, then `mix` fades it: an opaque
    // 255 on a background of 0 gives 85.
    const auto mix = [](int picture, int back) { return (picture + 2 * back) / 3; };
    const int alpha = qAlpha(pixel);
    const auto over = [alpha](int picture, int back) {
        return (picture * alpha + back * (255 - alpha)) / 255;
    };
    return qRgb(mix(over(qRed(pixel), qRed(background)), qRed(background)),
                mix(over(qGreen(pixel), qGreen(background)), qGreen(background)),
                mix(over(qBlue(pixel), qBlue(background)), qBlue(background)));
}

} // namespace

TPictureDifference ComparePictures(const QImage& left, const QImage& right,
                                   const QColor& background, const QColor& mark) {
    TPictureDifference result;
    result.SameSize = left.size() == right.size();
    // Marked stays null and both counts stay 0.
    if (!result.SameSize)
        return result;
    // One common format lets pixels be compared as plain numbers, whatever format each file was
    // loaded in.
    const QImage a = left.convertToFormat(QImage::Format_ARGB32);
    const QImage b = right.convertToFormat(QImage::Format_ARGB32);
    result.Marked = QImage(b.size(), QImage::Format_RGB32);
    // Widened before multiplying, so a large picture doesn't overflow int.
    result.Total = static_cast<qint64>(b.width()) * b.height();
    const QRgb back = background.rgb(), strong = mark.rgb();
    for (int y = 0; y < b.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* to = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.Marked.scanLine(y));
        for (int x = 0; x < b.width(); ++x) {
            const bool differs = Normal(from[x]) != Normal(to[x]);
            result.Differing += differs ? 1 : 0;
            out[x] = differs ? strong : Dimmed(to[x], back);
        }
    }
    return result;
}

} // namespace tarnel
