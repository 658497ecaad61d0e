#include "controlcenter/Processor.h"

#include "controlcenter/TreeWalk.h"
#include "platform/DirListing.h"
#include "platform/FileOps.h"
#include "revstore/RevisionWriter.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace tarnel {

namespace {

// One capture run: its writer and the walk that feeds it.
class TCaptureRun {
public:
    void Walk(int dirFd, std::string path);
    void Finish() const { FWriter.Finish(); }

private:
    void SaveFiles(int dirFd, const TDirListing& listing);

    TRevisionWriter FWriter;
};

void TCaptureRun::Walk(int dirFd, std::string path) {
    TTreeWalk walk(
        [this](int fd, const TDirListing& listing, const std::string&) { SaveFiles(fd, listing); });
    walk.Walk(dirFd, path);
}

void TCaptureRun::SaveFiles(int dirFd, const TDirListing& listing) {
    TRevisionWriter::THistorySlot history;
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const TDirEntry entry = listing[i];
        if (entry.Kind == TEntryKind::Folder)
            continue;
        const char* name = entry.Name.data();
        struct stat st {};
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_size > 0)
            FWriter.Save(dirFd, history, name, st);
    }
}

} // namespace

void TProcessor::ProcessFolder(const std::string& folder) {
    const TFileHandle root = OpenFolder(folder);
    if (!root)
        return;
    TCaptureRun run;
    run.Walk(root.Get(), folder);
    run.Finish();
}

} // namespace tarnel
