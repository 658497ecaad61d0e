#pragma once

#include "revstore/Stamp.h"
#include "revstore/StampClock.h"
#include "tests/TempTree.h"

#include <ctime>
#include <string>

namespace tarnel::test {

// Writes a revision of the file at path (from the tree's root) as the capture names
// it, with the content and the last-write time (UTC) given.
inline void WriteRevision(TTempTree& tree, const std::string& path, const std::string& content,
                          std::time_t time) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    tree.Write(folder + "__history/" +
                   RevisionName(path.substr(folder.size()), *TStampClock().Stamp(time)),
               content, time);
}

} // namespace tarnel::test
