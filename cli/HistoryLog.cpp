#include "cli/HistoryLog.h"

#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/Path.h"
#include "revstore/History.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>

namespace tarnel::cli {

namespace {

// Sizes are read beside the open history folder: one name to look up, not a path.
std::uint64_t SizeOf(int folderFd, const std::string& name, bool& exists) {
    struct stat st {};
    exists = ::fstatat(folderFd, name.c_str(), &st, 0) == 0;
    return exists ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// The revisions' sizes: a status call each, shared with a second thread in long
// histories, where they are most of the work.
void ReadSizes(int folderFd, std::vector<TLogEntry>& log) {
    const auto read = [folderFd, &log](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            log[i].Size = SizeOf(folderFd, std::string(FileNameOf(log[i].Path)), log[i].Exists);
    };
    constexpr std::size_t KShared = 1000;
    if (log.size() < KShared) {
        read(1, log.size());
        return;
    }
    const std::size_t half = log.size() / 2;
    std::thread helper(read, half, log.size());
    read(1, half);
    helper.join();
}

} // namespace

std::string IsoText(const TStampTime& time, char separator) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", time.Year, time.Month,
                  time.Day, separator, time.Hour, time.Minute, time.Second);
    return text;
}

// The working copy's time as a stamp holds it, at the second.
TStampTime LocalTime(std::time_t seconds) {
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string CaptionText(const TStampTime& time) {
    std::tm local{};
    local.tm_year = time.Year - 1900;
    local.tm_mon = time.Month - 1;
    local.tm_mday = time.Day;
    local.tm_hour = time.Hour;
    local.tm_min = time.Minute;
    local.tm_sec = time.Second;
    local.tm_isdst = -1;
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, "%x %X", &local);
    return std::string(text, length);
}

std::vector<TLogEntry> ReadLog(const std::string& file) {
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    std::vector<TRevisionEntry> revisions = FindRevisions(file);
    if (!exists && revisions.empty())
        throw EUserError(QCoreApplication::translate("tarnel-history",
                                                     "%1: no such file, and no revisions of it")
                             .arg(QFile::decodeName(file.c_str())));
    std::vector<TLogEntry> log;
    log.reserve(revisions.size() + 1);
    TLogEntry working;
    working.Path = file;
    working.Exists = exists;
    working.Size = exists ? static_cast<std::uint64_t>(st.st_size) : 0;
    working.Time = exists ? LocalTime(st.st_mtime) : TStampTime{1980, 1, 1, 0, 0, 0};
    log.push_back(std::move(working));
    const std::string folder = HistoryFolderOf(file);
    for (TRevisionEntry& revision : revisions)
        if (const std::optional<TStampTime> time = DecodeStamp(revision.StampText)) {
            TLogEntry entry;
            entry.Path = JoinPath(folder, revision.Name);
            entry.Time = *time;
            log.push_back(std::move(entry));
        }
    // Newest first; revisions of one time (names differing in letter case) by name.
    const auto key = [](const TLogEntry& e) {
        const TStampTime& t = e.Time;
        return std::tuple(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
    };
    std::sort(log.begin() + 1, log.end(), [&key](const TLogEntry& a, const TLogEntry& b) {
        return key(a) != key(b) ? key(b) < key(a) : a.Path < b.Path;
    });
    for (std::size_t i = 0; i < log.size(); ++i)
        log[i].Position = static_cast<int>(i);
    const TFileHandle history = OpenFolder(folder);
    ReadSizes(history.Get(), log);
    if (exists)
        for (std::size_t i = 1; i < log.size(); ++i)
            log[i].Same = log[i].Size == log.front().Size && SameContent(log[i].Path, file);
    return log;
}

const TLogEntry& FindEntry(const std::vector<TLogEntry>& log, std::string_view rev) {
    int position = -1;
    const auto [end, error] = std::from_chars(rev.data(), rev.data() + rev.size(), position);
    if (error == std::errc() && end == rev.data() + rev.size() && position >= 0 &&
        static_cast<std::size_t>(position) < log.size() && rev.size() < 8)
        return log[static_cast<std::size_t>(position)];
    for (std::size_t i = 1; i < log.size(); ++i) {
        const std::string_view name = FileNameOf(log[i].Path);
        const std::string_view stamp = SplitRevisionName(name).second;
        if (name == rev || (stamp.size() == rev.size() &&
                            ::strncasecmp(stamp.data(), rev.data(), rev.size()) == 0))
            return log[i];
    }
    // The newest whose date-time starts with the text, "T" or blank between the two.
    if (rev.size() >= 4)
        for (std::size_t i = 1; i < log.size(); ++i)
            if (IsoText(log[i].Time, 'T').starts_with(rev) ||
                IsoText(log[i].Time, ' ').starts_with(rev))
                return log[i];
    throw EUserError(
        QCoreApplication::translate("tarnel-history", "no revision \"%1\" of %2")
            .arg(QString::fromLocal8Bit(rev.data(), static_cast<qsizetype>(rev.size())),
                 QFile::decodeName(log.front().Path.c_str())));
}

} // namespace tarnel::cli
