#include "revstore/RevisionWriter.h"

#include "platform/DirListing.h"
#include "platform/HiddenFile.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/GitExclude.h"
#include "revstore/History.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace tarnel {

namespace {

// A batch is flushed at whichever of these comes first; the folders it holds open
// stay well below the usual limit of 1,024 open files.
constexpr std::size_t KBatchFiles = 4096;
constexpr std::size_t KBatchFolders = 128;
constexpr std::size_t KBatchBytes = std::size_t{512} << 20;
constexpr std::time_t KLeftoverAge = 24 * 60 * 60;
constexpr mode_t KPermissionBits = 0777;
constexpr std::size_t KMemoVersions = 100000;
constexpr std::chrono::milliseconds KRemovalShowsWithin{100};

// The revision name of the next content within the same step; false past the last one.
bool NextRevisionName(std::string& name) {
    const auto [plain, text] = SplitRevisionName(name);
    const std::optional<TRevisionStamp> decoded = DecodeRevisionStamp(text);
    const std::optional<TStamp> stamp = decoded ? PackStamp(decoded->Time) : std::nullopt;
    return stamp && decoded->Sequence < KMaxSequence &&
           BuildRevisionName(name, std::string(plain), *stamp, decoded->Sequence + 1);
}

timespec LastAccess(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_atim : timespec{};
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A history folder made by this writer, and its line in ".hidden", go again where
// nothing has been put into it.
void ForgetMadeFolder(const TRevisionWriter::TRemovalSigns& signs) {
    const int parent = signs.Parent.Get();
    if (signs.Made && ::unlinkat(parent, KHistoryFolderName.data(), AT_REMOVEDIR) == 0)
        UnhideInFolder(parent, KHistoryFolderName.data());
}

// Whether the folder open at dirFd changed after the moment (never for a zero one).
bool ChangedSince(int dirFd, const timespec& moment) {
    struct stat st {};
    if ((moment.tv_sec == 0 && moment.tv_nsec == 0) || ::fstat(dirFd, &st) != 0)
        return false;
    return std::tie(st.st_mtim.tv_sec, st.st_mtim.tv_nsec) >
           std::tie(moment.tv_sec, moment.tv_nsec);
}

} // namespace

// Flushes batches to the disk and names their copies, one batch at a time, in the
// order they came. At most one batch waits, so the folders held open stay few.
class TRevisionWriter::TFlusher {
public:
    explicit TFlusher(std::function<int(int)> syncDisk)
        : FSyncDisk(std::move(syncDisk)), FThread([this] { Run(); }) {}
    ~TFlusher() {
        {
            const std::lock_guard lock(FMutex);
            FStop = true;
        }
        FChanged.notify_all();
        FThread.join();
    }

    void Push(std::vector<TPending> batch) {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return FWaiting.empty(); });
        FWaiting = std::move(batch);
        FChanged.notify_all();
    }
    // The copies that could not be flushed or named so far.
    struct TUnplaced {
        std::size_t Count = 0;
        std::set<std::string> Folders;
        int FirstError = 0;
        std::string FirstWhere;
    };
    // Waits until every batch handed over is done.
    TUnplaced Wait() {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return FWaiting.empty() && !FBusy; });
        return FUnplaced;
    }

