#include "preview/PreviewKind.h"

#include "platform/Path.h"
#include "revstore/Stamp.h"

#include <algorithm>
#include <array>

namespace tarnel {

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
    const std::string_view name =
        isRevision ? SplitRevisionName(FileNameOf(path)).first : FileNameOf(path);
    const std::string extension = ExtensionOf(name);
    if (extension == "txt")
        return TPreviewKind::Text;
    if (std::find(KPictures.begin(), KPictures.end(), extension) != KPictures.end())
        return TPreviewKind::Picture;
    return TPreviewKind::None;
}

} // namespace tarnel
