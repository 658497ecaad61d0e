#include "Processor.h"

#include "DirListing.h"
#include "FileOps.h"
#include "History.h"
#include "IOError.h"
#include "LocalClock.h"
#include "Stamp.h"
#include "TreeWalk.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace tarnel {

namespace {

// The history folder of the folder being walked, opened or made when the first file
// there needs it.
struct THistorySlot {
    bool Tried = false;
    TFileHandle Folder;
};

// One capture run: its clock, copier, and the first error.
class TCaptureRun {
public:
    void Walk(int dirFd, std::string path);
    void Save(int dirFd, THistorySlot& history, const char* name, const struct stat& st);
    void Finish() const {
        if (FFirstError)
            throw EInOutError(*FFirstError);
    }

private:
    void SaveFiles(int dirFd, const TDirListing& listing);
    bool OpenHistory(int dirFd, THistorySlot& history);
    bool MakeRevisionName(std::string_view name, TStamp stamp);

    TLocalClock FClock;
    TFileCopier FCopier;
    std::optional<int> FFirstError;
    std::string FRevisionName;
};

void TCaptureRun::Walk(int dirFd, std::string path) {
    TTreeWalk walk(
        [this](int fd, const TDirListing& listing, const std::string&) { SaveFiles(fd, listing); });
    walk.Walk(dirFd, path);
}

void TCaptureRun::SaveFiles(int dirFd, const TDirListing& listing) {
    THistorySlot history;
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const TDirEntry entry = listing[i];
        if (entry.Kind == TEntryKind::Folder)
            continue;
        const char* name = entry.Name.data();
        struct stat st {};
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_size > 0)
            Save(dirFd, history, name, st);
    }
}

bool TCaptureRun::OpenHistory(int dirFd, THistorySlot& history) {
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

bool TCaptureRun::MakeRevisionName(std::string_view name, TStamp stamp) {
    char text[12];
    const int length = std::snprintf(text, sizeof text, ".%02X", static_cast<unsigned>(stamp));
    if (name.size() + static_cast<std::size_t>(length) > NAME_MAX)
        return false; // no file system here could hold it
    FRevisionName.assign(name);
    FRevisionName.append(text, static_cast<std::size_t>(length));
    return true;
}

void TCaptureRun::Save(int dirFd, THistorySlot& history, const char* name, const struct stat& st) {
    // A time the format cannot hold has no revision name that readers could decode.
    const std::optional<TStamp> stamp = FClock.DosDateTime(st.st_mtim.tv_sec);
    if (!stamp || !MakeRevisionName(name, *stamp) || !OpenHistory(dirFd, history))
        return;
    struct stat saved {};
    const int historyFd = history.Folder.Get();
    if (::fstatat(historyFd, FRevisionName.c_str(), &saved, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(saved.st_mode))
        return;
    FCopier.CopyNoReplaceAt(dirFd, name, st, historyFd, FRevisionName.c_str());
}

} // namespace

void TProcessor::ProcessFolder(const std::string& folder) {
    const TFileHandle root = OpenFolder(folder);
    if (!root)
        return;
    TCaptureRun run;
    run.Walk(root.Get(), folder);
    run.Finish();
}

void TProcessor::SaveRevision(const std::string& folder, const std::string& fileName) {
    const TFileHandle dir = OpenFolder(folder);
    struct stat st {};
    if (!dir || ::fstatat(dir.Get(), fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return;
    TCaptureRun run;
    THistorySlot history;
    run.Save(dir.Get(), history, fileName.c_str(), st);
    run.Finish();
}

} // namespace tarnel
