#include "capture/Processor.h"

#include "capture/GoneFinder.h"
#include "capture/RulesWalk.h"
#include "platform/DirListing.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/History.h"
#include "revstore/RevisionWriter.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace tarnel {

// One capture run: its writer, the walks and listings that feed it, and the files
// whose names are too long for a revision.
class TProcessor::TRun {
public:
    TRun(TProcessor& owner, std::string root, bool cleanLeftovers, const TOptions& options,
         bool whole)
        : FOwner(owner), FRoot(std::move(root)), FOptions(options), FWhole(whole), FGone(true) {
        while (FRoot.size() > 1 && FRoot.back() == '/')
            FRoot.pop_back();
        FWriter.SetCleanLeftovers(cleanLeftovers);
        FWriter.SetOnlyChanged(options.OnlyChanged, &owner.FUnchanged);
        FWriter.MayMakeHistory = owner.MayMakeHistory;
        FOwner.FChecked.store(0, std::memory_order_relaxed);
        FOwner.FCopied.store(0, std::memory_order_relaxed);
        FWriter.Copier().OnCopied = [&owner](std::uint64_t bytes) {
            owner.FCopied.fetch_add(bytes, std::memory_order_relaxed);
        };
    }
    void Walk(int dirFd, std::string path, const TIgnoreRules& above);
    // The files of each changed folder and the trees that came in whole.
    void Changes(const TChangeSet& changes);
    // Captures what came meanwhile (not within itself).
    void CatchUp();
    void Finish(std::set<std::string>& reportedNames, TProcessor::TCount& saved,
                std::set<std::string>& failed);

private:
    void List(const std::string& folder, const TIgnoreRules& rules);
    void SaveFiles(int dirFd, const TDirListing& listing, const std::string& path,
                   const TIgnoreRules& rules, bool exact = false);
    void NoteError(int error, const std::string& path);

    TProcessor& FOwner;
    std::string FRoot; // without a trailing "/"
    TOptions FOptions;
    bool FWhole; // a walk of the whole tree, not of what the watch saw change
    TRevisionWriter FWriter;
    int FWalkError = 0;
    std::string FWalkErrorPath;
    std::set<std::string> FWalkFailed;
    std::vector<std::string> FLongNames;
    TProcessor::TCount FCount;
    bool FStopped = false;
    bool FCatchingUp = false;
    TGoneFinder FGone;
};

// A zero error changes nothing, so Walk can pass on its result unchecked. Failed paths all go into
// the set, but only the first error is kept for Finish to throw.
void TProcessor::TRun::NoteError(int error, const std::string& path) {
    if (error != 0)
        FWalkFailed.insert(path);
    if (FWalkError == 0 && error != 0) {
        FWalkError = error;
        FWalkErrorPath = path;
    }
}

void TProcessor::TRun::Walk(int dirFd, std::string path, const TIgnoreRules& above) {
    // Catching up may start another walk inside this visit. That walk has its own TRulesWalk, so
    // the rules read here afterwards are still those of this folder.
    TRulesWalk walk([this, &walk](int fd, const TDirListing& listing, const std::string& folder) {
        CatchUp();
        if (FOwner.OnList)
            FOwner.OnList(folder);
        SaveFiles(fd, listing, folder, walk.Rules());
    });
    // SaveFiles sets FStopped, and the walk asks for it here, so a stop seen among the files also
    // ends the walk over the folders.
    walk.SetStop([this] { return FStopped; });
    walk.Walk(dirFd, path, above);
    NoteError(walk.FirstError(), walk.FirstErrorPath());
}

void TProcessor::TRun::CatchUp() {
    // Changes and the walk's visitor both call back into this method. The flag makes those inner
    // calls return at once instead of nesting ever deeper.
    if (FCatchingUp || FStopped || !FOwner.TakeArrived)
        return;
    FCatchingUp = true;
    const TChangeSet arrived = FOwner.TakeArrived();
    if (!arrived.Empty()) {
        Changes(arrived);
        FWriter.Flush(); // named now, not when the walk ends
    }
    FCatchingUp = false;
}

