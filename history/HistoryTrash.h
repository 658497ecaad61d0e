#pragma once

#include <string>
#include <vector>

namespace tarnel {

// The history folders in a controlled folder's tree, found by the capture's walk.
std::vector<std::string> FindHistoryFolders(const std::string& folder);

struct TTrashResult {
    int Moved = 0;
    int Failed = 0;
    std::string FirstFailed;
};

// Moves every history folder of the tree to the desktop's trash, from where the user
// can still get it back. Nothing is deleted outright. The history in the folders
// `leave` (other controlled folders inside the tree) and below them stays.
TTrashResult TrashHistory(const std::string& folder, const std::vector<std::string>& leave = {});

} // namespace tarnel
