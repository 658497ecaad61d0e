#include "ChangeNotifier.h"

#include "DirListing.h"
#include "FileHandle.h"
#include "FileOps.h"
#include "HistoryName.h"
#include "Path.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <optional>
#include <span>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace tarnel {

namespace {

constexpr std::uint32_t KWatchMask = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE |
                                     IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// Threads that arm a folder's tree. The kernel serialises part of each new watch on
// the instance's lock, so a second thread pays (it lists and looks up beside the first)
// and more do not.
constexpr int KArmThreads = 2;

std::string Joined(const std::string& message, const std::string& path) {
    return message + ":\n" + path;
}

[[noreturn]] void ThrowWatchError(int error, const std::string& path) {
    if (error == ENOSPC)
        throw ENotifierError(Joined("No more folders can be watched; raise the limit "
                                    "fs.inotify.max_user_watches with sysctl",
                                    path));
    if (error == EMFILE)
        throw ENotifierError(Joined("No more change notifiers can be made; raise the limit "
                                    "fs.inotify.max_user_instances with sysctl",
                                    path));
    throw ENotifierError(Joined(std::strerror(error), path));
}

// A directory below a watched folder that is passed over: gone or replaced meanwhile,
// closed to us, or too deep to be named by a path (the capture still reaches it).
bool PassedOver(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == EACCES ||
           error == ENAMETOOLONG;
}

std::vector<std::string> ReadHiddenLines(const std::string& folder) {
    const TFileHandle dir = OpenFolder(folder);
    const std::string text = dir ? ReadHiddenFile(dir.Get()) : std::string();
    std::vector<std::string> lines;
    for (const std::string_view line : HiddenLines(text))
        lines.emplace_back(line);
    return lines;
}

} // namespace

// The kernel side: one inotify instance and a watch for every visible directory of
// the watched trees. A directory reached from several watched folders has one kernel
// watch (the kernel gives the same descriptor for the same directory) whose node
// records every watched folder that holds it.
class TChangeNotifier::TKernelTree {
public:
    struct TEvents {
        std::vector<std::uint64_t> Changes;
        std::vector<std::string> GoneFolders;
        bool Overflow = false;
    };

    explicit TKernelTree(const std::string& firstFolder)
        : FFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (!FFd)
            ThrowWatchError(errno, firstFolder);
        FNodes.reserve(4096);
    }

    int Fd() const { return FFd.Get(); }
    std::size_t Count() const { return FNodes.size(); }

    // Watches the tree at path for the watched folders in roots, each directory before
    // it is listed, with up to `threads` threads. Throws for the top folder itself, and
    // when the kernel runs out of watches; some directories below are passed over.
    void AddTree(const std::string& path, std::uint64_t roots, bool top, int threads = 1) {
        TFound found{Watch(path, top), path, {}};
        if (found.Wd < 0)
            return;
        Claim(std::span(&found, 1), roots);
        if (!found.Claimed)
            return;
        TWalk walk(*this, roots, *found.Claimed);
        {
            std::vector<std::jthread> helpers;
            try {
                for (int i = 1; i < threads; ++i)
                    helpers.emplace_back([&walk] { walk.Run(); });
            } catch (const std::system_error&) {
                // No thread to be had: the ones there are do the whole walk.
            }
            walk.Run();
        }
        walk.Finish();
    }

    // Drops the watches of a directory and everything below it.
    void RemoveTree(const std::string& path) {
        const std::string prefix = path + '/';
        for (auto it = FNodes.begin(); it != FNodes.end();) {
            const std::string& p = it->second.Path;
            if (p == path || p.starts_with(prefix))
                it = Forget(it);
            else
                ++it;
        }
    }

    // Drops one watched folder from every node; nodes no watched folder holds go.
    void RemoveRoot(std::uint64_t root) {
        for (auto it = FNodes.begin(); it != FNodes.end();) {
            it->second.Roots &= ~root;
            it = it->second.Roots == 0 ? Forget(it) : std::next(it);
        }
    }

    TEvents Read() {
        TEvents events;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(FFd.Get(), buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t pos = 0; pos < got;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buffer + pos);
                pos += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                Handle(*ev, events);
            }
        }
        return events;
    }