// The files of one folder, not its subfolders.
void TProcessor::TRun::List(const std::string& folder, const TIgnoreRules& rules) {
    const TFileHandle dir = OpenFolder(folder);
    TDirListing listing;
    listing.Note(KIgnoreFileName);
    if (!dir || !listing.Read(dir.Get())) {
        // Gone or replaced since the change: nothing of it to keep.
        if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
            NoteError(errno, folder);
        return;
    }
    if (FOwner.OnList)
        FOwner.OnList(folder);
    // A folder listed for a change of its own: what went from it went just now.
    SaveFiles(dir.Get(), listing, folder,
              rules.With(listing.HasNoted() ? ReadIgnoreFile(dir.Get()) : nullptr), !FWhole);
}

void TProcessor::TRun::SaveFiles(int dirFd, const TDirListing& listing, const std::string& path,
                                 const TIgnoreRules& rules, bool exact) {
    TRevisionWriter::THistorySlot history;
    history.Where = path;
    ::clock_gettime(CLOCK_REALTIME, &history.ListedAt);
    for (std::size_t i = 0; i < listing.Count() && !history.Listed; ++i)
        history.Listed =
            listing[i].Kind == TEntryKind::Folder && listing[i].Name == KHistoryFolderName;
    const auto tooLarge = [this](const struct stat& st) {
        return FOptions.MaxFileBytes != 0 &&
               static_cast<std::uint64_t>(st.st_size) > FOptions.MaxFileBytes;
    };
    for (std::size_t i = 0; i < listing.Count() && !FStopped; ++i) {
        const TDirEntry entry = listing[i];
        if (entry.Kind == TEntryKind::Folder ||
            (!rules.Empty() && rules.Ignored(entry.Name, false)))
            continue;
        if (!FCatchingUp)
            FOwner.FChecked.fetch_add(1, std::memory_order_relaxed);
        const char* name = entry.Name.data();
        struct stat st {};
        // An empty file is kept only when it was emptied: it held something before, and
        // nothing has it open for writing (a rewrite in place empties it at the open, and
        // its close is a change of its own).
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            (st.st_size > 0 ||
             (FWriter.NewestHasContent(dirFd, history, name) && !OpenForWritingAt(dirFd, name))) &&
            !tooLarge(st)) {
            switch (FWriter.Save(dirFd, history, name, st)) {
            case TRevisionWriter::TSaveResult::Saved:
                FCount.Revisions += 1;
                FCount.Bytes += static_cast<std::uint64_t>(st.st_size);
                FGone.Saved(path, entry.Name, st);
                break;
            case TRevisionWriter::TSaveResult::NameTooLong:
                FLongNames.push_back(path + '/' + std::string(entry.Name));
                break;
            default:
                break;
            }
        }
        if (FOwner.AfterFile)
            FOwner.AfterFile();
        FStopped = FOwner.Stop && FOwner.Stop();
    }
    if (!FStopped)
        FGone.Listed(dirFd, listing, path, exact);
}

void TProcessor::TRun::Finish(std::set<std::string>& reportedNames, TProcessor::TCount& saved,
                              std::set<std::string>& failed) {
    // Copies that could not be named are no revisions.
    const std::size_t unplaced = FWriter.Wait();
    const std::set<std::string> unjournaled = FGone.Record();
    FCount.Revisions -= std::min<std::uint64_t>(FCount.Revisions, unplaced);
    saved = FCount;
    failed = FWriter.FailedFolders();
    failed.insert(FWalkFailed.begin(), FWalkFailed.end());
    failed.insert(unjournaled.begin(), unjournaled.end());
    FWriter.Finish();
    if (FWalkError != 0)
        throw EInOutError(FWalkError, EInOutError::TextFor(FWalkError) + ":\n" + FWalkErrorPath);
    std::vector<std::string> news;
    for (const std::string& path : FLongNames)
        if (reportedNames.insert(path).second)
            news.push_back(path);
    if (news.empty())
        return;
    const int count = static_cast<int>(news.size());
    QString text = QCoreApplication::translate(
        "TProcessor",
        "%n file name(s) are too long to keep revisions of; rename the file to keep them:", nullptr,
        count);
    for (const std::string& path : news)
        text += QLatin1Char('\n') + QFile::decodeName(path.c_str());
    throw EInOutError(ENAMETOOLONG, text.toStdString());
}

