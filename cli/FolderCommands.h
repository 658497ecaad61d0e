#pragma once

#include "cli/CommandLine.h"
#include "history/FolderTimeline.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel::cli {

// A moment as the user writes it: the forms REV takes (a date and time in ISO form or
// its start, "2026-12-16 11:40", standing for the end of what it names; the History
// View's form), or anything `date -d` reads ("2 hours ago", "yesterday 17:00").
// EUserError when it is none of them.
TMoment ReadMoment(std::string_view text);
// The same without asking `date`: the ISO forms and the History View's, for names a
// program may look up by the thousand; none when it is neither.
std::optional<TMoment> MomentNamed(std::string_view text);

// tarnel-history at, changes, and restore of a folder.
int At(const std::vector<std::string>& operands, const TOptions& options);
int Changes(const std::vector<std::string>& operands, const TOptions& options);
int RestoreFolder(const std::vector<std::string>& operands, const TOptions& options);

// The entries of the command table for at, changes.
const std::vector<TCommand>& FolderCommands();

} // namespace tarnel::cli
