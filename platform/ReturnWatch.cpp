#include "platform/ReturnWatch.h"

#include "platform/FileOps.h"
#include "platform/Path.h"

#include <QObject>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/inotify.h>

namespace tarnel {

namespace {

constexpr std::uint32_t KAboveMask =
    IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The nearest folder at or above path that exists.
std::string NearestExisting(std::string path) {
    while (!DirectoryExists(path)) {
        const std::string_view above = FolderOf(path);
        if (above.empty() || above == path)
            return "/";
        path = std::string(above);
    }
    return path;
}

// The name below `above` on the way down to path.
std::string_view NextName(std::string_view path, std::string_view above) {
    std::string_view rest = path.substr(above.size());
    while (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    return rest.substr(0, rest.find('/'));
}

} // namespace

TReturnWatch::TReturnWatch() = default;

TReturnWatch::~TReturnWatch() = default;

void TReturnWatch::Open() {
    if (FFd)
        return;
    FFd.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (FFd) {
        FReadNotifier = std::make_unique<QSocketNotifier>(FFd.Get(), QSocketNotifier::Read);
        QObject::connect(FReadNotifier.get(), &QSocketNotifier::activated, FReadNotifier.get(),
                         [this] { ReadEvents(); });
    }
    // The kernel marks the mount table with a priority event when a disk comes or goes.
    FMounts.Reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    if (FMounts) {
        FMountNotifier =
            std::make_unique<QSocketNotifier>(FMounts.Get(), QSocketNotifier::Exception);
        QObject::connect(FMountNotifier.get(), &QSocketNotifier::activated, FMountNotifier.get(),
                         [this] { MountsChanged(); });
    }
}

bool TReturnWatch::Await(int key, const std::string& path) {
    Open();
    // A folder made while the watch above was being added is found by looking again.
    for (;;) {
        const std::string above = NearestExisting(path);
        if (above == path) {
            Forget(key);
            return false;
        }
        const auto known = FAwaited.find(key);
        if (known != FAwaited.end() && known->second.Above != above)
            Forget(key);
        const int wd = WatchFolder(above);
        if (wd >= 0)
            FByWd[wd].Keys.insert(key);
        FAwaited[key] = {path, above};
        if (NearestExisting(path) == above)
            return true;
    }
}

void TReturnWatch::Forget(int key) {
    const auto it = FAwaited.find(key);
    if (it == FAwaited.end())
        return;
    const std::string above = it->second.Above;
    FAwaited.erase(it);
    Release(above, key);
}

// The kernel watch of a folder, shared by every key that waits below it; -1 where
// the folder cannot be watched (the mount table is still watched).
int TReturnWatch::WatchFolder(const std::string& folder) {
    if (const auto it = FWdOf.find(folder); it != FWdOf.end())
        return it->second;
    if (!FFd)
        return -1;
    const int wd = ::inotify_add_watch(FFd.Get(), folder.c_str(), KAboveMask);
    if (wd < 0)
        return -1;
    // The same folder reached by another path has the same descriptor.
    TFolder& node = FByWd[wd];
    if (node.Path.empty()) {
        node.Path = folder;
        FWdOf[folder] = wd;
    }
    return wd;
}

void TReturnWatch::Release(const std::string& folder, int key) {
    const auto path = FWdOf.find(folder);
    if (path == FWdOf.end())
        return;
    const auto node = FByWd.find(path->second);
    if (node == FByWd.end())
        return;
    node->second.Keys.erase(key);
    if (!node->second.Keys.empty())
        return;
    ::inotify_rm_watch(FFd.Get(), node->first);
    FByWd.erase(node);
    FWdOf.erase(path);
}

std::vector<int> TReturnWatch::AllKeys() const {
    std::vector<int> keys;
    for (const auto& [key, awaited] : FAwaited)
        keys.push_back(key);
    return keys;
}

void TReturnWatch::ReadEvents() {
    std::set<int> keys;
    alignas(inotify_event) char buffer[16 * 1024];
    ssize_t got = 0;
    while ((got = ::read(FFd.Get(), buffer, sizeof buffer)) > 0) {
        for (ssize_t pos = 0; pos < got;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + pos);
            pos += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                for (const int key : AllKeys())
                    keys.insert(key);
                continue;
            }
            const auto node = FByWd.find(ev->wd);
            if (node == FByWd.end())
                continue;
            const std::string_view name = ev->len > 0 ? std::string_view(ev->name) : "";
            if (ev->mask & IN_IGNORED) {
                // The folder itself went: its keys wait higher up.
                keys.insert(node->second.Keys.begin(), node->second.Keys.end());
                FWdOf.erase(node->second.Path);
                FByWd.erase(node);
                continue;
            }
            // Only the keys whose way down goes through the new name.
            for (const int key : node->second.Keys) {
                const TAwaited& awaited = FAwaited.at(key);
                if (name.empty() || NextName(awaited.Path, awaited.Above) == name)
                    keys.insert(key);
            }
        }
    }
    if (!keys.empty() && OnMaybeBack)
        OnMaybeBack(std::vector<int>(keys.begin(), keys.end()));
}

// A disk mounted over a watched folder hides it: every folder is watched anew.
void TReturnWatch::MountsChanged() {
    for (const auto& [wd, folder] : FByWd)
        ::inotify_rm_watch(FFd.Get(), wd);
    FByWd.clear();
    FWdOf.clear();
    for (auto& [key, awaited] : FAwaited)
        awaited.Above.clear();
    if (OnMaybeBack && !FAwaited.empty())
        OnMaybeBack(AllKeys());
}

} // namespace tarnel
