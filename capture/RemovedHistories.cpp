#include "capture/RemovedHistories.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace tarnel {

namespace {

// A folder's identity: its inode, and its birth where the file system tells it, as
// the inode of a folder removed is soon another's.
TRemovedHistories::TKey KeyOf(int dirFd, const char* path) {
    struct statx st {};
    const int flags = *path == '\0' ? AT_EMPTY_PATH : 0;
    if (::statx(dirFd, path, flags, STATX_INO | STATX_BTIME, &st) != 0)
        return {};
    const std::int64_t birth = (st.stx_mask & STATX_BTIME) != 0
                                   ? st.stx_btime.tv_sec * 1'000'000'000LL + st.stx_btime.tv_nsec
                                   : 0;
    return {st.stx_dev_major, st.stx_dev_minor, st.stx_ino, birth};
}

} // namespace

void TRemovedHistories::Note(const std::string& path) {
    const TKey key = KeyOf(AT_FDCWD, path.c_str());
    if (key == TKey{})
        return;
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(FLock);
    std::erase_if(FRemoved, [now](const auto& entry) { return now - entry.second.When > KWindow; });
    FRemoved[key] = {path, now};
}

bool TRemovedHistories::Recent(int dirFd) {
    const TKey key = KeyOf(dirFd, "");
    const std::lock_guard lock(FLock);
    const auto it = FRemoved.find(key);
    if (it == FRemoved.end())
        return false;
    // Where the birth is not told, the folder noted must still be where it was.
    if (std::chrono::steady_clock::now() - it->second.When > KWindow ||
        (std::get<3>(key) == 0 && KeyOf(AT_FDCWD, it->second.Path.c_str()) != key)) {
        FRemoved.erase(it);
        return false;
    }
    return true;
}

} // namespace tarnel
