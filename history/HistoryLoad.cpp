#include "history/HistoryLoad.h"

#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/Path.h"
#include "revstore/History.h"
#include "revstore/Pins.h"
#include "revstore/StampClock.h"

#include <QCoreApplication>
#include <QDate>
#include <QTime>

#include <algorithm>
#include <ctime>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <utility>

namespace tarnel {

namespace {

// The locale's long time without a time zone: stamps are local times of no zone.
QString TimeFormatWithoutZone(const QLocale& locale) {
    // Dropping the zone letter can leave a space behind, hence the trim: "HH:mm:ss t" becomes
    // "HH:mm:ss".
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

// The locale's short date with the year in four digits: a list of revisions spans
// years, and "12/10/26" leaves the century to guesswork.
QString DateFormatWithFullYear(const QLocale& locale) {
    // "dd/MM/yy" becomes "dd/MM/yyyy". A format that already has four letters is left alone, since
    // the replacement would double them to eight.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// Falls back to the start of 1980 when the file cannot be examined or its time cannot be
// converted.
TStampTime RealLocalTime(const std::string& path) {
    struct stat st {};
    std::tm local{};
    if (::stat(path.c_str(), &st) != 0 || ::localtime_r(&st.st_mtime, &local) == nullptr)
        return {1980, 1, 1, 0, 0, 0};
    // The C structure counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 is
    // January 2024.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

} // namespace

// FShowsSeconds is worked out from FTimeFormat, so FTimeFormat must stay declared ahead of it in
// the class.
TDateTimeText::TDateTimeText(const QLocale& locale)
    : FLocale(locale), FDateFormat(DateFormatWithFullYear(locale)),
      FTimeFormat(TimeFormatWithoutZone(locale)),
      FShowsSeconds(FTimeFormat.contains(QLatin1Char('s'))) {}

QString TDateTimeText::Text(const TStampTime& time) const {
    QString text = FLocale.toString(QDate(time.Year, time.Month, time.Day), FDateFormat);
    if (time.Hour != 0 || time.Minute != 0 || time.Second != 0)
        text += QLatin1Char(' ') +
                FLocale.toString(QTime(time.Hour, time.Minute, time.Second), FTimeFormat);
    return text;
}

std::optional<TStampTime> TDateTimeText::Read(const QString& text) const {
    const QString trimmed = text.trimmed();
    if (const QDateTime moment =
            FLocale.toDateTime(trimmed, FDateFormat + QLatin1Char(' ') + FTimeFormat);
        moment.isValid()) {
        const QDate d = moment.date();
        const QTime t = moment.time();
        return TStampTime{d.year(), d.month(),  d.day(),
                          t.hour(), t.minute(), FShowsSeconds ? t.second() : 59};
    }
    if (const QDate d = FLocale.toDate(trimmed, FDateFormat); d.isValid())
        return TStampTime{d.year(), d.month(), d.day(), 0, 0, 0};
    return std::nullopt;
}

// When the locale's time format has no seconds, 10:15:04 and 10:15:50 read the same and compare as
// 0.
int TDateTimeText::Compare(const TStampTime& a, const TStampTime& b) const {
    const auto key = [this](const TStampTime& t) {
        // Midnight shows the date alone, which still means 00:00:00.
        return std::tuple(t.Year, t.Month, t.Day, t.Hour, t.Minute, FShowsSeconds ? t.Second : 0);
    };
    const auto left = key(a), right = key(b);
    return left < right ? -1 : (right < left ? 1 : 0);
}

int CompareEntries(const THistoryEntry& first, const THistoryEntry& second,
                   const TDateTimeText& texts) {
    if (first.Kind == THistoryRowKind::WorkingCopy)
        return -1;
    if (second.Kind == THistoryRowKind::WorkingCopy)
        return 1;
    if (const int byTime = texts.Compare(second.Time, first.Time); byTime != 0)
        return byTime;
    // One caption: the order they were written in.
    const TRevisionStamp a{first.Time, first.Sequence}, b{second.Time, second.Sequence};
    return a == b ? 0 : b < a ? -1 : 1;
}

THistoryStatus ReadHistory(const std::string& path, const TDateTimeText& texts, THistory& history) {
    const bool exists = !path.empty() && FileExists(path);
    const std::vector<TRevisionEntry> revisions =
        path.empty() ? std::vector<TRevisionEntry>() : FindRevisions(path);
    if (!exists && revisions.empty())
        return THistoryStatus::NoFile;
    const std::string folder = HistoryFolderOf(path);
    if (!DirectoryExists(folder))
        return THistoryStatus::NoHistory;
    history.Entries.clear();
    history.Deleted = !exists;
    history.RevisionPaths.assign(1, path);
    // Its real second, as the command line and a file manager show it; a stamp would
    // round it to its step.
    const TStampTime working = exists ? RealLocalTime(path) : TStampTime{1980, 1, 1, 0, 0, 0};
    history.Entries.push_back(
        {QCoreApplication::translate("THistory", "Working copy (%1)").arg(texts.Text(working)),
         0,
         THistoryRowKind::WorkingCopy,
         working,
         false,
         {}});
    const TPins pins = ReadPinsOf(folder);
    const TFileHandle historyFd = OpenFolder(folder);
    TStampClock clock;
    history.Entries.reserve(revisions.size() + 1);
    history.RevisionPaths.reserve(revisions.size() + 1);
    for (const TRevisionEntry& revision : revisions) {
        const std::optional<TRevisionStamp> stamp = DecodeRevisionStamp(revision.StampText);
        if (!stamp)
            continue;
        const TStampTime time = RevisionTime(historyFd.Get(), revision.Name, *stamp, clock);
        history.RevisionPaths.push_back(JoinPath(folder, revision.Name));
        history.Entries.push_back({texts.Text(time),
                                   static_cast<int>(history.RevisionPaths.size() - 1),
                                   THistoryRowKind::Revision,
                                   time,
                                   false,
                                   {},
                                   stamp->Sequence});
        if (const auto pin = pins.find(revision.Name); pin != pins.end()) {
            history.Entries.back().Pinned = true;
            history.Entries.back().Note = QString::fromStdString(pin->second);
        }
    }
    std::stable_sort(history.Entries.begin(), history.Entries.end(),
                     [&texts](const THistoryEntry& a, const THistoryEntry& b) {
                         // The working copy never compares ahead of itself.
                         if (a.Kind == THistoryRowKind::WorkingCopy ||
                             b.Kind == THistoryRowKind::WorkingCopy)
                             return a.Kind < b.Kind;
                         return CompareEntries(a, b, texts) < 0;
                     });
    if (history.Deleted) {
        THistoryEntry& gone = history.Entries.front();
        gone.Time = history.Entries.size() > 1 ? history.Entries[1].Time : gone.Time;
        gone.Caption =
            QCoreApplication::translate("THistory", "Deleted (last seen %1)")
                .arg(history.Entries.size() > 1 ? history.Entries[1].Caption : QString());
    }
    return THistoryStatus::Loaded;
}

std::vector<TEntryMark> MarkEntries(const std::vector<std::string>& paths,
                                    const std::function<bool()>& stop) {
    std::vector<TEntryMark> marks;
    if (paths.empty())
        return marks;
    struct stat st {};
    const bool working = ::stat(paths.front().c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // The size is 0 when there is no regular working copy; the separate flag keeps an empty
    // revision from matching a missing file.
    const auto workingSize = working ? static_cast<std::uint64_t>(st.st_size) : 0;
    // A small working copy is held in memory: each candidate is then read once, not
    // both files again. Larger ones are compared a chunk at a time, so that a stop is
    // heard within a chunk.
    constexpr std::uint64_t KHeld = std::uint64_t{4} << 20;
    std::optional<std::string> held;
    bool heldTried = false;
    // The stop callback is optional and is asked before each entry; the marks made so far are
    // still returned.
    for (std::size_t i = 0; i < paths.size() && !(stop && stop()); ++i) {
        if (::stat(paths[i].c_str(), &st) != 0)
            continue;
        const auto size = static_cast<std::uint64_t>(st.st_size);
        bool same = false;
        if (i != 0 && working && size == workingSize && S_ISREG(st.st_mode)) {
            // The exchange allows one attempt only: if the read fails or the file is over 4 MiB,
            // held stays empty and each candidate of equal size goes through SameContent instead.
            if (!std::exchange(heldTried, true) && workingSize <= KHeld) {
                try {
                    held = ReadRegularFile(paths.front());
                } catch (const std::exception&) {
                }
            }
            if (held) {
                try {
                    same = ReadRegularFile(paths[i]) == held;
                } catch (const std::exception&) {
                }
            } else {
                same = SameContent(paths[i], paths.front(), stop);
            }
        }
        marks.push_back({i, size, same});
    }
    return marks;
}

} // namespace tarnel