private:
    void Run() {
        for (;;) {
            std::vector<TPending> batch;
            {
                std::unique_lock lock(FMutex);
                FChanged.wait(lock, [this] { return FStop || !FWaiting.empty(); });
                if (FWaiting.empty())
                    return;
                batch = std::move(FWaiting);
                FWaiting.clear();
                FBusy = true;
                FChanged.notify_all();
            }
            Place(batch);
            const std::lock_guard lock(FMutex);
            FBusy = false;
            FChanged.notify_all();
        }
    }

    void Place(std::vector<TPending>& batch) {
        // One flush for each disk the batch wrote to.
        std::set<dev_t> flushed;
        bool synced = true;
        int error = 0;
        const TFileHandle* last = nullptr;
        for (const TPending& pending : batch) {
            if (pending.Folder.get() == last) // copies come folder by folder
                continue;
            last = pending.Folder.get();
            struct stat st {};
            if (::fstat(pending.Folder->Get(), &st) == 0 && flushed.insert(st.st_dev).second &&
                FSyncDisk(pending.Folder->Get()) != 0) {
                synced = false;
                error = errno != 0 ? errno : EIO;
            }
        }
        // A folder changed since its files were copied may be losing them to rm -r,
        // which empties their history folder next: a moment's wait lets it show.
        if (synced && std::any_of(batch.begin(), batch.end(), ParentChangedSince))
            std::this_thread::sleep_for(KRemovalShowsWithin);
        std::set<const TRemovalSigns*> waited;
        for (TPending& pending : batch) {
            if (!synced)
                TFileCopier::Discard(pending.Folder->Get(), pending.Copy);
            // A folder being removed gets nothing new: rm -r would fail on it. One
            // listed by another since the last look may be being emptied: a
            // moment's wait lets that show.
            if (synced && ListedSince(pending) && waited.insert(pending.Removal.get()).second)
                std::this_thread::sleep_for(KRemovalShowsWithin);
            if (synced && BeingRemoved(pending)) {
                TFileCopier::Discard(pending.Folder->Get(), pending.Copy);
                LeftForLater(pending);
                continue;
            }
            errno = 0;
            const TCopyResult placed = synced ? PlaceOne(pending) : TCopyResult::Failed;
            // Looked at again once named, to close most of the time between the look
            // and the name.
            if (placed == TCopyResult::Copied && BeingRemoved(pending)) {
                ::unlinkat(pending.Folder->Get(), pending.Name.c_str(), 0);
                LeftForLater(pending);
                continue;
            }
            if (placed == TCopyResult::Copied)
                NoteFirstListed(pending);
            if (placed == TCopyResult::Copied || placed == TCopyResult::Exists ||
                Removed(pending.Folder->Get()))
                continue;
            const std::lock_guard lock(FMutex);
            ++FUnplaced.Count;
            FUnplaced.Folders.insert(pending.Where);
            if (FUnplaced.FirstError == 0) {
                FUnplaced.FirstError = synced ? (errno != 0 ? errno : EIO) : error;
                FUnplaced.FirstWhere = pending.Where;
            }
        }
    }

    // A history folder removed since its copy was made (rm -r of its tree) took the
    // revisions with it: nothing is lost that could have been kept.
    static bool Removed(int folder) {
        struct stat st {};
        return ::fstat(folder, &st) == 0 && st.st_nlink == 0;
    }

    // rm -r removes a history folder's entries in the order it lists them, so the
    // entry listed first gone means the rest are going. A history folder that holds
    // nothing tells nothing; there the file gone means its folder is going (a file of
    // a folder without history, removed at once, stays without one).
    static bool BeingRemoved(const TPending& pending) {
        const int folder = pending.Folder->Get();
        if (Removed(folder))
            return true;
        const TRemovalSigns* signs = pending.Removal.get();
        if (signs == nullptr)
            return false;
        if (!signs->Sentinel.empty())
            return ::faccessat(folder, signs->Sentinel.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0 &&
                   errno == ENOENT;
        return FileGone(pending);
    }
    // After a name is given, the revision listed first may be that one: the next look
    // asks for the one listed first now.
    static void NoteFirstListed(const TPending& pending) {
        if (const TRemovalSigns* signs = pending.Removal.get()) {
            signs->Sentinel = FirstListedRevision(pending.Folder->Get());
            signs->Listed = LastAccess(pending.Folder->Get());
        }
    }
    // Whether another listed the history folder since the last look.
    static bool ListedSince(const TPending& pending) {
        const TRemovalSigns* signs = pending.Removal.get();
        if (signs == nullptr)
            return false;
        return !SameTime(LastAccess(pending.Folder->Get()), signs->Listed);
    }
    static bool ParentChangedSince(const TPending& pending) {
        if (!pending.Removal)
            return false;
        struct stat st {};
        return ::fstat(pending.Removal->Parent.Get(), &st) == 0 &&
               !SameTime(st.st_mtim, pending.Removal->ParentChanged);
    }
    // Whether the file the copy was made of has left its name.
    static bool FileGone(const TPending& pending) {
        if (!pending.Removal)
            return false;
        struct stat st {};
        if (::fstatat(pending.Removal->Parent.Get(), pending.FileName.c_str(), &st,
                      AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        return st.st_ino != pending.FileIno;
    }
    // A copy left unnamed as its folder seemed to be going: a history folder this
    // writer made there goes again, when nothing else has been put into it, and the
    // folder counts as failed, so that it is looked at again (no error: a folder
    // removed meanwhile has nothing left to capture, one that stays is captured then).
    void LeftForLater(const TPending& pending) {
        if (pending.Removal)
            ForgetMadeFolder(*pending.Removal);
        if (Removed(pending.Folder->Get()))
            return;
        const std::lock_guard lock(FMutex);
        ++FUnplaced.Count;
        FUnplaced.Folders.insert(pending.Where);
    }

    // A name another run gave the same bytes meanwhile counts as placed; one it gave
    // other bytes moves the copy on to the next free name of its step. The name given
    // is left in pending.Name.
    TCopyResult PlaceOne(TPending& pending) {
        const int folder = pending.Folder->Get();
        std::string& name = pending.Name;
        for (;;) {
            if (::faccessat(folder, name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
                const bool same = TFileCopier::SameAsUnnamed(folder, pending.Copy, name.c_str());
                if (same || !NextRevisionName(name)) {
                    TFileCopier::Discard(folder, pending.Copy);
                    return same ? TCopyResult::Exists : TCopyResult::Failed;
                }
                continue;
            }
            const TCopyResult placed = FCopier.PlaceUnnamed(folder, pending.Copy, name.c_str());
            if (placed != TCopyResult::Exists)
                return placed;
            // Taken between the look and the link: look again.
        }
    }

    std::function<int(int)> FSyncDisk;
    TFileCopier FCopier;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TPending> FWaiting;
    bool FBusy = false;
    TUnplaced FUnplaced;
    bool FStop = false;
    std::thread FThread; // last: started once everything it uses exists
};

TRevisionWriter::TUnchangedMemo::TKey
TRevisionWriter::TUnchangedMemo::KeyOf(ino_t folder, std::string_view name, const struct stat& st) {
    return {st.st_dev,  st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
            st.st_size, folder,    std::string(name)};
}

bool TRevisionWriter::TUnchangedMemo::Contains(ino_t folder, std::string_view name,
                                               const struct stat& st) const {
    return FVersions.contains(KeyOf(folder, name, st));
}

void TRevisionWriter::TUnchangedMemo::Add(ino_t folder, std::string_view name,
                                          const struct stat& st) {
    if (FVersions.size() >= KMemoVersions)
        FVersions.clear();
    FVersions.insert(KeyOf(folder, name, st));
}

// Every copy of a batch, and of the one being placed, may hold a file open until it
// has its name: a batch stays well within the open files this process may have.
std::size_t BatchFilesFor(std::size_t batchFiles) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return batchFiles;
    return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur) / 8, 16, batchFiles);
}

