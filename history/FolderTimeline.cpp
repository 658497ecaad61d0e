#include "history/FolderTimeline.h"

#include "platform/DirListing.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/History.h"
#include "revstore/Journal.h"
#include "revstore/StampClock.h"
#include "revstore/TreeWalk.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unordered_map>

namespace tarnel {

namespace {

constexpr std::int64_t KDay = 86400;

// Days since 1970-01-01 of a civil date (H. Hinnant's public-domain algorithm).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

TMoment MomentAt(TStampClock& clock, std::int64_t utc) {
    return MomentOf(clock.ToLocal(static_cast<std::time_t>(utc)));
}

} // namespace

TMoment MomentOf(const TStampTime& time) {
    return DaysFromCivil(time.Year, time.Month, time.Day) * KDay + time.Hour * 3600 +
           time.Minute * 60 + time.Second;
}

TStampTime TimeOf(TMoment moment) {
    return CalendarOf(moment);
}

TMoment LocalMoment(std::int64_t utcSeconds) {
    TStampClock clock;
    return MomentAt(clock, utcSeconds);
}

TFolderTimeline::TFolderTimeline(std::string folder, std::string leftOut)
    : FFolder(std::move(folder)) {
    while (FFolder.size() > 1 && FFolder.back() == '/')
        FFolder.pop_back();
    const TFileHandle root = OpenFolder(FFolder);
    if (!root)
        ThrowLastError();
    std::string path = FFolder;
    TTreeWalk walk([this](int fd, const TDirListing& listing, const std::string& at) {
        ReadFolder(fd, listing, at);
    });
    walk.LeaveOut(std::move(leftOut));
    walk.Walk(root.Get(), path);
    AddMoves();
    for (TFile& file : FFiles) {
        // The working copy after a revision of the same second: the same bytes, most likely.
        for (TVersion& version : file.Versions)
            version.Since = std::max(version.Since, version.Time);
        std::stable_sort(file.Versions.begin(), file.Versions.end(),
                         [](const TVersion& a, const TVersion& b) {
                             if (a.Since != b.Since)
                                 return a.Since < b.Since;
                             if (a.Revision.empty() || b.Revision.empty())
                                 return !a.Revision.empty() && b.Revision.empty();
                             return a.Time != b.Time ? a.Time < b.Time : a.Sequence < b.Sequence;
                         });
        std::stable_sort(file.Events.begin(), file.Events.end(),
                         [](const TEvent& a, const TEvent& b) { return a.Time < b.Time; });
    }
    std::sort(FFiles.begin(), FFiles.end(),
              [](const TFile& a, const TFile& b) { return a.Path < b.Path; });
}

void TFolderTimeline::ReadFolder(int dirFd, const TDirListing& listing, const std::string& path) {
    const std::string prefix =
        path.size() > FFolder.size() ? path.substr(FFolder.size() + 1) + '/' : std::string();
    std::unordered_map<std::string, std::size_t> here; // by name
    std::string key;                                   // one buffer for every lookup
    const auto fileNamed = [&](std::string_view name) -> TFile& {
        key.assign(name);
        auto it = here.find(key);
        if (it == here.end()) {
            it = here.emplace(key, FFiles.size()).first;
            FFiles.push_back({prefix + std::string(name), {}, {}, false, 0, 0});
        }
        return FFiles[it->second];
    };
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const TDirEntry entry = listing[i];
        struct stat st {};
        if (entry.Kind != TEntryKind::File ||
            ::fstatat(dirFd, std::string(entry.Name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        TFile& file = fileNamed(entry.Name);
        file.Exists = true;
        file.Size = static_cast<std::uint64_t>(st.st_size);
        file.MTimeNs = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
        const TMoment written = MomentAt(FClock, st.st_mtim.tv_sec);
        file.Stamp = written - (written % 2 + 2) % 2;
        file.Versions.push_back({written, {}});
    }
    const TFileHandle history = OpenFolderAt(dirFd, std::string(KHistoryFolderName).c_str());
    TDirListing revisions;
    revisions.Note(KJournalName);
    if (!history || !revisions.Read(history.Get()))
        return;
    for (std::size_t i = 0; i < revisions.Count(); ++i)
        if (const auto revision = RevisionOf(revisions[i])) {
            const TStampTime time =
                RevisionTime(history.Get(), revisions[i].Name, revision->Stamp(), FClock);
            TVersion version{MomentOf(time), KeepName(revisions[i].Name)};
            version.Sequence = revision->Sequence;
            fileNamed(revision->Plain).Versions.push_back(version);
        }
    if (!revisions.HasNoted())
        return;
    for (const TJournalRecord& record : ReadJournal(history.Get())) {
        const TMoment time = MomentAt(FClock, record.Moment);
        const bool went = record.Kind != TJournalRecord::TKind::Back;
        TFile& file = fileNamed(record.Name);
        file.Events.push_back({time, went, record.Exact});
        if (record.Kind == TJournalRecord::TKind::Moved)
            if (const auto to = NormalizedPath(prefix + record.NewName))
                FMoves.push_back({*to, time, static_cast<std::size_t>(&file - FFiles.data())});
    }
}

// A file moved here came at the moment of the move, though its versions are older.
void TFolderTimeline::AddMoves() {
    std::unordered_map<std::string, std::size_t> byPath;
    for (std::size_t i = 0; i < FFiles.size(); ++i)
        byPath.emplace(FFiles[i].Path, i);
    std::stable_sort(FMoves.begin(), FMoves.end(),
                     [](const TMove& a, const TMove& b) { return a.Time < b.Time; });
    for (const TMove& move : FMoves) {
        const auto it = byPath.find(move.To);
        if (it == byPath.end())
            continue;
        FFiles[it->second].Events.push_back({move.Time, false, true});
        BringVersion(it->second, move.From, move.Time);
    }
    FMoves.clear();
}

// The version a move brought is the file's own from the move on, not from when it was
// written (a renamed file keeps its time): the newest one before the move that the file
// that went had too. Unless that one had come to it by a move from here: then it goes
// back to where it was, and the move's event says from when.
void TFolderTimeline::BringVersion(std::size_t toIndex, std::size_t fromIndex, TMoment moment) {
    TFile& to = FFiles[toIndex];
    const TFile& from = FFiles[fromIndex];
    const auto since = [](const TVersion& version) {
        return std::max(version.Since, version.Time);
    };
    const TVersion* had = nullptr;
    for (const TVersion& version : to.Versions)
        if (version.Time < moment && (had == nullptr || version.Time > had->Time))
            for (const TVersion& old : from.Versions)
                if (old.Time == version.Time && since(old) <= moment)
                    had = &old;
    if (had == nullptr || had->CameFrom == toIndex)
        return;
    for (TVersion& version : to.Versions)
        if (version.Time == had->Time) {
            version.Since = std::max(version.Since, moment);
            version.CameFrom = fromIndex;
        }
}

const TFolderTimeline::TVersion* TFolderTimeline::VersionAt(const TFile& file, TMoment moment,
                                                            bool* uncertain) const {
    if (uncertain != nullptr)
        *uncertain = false;
    const auto after = std::upper_bound(
        file.Versions.begin(), file.Versions.end(), moment,
        [](TMoment time, const TVersion& version) { return time < version.Since; });
    if (after == file.Versions.begin())
        return nullptr;
    const TVersion& version = *std::prev(after);
    // Moved in or back with nothing of it here before: not here until it came.
    if (!file.Events.empty() && !file.Events.front().Went && moment < file.Events.front().Time)
        return nullptr;
    const TEvent* last = nullptr;
    const TEvent* next = nullptr;
    for (const TEvent& event : file.Events) {
        if (event.Time > moment) {
            next = &event;
            break;
        }
        if (event.Time >= version.Since)
            last = &event;
    }
    if (last != nullptr && last->Went)
        return nullptr;
    if (uncertain != nullptr) {
        const bool laterVersion = after != file.Versions.end();
        // It went unseen, maybe before this moment; or it is gone and nothing says when.
        *uncertain = (next != nullptr && next->Went && !next->Exact &&
                      (!laterVersion || after->Since > next->Time)) ||
                     (next == nullptr && !file.Exists && !laterVersion);
    }
    return &version;
}

std::vector<TFolderTimeline::TAt> TFolderTimeline::At(TMoment moment, bool byBytes) const {
    std::vector<TAt> tree;
    for (const TFile& file : FFiles) {
        TAt at;
        at.File = &file;
        at.Version = VersionAt(file, moment, &at.Uncertain);
        if (at.Version == nullptr && !file.Exists)
            continue;
        if (at.Version == nullptr)
            at.State = TState::Added;
        else if (!file.Exists)
            at.State = TState::Deleted;
        else
            at.State = at.Version->Revision.empty() || IsNewestOfStamp(file, *at.Version) ||
                               (byBytes && SameVersion(file, *at.Version, WorkingCopy(file)))
                           ? TState::Unchanged
                           : TState::Changed;
        tree.push_back(at);
    }
    return tree;
}

// The working copy's content is the newest revision of its stamp's step; an older one
// of the same step held another content, maybe the same bytes again but maybe not.
bool TFolderTimeline::IsNewestOfStamp(const TFile& file, const TVersion& version) {
    const auto inStep = [&file](const TVersion& other) {
        return !other.Revision.empty() && other.Time - (other.Time % 2 + 2) % 2 == file.Stamp;
    };
    if (!inStep(version))
        return false;
    for (const TVersion& other : file.Versions)
        if (&other != &version && inStep(other) && other.Sequence > version.Sequence)
            return false;
    return true;
}

const TFolderTimeline::TVersion& TFolderTimeline::WorkingCopy(const TFile& file) {
    return *std::find_if(file.Versions.rbegin(), file.Versions.rend(),
                         [](const TVersion& version) { return version.Revision.empty(); });
}

std::vector<TFolderTimeline::TChange> TFolderTimeline::Changes(TMoment since, TMoment until) const {
    std::vector<TChange> changes;
    for (const TFile& file : FFiles) {
        const TVersion* before = VersionAt(file, since);
        const TVersion* after = VersionAt(file, until);
        if (before == nullptr && after == nullptr)
            continue;
        if (before != nullptr && after != nullptr && SameVersion(file, *before, *after))
            continue;
        const TState state = before == nullptr  ? TState::Added
                             : after == nullptr ? TState::Deleted
                                                : TState::Changed;
        changes.push_back({&file, state, before, after});
    }
    return changes;
}

// Names are kept in blocks that never move, so a version holds a view of its own.
std::string_view TFolderTimeline::KeepName(std::string_view name) {
    constexpr std::size_t KBlock = 64 * 1024;
    if (FNames.empty() || FNameUsed + name.size() > FNameSize) {
        FNameSize = std::max(KBlock, name.size());
        FNames.push_back(std::make_unique_for_overwrite<char[]>(FNameSize));
        FNameUsed = 0;
    }
    char* place = FNames.back().get() + FNameUsed;
    std::copy(name.begin(), name.end(), place);
    FNameUsed += name.size();
    return {place, name.size()};
}

std::vector<TMoment> TFolderTimeline::RevisionTimes() const {
    std::vector<TMoment> times;
    for (const TFile& file : FFiles)
        for (const TVersion& version : file.Versions)
            if (!version.Revision.empty())
                times.push_back(version.Time);
    std::sort(times.begin(), times.end());
    return times;
}

std::vector<TMoment> TFolderTimeline::ChangeMoments() const {
    std::vector<TMoment> moments;
    for (const TFile& file : FFiles) {
        for (const TVersion& version : file.Versions)
            moments.push_back(version.Since);
        for (const TEvent& event : file.Events)
            moments.push_back(event.Time);
    }
    std::sort(moments.begin(), moments.end());
    moments.erase(std::unique(moments.begin(), moments.end()), moments.end());
    return moments;
}

std::string TFolderTimeline::PathOf(const TFile& file, const TVersion& version) const {
    const std::string path = JoinPath(FFolder, file.Path);
    if (version.Revision.empty())
        return path;
    return JoinPath(HistoryFolderOf(path), version.Revision);
}

TFolderTimeline::TFileStatus TFolderTimeline::StatusOf(const TFile& file,
                                                       const TVersion& version) const {
    if (version.Revision.empty())
        return {file.Size, file.MTimeNs, file.Exists};
    struct stat st {};
    if (::lstat(PathOf(file, version).c_str(), &st) != 0)
        return {};
    return {static_cast<std::uint64_t>(st.st_size),
            st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec, true};
}

std::uint64_t TFolderTimeline::SizeOf(const TFile& file, const TVersion& version) const {
    return StatusOf(file, version).Size;
}

bool TFolderTimeline::SameVersion(const TFile& file, const TVersion& a, const TVersion& b) const {
    if (&a == &b)
        return true;
    const TFileStatus first = StatusOf(file, a), second = StatusOf(file, b);
    if (!first.Known || !second.Known || first.Size != second.Size)
        return false;
    // A copy of the version keeps its time; one put back by a restore does not.
    return first.MTimeNs == second.MTimeNs || SameContent(PathOf(file, a), PathOf(file, b));
}

} // namespace tarnel