private:
    struct TNode {
        std::string Path;
        std::uint64_t Roots = 0;
        std::optional<std::vector<std::string>> Hidden;
    };
    using TNodes = std::unordered_map<int, TNode>;

    // Adds the kernel watch of one directory; -1 when it is passed over.
    int Watch(const std::string& folder, bool top) {
        const int wd = ::inotify_add_watch(FFd.Get(), folder.c_str(), KWatchMask);
        if (wd < 0) {
            const int error = errno;
            if (error == ENOSPC || top || !PassedOver(error))
                ThrowWatchError(error, folder);
        }
        return wd;
    }

    // A subdirectory just watched: its descriptor, path and name in its parent's listing.
    struct TFound {
        int Wd;
        std::string Path;
        std::string_view Name;
        // The path as its node keeps it, when the directory needs listing for these
        // roots: not when reached again through a bind mount or another watched folder
        // (the kernel gives one descriptor per directory).
        const std::string* Claimed = nullptr;
    };

    // Records the watched directories in the nodes of roots.
    void Claim(std::span<TFound> found, std::uint64_t roots) {
        for (TFound& f : found) {
            TNode& node = FNodes[f.Wd];
            if ((node.Roots & roots) == roots)
                continue;
            if (node.Path.empty())
                node.Path = std::move(f.Path);
            node.Roots |= roots;
            f.Claimed = &node.Path;
        }
    }

    // One arming walk, shared by its threads through a stack of directories still to
    // list. A thread lists one directory, watches its subdirectories, records them under
    // the lock, then learns which of them have subdirectories of their own. Nodes stay
    // where they are in the table as it grows, so a claimed path can be read unlocked.
    class TWalk {
    public:
        TWalk(TKernelTree& tree, std::uint64_t roots, const std::string& top)
            : FTree(tree), FRoots(roots), FCountedDevice(LinkCountedDevice(top)), FStack{top} {}

        void Run() noexcept {
            TDirListing listing;
            std::vector<TFound> found;
            std::vector<std::string> deeper;
            std::string folder;
            while (Take(folder)) {
                try {
                    List(folder, listing, found, deeper);
                } catch (...) {
                    const std::lock_guard lock(FLock);
                    if (!FError)
                        FError = std::current_exception();
                }
                Put(deeper);
            }
        }

        // Raises the first error any thread met.
        void Finish() const {
            if (FError)
                std::rethrow_exception(FError);
        }

    private:
        bool Take(std::string& folder) {
            std::unique_lock lock(FLock);
            FWake.wait(lock, [this] { return !FStack.empty() || FBusy == 0 || FError; });
            if (FStack.empty() || FError)
                return false;
            folder = std::move(FStack.back());
            FStack.pop_back();
            ++FBusy;
            return true;
        }

        void Put(std::vector<std::string>& deeper) {
            {
                const std::lock_guard lock(FLock);
                for (std::string& path : deeper)
                    FStack.push_back(std::move(path));
                --FBusy;
            }
            deeper.clear();
            FWake.notify_all();
        }

        void List(const std::string& folder, TDirListing& listing, std::vector<TFound>& found,
                  std::vector<std::string>& deeper) {
            const TFileHandle dir = OpenFolder(folder);
            if (!dir || !listing.Read(dir.Get()))
                return;
            found.clear();
            for (std::size_t i = 0; i < listing.Count(); ++i) {
                const TDirEntry entry = listing[i];
                if (entry.Kind != TEntryKind::Folder || entry.Name == KHistoryFolderName)
                    continue;
                std::string path = JoinPath(folder, entry.Name);
                const int wd = FTree.Watch(path, false);
                if (wd >= 0)
                    found.push_back({wd, std::move(path), entry.Name});
            }
            {
                const std::lock_guard lock(FLock);
                FTree.Claim(found, FRoots);
            }
            for (const TFound& f : found)
                if (f.Claimed && !IsLeaf(dir.Get(), f.Name, FCountedDevice))
                    deeper.push_back(*f.Claimed);
        }

        TKernelTree& FTree;
        const std::uint64_t FRoots;
        const std::optional<dev_t> FCountedDevice;
        std::mutex FLock;
        std::condition_variable FWake;
        std::vector<std::string> FStack;
        int FBusy = 0;
        std::exception_ptr FError;
    };

    // The device of path when its file system counts a directory's subdirectories in
    // its link count (2 then means none), so that leaves need not be listed.
    static std::optional<dev_t> LinkCountedDevice(const std::string& path) {
        struct statfs fs {};
        struct stat st {};
        if (::statfs(path.c_str(), &fs) != 0 || ::stat(path.c_str(), &st) != 0)
            return std::nullopt;
        switch (static_cast<unsigned long>(fs.f_type)) {
        case EXT4_SUPER_MAGIC: // also ext2 and ext3
        case XFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            return st.st_dev;
        default:
            return std::nullopt;
        }
    }

    // Asked after the directory's watch exists, so a subdirectory made later is reported.
    static bool IsLeaf(int parentFd, std::string_view name, std::optional<dev_t> countedDevice) {
        struct stat st {};
        return countedDevice && ::fstatat(parentFd, name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISDIR(st.st_mode) && st.st_dev == *countedDevice && st.st_nlink == 2;
    }

    TNodes::iterator Forget(TNodes::iterator it) {
        ::inotify_rm_watch(FFd.Get(), it->first);
        return FNodes.erase(it);
    }

    bool IsHidden(TNode& node, const std::string& name) {
        if (IsDotName(name) || name == KHistoryFolderName)
            return true;
        if (!node.Hidden)
            node.Hidden = ReadHiddenLines(node.Path);
        return std::find(node.Hidden->begin(), node.Hidden->end(), name) != node.Hidden->end();
    }

    void Handle(const inotify_event& ev, TEvents& events) {
        if (ev.mask & IN_Q_OVERFLOW) {
            events.Overflow = true;
            return;
        }
        auto it = FNodes.find(ev.wd);
        if (it == FNodes.end())
            return;
        if (ev.mask & IN_IGNORED) {
            FNodes.erase(it);
            return;
        }
        TNode& node = it->second;
        const std::string name = ev.len > 0 ? std::string(ev.name) : std::string();
        if (name.empty()) {
            if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF))
                events.GoneFolders.push_back(node.Path);
            return;
        }
        if (name == ".hidden")
            node.Hidden.reset();
        if (IsHidden(node, name))
            return;
        const std::uint64_t roots = node.Roots;
        if (ev.mask & IN_ISDIR) {
            const std::string path = JoinPath(node.Path, name);
            if (ev.mask & IN_MOVED_FROM)
                RemoveTree(path); // the kernel would go on reporting it from its new place
            if (ev.mask & (IN_CREATE | IN_MOVED_TO)) {
                try {
                    AddTree(path, roots, false);
                } catch (const ENotifierError&) {
                    // Out of watches: what is watched already goes on working.
                }
            }
        }
        events.Changes.push_back(roots);
    }

    TFileHandle FFd;
    TNodes FNodes;
};

