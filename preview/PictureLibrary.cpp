#include "preview/PictureLibrary.h"

#include "platform/Path.h"
#include "platform/PathText.h"
#include "preview/PreviewKind.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>

namespace tarnel {

namespace {

// A view without a copy: `data` must outlive it.
std::span<const std::uint8_t> Bytes(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()),
            static_cast<std::size_t>(data.size())};
}

// Counts four bytes for each pixel, in 64 bits: 10000 by 10000 needs 400,000,000 bytes.
bool WithinLimits(QSize size, const TPictureLimits& limits) {
    return size.width() <= limits.MaxSide && size.height() <= limits.MaxSide &&
           std::int64_t{size.width()} * size.height() * 4 <= limits.MaxBytes;
}

// The reader for a content type the desktop's database found (by what the file
// holds, as the preview's dispatcher does), so that a picture sent to the picture frame
// for its content is decoded.
QByteArray FormatForContentType(const QMimeType& type) {
    // The readers may list a type under one of its aliases, so these are tried after the main
    // name.
    for (const QString& name : QStringList{type.name()} + type.aliases()) {
        if (name == QLatin1String("image/vnd.adobe.photoshop") ||
            name == QLatin1String("image/x-psd"))
            return QByteArrayLiteral("psd");
        const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(name.toLatin1());
        if (!formats.isEmpty())
            return formats.front();
    }
    return {};
}

} // namespace

QByteArray RecogniseByContent(const QByteArray& data) {
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    // The signature alone, with nothing behind it, is not taken as a PNG.
    if (data.size() > 8 && data.startsWith(pngSignature))
        return QByteArrayLiteral("png");
    // Six bytes are all the test looks at; the full size goes along because it also refuses data
    // too short for a header.
    if (IsPsdHead(Bytes(data.left(6)), data.size()))
        return QByteArrayLiteral("psd");
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    // The length is given because the mark contains a zero byte, which would otherwise end the
    // string.
    if (data.startsWith(QByteArray("II*\0", 4)) || data.startsWith(QByteArray("MM\0*", 4)))
        return QByteArrayLiteral("tiff");
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

QByteArray FormatForExtension(const QString& fileName) {
    const QByteArray format =
        QByteArray::fromStdString(ExtensionOf(FileNameOf(TextToPath(fileName))));
    if (format == "psd" || format == "psb")
        return QByteArrayLiteral("psd");
    if (format == "jpg" || format == "jpeg")
        return QByteArrayLiteral("jpeg");
    return QImageReader::supportedImageFormats().contains(format) ? format : QByteArray();
}

QImage DecodePicture(const QByteArray& data, const QByteArray& format,
                     const TPictureLimits& limits) {
    if (format.isEmpty())
        return {};
    if (format == "psd")
        return DecodePsd(Bytes(data), limits);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(true);
    // Qt takes this limit in megabytes, hence the shift by 20 bits. It applies to the whole
    // process, not just to this reader.
    QImageReader::setAllocationLimit(static_cast<int>(limits.MaxBytes >> 20));
    // The size comes from the picture's header, so one that is too large is refused before its
    // pixels are decoded. Some formats cannot tell it in advance, which is why the decoded image
    // is measured again.
    const QSize size = reader.size();
    if (size.isValid() && !WithinLimits(size, limits))
        return {};
    QImage image = reader.read();
    if (image.isNull() || !WithinLimits(image.size(), limits))
        return {};
    return image;
}

QImage LoadPicture(const QString& path, const TPictureLimits& limits) {
    QFile file;
    if (!OpenForReading(file, path))
        return {};
    const QByteArray data = file.readAll();
    file.close();
    QByteArray format = RecogniseByContent(data);
    if (format.isEmpty())
        format = FormatForExtension(path);
    if (format.isEmpty())
        format = FormatForContentType(QMimeDatabase().mimeTypeForFileNameAndData(path, data));
    return DecodePicture(data, format, limits);
}

} // namespace tarnel
