#pragma once

#include <string>
#include <vector>

namespace tarnel::cli {

// Runs one command line of tarnel-history (the words after the program's name) and
// returns its exit status: 0 done, 1 a user error (one line on standard error), 2 a
// usage error.
int RunHistoryCommand(const std::vector<std::string>& args);

} // namespace tarnel::cli
