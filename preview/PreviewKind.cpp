#include "preview/PreviewKind.h"

#include "platform/Path.h"
#include "platform/PathText.h"
#include "revstore/Stamp.h"

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>

#include <algorithm>
#include <array>

namespace tarnel {

namespace {

// For a revision the stamp has to come off first, or it would be taken for the extension.
std::string_view WorkingName(std::string_view path, bool isRevision) {
    return isRevision ? SplitRevisionName(FileNameOf(path)).first : FileNameOf(path);
}

// The content type by the working name and the file's first bytes.
QMimeType ContentType(std::string_view path, bool isRevision) {
    QFile file;
    const QByteArray head = OpenForReading(file, PathToText(path)) ? file.read(4096) : QByteArray();
    return QMimeDatabase().mimeTypeForFileNameAndData(PathToText(WorkingName(path, isRevision)),
                                                      head);
}

bool IsReadablePicture(const QMimeType& type) {
    // Built once, at the first call. The Photoshop types are added by hand because DecodePsd reads
    // them, not one of Qt's readers.
    static const QList<QByteArray> readable = [] {
        QList<QByteArray> types = QImageReader::supportedMimeTypes();
        types << "image/vnd.adobe.photoshop"
              << "image/x-psd";
        return types;
    }();
    if (readable.contains(type.name().toLatin1()))
        return true;
    for (const QString& alias : type.aliases())
        if (readable.contains(alias.toLatin1()))
            return true;
    return false;
}

} // namespace

// The last point counts: "a.tar.gz" gives "gz", and "name." gives an empty extension. Only ASCII
// letters change, so the result doesn't depend on the locale.
std::string ExtensionOf(std::string_view fileName) {
    const std::size_t point = fileName.rfind('.');
    std::string extension(point == std::string_view::npos ? std::string_view()
                                                          : fileName.substr(point + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

TPreviewKind PreviewKindOf(std::string_view path, bool isRevision) {
    static constexpr std::array<std::string_view, 4> KPictures = {"jpg", "png", "bmp", "psd"};
    const std::string extension = ExtensionOf(WorkingName(path, isRevision));
    // The names listed here are settled without touching the file. Others, "jpeg" among them, go
    // on to the content type.
    if (extension == "txt" || extension == "rtf")
        return TPreviewKind::Text;
    if (std::find(KPictures.begin(), KPictures.end(), extension) != KPictures.end())
        return TPreviewKind::Picture;
    // A picture first: SVG, say, is text as well.
    const QMimeType type = ContentType(path, isRevision);
    // An image type without a reader isn't given up here: if it is also text, the next test still
    // shows it as such.
    if (type.name().startsWith(QLatin1String("image/")) && IsReadablePicture(type))
        return TPreviewKind::Picture;
    if (type.inherits(QStringLiteral("text/plain")))
        return TPreviewKind::Text;
    return TPreviewKind::None;
}

QString ContentTypeText(std::string_view path, bool isRevision) {
    return ContentType(path, isRevision).comment();
}

} // namespace tarnel
