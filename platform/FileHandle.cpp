#include "platform/FileHandle.h"

#include <fcntl.h>

namespace tarnel {

TFileHandle OpenFolderAt(int parentFd, const char* name) {
    return TFileHandle(
        ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
}

TFileHandle OpenFolderQuietlyAt(int parentFd, const char* name) {
    TFileHandle folder(::openat(
        parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOATIME));
    return folder || errno != EPERM ? std::move(folder) : OpenFolderAt(parentFd, name);
}

TFileHandle OpenFolder(const std::string& path) {
    return TFileHandle(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

} // namespace tarnel
