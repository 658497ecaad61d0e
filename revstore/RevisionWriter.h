#pragma once

#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "revstore/StampClock.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tarnel {

// Writes revisions: the one place that decides a revision's name and puts its copy
// into the history folder beside the file. Never replaces a revision.
//
// Copies are made under temporary names and given their revision names in batches,
// after the batch's data is flushed to the disk: after a power cut a revision name
// never stands for data the disk does not have. A helper thread flushes and names one
// batch while the next is being copied.
class TRevisionWriter {
public:
    // What tells, when a copy gets its name, that its folder is being removed (rm -r
    // empties a folder before removing it, and fails when something new appears in
    // it meanwhile).
    struct TRemovalSigns {
        TFileHandle Parent;       // the folder of the files
        timespec ParentChanged{}; // its last-change time when the history was opened
        // The revision listed first at the last look, and the history folder's
        // last-access time then, which changes when another lists it (as rm -r
        // does before it empties it); the helper thread's once copies are handed
        // over.
        mutable std::string Sentinel;
        mutable timespec Listed{};
        bool Made = false; // the history folder was made by this writer
    };
    // The history folder of one folder, opened or made when its first file needs it.
    struct THistorySlot {
        std::string Where; // the folder's path, for reports
        // The caller's listing of the folder held its history folder: gone when a file
        // needs it, it is being removed (rm -r of the folder), and none is made anew.
        bool Listed = false;
        // When the caller listed it: a folder without history that has changed since
        // may be losing its entries to rm -r right now, and gets none made until it
        // is looked at again (zero: never asked).
        timespec ListedAt{};
        bool Tried = false;
        std::shared_ptr<TFileHandle> Folder;
        // Each file's newest revision (by the file's name), read with one listing when
        // a save that keeps only changed content first needs it.
        std::optional<std::unordered_map<std::string, std::string>> Newest;
        // The folder's inode, for the memo of unchanged versions; 0 until needed.
        ino_t FolderIno = 0;
        std::shared_ptr<const TRemovalSigns> Removal;
    };
    // Unchanged: the bytes are the newest revision's, and only changed content is kept.
    enum class TSaveResult { Saved, Present, Unchanged, NoStamp, NameTooLong, Failed };

    // Versions (device, inode, last-write time, size) known to hold their newest
    // revision's bytes, so a run that meets one again reads nothing. A version is known
    // by the name it has in its folder: another name of the same file (a hard link)
    // has a history of its own. Kept by whoever outlives the runs; forgets everything
    // when it grows too large.
    class TUnchangedMemo {
    public:
        bool Contains(ino_t folder, std::string_view name, const struct stat& st) const;
        void Add(ino_t folder, std::string_view name, const struct stat& st);

    private:
        using TKey = std::tuple<dev_t, ino_t, std::int64_t, long, off_t, ino_t, std::string>;
        static TKey KeyOf(ino_t folder, std::string_view name, const struct stat& st);
        std::set<TKey> FVersions;
    };

    TRevisionWriter();
    // Places whatever is pending.
    ~TRevisionWriter();
    TRevisionWriter(const TRevisionWriter&) = delete;
    TRevisionWriter& operator=(const TRevisionWriter&) = delete;

    // Saves the file `name` of the folder open at dirFd, whose status the caller read
    // as st, unless its revision exists. A revision that exists loses the permission
    // bits its file no longer has, and so do the file's other revisions there.
    TSaveResult Save(int dirFd, THistorySlot& history, const char* name, const struct stat& st);
    // Whether the file's newest revision in the history folder of the folder open at
    // dirFd holds anything: an empty file is kept only when it was emptied, so that
    // creating or touching an empty file keeps nothing. Makes no history folder.
    bool NewestHasContent(int dirFd, THistorySlot& history, const char* name);
    // Hands the pending copies to the helper thread, which flushes them to the disk
    // and gives them their names.
    void Flush();
    // Waits until every copy handed over is done; the number that could not be named.
    std::size_t Wait();
    // Flush, then EInOutError with the first history folder that could not be made,
    // or else with the first copy that could not be flushed or named.
    void Finish();
    // The folders (by their THistorySlot::Where) where a revision could not be saved:
    // no history folder, a copy or its naming failed. Complete once Wait has returned.
    std::set<std::string> FailedFolders() const;

    // Temporary copies left by a run that was killed are removed from the history
    // folders this writer opens: those of a process of this machine that is gone, and
    // any made more than a day ago (by their status change time: a copy keeps its
    // source's last-write time). Where the file system has unnamed files, a copy has
    // no name until it is placed, so a killed run leaves nothing.
    void SetCleanLeftovers(bool on) { FCleanLeftovers = on; }
    // Keeps a revision only when the bytes differ from the file's newest revision's:
    // sizes are compared first, then bytes. The memo, when given, must outlive the
    // writer.
    void SetOnlyChanged(bool on, TUnchangedMemo* memo = nullptr) {
        FOnlyChanged = on;
        FMemo = memo;
    }

    TFileCopier& Copier() { return FCopier; }
    // Seams: how a batch is flushed to the disk (syncfs of a folder on that disk; run
    // by the helper thread), and how many copies make a batch.
    std::function<int(int folderFd)> SyncDisk = [](int folderFd) { return ::syncfs(folderFd); };
    void SetBatchFiles(std::size_t files) { FBatchFiles = files; }
    // Asked before a history folder is made in the folder open at dirFd: false when
    // the folder's history was removed a moment ago, by rm -r emptying the folder to
    // remove it. The folder is then left without one and counts as failed, to be
    // tried again (see FailedFolders), with no error; so does one whose history
    // folder was listed (THistorySlot::Listed).
    std::function<bool(int dirFd)> MayMakeHistory;
    // Seam: the time leftovers are judged by.
    std::function<std::time_t()> Now = [] { return std::time(nullptr); };

private:
    struct TPending {
        std::shared_ptr<TFileHandle> Folder;
        TFileCopier::TUnnamedCopy Copy;
        std::string Name;
        std::string Where;
        std::shared_ptr<const TRemovalSigns> Removal;
        std::string FileName;
        ino_t FileIno = 0;
    };
    void NoteFailed(const THistorySlot& history, int error, bool named);
    class TFlusher;
    bool OpenHistory(int dirFd, THistorySlot& history);
    void ReadNewest(THistorySlot& history);
    void NarrowRevisions(int historyFd, std::string_view fileName, mode_t fileMode);
    void CleanLeftovers(int historyFd);
    // Opens the file when it must be read, for the copy to use.
    bool SameAsNewest(int dirFd, THistorySlot& history, const char* name, const struct stat& st,
                      TFileHandle& source);

    TStampClock FClock;
    TFileCopier FCopier;
    std::optional<int> FFirstError;
    std::string FFirstErrorWhere;
    std::set<std::string> FFailed;
    std::string FRevisionName;
    std::vector<TPending> FPending;
    std::unique_ptr<TFlusher> FFlusher;
    std::size_t FBatchFiles;
    std::size_t FPendingBytes = 0;
    std::size_t FPendingFolders = 0;
    bool FCleanLeftovers = false;
    bool FOnlyChanged = false;
    TUnchangedMemo* FMemo = nullptr;
};

// Saves the current version of one file as a revision, as the capture would (nothing
// for an empty file or one that is saved already); EInOutError, saying why, when it
// cannot be saved.
void SaveRevision(const std::string& filePath);
// The same for many files through one writer: their copies are flushed to the disk
// together. EInOutError at the first that cannot be saved.
void SaveRevisions(const std::vector<std::string>& filePaths);

} // namespace tarnel
