#include "capture/GoneFinder.h"

#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/History.h"

#include <fcntl.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tarnel {

namespace {

struct TNewest {
    std::string_view Plain;
    std::string_view Name;
    TStampTime Time{};
    TRevisionStamp Stamp{};
};

} // namespace

void TGoneFinder::Saved(const std::string& folder, std::string_view name, const struct stat& st) {
    // A walk of a huge tree finds the moves among its first files saved only.
    constexpr std::size_t KMostKept = 200'000;
    if (FKeepSaved && FSaved.size() < KMostKept)
        FSaved.emplace(std::tuple(st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec),
                       JoinPath(folder, name));
}

void TGoneFinder::Listed(int dirFd, const TDirListing& listing, const std::string& folder,
                         bool exact) {
    const TFileHandle history = OpenFolderQuietlyAt(dirFd, std::string(KHistoryFolderName).c_str());
    TDirListing revisions;
    revisions.Note(KJournalName);
    if (!history || !revisions.Read(history.Get()))
        return;
    std::unordered_set<std::string> present;
    for (std::size_t i = 0; i < listing.Count(); ++i)
        if (listing[i].Kind == TEntryKind::File)
            present.emplace(listing[i].Name);
    // The newest revision of each file that is gone, and, where a journal may say a
    // file went, of each file that is there too (it may be back). A walk lists every
    // folder: one key is reused, so a revision costs no allocation of its own.
    const bool journaled = revisions.HasNoted();
    std::unordered_map<std::string, TNewest> newest;
    std::string key;
    for (std::size_t i = 0; i < revisions.Count(); ++i) {
        const auto revision = RevisionOf(revisions[i]);
        if (!revision)
            continue;
        key.assign(revision->Plain);
        if (!journaled && present.contains(key))
            continue;
        TNewest& found = newest[key];
        if (found.Name.empty() || found.Stamp < revision->Stamp())
            found = {revision->Plain, revisions[i].Name, revision->Time, revision->Stamp()};
    }
    if (newest.empty())
        return;
    // The listing's order is rm's: its first revision is the first that rm takes.
    std::string first;
    for (std::size_t i = 0; i < revisions.Count() && first.empty(); ++i)
        if (RevisionOf(revisions[i]))
            first = revisions[i].Name;
    FListed[folder] = {std::move(first), journaled};
    std::unordered_map<std::string, TJournalRecord> latest;
    if (journaled)
        for (TJournalRecord& record : ReadJournal(history.Get()))
            latest[record.Name] = std::move(record);
    const std::time_t now = std::time(nullptr);
    for (const auto& [name, version] : newest) {
        const auto last = latest.find(name);
        // Whether the journal says it went after its newest version.
        const bool went = last != latest.end() &&
                          last->second.Kind != TJournalRecord::TKind::Back &&
                          !(FClock.ToLocal(last->second.Moment) < version.Time);
        if (present.contains(name) != went)
            continue;
        TFound found{folder,
                     {went ? TJournalRecord::TKind::Back : TJournalRecord::TKind::Gone,
                      now,
                      exact,
                      std::string(version.Plain),
                      {}},
                     {},
                     JoinPath(HistoryFolder(folder), version.Name)};
        struct stat st {};
        if (!went && FKeepSaved &&
            ::fstatat(history.Get(), std::string(version.Name).c_str(), &st, AT_SYMLINK_NOFOLLOW) ==
                0)
            found.Version = {st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        FFound.push_back(std::move(found));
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
    const std::map<std::string, TListed> listed = std::exchange(FListed, {});
    std::set<std::string> failed;
    for (const auto& [folder, records] : byFolder) {
        try {
            const TFileHandle history = OpenFolder(HistoryFolder(folder));
            if (!history)
                ThrowLastError();
            // Files gone with their history (rm -r of their folder) need no record,
            // and a journal made anew would keep rm from removing the folder.
            const auto it = listed.find(folder);
            const std::string& first = it != listed.end() ? it->second.First : std::string();
            const bool journaled = it != listed.end() && it->second.Journaled;
            const auto going = [&] {
                return !first.empty() &&
                       ::faccessat(history.Get(), first.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0 &&
                       errno == ENOENT;
            };
            if (going())
                continue;
            AppendJournal(history.Get(), records, !journaled);
            if (going())
                ::unlinkat(history.Get(), std::string(KJournalName).c_str(), 0);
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

} // namespace tarnel
