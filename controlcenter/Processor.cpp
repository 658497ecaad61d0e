/*
 * Hands each regular, non-empty file that a change set points to over to the revision writer.
 * ProcessChanges turns the set into listings of single folders and walks of whole trees, which
 * feed one TRun through its SaveFiles. Walk errors and names that are too long do not end the run:
 * they are collected, and Finish throws them after the copies are done. The stop callback is asked
 * after each file, and FStopped then ends the loops at every level.
 */
#include "controlcenter/Processor.h"

#include "platform/DirListing.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "revstore/RevisionWriter.h"
#include "revstore/TreeWalk.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace tarnel {

// One capture run: its writer, the walks and listings that feed it, and the files
// whose names are too long for a revision.
class TProcessor::TRun {
public:
    TRun(TProcessor& owner, bool cleanLeftovers) : FOwner(owner) {
        FWriter.SetCleanLeftovers(cleanLeftovers);
        FOwner.FChecked.store(0, std::memory_order_relaxed);
    }
    void Walk(int dirFd, std::string path);
    void List(const std::string& folder);
    bool Stopped() const { return FStopped; }
    void Finish(std::set<std::string>& reportedNames, TProcessor::TCount& saved);

private:
    void SaveFiles(int dirFd, const TDirListing& listing, const std::string& path);
    void NoteError(int error, const std::string& path);

    TProcessor& FOwner;
    TRevisionWriter FWriter;
    int FWalkError = 0;
    std::string FWalkErrorPath;
    std::vector<std::string> FLongNames;
    TProcessor::TCount FCount;
    bool FStopped = false;
};

// Only the first error is kept, with its path; later ones are dropped, and Finish throws it.
void TProcessor::TRun::NoteError(int error, const std::string& path) {
    if (FWalkError == 0 && error != 0) {
        FWalkError = error;
        FWalkErrorPath = path;
    }
}

void TProcessor::TRun::Walk(int dirFd, std::string path) {
    TTreeWalk walk([this](int fd, const TDirListing& listing, const std::string& folder) {
        if (FOwner.OnList)
            FOwner.OnList(folder);
        SaveFiles(fd, listing, folder);
    });
    walk.SetStop([this] { return FStopped; });
    walk.Walk(dirFd, path);
    NoteError(walk.FirstError(), walk.FirstErrorPath());
}

// The files of one folder, not its subfolders.
void TProcessor::TRun::List(const std::string& folder) {
    const TFileHandle dir = OpenFolder(folder);
    TDirListing listing;
    // errno has to be read straight after the failed call; another system call in between could
    // change it.
    if (!dir || !listing.Read(dir.Get())) {
        // Gone or replaced since the change: nothing of it to keep.
        if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
            NoteError(errno, folder);
        return;
    }
    if (FOwner.OnList)
        FOwner.OnList(folder);
    SaveFiles(dir.Get(), listing, folder);
}

void TProcessor::TRun::SaveFiles(int dirFd, const TDirListing& listing, const std::string& path) {
    TRevisionWriter::THistorySlot history;
    for (std::size_t i = 0; i < listing.Count() && !FStopped; ++i) {
        const TDirEntry entry = listing[i];
        if (entry.Kind == TEntryKind::Folder)
            continue;
        // Counts links and empty files as well, so the figure is of files looked at, not saved.
        FOwner.FChecked.fetch_add(1, std::memory_order_relaxed);
        const char* name = entry.Name.data();
        struct stat st {};
        // Links are not followed, and a file gone since the listing fails the call; both are
        // passed over without an error.
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_size > 0) {
            switch (FWriter.Save(dirFd, history, name, st)) {
            case TRevisionWriter::TSaveResult::Saved:
                FCount.Revisions += 1;
                FCount.Bytes += static_cast<std::uint64_t>(st.st_size);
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
        // Asked after the file, so a run already told to stop still handles one.
        FStopped = FOwner.Stop && FOwner.Stop();
    }
}

void TProcessor::TRun::Finish(std::set<std::string>& reportedNames, TProcessor::TCount& saved) {
    // Copies that could not be named are no revisions.
    const std::size_t unplaced = FWriter.Wait();
    // The count is unsigned: with 2 revisions and 3 unplaced copies the minimum takes off 2 and
    // leaves 0 instead of wrapping round.
    FCount.Revisions -= std::min<std::uint64_t>(FCount.Revisions, unplaced);
    // Handed over before anything below can throw, so a failed run still reports what it saved.
    saved = FCount;
    FWriter.Finish();
    // Goes before the long names, which are then not marked as reported and can come up again in a
    // later run.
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
    run.Finish(FReportedNames, FLastCount);
}

void TProcessor::ProcessFolder(const std::string& folder, bool cleanLeftovers) {
    FLastCount = {};
    const TFileHandle root = OpenFolder(folder);
    if (!root)
        return;
    TRun run(*this, cleanLeftovers);
    run.Walk(root.Get(), folder);
    Finish(run);
}

namespace {

bool Within(const std::string& path, const std::string& tree) {
    // The slash keeps /work/docs2 out of /work/docs. The index is in range, since a path that
    // starts with the tree and differs from it is longer.
    return path == tree || (path.starts_with(tree) && path[tree.size()] == '/');
}

// Whether path lies in one of the trees other than itself.
bool InOtherTree(const std::string& path, const std::set<std::string>& trees) {
    return std::any_of(trees.begin(), trees.end(), [&path](const std::string& tree) {
        return tree != path && Within(path, tree);
    });
}

} // namespace

void TProcessor::ProcessChanges(const std::string& root, const TChangeSet& changes,
                                bool cleanLeftovers) {
    if (changes.Whole) {
        ProcessFolder(root, cleanLeftovers);
        return;
    }
    FLastCount = {};
    // One run for both loops, so they share the writer, the count and the first error.
    TRun run(*this, cleanLeftovers);
    for (const std::string& folder : changes.Folders) {
        if (run.Stopped())
            break;
        // A folder inside a tree that is walked anyway needs no listing of its own.
        if (!changes.Trees.contains(folder) && !InOtherTree(folder, changes.Trees))
            run.List(folder);
    }
    for (const std::string& tree : changes.Trees) {
        if (run.Stopped())
            break;
        // With /work and /work/docs both in Trees only /work is walked, as its walk takes in the
        // other.
        if (InOtherTree(tree, changes.Trees))
            continue;
        if (const TFileHandle top = OpenFolder(tree))
            run.Walk(top.Get(), tree);
    }
    // Reached after a stop too, so the copies already begun are waited for and counted.
    Finish(run);
}

} // namespace tarnel
