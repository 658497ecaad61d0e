#include "history/HistoryTrash.h"

#include "platform/FileOps.h"
#include "platform/Path.h"
#include "platform/PathText.h"
#include "revstore/History.h"
#include "revstore/TreeWalk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
bool MoveToTrash(const std::string& folder, QString* where = nullptr) {
    const QString path = QFile::decodeName(folder.c_str());
    QString placed;
    if (!QFile::moveToTrash(path, &placed))
        return false;
    if (IsInTrash(placed)) {
        if (where != nullptr)
            *where = placed;
        return true;
    }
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

namespace {

// The history folders of a tree, moved for the trash into one hidden folder of it by
// their paths below it, so that the trash holds one entry for the folder, not one for
// each of its history folders.
class TStaging {
public:
    explicit TStaging(const std::string& folder)
        : FRoot(JoinPath(folder, ".tarnel-trash-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(std::time(nullptr)))) {
        if (::mkdir(FRoot.c_str(), 0700) == 0)
            FMade.push_back(FRoot);
        else
            FRoot.clear();
    }
    TStaging(const TStaging&) = delete;
    TStaging& operator=(const TStaging&) = delete;
    ~TStaging() { PutBack(); }

    bool Ok() const { return !FRoot.empty(); }
    const std::string& Root() const { return FRoot; }
    std::size_t Count() const { return FMoved.size(); }
    // Moves one history folder in (false when it cannot be, another disk's say).
    bool Take(const std::string& history, std::string_view below) {
        const std::vector<std::string_view> above = FoldersAbove(below); // nearest first
        for (auto it = above.rbegin(); it != above.rend(); ++it)
            if (const std::string at = JoinPath(FRoot, *it); ::mkdir(at.c_str(), 0700) == 0)
                FMade.push_back(at);
        const std::string to = JoinPath(FRoot, below);
        if (::rename(history.c_str(), to.c_str()) != 0)
            return false;
        FMoved.emplace_back(history, to);
        return true;
    }
    // The folder went to the trash whole: nothing to put back.
    void Gone() {
        FMoved.clear();
        FMade.clear();
    }
    // Each history folder back where it was, and the folders made for them gone.
    void PutBack() {
        for (auto it = FMoved.rbegin(); it != FMoved.rend(); ++it)
            ::rename(it->second.c_str(), it->first.c_str());
        for (auto it = FMade.rbegin(); it != FMade.rend(); ++it)
            ::rmdir(it->c_str());
        Gone();
    }
    std::vector<std::string> Histories() const {
        std::vector<std::string> from;
        for (const auto& moved : FMoved)
            from.push_back(moved.first);
        return from;
    }

private:
    std::string FRoot;
    std::vector<std::string> FMade;
    std::vector<std::pair<std::string, std::string>> FMoved;
};

// The entry placed in a trash's "files" gets the name the user looks for, "thesis
// (history)", its information file with it (where a restore puts it back: in the folder).
void NameTrashEntry(const QString& placed, const std::string& folder) {
    const QFileInfo entry(placed);
    QDir files = entry.dir();
    QDir info = files;
    if (!info.cdUp() || !info.cd(QStringLiteral("info")))
        return;
    const QString oldInfo = info.filePath(entry.fileName() + QStringLiteral(".trashinfo"));
    const QString base = QCoreApplication::translate("THistoryTrash", "%1 (history)")
                             .arg(PathToText(FileNameOf(folder)));
    QString name = base;
    for (int i = 2; files.exists(name) || info.exists(name + QStringLiteral(".trashinfo")); ++i)
        name = QStringLiteral("%1 %2").arg(base).arg(i);
    QFile text(oldInfo);
    if (!text.open(QIODevice::ReadOnly))
        return;
    QByteArray content = text.readAll();
    text.close();
    const QByteArray oldEnd = '/' + QFile::encodeName(entry.fileName()).toPercentEncoding();
    const QByteArray newEnd = '/' + QByteArray::fromStdString(TextToPath(name)).toPercentEncoding();
    const qsizetype at = content.indexOf(oldEnd + '\n');
    if (at < 0 || !files.rename(entry.fileName(), name))
        return;
    content.replace(at, oldEnd.size(), newEnd);
    QFile renamed(info.filePath(name + QStringLiteral(".trashinfo")));
    if (renamed.open(QIODevice::WriteOnly | QIODevice::NewOnly) && renamed.write(content) > 0)
        QFile::remove(oldInfo);
}

} // namespace

TTrashResult TrashHistory(const std::string& folder, const std::vector<std::string>& leave) {
    TTrashResult result;
    const auto failed = [&result](const std::string& history) {
        if (result.Failed++ == 0)
            result.FirstFailed = history;
    };
    TStaging staging(folder);
    std::vector<std::string> alone; // moved one by one
    for (const std::string& history : FindHistoryFolders(folder)) {
        if (std::any_of(leave.begin(), leave.end(), [&history](const std::string& other) {
                return IsAtOrBelow(FolderOf(history), other);
            }))
            continue;
        const std::string_view below =
            std::string_view(history).substr(std::min(history.size(), folder.size() + 1));
        if (!staging.Ok() || !staging.Take(history, below))
            alone.push_back(history);
    }
    if (staging.Count() > 0) {
        QString placed;
        if (MoveToTrash(staging.Root(), &placed)) {
            result.Moved += static_cast<int>(staging.Count());
            staging.Gone();
            NameTrashEntry(placed, folder);
        } else {
            for (const std::string& history : staging.Histories())
                failed(history);
            staging.PutBack();
        }
    } else {
        staging.PutBack();
    }
    for (const std::string& history : alone) {
        if (MoveToTrash(history))
            ++result.Moved;
        else
            failed(history);
    }
    return result;
}

} // namespace tarnel
