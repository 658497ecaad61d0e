#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarnel::cli {

// tarnel-history pin and unpin: revisions kept for ever, with a note.
int Pin(const std::vector<std::string>& operands,
        const std::map<std::string, std::string>& options);
int Unpin(const std::vector<std::string>& operands,
          const std::map<std::string, std::string>& options);

} // namespace tarnel::cli
