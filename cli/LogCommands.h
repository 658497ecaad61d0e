#pragma once

#include "cli/CommandLine.h"
#include "cli/HistoryLog.h"

#include <vector>

namespace tarnel::cli {

// log, show, diff and restore: the history of one file (restore of a folder too).
const std::vector<TCommand>& LogCommands();
// The form --date asks for; ISO 8601 without it; EUsage for another.
TMomentForm MomentForm(const char* command, const TOptions& options);

} // namespace tarnel::cli
