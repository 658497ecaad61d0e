#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarnel::cli {

// tarnel-history grep: every version under the paths whose text matches.
int Grep(const std::vector<std::string>& operands,
         const std::map<std::string, std::string>& options);

} // namespace tarnel::cli
