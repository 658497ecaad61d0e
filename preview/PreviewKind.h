#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tarnel {

enum class TPreviewKind { None, Text, Picture };

// The extension of a file name without its point, ASCII letters lower-cased ("jpg" of
// "photo.JPG"); empty when the name has no point.
std::string ExtensionOf(std::string_view fileName);

// The frame that previews a file. The working name's extension chooses first (a
// revision, "report.txt.34B173CB", goes by the name without its stamp): "txt" and
// "rtf" text, "jpg", "png", "bmp" and "psd" pictures. Any other file goes by its
// content type, from its name and first bytes: text for every type that is text
// (source code, Markdown, CSV, JSON, XML, logs...), a picture for every kind our
// picture library reads, and none for the rest.
TPreviewKind PreviewKindOf(std::string_view path, bool isRevision);

// The description of a file's content type, in the user's language ("PDF document").
QString ContentTypeText(std::string_view path, bool isRevision);

} // namespace tarnel
