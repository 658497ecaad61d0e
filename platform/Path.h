#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// Paths are byte strings as the kernel gives them; nothing here re-encodes them.
std::string JoinPath(std::string_view folder, std::string_view name);
// The last component of a path ("report.doc" of "/w/report.doc").
std::string_view FileNameOf(std::string_view path);
// Everything before the last component, without the separator ("/w" of "/w/report.doc").
std::string_view FolderOf(std::string_view path);
// The folders above path, nearest first ("/w/a", "/w", "/" for "/w/a/b"); a trailing
// "/" is no component.
std::vector<std::string_view> FoldersAbove(std::string_view path);
// Whether path is folder itself or lies below it ("/w/a" is at "/w", "/wa" is not).
bool IsAtOrBelow(std::string_view path, std::string_view folder);
// The path of `to` from the folder `from` ("x", "../b/x"); both from the same root.
std::string RelativePath(std::string_view from, std::string_view to);
// "a/b/../c/./d" as "a/c/d"; none when it climbs above its start.
std::optional<std::string> NormalizedPath(std::string_view path);

} // namespace tarnel
