#include "DirListing.h"

#include "FileHandle.h"
#include "FileOps.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace tarnel {

namespace {

constexpr std::size_t KBufferSize = 32 * 1024;
constexpr std::size_t KHiddenFileLimit = 1024 * 1024;

// The kind of an entry, or false when the walk passes it over.
bool KindOf(int dirFd, const char* name, unsigned char type, TEntryKind& kind) {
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

std::string ReadHiddenFile(int dirFd) {
    TFileHandle fd(::openat(dirFd, ".hidden", O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    std::string data;
    if (!fd)
        return data;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd.Get(), buffer, sizeof buffer)) > 0 && data.size() < KHiddenFileLimit)
        data.append(buffer, static_cast<std::size_t>(got));
    return data;
}

std::vector<std::string_view> HiddenLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void TDirListing::Add(std::string_view name, TEntryKind kind) {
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
    bool hasHiddenFile = false;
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
    std::erase_if(FEntries, [&](const TSlot& slot) {
        const std::string_view name(FNames.data() + slot.Offset, slot.Length);
        return std::binary_search(hidden.begin(), hidden.end(), name);
    });
}

} // namespace tarnel
