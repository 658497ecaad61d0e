#define FUSE_USE_VERSION 35
#include "mount/HistoryMount.h"

#include <fuse3/fuse.h>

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

constexpr double KCacheSeconds = 1.0; // names and sizes; new revisions show soon after

THistoryTree& Tree() {
    return *static_cast<THistoryTree*>(fuse_get_context()->private_data);
}

void* Init(fuse_conn_info* /*connection*/, fuse_config* config) {
    config->entry_timeout = KCacheSeconds;
    config->attr_timeout = KCacheSeconds;
    config->negative_timeout = KCacheSeconds;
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
    for (const auto& [name, node] : *entries)
        if (fill(buffer, name.c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    return 0;
}

int Open(const char* path, fuse_file_info* file) {
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const std::optional<THistoryTree::TNode> node = Tree().Lookup(path);
    if (!node)
        return -ENOENT;
    if (node->Folder)
        return -EISDIR;
    const int fd = ::open(node->Source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -errno;
    file->fh = static_cast<std::uint64_t>(fd);
    // A revision never changes: the kernel may keep what it read of it.
    file->keep_cache = node->Immutable ? 1 : 0;
    return 0;
}

// The bytes are spliced from the source, never copied through this process.
int ReadBuf(const char* /*path*/, fuse_bufvec** out, size_t size, off_t offset,
            fuse_file_info* file) {
    auto* buffers = static_cast<fuse_bufvec*>(std::malloc(sizeof(fuse_bufvec)));
    if (buffers == nullptr)
        return -ENOMEM;
    std::memset(buffers, 0, sizeof *buffers);
    buffers->count = 1;
    buffers->buf[0].size = size;
    buffers->buf[0].flags = static_cast<fuse_buf_flags>(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
    buffers->buf[0].fd = static_cast<int>(file->fh);
    buffers->buf[0].pos = offset;
    *out = buffers;
    return 0;
}

int Read(const char* /*path*/, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    const ssize_t got = ::pread(static_cast<int>(file->fh), buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

int Release(const char* /*path*/, fuse_file_info* file) {
    ::close(static_cast<int>(file->fh));
    return 0;
}

int OpenDir(const char* path, fuse_file_info* /*file*/) {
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
    operations.release = Release;
    operations.access = Access;
    return operations;
}

struct TFuseDeleter {
    void operator()(fuse* f) const { fuse_destroy(f); }
};

} // namespace

std::optional<std::string> WhyNoMount() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
    return std::nullopt;
}

void ServeHistory(THistoryTree& tree, const std::string& mountPoint, const TMountOptions& options) {
    if (const std::optional<std::string> why = WhyNoMount())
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
        throw EMountError("the FUSE library refused the options");
    if (fuse_mount(filesystem.get(), mountPoint.c_str()) != 0)
        throw EMountError("cannot mount on " + mountPoint +
                          " (is it an empty folder of yours, not in use?)");
    fuse_session* session = fuse_get_session(filesystem.get());
    if (fuse_set_signal_handlers(session) != 0 || fuse_daemonize(options.Foreground ? 1 : 0) != 0) {
        fuse_unmount(filesystem.get());
        throw EMountError("cannot serve the mount");
    }
    fuse_loop(filesystem.get());
    fuse_remove_signal_handlers(session);
    fuse_unmount(filesystem.get());
}

} // namespace tarnel
