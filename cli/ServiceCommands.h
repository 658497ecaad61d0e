#pragma once

#include "cli/CommandLine.h"

#include <map>
#include <string>
#include <vector>

namespace tarnel::cli {

// tarnel-history watch: the capture as a service, until SIGTERM or SIGINT.
int Watch(const TOperands& operands, const TOptions& options);
// tarnel-history status: what the service watches and does.
int Status(const std::vector<std::string>& operands, const TOptions& options);

// The entries of the command table for watch, status.
const std::vector<TCommand>& ServiceCommands();

} // namespace tarnel::cli
