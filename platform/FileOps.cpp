#include "platform/FileOps.h"

#include "platform/IOError.h"
#include "platform/Path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <linux/fs.h>
#include <memory>
#include <random>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tarnel {

namespace {

// Leaves out the set-id and sticky bits, so a copy does not inherit them.
constexpr mode_t KPermissionBits = 0777;

// Codes taken to mean that a method does not work here, so that the caller falls back to another.
// Others, such as ENOSPC, are not in the list and count as real failures.
bool IsUnsupported(int error) {
    return error == EOPNOTSUPP || error == EXDEV || error == EINVAL || error == ENOSYS ||
           error == ENOTTY || error == EBADF;
}

// This machine, as a short text that stays the same between runs (FNV-1a of its name).
const std::string& HostTag() {
    static const std::string tag = [] {
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        std::uint32_t hash = 2166136261u;
        for (const char* c = host; *c != '\0'; ++c)
            hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
        char text[16];
        std::snprintf(text, sizeof text, "%08x", hash);
        return std::string(text);
    }();
    return tag;
}

} // namespace

// Device and inode reveal another file under the same name; size and last-write time reveal a
// rewrite in place. The mode is not compared, so a chmod alone does not make a new version.
bool SameVersion(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A hidden name, so that listings pass over a copy that is not finished yet; it names
// the machine and the process, so that the next run knows a leftover of a dead one.
std::string NewTemporaryName() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char name[64];
    std::snprintf(name, sizeof name, ".tarnel-%s-%ld-%012llx.tmp", HostTag().c_str(),
                  static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
    return name;
}

namespace {

// Creates a new hidden temporary file in the folder, its name in `name`; invalid (and
// `name` empty) on failure, with errno set.
TFileHandle CreateTemporary(int dirFd, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = NewTemporaryName();
        TFileHandle file(::openat(dirFd, name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (file || errno != EEXIST) {
            if (!file)
                name.clear();
            return file;
        }
    }
    name.clear();
    return TFileHandle();
}

// A file in the folder with no name yet, where the file system has them (and /proc
// can name it later): a copy cut short by a kill leaves nothing behind.
TFileHandle CreateAnonymous(int dirFd, mode_t mode) {
    static const bool named = ::access("/proc/self/fd", X_OK) == 0;
    if (!named)
        return TFileHandle();
    return TFileHandle(::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
}

// Gives an anonymous file a hidden temporary name in its folder; false with errno set.
bool NameAnonymous(int fd, int dirFd, std::string& name) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = NewTemporaryName();
        if (::linkat(AT_FDCWD, path.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    name.clear();
    return false;
}

// Writes all of data at the file's offset; false with errno set on failure.
bool WriteAll(int fd, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put < 0 && errno != EINTR)
            return false;
        // A write may take fewer bytes than asked, so the loop goes on from there; an interrupted
        // one adds 0 and is tried again.
        done += put > 0 ? static_cast<std::size_t>(put) : 0;
    }
    return true;
}

struct TPathInFolder {
    TFileHandle Folder;
    std::string Name;
};

// Splits a path into an open folder and a name. Later steps go through the descriptor, so the
// temporary and the final name stay in the same folder even if the path is renamed meanwhile. A
// bare file name opens ".".
TPathInFolder OpenParent(const std::string& path) {
    const std::string_view folder = FolderOf(path);
    TPathInFolder result{OpenFolder(folder.empty() ? std::string(".") : std::string(folder)),
                         std::string(FileNameOf(path))};
    if (!result.Folder)
        ThrowLastError();
    return result;
}

} // namespace

// The temporary file of one copy; removed unless it was given its final name.
struct TFileCopier::TTemporary {
    int DirFd = -1;
    std::string Name;
    TFileHandle File;
    // Set once the name is no longer this object's to remove: renamed away, or left to the caller.
    bool Placed = false;
    ~TTemporary() {
        File.Reset();
        if (!Placed && !Name.empty())
            ::unlinkat(DirFd, Name.c_str(), 0);
    }
};

// stat follows links, so a link and the file it points to count as the same.
bool SameFile(const std::string& first, const std::string& second) {
    struct stat a {
    }, b{};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

bool SameContentOf(const TFileHandle& a, const TFileHandle& b, const std::function<bool()>& stop) {
    struct stat sa {
    }, sb{};
    if (!a || !b || ::fstat(a.Get(), &sa) != 0 || ::fstat(b.Get(), &sb) != 0 ||
        !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)
        return false;
    // Small files need small buffers, and none needs clearing.
    const std::size_t chunk =
        std::min<std::size_t>(256 * 1024, static_cast<std::size_t>(sa.st_size) + 1);
    const auto bufferA = std::make_unique_for_overwrite<char[]>(chunk);
    const auto bufferB = std::make_unique_for_overwrite<char[]>(chunk);
    // Reads until the chunk is full or the file ends; -1 on an error.
    const auto fill = [chunk](int fd, char* buffer) -> ssize_t {
        std::size_t got = 0;
        while (got < chunk) {
            const ssize_t n = ::read(fd, buffer + got, chunk - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        return static_cast<ssize_t>(got);
    };
    for (;;) {
        if (stop && stop())
            return false;
        const ssize_t readA = fill(a.Get(), bufferA.get());
        const ssize_t readB = fill(b.Get(), bufferB.get());
        // The counts differ when one file changed its length after the size check. The test for -1
        // comes first, because memcmp would take it as a huge size.
        if (readA < 0 || readA != readB ||
            std::memcmp(bufferA.get(), bufferB.get(), static_cast<std::size_t>(readA)) != 0)
            return false;
        if (readA == 0)
            return true;
    }
}

} // namespace

bool SameContent(const std::string& first, const std::string& second,
                 const std::function<bool()>& stop) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the regular-file test then
    // turns it down.
    return SameContentOf(TFileHandle(::open(first.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)),
                         TFileHandle(::open(second.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)),
                         stop);
}

bool SameContentAt(int firstDirFd, const char* first, int secondDirFd, const char* second) {
    constexpr int KFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
    return SameContentOf(TFileHandle(::openat(firstDirFd, first, KFlags)),
                         TFileHandle(::openat(secondDirFd, second, KFlags)), {});
}

bool OpenForWritingAt(int dirFd, const char* name) {
    const TFileHandle file(
        ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // A read lease is refused while any process holds the file open for writing. A writer
    // opening it in the moment the lease is held waits for its release, and the signal
    // that tells the holder goes to one that is ignored unless handled.
    if (!file || ::fcntl(file.Get(), F_SETSIG, SIGURG) != 0)
        return false;
    if (::fcntl(file.Get(), F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(file.Get(), F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

bool SameBytes(int firstFd, int secondFd, std::uint64_t size) {
    constexpr std::size_t KChunk = 64 * 1024;
    // Buffers kept for the thread: a capture compares thousands of files in a row.
    thread_local std::vector<char> bufferA(KChunk), bufferB(KChunk);
    // Exactly `want` bytes, or false (an error, or a file that changed meanwhile).
    const auto fill = [](int fd, char* buffer, std::size_t want, std::uint64_t at) {
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd, buffer + got, want - got, static_cast<off_t>(at + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    };
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - at, KChunk));
        if (!fill(firstFd, bufferA.data(), want, at) || !fill(secondFd, bufferB.data(), want, at) ||
            std::memcmp(bufferA.data(), bufferB.data(), want) != 0)
            return false;
        at += want;
    }
    return true;
}

// A link is followed, so one that points nowhere counts as no file.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0)
        ThrowLastError();
}

void MakeFolders(const std::string& path) {
    if (path.empty())
        return;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        throw EInOutError(error.value(), EInOutError::TextFor(error.value()) + ":\n" + path);
}

void MakeFolderAt(int parentFd, const char* name) {
    if (::mkdirat(parentFd, name, 0777) != 0)
        ThrowLastError();
}

bool IsReadOnly(const std::string& path) {
    struct stat st {};
    // Looks at the mode alone, not at what this user may do: 0444 is read-only, 0644 is not, as
    // 0644 & 0222 leaves 0200. A path without a status gives false.
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

void AddReadOnly(const std::string& path) {
    struct stat st {};
    // The mask takes away the three write bits and keeps the rest of the mode: 0644 becomes 0444.
    if (::stat(path.c_str(), &st) != 0 || ::chmod(path.c_str(), st.st_mode & 07555) != 0)
        ThrowLastError();
}

void ClearAttributes(const std::string& path) {
    struct stat st {};
    // Group and others keep at most their execute bits: 0555 becomes 0711, and 0444 becomes 0600.
    if (::stat(path.c_str(), &st) != 0 || ::chmod(path.c_str(), 0600 | (st.st_mode & 0111)) != 0)
        ThrowLastError();
}

void SetLastWriteTime(const std::string& path, std::optional<struct timespec> time) {
    // The first element is the access time, the second the last-write time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    if (time)
        times[1] = *time;
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        ThrowLastError();
}

// Copies from the files' offsets until `length` bytes are copied or `in` ends.
bool TFileCopier::CopyRange(int in, int out, off_t length) {
    bool started = false;
    while (FTryRange && length > 0) {
        const ssize_t got =
            ::copy_file_range(in, nullptr, out, nullptr,
                              static_cast<std::size_t>(std::min<off_t>(length, KCopyChunk)), 0);
        if (got == 0)
            return true;
        if (got > 0) {
            started = true;
            length -= got;
            Copied(got);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (started || !IsUnsupported(errno))
            return false;
        FTryRange = false;
    }
    static thread_local char buffer[128 * 1024];
    while (length > 0) {
        const ssize_t got =
            ::read(in, buffer, static_cast<std::size_t>(std::min<off_t>(length, sizeof buffer)));
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!WriteAll(out, buffer, static_cast<std::size_t>(got)))
            return false;
        length -= got;
        Copied(got);
    }
    return true;
}

// Copies the data segments only, so the holes of a sparse file (a disk image, say)
// stay holes in the copy.
bool TFileCopier::CopySparse(int in, int out, const struct stat& st) {
    off_t data = 0;
    while ((data = ::lseek(in, data, SEEK_DATA)) >= 0) {
        // The end of the file counts as a hole, so the last segment has an end too. This call
        // moves the offset of `in` to that end, which is why it is set back to `data` before
        // copying. Setting `out` to the same position skips the gap without writing it: with data
        // at 0-4095 and 8192-12287, the bytes from 4096 to 8191 stay a hole.
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || ::lseek(in, data, SEEK_SET) < 0 || ::lseek(out, data, SEEK_SET) < 0 ||
            !CopyRange(in, out, hole - data))
            return false;
        data = hole;
    }
    // ENXIO is how lseek says that no data follows, the normal end of the loop. Nothing was
    // written for a hole at the end, so ftruncate gives the copy its full size.
    return errno == ENXIO && ::ftruncate(out, st.st_size) == 0;
}

bool TFileCopier::CopyData(int in, int out, const struct stat& st) {
    if (FTryClone) {
        if (::ioctl(out, FICLONE, in) == 0) {
            Copied(st.st_size);
            return true;
        }
        FTryClone = !IsUnsupported(errno);
    }
    // Fewer blocks than the size needs: the file has holes.
    if (static_cast<off_t>(st.st_blocks) * 512 < st.st_size)
        return CopySparse(in, out, st);
    return CopyRange(in, out, std::numeric_limits<off_t>::max());
}

// Makes the temporary copy with the source's mode and last-write time.
TCopyResult TFileCopier::WriteTemporary(int in, const struct stat& expected, int dstDirFd,
                                        TTemporary& temporary, bool keepUnnamed) {
    temporary.DirFd = dstDirFd;
    if (FTryUnnamed)
        temporary.File = CreateAnonymous(dstDirFd, 0600);
    const bool anonymous = static_cast<bool>(temporary.File);
    if (!anonymous)
        temporary.File = CreateTemporary(dstDirFd, 0600, temporary.Name);
    if (!temporary.File)
        return TCopyResult::Failed;
    const int out = temporary.File.Get();
    if (!CopyData(in, out, expected))
        return TCopyResult::Failed;
    if (AfterData)
        AfterData();
    struct stat after {};
    if (::fstat(in, &after) != 0 || !SameVersion(after, expected))
        return TCopyResult::SourceChanged;
    // The mode as it is now: a file made private right after it was written must not
    // leave a copy that others can read.
    const struct timespec times[2] = {{0, UTIME_OMIT}, expected.st_mtim};
    if (::fchmod(out, after.st_mode & KPermissionBits) != 0 || ::futimens(out, times) != 0)
        return TCopyResult::Failed;
    if (anonymous && keepUnnamed)
        return TCopyResult::Copied;
    if (anonymous && !NameAnonymous(out, dstDirFd, temporary.Name))
        return TCopyResult::Failed;
    if (::close(temporary.File.Release()) != 0)
        return TCopyResult::Failed;
    return TCopyResult::Copied;
}

TCopyResult TFileCopier::PlaceNoReplace(int dstDirFd, const std::string& temporaryName,
                                        const char* dstName, bool keepOnExists) {
    // Takes over the temporary name, so each return below removes it unless Placed is set.
    TTemporary temporary;
    temporary.DirFd = dstDirFd;
    temporary.Name = temporaryName;
    int placed = -1;
    if (FTryNoReplaceRename) {
        placed = ::renameat2(dstDirFd, temporary.Name.c_str(), dstDirFd, dstName, RENAME_NOREPLACE);
        // Success and errors such as EEXIST leave the flag on; only EINVAL and ENOSYS turn it off,
        // and then this same call goes on to the link below.
        FTryNoReplaceRename = placed == 0 || (errno != EINVAL && errno != ENOSYS);
        temporary.Placed = placed == 0;
    }
    if (!FTryNoReplaceRename) {
        // File systems without the flag: a hard link never replaces either; the
        // temporary name goes with its owner.
        placed = ::linkat(dstDirFd, temporary.Name.c_str(), dstDirFd, dstName, 0);
    }
    if (placed != 0) {
        // With EEXIST from the rename the link is not tried, so errno is still the code of the
        // call that failed. After a link that worked, Placed stays false: the destructor takes the
        // temporary name and the data lives on under dstName.
        const bool exists = errno == EEXIST;
        temporary.Placed = exists && keepOnExists;
        return exists ? TCopyResult::Exists : TCopyResult::Failed;
    }
    return TCopyResult::Copied;
}

TCopyResult TFileCopier::CopyToUnnamed(int srcDirFd, const char* srcName,
                                       const struct stat& expected, int dstDirFd,
                                       TUnnamedCopy& copy) {
    const TFileHandle in(
        ::openat(srcDirFd, srcName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!in)
        return TCopyResult::Failed;
    return CopyOpenToUnnamed(in.Get(), expected, dstDirFd, copy);
}

TCopyResult TFileCopier::CopyOpenToUnnamed(int srcFd, const struct stat& expected, int dstDirFd,
                                           TUnnamedCopy& copy) {
    struct stat opened {};
    if (::fstat(srcFd, &opened) != 0)
        return TCopyResult::Failed;
    if (!S_ISREG(opened.st_mode) || !SameVersion(opened, expected))
        return TCopyResult::SourceChanged;
    TTemporary temporary;
    const TCopyResult written = WriteTemporary(srcFd, expected, dstDirFd, temporary, true);
    if (written != TCopyResult::Copied)
        return written;
    temporary.Placed = true; // the caller owns it from here
    copy.File = std::move(temporary.File);
    copy.Temporary = temporary.Name;
    return TCopyResult::Copied;
}

TCopyResult TFileCopier::PlaceUnnamed(int dstDirFd, TUnnamedCopy& copy, const char* dstName) {
    if (!copy.File)
        return PlaceNoReplace(dstDirFd, copy.Temporary, dstName, true);
    // A link never replaces: the name is the whole copy or someone else's.
    const std::string path = "/proc/self/fd/" + std::to_string(copy.File.Get());
    if (::linkat(AT_FDCWD, path.c_str(), dstDirFd, dstName, AT_SYMLINK_FOLLOW) == 0) {
        copy.File.Reset();
        return TCopyResult::Copied;
    }
    if (errno == EEXIST)
        return TCopyResult::Exists;
    const int error = errno;
    copy.File.Reset();
    errno = error;
    return TCopyResult::Failed;
}

bool TFileCopier::SameAsUnnamed(int dstDirFd, const TUnnamedCopy& copy, const char* name) {
    if (!copy.File)
        return SameContentAt(dstDirFd, copy.Temporary.c_str(), dstDirFd, name);
    const TFileHandle other(
        ::openat(dstDirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat a {
    }, b{};
    return other && ::fstat(copy.File.Get(), &a) == 0 && ::fstat(other.Get(), &b) == 0 &&
           S_ISREG(b.st_mode) && a.st_size == b.st_size &&
           SameBytes(copy.File.Get(), other.Get(), static_cast<std::uint64_t>(a.st_size));
}

void TFileCopier::Discard(int dstDirFd, TUnnamedCopy& copy) {
    if (!copy.File && !copy.Temporary.empty())
        ::unlinkat(dstDirFd, copy.Temporary.c_str(), 0);
    copy.File.Reset();
    copy.Temporary.clear();
}

bool IsTemporaryLeftover(std::string_view name, const struct stat& st, std::time_t now,
                         std::time_t maxAge) {
    if (!name.starts_with(".tarnel-") || !name.ends_with(".tmp") || !S_ISREG(st.st_mode))
        return false;
    if (now - st.st_ctime > maxAge)
        return true;
    // ".tarnel-HOST-PID-RANDOM.tmp": a process of this machine that has ended.
    const std::string prefix = ".tarnel-" + HostTag() + "-";
    if (!name.starts_with(prefix))
        return false;
    std::string_view rest = name.substr(prefix.size());
    long pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    return error == std::errc() && end != rest.data() && *end == '-' && pid > 0 &&
           pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

TCopyResult TFileCopier::CopyNoReplaceAt(int srcDirFd, const char* srcName,
                                         const struct stat& expected, int dstDirFd,
                                         const char* dstName) {
    TUnnamedCopy copy;
    const TCopyResult written = CopyToUnnamed(srcDirFd, srcName, expected, dstDirFd, copy);
    if (written != TCopyResult::Copied)
        return written;
    const TCopyResult placed = PlaceUnnamed(dstDirFd, copy, dstName);
    if (placed != TCopyResult::Copied)
        Discard(dstDirFd, copy);
    return placed;
}

TCopyResult TFileCopier::CopyNoReplace(const std::string& source, const std::string& target) {
    // A folder that cannot be opened throws, while later failures come back as a result. A source
    // that is a link ends as Failed, since its status is taken without following it and the open
    // refuses links.
    const TPathInFolder src = OpenParent(source);
    const TPathInFolder dst = OpenParent(target);
    struct stat st {};
    if (::fstatat(src.Folder.Get(), src.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return TCopyResult::Failed;
    return CopyNoReplaceAt(src.Folder.Get(), src.Name.c_str(), st, dst.Folder.Get(),
                           dst.Name.c_str());
}

ETargetChanged::ETargetChanged(const std::string& path)
    : EInOutError(EBUSY, QCoreApplication::translate(
                             "TFileCopier", "%1 was saved again meanwhile; nothing was replaced.")
                             .arg(QFile::decodeName(path.c_str()))
                             .toStdString()) {}

void TFileCopier::CopyReplace(const std::string& source, const std::string& target) {
    // An empty outer optional means no check of the target. CopyReplaceUnchanged fills the outer
    // one, and an empty inner one then says that no file was there.
    Replace(source, target, std::nullopt);
}

void TFileCopier::CopyReplaceUnchanged(const std::string& source, const std::string& target,
                                       const std::optional<struct stat>& expected) {
    Replace(source, target, expected);
}

namespace {

// The name itself is looked at, so a link put in the file's place does not pass for the file it
// points to. Without an expected version the name must have no status at all.
bool SameTarget(const std::optional<struct stat>& expected, int dirFd, const char* name) {
    struct stat now {};
    const bool there = ::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0;
    return expected ? there && SameVersion(now, *expected) : !there;
}

} // namespace

// With `expected`, the copy and the target change places, and the old target is
// checked where it now stands: a save made meanwhile is put back, never lost.
void TFileCopier::Replace(const std::string& source, const std::string& target,
                          const std::optional<std::optional<struct stat>>& expected) {
    TFileHandle in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!in || ::fstat(in.Get(), &st) != 0)
        ThrowLastError();
    if (!S_ISREG(st.st_mode))
        throw EInOutError(EINVAL);
    const TPathInFolder dst = OpenParent(target);
    const int dirFd = dst.Folder.Get();
    const char* name = dst.Name.c_str();
    struct stat old {};
    if (::fstatat(dirFd, name, &old, 0) == 0) {
        if (old.st_dev == st.st_dev && old.st_ino == st.st_ino)
            throw EInOutError(EINVAL);
        if ((old.st_mode & 0222) == 0 || S_ISDIR(old.st_mode))
            throw EInOutError(EACCES);
    }
    // The copy is made where the old target is to go once replaced, if told so.
    const int stageFd = FStageFd >= 0 ? FStageFd : dirFd;
    TTemporary temporary;
    const TCopyResult written = WriteTemporary(in.Get(), st, stageFd, temporary);
    if (written != TCopyResult::Copied)
        throw EInOutError(written == TCopyResult::SourceChanged ? EAGAIN : EIO);
    if (BeforeReplace)
        BeforeReplace();
    const char* copy = temporary.Name.c_str();
    if (!expected) {
        if (::renameat(stageFd, copy, dirFd, name) != 0)
            ThrowLastError();
        temporary.Placed = true;
        return;
    }
    const std::optional<struct stat>& seen = *expected;
    if (!seen) { // no file was there: none may be replaced
        if (::renameat2(stageFd, copy, dirFd, name, RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST)
                throw ETargetChanged(target);
            ThrowLastError();
        }
        temporary.Placed = true;
        return;
    }
    if (::renameat2(stageFd, copy, dirFd, name, RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            ThrowLastError();
        // No exchange on this file system: the nearest check is right before.
        if (!SameTarget(seen, dirFd, name))
            throw ETargetChanged(target);
        if (::renameat(stageFd, copy, dirFd, name) != 0)
            ThrowLastError();
        temporary.Placed = true;
        return;
    }
    // The old target now stands at the temporary name, which goes with it.
    if (!SameTarget(seen, stageFd, copy)) {
        ::renameat2(stageFd, copy, dirFd, name, RENAME_EXCHANGE);
        throw ETargetChanged(target);
    }
    if (DisposeReplaced) {
        temporary.Placed = true;
        DisposeReplaced(stageFd, temporary.Name);
    }
}

void WriteWholeFile(const std::string& path, std::string_view data) {
    const TPathInFolder place = OpenParent(path);
    const int dirFd = place.Folder.Get();
    struct stat old {};
    const bool replacing = ::fstatat(dirFd, place.Name.c_str(), &old, 0) == 0;
    std::string temporary;
    // The umask narrows 0666 for a new file; when an old one is replaced, its mode is set below.
    TFileHandle file = CreateTemporary(dirFd, 0666, temporary);
    if (!file)
        ThrowLastError();
    // The code arrives as an argument, taken from errno before the close and the unlink can change
    // it.
    const auto fail = [&](int error) {
        file.Reset();
        ::unlinkat(dirFd, temporary.c_str(), 0);
        throw EInOutError(error);
    };
    if (!WriteAll(file.Get(), data.data(), data.size()))
        fail(errno);
    // The flush comes before the rename; otherwise a crash could leave the final name on a file
    // whose data never reached the disk. The mode is set after writing, because a write can clear
    // set-id bits.
    if ((replacing && ::fchmod(file.Get(), old.st_mode & 07777) != 0) || ::fsync(file.Get()) != 0 ||
        ::close(file.Release()) != 0)
        fail(errno);
    if (::renameat(dirFd, temporary.c_str(), dirFd, place.Name.c_str()) != 0)
        fail(errno);
}

std::optional<std::string> ReadRegularFile(const std::string& path) {
    TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file) {
        // Only a missing file gives none; a path that may not be opened, for one, throws.
        if (errno == ENOENT)
            return std::nullopt;
        ThrowLastError();
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0)
        ThrowLastError();
    if (!S_ISREG(st.st_mode))
        throw EInOutError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    std::string content;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got == 0)
            return content;
        // An interrupted read passes both this test and the next one, and the loop simply reads
        // again.
        if (got < 0 && errno != EINTR)
            ThrowLastError();
        if (got > 0)
            content.append(buffer, static_cast<std::size_t>(got));
    }
}

// Going up to the hard limit needs no privilege. A failure is ignored and leaves the old limit in
// force.
void RaiseOpenFileLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::string PrivateTempFolder() {
    const uid_t uid = ::getuid();
    // A variable that is set but empty counts as missing. The general temporary folder may be
    // shared between users, so the name there carries the user id, such as "tarnel-1000".
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path = (runtime && *runtime)
                           ? JoinPath(runtime, "tarnel")
                           : JoinPath(QFile::encodeName(QDir::tempPath()).toStdString(),
                                      "tarnel-" + std::to_string(uid));
    // A folder from an earlier run is fine, so EEXIST goes on to the checks below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        ThrowLastError();
    struct stat st {};
    // lstat looks at the name itself, so a link to a folder fails the folder test.
    if (::lstat(path.c_str(), &st) != 0)
        ThrowLastError();
    // A name that someone else planted is never used.
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid)
        throw EInOutError(EACCES);
    // An existing folder may be more open than 0700: 0755 & 0077 leaves 0055, so it is narrowed.
    if ((st.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        ThrowLastError();
    return path;
}

} // namespace tarnel