void TProcessor::Finish(TRun& run) {
    run.Finish(FReportedNames, FLastCount, FLastFailed);
}

void TProcessor::ProcessFolder(const std::string& folder, bool cleanLeftovers,
                               const TOptions& options) {
    FLastCount = {};
    FLastFailed.clear();
    const TFileHandle root = OpenFolder(folder);
    if (!root)
        return;
    TRun run(*this, folder, cleanLeftovers, options, true);
    run.Walk(root.Get(), folder, {});
    run.CatchUp();
    Finish(run);
}

namespace {

// Whether path lies in one of the trees other than itself: its folders above are
// looked up, so thousands of trees (a burst of new folders) cost no more than a few.
bool InOtherTree(const std::string& path, const std::set<std::string>& trees) {
    return std::ranges::any_of(FoldersAbove(path), [&trees](std::string_view above) {
        const std::string folder(above);
        return trees.contains(folder) || trees.contains(folder + '/');
    });
}

// The rules above a folder at or below root (its own file not yet read); none when
// it, or a folder on the way down to it, is ignored or gone.
std::optional<TIgnoreRules> RulesAbove(const std::string& root, const std::string& folder) {
    TIgnoreRules rules;
    if (folder == root)
        return rules;
    // The prefix is cut off by length below, which is only right for a path that lies under root.
    if (!IsAtOrBelow(folder, root))
        return std::nullopt;
    TFileHandle dir = OpenFolder(root);
    std::string_view rest = std::string_view(folder).substr(root.size() + 1);
    while (dir) {
        // For root "/a" and folder "/a/b/c", the first round reads the rules of "/a" and tests
        // "b", the second reads those of "/a/b" and tests "c", then returns. The file in "c"
        // itself is left to the caller.
        rules = rules.With(ReadIgnoreFile(dir.Get()));
        const std::size_t slash = rest.find('/');
        const std::string name(rest.substr(0, slash));
        if (rules.Ignored(name, true))
            return std::nullopt;
        rules = rules.Enter(name);
        if (slash == std::string_view::npos)
            return rules;
        dir = OpenFolderAt(dir.Get(), name.c_str());
        rest.remove_prefix(slash + 1);
    }
    return std::nullopt;
}

} // namespace

void TProcessor::ProcessChanges(const std::string& folder, const TChangeSet& changes,
                                bool cleanLeftovers, const TOptions& options) {
    if (changes.Whole) {
        ProcessFolder(folder, cleanLeftovers, options);
        return;
    }
    FLastCount = {};
    FLastFailed.clear();
    TRun run(*this, folder, cleanLeftovers, options, false);
    run.Changes(changes);
    run.CatchUp();
    Finish(run);
}

void TProcessor::TRun::Changes(const TChangeSet& changes) {
    // Paths are compared without a trailing "/" (a listed folder may have one).
    const auto plain = [](std::string path) {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    };
    for (const std::string& changed : changes.Folders) {
        if (FStopped)
            return;
        CatchUp();
        // A folder inside a tree that is walked anyway needs no listing of its own.
        if (changes.Trees.contains(changed) || InOtherTree(changed, changes.Trees))
            continue;
        if (const std::optional<TIgnoreRules> rules = RulesAbove(FRoot, plain(changed)))
            List(changed, *rules);
    }
    for (const std::string& tree : changes.Trees) {
        if (FStopped)
            return;
        // The walk of the outer tree reaches this one as well, so walking it here would do the
        // work twice.
        if (InOtherTree(tree, changes.Trees))
            continue;
        const std::optional<TIgnoreRules> rules = RulesAbove(FRoot, plain(tree));
        if (const TFileHandle top = rules ? OpenFolder(tree) : TFileHandle())
            Walk(top.Get(), tree, *rules);
    }
}

} // namespace tarnel
