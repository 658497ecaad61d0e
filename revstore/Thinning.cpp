#include "revstore/Thinning.h"

#include "platform/DirListing.h"
#include "platform/FileHandle.h"
#include "platform/Path.h"
#include "revstore/History.h"
#include "revstore/Pins.h"
#include "revstore/Stamp.h"
#include "revstore/TreeWalk.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace tarnel {

namespace {

Q_LOGGING_CATEGORY(KThinningLog, "tarnel.thinning")

constexpr std::time_t KDay = 24 * 60 * 60;

struct TRevision {
    std::string_view Plain; // the file's name; these two in the folder's listing
    std::string_view Name;
    std::string Path; // for those that may go
    std::time_t Time = 0;
    unsigned Sequence = 0; // within the step of its time
    std::uint64_t Bytes = 0;
    bool Protected = false;
    bool Pinned = false;
    bool Remove = false;
};

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar.
long DaysFromCivil(int year, int month, int day) {
    // The year is taken to start in March, which puts the leap day at its end; January and
    // February belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    // Gives the days before the month, counted from March: 0 for March, 31 for April, 275 for
    // December.
    const long dayOfYear = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, or 146097 days. For 1970-01-01 the era is 4 and dayOfEra 135080, which
    // makes 719468 and so a result of 0.
    return era * 146097 + dayOfEra - 719468;
}

// A local date and time as seconds on the local calendar's own scale: ages and days
// are reckoned there, with no time-zone lookup for each of many revisions.
std::time_t TimeOf(const TStampTime& stamp) {
    return DaysFromCivil(stamp.Year, stamp.Month, stamp.Day) * KDay + stamp.Hour * 3600L +
           stamp.Minute * 60L + stamp.Second;
}

// Puts the present on the same scale as TimeOf, so that the two can be subtracted. An age that
// spans a clock change is off by the size of that change.
std::time_t LocalNow(std::time_t now) {
    std::tm local{};
    ::localtime_r(&now, &local);
    return TimeOf({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min, local.tm_sec});
}

// The day (or the week, from Monday) a local time falls in.
long Bucket(std::time_t time, bool week) {
    const long day = static_cast<long>(time / KDay);
    // Sunday 4 January 1970 is day 3 and falls in week 0; Monday the 5th is day 4 and begins week
    // 1.
    return week ? (day + 3) / 7 : day; // 1 January 1970 was a Thursday
}

// One file's revisions, newest first: the rule's periods decide which go.
void ThinFile(const std::vector<TRevision*>& revisions, const TKeepRule& rule, std::time_t now,
              bool fileExists) {
    // Matches no real bucket, since stamps begin in 1980.
    long lastBucket = -1;
    bool lastWeekly = false;
    for (std::size_t i = 0; i < revisions.size(); ++i) {
        TRevision& revision = *revisions[i];
        const std::time_t age = now - revision.Time;
        const bool recent = age < rule.AllDays * KDay;
        // The newest revision is out of reach of the size limit too, and so are the recent ones of
        // a file that is gone. While the file exists, its other recent revisions are spared by the
        // periods only.
        revision.Protected = i == 0 || (recent && !fileExists);
        // A recent revision leaves lastBucket alone, so the first older one stays even when both
        // fall on the same day.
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

// The revision that holds the working copy's bytes stays, whatever its age.
void KeepWorkingCopy(const std::vector<TRevision*>& revisions, int dirFd, const std::string& file,
                     const struct stat& st, int historyFd) {
    // Needs the flags ThinFile has set, since it overrides them. Only the first match, the newest
    // among the unprotected, is kept.
    for (TRevision* revision : revisions) {
        const std::string name(revision->Name);
        struct stat saved {};
        if (!revision->Protected &&
            ::fstatat(historyFd, name.c_str(), &saved, AT_SYMLINK_NOFOLLOW) == 0 &&
            HoldsVersion(historyFd, name.c_str(), saved, dirFd, file.c_str(), st)) {
            revision->Protected = true;
            revision->Remove = false;
            return;
        }
    }
}

class TPlanner {
public:
    TPlanner(const TKeepRule& rule, std::time_t now, bool countBytes)
        : FRule(rule), FNow(LocalNow(now)), FCountBytes(countBytes) {}
    void Folder(int dirFd, const std::string& path);
    TThinPlan Finish();

private:
    void KeepPinned(const std::vector<TRevision*>& revisions);

    TKeepRule FRule;
    std::time_t FNow;
    std::vector<TRevision> FAll;
    std::uint64_t FKeptBytes = 0;
    std::size_t FKeptPinned = 0;
    std::vector<std::string> FDamagedPins;
    // Asks for the sizes of removed revisions when there is no size limit; with one, they are read
    // anyway.
    bool FCountBytes;
};

void TPlanner::Folder(int dirFd, const std::string& path) {
    const TFileHandle history = OpenFolderAt(dirFd, KHistoryFolderName.data());
    TDirListing listing;
    if (!history || !listing.Read(history.Get()))
        return;
    const auto sizeOf = [&history](std::string_view name) -> std::uint64_t {
        struct stat st {};
        return ::fstatat(history.Get(), name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0
                   ? static_cast<std::uint64_t>(st.st_size)
                   : 0;
    };
    bool whole = true;
    const TPins pins = ReadPins(history.Get(), &whole);
    if (!whole) {
        FDamagedPins.push_back(HistoryFolder(path));
        return;
    }
    std::vector<TRevision> revisions;
    revisions.reserve(listing.Count());
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const TDirEntry entry = listing[i];
        const std::optional<TRevisionOf> of = RevisionOf(entry);
        if (!of)
            continue;
        TRevision revision;
        revision.Plain = of->Plain;
        revision.Name = entry.Name;
        revision.Time = TimeOf(of->Time);
        revision.Sequence = of->Sequence;
        revision.Pinned = !pins.empty() && pins.contains(entry.Name);
        // Sizes are read only where they count.
        if (FRule.MaxBytes != 0)
            revision.Bytes = sizeOf(entry.Name);
        revisions.push_back(revision);
    }
    // Each file's revisions together, newest first.
    std::unordered_map<std::string_view, std::vector<TRevision*>> files;
    files.reserve(revisions.size() / 8 + 1);
    for (TRevision& revision : revisions)
        files[revision.Plain].push_back(&revision);
    const std::string historyPath = HistoryFolder(path);
    for (auto& [plain, group] : files) {
        std::sort(group.begin(), group.end(), [](const TRevision* a, const TRevision* b) {
            return a->Time != b->Time ? a->Time > b->Time : a->Sequence > b->Sequence;
        });
        struct stat st {};
        const std::string file(plain);
        const bool exists = ::fstatat(dirFd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        ThinFile(group, FRule, FNow, exists);
        if (exists && S_ISREG(st.st_mode))
            KeepWorkingCopy(group, dirFd, file, st, history.Get());
        KeepPinned(group);
        // Only those that go, or may go for the size limit, are kept for the plan.
        for (TRevision* it : group) {
            TRevision& revision = *it;
            if (!revision.Remove && revision.Protected)
                FKeptBytes += revision.Bytes; // counts against the limit, and stays
            if (!revision.Remove && (FRule.MaxBytes == 0 || revision.Protected))
                continue;
            if (revision.Remove && FRule.MaxBytes == 0 && FCountBytes)
                revision.Bytes = sizeOf(revision.Name);
            revision.Path = JoinPath(historyPath, revision.Name);
            FAll.push_back(std::move(revision));
        }
    }
}

// A pinned revision the periods would remove stays, and is counted.
void TPlanner::KeepPinned(const std::vector<TRevision*>& revisions) {
    for (TRevision* revision : revisions)
        if (revision->Pinned && revision->Remove) {
            revision->Remove = false;
            revision->Protected = true; // counted once, not again by the size limit
            ++FKeptPinned;
        }
}

TThinPlan TPlanner::Finish() {
    if (FRule.MaxBytes != 0) {
        std::uint64_t kept = FKeptBytes;
        for (const TRevision& revision : FAll)
            kept += revision.Remove ? 0 : revision.Bytes;
        // Beyond the limit the oldest go first, the protected ones never.
        std::vector<TRevision*> oldestFirst;
        for (TRevision& revision : FAll)
            if (!revision.Remove)
                oldestFirst.push_back(&revision);
        std::sort(oldestFirst.begin(), oldestFirst.end(),
                  [](const TRevision* a, const TRevision* b) {
                      return a->Time != b->Time ? a->Time < b->Time : a->Sequence < b->Sequence;
                  });
        for (TRevision* revision : oldestFirst) {
            if (kept <= FRule.MaxBytes)
                break;
            if (revision->Pinned) {
                ++FKeptPinned;
                continue;
            }
            revision->Remove = true;
            kept -= revision->Bytes;
        }
    }
    TThinPlan plan;
    plan.KeptPinned = FKeptPinned;
    plan.DamagedPins = FDamagedPins;
    for (const TRevision& revision : FAll)
        if (revision.Remove) {
            plan.Remove.push_back(revision.Path);
            plan.Bytes += revision.Bytes;
        }
    return plan;
}

} // namespace

TThinPlan PlanThinning(const std::string& folder, const TKeepRule& rule, std::time_t now,
                       bool countBytes, const std::function<bool()>& stop) {
    if (!rule.Thin)
        return {};
    const TFileHandle root = OpenFolder(folder);
    if (!root)
        return {};
    TPlanner planner(rule, now, countBytes);
    TTreeWalk walk([&planner](int dirFd, const TDirListing&, const std::string& path) {
        planner.Folder(dirFd, path);
    });
    std::string path = folder;
    // If the walk ends early, the size limit is reckoned over the folders reached so far.
    walk.SetStop(stop);
    walk.Walk(root.Get(), path);
    TThinPlan plan = planner.Finish();
    plan.Root = folder;
    return plan;
}

namespace {

// The folder at `relative` below the open root, each step refusing a link.
TFileHandle OpenBelow(int rootFd, std::string_view relative) {
    // A duplicate, so the caller's root stays open; for an empty path it is the result itself.
    TFileHandle folder(::dup(rootFd));
    while (folder && !relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string name(relative.substr(0, slash));
        // The parent is closed only after the step below it was tried. A failed step leaves an
        // invalid handle, which ends the loop.
        folder = OpenFolderAt(folder.Get(), name.c_str());
        relative =
            slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    }
    return folder;
}

} // namespace

std::size_t ApplyThinning(const TThinPlan& plan, const std::function<bool()>& stop) {
    const TFileHandle root = OpenFolder(plan.Root);
    if (!root)
        return 0;
    std::size_t deleted = 0;
    std::string openPath;
    TFileHandle open;
    TPins pins;
    bool whole = true;
    for (const std::string& path : plan.Remove) {
        if (stop && stop())
            break;
        if (!IsAtOrBelow(path, plan.Root) || path.size() <= plan.Root.size())
            continue;
        std::string_view relative = std::string_view(path).substr(plan.Root.size());
        while (!relative.empty() && relative.front() == '/')
            relative.remove_prefix(1);
        const std::string folder(FolderOf(relative));
        if (!open || folder != openPath) {
            open = OpenBelow(root.Get(), folder);
            openPath = folder;
            // Pinned since the plan was made: it stays.
            pins = open ? ReadPins(open.Get(), &whole) : TPins();
        }
        const std::string name(FileNameOf(path));
        if (open && whole && !pins.contains(name) && ::unlinkat(open.Get(), name.c_str(), 0) == 0) {
            ++deleted;
            qCInfo(KThinningLog).noquote() << "removed revision" << QFile::decodeName(path.c_str());
        }
    }
    return deleted;
}

} // namespace tarnel
