#pragma once

#include "platform/HiddenFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

enum class TEntryKind : std::uint8_t { File, Folder };

struct TDirEntry {
    std::string_view Name;
    TEntryKind Kind;
};

// One folder's visible entries in the order the kernel lists them: regular files
// and folders only (links, FIFOs, sockets and devices are left out), and no hidden
// names (a leading "." or a line of the folder's ".hidden" file).
// The names live in buffers owned by the listing, so a walk allocates per folder,
// not per file.
class TDirListing {
public:
    // Decides which visible names a listing keeps; an empty filter keeps all.
    using TNameFilter = std::function<bool(std::string_view name)>;

    // Lists the folder open at dirFd; false when it cannot be read.
    bool Read(int dirFd, const TNameFilter& keep = {});
    // Lists the folder at path; false when it cannot be opened or read.
    bool ReadPath(const std::string& path, const TNameFilter& keep = {});

    // A hidden name the listing notes while it reads (a caller's settings file), so
    // that the caller opens that file only in the folders that have it. The name must
    // outlive the listing.
    void Note(std::string_view hiddenName) { FNote = hiddenName; }
    bool HasNoted() const noexcept { return FHasNoted; }

    std::size_t Count() const noexcept { return FEntries.size(); }
    TDirEntry operator[](std::size_t index) const noexcept;

private:
    struct TSlot {
        std::uint32_t Offset;
        std::uint32_t Length;
        TEntryKind Kind;
    };
    void Add(std::string_view name, TEntryKind kind);
    void DropHiddenListed(int dirFd);

    std::string FNames;
    std::vector<TSlot> FEntries;
    std::string_view FNote;
    bool FHasNoted = false;
};

} // namespace tarnel
