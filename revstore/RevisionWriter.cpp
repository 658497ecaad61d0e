#include "revstore/RevisionWriter.h"

#include "platform/HiddenFile.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/History.h"

#include <cerrno>
#include <fcntl.h>

namespace tarnel {

bool TRevisionWriter::OpenHistory(int dirFd, THistorySlot& history) {
    if (history.Tried)
        return history.Folder.Valid();
    history.Tried = true;
    const char* name = KHistoryFolderName.data();
    history.Folder = OpenFolderAt(dirFd, name);
    if (history.Folder)
        return true;
    if (::mkdirat(dirFd, name, 0777) == 0) {
        HideInFolder(dirFd, name);
        history.Folder = OpenFolderAt(dirFd, name);
    }
    if (!history.Folder && !FFirstError)
        FFirstError = errno;
    return history.Folder.Valid();
}

void TRevisionWriter::Save(int dirFd, THistorySlot& history, const char* name,
                           const struct stat& st) {
    // A time the format cannot hold has no revision name that readers could decode.
    const std::optional<TStamp> stamp = FClock.Stamp(st.st_mtim.tv_sec);
    if (!stamp || !BuildRevisionName(FRevisionName, name, *stamp) || !OpenHistory(dirFd, history))
        return;
    struct stat saved {};
    const int historyFd = history.Folder.Get();
    if (::fstatat(historyFd, FRevisionName.c_str(), &saved, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(saved.st_mode))
        return;
    FCopier.CopyNoReplaceAt(dirFd, name, st, historyFd, FRevisionName.c_str());
}

void TRevisionWriter::Finish() const {
    if (FFirstError)
        throw EInOutError(*FFirstError);
}

void SaveRevision(const std::string& filePath) {
    const std::string_view folder = FolderOf(filePath);
    const TFileHandle dir = OpenFolder(folder.empty() ? std::string(".") : std::string(folder));
    const std::string name(FileNameOf(filePath));
    struct stat st {};
    if (!dir || ::fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return;
    TRevisionWriter writer;
    TRevisionWriter::THistorySlot history;
    writer.Save(dir.Get(), history, name.c_str(), st);
    writer.Finish();
}

} // namespace tarnel
