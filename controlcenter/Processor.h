#pragma once

#include "revstore/HistoryUsage.h"

#include <set>
#include <string>

namespace tarnel {

// Captures revisions: walks a folder's whole tree and copies every non-empty,
// visible regular file whose revision name is new into the history folder beside it.
// Beyond the store itself it remembers only which problems it has reported.
class TProcessor {
public:
    // What one run added to the store.
    using TCount = THistoryAmount;

    // Captures the tree below folder. A folder in which no history folder can be made,
    // or that the walk cannot open, does not stop the walk; the first such error is
    // thrown once the walk is done. A file whose name is too long to take a revision
    // name is reported once (EInOutError naming it), then passed over in silence.
    // With cleanLeftovers, temporary copies a killed run left are removed as well.
    void ProcessFolder(const std::string& folder, bool cleanLeftovers = false);
    // What the last run added, whether or not it ended in an error.
    const TCount& LastCount() const { return FLastCount; }

private:
    TCount FLastCount;
    std::set<std::string> FReportedNames;
};

} // namespace tarnel
