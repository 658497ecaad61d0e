#include "revstore/RevisionWriter.h"

#include "platform/DirListing.h"
#include "platform/HiddenFile.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/History.h"

#include <QCoreApplication>

#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <thread>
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

bool IsLeftoverName(std::string_view name) {
    return name.starts_with(".tarnel-") && name.ends_with(".tmp");
}

// Whether the revision `saved` holds the file's bytes. A copy keeps its source's
// last-write time to the nanosecond, so a revision made from this very version is
// known without reading; any other of the same size is compared byte by byte.
bool SameVersionSaved(int dirFd, const char* name, const struct stat& st, int historyFd,
                      const char* revision, const struct stat& saved) {
    if (!S_ISREG(saved.st_mode) || saved.st_size != st.st_size)
        return false;
    if (saved.st_mtim.tv_sec == st.st_mtim.tv_sec && saved.st_mtim.tv_nsec == st.st_mtim.tv_nsec)
        return true;
    return SameContentAt(dirFd, name, historyFd, revision);
}

// The revision name with the next stamp after its own; false past the last one.
bool NextRevisionName(std::string& name) {
    const auto [plain, text] = SplitRevisionName(name);
    const std::optional<TStampTime> time = DecodeStamp(text);
    const std::optional<TStamp> stamp = time ? PackStamp(*time) : std::nullopt;
    const std::optional<TStamp> next = stamp ? NextStamp(*stamp) : std::nullopt;
    return next && BuildRevisionName(name, std::string(plain), *next);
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
    // Waits until every batch handed over is done; the number of copies that could not
    // be named.
    std::size_t Wait() {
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
            const std::size_t unplaced = Place(batch);
            const std::lock_guard lock(FMutex);
            FUnplaced += unplaced;
            FBusy = false;
            FChanged.notify_all();
        }
    }

    std::size_t Place(const std::vector<TPending>& batch) {
        // One flush for each disk the batch wrote to.
        std::set<dev_t> flushed;
        bool synced = true;
        for (const TPending& pending : batch) {
            struct stat st {};
            if (::fstat(pending.Folder->Get(), &st) == 0 && flushed.insert(st.st_dev).second)
                synced = FSyncDisk(pending.Folder->Get()) == 0 && synced;
        }
        std::size_t unplaced = 0;
        for (const TPending& pending : batch) {
            if (!synced)
                ::unlinkat(pending.Folder->Get(), pending.Temporary.c_str(), 0);
            const TCopyResult placed = synced ? PlaceOne(pending) : TCopyResult::Failed;
            unplaced += placed != TCopyResult::Copied && placed != TCopyResult::Exists;
        }
        return unplaced;
    }

    // A name another run gave the same bytes meanwhile counts as placed; one it gave
    // other bytes moves the copy on to the next free stamp.
    TCopyResult PlaceOne(const TPending& pending) {
        const int folder = pending.Folder->Get();
        const char* temporary = pending.Temporary.c_str();
        std::string name = pending.Name;
        for (;;) {
            if (::faccessat(folder, name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
                const bool same = SameContentAt(folder, temporary, folder, name.c_str());
                if (same || !NextRevisionName(name)) {
                    ::unlinkat(folder, temporary, 0);
                    return same ? TCopyResult::Exists : TCopyResult::Failed;
                }
                continue;
            }
            const TCopyResult placed =
                FCopier.PlaceNoReplace(folder, pending.Temporary, name.c_str(), true);
            if (placed != TCopyResult::Exists)
                return placed;
            // Taken between the look and the rename: look again.
        }
    }

    std::function<int(int)> FSyncDisk;
    TFileCopier FCopier;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TPending> FWaiting;
    bool FBusy = false;
    std::size_t FUnplaced = 0;
    bool FStop = false;
    std::thread FThread; // last: started once everything it uses exists
};

TRevisionWriter::TRevisionWriter() : FBatchFiles(KBatchFiles) {}

TRevisionWriter::~TRevisionWriter() {
    Wait();
}

