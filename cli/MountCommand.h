#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarnel::cli {

// tarnel-history mount: the history as a read-only folder tree.
int Mount(const std::vector<std::string>& operands,
          const std::map<std::string, std::string>& options);

} // namespace tarnel::cli
