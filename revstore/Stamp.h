#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarnel {

// A file's last-write time in local time, as an MS-DOS date/time.
using TStamp = std::uint32_t;

// A decoded stamp: a local date and time, never converted between time zones.
struct TStampTime {
    int Year;
    int Month;
    int Day;
    int Hour;
    int Minute;
    int Second;
    friend bool operator==(const TStampTime&, const TStampTime&) = default;
};

// None when the path names no file, names a folder, or its time lies outside 1980..2107.
std::optional<TStamp> FileStamp(const std::string& path);
// Upper-case hexadecimal, at least two digits.
std::string StampText(TStamp stamp);
std::string RevisionName(std::string_view fileName, TStamp stamp);
// The plain name (before the last ".") and the stamp text (after it); a name without
// "." is all plain name.
std::pair<std::string_view, std::string_view> SplitRevisionName(std::string_view name);
// None unless the text is 1..8 significant hex digits naming a real date and time.
std::optional<TStampTime> DecodeStamp(std::string_view text);

} // namespace tarnel
