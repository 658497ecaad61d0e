#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarnel {

// One line of a unified diff, as it is printed: the origin mark ("+", "-", " ") and
// the line end included; headers whole.
enum class TDiffLineKind { FileHeader, HunkHeader, Context, Added, Removed, NoNewline, Binary };
using TDiffSink = std::function<void(TDiffLineKind kind, std::string_view text)>;

// The unified diff of two texts, with `context` lines round each change, headed by
// the two labels; nothing at all when the texts are equal. Content with NUL bytes is
// binary and gives one "Binary files ... differ" line, as git prints it.
// std::runtime_error when the diff engine fails (memory, say).
void UnifiedDiff(std::string_view oldText, std::string_view newText, const std::string& oldLabel,
                 const std::string& newLabel, const TDiffSink& sink, int context = 3);

} // namespace tarnel
