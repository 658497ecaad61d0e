#include "cli/HistoryLog.h"

#include "history/HistoryLoad.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/Path.h"
#include "platform/PathText.h"
#include "revstore/History.h"
#include "revstore/StampClock.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>

namespace tarnel::cli {

namespace {

// Names one after another in blocks that never move, so that one thread can read a
// name while another adds more: no allocation per name.
class TNameStore {
public:
    const char* Add(std::string_view name) {
        if (FFree < name.size() + 1) {
            FFree = std::max(KBlock, name.size() + 1);
            FBlocks.push_back(std::make_unique_for_overwrite<char[]>(FFree));
            FNext = FBlocks.back().get();
        }
        char* const at = FNext;
        std::memcpy(at, name.data(), name.size());
        at[name.size()] = '\0';
        FNext += name.size() + 1;
        FFree -= name.size() + 1;
        return at;
    }

private:
    static constexpr std::size_t KBlock = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> FBlocks;
    char* FNext = nullptr;
    std::size_t FFree = 0;
};

// The revisions' sizes, and whether each holds the working copy's bytes, read on a
// second thread while the history folder is still being listed: in a long history
// the status calls cost about as much as the listing, so the two overlap. Once the
// listing ends, the listing thread joins in on what is left.
class TSizeReader {
public:
    struct TItem {
        const char* Name;
        std::uint64_t Size = 0;
        bool Exists = false;
        bool Same = false;
    };

    // `working` is the working copy, or empty when it does not exist.
    TSizeReader(int folderFd, std::string folder, std::string working, std::uint64_t workingSize)
        : FFolderFd(folderFd), FFolder(std::move(folder)), FWorking(std::move(working)),
          FWorkingSize(workingSize), FHelper([this] { Work(false); }) {}

    ~TSizeReader() { Finish(); }

    void Add(std::string_view name) {
        const std::lock_guard lock(FLock);
        FItems.push_back({FNames.Add(name)});
        if (FItems.size() - FNext == KBatch)
            FWake.notify_one();
    }

    // Waits for every item; the items keep the order they were added in.
    const std::deque<TItem>& Finish() {
        {
            const std::lock_guard lock(FLock);
            if (FDone)
                return FItems;
            FDone = true;
        }
        FWake.notify_one();
        Work(true);
        FHelper.join();
        return FItems;
    }

private:
    static constexpr std::size_t KBatch = 64;

    // Takes batches until the listing is done and nothing is left; the listing thread
    // comes in only at the end.
    void Work(bool listingDone) {
        std::vector<TItem*> batch;
        for (;;) {
            {
                std::unique_lock lock(FLock);
                if (!listingDone)
                    FWake.wait(lock, [this] { return FDone || FItems.size() - FNext >= KBatch; });
                batch.clear();
                // Items keep their place in a deque, so they are read outside the lock.
                for (; FNext < FItems.size() && batch.size() < KBatch; ++FNext)
                    batch.push_back(&FItems[FNext]);
                if (batch.empty() && FDone)
                    return;
            }
            for (TItem* item : batch)
                Read(*item);
        }
    }

    // A name beside the open folder: one name to look up, not a path.
    void Read(TItem& item) const {
        struct stat st {};
        item.Exists = ::fstatat(FFolderFd, item.Name, &st, 0) == 0;
        item.Size = item.Exists ? static_cast<std::uint64_t>(st.st_size) : 0;
        item.Same = item.Exists && !FWorking.empty() && item.Size == FWorkingSize &&
                    SameContent(JoinPath(FFolder, item.Name), FWorking);
    }

    const int FFolderFd;
    const std::string FFolder;
    const std::string FWorking;
    const std::uint64_t FWorkingSize;
    std::mutex FLock;
    std::condition_variable FWake;
    TNameStore FNames;
    std::deque<TItem> FItems;
    std::size_t FNext = 0;
    bool FDone = false;
    std::thread FHelper;
};

// The working copy's time as a stamp holds it, at the second.
TStampTime LocalTime(std::time_t seconds) {
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

} // namespace

void Write(std::string_view bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        throw EOutputError(errno);
}

EOutputError::EOutputError(int error)
    : EInOutError(error,
                  QCoreApplication::translate("tarnel-history", "cannot write the output: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO)))
                      .toStdString()) {}

void FinishOutput() {
    // A full disk or a closed file is only told by the flush, or by the close.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    const int error = errno;
    if (!flushed)
        throw EOutputError(error);
    if (std::fclose(stdout) != 0)
        throw EOutputError(errno);
}

void EndRecord(bool nul) {
    Write(nul ? std::string_view("\0", 1) : std::string_view("\n"));
}

void WriteJson(const QJsonValue& value) {
    const QByteArray json = value.isArray()
                                ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented)
                                : QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    Write(std::string_view(json.constData(), static_cast<std::size_t>(json.size())));
}

void WriteText(const QString& text) {
    Write(TextToPath(text)); // a path's bytes as they are, the rest as UTF-8
}

std::string IsoText(const TStampTime& time, char separator) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", time.Year, time.Month,
                  time.Day, separator, time.Hour, time.Minute, time.Second);
    return text;
}

