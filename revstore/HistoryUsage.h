#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace tarnel {

// A number of revisions and the bytes they take.
struct THistoryAmount {
    std::uint64_t Revisions = 0;
    std::uint64_t Bytes = 0;
};

// How much history a tree keeps: its revisions, their bytes, and when a history
// folder in it last changed.
struct THistoryUsage : THistoryAmount {
    // The space the revisions take on disk: their allocated blocks, where a file
    // system shares blocks between files each counted once and those the working
    // copies share left out, so it tells what the history adds.
    std::uint64_t DiskBytes = 0;
    bool SharesBlocks = false; // some history folder is on a file system that shares blocks
    struct TFileHistory : THistoryAmount {
        std::string Path; // the file the revisions are of (it may be gone)
    };

    std::time_t LastChange = 0; // 0 when the tree has no history folder
    // The files whose histories take the most bytes, largest first.
    std::vector<TFileHistory> Largest;
    // History folders whose pins file cannot be read whole (nothing of them is cleaned up).
    std::vector<std::string> DamagedPins;
};

// Walks the tree below folder as the capture does and counts every entry of its
// history folders whose name is a revision name. `largest` says how many of the
// largest file histories to keep; stop, when given, ends the walk early (the figures
// then cover what was walked).
THistoryUsage MeasureHistory(const std::string& folder, std::size_t largest = 0,
                             const std::function<bool()>& stop = {});

// The revisions in the tree below folder whose bytes are those of the revision before
// them (of the same file, by time), and the bytes they hold: what keeping revisions
// only when the content changed would have spared. Sizes are compared first.
THistoryAmount MeasureDuplicates(const std::string& folder, const std::function<bool()>& stop = {});

} // namespace tarnel
