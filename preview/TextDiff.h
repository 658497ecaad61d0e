#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// One run of lines that differ: `OldCount` lines of the old text from `OldStart` (both
// counted from 0) stand where the new text has `NewCount` lines from `NewStart`. A
// run with no old lines is an insertion before the old line `OldStart`.
struct TDiffHunk {
    int OldStart = 0;
    int OldCount = 0;
    int NewStart = 0;
    int NewCount = 0;
};

// The runs of lines that differ between two texts of '\n'-ended lines, in order,
// without context; any bytes are compared as text. std::runtime_error as above.
std::vector<TDiffHunk> DiffHunks(std::string_view oldText, std::string_view newText);

} // namespace tarnel