std::optional<TMomentForm> MomentFormNamed(std::string_view name) {
    if (name == "iso")
        return TMomentForm::Iso;
    if (name == "local")
        return TMomentForm::Local;
    if (name == "relative")
        return TMomentForm::Relative;
    return std::nullopt;
}

namespace {

// How long ago, in a unit that keeps the count small, as git says it.
QString RelativeText(const TStampTime& time) {
    std::tm local{};
    local.tm_year = time.Year - 1900;
    local.tm_mon = time.Month - 1;
    local.tm_mday = time.Day;
    local.tm_hour = time.Hour;
    local.tm_min = time.Minute;
    local.tm_sec = time.Second;
    local.tm_isdst = -1;
    const long long ago = static_cast<long long>(std::time(nullptr) - std::mktime(&local));
    const long long days = (ago + 43200) / 86400;
    const auto in = [](long long count, long long unit) {
        return static_cast<int>((count + unit / 2) / unit);
    };
    // Each text in full, so that the catalogue knows it has plural forms; the counts
    // apart, as lupdate does not get through arithmetic among the arguments.
    if (days >= 365) {
        const int years = in(days, 365);
        return QCoreApplication::translate("tarnel-history", "%n year(s) ago", nullptr, years);
    }
    if (days >= 70) {
        const int months = in(days, 30);
        return QCoreApplication::translate("tarnel-history", "%n month(s) ago", nullptr, months);
    }
    if (days >= 14) {
        const int weeks = in(days, 7);
        return QCoreApplication::translate("tarnel-history", "%n week(s) ago", nullptr, weeks);
    }
    if (ago >= 36 * 3600) {
        const int count = static_cast<int>(days);
        return QCoreApplication::translate("tarnel-history", "%n day(s) ago", nullptr, count);
    }
    if (ago >= 90 * 60) {
        const int hours = in(ago, 3600);
        return QCoreApplication::translate("tarnel-history", "%n hour(s) ago", nullptr, hours);
    }
    if (ago >= 90) {
        const int minutes = in(ago, 60);
        return QCoreApplication::translate("tarnel-history", "%n minute(s) ago", nullptr, minutes);
    }
    if (ago >= 0) {
        const int seconds = static_cast<int>(ago);
        return QCoreApplication::translate("tarnel-history", "%n second(s) ago", nullptr, seconds);
    }
    return QCoreApplication::translate("tarnel-history", "in the future");
}

// The units RelativeText counts in, and their lengths.
struct TRelativeUnit {
    const char* Text;
    long long Seconds;
};
constexpr TRelativeUnit KRelativeUnits[] = {
    {QT_TRANSLATE_N_NOOP("tarnel-history", "%n year(s) ago"), 365 * 86400LL},
    {QT_TRANSLATE_N_NOOP("tarnel-history", "%n month(s) ago"), 30 * 86400LL},
    {QT_TRANSLATE_N_NOOP("tarnel-history", "%n week(s) ago"), 7 * 86400LL},
    {QT_TRANSLATE_N_NOOP("tarnel-history", "%n day(s) ago"), 86400LL},
    {QT_TRANSLATE_N_NOOP("tarnel-history", "%n hour(s) ago"), 3600LL},
    {QT_TRANSLATE_N_NOOP("tarnel-history", "%n minute(s) ago"), 60LL},
    {QT_TRANSLATE_N_NOOP("tarnel-history", "%n second(s) ago"), 1LL},
};

} // namespace

std::optional<long long> RelativeSeconds(const QString& text) {
    // The count is the text's number; the text is then written again to be compared.
    static const QRegularExpression number(QStringLiteral("\\d+"));
    const QRegularExpressionMatch found = number.match(text);
    bool ok = false;
    const int count = found.hasMatch() ? found.captured().toInt(&ok) : 0;
    if (!ok)
        return std::nullopt;
    for (const TRelativeUnit& unit : KRelativeUnits)
        if (QCoreApplication::translate("tarnel-history", unit.Text, nullptr, count) ==
            text.trimmed())
            return count * unit.Seconds;
    return std::nullopt;
}

std::string MomentText(const TStampTime& time, TMomentForm form) {
    switch (form) {
    case TMomentForm::Iso:
        return IsoText(time, ' ');
    case TMomentForm::Local: {
        static const TDateTimeText texts; // reads the locale's formats once
        return texts.Text(time).toLocal8Bit().toStdString();
    }
    case TMomentForm::Relative:
        return RelativeText(time).toLocal8Bit().toStdString();
    }
    return {};
}

