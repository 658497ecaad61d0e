#include "history/HistoryTrash.h"

#include "platform/FileOps.h"
#include "platform/Path.h"
#include "revstore/History.h"
#include "revstore/TreeWalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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
        if (::fstatat(dirFd, KHistoryFolderName.data(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode))
            found.push_back(path + '/' + std::string(KHistoryFolderName));
    });
    std::string path = folder;
    walk.Walk(root.Get(), path);
    return found;
}

namespace {

// A trash keeps what it holds in "files" of a folder named "Trash" (the user's) or
// ".Trash-<uid>" / ".Trash/<uid>" (a disk's).
bool IsInTrash(const QString& path) {
    const QDir files = QFileInfo(path).dir();
    QDir trash = files;
    if (files.dirName() != QLatin1String("files") || !trash.cdUp())
        return false;
    const QString name = trash.dirName();
    if (name == QLatin1String("Trash") || name.startsWith(QLatin1String(".Trash-")))
        return true;
    return trash.cdUp() && trash.dirName() == QLatin1String(".Trash");
}

// Moves the folder to the trash; a move that ended anywhere else is undone (Qt reports
// success for "files" of the current folder where the user's data folder is missing).
bool MoveToTrash(const std::string& folder) {
    const QString path = QFile::decodeName(folder.c_str());
    QString placed;
    if (!QFile::moveToTrash(path, &placed))
        return false;
    if (IsInTrash(placed))
        return true;
    if (QFile::rename(placed, path)) {
        // Qt's "files" and "info" folders go too when the move left nothing else there.
        const QFileInfo moved(placed);
        QDir base = moved.dir();
        base.cdUp();
        QFile::remove(base.filePath(QStringLiteral("info/%1.trashinfo").arg(moved.fileName())));
        base.rmdir(QStringLiteral("files"));
        base.rmdir(QStringLiteral("info"));
    }
    return false;
}

} // namespace

TTrashResult TrashHistory(const std::string& folder, const std::vector<std::string>& leave) {
    TTrashResult result;
    for (const std::string& history : FindHistoryFolders(folder)) {
        if (std::any_of(leave.begin(), leave.end(), [&history](const std::string& other) {
                return IsAtOrBelow(FolderOf(history), other);
            }))
            continue;
        if (MoveToTrash(history)) {
            ++result.Moved;
        } else if (result.Failed++ == 0) {
            result.FirstFailed = history;
        }
    }
    return result;
}

} // namespace tarnel
