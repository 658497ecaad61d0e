#pragma once

#include <string>
#include <unistd.h>
#include <utility>

namespace tarnel {

// Owns one file descriptor and closes it when it goes.
class TFileHandle {
public:
    TFileHandle() = default;
    explicit TFileHandle(int fd) noexcept : FFd(fd) {}
    TFileHandle(TFileHandle&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TFileHandle& operator=(TFileHandle&& other) noexcept {
        if (this != &other)
            Reset(std::exchange(other.FFd, -1));
        return *this;
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    ~TFileHandle() { Reset(); }

    int Get() const noexcept { return FFd; }
    bool Valid() const noexcept { return FFd >= 0; }
    explicit operator bool() const noexcept { return Valid(); }
    int Release() noexcept { return std::exchange(FFd, -1); }
    void Reset(int fd = -1) noexcept {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }

private:
    int FFd = -1;
};

// Opens a folder for walking or for *at calls; never follows a link. Invalid on failure.
TFileHandle OpenFolderAt(int parentFd, const char* name);
TFileHandle OpenFolder(const std::string& path);
// The same, but listing it leaves its last-access time alone where this process may
// ask for that (the owner's folders): then a change of that time says that another
// has listed it.
TFileHandle OpenFolderQuietlyAt(int parentFd, const char* name);

} // namespace tarnel
