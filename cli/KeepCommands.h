#pragma once

#include "cli/CommandLine.h"

#include <map>
#include <string>
#include <vector>

namespace tarnel::cli {

// tarnel-history pin and unpin: revisions kept for ever, with a note.
int Pin(const std::vector<std::string>& operands, const TOptions& options);
int Unpin(const TOperands& operands, const TOptions& options);

// The entries of the command table for pin, unpin.
const std::vector<TCommand>& KeepCommands();

} // namespace tarnel::cli
