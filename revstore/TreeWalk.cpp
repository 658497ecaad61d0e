#include "revstore/TreeWalk.h"

#include "platform/FileOps.h"
#include "revstore/History.h"

#include <cerrno>
#include <sys/stat.h>

namespace tarnel {

// False when the folder is one the walk is already inside.
bool TTreeWalk::Enter(int dirFd) {
    struct stat st {};
    if (::fstat(dirFd, &st) != 0)
        return false;
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    // FInside holds just the chain from the start down to the current folder, so a match means a
    // cycle.
    for (const auto& inside : FInside)
        if (inside == id)
            return false;
    FInside.push_back(id);
    return true;
}

void TTreeWalk::Walk(int dirFd, std::string& path) {
    WalkFolder(dirFd, path);
}

bool TTreeWalk::IsLeftOut(std::string_view folder, std::string_view name) const {
    return FLeftOut.size() == folder.size() + 1 + name.size() && FLeftOut.starts_with(folder) &&
           FLeftOut[folder.size()] == '/' && FLeftOut.ends_with(name);
}

void TTreeWalk::WalkFolder(int dirFd, std::string& path) {
    if ((FStop && FStop()) || !Enter(dirFd))
        return;
    TDirListing listing;
    listing.Note(FNoted);
    if (listing.Read(dirFd)) {
        Listed(dirFd, listing);
        FVisit(dirFd, listing, path);
        for (std::size_t i = 0; i < listing.Count(); ++i) {
            const TDirEntry entry = listing[i];
            if (entry.Kind != TEntryKind::Folder || entry.Name == KHistoryFolderName ||
                LeftOut(entry.Name) || IsLeftOut(path, entry.Name))
                continue;
            // Listing names are NUL-terminated in the listing's buffer.
            const TFileHandle sub = OpenFolderAt(dirFd, entry.Name.data());
            const std::size_t length = path.size();
            if (!sub) {
                if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP && FFirstError == 0) {
                    FFirstError = errno;
                    FFirstErrorPath = path + '/' + std::string(entry.Name);
                }
                continue;
            }
            path.append(1, '/').append(entry.Name);
            Down(entry.Name);
            WalkFolder(sub.Get(), path);
            Up();
            path.resize(length);
        }
    }
    FInside.pop_back();
}

} // namespace tarnel
