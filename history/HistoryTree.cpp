#include "history/HistoryTree.h"

#include "platform/Path.h"
#include "revstore/History.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sys/stat.h>

namespace tarnel {

namespace {

constexpr std::size_t KMomentsKept = 8;
constexpr TMoment KDay = 24 * 60 * 60;

// The path without its leading and trailing slashes.
std::string_view Trimmed(std::string_view path) {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// The first name of a path, and what follows it.
std::pair<std::string_view, std::string_view> FirstName(std::string_view path) {
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return {path, {}};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

} // namespace

THistoryTree::THistoryTree(std::string folder, TMomentReader readMoment)
    : FFolder(std::move(folder)), FReadMoment(std::move(readMoment)) {
    Current(); // a folder that cannot be read fails here, not at the first lookup
}

void THistoryTree::ShowOnly(TMoment moment) {
    const std::lock_guard lock(FLock);
    FOnly = moment;
}

std::string THistoryTree::MomentName(TMoment moment) {
    const TStampTime t = TimeOf(moment);
    char name[32];
    std::snprintf(name, sizeof name, "%04d-%02d-%02dT%02d:%02d:%02d", t.Year, t.Month, t.Day,
                  t.Hour, t.Minute, t.Second);
    return name;
}

std::string THistoryTree::VersionName(std::string_view fileName, TMoment moment,
                                      unsigned sequence) {
    const TStampTime t = TimeOf(moment);
    char when[48];
    const int length = std::snprintf(when, sizeof when, " %04d-%02d-%02d %02d-%02d-%02d", t.Year,
                                     t.Month, t.Day, t.Hour, t.Minute, t.Second);
    if (sequence != 0)
        std::snprintf(when + length, sizeof when - static_cast<std::size_t>(length), "~%u",
                      sequence);
    // The extension stays last, so that programs still open the version by its type.
    const std::size_t dot = fileName.rfind('.');
    const std::size_t cut = dot == std::string_view::npos || dot == 0 ? fileName.size() : dot;
    return std::string(fileName.substr(0, cut)) + when + std::string(fileName.substr(cut));
}

void THistoryTree::Add(TFolders& folders, std::string_view path, TNode node) {
    std::string parent;
    std::string_view rest = path;
    for (;;) {
        const auto [name, after] = FirstName(rest);
        auto& entries = folders[parent];
        if (after.empty()) {
            entries.insert_or_assign(std::string(name), std::move(node));
            return;
        }
        entries.try_emplace(std::string(name), TNode{});
        parent = parent.empty() ? std::string(name) : parent + '/' + std::string(name);
        folders.try_emplace(parent);
        rest = after;
    }
}

THistoryTree::TNode THistoryTree::SourceOf(const TFolderTimeline& timeline,
                                           const TFolderTimeline::TFile& file,
                                           const TFolderTimeline::TVersion& version) {
    if (!version.Revision.empty())
        return {false, timeline.PathOf(file, version)};
    // The working copy may change while the view stays; a revision of its stamp holds
    // the same version for good.
    for (const TFolderTimeline::TVersion& other : file.Versions)
        if (!other.Revision.empty() && other.Time == version.Time)
            return {false, timeline.PathOf(file, other)};
    return {false, timeline.PathOf(file, version), file.MTimeNs};
}

void THistoryTree::BuildVersions(TReading& reading) {
    reading.Versions.try_emplace(std::string());
    for (const TFolderTimeline::TFile& file : reading.Timeline->Files()) {
        const std::string_view name = FileNameOf(file.Path);
        for (const TFolderTimeline::TVersion& version : file.Versions) {
            std::string path = file.Path + '/' + VersionName(name, version.Time);
            // The working copy and the revision of its stamp are one version; two
            // revisions of one second are two.
            const auto folder = reading.Versions.find(file.Path);
            const auto taken = [&] {
                return folder != reading.Versions.end() &&
                       folder->second.contains(path.substr(file.Path.size() + 1));
            };
            if (taken() && !version.Revision.empty() && version.Sequence != 0)
                path = file.Path + '/' + VersionName(name, version.Time, version.Sequence);
            if (taken())
                continue;
            Add(reading.Versions, path, SourceOf(*reading.Timeline, file, version));
        }
    }
}

std::vector<std::int64_t> THistoryTree::ChangeTimes(const std::vector<std::string>& folders) const {
    std::vector<std::int64_t> times;
    times.reserve(folders.size());
    for (const std::string& folder : folders) {
        struct stat st {};
        times.push_back(::stat(JoinPath(FFolder, folder).c_str(), &st) == 0
                            ? st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec
                            : -1);
    }
    return times;
}

std::shared_ptr<THistoryTree::TReading> THistoryTree::Current() {
    const std::lock_guard lock(FLock);
    const auto now = std::chrono::steady_clock::now();
    if (FReading && now - FReading->When < FFresh)
        return FReading;
    if (FReading && ChangeTimes(FReading->Watched) == FReading->Changed) {
        FReading->When = now;
        return FReading;
    }
    auto reading = std::make_shared<TReading>();
    // (A change between the reading and the look at its folders waits for the next.)
    std::set<std::string> watched{"", std::string(KHistoryFolderName)};
    reading->Timeline = std::make_unique<TFolderTimeline>(FFolder, FLeftOut);
    reading->When = now;
    reading->Made = std::time(nullptr);
    for (const TFolderTimeline::TFile& file : reading->Timeline->Files()) {
        const std::string folder(FolderOf(file.Path));
        watched.insert(folder);
        watched.insert(folder.empty() ? std::string(KHistoryFolderName)
                                      : folder + '/' + std::string(KHistoryFolderName));
    }
    reading->Watched.assign(watched.begin(), watched.end());
    reading->Changed = ChangeTimes(reading->Watched);
    BuildVersions(*reading);
    const std::vector<TMoment> moments = reading->Timeline->ChangeMoments();
    const TMoment since = moments.empty() ? 0 : moments.back() - KListedDays * KDay;
    for (const TMoment moment : moments)
        if (moment >= since)
            reading->Listed.push_back(moment);
    std::reverse(reading->Listed.begin(), reading->Listed.end());
    FReading = reading;
    return reading;
}

std::shared_ptr<const THistoryTree::TFolders> THistoryTree::MomentTree(TReading& reading,
                                                                       TMoment moment) {
    const std::lock_guard lock(FLock);
    if (const auto found = reading.Moments.find(moment); found != reading.Moments.end())
        return found->second;
    auto tree = std::make_shared<TFolders>();
    tree->try_emplace(std::string());
    for (const TFolderTimeline::TAt& at : reading.Timeline->At(moment))
        if (at.Version != nullptr && at.State != TFolderTimeline::TState::Added)
            Add(*tree, at.File->Path, SourceOf(*reading.Timeline, *at.File, *at.Version));
    if (reading.Moments.size() >= KMomentsKept)
        reading.Moments.erase(reading.Moments.begin());
    reading.Moments.emplace(moment, tree);
    return tree;
}

std::optional<THistoryTree::TPlace> THistoryTree::Place(std::string_view path) {
    const std::shared_ptr<TReading> reading = Current();
    path = Trimmed(path);
    std::optional<TMoment> only;
    {
        const std::lock_guard lock(FLock);
        only = FOnly;
    }
    if (only)
        return TPlace{MomentTree(*reading, *only), std::string(path)};
    if (path.empty())
        return TPlace{nullptr, {}, true};
    const auto [top, rest] = FirstName(path);
    if (top == "versions")
        return TPlace{std::shared_ptr<const TFolders>(reading, &reading->Versions),
                      std::string(rest)};
    if (top != "at")
        return std::nullopt;
    if (rest.empty())
        return TPlace{nullptr, {}, false, true};
    const auto [name, inside] = FirstName(rest);
    const std::optional<TMoment> moment = FReadMoment(name);
    if (!moment)
        return std::nullopt;
    return TPlace{MomentTree(*reading, *moment), std::string(inside)};
}

std::optional<THistoryTree::TNode> THistoryTree::Lookup(std::string_view path) {
    const std::optional<TPlace> place = Place(path);
    if (!place)
        return std::nullopt;
    if (place->Root || place->AtFolder || place->Inside.empty())
        return TNode{};
    const std::string_view inside = place->Inside;
    const std::size_t slash = inside.rfind('/');
    const std::string_view parent = slash == std::string_view::npos ? "" : inside.substr(0, slash);
    const std::string_view name = inside.substr(slash == std::string_view::npos ? 0 : slash + 1);
    const auto folder = place->Tree->find(parent);
    if (folder == place->Tree->end())
        return std::nullopt;
    const auto entry = folder->second.find(std::string(name));
    if (entry == folder->second.end())
        return std::nullopt;
    return entry->second;
}

std::optional<THistoryTree::TEntries> THistoryTree::List(std::string_view path) {
    const std::optional<TPlace> place = Place(path);
    if (!place)
        return std::nullopt;
    TEntries entries;
    if (place->Root) {
        entries.emplace_back("at", TNode{});
        entries.emplace_back("versions", TNode{});
        return entries;
    }
    if (place->AtFolder) {
        for (const TMoment moment : Current()->Listed)
            entries.emplace_back(MomentName(moment), TNode{});
        return entries;
    }
    const auto folder = place->Tree->find(place->Inside);
    if (folder == place->Tree->end())
        return std::nullopt;
    entries.assign(folder->second.begin(), folder->second.end());
    return entries;
}

} // namespace tarnel
