#pragma once

#include "platform/DirListing.h"
#include "revstore/Stamp.h"
#include "revstore/StampClock.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace tarnel {

// The name of the history folder beside every captured file. Readers find it by this
// name; the walk and the watcher never enter it.
inline constexpr std::string_view KHistoryFolderName = "__history";

inline bool IsHistoryFolderName(std::string_view name) {
    return name == KHistoryFolderName;
}

// The history folder of a folder.
std::string HistoryFolder(std::string_view folder);
// The history folder that holds the revisions of a file.
std::string HistoryFolderOf(std::string_view filePath);

struct TRevisionEntry {
    std::string Name;      // the entry's name in the history folder
    std::string StampText; // the text after its last "."
};

// The revisions of one file, in the order the history folder lists them: every
// visible regular file whose plain name is the file's name, byte for byte.
std::vector<TRevisionEntry> FindRevisions(std::string_view filePath);

// The same names, of the file named `fileName`, kept in one listing of the history
// folder open at historyFd, for long histories: no string per revision. A folder
// among them is listed as such and is no revision. `found`, when given, is told each
// name while the folder is still being read, so a caller can start on it early; the
// listing keeps them in that order, less those it leaves out (links, hidden names).
// False when the folder cannot be read.
using TRevisionFound = std::function<void(std::string_view name)>;
bool ListRevisions(int historyFd, std::string_view fileName, TDirListing& listing,
                   const TRevisionFound& found = {});

// An entry of a history folder read as a revision: the name of the file it is of, and
// its time. None for anything else (a folder, a name without a valid stamp).
struct TRevisionOf {
    std::string_view Plain;
    TStampTime Time;
    unsigned Sequence = 0; // its place in the step of its stamp (see TRevisionStamp)
    TRevisionStamp Stamp() const { return {Time, Sequence}; }
};
std::optional<TRevisionOf> RevisionOf(const TDirEntry& entry);
// The revision a listing of the history folder gives first; empty when it has none.
// rm -r removes entries in the order a listing gives them, so this one gone means
// the folder is being removed. Revisions keep their names until removed; other
// entries may be renamed over by their writers.
std::string FirstListedRevision(int historyFd);

// When a revision's content was written, to the second: its stamp's time for the
// plain form. A later content of the same step ("~n") was written after the stamp's
// even second, so its copy's own last-write time (which a copy keeps) tells which of
// the step's two seconds, read in the history folder open at historyFd and turned
// into local time by the caller's clock (one for a whole listing).
TStampTime RevisionTime(int historyFd, std::string_view name, const TRevisionStamp& stamp,
                        TStampClock& clock);

// Whether the revision (in the history folder open at historyFd, with the status
// `saved`) holds the bytes of the file (in the folder open at dirFd, with the status
// st). A copy keeps its source's last-write time to the nanosecond, so a revision made
// from that very version is known without reading; another of the same size is
// compared byte by byte.
bool HoldsVersion(int historyFd, const char* revision, const struct stat& saved, int dirFd,
                  const char* file, const struct stat& st);

} // namespace tarnel
