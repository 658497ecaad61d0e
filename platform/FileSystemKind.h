#pragma once

#include <functional>
#include <string>

namespace tarnel {

// How changes in a folder can be seen. inotify tells only what this machine writes,
// so on a file system that others write too (a network share, a user-space file
// system) a change may come without an event.
enum class TFileSystemKind {
    Local,   // every change raises an event
    Network, // NFS, SMB/CIFS, 9p, FUSE and the like: others' changes raise none
};

// The kind of the file system that holds path; Local when it cannot be told.
TFileSystemKind FileSystemKindOf(const std::string& path);
// The kind of a file system by its statfs type number.
TFileSystemKind FileSystemKindOfType(long type);

// For tests: the statfs type number of a path, in place of the system's; none
// restores it.
void SetFileSystemTypeSeam(std::function<long(const std::string& path)> seam);

} // namespace tarnel