TChangeNotifier::TChangeNotifier() : FContext(std::make_unique<QObject>()) {}

TChangeNotifier::~TChangeNotifier() {
    *FAlive = false;
    DisarmAll();
}

void TChangeNotifier::AddWatch(const std::string& folder) {
    if (Count() >= KMaxWatches)
        throw ENotifierError("Maximum of " + std::to_string(KMaxWatches) + " items exceeded");
    FWatches.push_back({folder, false});
}

std::size_t TChangeNotifier::KernelWatchCount() const {
    return FTree ? FTree->Count() : 0;
}

void TChangeNotifier::SetActive(bool value) {
    if (value == FActive)
        return;
    if (!value) {
        FActive = false;
        return;
    }
    try {
        for (int i = 0; i < Count(); ++i) {
            const std::string& path = FWatches[i].Path;
            if (path.empty() || !DirectoryExists(path))
                throw ENotifierError("Invalid or empty path (\"" + path + "\") at index " +
                                     std::to_string(i));
        }
        for (int i = 0; i < Count(); ++i)
            if (!FWatches[i].Armed)
                Arm(i);
    } catch (...) {
        DisarmAll();
        throw;
    }
    FActive = true;
    if (!FPending.empty())
        ScheduleDelivery();
}

void TChangeNotifier::Arm(int index) {
    TWatch& watch = FWatches[index];
    if (!FTree) {
        FTree = std::make_unique<TKernelTree>(watch.Path);
        FReadNotifier = std::make_unique<QSocketNotifier>(FTree->Fd(), QSocketNotifier::Read);
        QObject::connect(FReadNotifier.get(), &QSocketNotifier::activated, FContext.get(),
                         [this] { ReadEvents(); });
    }
    FTree->AddTree(watch.Path, std::uint64_t{1} << index, true, KArmThreads);
    watch.Armed = true;
}

void TChangeNotifier::DisarmAll() {
    FReadNotifier.reset();
    FTree.reset();
    for (TWatch& watch : FWatches)
        watch.Armed = false;
    FPending.clear();
    FActive = false;
}

void TChangeNotifier::ReadEvents() {
    if (!FTree)
        return;
    TKernelTree::TEvents events = FTree->Read();
    for (const std::string& gone : events.GoneFolders)
        for (int i = 0; i < Count(); ++i)
            if (FWatches[i].Armed && FWatches[i].Path == gone) {
                // A watched folder deleted or moved away: it stops being watched now,
                // and the next switch-on says it is gone.
                FTree->RemoveRoot(std::uint64_t{1} << i);
                FWatches[i].Armed = false;
            }
    if (events.Overflow)
        for (int i = 0; i < Count(); ++i)
            if (FWatches[i].Armed)
                events.Changes.push_back(std::uint64_t{1} << i);
    for (const std::uint64_t change : events.Changes)
        if (change != 0 && std::find(FPending.begin(), FPending.end(), change) == FPending.end())
            FPending.push_back(change);
    if (FActive && !FPending.empty())
        ScheduleDelivery();
}

void TChangeNotifier::ScheduleDelivery() {
    if (FDeliveryScheduled)
        return;
    FDeliveryScheduled = true;
    QTimer::singleShot(0, FContext.get(), [this] { Deliver(); });
}

// Reports the first watch in order that has a pending change. A capture of that
// folder covers every pending change inside its tree, so those are settled with it.
void TChangeNotifier::Deliver() {
    FDeliveryScheduled = false;
    if (!FActive || FPending.empty())
        return;
    std::uint64_t all = 0;
    for (const std::uint64_t change : FPending)
        all |= change;
    const int index = std::countr_zero(all);
    const std::uint64_t bit = std::uint64_t{1} << index;
    std::erase_if(FPending, [bit](std::uint64_t change) { return (change & bit) != 0; });
    const std::shared_ptr<bool> alive = FAlive;
    if (OnChange)
        OnChange(index);
    if (*alive && FActive && !FPending.empty())
        ScheduleDelivery();
}

} // namespace tarnel
