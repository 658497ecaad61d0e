#include "capture/GoneFinder.h"

#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/History.h"

#include <fcntl.h>
#include <unordered_map>
#include <unordered_set>

namespace tarnel {

namespace {

struct TNewest {
    std::string_view Plain;
    std::string_view Name;
    TStampTime Time{};
};

} // namespace

void TGoneFinder::Saved(const std::string& folder, std::string_view name, const struct stat& st) {
    if (FKeepSaved)
        FSaved.emplace(std::tuple(st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec),
                       JoinPath(folder, name));
}

void TGoneFinder::Listed(int dirFd, const TDirListing& listing, const std::string& folder,
                         bool exact) {
    const TFileHandle history = OpenFolderAt(dirFd, std::string(KHistoryFolderName).c_str());
    TDirListing revisions;
    revisions.Note(KJournalName);
    if (!history || !revisions.Read(history.Get()))
        return;
    std::unordered_map<std::string, TNewest> newest;
    for (std::size_t i = 0; i < revisions.Count(); ++i)
        if (const auto revision = RevisionOf(revisions[i])) {
            TNewest& found = newest[FoldedName(revision->Plain)];
            if (found.Name.empty() || found.Time < revision->Time)
                found = {revision->Plain, revisions[i].Name, revision->Time};
        }
    std::unordered_set<std::string> present;
    for (std::size_t i = 0; i < listing.Count(); ++i)
        if (listing[i].Kind == TEntryKind::File)
            present.insert(FoldedName(listing[i].Name));
    const bool anyGone = std::any_of(newest.begin(), newest.end(), [&present](const auto& n) {
        return !present.contains(n.first);
    });
    if (!anyGone && !revisions.HasNoted())
        return;
    const std::vector<TJournalRecord> journal = ReadJournal(history.Get());
    std::unordered_map<std::string, const TJournalRecord*> latest;
    for (const TJournalRecord& record : journal)
        latest[FoldedName(record.Name)] = &record;
    const std::time_t now = std::time(nullptr);
    for (const auto& [key, version] : newest) {
        const auto last = latest.find(key);
        // Whether the journal says it went after its newest version.
        const bool went = last != latest.end() &&
                          last->second->Kind != TJournalRecord::TKind::Back &&
                          !(FClock.ToLocal(last->second->Moment) < version.Time);
        if (present.contains(key) == went) {
            TFound found{folder, {}, {}, {}};
            found.Record.Kind = went ? TJournalRecord::TKind::Back : TJournalRecord::TKind::Gone;
            found.Record.Moment = now;
            found.Record.Exact = exact;
            found.Record.Name = std::string(version.Plain);
            struct stat st {};
            found.Revision = JoinPath(HistoryFolder(folder), version.Name);
            if (!went && FKeepSaved &&
                ::fstatat(history.Get(), std::string(version.Name).c_str(), &st,
                          AT_SYMLINK_NOFOLLOW) == 0)
                found.Version = {st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
            FFound.push_back(std::move(found));
        }
    }
}

std::set<std::string> TGoneFinder::Record() {
    std::map<std::string, std::vector<TJournalRecord>> byFolder;
    for (TFound& found : FFound) {
        if (found.Record.Kind == TJournalRecord::TKind::Gone)
            FindMove(found);
        byFolder[found.Folder].push_back(std::move(found.Record));
    }
    FFound.clear();
    FSaved.clear();
    std::set<std::string> failed;
    for (const auto& [folder, records] : byFolder) {
        try {
            const TFileHandle history = OpenFolder(HistoryFolder(folder));
            if (!history)
                ThrowLastError();
            AppendJournal(history.Get(), records);
        } catch (const EInOutError&) {
            failed.insert(folder); // found again when the folder is listed again
        }
    }
    return failed;
}

// A file saved in the run with the gone file's last version is where it went; each
// saved file is the new place of one gone file at most.
void TGoneFinder::FindMove(TFound& found) {
    const auto [first, last] = FSaved.equal_range(found.Version);
    for (auto saved = first; saved != last; ++saved)
        if (SameContent(found.Revision, saved->second)) {
            found.Record.Kind = TJournalRecord::TKind::Moved;
            found.Record.NewName = RelativePath(found.Folder, saved->second);
            FSaved.erase(saved);
            return;
        }
}

std::string RelativePath(std::string_view from, std::string_view to) {
    const auto parts = [](std::string_view path) {
        std::vector<std::string_view> list;
        for (std::size_t start = 0; start <= path.size();) {
            const std::size_t slash = std::min(path.find('/', start), path.size());
            if (slash > start)
                list.push_back(path.substr(start, slash - start));
            start = slash + 1;
        }
        return list;
    };
    const std::vector<std::string_view> a = parts(from), b = parts(to);
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common])
        ++common;
    std::string path;
    for (std::size_t i = common; i < a.size(); ++i)
        path += "../";
    for (std::size_t i = common; i < b.size(); ++i)
        path.append(b[i]).append(i + 1 < b.size() ? "/" : "");
    return path;
}

} // namespace tarnel
