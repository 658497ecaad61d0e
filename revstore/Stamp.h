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
    int Month;  // 1..12
    int Day;    // 1..31
    int Hour;   // 0..23
    int Minute; // 0..59
    int Second; // 0..59 (a stamp holds even seconds only)
    friend bool operator==(const TStampTime&, const TStampTime&) = default;
    // Earlier first.
    friend bool operator<(const TStampTime& a, const TStampTime& b) {
        const int left[] = {a.Year, a.Month, a.Day, a.Hour, a.Minute, a.Second};
        const int right[] = {b.Year, b.Month, b.Day, b.Hour, b.Minute, b.Second};
        for (int i = 0; i < 6; ++i)
            if (left[i] != right[i])
                return left[i] < right[i];
        return false;
    }
};

// Packs a local time as a stamp; none outside the years 1980 to 2107.
std::optional<TStamp> PackStamp(const TStampTime& time);
// The stamp two seconds later (the next step the format holds); none past 2107.
std::optional<TStamp> NextStamp(TStamp stamp);
// None when the path names no file, names a folder, or its time lies outside 1980..2107.
std::optional<TStamp> FileStamp(const std::string& path);
// Upper-case hexadecimal, at least two digits.
std::string StampText(TStamp stamp);

// The revision name of a file: its name, ".", the stamp text; empty when the name
// would be longer than any file system here holds.
std::string RevisionName(std::string_view fileName, TStamp stamp);
// The same into the caller's buffer, so a capture reuses one buffer for every file.
// False (and the buffer left as it was) when the name would be longer than any file
// system here holds.
bool BuildRevisionName(std::string& name, std::string_view fileName, TStamp stamp);

// The plain name (before the last ".") and the stamp text (after it); a name without
// "." is all plain name.
std::pair<std::string_view, std::string_view> SplitRevisionName(std::string_view name);
// None unless the text is 1..8 significant hex digits naming a real date and time.
std::optional<TStampTime> DecodeStamp(std::string_view text);

} // namespace tarnel
