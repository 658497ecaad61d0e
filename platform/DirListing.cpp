#include "platform/DirListing.h"

#include "platform/FileHandle.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {

namespace {

constexpr std::size_t KBufferSize = 32 * 1024;

// The kind of an entry, or false when the walk passes it over.
bool KindOf(int dirFd, const char* name, unsigned char type, TEntryKind& kind) {
    // Some file systems give no type in the record; only then is a status call made, and one that
    // fails drops the entry.
    if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    if (type == DT_REG)
        kind = TEntryKind::File;
    else if (type == DT_DIR)
        kind = TEntryKind::Folder;
    else
        return false;
    return true;
}

} // namespace

void TDirListing::Add(std::string_view name, TEntryKind kind) {
    // The offset is the size before the append: after "a.txt" and its NUL the next name starts at
    // 6.
    FEntries.push_back(
        {static_cast<std::uint32_t>(FNames.size()), static_cast<std::uint32_t>(name.size()), kind});
    FNames.append(name);
    FNames.push_back('\0');
}

TDirEntry TDirListing::operator[](std::size_t index) const noexcept {
    const TSlot& slot = FEntries[index];
    return {std::string_view(FNames.data() + slot.Offset, slot.Length), slot.Kind};
}

bool TDirListing::Read(int dirFd, const TNameFilter& keep) {
    FNames.clear();
    FEntries.clear();
    FHasNoted = false;
    bool hasHiddenFile = false;
    // A descriptor listed before stands at its end: every listing reads from the start.
    if (::lseek(dirFd, 0, SEEK_SET) < 0)
        return false;
    alignas(dirent64) char buffer[KBufferSize];
    for (;;) {
        const ssize_t got = ::getdents64(dirFd, buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        for (ssize_t pos = 0; pos < got;) {
            const auto* ent = reinterpret_cast<const dirent64*>(buffer + pos);
            pos += ent->d_reclen;
            const std::string_view name(ent->d_name);
            if (IsDotName(name)) {
                hasHiddenFile |= name == ".hidden";
                FHasNoted |= !FNote.empty() && name == FNote;
                continue;
            }
            TEntryKind kind;
            if ((!keep || keep(name)) && KindOf(dirFd, ent->d_name, ent->d_type, kind))
                Add(name, kind);
        }
    }
    // Only folders that have a ".hidden" file pay for reading it.
    if (hasHiddenFile)
        DropHiddenListed(dirFd);
    return true;
}

bool TDirListing::ReadPath(const std::string& path, const TNameFilter& keep) {
    const TFileHandle fd = OpenFolder(path);
    if (!fd) {
        FNames.clear();
        FEntries.clear();
        return false;
    }
    return Read(fd.Get(), keep);
}

void TDirListing::DropHiddenListed(int dirFd) {
    const std::string text = ReadHiddenFile(dirFd);
    std::vector<std::string_view> hidden = HiddenLines(text);
    std::sort(hidden.begin(), hidden.end());
    // Only the slots go; the name bytes stay, so the other offsets still hold.
    std::erase_if(FEntries, [&](const TSlot& slot) {
        const std::string_view name(FNames.data() + slot.Offset, slot.Length);
        return std::binary_search(hidden.begin(), hidden.end(), name);
    });
}

} // namespace tarnel
