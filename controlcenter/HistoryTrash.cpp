/*
 * Finds the history folders in a folder's tree and moves them to the desktop's trash, counting
 * what was moved and what failed; the search ends before the first move, so the walk does not run
 * through folders being taken away.
 */
#include "controlcenter/HistoryTrash.h"

#include "controlcenter/TreeWalk.h"
#include "platform/FileOps.h"
#include "revstore/History.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace tarnel {

std::vector<std::string> FindHistoryFolders(const std::string& folder) {
    std::vector<std::string> found;
    const TFileHandle root = OpenFolder(folder);
    if (!root)
        return found;
    TTreeWalk walk([&found](int dirFd, const TDirListing&, const std::string& path) {
        struct stat st {};
        // A symbolic link is not followed, so one that bears the history's name is not taken for a
        // history.
        if (::fstatat(dirFd, KHistoryFolderName.data(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode))
            found.push_back(path + '/' + std::string(KHistoryFolderName));
    });
    std::string path = folder;
    walk.Walk(root.Get(), path);
    return found;
}

TTrashResult TrashHistory(const std::string& folder) {
    TTrashResult result;
    for (const std::string& history : FindHistoryFolders(folder)) {
        if (QFile::moveToTrash(QFile::decodeName(history.c_str()))) {
            ++result.Moved;
        } else if (result.Failed++ == 0) {
            // Only the first failure is named: after three, Failed is 3 and FirstFailed still
            // holds the first.
            result.FirstFailed = history;
        }
    }
    return result;
}

} // namespace tarnel