bool TRevisionWriter::OpenHistory(int dirFd, THistorySlot& history) {
    if (history.Tried)
        return history.Folder && history.Folder->Valid();
    history.Tried = true;
    const char* name = KHistoryFolderName.data();
    TFileHandle folder = OpenFolderAt(dirFd, name);
    if (folder && FCleanLeftovers)
        CleanLeftovers(folder.Get());
    if (!folder && ::mkdirat(dirFd, name, 0700) == 0) {
        // Readable by whoever may read the folder it is in, and by nobody else.
        struct stat parent {};
        if (::fstat(dirFd, &parent) == 0)
            ::fchmodat(dirFd, name, parent.st_mode & KPermissionBits, 0);
        HideInFolder(dirFd, name);
        folder = OpenFolderAt(dirFd, name);
    }
    if (!folder && !FFirstError)
        FFirstError = errno;
    if (folder)
        history.Folder = std::make_shared<TFileHandle>(std::move(folder));
    return static_cast<bool>(history.Folder);
}

void TRevisionWriter::CleanLeftovers(int historyFd) {
    const int listFd = ::dup(historyFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        if (IsLeftoverName(entry->d_name) &&
            ::fstatat(historyFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && now - st.st_mtime > KLeftoverAge)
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

TRevisionWriter::TSaveResult TRevisionWriter::Save(int dirFd, THistorySlot& history,
                                                   const char* name, const struct stat& st) {
    // A time the format cannot hold has no revision name that readers could decode.
    std::optional<TStamp> stamp = FClock.Stamp(st.st_mtim.tv_sec);
    if (!stamp)
        return TSaveResult::NoStamp;
    if (!BuildRevisionName(FRevisionName, name, *stamp))
        return TSaveResult::NameTooLong;
    if (!OpenHistory(dirFd, history))
        return TSaveResult::Failed;
    const int historyFd = history.Folder->Get();
    // A name taken by other bytes (a second save within the stamp's two seconds) moves
    // the revision to the next free stamp after it.
    for (;;) {
        struct stat saved {};
        if (::fstatat(historyFd, FRevisionName.c_str(), &saved, AT_SYMLINK_NOFOLLOW) != 0)
            break;
        if (SameVersionSaved(dirFd, name, st, historyFd, FRevisionName.c_str(), saved)) {
            if ((saved.st_mode & KPermissionBits & ~st.st_mode) != 0)
                NarrowRevisions(historyFd, name, st.st_mode);
            return TSaveResult::Present;
        }
        if (!(stamp = NextStamp(*stamp)) || !BuildRevisionName(FRevisionName, name, *stamp))
            return TSaveResult::NoStamp;
    }
    std::string temporary;
    if (FCopier.CopyToTemporary(dirFd, name, st, historyFd, temporary) != TCopyResult::Copied)
        return TSaveResult::Failed;
    if (FPending.empty() || FPending.back().Folder != history.Folder)
        ++FPendingFolders;
    FPending.push_back({history.Folder, std::move(temporary), FRevisionName});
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
    return FFlusher ? FFlusher->Wait() : 0;
}

void TRevisionWriter::Finish() {
    Wait();
    if (FFirstError)
        throw EInOutError(*FFirstError);
}

void SaveRevision(const std::string& filePath) {
    const std::string_view folder = FolderOf(filePath);
    const TFileHandle dir = OpenFolder(folder.empty() ? std::string(".") : std::string(folder));
    const std::string name(FileNameOf(filePath));
    struct stat st {};
    // The capture's rule: empty files and anything but a regular file are not kept.
    if (!dir || ::fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || st.st_size == 0)
        return;
    // A caller that relies on the revision (a revert, say) must hear of every failure,
    // which a capture would leave to its next run.
    TRevisionWriter writer;
    TRevisionWriter::THistorySlot history;
    errno = 0;
    const TRevisionWriter::TSaveResult result = writer.Save(dir.Get(), history, name.c_str(), st);
    const int error = errno != 0 ? errno : EIO;
    const std::size_t unplaced = writer.Wait();
    writer.Finish();
    switch (result) {
    case TRevisionWriter::TSaveResult::NoStamp:
        throw EInOutError(EINVAL, QCoreApplication::translate(
                                      "TRevisionWriter",
                                      "Its last-write time lies outside the years 1980 to 2107, "
                                      "which a revision name cannot hold.")
                                      .toStdString());
    case TRevisionWriter::TSaveResult::NameTooLong:
        throw EInOutError(
            ENAMETOOLONG,
            QCoreApplication::translate(
                "TRevisionWriter", "Its name is too long to take a revision name; rename the file.")
                .toStdString());
    case TRevisionWriter::TSaveResult::Failed:
        throw EInOutError(error);
    case TRevisionWriter::TSaveResult::Saved:
        if (unplaced != 0)
            throw EInOutError(EIO);
        break;
    case TRevisionWriter::TSaveResult::Present:
        break;
    }
}

} // namespace tarnel
