/*
 * Turns local dates into 32-bit stamps and stamps into the hexadecimal suffix of a revision name,
 * and back again. PackStamp and DecodeStamp are the two directions of one bit layout, so a change
 * to one needs the same change in the other; NextStamp goes through both. Apart from FileStamp,
 * which reads a file's status, the functions work on their arguments alone.
 */
#include "revstore/Stamp.h"

#include "revstore/StampClock.h"

#include <climits>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace tarnel {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The month must be 1..12, as it indexes the table.
int DaysInMonth(int year, int month) {
    static constexpr int KDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : KDays[month - 1];
}

} // namespace

std::optional<TStamp> PackStamp(const TStampTime& t) {
    if (t.Year < 1980 || t.Year > 2107)
        return std::nullopt;
    // Seven bits of year, four of month, five of day, then five of hour, six of minute and five of
    // half seconds: 2024-03-15 13:45:30 becomes 586F6DAF. Only the year is checked; another field
    // out of range would spill into its neighbour.
    const auto date = static_cast<std::uint32_t>(((t.Year - 1980) << 9) | (t.Month << 5) | t.Day);
    // A leap second (60) counts as 58, the last step the format holds.
    const int second = t.Second > 59 ? 59 : t.Second;
    const auto time = static_cast<std::uint32_t>((t.Hour << 11) | (t.Minute << 5) | (second / 2));
    return (date << 16) | time;
}

std::optional<TStamp> NextStamp(TStamp stamp) {
    const std::optional<TStampTime> t = DecodeStamp(StampText(stamp));
    if (!t)
        return std::nullopt;
    // Calendar arithmetic on the local date itself: UTC has no gaps or repeats.
    std::tm fields{};
    fields.tm_year = t->Year - 1900;
    fields.tm_mon = t->Month - 1;
    fields.tm_mday = t->Day;
    fields.tm_hour = t->Hour;
    fields.tm_min = t->Minute;
    // This may reach 60; timegm carries it on, so 2023-02-28 23:59:58 gives 2023-03-01 00:00:00.
    fields.tm_sec = t->Second + 2;
    const std::time_t later = ::timegm(&fields);
    std::tm next{};
    ::gmtime_r(&later, &next);
    return PackStamp({next.tm_year + 1900, next.tm_mon + 1, next.tm_mday, next.tm_hour, next.tm_min,
                      next.tm_sec});
}

std::optional<TStamp> FileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;
    return TStampClock().Stamp(st.st_mtim.tv_sec);
}

std::string StampText(TStamp stamp) {
    char text[12];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(stamp));
    return text;
}

bool BuildRevisionName(std::string& name, std::string_view fileName, TStamp stamp) {
    char text[12];
    const int length = std::snprintf(text, sizeof text, ".%02X", static_cast<unsigned>(stamp));
    // Checked before name is touched. Eight digits and the dot take 9 of the 255 bytes, which
    // leaves 246 for the file's name.
    if (fileName.size() + static_cast<std::size_t>(length) > NAME_MAX)
        return false;
    name.assign(fileName);
    name.append(text, static_cast<std::size_t>(length));
    return true;
}

std::string RevisionName(std::string_view fileName, TStamp stamp) {
    std::string name;
    BuildRevisionName(name, fileName, stamp);
    return name;
}

std::pair<std::string_view, std::string_view> SplitRevisionName(std::string_view name) {
    // The last dot counts: a.txt.586F6DAF gives a.txt and 586F6DAF. Both views point into the
    // caller's characters.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

std::optional<TStampTime> DecodeStamp(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    int significant = 0;
    for (const char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // Leading zeros do not count, so a padded text still decodes; the limit of eight keeps
        // value within 32 bits.
        if (significant > 0 || digit != 0)
            ++significant;
        value = value * 16 + static_cast<unsigned>(digit);
        if (significant > 8)
            return std::nullopt;
    }
    const TStampTime t{static_cast<int>(value >> 25) + 1980, static_cast<int>((value >> 21) & 15),
                       static_cast<int>((value >> 16) & 31), static_cast<int>((value >> 11) & 31),
                       static_cast<int>((value >> 5) & 63),  static_cast<int>(value & 31) * 2};
    // The month is tested first because DaysInMonth indexes with it.
    if (t.Month < 1 || t.Month > 12 || t.Day < 1 || t.Day > DaysInMonth(t.Year, t.Month) ||
        t.Hour > 23 || t.Minute > 59 || t.Second > 58)
        return std::nullopt;
    return t;
}

} // namespace tarnel
