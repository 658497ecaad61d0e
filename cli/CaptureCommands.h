#pragma once

#include "cli/CommandLine.h"

#include <vector>

namespace tarnel::cli {

// deleted, capture and du: what a folder keeps, and keeping more of it now.
const std::vector<TCommand>& CaptureCommands();

} // namespace tarnel::cli
