#include "revstore/StampClock.h"

namespace tarnel {

namespace {

constexpr std::int64_t KSecondsPerDay = 86400;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

long OffsetAt(std::time_t utc) {
    struct tm fields {};
    ::localtime_r(&utc, &fields);
    return fields.tm_gmtoff;
}

TStampTime FromTm(const struct tm& fields) {
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
            fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

} // namespace

// In the proleptic Gregorian calendar (days-to-civil after H. Hinnant's public-domain
// algorithm).
TStampTime CalendarOf(std::int64_t seconds) {
    const std::int64_t days = FloorDiv(seconds, KSecondsPerDay);
    const std::int64_t secs = seconds - days * KSecondsPerDay;
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2));
    return {year,
            month,
            day,
            static_cast<int>(secs / 3600),
            static_cast<int>(secs / 60 % 60),
            static_cast<int>(secs % 60)};
}

TStampClock::TStampClock() {
    ::tzset();
}

TStampClock::TDaySlot& TStampClock::SlotFor(std::int64_t day) {
    TDaySlot& slot = FSlots[static_cast<std::size_t>(day) % FSlots.size()];
    if (slot.FDay != day) {
        const auto start = static_cast<std::time_t>(day * KSecondsPerDay);
        slot.FDay = day;
        slot.FOffset = OffsetAt(start);
        // A day that ends with the offset it began with has no transition in it:
        // zones change their offset at most a few times a year.
        slot.FSteady = slot.FOffset == OffsetAt(start + KSecondsPerDay - 1);
    }
    return slot;
}

TStampTime TStampClock::ToLocal(std::time_t utc) {
    const TDaySlot& slot = SlotFor(FloorDiv(utc, KSecondsPerDay));
    if (slot.FSteady)
        return CalendarOf(static_cast<std::int64_t>(utc) + slot.FOffset);
    struct tm fields {};
    ::localtime_r(&utc, &fields);
    return FromTm(fields);
}

std::optional<TStamp> TStampClock::Stamp(std::time_t utc) {
    return PackStamp(ToLocal(utc));
}

} // namespace tarnel
