#pragma once

#include "platform/FileOps.h"
#include "platform/IOError.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tarnel {

// The working copy's current content could not be kept as a revision, so it was not
// replaced.
class ECurrentNotKept : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// What the History View does with an entry once the user has said yes: revert, save a
// copy, and the temporary copies that opening and previewing a revision need. Paths
// are the file system's bytes. No widgets here; the window asks and reports.
class THistoryActions {
public:
    // Keeps the working copy's current content as a revision (so that every revert
    // can itself be reverted; ECurrentNotKept when that fails, and nothing changes),
    // then copies the revision over it and stamps it with the revert's own time (or
    // `stamped`), so the capture keeps it as a new revision; EInOutError when the copy
    // fails, and ETargetChanged (nothing replaced) when the file was saved again
    // meanwhile. A working copy that is gone is brought back, its folders made anew.
    void Revert(const std::string& revision, const std::string& workingCopy,
                std::optional<std::time_t> stamped = std::nullopt);
    // The same for a working copy whose content the caller has kept already, as it
    // stood when it was seen (none: it was missing); ETargetChanged when it is not so now.
    void RevertKept(TFileCopier& copier, const std::string& revision,
                    const std::string& workingCopy, const std::optional<struct stat>& seen,
                    std::time_t stamped);
    // Seam for tests: called right before the working copy is replaced.
    std::function<void()> BeforeReplace;
    // Copies an entry to a path the user chose; EInOutError when it fails.
    void SaveAs(const std::string& entry, const std::string& target);
    // Copies a revision into the private temporary folder under its working file's
    // name, read-only when asked, and lists it for deletion. A copy that fails leaves
    // whatever the path holds. None when there is no private temporary folder.
    std::optional<std::string> TemporaryCopy(const std::string& revision, bool readOnly);

    const std::vector<std::string>& TempFiles() const { return FTempFiles; }
    // Deletes every listed temporary copy; the list is empty afterwards.
    void DeleteTempFiles();

private:
    std::vector<std::string> FTempFiles;
};

} // namespace tarnel
