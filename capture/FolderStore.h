#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <unordered_map>
#include <vector>

namespace tarnel {

// One line of the folder list: a folder path (the bytes the file system uses) and its
// state, 0 for controlled; any other value is kept as read and counts as not controlled.
struct TFolderEntry {
    QByteArray Path;
    int State = 0;

    bool Controlled() const { return State == 0; }
    bool operator==(const TFolderEntry&) const = default;
};

// The order of the list: paths compared by the user's locale, case-sensitive.
bool FolderPathLess(const QByteArray& left, const QByteArray& right);

// The lines of folders.dat, in file order. A line is split at its last "=" when
// what follows is a whole number; a line without one is a not-controlled entry named
// by the whole line. Blank lines are skipped; the text ends at a zero byte. A line that
// names no folder (no absolute path, control characters in it, a folder named before)
// is passed by and counted in passedBy.
std::vector<TFolderEntry> ParseFolders(const QByteArray& text, int* passedBy = nullptr);
// "path=state" and CR LF for every entry, in the given order.
QByteArray FormatFolders(const std::vector<TFolderEntry>& entries);

// The controlled folders of a list, to find the one that holds a path: the folders
// above the path are looked up, so a long list costs no more than a short one.
class TControlledFolders {
public:
    explicit TControlledFolders(const std::vector<TFolderEntry>& entries);
    // The first controlled folder of the list above path, or an empty path.
    QByteArray Outer(const QByteArray& path) const;

private:
    std::vector<QByteArray> FPaths; // in list order
    // By path without a trailing "/": its place in the list.
    std::unordered_map<std::string, std::size_t> FPlaces;
};

// The user's data folder of the Control Center, ending in "/"; made when missing.
QString GetDataFolder();
// The folder list of the Control Center, folders.dat in the data folder.
QString FoldersFilePath();
// The entries of the file, or none when it is missing or cannot be read.
std::vector<TFolderEntry> ReadFoldersFile(const QString& fileName, int* passedBy = nullptr);
// Replaces the file whole; on any failure the old file stays and EInOutError is thrown.
void WriteFoldersFile(const QString& fileName, const std::vector<TFolderEntry>& entries);

} // namespace tarnel
