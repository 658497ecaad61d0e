/*
 * Splits and joins paths purely as text, without asking the file system. The functions that return
 * views point into the caller's path, so that string must outlive the results.
 */
#include "platform/Path.h"

namespace tarnel {

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string result(folder);
    // An empty folder adds no separator, so joining "" and "a" stays the relative "a".
    if (!result.empty() && result.back() != '/')
        result += '/';
    result += name;
    return result;
}

std::string_view FileNameOf(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view FolderOf(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    // The root keeps its slash: "/w" gives "/", not an empty view.
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::vector<std::string_view> FoldersAbove(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    std::vector<std::string_view> above;
    while (path.size() > 1) {
        const std::string_view folder = FolderOf(path);
        // A relative path ends here: "a/b" gives "a", which has no folder.
        if (folder.empty())
            break;
        above.push_back(folder);
        path = folder;
    }
    return above;
}

bool IsAtOrBelow(std::string_view path, std::string_view folder) {
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

} // namespace tarnel
