#include "capture/FolderStore.h"

#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>

namespace tarnel {

namespace {

// Optional sign, then decimal digits that fit an int.
std::optional<int> WholeNumber(const QByteArray& text) {
    const qsizetype digits = text.startsWith('-') || text.startsWith('+') ? 1 : 0;
    // True for empty text and for a lone sign, neither of which has a digit.
    if (text.size() == digits)
        return std::nullopt;
    for (qsizetype i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    // Only digits get this far, so toInt fails only on range: 2147483648 gives nullopt.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

TFolderEntry ParseLine(const QByteArray& line) {
    // The last equals sign splits the line, since a path may hold others: "/a=b=0" is "/a=b" with
    // state 0, while "/a=b" has no number at its end and is a path with state 1.
    const qsizetype eq = line.lastIndexOf('=');
    if (eq >= 0)
        if (const std::optional<int> state = WholeNumber(line.mid(eq + 1)))
            return {line.left(eq), *state};
    return {line, 1};
}

// An absolute path of printable bytes (any that are no UTF-8 among them).
bool NamesAFolder(const QByteArray& path) {
    return path.startsWith('/') && std::none_of(path.begin(), path.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20 || c == '\x7f';
           });
}

} // namespace

bool FolderPathLess(const QByteArray& left, const QByteArray& right) {
    // The order follows the collation of the current locale, not the byte values.
    return std::strcoll(left.constData(), right.constData()) < 0;
}

std::vector<TFolderEntry> ParseFolders(const QByteArray& text, int* passedBy) {
    std::vector<TFolderEntry> entries;
    std::set<QByteArray> named;
    int junk = 0;
    const QByteArray content = text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'));
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = start;
        while (end < content.size() && content[end] != '\r' && content[end] != '\n')
            ++end;
        const QByteArray line = content.mid(start, end - start);
        if (!line.trimmed().isEmpty()) {
            TFolderEntry entry = ParseLine(line);
            if (NamesAFolder(entry.Path) && named.insert(entry.Path).second)
                entries.push_back(std::move(entry));
            else
                ++junk;
        }
        start = end + (content.mid(end, 2) == "\r\n" ? 2 : 1);
    }
    if (passedBy != nullptr)
        *passedBy = junk;
    return entries;
}

QByteArray FormatFolders(const std::vector<TFolderEntry>& entries) {
    QByteArray text;
    // The state is written even when it is 1, so that the path "/a=5" becomes "/a=5=1" and reads
    // back whole.
    for (const TFolderEntry& entry : entries)
        text += entry.Path + '=' + QByteArray::number(entry.State) + "\r\n";
    return text;
}

QString GetDataFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Kestrelow Software/Tarnel/");
    // A failure shows up when the file is read or written.
    QDir().mkpath(folder);
    return folder;
}

QString FoldersFilePath() {
    return GetDataFolder() + QStringLiteral("folders.dat");
}

std::vector<TFolderEntry> ReadFoldersFile(const QString& fileName, int* passedBy) {
    const std::optional<std::string> text =
        ReadRegularFile(QFile::encodeName(fileName).toStdString());
    if (passedBy != nullptr)
        *passedBy = 0;
    return text ? ParseFolders(QByteArray::fromStdString(*text), passedBy)
                : std::vector<TFolderEntry>{};
}

void WriteFoldersFile(const QString& fileName, const std::vector<TFolderEntry>& entries) {
    const QByteArray text = FormatFolders(entries);
    WriteWholeFile(QFile::encodeName(fileName).toStdString(),
                   std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

TControlledFolders::TControlledFolders(const std::vector<TFolderEntry>& entries) {
    for (const TFolderEntry& entry : entries) {
        if (!entry.Controlled())
            continue;
        std::string path = entry.Path.toStdString();
        // The size check keeps the root folder "/" from becoming empty.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        // The size before push_back is the index this entry is about to get, so the two lines must
        // stay in this order.
        FPlaces.emplace(std::move(path), FPaths.size());
        FPaths.push_back(entry.Path);
    }
}

QByteArray TControlledFolders::Outer(const QByteArray& path) const {
    std::optional<std::size_t> first;
    for (const std::string_view above : FoldersAbove({path.constData(), std::size_t(path.size())}))
        if (const auto it = FPlaces.find(std::string(above)); it != FPlaces.end())
            first = std::min(first.value_or(it->second), it->second);
    return first ? FPaths[*first] : QByteArray();
}

} // namespace tarnel
