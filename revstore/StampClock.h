#pragma once

#include "revstore/Stamp.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>

namespace tarnel {

// The calendar fields of a count of seconds since 1970-01-01 00:00 (no time zone).
TStampTime CalendarOf(std::int64_t seconds);

// Converts file times to local time with the offset from UTC that was in force at
// that moment (not the offset in force now), as localtime_r does. A run over a large
// tree converts many times, so the offset of each UTC day without a transition is kept
// and the calendar fields are computed directly; days with a transition go through
// localtime_r. One clock serves one run: the time zone is read when it is made.
class TStampClock {
public:
    TStampClock();

    TStampTime ToLocal(std::time_t utc);
    // The stamp of a moment, or none outside 1980-01-01 .. 2107-12-31.
    std::optional<TStamp> Stamp(std::time_t utc);

private:
    struct TDaySlot {
        std::int64_t FDay = INT64_MIN;
        long FOffset = 0;
        bool FSteady = false;
    };
    TDaySlot& SlotFor(std::int64_t day);

    std::array<TDaySlot, 512> FSlots{};
};

} // namespace tarnel
