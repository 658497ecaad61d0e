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
// None when the path names no file, names a folder, or its time lies outside 1980..2107.
std::optional<TStamp> FileStamp(const std::string& path);
// Upper-case hexadecimal, at least two digits.
std::string StampText(TStamp stamp);

// The revision name of a file: its name, ".", the stamp text, and for the n-th other
// content written within the same two-second step "~n" (so a name stays in the step of
// its content's time); empty when the name would be longer than any file system here
// holds.
std::string RevisionName(std::string_view fileName, TStamp stamp, unsigned sequence = 0);
// The same into the caller's buffer, so a capture reuses one buffer for every file.
// False (and the buffer left as it was) when the name would be longer than any file
// system here holds.
bool BuildRevisionName(std::string& name, std::string_view fileName, TStamp stamp,
                       unsigned sequence = 0);
// The highest n of "~n"; a step with more contents than this keeps no more.
inline constexpr unsigned KMaxSequence = 9999;

// The plain name (before the last ".") and the stamp text (after it); a name without
// "." is all plain name.
std::pair<std::string_view, std::string_view> SplitRevisionName(std::string_view name);
// None unless the text is 1..8 significant hex digits naming a real date and time.
std::optional<TStampTime> DecodeStamp(std::string_view text);

// What follows a revision name's last ".": the stamp, and where in its step the
// content came. Readers that know the plain form alone pass "~n" names by.
struct TRevisionStamp {
    TStampTime Time;
    unsigned Sequence = 0; // 0 for the plain form, n for "~n"
    friend bool operator==(const TRevisionStamp&, const TRevisionStamp&) = default;
    // Stamp, then place in the step: the order the contents were written in.
    friend bool operator<(const TRevisionStamp& a, const TRevisionStamp& b) {
        return a.Time < b.Time || (a.Time == b.Time && a.Sequence < b.Sequence);
    }
};
// None unless the text is a stamp, alone or followed by "~" and 1..KMaxSequence (no
// leading zero).
std::optional<TRevisionStamp> DecodeRevisionStamp(std::string_view text);
// A number that orders revisions as TRevisionStamp does; 0 for a name that is no revision.
std::uint64_t RevisionOrderOf(std::string_view revisionName);

} // namespace tarnel
