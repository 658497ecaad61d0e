#pragma once

#include "platform/FileHandle.h"
#include "platform/IOError.h"

#include <cerrno>
#include <cstdint>

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace tarnel {

// True when both paths name the same existing file.
bool SameFile(const std::string& first, const std::string& second);
// True when both paths name regular files of the same bytes (sizes are compared
// first, so files of different sizes cost no reading); false when either cannot be read,
// or when stop says to stop (asked before each chunk read).
bool SameContent(const std::string& first, const std::string& second,
                 const std::function<bool()>& stop = {});
// The same for two names in open folders; links are not followed.
bool SameContentAt(int firstDirFd, const char* first, int secondDirFd, const char* second);
// The same for two open regular files whose size the caller has just read as `size`,
// with no status calls of its own and without moving their file positions: for
// comparing many small files, one read each.
bool SameBytes(int firstFd, int secondFd, std::uint64_t size);
// True when the kernel says the regular file name (in dirFd, link not followed) is open
// for writing at this moment, by any process; false when it is not, or when that cannot
// be told (another user's file, a file system without leases).
bool OpenForWritingAt(int dirFd, const char* name);
// True when path names something that is not a folder.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Creates one folder; EInOutError with the system's code on failure.
void MakeFolder(const std::string& path);
// Creates the folder and those above it that are missing; EInOutError on failure.
void MakeFolders(const std::string& path);
void MakeFolderAt(int parentFd, const char* name);

// Read-only means no write bit in the mode.
bool IsReadOnly(const std::string& path);
void AddReadOnly(const std::string& path);
// Leaves the file owner-read-write (its execute bits kept).
void ClearAttributes(const std::string& path);
// Sets the last-write time (now when none is given); the access time is left alone.
void SetLastWriteTime(const std::string& path, std::optional<struct timespec> time = std::nullopt);

// Replaces the file at path by data as a whole: written to a hidden temporary file
// beside it, flushed to the disk, then renamed over it, keeping the old file's mode.
// EInOutError on any failure (a full disk among them); the old file then stays.
void WriteWholeFile(const std::string& path, std::string_view data);
// The content of the regular file at path; none when nothing is there. EInOutError
// when reading fails or the path names something else (a FIFO, a folder, a device),
// which is never opened in a way that could block.
std::optional<std::string> ReadRegularFile(const std::string& path);

enum class TCopyResult { Copied, Exists, SourceChanged, Failed };

// The file to be replaced is no longer the version the caller saw.
class ETargetChanged : public EInOutError {
public:
    explicit ETargetChanged(const std::string& path);
};

// Copies files through a hidden temporary file in the target folder, so a target name
// only ever shows a complete copy. Remembers which kernel copy method works, so a run
// over many files does not ask again for each.
class TFileCopier {
public:
    // Copies srcName (in srcDirFd) to dstName (in dstDirFd), never replacing anything.
    // expected is the source's status as the caller saw it; if the file no longer
    // matches it (size, last-write time) before or after the copy, nothing is kept.
    TCopyResult CopyNoReplaceAt(int srcDirFd, const char* srcName, const struct stat& expected,
                                int dstDirFd, const char* dstName);
    // Gives a hidden temporary file in dstDirFd its name, never replacing (the temporary
    // is removed whatever the outcome); with keepOnExists, a name that is taken leaves
    // the temporary for another try.
    TCopyResult PlaceNoReplace(int dstDirFd, const std::string& temporary, const char* dstName,
                               bool keepOnExists = false);

    // A whole copy that has no name yet, for callers that hold many copies before they
    // name them: an open file with no name where the file system has them, which goes
    // with its process however that ends; else a hidden temporary name (see
    // IsTemporaryLeftover).
    struct TUnnamedCopy {
        TFileHandle File;
        std::string Temporary;
    };
    TCopyResult CopyToUnnamed(int srcDirFd, const char* srcName, const struct stat& expected,
                              int dstDirFd, TUnnamedCopy& copy);
    TCopyResult CopyOpenToUnnamed(int srcFd, const struct stat& expected, int dstDirFd,
                                  TUnnamedCopy& copy);
    // Gives the copy its name in the folder it was made in, never replacing: Exists,
    // and the copy kept for another try, when the name is taken.
    TCopyResult PlaceUnnamed(int dstDirFd, TUnnamedCopy& copy, const char* dstName);
    // Whether the file `name` there holds the copy's bytes.
    static bool SameAsUnnamed(int dstDirFd, const TUnnamedCopy& copy, const char* name);
    static void Discard(int dstDirFd, TUnnamedCopy& copy);
    TCopyResult CopyNoReplace(const std::string& source, const std::string& target);
    // Replaces target atomically: it is either the old file or the whole copy.
    // EInOutError when the target is the source itself, is read-only, or the copy fails.
    void CopyReplace(const std::string& source, const std::string& target);
    // The same, only while the target is still the version the caller saw (device,
    // inode, size, last-write time; none for no file there), checked as it is swapped
    // for the copy: ETargetChanged, and the target left as it is, when it is not.
    void CopyReplaceUnchanged(const std::string& source, const std::string& target,
                              const std::optional<struct stat>& expected);
    // Seam for tests: called right before the target is replaced.
    std::function<void()> BeforeReplace;
    // Given the old target of a replace once the copy stands in its place (its folder
    // open at dirFd, under a hidden temporary name), to remove it later or elsewhere;
    // without it the old target is removed at once.
    std::function<void(int dirFd, const std::string& name)> DisposeReplaced;
    // Where a replace writes its copy, so that the old target lands there and never
    // stands beside the new one under another name: a folder on the same file system
    // (-1: the target's own).
    void StageIn(int dirFd) { FStageFd = dirFd; }

    // Seams for tests: called once the data is written, before the source is checked
    // again; and the file systems without a no-replace rename, which take a hard link.
    std::function<void()> AfterData;
    void UseLinkForNoReplace() { FTryNoReplaceRename = false; }
    // Seam for tests: copies as on a file system without unnamed files.
    void UseNamedTemporaries() { FTryUnnamed = false; }
    // Told of the bytes of every chunk as it is copied, so a long copy can show how far
    // it got; a clone counts the whole file at once.
    std::function<void(std::uint64_t bytes)> OnCopied;
    // How much one kernel copy call moves at most, so OnCopied hears from a large file
    // several times a second.
    static constexpr off_t KCopyChunk = 16 << 20;

private:
    struct TTemporary;
    bool CopyData(int in, int out, const struct stat& st);
    bool CopyRange(int in, int out, off_t length);
    void Copied(off_t bytes) const {
        if (OnCopied)
            OnCopied(static_cast<std::uint64_t>(bytes));
    }
    bool CopySparse(int in, int out, const struct stat& st);
    void Replace(const std::string& source, const std::string& target,
                 const std::optional<std::optional<struct stat>>& expected);
    // With keepUnnamed, an unnamed file stays open and unnamed in temporary.File.
    TCopyResult WriteTemporary(int in, const struct stat& expected, int dstDirFd,
                               TTemporary& temporary, bool keepUnnamed = false);

    bool FTryClone = true;
    bool FTryRange = true;
    bool FTryNoReplaceRename = true;
    bool FTryUnnamed = true;
    int FStageFd = -1;
};

// Whether two statuses are of one version of one file: device, inode, size and
// last-write time.
bool SameVersion(const struct stat& a, const struct stat& b);

// A new hidden name for a temporary file of this process (".tarnel-HOST-PID-N.tmp"),
// which IsTemporaryLeftover knows once the process has ended.
std::string NewTemporaryName();

// Whether a name in a folder is a temporary copy left by a process that is gone: one of
// this machine whose process no longer runs, or any made more than maxAge ago (by its
// status change time: a copy keeps its source's last-write time), as the status st
// (the entry's own) and the time now tell.
bool IsTemporaryLeftover(std::string_view name, const struct stat& st, std::time_t now,
                         std::time_t maxAge);

// Raises the soft limit of open files to the hard limit: a walk holds one folder open
// for each level of a tree.
void RaiseOpenFileLimit();

// The user's private temporary folder, made 0700 when missing; EInOutError when it is
// a link, not a folder, or not the user's.
std::string PrivateTempFolder();

} // namespace tarnel
