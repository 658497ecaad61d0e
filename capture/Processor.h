#pragma once

#include "capture/ChangeNotifier.h"
#include "revstore/HistoryUsage.h"
#include "revstore/RevisionWriter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace tarnel {

// What the user chose for a folder beyond its ignore files.
struct TCaptureOptions {
    std::uint64_t MaxFileBytes = 0; // files larger are not kept; 0 for no limit
    // A save whose bytes are the newest revision's keeps no new revision (otherwise
    // every new last-write time does).
    bool OnlyChanged = false;
};

// Captures revisions: copies every non-empty, visible regular file whose revision
// name is new into the history folder beside it, for a whole tree or for the parts of
// it that changed. Beyond the store itself it remembers only which problems it has
// reported and which versions it found unchanged. One run at a time; Checked() may be read from any
// thread.
class TProcessor {
public:
    // What one run added to the store.
    using TCount = THistoryAmount;
    using TOptions = TCaptureOptions;

    // Files and folders that the tree's ignore files name are passed over (an ignored
    // folder is not walked), and so are files larger than the options allow.
    //
    // Captures the tree below folder. A folder in which no history folder can be made,
    // or that the walk cannot open, does not stop the walk; the first such error is
    // thrown once the walk is done. A file whose name is too long to take a revision
    // name is reported once (EInOutError naming it), then passed over in silence.
    // With cleanLeftovers, temporary copies a killed run left are removed as well.
    void ProcessFolder(const std::string& folder, bool cleanLeftovers = false,
                       const TOptions& options = {});
    // Captures what changed below root: the files of each changed folder (one listing
    // each, not its subtree) and the trees that came in whole; all of root when the
    // changes say so. A folder gone meanwhile is no error; the rest as ProcessFolder.
    void ProcessChanges(const std::string& root, const TChangeSet& changes,
                        bool cleanLeftovers = false, const TOptions& options = {});
    // What the last run added, whether or not it ended in an error.
    const TCount& LastCount() const { return FLastCount; }
    // The folders where the last run could not save every revision (no history
    // folder, a full disk, a folder it could not list), to be tried again.
    const std::set<std::string>& LastFailed() const { return FLastFailed; }
    // The files the running (or last) run has looked at in what it was given, not in
    // the changes it took in meanwhile: a walk counts its tree's files.
    std::size_t Checked() const { return FChecked.load(std::memory_order_relaxed); }
    // The bytes it has copied so far, growing while a large file is copied.
    std::uint64_t Copied() const { return FCopied.load(std::memory_order_relaxed); }

    // Asked before each file: once it says true, the run ends after the file it is on
    // (a revision is whole or not there) and places what it copied.
    std::function<bool()> Stop;
    // Asked between folders for changes in the run's tree that came while it runs;
    // they are captured there and then, so a save waits for no long walk.
    std::function<TChangeSet()> TakeArrived;
    // Seams: told of each folder a run lists, and called after each file it looks at.
    std::function<void(const std::string& folder)> OnList;
    std::function<void()> AfterFile;
    // Asked before a history folder is made in the folder open at dirFd (see
    // TRevisionWriter::MayMakeHistory).
    std::function<bool(int dirFd)> MayMakeHistory;

private:
    class TRun;
    void Finish(TRun& run);

    std::set<std::string> FReportedNames;
    TCount FLastCount;
    std::set<std::string> FLastFailed;
    std::atomic<std::size_t> FChecked = 0;
    std::atomic<std::uint64_t> FCopied = 0;
    TRevisionWriter::TUnchangedMemo FUnchanged; // across runs
};

} // namespace tarnel
