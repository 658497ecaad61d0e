#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>

namespace tarnel {

// Local calendar fields of one moment.
struct TLocalTime {
    int Year;
    int Month;  // 1..12
    int Day;    // 1..31
    int Hour;   // 0..23
    int Minute; // 0..59
    int Second; // 0..59
};

// Converts file times to local time with the offset from UTC that was in force at
// that moment (not the offset in force now), as localtime_r does. A run over a large
// tree converts many times, so the offset of each UTC day without a transition is kept
// and the calendar fields are computed directly; days with a transition go through
// localtime_r. One clock serves one run: the time zone is read when it is made.
class TLocalClock {
public:
    TLocalClock();

    TLocalTime ToLocal(std::time_t utc);
    // The MS-DOS date/time of a moment, or none outside 1980-01-01 .. 2107-12-31.
    std::optional<std::uint32_t> DosDateTime(std::time_t utc);

private:
    struct TDaySlot {
        std::int64_t FDay = INT64_MIN;
        long FOffset = 0;
        bool FSteady = false;
    };
    TDaySlot& SlotFor(std::int64_t day);

    std::array<TDaySlot, 512> FSlots{};
};

// Packs local fields as an MS-DOS date/time; none outside the years 1980 to 2107.
std::optional<std::uint32_t> PackDosDateTime(const TLocalTime& t);

} // namespace tarnel
