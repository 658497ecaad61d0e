#pragma once

#include "cli/CommandLine.h"

#include <map>
#include <string>
#include <vector>

namespace tarnel::cli {

// tarnel-history mount: the history as a read-only folder tree.
int Mount(const TOperands& operands, const TOptions& options);

// The entries of the command table for mount.
const std::vector<TCommand>& MountCommands();

} // namespace tarnel::cli
