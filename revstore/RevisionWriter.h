#pragma once

#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "revstore/StampClock.h"

#include <optional>
#include <string>
#include <sys/stat.h>

namespace tarnel {

// Writes revisions: the one place that decides a revision's name and puts its copy
// into the history folder beside the file. Never replaces a revision.
class TRevisionWriter {
public:
    // The history folder of one folder, opened or made when its first file needs it.
    struct THistorySlot {
        bool Tried = false;
        TFileHandle Folder;
    };

    // Saves the file `name` of the folder open at dirFd, whose status the caller read
    // as st, unless its revision exists. A file whose time has no stamp, or whose
    // revision name no file system holds, is passed over.
    void Save(int dirFd, THistorySlot& history, const char* name, const struct stat& st);
    // EInOutError with the first history folder that could not be made, if any.
    void Finish() const;

    TFileCopier& Copier() { return FCopier; }

private:
    bool OpenHistory(int dirFd, THistorySlot& history);

    TStampClock FClock;
    TFileCopier FCopier;
    std::optional<int> FFirstError;
    std::string FRevisionName;
};

// Saves the current version of one file as a revision, unless it is saved already;
// EInOutError when its history folder cannot be made.
void SaveRevision(const std::string& filePath);

} // namespace tarnel
