#include "History.h"

#include "DirListing.h"
#include "Path.h"
#include "Stamp.h"

#include <QFile>
#include <QString>

namespace tarnel {

namespace {

// Names are compared as the user reads them: decoded from the file system's bytes
// and case-folded, so "REPORT.DOC" and "report.doc" match beyond ASCII too.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && a == b)
        return true;
    const QString left = QFile::decodeName(QByteArray(a.data(), static_cast<qsizetype>(a.size())));
    const QString right = QFile::decodeName(QByteArray(b.data(), static_cast<qsizetype>(b.size())));
    return left.compare(right, Qt::CaseInsensitive) == 0;
}

} // namespace

std::string HistoryFolder(std::string_view folder) {
    return JoinPath(folder, KHistoryFolderName);
}

std::string HistoryFolderOf(std::string_view filePath) {
    return HistoryFolder(FolderOf(filePath));
}

std::vector<TRevisionEntry> FindRevisions(std::string_view filePath) {
    std::vector<TRevisionEntry> revisions;
    TDirListing listing;
    if (!listing.ReadPath(HistoryFolderOf(filePath)))
        return revisions;
    const std::string_view fileName = FileNameOf(filePath);
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const TDirEntry entry = listing[i];
        if (entry.Kind != TEntryKind::File)
            continue;
        const auto [plain, stamp] = SplitRevisionName(entry.Name);
        if (SameNameIgnoringCase(plain, fileName))
            revisions.push_back({std::string(entry.Name), std::string(stamp)});
    }
    return revisions;
}

} // namespace tarnel
