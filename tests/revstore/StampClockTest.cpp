/*
 * Checks the clock that turns a time_t into local time and into a packed stamp. One test walks
 * about fifty years in several zones and compares the results with localtime_r, closing in on each
 * offset change it notices; the other pins the stamp at both ends of its range. The expected
 * values come from the process's time zone, so a TTimeZone must be alive during the comparison.
 */
#include "revstore/StampClock.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::TTimeZone;
using test::Utc;

TStampTime ByLibrary(std::time_t t) {
    struct tm fields {};
    ::localtime_r(&t, &fields);
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
            fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

void ExpectSame(const TStampTime& a, const TStampTime& b, std::time_t t) {
    EXPECT_EQ(std::tie(a.Year, a.Month, a.Day, a.Hour, a.Minute, a.Second),
              std::tie(b.Year, b.Month, b.Day, b.Hour, b.Minute, b.Second))
        << "at " << t;
}

// The fast path must agree with localtime_r everywhere, including the seconds around
// every offset change and zones with half-hour shifts or odd offsets.
TEST(StampClockTest, AgreesWithLocaltimeAcrossTransitions) {
    for (const char* zone : {"Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe",
                             "Asia/Kathmandu", "America/Sao_Paulo", "UTC"}) {
        SCOPED_TRACE(zone);
        const TTimeZone tz(zone);
        TStampClock clock;
        const std::time_t start = Utc(1979, 6, 1, 0, 0, 0);
        const std::time_t end = Utc(2030, 1, 1, 0, 0, 0);
        long lastOffset = 0;
        for (std::time_t t = start; t < end; t += 3 * 3600 + 17) {
            ExpectSame(clock.ToLocal(t), ByLibrary(t), t);
            struct tm fields {};
            ::localtime_r(&t, &fields);
            // On the first step lastOffset holds no real offset yet, so a difference there is no
            // change.
            if (t != start && fields.tm_gmtoff != lastOffset) {
                // Find the second of the change and check every second around it.
                std::time_t before = t - 3 * 3600 - 17;
                std::time_t after = t;
                // before keeps the old offset and after the new one, so the loop ends with after
                // on the first second of the new offset.
                while (after - before > 1) {
                    const std::time_t mid = before + (after - before) / 2;
                    struct tm at {};
                    ::localtime_r(&mid, &at);
                    (at.tm_gmtoff == lastOffset ? before : after) = mid;
                }
                // Most of these seconds lie behind t, so the clock is also asked to go back in
                // time.
                for (std::time_t s = after - 90; s <= after + 90; ++s)
                    ExpectSame(clock.ToLocal(s), ByLibrary(s), s);
            }
            lastOffset = fields.tm_gmtoff;
        }
    }
}

TEST(StampClockTest, StampCoversOnly1980To2107) {
    const TTimeZone tz("UTC");
    TStampClock clock;
    EXPECT_FALSE(clock.Stamp(Utc(1979, 12, 31, 23, 59, 59)));
    EXPECT_EQ(clock.Stamp(Utc(1980, 1, 1, 0, 0, 0)), 0x210000u);
    EXPECT_EQ(clock.Stamp(Utc(2006, 5, 17, 14, 30, 23)), 0x34B173CBu);
    // The year has seven bits counted from 1980, so 127 is 2107; the second is stored halved, 59
    // as 29.
    EXPECT_EQ(clock.Stamp(Utc(2107, 12, 31, 23, 59, 59)), 0xFF9FBF7Du);
    EXPECT_FALSE(clock.Stamp(Utc(2108, 1, 1, 0, 0, 0)));
}

} // namespace
} // namespace tarnel
