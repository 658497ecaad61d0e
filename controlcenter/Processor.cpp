#include "controlcenter/Processor.h"

#include "platform/DirListing.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "revstore/RevisionWriter.h"
#include "revstore/TreeWalk.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace tarnel {

namespace {

// One capture run: its writer, the walk that feeds it, and the files whose names are
// too long for a revision.
class TCaptureRun {
public:
    explicit TCaptureRun(bool cleanLeftovers) { FWriter.SetCleanLeftovers(cleanLeftovers); }
    void Walk(int dirFd, std::string path);
    void Finish(std::set<std::string>& reportedNames, TProcessor::TCount& count);

private:
    void SaveFiles(int dirFd, const TDirListing& listing, const std::string& path);

    TRevisionWriter FWriter;
    int FWalkError = 0;
    std::string FWalkErrorPath;
    std::vector<std::string> FLongNames;
    TProcessor::TCount FCount;
};

void TCaptureRun::Walk(int dirFd, std::string path) {
    TTreeWalk walk([this](int fd, const TDirListing& listing, const std::string& folder) {
        SaveFiles(fd, listing, folder);
    });
    walk.Walk(dirFd, path);
    FWalkError = walk.FirstError();
    FWalkErrorPath = walk.FirstErrorPath();
}

void TCaptureRun::SaveFiles(int dirFd, const TDirListing& listing, const std::string& path) {
    TRevisionWriter::THistorySlot history;
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const TDirEntry entry = listing[i];
        if (entry.Kind == TEntryKind::Folder)
            continue;
        const char* name = entry.Name.data();
        struct stat st {};
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_size == 0)
            continue;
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
}

void TCaptureRun::Finish(std::set<std::string>& reportedNames, TProcessor::TCount& saved) {
    // Copies that could not be named are no revisions.
    const std::size_t unplaced = FWriter.Wait();
    FCount.Revisions -= std::min<std::uint64_t>(FCount.Revisions, unplaced);
    saved = FCount;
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

} // namespace

void TProcessor::ProcessFolder(const std::string& folder, bool cleanLeftovers) {
    FLastCount = {};
    const TFileHandle root = OpenFolder(folder);
    if (!root)
        return;
    TCaptureRun run(cleanLeftovers);
    run.Walk(root.Get(), folder);
    run.Finish(FReportedNames, FLastCount);
}

} // namespace tarnel
