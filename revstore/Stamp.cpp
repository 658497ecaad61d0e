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

bool BuildRevisionName(std::string& name, std::string_view fileName, TStamp stamp,
                       unsigned sequence) {
    char text[24];
    const int length =
        sequence == 0
            ? std::snprintf(text, sizeof text, ".%02X", static_cast<unsigned>(stamp))
            : std::snprintf(text, sizeof text, ".%02X~%u", static_cast<unsigned>(stamp), sequence);
    if (fileName.size() + static_cast<std::size_t>(length) > NAME_MAX)
        return false;
    name.assign(fileName);
    name.append(text, static_cast<std::size_t>(length));
    return true;
}

std::string RevisionName(std::string_view fileName, TStamp stamp, unsigned sequence) {
    std::string name;
    BuildRevisionName(name, fileName, stamp, sequence);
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

std::optional<TRevisionStamp> DecodeRevisionStamp(std::string_view text) {
    const auto tilde = text.find('~');
    const std::optional<TStampTime> time = DecodeStamp(text.substr(0, tilde));
    if (!time)
        return std::nullopt;
    if (tilde == std::string_view::npos)
        return TRevisionStamp{*time, 0};
    const std::string_view digits = text.substr(tilde + 1);
    if (digits.empty() || digits.size() > 4 || digits.front() == '0')
        return std::nullopt;
    unsigned sequence = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        sequence = sequence * 10 + static_cast<unsigned>(c - '0');
    }
    return TRevisionStamp{*time, sequence};
}

std::uint64_t RevisionOrderOf(std::string_view revisionName) {
    const std::optional<TRevisionStamp> stamp =
        DecodeRevisionStamp(SplitRevisionName(revisionName).second);
    const std::optional<TStamp> packed = stamp ? PackStamp(stamp->Time) : std::nullopt;
    return packed ? (std::uint64_t{*packed} << 16 | stamp->Sequence) : 0;
}

} // namespace tarnel
