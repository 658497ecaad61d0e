#pragma once

#include "platform/DirListing.h"
#include "revstore/Journal.h"
#include "revstore/StampClock.h"

#include <ctime>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace tarnel {

// Finds, in the folders a capture run lists, the files with revisions that are no
// longer there, and those back under their name, and writes them to each history
// folder's journal once the run is done: a file gone from one folder of the run and
// saved under another name in the run (the same size, time to the nanosecond and
// bytes) is recorded as moved there.
class TGoneFinder {
public:
    // With keepSaved, the run's saved files are kept to find moves by (up to a few
    // hundred thousand, as a whole walk of a huge tree saves more).
    explicit TGoneFinder(bool keepSaved) : FKeepSaved(keepSaved) {}
    // A file the run saved a revision of.
    void Saved(const std::string& folder, std::string_view name, const struct stat& st);
    // The folder open at dirFd was listed; `exact` when it was listed for a change of
    // its own, so what went from it went just now.
    void Listed(int dirFd, const TDirListing& listing, const std::string& folder, bool exact);
    // Writes what was found; the folders whose journal could not be written.
    std::set<std::string> Record();

private:
    struct TFound {
        std::string Folder;
        TJournalRecord Record;
        std::tuple<off_t, std::time_t, long> Version; // its newest revision's size and time
        std::string Revision;                         // and its path
    };
    void FindMove(TFound& found);

    std::vector<TFound> FFound;
    // By folder, what its history folder held when listed: the revision listed
    // first, whose going tells that the history folder is being removed, and
    // whether it had a journal.
    struct TListed {
        std::string First;
        bool Journaled = false;
    };
    std::map<std::string, TListed> FListed;
    bool FKeepSaved;
    std::multimap<std::tuple<off_t, std::time_t, long>, std::string> FSaved; // paths
    TStampClock FClock;
};

} // namespace tarnel
