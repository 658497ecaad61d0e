#include "capture/KernelTree.h"

#include "capture/NotifierError.h"
#include "platform/DirListing.h"
#include "platform/Path.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tarnel {

namespace {

constexpr std::uint32_t KWatchMask = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE |
                                     IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

std::string Text(const char* text) {
    return QCoreApplication::translate("TChangeNotifier", text).toStdString();
}

[[noreturn]] void ThrowWatchError(int error, const std::string& path) {
    if (error == ENOSPC)
        throw ENotifierError(NotifierErrorText(
            Text(QT_TRANSLATE_NOOP("TChangeNotifier",
                                   "No more folders can be watched; raise the limit "
                                   "fs.inotify.max_user_watches with sysctl")),
            path));
    if (error == EMFILE)
        throw ENotifierError(NotifierErrorText(
            Text(QT_TRANSLATE_NOOP("TChangeNotifier",
                                   "No more change notifiers can be made; raise the limit "
                                   "fs.inotify.max_user_instances with sysctl")),
            path));
    throw ENotifierError(NotifierErrorText(std::strerror(error), path));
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

// The device of path when its file system counts a directory's subdirectories in
// its link count (2 then means none), so that leaves need not be listed.
std::optional<dev_t> LinkCountedDevice(const std::string& path) {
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
bool IsLeaf(int parentFd, std::string_view name, std::optional<dev_t> countedDevice) {
    struct stat st {};
    return countedDevice && ::fstatat(parentFd, name.data(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode) && st.st_dev == *countedDevice && st.st_nlink == 2;
}

} // namespace

// One arming walk, shared by its threads through a stack of directories still to
// list. A thread lists one directory, watches its subdirectories, records them under
// the lock, then learns which of them have subdirectories of their own. Nodes stay
// where they are in the table as it grows, so a claimed path can be read unlocked.
class TKernelTree::TWalk {
public:
    TWalk(TKernelTree& tree, std::uint64_t roots, std::uint64_t pass, TTodo top)
        : FTree(tree), FRoots(roots), FPass(pass), FCountedDevice(LinkCountedDevice(top.Path)) {
        FStack.push_back(std::move(top));
    }

    void Run() noexcept {
        TDirListing listing;
        listing.Note(KIgnoreFileName);
        std::vector<TFound> found;
        std::vector<TTodo> deeper;
        TTodo folder;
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
    bool Take(TTodo& folder) {
        std::unique_lock lock(FLock);
        FWake.wait(lock, [this] { return !FStack.empty() || FBusy == 0 || FError; });
        if (FStack.empty() || FError || FTree.Stopped())
            return false;
        folder = std::move(FStack.back());
        FStack.pop_back();
        ++FBusy;
        return true;
    }

    void Put(std::vector<TTodo>& deeper) {
        {
            const std::lock_guard lock(FLock);
            for (TTodo& todo : deeper)
                FStack.push_back(std::move(todo));
            --FBusy;
        }
        deeper.clear();
        FWake.notify_all();
    }

    // Watches the folder's subfolders that are neither hidden nor ignored.
    void List(const TTodo& folder, TDirListing& listing, std::vector<TFound>& found,
              std::vector<TTodo>& deeper) {
        const TFileHandle dir = OpenFolder(folder.Path);
        if (!dir || !listing.Read(dir.Get()))
            return;
        const TIgnoreRules rules =
            listing.HasNoted() ? folder.Above.With(ReadIgnoreFile(dir.Get())) : folder.Above;
        found.clear();
        std::exception_ptr error;
        try {
            for (std::size_t i = 0; i < listing.Count(); ++i) {
                const TDirEntry entry = listing[i];
                if (entry.Kind != TEntryKind::Folder || FTree.Skipped(entry.Name) ||
                    (!rules.Empty() && rules.Ignored(entry.Name, true)))
                    continue;
                std::string path = JoinPath(folder.Path, entry.Name);
                const int wd = FTree.Watch(path, false);
                if (wd >= 0)
                    found.push_back({wd, std::move(path), entry.Name, rules.Enter(entry.Name)});
            }
        } catch (...) {
            error = std::current_exception(); // the watches made so far still get their nodes
        }
        {
            const std::lock_guard lock(FLock);
            if (listing.HasNoted())
                FTree.SetRules(folder.Wd, rules);
            FTree.Claim(found, FRoots, FPass);
        }
        if (error)
            std::rethrow_exception(error);
        for (const TFound& f : found)
            if (f.Claimed && !IsLeaf(dir.Get(), f.Name, FCountedDevice))
                deeper.push_back({*f.Claimed, f.Wd, f.Above});
    }

    TKernelTree& FTree;
    const std::uint64_t FRoots;
    const std::uint64_t FPass;
    const std::optional<dev_t> FCountedDevice;
    std::mutex FLock;
    std::condition_variable FWake;
    std::vector<TTodo> FStack;
    int FBusy = 0;
    std::exception_ptr FError;
};

TKernelTree::TKernelTree(const std::string& firstFolder, TSkipName skip)
    : FFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), FSkip(std::move(skip)) {
    if (!FFd)
        ThrowWatchError(errno, firstFolder);
    FNodes.reserve(4096);
}

TKernelTree::~TKernelTree() = default;

void TKernelTree::AddTree(const std::string& path, std::uint64_t roots, bool top, int threads,
                          const TIgnoreRules& above) {
    Walk(path, roots, top, threads, above, 0);
}

void TKernelTree::Refresh(const std::string& path, std::uint64_t root, int threads) {
    const std::uint64_t pass = ++FPasses;
    Walk(path, root, true, threads, {}, pass);
    for (auto it = FNodes.begin(); it != FNodes.end();) {
        TNode& node = it->second;
        if ((node.Roots & root) != 0 && node.Pass != pass)
            node.Roots &= ~root;
        it = node.Roots == 0 ? Forget(it) : std::next(it);
    }
}

// Watches the tree at path; a refresh (pass) goes through the directories already
// watched too, to find what is new below them.
void TKernelTree::Walk(const std::string& path, std::uint64_t roots, bool top, int threads,
                       const TIgnoreRules& above, std::uint64_t pass) {
    TFound found{Watch(path, top), path, {}, above};
    if (found.Wd < 0)
        return;
    Claim(std::span(&found, 1), roots, pass);
    if (!found.Claimed)
        return;
    TWalk walk(*this, roots, pass, {*found.Claimed, found.Wd, above});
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

void TKernelTree::RemoveTree(const std::string& path) {
    const std::string prefix = path + '/';
    for (auto it = FNodes.begin(); it != FNodes.end();) {
        const std::string& p = it->second.Path;
        if (p == path || p.starts_with(prefix))
            it = Forget(it);
        else
            ++it;
    }
}

void TKernelTree::RemoveRoot(std::uint64_t root) {
    for (auto it = FNodes.begin(); it != FNodes.end();) {
        it->second.Roots &= ~root;
        it = it->second.Roots == 0 ? Forget(it) : std::next(it);
    }
}

// Everything queued is read before any of it is handled: when the queue overflowed,
// its events are of no use (every tree is armed anew), and handling them first (a
// flood of new folders, each to be watched) would only put the new arming off.
TKernelTree::TEvents TKernelTree::Read() {
    TEvents events;
    std::vector<char> queued;
    for (;;) {
        const std::size_t at = queued.size();
        queued.resize(at + 64 * 1024);
        const ssize_t got = ::read(FFd.Get(), queued.data() + at, 64 * 1024);
        queued.resize(at + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got <= 0)
            break;
    }
    const auto each = [&queued](const auto& visit) {
        for (std::size_t pos = 0; pos + sizeof(inotify_event) <= queued.size();) {
            const auto* ev = reinterpret_cast<const inotify_event*>(queued.data() + pos);
            pos += sizeof(inotify_event) + ev->len;
            visit(*ev);
        }
    };
    each([&events](const inotify_event& ev) { events.Overflow |= (ev.mask & IN_Q_OVERFLOW) != 0; });
    if (!events.Overflow)
        each([this, &events](const inotify_event& ev) { Handle(ev, events); });
    return events;
}

// Adds the kernel watch of one directory; -1 when it is passed over.
int TKernelTree::Watch(const std::string& folder, bool top) {
    const int wd = ::inotify_add_watch(FFd.Get(), folder.c_str(), KWatchMask);
    if (wd < 0) {
        const int error = errno;
        if (error == ENOSPC || top || !PassedOver(error))
            ThrowWatchError(error, folder);
    }
    return wd;
}

// Records the watched directories in the nodes of roots. A refresh takes each one's
// path as it is now, once: a directory reached again (a bind mount) is not listed again.
void TKernelTree::Claim(std::span<TFound> found, std::uint64_t roots, std::uint64_t pass) {
    for (TFound& f : found) {
        TNode& node = FNodes[f.Wd];
        if (pass != 0 ? std::exchange(node.Pass, pass) == pass : (node.Roots & roots) == roots)
            continue;
        if (node.Path.empty() || pass != 0) {
            node.Path = std::move(f.Path);
            node.Extra.reset();
            if (!f.Above.Empty()) {
                node.Extras().Above = f.Above;
                node.Extras().Rules = f.Above;
            }
        }
        node.Roots |= roots;
        f.Claimed = &node.Path;
    }
}

const TIgnoreRules TKernelTree::TNode::KNoRules;

void TKernelTree::SetRules(int wd, const TIgnoreRules& rules) {
    if (const auto it = FNodes.find(wd); it != FNodes.end())
        it->second.Extras().Rules = rules;
}

// A changed ignore file changes what is watched below its folder: the folder's tree is
// armed again, and walked whole by the capture.
void TKernelTree::Rearm(TNode& node, TEvents& events) {
    const std::string path = node.Path;
    const std::uint64_t roots = node.Roots;
    const TIgnoreRules above = node.Above();
    RemoveTree(path);
    try {
        AddTree(path, roots, false, 1, above);
    } catch (const ENotifierError&) {
        // Out of watches: the capture still walks the tree.
    }
    events.Changes.push_back({roots, path, true});
}

TKernelTree::TNodes::iterator TKernelTree::Forget(TNodes::iterator it) {
    ::inotify_rm_watch(FFd.Get(), it->first);
    return FNodes.erase(it);
}

bool TKernelTree::IsHidden(TNode& node, const std::string& name) {
    if (IsDotName(name) || Skipped(name))
        return true;
    auto& hidden = node.Extras().Hidden;
    if (!hidden)
        hidden = ReadHiddenLines(node.Path);
    return std::find(hidden->begin(), hidden->end(), name) != hidden->end();
}

void TKernelTree::Handle(const inotify_event& ev, TEvents& events) {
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
        if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))
            events.GoneFolders.push_back(node.Path);
        return;
    }
    if (name == ".hidden" && node.Extra)
        node.Extra->Hidden.reset();
    if (name == KIgnoreFileName) {
        if (ev.mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM))
            Rearm(node, events);
        return;
    }
    const bool folder = (ev.mask & IN_ISDIR) != 0;
    if (folder && (ev.mask & (IN_DELETE | IN_MOVED_FROM)) && Skipped(name))
        events.SkippedRemoved.push_back(node.Path);
    if (IsHidden(node, name) || (!node.Rules().Empty() && node.Rules().Ignored(name, folder)))
        return;
    const std::uint64_t roots = node.Roots;
    if (folder) {
        std::string path = JoinPath(node.Path, name);
        if (ev.mask & IN_MOVED_FROM)
            RemoveTree(path); // the kernel would go on reporting it from its new place
        if (ev.mask & (IN_CREATE | IN_MOVED_TO)) {
            try {
                AddTree(path, roots, false, 1, node.Rules().Enter(name));
            } catch (const ENotifierError&) {
                // Out of watches: what is watched already goes on working, and the
                // capture walks the new tree whole.
            }
            events.Changes.push_back({roots, std::move(path), true});
        }
        return;
    }
    if (ev.mask & (IN_MODIFY | IN_CLOSE_WRITE))
        events.Writes.emplace_back(JoinPath(node.Path, name), (ev.mask & IN_CLOSE_WRITE) != 0);
    if (events.Changes.empty() || events.Changes.back().Folder != node.Path ||
        events.Changes.back().Tree)
        events.Changes.push_back({roots, node.Path, false});
}

} // namespace tarnel
