#include "history/HistoryActions.h"

#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/RevisionWriter.h"
#include "revstore/Stamp.h"

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {

void THistoryActions::Revert(const std::string& revision, const std::string& workingCopy,
                             std::optional<std::time_t> stamped) {
    // The version kept is the one replaced: a save made in between stops the revert.
    struct stat seen {};
    std::optional<struct stat> expected;
    if (::lstat(workingCopy.c_str(), &seen) == 0)
        expected = seen;
    try {
        SaveRevision(workingCopy);
    } catch (const EInOutError& error) {
        throw ECurrentNotKept(error.ErrorCode(), error.what());
    }
    // The revert's own time, to the even second as stamps count it.
    const std::time_t now = std::time(nullptr);
    TFileCopier copier;
    copier.BeforeReplace = BeforeReplace;
    RevertKept(copier, revision, workingCopy, expected, stamped.value_or(now - now % 2));
}

void THistoryActions::RevertKept(TFileCopier& copier, const std::string& revision,
                                 const std::string& workingCopy,
                                 const std::optional<struct stat>& seen, std::time_t stamped) {
    if (!seen)
        MakeFolders(std::string(FolderOf(workingCopy)));
    copier.CopyReplaceUnchanged(revision, workingCopy, seen);
    try {
        SetLastWriteTime(workingCopy, timespec{stamped, 0});
    } catch (const EInOutError&) {
    }
}

void THistoryActions::SaveAs(const std::string& entry, const std::string& target) {
    TFileCopier().CopyReplace(entry, target);
}

std::optional<std::string> THistoryActions::TemporaryCopy(const std::string& revision,
                                                          bool readOnly) {
    std::string temporary;
    try {
        temporary = JoinPath(PrivateTempFolder(), SplitRevisionName(FileNameOf(revision)).first);
    } catch (const EInOutError&) {
        return std::nullopt;
    }
    try {
        // Removing the name needs no rights on what it names, so nothing it points to
        // is touched, even a link planted there.
        ::unlink(temporary.c_str());
        TFileCopier().CopyReplace(revision, temporary);
        if (readOnly)
            AddReadOnly(temporary);
    } catch (const EInOutError&) {
    }
    FTempFiles.push_back(temporary);
    return temporary;
}

void THistoryActions::DeleteTempFiles() {
    for (const std::string& file : FTempFiles)
        ::unlink(file.c_str());
    FTempFiles.clear();
}

} // namespace tarnel
