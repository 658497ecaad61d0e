#include "revstore/Thinning.h"

#include "platform/DirListing.h"
#include "platform/FileHandle.h"
#include "platform/Path.h"
#include "revstore/History.h"
#include "revstore/Stamp.h"
#include "revstore/TreeWalk.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {

namespace {

Q_LOGGING_CATEGORY(KThinningLog, "tarnel.thinning")

constexpr std::time_t KDay = 24 * 60 * 60;

struct TRevision {
    std::string Path;
    std::time_t Time = 0;
    std::uint64_t Bytes = 0;
    bool Protected = false;
    bool Remove = false;
};

std::time_t TimeOf(const TStampTime& stamp) {
    std::tm local{};
    local.tm_year = stamp.Year - 1900;
    local.tm_mon = stamp.Month - 1;
    local.tm_mday = stamp.Day;
    local.tm_hour = stamp.Hour;
    local.tm_min = stamp.Minute;
    local.tm_sec = stamp.Second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The day (or the week, from Monday) a time falls in, in local time.
long Bucket(std::time_t time, bool week) {
    std::tm local{};
    ::localtime_r(&time, &local);
    const long day = static_cast<long>((time + local.tm_gmtoff) / KDay);
    return week ? (day + 3) / 7 : day; // 1 January 1970 was a Thursday
}

// One file's revisions, newest first: the rule's periods decide which go.
void ThinFile(std::vector<TRevision*>& revisions, const TKeepRule& rule, std::time_t now,
              bool fileExists) {
    std::sort(revisions.begin(), revisions.end(),
              [](const TRevision* a, const TRevision* b) { return a->Time > b->Time; });
    long lastBucket = -1;
    bool lastWeekly = false;
    for (std::size_t i = 0; i < revisions.size(); ++i) {
        TRevision& revision = *revisions[i];
        const std::time_t age = now - revision.Time;
        const bool recent = age < rule.AllDays * KDay;
        revision.Protected = i == 0 || (recent && !fileExists);
        if (recent)
            continue;
        const bool weekly = age >= rule.DailyDays * KDay;
        const long bucket = Bucket(revision.Time, weekly);
        // The newest of each day (or week) stays.
        revision.Remove = i != 0 && bucket == lastBucket && weekly == lastWeekly;
        lastBucket = bucket;
        lastWeekly = weekly;
    }
}

class TPlanner {
public:
    TPlanner(const TKeepRule& rule, std::time_t now) : FRule(rule), FNow(now) {}
    void Folder(int dirFd, const std::string& path);
    TThinPlan Finish();

private:
    TKeepRule FRule;
    std::time_t FNow;
    std::vector<TRevision> FAll;
};

void TPlanner::Folder(int dirFd, const std::string& path) {
    const TFileHandle history = OpenFolderAt(dirFd, KHistoryFolderName.data());
    TDirListing listing;
    if (!history || !listing.Read(history.Get()))
        return;
    std::map<std::string_view, std::vector<TRevision>> files;
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const TDirEntry entry = listing[i];
        const auto [plain, stamp] = SplitRevisionName(entry.Name);
        const std::optional<TStampTime> time = DecodeStamp(stamp);
        if (entry.Kind != TEntryKind::File || plain.empty() || !time)
            continue;
        TRevision revision{JoinPath(HistoryFolder(path), entry.Name), TimeOf(*time)};
        // Sizes are read only where they count.
        struct stat st {};
        if (FRule.MaxBytes != 0 &&
            ::fstatat(history.Get(), entry.Name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            revision.Bytes = static_cast<std::uint64_t>(st.st_size);
        files[plain].push_back(std::move(revision));
    }
    for (auto& [plain, revisions] : files) {
        struct stat st {};
        const bool exists =
            ::fstatat(dirFd, std::string(plain).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        std::vector<TRevision*> byTime;
        for (TRevision& revision : revisions)
            byTime.push_back(&revision);
        ThinFile(byTime, FRule, FNow, exists);
        FAll.insert(FAll.end(), std::make_move_iterator(revisions.begin()),
                    std::make_move_iterator(revisions.end()));
    }
}

TThinPlan TPlanner::Finish() {
    if (FRule.MaxBytes != 0) {
        std::uint64_t kept = 0;
        for (const TRevision& revision : FAll)
            kept += revision.Remove ? 0 : revision.Bytes;
        // Beyond the limit the oldest go first, the protected ones never.
        std::vector<TRevision*> oldestFirst;
        for (TRevision& revision : FAll)
            if (!revision.Remove && !revision.Protected)
                oldestFirst.push_back(&revision);
        std::sort(oldestFirst.begin(), oldestFirst.end(),
                  [](const TRevision* a, const TRevision* b) { return a->Time < b->Time; });
        for (TRevision* revision : oldestFirst) {
            if (kept <= FRule.MaxBytes)
                break;
            revision->Remove = true;
            kept -= revision->Bytes;
        }
    }
    TThinPlan plan;
    for (const TRevision& revision : FAll)
        if (revision.Remove) {
            plan.Remove.push_back(revision.Path);
            struct stat st {};
            plan.Bytes += revision.Bytes != 0 ? revision.Bytes
                          : ::lstat(revision.Path.c_str(), &st) == 0
                              ? static_cast<std::uint64_t>(st.st_size)
                              : 0;
        }
    return plan;
}

} // namespace

TThinPlan PlanThinning(const std::string& folder, const TKeepRule& rule, std::time_t now) {
    if (!rule.Thin)
        return {};
    const TFileHandle root = OpenFolder(folder);
    if (!root)
        return {};
    TPlanner planner(rule, now);
    TTreeWalk walk([&planner](int dirFd, const TDirListing&, const std::string& path) {
        planner.Folder(dirFd, path);
    });
    std::string path = folder;
    walk.Walk(root.Get(), path);
    return planner.Finish();
}

std::size_t ApplyThinning(const TThinPlan& plan) {
    std::size_t deleted = 0;
    for (const std::string& path : plan.Remove)
        if (::unlink(path.c_str()) == 0) {
            ++deleted;
            qCInfo(KThinningLog).noquote() << "removed revision" << QFile::decodeName(path.c_str());
        }
    return deleted;
}

} // namespace tarnel
