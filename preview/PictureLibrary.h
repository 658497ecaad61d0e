#pragma once

#include "preview/PsdDecoder.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tarnel {

// Our picture library: a file's kind is recognised by its content first (PNG,
// Photoshop, then GIF, TIFF, JPEG, BMP and the other kinds Qt's readers know by their
// first bytes), else chosen by the file name's extension, else by the content type the
// desktop's database finds.

// The format name a file's first bytes show ("png", "psd", "gif" ...), or empty.
QByteArray RecogniseByContent(const QByteArray& data);
// The decoder for an extension (".jpg" gives "jpeg"), or empty when there is none.
QByteArray FormatForExtension(const QString& fileName);
// Decodes data of the given format; a null image on any failure or past the limits.
QImage DecodePicture(const QByteArray& data, const QByteArray& format,
                     const TPictureLimits& limits = {});
// Reads the whole file, closes it, and decodes it; a null image on any failure.
QImage LoadPicture(const QString& path, const TPictureLimits& limits = {});

} // namespace tarnel
