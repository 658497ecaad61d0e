#pragma once

#include <string_view>

namespace tarnel {

// The name of the history folder beside every captured file. Readers find it by this
// name; the walk and the watcher never enter it.
inline constexpr std::string_view KHistoryFolderName = "__history";

} // namespace tarnel
