#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarnel::cli {

// tarnel-history watch: the capture as a service, until SIGTERM or SIGINT.
int Watch(const std::vector<std::string>& operands,
          const std::map<std::string, std::string>& options);
// tarnel-history status: what the service watches and does.
int Status(const std::vector<std::string>& operands,
           const std::map<std::string, std::string>& options);

} // namespace tarnel::cli
