#pragma once

#include "cli/CommandLine.h"

#include <map>
#include <string>
#include <vector>

namespace tarnel::cli {

// tarnel-history grep: every version under the paths whose text matches.
int Grep(const std::vector<std::string>& operands, const TOptions& options);

// The entries of the command table for grep.
const std::vector<TCommand>& SearchCommands();

} // namespace tarnel::cli
