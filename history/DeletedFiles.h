#pragma once

#include "revstore/Stamp.h"

#include <string>
#include <vector>

namespace tarnel {

// A file that is gone from its folder while its history folder keeps revisions of it.
struct TDeletedFile {
    std::string Name;  // in FindDeletedFilesBelow, its path from the folder searched
    TStampTime Newest; // the time of its newest revision
};
// The deleted files of a folder, by name.
std::vector<TDeletedFile> FindDeletedFiles(const std::string& folder);
// The deleted files of a folder and of every folder below it, by path.
std::vector<TDeletedFile> FindDeletedFilesBelow(const std::string& folder);

} // namespace tarnel
