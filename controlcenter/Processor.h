#pragma once

#include <string>

namespace tarnel {

// Captures revisions: walks a folder's whole tree and copies every non-empty,
// visible regular file whose revision name is new into the history folder beside it.
// It keeps nothing between runs; the store itself says what is saved.
class TProcessor {
public:
    // Captures the tree below folder. A folder in which no history folder can be made
    // does not stop the walk; the first such error is thrown once the walk is done.
    void ProcessFolder(const std::string& folder);
};

} // namespace tarnel
