#include "cli/HistoryLog.h"

#include "historyview/HistoryLoad.h"
#include "platform/FileOps.h"
#include "platform/Path.h"

#include <QCoreApplication>
#include <QFile>

#include <charconv>
#include <cstdio>
#include <strings.h>
#include <sys/stat.h>

namespace tarnel::cli {

namespace {

std::string Local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

std::uint64_t SizeOf(const std::string& path, bool& exists) {
    struct stat st {};
    exists = ::stat(path.c_str(), &st) == 0;
    return exists ? static_cast<std::uint64_t>(st.st_size) : 0;
}

} // namespace

std::string IsoText(const TStampTime& time, char separator) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", time.Year, time.Month,
                  time.Day, separator, time.Hour, time.Minute, time.Second);
    return text;
}

std::vector<TLogEntry> ReadLog(const std::string& file) {
    const TDateTimeText texts;
    THistory history;
    const THistoryStatus status = ReadHistory(file, texts, history);
    if (status == THistoryStatus::NoFile)
        throw EUserError(Local(QCoreApplication::translate(
                                   "tarnel-history", "%1: no such file, and no revisions of it")
                                   .arg(QFile::decodeName(file.c_str()))));
    std::vector<TLogEntry> log;
    if (status == THistoryStatus::NoHistory) {
        TLogEntry working{0, file, {}, {}, 0, false, true};
        working.Size = SizeOf(file, working.Exists);
        log.push_back(working);
        return log;
    }
    log.reserve(history.Entries.size());
    for (const THistoryEntry& entry : history.Entries) {
        TLogEntry line;
        line.Position = static_cast<int>(log.size());
        line.Path = history.RevisionPaths[static_cast<std::size_t>(entry.DataNumber)];
        line.Time = entry.Time;
        line.Caption = entry.State == 0 ? entry.Caption : texts.Text(entry.Time);
        line.Size = SizeOf(line.Path, line.Exists);
        log.push_back(std::move(line));
    }
    if (log.front().Exists)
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
        Local(QCoreApplication::translate("tarnel-history", "no revision \"%1\" of %2")
                  .arg(QString::fromLocal8Bit(rev.data(), static_cast<qsizetype>(rev.size())),
                       QFile::decodeName(log.front().Path.c_str()))));
}

} // namespace tarnel::cli
