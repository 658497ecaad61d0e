#include "revstore/History.h"

#include "platform/DirListing.h"
#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/Path.h"
#include "revstore/Stamp.h"
#include "revstore/StampClock.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <strings.h>
#include <sys/stat.h>
#include <tuple>

namespace tarnel {

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Names are compared as the user reads them: decoded from the file system's bytes
// and case-folded, so "REPORT.DOC" and "report.doc" match beyond ASCII too. The
// file's own name is decoded once; plain ASCII names need no decoding at all.
class TNameMatcher {
public:
    explicit TNameMatcher(std::string_view name)
        : FName(name), FAscii(IsAscii(name)),
          FDecoded(
              QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())))) {}

    bool Matches(std::string_view candidate) const {
        if (candidate == FName)
            return true;
        if (FAscii && IsAscii(candidate))
            return candidate.size() == FName.size() &&
                   ::strncasecmp(candidate.data(), FName.data(), FName.size()) == 0;
        const QString decoded = QFile::decodeName(
            QByteArray(candidate.data(), static_cast<qsizetype>(candidate.size())));
        return decoded.compare(FDecoded, Qt::CaseInsensitive) == 0;
    }

private:
    std::string_view FName;
    bool FAscii;
    QString FDecoded;
};

} // namespace

std::string HistoryFolder(std::string_view folder) {
    return JoinPath(folder, KHistoryFolderName);
}

std::string HistoryFolderOf(std::string_view filePath) {
    return HistoryFolder(FolderOf(filePath));
}

bool ListRevisions(int historyFd, std::string_view fileName, TDirListing& listing,
                   const TRevisionFound& found) {
    const TNameMatcher matcher(fileName);
    // A shared history folder holds many files' revisions; only ours are kept.
    return listing.Read(historyFd, [&matcher, &found](std::string_view name) {
        const bool ours = matcher.Matches(SplitRevisionName(name).first);
        if (ours && found)
            found(name);
        return ours;
    });
}

std::vector<TRevisionEntry> FindRevisions(std::string_view filePath) {
    std::vector<TRevisionEntry> revisions;
    const TFileHandle history = OpenFolder(HistoryFolderOf(filePath));
    TDirListing listing;
    if (!history || !ListRevisions(history.Get(), FileNameOf(filePath), listing))
        return revisions;
    revisions.reserve(listing.Count());
    for (std::size_t i = 0; i < listing.Count(); ++i) {
        const TDirEntry entry = listing[i];
        if (entry.Kind == TEntryKind::File)
            revisions.push_back(
                {std::string(entry.Name), std::string(SplitRevisionName(entry.Name).second)});
    }
    return revisions;
}

void FoldNameInto(std::string_view name, std::string& folded) {
    folded.assign(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

std::string FoldedName(std::string_view name) {
    std::string folded;
    FoldNameInto(name, folded);
    return folded;
}

std::optional<TRevisionOf> RevisionOf(const TDirEntry& entry) {
    const auto [plain, stamp] = SplitRevisionName(entry.Name);
    if (entry.Kind != TEntryKind::File || plain.empty())
        return std::nullopt;
    const std::optional<TRevisionStamp> decoded = DecodeRevisionStamp(stamp);
    if (!decoded)
        return std::nullopt;
    return TRevisionOf{plain, decoded->Time, decoded->Sequence};
}

TStampTime RevisionTime(int historyFd, std::string_view name, const TRevisionStamp& stamp) {
    struct stat st {};
    if (stamp.Sequence == 0 || stamp.Time.Second % 2 != 0 ||
        ::fstatat(historyFd, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return stamp.Time;
    TStampTime odd = stamp.Time;
    ++odd.Second;
    // Only the step's odd second differs from the stamp's own.
    return TStampClock().ToLocal(st.st_mtim.tv_sec) == odd ? odd : stamp.Time;
}

bool HoldsVersion(int historyFd, const char* revision, const struct stat& saved, int dirFd,
                  const char* file, const struct stat& st) {
    if (!S_ISREG(saved.st_mode) || saved.st_size != st.st_size)
        return false;
    return (saved.st_mtim.tv_sec == st.st_mtim.tv_sec &&
            saved.st_mtim.tv_nsec == st.st_mtim.tv_nsec) ||
           SameContentAt(historyFd, revision, dirFd, file);
}

} // namespace tarnel
