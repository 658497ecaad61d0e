#include "platform/FileSystemKind.h"

#include <sys/vfs.h>

#include <array>
#include <mutex>

namespace tarnel {

namespace {

std::mutex GSeamLock;
std::function<long(const std::string&)> GSeam;

// The statfs numbers of the file systems that other machines or processes write to
// behind the kernel's back.
constexpr std::array<unsigned long, 12> KNetworkTypes = {
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x01021997, // 9p
    0x65735546, // FUSE
    0x00C36400, // Ceph
    0x5346414F, // AFS
    0x6B414653, // kAFS
    0x73757245, // Coda
    0x564C,     // NCP
    0x47504653, // GPFS
};

} // namespace

TFileSystemKind FileSystemKindOfType(long type) {
    const auto number = static_cast<unsigned long>(type) & 0xFFFFFFFFUL;
    for (const unsigned long network : KNetworkTypes)
        if (number == network)
            return TFileSystemKind::Network;
    return TFileSystemKind::Local;
}

TFileSystemKind FileSystemKindOf(const std::string& path) {
    {
        const std::lock_guard lock(GSeamLock);
        if (GSeam)
            return FileSystemKindOfType(GSeam(path));
    }
    struct statfs info {};
    if (::statfs(path.c_str(), &info) != 0)
        return TFileSystemKind::Local;
    return FileSystemKindOfType(static_cast<long>(info.f_type));
}

void SetFileSystemTypeSeam(std::function<long(const std::string& path)> seam) {
    const std::lock_guard lock(GSeamLock);
    GSeam = std::move(seam);
}

} // namespace tarnel