THistoryLog::THistoryLog(std::string file)
    : FFile(std::move(file)), FFolder(HistoryFolderOf(FFile)) {
    struct stat st {};
    TLogEntry working;
    working.Name = FileNameOf(FFile);
    working.Exists = ::stat(FFile.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    working.Size = working.Exists ? static_cast<std::uint64_t>(st.st_size) : 0;
    working.Time = working.Exists ? LocalTime(st.st_mtime) : TStampTime{1980, 1, 1, 0, 0, 0};
    FEntries.push_back(working);
    ReadRevisions();
    FPins = ReadPinsOf(FFolder);
    if (!working.Exists && FEntries.size() == 1 && S_ISDIR(st.st_mode))
        throw EUserError(QCoreApplication::translate(
                             "tarnel-history",
                             "%1 is a folder: \"tarnel-history at %1 TIME\" lists it as it was "
                             "then, \"tarnel-history changes %1 SINCE\" what changed since")
                             .arg(PathToText(FFile)));
    if (!working.Exists && FEntries.size() == 1)
        throw EUserError(QCoreApplication::translate("tarnel-history",
                                                     "%1: no such file, and no revisions of it")
                             .arg(PathToText(FFile)));
    // Newest first: by time, then in the order a step's contents were written; then
    // by name.
    const auto key = [](const TLogEntry& e) {
        const TStampTime& t = e.Time;
        return std::tuple(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, e.Sequence);
    };
    std::sort(FEntries.begin() + 1, FEntries.end(), [&key](const TLogEntry& a, const TLogEntry& b) {
        return key(a) != key(b) ? key(b) < key(a) : a.Name < b.Name;
    });
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        FEntries[i].Position = static_cast<int>(i);
    if (!FEntries.front().Exists)
        FEntries.front().Time = FEntries[1].Time; // when the file was last seen
}

void THistoryLog::ReadRevisions() {
    const TFileHandle history = OpenFolder(FFolder);
    if (!history)
        return;
    const bool exists = FEntries.front().Exists;
    TSizeReader sizes(history.Get(), FFolder, exists ? FFile : std::string(),
                      FEntries.front().Size);
    // One open folder for both: the names listed are the names whose sizes are read.
    if (!ListRevisions(history.Get(), FileNameOf(FFile), FRevisions,
                       [&sizes](std::string_view name) { sizes.Add(name); }))
        return;
    const std::deque<TSizeReader::TItem>& items = sizes.Finish();
    FEntries.reserve(FRevisions.Count() + 1);
    // The listing keeps the names it was told of in order, less a few.
    std::size_t next = 0;
    TStampClock clock;
    for (std::size_t i = 0; i < FRevisions.Count(); ++i) {
        const TDirEntry revision = FRevisions[i];
        const std::optional<TRevisionStamp> stamp =
            DecodeRevisionStamp(SplitRevisionName(revision.Name).second);
        while (next < items.size() && std::string_view(items[next].Name) != revision.Name)
            ++next;
        if (revision.Kind != TEntryKind::File || !stamp || next == items.size())
            continue;
        const TSizeReader::TItem& item = items[next];
        FEntries.push_back({0, revision.Name,
                            RevisionTime(history.Get(), revision.Name, *stamp, clock), item.Size,
                            item.Same, item.Exists, stamp->Sequence});
    }
}

const std::string* THistoryLog::NoteOf(const TLogEntry& entry) const {
    if (entry.Position == 0 || FPins.empty())
        return nullptr;
    const auto found = FPins.find(entry.Name);
    return found == FPins.end() ? nullptr : &found->second;
}

std::string THistoryLog::PathOf(const TLogEntry& entry) const {
    return entry.Position == 0 ? FFile : JoinPath(FFolder, entry.Name);
}

const TLogEntry& THistoryLog::Find(std::string_view rev) const {
    int position = -1;
    const auto [end, error] = std::from_chars(rev.data(), rev.data() + rev.size(), position);
    if (error == std::errc() && end == rev.data() + rev.size() && position >= 0 &&
        static_cast<std::size_t>(position) < FEntries.size() && rev.size() < 8)
        return FEntries[static_cast<std::size_t>(position)];
    for (std::size_t i = 1; i < FEntries.size(); ++i) {
        const std::string_view name = FEntries[i].Name;
        const std::string_view stamp = SplitRevisionName(name).second;
        if (name == rev || (stamp.size() == rev.size() &&
                            ::strncasecmp(stamp.data(), rev.data(), rev.size()) == 0))
            return FEntries[i];
    }
    // The newest whose date-time starts with the text, "T" or blank between the two;
    // or that is written as the text in another form this program or the History View
    // uses. The working copy last: a revision of its moment holds the same.
    const auto matches = [rev](const TStampTime& time) {
        return (rev.size() >= 4 &&
                (IsoText(time, 'T').starts_with(rev) || IsoText(time, ' ').starts_with(rev))) ||
               MomentText(time, TMomentForm::Local) == rev ||
               MomentText(time, TMomentForm::Relative) == rev;
    };
    for (std::size_t i = 1; i < FEntries.size(); ++i)
        if (matches(FEntries[i].Time))
            return FEntries[i];
    if (FEntries.front().Exists && matches(FEntries.front().Time))
        return FEntries.front();
    throw EUserError(
        QCoreApplication::translate("tarnel-history", "no revision \"%1\" of %2")
            .arg(QString::fromLocal8Bit(rev.data(), static_cast<qsizetype>(rev.size())),
                 QFile::decodeName(FFile.c_str())));
}

} // namespace tarnel::cli
