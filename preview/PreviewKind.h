#pragma once

#include <string>
#include <string_view>

namespace tarnel {

enum class TPreviewKind { None, Text, Picture };

// The extension of a file name without its point, ASCII letters lower-cased ("jpg" of
// "photo.JPG"); empty when the name has no point.
std::string ExtensionOf(std::string_view fileName);

// The frame that previews a file, chosen by its working name's extension: a revision
// ("report.txt.34B173CB") goes by the name without its stamp.
TPreviewKind PreviewKindOf(std::string_view path, bool isRevision);

} // namespace tarnel