TRevisionWriter::TRevisionWriter() : FBatchFiles(BatchFilesFor(KBatchFiles)) {}

TRevisionWriter::~TRevisionWriter() {
    Wait();
}

bool TRevisionWriter::OpenHistory(int dirFd, THistorySlot& history) {
    if (history.Tried)
        return history.Folder && history.Folder->Valid();
    history.Tried = true;
    const char* name = KHistoryFolderName.data();
    TFileHandle folder = OpenFolderQuietlyAt(dirFd, name);
    if (folder && FCleanLeftovers)
        CleanLeftovers(folder.Get());
    if (!folder && errno == ENOENT &&
        (history.Listed || ChangedSince(dirFd, history.ListedAt) ||
         (MayMakeHistory && !MayMakeHistory(dirFd)))) {
        FFailed.insert(history.Where);
        return false;
    }
    const bool made = !folder && ::mkdirat(dirFd, name, 0700) == 0;
    if (made) {
        // Readable by whoever may read the folder it is in, and by nobody else; in a
        // folder everyone may write to, files stay their owners' to delete. Set on
        // the folder opened, never on whatever a name might be swapped for.
        folder = OpenFolderQuietlyAt(dirFd, name);
        struct stat parent {};
        if (folder && ::fstat(dirFd, &parent) == 0)
            ::fchmod(folder.Get(), parent.st_mode & (KPermissionBits | S_ISVTX));
        HideInFolder(dirFd, name);
        ExcludeHistoryFromGit(dirFd);
    } else if (!folder && errno == EEXIST) {
        folder = OpenFolderQuietlyAt(dirFd, name); // another capturer made it first
    }
    if (!folder) {
        NoteFailed(history, errno, false);
        return false;
    }
    auto signs = std::make_shared<TRemovalSigns>();
    signs->Parent = TFileHandle(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    signs->Sentinel = FirstListedRevision(folder.Get());
    signs->Listed = LastAccess(folder.Get());
    struct stat parent {};
    if (::fstat(dirFd, &parent) == 0)
        signs->ParentChanged = parent.st_mtim;
    signs->Made = made;
    if (signs->Parent)
        history.Removal = std::move(signs);
    history.Folder = std::make_shared<TFileHandle>(std::move(folder));
    return true;
}

void TRevisionWriter::NoteFailed(const THistorySlot& history, int error, bool named) {
    FFailed.insert(history.Where);
    if (!FFirstError) {
        FFirstError = error != 0 ? error : EIO;
        FFirstErrorWhere = named ? history.Where : std::string();
    }
}

std::set<std::string> TRevisionWriter::FailedFolders() const {
    return FFailed;
}

void TRevisionWriter::CleanLeftovers(int historyFd) {
    const int listFd = ::dup(historyFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    const std::time_t now = Now();
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        if (std::string_view(entry->d_name).starts_with(".tarnel-") &&
            ::fstatat(historyFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            IsTemporaryLeftover(entry->d_name, st, now, KLeftoverAge))
            ::unlinkat(historyFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// A file made private after its revision was saved: every revision of it in this
// history folder loses the bits the file no longer has (never gains any).
void TRevisionWriter::NarrowRevisions(int historyFd, std::string_view fileName, mode_t fileMode) {
    TDirListing listing;
    if (!listing.Read(historyFd, [fileName](std::string_view name) {
            return SplitRevisionName(name).first == fileName;
        }))
        return;
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const std::string name(listing[i].Name);
        struct stat st {};
        if (::fstatat(historyFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && (st.st_mode & KPermissionBits & ~fileMode) != 0)
            ::fchmodat(historyFd, name.c_str(), st.st_mode & fileMode & KPermissionBits, 0);
    }
}

void TRevisionWriter::ReadNewest(THistorySlot& history) {
    if (history.Newest)
        return;
    history.Newest.emplace();
    std::unordered_map<std::string, TRevisionStamp> stamps;
    TDirListing listing;
    listing.Read(history.Folder->Get());
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const std::optional<TRevisionOf> of = RevisionOf(listing[i]);
        if (!of)
            continue;
        const std::string plain(of->Plain);
        const auto [it, added] = stamps.try_emplace(plain, of->Stamp());
        if (added || it->second < of->Stamp()) {
            it->second = of->Stamp();
            (*history.Newest)[plain] = std::string(listing[i].Name);
        }
    }
}

bool TRevisionWriter::NewestHasContent(int dirFd, THistorySlot& history, const char* name) {
    if (!history.Folder) {
        TFileHandle folder = OpenFolderAt(dirFd, KHistoryFolderName.data());
        if (!folder)
            return false;
        history.Folder = std::make_shared<TFileHandle>(std::move(folder));
    }
    ReadNewest(history);
    const auto newest = history.Newest->find(name);
    struct stat saved {};
    return newest != history.Newest->end() &&
           ::fstatat(history.Folder->Get(), newest->second.c_str(), &saved, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           S_ISREG(saved.st_mode) && saved.st_size > 0;
}

bool TRevisionWriter::SameAsNewest(int dirFd, THistorySlot& history, const char* name,
                                   const struct stat& st, TFileHandle& source) {
    struct stat folder {};
    if (FMemo && history.FolderIno == 0 && ::fstat(dirFd, &folder) == 0)
        history.FolderIno = folder.st_ino;
    if (FMemo && FMemo->Contains(history.FolderIno, name, st))
        return true;
    ReadNewest(history);
    const int historyFd = history.Folder->Get();
    const auto newest = history.Newest->find(name);
    if (newest == history.Newest->end())
        return false;
    constexpr int KFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const TFileHandle revision(::openat(historyFd, newest->second.c_str(), KFlags));
    struct stat saved {};
    if (!revision || ::fstat(revision.Get(), &saved) != 0 || !S_ISREG(saved.st_mode) ||
        saved.st_size != st.st_size)
        return false;
    source = TFileHandle(::openat(dirFd, name, KFlags));
    if (!source || !SameBytes(revision.Get(), source.Get(), static_cast<std::uint64_t>(st.st_size)))
        return false;
    if (FMemo)
        FMemo->Add(history.FolderIno, name, st);
    return true;
}

TRevisionWriter::TSaveResult TRevisionWriter::Save(int dirFd, THistorySlot& history,
                                                   const char* name, const struct stat& st) {
    // A time the format cannot hold has no revision name that readers could decode.
    std::optional<TStamp> stamp = FClock.Stamp(st.st_mtim.tv_sec);
    if (!stamp)
        return TSaveResult::NoStamp;
    if (!BuildRevisionName(FRevisionName, name, *stamp))
        return TSaveResult::NameTooLong;
    // A file gone meanwhile (its folder being removed, say) makes no history folder.
    TFileHandle source;
    const bool opening = !history.Tried; // no copy of this folder's waits yet
    constexpr int KRead = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    if (!history.Tried && !(source = TFileHandle(::openat(dirFd, name, KRead))) && errno == ENOENT)
        return TSaveResult::Failed;
    if (!OpenHistory(dirFd, history))
        return TSaveResult::Failed;
    const int historyFd = history.Folder->Get();
    // Other contents of the same step take "~1", "~2"... after it, so the name stays
    // in the step of the content's time. The file's version is there when the newest
    // of them holds it; an older one holding the same bytes (A, B, A) is not.
    std::string newest;
    struct stat newestSt {};
    for (unsigned sequence = 1;; ++sequence) {
        struct stat saved {};
        if (::fstatat(historyFd, FRevisionName.c_str(), &saved, AT_SYMLINK_NOFOLLOW) != 0)
            break;
        newest = FRevisionName;
        newestSt = saved;
        if (sequence > KMaxSequence)
            return TSaveResult::NoStamp;
        if (!BuildRevisionName(FRevisionName, name, *stamp, sequence))
            return TSaveResult::NameTooLong;
    }
    if (!newest.empty() && HoldsVersion(historyFd, newest.c_str(), newestSt, dirFd, name, st)) {
        if ((newestSt.st_mode & KPermissionBits & ~st.st_mode) != 0)
            NarrowRevisions(historyFd, name, st.st_mode);
        return TSaveResult::Present;
    }
    if (FOnlyChanged && SameAsNewest(dirFd, history, name, st, source))
        return TSaveResult::Unchanged;
    TFileCopier::TUnnamedCopy copy;
    errno = 0;
    switch (source ? FCopier.CopyOpenToUnnamed(source.Get(), st, historyFd, copy)
                   : FCopier.CopyToUnnamed(dirFd, name, st, historyFd, copy)) {
    case TCopyResult::Copied:
        break;
    case TCopyResult::SourceChanged:
        return TSaveResult::Failed; // written again meanwhile: its change comes next
    default:
        if (errno != ENOENT) // gone meanwhile: nothing of it to keep
            NoteFailed(history, errno, true);
        else if (opening && history.Removal) // its folder may be going: rm -r would fail
            ForgetMadeFolder(*history.Removal);
        return TSaveResult::Failed;
    }
    // Its newest revision is this one now, but has no name yet: a second save of the
    // same file in this run keeps its own.
    if (history.Newest)
        history.Newest->erase(name);
    if (FPending.empty() || FPending.back().Folder != history.Folder)
        ++FPendingFolders;
    FPending.push_back({history.Folder, std::move(copy), FRevisionName, history.Where,
                        history.Removal, name, st.st_ino});
    FPendingBytes += static_cast<std::size_t>(st.st_size);
    if (FPending.size() >= FBatchFiles || FPendingFolders >= KBatchFolders ||
        FPendingBytes >= KBatchBytes)
        Flush();
    return TSaveResult::Saved;
}

void TRevisionWriter::Flush() {
    if (FPending.empty())
        return;
    if (!FFlusher)
        FFlusher = std::make_unique<TFlusher>(SyncDisk);
    FFlusher->Push(std::exchange(FPending, {}));
    FPendingBytes = 0;
    FPendingFolders = 0;
}

std::size_t TRevisionWriter::Wait() {
    Flush();
    if (!FFlusher)
        return 0;
    const TFlusher::TUnplaced unplaced = FFlusher->Wait();
    FFailed.insert(unplaced.Folders.begin(), unplaced.Folders.end());
    if (unplaced.FirstError != 0 && !FFirstError) {
        FFirstError = unplaced.FirstError;
        FFirstErrorWhere = unplaced.FirstWhere;
    }
    return unplaced.Count;
}

void TRevisionWriter::Finish() {
    Wait();
    if (!FFirstError)
        return;
    if (FFirstErrorWhere.empty())
        throw EInOutError(*FFirstError);
    throw EInOutError(*FFirstError, EInOutError::TextFor(*FFirstError) + ":\n" + FFirstErrorWhere);
}

namespace {

// Why the file at path got no revision, naming it.
void ThrowUnlessKept(TRevisionWriter::TSaveResult result, int error, std::string_view path) {
    const std::string where = ":\n" + std::string(path);
    switch (result) {
    case TRevisionWriter::TSaveResult::NoStamp:
        throw EInOutError(EINVAL, QCoreApplication::translate(
                                      "TRevisionWriter",
                                      "Its last-write time lies outside the years 1980 to 2107, "
                                      "which a revision name cannot hold.")
                                          .toStdString() +
                                      where);
    case TRevisionWriter::TSaveResult::NameTooLong:
        throw EInOutError(
            ENAMETOOLONG,
            QCoreApplication::translate(
                "TRevisionWriter", "Its name is too long to take a revision name; rename the file.")
                    .toStdString() +
                where);
    case TRevisionWriter::TSaveResult::Failed:
        throw EInOutError(error, EInOutError::TextFor(error) + where);
    case TRevisionWriter::TSaveResult::Saved:
    case TRevisionWriter::TSaveResult::Present:
    case TRevisionWriter::TSaveResult::Unchanged:
        break;
    }
}

} // namespace

void SaveRevision(const std::string& filePath) {
    SaveRevisions({filePath});
}

void SaveRevisions(const std::vector<std::string>& filePaths) {
    // A caller that relies on the revisions (a revert, say) must hear of every failure,
    // which a capture would leave to its next run.
    TRevisionWriter writer;
    struct TFolder {
        TFileHandle Dir;
        TRevisionWriter::THistorySlot History;
    };
    std::map<std::string, TFolder, std::less<>> folders;
    bool saved = false;
    for (const std::string& filePath : filePaths) {
        const std::string_view path = FolderOf(filePath);
        auto found = folders.find(path);
        if (found == folders.end()) {
            TFolder folder;
            folder.Dir = OpenFolder(path.empty() ? std::string(".") : std::string(path));
            folder.History.Where = std::string(path);
            found = folders.emplace(std::string(path), std::move(folder)).first;
        }
        TFolder& folder = found->second;
        const std::string name(FileNameOf(filePath));
        struct stat st {};
        // The capture's rule: anything but a regular file is not kept, nor an empty file
        // that was not emptied.
        if (!folder.Dir ||
            ::fstatat(folder.Dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) ||
            (st.st_size == 0 &&
             !writer.NewestHasContent(folder.Dir.Get(), folder.History, name.c_str())))
            continue;
        errno = 0;
        const TRevisionWriter::TSaveResult result =
            writer.Save(folder.Dir.Get(), folder.History, name.c_str(), st);
        ThrowUnlessKept(result, errno != 0 ? errno : EIO, filePath);
        saved = saved || result == TRevisionWriter::TSaveResult::Saved;
    }
    const std::size_t unplaced = writer.Wait();
    writer.Finish();
    if (saved && unplaced != 0)
        throw EInOutError(EIO);
}

} // namespace tarnel
