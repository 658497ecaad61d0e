#define FUSE_USE_VERSION 35
#include "mount/HistoryMount.h"

#include "history/MomentMount.h"

#include <QCoreApplication>

#include <fuse3/fuse_lowlevel.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace tarnel {

namespace {

// How long the kernel keeps names and file sizes. A name that is not there is asked
// again soon, so new revisions show. A folder's time says when the history was read
// last: the kernel keeps a folder's listing until that time changes, and asks for it
// after a few seconds.
constexpr double KFileSeconds = 30.0;
constexpr double KFolderSeconds = 5.0;
constexpr double KMissingSeconds = 1.0;
// The inode number a listing gives a name not yet looked up (as readdir(3) allows).
constexpr ino_t KUnknownInode = 0xffffffff;

// The sources read last, kept open: reads find their source by path (the kernel sends
// no open, see below).
class TSources {
public:
    TSources() = default;
    TSources(const TSources&) = delete;
    TSources& operator=(const TSources&) = delete;
    ~TSources() {
        for (const TSource& source : FOpen)
            ::close(source.Fd);
    }
    // The descriptor of a source file; -errno when it cannot be opened.
    int Of(const std::string& source) {
        for (std::size_t i = 0; i < FOpen.size(); ++i)
            if (FOpen[i].Path == source) {
                std::rotate(FOpen.begin(), FOpen.begin() + static_cast<std::ptrdiff_t>(i),
                            FOpen.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                return FOpen.front().Fd;
            }
        const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            return -errno;
        if (FOpen.size() == KKept) {
            ::close(FOpen.back().Fd);
            FOpen.pop_back();
        }
        FOpen.insert(FOpen.begin(), {source, fd});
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

// What the kernel knows of the view: the paths of the inode numbers it was given,
// until it forgets them. The session loop serves one request at a time.
class TServer {
public:
    explicit TServer(THistoryTree& tree) : FTree(tree) {
        FInodes.emplace(FUSE_ROOT_ID, TInode{"/", 1});
    }
    static TServer& Of(fuse_req_t request) {
        return *static_cast<TServer*>(fuse_req_userdata(request));
    }
    THistoryTree& Tree() { return FTree; }
    TSources& Sources() { return FSources; }

    // The path of an inode number; none when the kernel has forgotten it.
    const std::string* PathOf(fuse_ino_t inode) const {
        const auto found = FInodes.find(inode);
        return found == FInodes.end() ? nullptr : &found->second.Path;
    }
    // The inode number of a path the kernel is told of once more.
    fuse_ino_t Remember(const std::string& path) {
        auto [at, added] = FByPath.try_emplace(path, FNext);
        if (added)
            FInodes.emplace(FNext++, TInode{path, 0});
        ++FInodes.at(at->second).Lookups;
        return at->second;
    }
    void Forget(fuse_ino_t inode, std::uint64_t lookups) {
        const auto found = FInodes.find(inode);
        if (inode == FUSE_ROOT_ID || found == FInodes.end())
            return;
        found->second.Lookups -= std::min(lookups, found->second.Lookups);
        if (found->second.Lookups == 0) {
            FByPath.erase(found->second.Path);
            FInodes.erase(found);
        }
    }
    // A folder's entries, kept while the kernel reads them in parts; read again when
    // it starts from the first.
    const THistoryTree::TEntries* Listing(fuse_ino_t inode, const std::string& path, off_t offset) {
        if (offset == 0 || inode != FListed) {
            std::optional<THistoryTree::TEntries> entries = FTree.List(path);
            FListed = entries ? inode : 0;
            FListing = entries ? std::move(*entries) : THistoryTree::TEntries{};
        }
        return FListed == inode ? &FListing : nullptr;
    }

private:
    struct TInode {
        std::string Path;
        std::uint64_t Lookups = 0;
    };
    THistoryTree& FTree;
    TSources FSources;
    std::unordered_map<fuse_ino_t, TInode> FInodes;
    std::unordered_map<std::string, fuse_ino_t> FByPath;
    fuse_ino_t FNext = FUSE_ROOT_ID + 1;
    fuse_ino_t FListed = 0;
    THistoryTree::TEntries FListing;
};

std::string ChildPath(const std::string& parent, const char* name) {
    return parent == "/" ? "/" + std::string(name) : parent + '/' + name;
}

// A folder is there for reading and entering; a file has its source's size and times.
// False when the source has gone.
bool Attributes(TServer& server, const THistoryTree::TNode& node, fuse_ino_t inode,
                struct stat& st) {
    std::memset(&st, 0, sizeof st);
    if (node.Folder) {
        st.st_mode = S_IFDIR | 0555;
        st.st_nlink = 2;
        st.st_uid = ::getuid();
        st.st_gid = ::getgid();
        st.st_mtime = st.st_ctime = st.st_atime = server.Tree().ReadAt();
    } else {
        if (::lstat(node.Source.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !node.Holds(st))
            return false;
        st.st_mode = S_IFREG | (st.st_mode & 0444);
        st.st_nlink = 1;
    }
    st.st_ino = inode;
    return true;
}

double Seconds(const THistoryTree::TNode& node) {
    return node.Folder ? KFolderSeconds : KFileSeconds;
}

// Runs a request's answer; a failure to read the history answers EIO.
template <typename TAnswer> void Answer(fuse_req_t request, TAnswer answer) {
    int error = 0;
    try {
        error = answer(TServer::Of(request));
    } catch (const std::exception&) {
        error = EIO;
    }
    if (error != 0)
        fuse_reply_err(request, error);
}

void Lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
    Answer(request, [&](TServer& server) {
        const std::string* folder = server.PathOf(parent);
        if (folder == nullptr)
            return ENOENT;
        const std::string path = ChildPath(*folder, name);
        const std::optional<THistoryTree::TNode> node = server.Tree().Lookup(path);
        fuse_entry_param entry{};
        if (!node || !Attributes(server, *node, 0, entry.attr)) {
            entry = fuse_entry_param{};
            entry.entry_timeout = KMissingSeconds; // kept as missing for that long
            fuse_reply_entry(request, &entry);
            return 0;
        }
        entry.ino = server.Remember(path);
        entry.attr.st_ino = entry.ino;
        entry.attr_timeout = Seconds(*node);
        entry.entry_timeout = KFileSeconds;
        if (fuse_reply_entry(request, &entry) != 0)
            server.Forget(entry.ino, 1); // the kernel did not take it
        return 0;
    });
}

void Forget(fuse_req_t request, fuse_ino_t inode, std::uint64_t lookups) {
    TServer::Of(request).Forget(inode, lookups);
    fuse_reply_none(request);
}

void ForgetMany(fuse_req_t request, std::size_t count, fuse_forget_data* forgets) {
    for (std::size_t i = 0; i < count; ++i)
        TServer::Of(request).Forget(forgets[i].ino, forgets[i].nlookup);
    fuse_reply_none(request);
}

void GetAttr(fuse_req_t request, fuse_ino_t inode, fuse_file_info* /*file*/) {
    Answer(request, [&](TServer& server) {
        const std::string* path = server.PathOf(inode);
        const std::optional<THistoryTree::TNode> node =
            path ? server.Tree().Lookup(*path) : std::nullopt;
        struct stat st {};
        if (!node || !Attributes(server, *node, inode, st))
            return ENOENT;
        fuse_reply_attr(request, &st, Seconds(*node));
        return 0;
    });
}

// Neither open nor opendir is asked for: the kernel then sends no open or release,
// keeps the pages it read, and keeps each folder's listing (until the folder's time
// changes), so reading a moment again takes no requests. Writes never reach here,
// the mount being read-only.
void Open(fuse_req_t request, fuse_ino_t /*inode*/, fuse_file_info* /*file*/) {
    fuse_reply_err(request, ENOSYS);
}

// Name i ("." and ".." first) is followed by offset i + 1. A plain listing tells each
// entry's kind, so a walk need not ask for it name by name; a listing "plus" (the
// first part of a folder's, as the kernel asks) tells its attributes too, so that a
// first walk asks for no name at all. Each entry so told counts as a lookup.
void List(fuse_req_t request, fuse_ino_t inode, std::size_t size, off_t offset, bool plus) {
    Answer(request, [&](TServer& server) {
        const std::string* path = server.PathOf(inode);
        if (path == nullptr)
            return ENOENT;
        const std::string folder = *path; // the table may grow below
        const THistoryTree::TEntries* entries = server.Listing(inode, folder, offset);
        if (entries == nullptr)
            return server.Tree().Lookup(folder) ? ENOTDIR : ENOENT;
        std::vector<char> buffer(size);
        std::size_t used = 0;
        for (auto i = static_cast<std::size_t>(offset); i < entries->size() + 2; ++i) {
            const char* name = i == 0 ? "." : i == 1 ? ".." : (*entries)[i - 2].first.c_str();
            const mode_t type = i < 2 || (*entries)[i - 2].second.Folder ? S_IFDIR : S_IFREG;
            const auto next = static_cast<off_t>(i + 1);
            char* at = buffer.data() + used;
            if (!plus) {
                struct stat kind {};
                kind.st_ino = KUnknownInode;
                kind.st_mode = type;
                const std::size_t needed =
                    fuse_add_direntry(request, at, size - used, name, &kind, next);
                if (needed > size - used)
                    break;
                used += needed;
                continue;
            }
            if (fuse_add_direntry_plus(request, nullptr, 0, name, nullptr, 0) > size - used)
                break;
            fuse_entry_param entry{};
            if (i >= 2 && Attributes(server, (*entries)[i - 2].second, 0, entry.attr)) {
                entry.ino = server.Remember(ChildPath(folder, name));
                entry.attr.st_ino = entry.ino;
                entry.attr_timeout = Seconds((*entries)[i - 2].second);
                entry.entry_timeout = KFileSeconds;
            } else {
                entry = fuse_entry_param{}; // "." and "..", or gone: only the kind told
                entry.attr.st_mode = type;
            }
            used += fuse_add_direntry_plus(request, at, size - used, name, &entry, next);
        }
        fuse_reply_buf(request, buffer.data(), used);
        return 0;
    });
}

void ReadDir(fuse_req_t request, fuse_ino_t inode, std::size_t size, off_t offset,
             fuse_file_info* /*folder*/) {
    List(request, inode, size, offset, false);
}

void ReadDirPlus(fuse_req_t request, fuse_ino_t inode, std::size_t size, off_t offset,
                 fuse_file_info* /*folder*/) {
    List(request, inode, size, offset, true);
}

// The bytes come from the source's descriptor: libfuse splices them where its pipe holds
// the whole answer (a request of up to 1 MiB does not fit), and reads them in otherwise.
void Read(fuse_req_t request, fuse_ino_t inode, std::size_t size, off_t offset,
          fuse_file_info* /*file*/) {
    Answer(request, [&](TServer& server) {
        const std::string* path = server.PathOf(inode);
        const std::optional<THistoryTree::TNode> node =
            path ? server.Tree().Lookup(*path) : std::nullopt;
        if (!node)
            return ENOENT;
        if (node->Folder)
            return EISDIR;
        const int fd = server.Sources().Of(node->Source);
        if (fd < 0)
            return -fd;
        // A working copy written since stands for none of the moments before.
        struct stat st {};
        if (node->WorkingTimeNs != 0 && (::fstat(fd, &st) != 0 || !node->Holds(st)))
            return ESTALE;
        fuse_bufvec buffers{};
        buffers.count = 1;
        buffers.buf[0].size = size;
        buffers.buf[0].flags = static_cast<fuse_buf_flags>(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
        buffers.buf[0].fd = fd;
        buffers.buf[0].pos = offset;
        fuse_reply_data(request, &buffers, FUSE_BUF_SPLICE_MOVE);
        return 0;
    });
}

void Init(void* /*server*/, fuse_conn_info* connection) {
    if ((connection->capable & FUSE_CAP_SPLICE_WRITE) != 0)
        connection->want |= FUSE_CAP_SPLICE_WRITE | FUSE_CAP_SPLICE_MOVE;
}

fuse_lowlevel_ops Operations() {
    fuse_lowlevel_ops operations{};
    operations.init = Init;
    operations.lookup = Lookup;
    operations.forget = Forget;
    operations.forget_multi = ForgetMany;
    operations.getattr = GetAttr;
    operations.open = Open;
    operations.opendir = Open;
    operations.read = Read;
    operations.readdir = ReadDir;
    operations.readdirplus = ReadDirPlus;
    return operations;
}

// A message in the user's language; %1, where there is one, is a path.
std::string Text(const char* text, const std::string& path = {}) {
    QString message = QCoreApplication::translate("THistoryMount", text);
    if (!path.empty())
        message = message.arg(QString::fromLocal8Bit(path));
    return message.toStdString();
}

struct TSessionDeleter {
    void operator()(fuse_session* session) const { fuse_session_destroy(session); }
};

// Gives the session's signals back to their defaults.
struct TSignalsDeleter {
    void operator()(fuse_session* session) const { fuse_remove_signal_handlers(session); }
};

} // namespace

void ServeHistory(THistoryTree& tree, const std::string& mountPoint, const TMountOptions& options) {
    if (const std::optional<std::string> why = TMomentMount::WhyNoFuse())
        throw EMountError(*why);
    if (options.Only)
        tree.ShowOnly(*options.Only);
    tree.LeaveOut(mountPoint);
    std::vector<std::string> words{"tarnel-history", "-o",
                                   "ro,default_permissions,fsname=tarnel,subtype=tarnel"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
    const fuse_lowlevel_ops operations = Operations();
    TServer server(tree);
    const std::unique_ptr<fuse_session, TSessionDeleter> session(
        fuse_session_new(&args, &operations, sizeof operations, &server));
    fuse_opt_free_args(&args);
    if (!session)
        throw EMountError(
            Text(QT_TRANSLATE_NOOP("THistoryMount", "the FUSE library refused the options")));
    // The signals are caught from before the mount until after the unmount: a signal
    // that killed us in between would leave a dead mount. More than one may come (one
    // for each thread of a parent that ends).
    if (fuse_set_signal_handlers(session.get()) != 0)
        throw EMountError(Text(QT_TRANSLATE_NOOP("THistoryMount", "the mount cannot be served")));
    const std::unique_ptr<fuse_session, TSignalsDeleter> handlers(session.get());
    if (fuse_session_mount(session.get(), mountPoint.c_str()) != 0)
        throw EMountError(
            Text(QT_TRANSLATE_NOOP("THistoryMount",
                                   "%1 cannot be mounted on (is it an empty folder of yours?)"),
                 mountPoint));
    if (fuse_daemonize(options.Foreground ? 1 : 0) != 0) {
        fuse_session_unmount(session.get());
        throw EMountError(Text(QT_TRANSLATE_NOOP("THistoryMount", "the mount cannot be served")));
    }
    fuse_session_loop(session.get());
    fuse_session_unmount(session.get());
}

} // namespace tarnel
