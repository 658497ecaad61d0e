#define FUSE_USE_VERSION 35
#include "mount/HistoryMount.h"

#include "history/MomentMount.h"

#include <QCoreApplication>

#include <fuse3/fuse.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarnel {

namespace {

// How long the kernel keeps names and sizes. A name that is not there is asked again
// soon, so new revisions show; listings are always asked for.
constexpr double KCacheSeconds = 30.0;
constexpr double KMissingSeconds = 1.0;

THistoryTree& Tree() {
    return *static_cast<THistoryTree*>(fuse_get_context()->private_data);
}

void* Init(fuse_conn_info* connection, fuse_config* config) {
    // Bytes go from the source to the kernel by splice, never through this process.
    if ((connection->capable & FUSE_CAP_SPLICE_WRITE) != 0)
        connection->want |= FUSE_CAP_SPLICE_WRITE | FUSE_CAP_SPLICE_MOVE;
    config->entry_timeout = KCacheSeconds;
    config->attr_timeout = KCacheSeconds;
    config->negative_timeout = KMissingSeconds;
    config->use_ino = 0;
    return fuse_get_context()->private_data;
}

// A folder is there for reading and entering; a file has its source's size and times.
int GetAttr(const char* path, struct stat* st, fuse_file_info* /*file*/) {
    const std::optional<THistoryTree::TNode> node = Tree().Lookup(path);
    if (!node)
        return -ENOENT;
    std::memset(st, 0, sizeof *st);
    if (node->Folder) {
        static const std::time_t mounted = std::time(nullptr);
        st->st_mode = S_IFDIR | 0555;
        st->st_nlink = 2;
        st->st_uid = ::getuid();
        st->st_gid = ::getgid();
        st->st_mtime = st->st_ctime = st->st_atime = mounted;
        return 0;
    }
    struct stat source {};
    if (::lstat(node->Source.c_str(), &source) != 0 || !S_ISREG(source.st_mode))
        return -ENOENT;
    *st = source;
    st->st_mode = S_IFREG | (source.st_mode & 0444);
    st->st_nlink = 1;
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/,
            fuse_file_info* /*file*/, fuse_readdir_flags /*flags*/) {
    const std::optional<THistoryTree::TEntries> entries = Tree().List(path);
    if (!entries)
        return Tree().Lookup(path) ? -ENOTDIR : -ENOENT;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    // Each entry's kind, so a walk need not ask for it name by name.
    struct stat kind {};
    for (const auto& [name, node] : *entries) {
        kind.st_mode = node.Folder ? S_IFDIR : S_IFREG;
        if (fill(buffer, name.c_str(), &kind, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    }
    return 0;
}

// Open and release are never asked for (so reading a small file takes one request,
// or none once its pages are cached): reads find their source by path, through a few
// descriptors kept open. Writes never reach here, the mount being read-only.
int Open(const char* /*path*/, fuse_file_info* /*file*/) {
    return -ENOSYS;
}

// The sources read last, kept open; the loop serves one request at a time.
class TSources {
public:
    ~TSources() {
        for (const TSource& source : FOpen)
            ::close(source.Fd);
    }
    // The descriptor of the file at a path of the view; -errno when there is none.
    int Of(const char* path) {
        for (std::size_t i = 0; i < FOpen.size(); ++i)
            if (FOpen[i].Path == path) {
                std::rotate(FOpen.begin(), FOpen.begin() + static_cast<std::ptrdiff_t>(i),
                            FOpen.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                return FOpen.front().Fd;
            }
        const std::optional<THistoryTree::TNode> node = Tree().Lookup(path);
        if (!node)
            return -ENOENT;
        if (node->Folder)
            return -EISDIR;
        const int fd = ::open(node->Source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            return -errno;
        if (FOpen.size() == KKept) {
            ::close(FOpen.back().Fd);
            FOpen.pop_back();
        }
        FOpen.insert(FOpen.begin(), {path, fd});
        return fd;
    }

private:
    static constexpr std::size_t KKept = 16;
    struct TSource {
        std::string Path;
        int Fd;
    };
    std::vector<TSource> FOpen;
};

TSources& Sources() {
    static TSources sources;
    return sources;
}

// The bytes are spliced from the source, never copied through this process.
int ReadBuf(const char* path, fuse_bufvec** out, size_t size, off_t offset,
            fuse_file_info* /*file*/) {
    const int fd = Sources().Of(path);
    if (fd < 0)
        return fd;
    auto* buffers = static_cast<fuse_bufvec*>(std::malloc(sizeof(fuse_bufvec)));
    if (buffers == nullptr)
        return -ENOMEM;
    std::memset(buffers, 0, sizeof *buffers);
    buffers->count = 1;
    buffers->buf[0].size = size;
    buffers->buf[0].flags = static_cast<fuse_buf_flags>(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
    buffers->buf[0].fd = fd;
    buffers->buf[0].pos = offset;
    *out = buffers;
    return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* /*file*/) {
    const int fd = Sources().Of(path);
    if (fd < 0)
        return fd;
    const ssize_t got = ::pread(fd, buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

int OpenDir(const char* path, fuse_file_info* /*folder*/) {
    const std::optional<THistoryTree::TNode> node = Tree().Lookup(path);
    return !node ? -ENOENT : node->Folder ? 0 : -ENOTDIR;
}

int Access(const char* path, int mask) {
    if ((mask & W_OK) != 0)
        return -EROFS;
    return Tree().Lookup(path) ? 0 : -ENOENT;
}

fuse_operations Operations() {
    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    operations.opendir = OpenDir;
    operations.open = Open;
    operations.read = Read;
    operations.read_buf = ReadBuf;
    operations.access = Access;
    return operations;
}

// A message in the user's language; %1, where there is one, is a path.
std::string Text(const char* text, const std::string& path = {}) {
    QString message = QCoreApplication::translate("THistoryMount", text);
    if (!path.empty())
        message = message.arg(QString::fromLocal8Bit(path));
    return message.toStdString();
}

struct TFuseDeleter {
    void operator()(fuse* f) const { fuse_destroy(f); }
};

} // namespace

void ServeHistory(THistoryTree& tree, const std::string& mountPoint, const TMountOptions& options) {
    if (const std::optional<std::string> why = TMomentMount::WhyNoFuse())
        throw EMountError(*why);
    if (options.Only)
        tree.ShowOnly(*options.Only);
    std::vector<std::string> words{"tarnel-history", "-o",
                                   "ro,default_permissions,fsname=tarnel,subtype=tarnel"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
    const fuse_operations operations = Operations();
    const std::unique_ptr<fuse, TFuseDeleter> filesystem(
        fuse_new(&args, &operations, sizeof operations, &tree));
    fuse_opt_free_args(&args);
    if (!filesystem)
        throw EMountError(
            Text(QT_TRANSLATE_NOOP("THistoryMount", "the FUSE library refused the options")));
    if (fuse_mount(filesystem.get(), mountPoint.c_str()) != 0)
        throw EMountError(
            Text(QT_TRANSLATE_NOOP("THistoryMount",
                                   "%1 cannot be mounted on (is it an empty folder of yours?)"),
                 mountPoint));
    fuse_session* session = fuse_get_session(filesystem.get());
    if (fuse_set_signal_handlers(session) != 0 || fuse_daemonize(options.Foreground ? 1 : 0) != 0) {
        fuse_unmount(filesystem.get());
        throw EMountError(Text(QT_TRANSLATE_NOOP("THistoryMount", "the mount cannot be served")));
    }
    fuse_loop(filesystem.get());
    fuse_remove_signal_handlers(session);
    fuse_unmount(filesystem.get());
}

} // namespace tarnel
