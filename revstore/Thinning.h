#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace tarnel {

// How long revisions are kept. By default every revision is kept for ever; thinning
// keeps all from the last AllDays days, then one a day up to DailyDays, then one a week;
// and, with MaxBytes, removes the oldest beyond that much history.
struct TKeepRule {
    bool Thin = false;
    int AllDays = 7;
    int DailyDays = 90;
    std::uint64_t MaxBytes = 0; // 0 for no limit
};

// What a clean-up would remove.
struct TThinPlan {
    std::string Root;                // the folder planned for
    std::vector<std::string> Remove; // revision paths below it
    std::uint64_t Bytes = 0;
    std::size_t KeptPinned = 0; // revisions the rule would remove but that are pinned
    // History folders left alone as their pins file cannot be read whole: it may pin
    // any of their revisions.
    std::vector<std::string> DamagedPins;
};

// The revisions the rule lets go in the tree below folder, at the time `now`. Never the
// newest revision of a file, nor the one that holds its working copy's bytes (a file
// restored with its old time is older than some revisions), nor a revision of a file
// that no longer exists younger than AllDays, nor a pinned revision, nor anything
// whose name is not a revision name; nothing at all when
// the rule keeps every revision. Without countBytes the plan's Bytes stays 0 (unless
// the rule's size limit needed them), sparing a status call for each revision.
// Stop, when given, ends the walk early (the plan then covers what was walked).
TThinPlan PlanThinning(const std::string& folder, const TKeepRule& rule, std::time_t now,
                       bool countBytes = true, const std::function<bool()>& stop = {});

// Deletes the planned revisions (not to the trash: the point is the space), each one
// logged, except those pinned since the plan and those of a history folder whose pins
// file cannot be read whole now; the number deleted. Below the plan's root no link is
// followed: a history folder swapped for a link since the plan loses nothing elsewhere. Stop, when
// given, ends it between two revisions.
std::size_t ApplyThinning(const TThinPlan& plan, const std::function<bool()>& stop = {});

} // namespace tarnel
