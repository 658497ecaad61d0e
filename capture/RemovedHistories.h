#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace tarnel {

// The folders whose history folder was removed a moment ago. rm -r empties a folder
// before it removes it, and fails if something new appears there meanwhile: a capture
// that would make a new history folder in such a folder waits instead. The watch's
// thread notes, the capture's workers ask.
class TRemovedHistories {
public:
    // How long a folder counts as being removed after its history folder went.
    static constexpr std::chrono::seconds KWindow{5};

    // Notes the folder at path; nothing when it is gone already.
    void Note(const std::string& path);
    // Whether the folder open at dirFd had its history removed within the window.
    bool Recent(int dirFd);

    // Device (major, minor), inode and birth in nanoseconds (0 where not told).
    using TKey = std::tuple<std::uint32_t, std::uint32_t, std::uint64_t, std::int64_t>;

private:
    struct TNoted {
        std::string Path;
        std::chrono::steady_clock::time_point When;
    };
    std::mutex FLock;
    std::map<TKey, TNoted> FRemoved; // guarded by FLock
};

} // namespace tarnel
