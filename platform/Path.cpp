#include "platform/Path.h"

#include <algorithm>

namespace tarnel {

namespace {

// The components of a path, without empty ones.
std::vector<std::string_view> Components(std::string_view path) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string Joined(const std::vector<std::string_view>& parts, std::size_t from = 0) {
    std::string path;
    for (std::size_t i = from; i < parts.size(); ++i)
        path.append(path.empty() ? "" : "/").append(parts[i]);
    return path;
}

} // namespace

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

std::string RelativePath(std::string_view from, std::string_view to) {
    const std::vector<std::string_view> a = Components(from), b = Components(to);
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common])
        ++common;
    std::string path;
    for (std::size_t i = common; i < a.size(); ++i)
        path += "../";
    return path + Joined(b, common);
}

std::optional<std::string> NormalizedPath(std::string_view path) {
    std::vector<std::string_view> parts;
    for (const std::string_view part : Components(path)) {
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else if (part != ".") {
            parts.push_back(part);
        }
    }
    return Joined(parts);
}

} // namespace tarnel
