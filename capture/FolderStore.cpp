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

namespace tarnel {

namespace {

// Optional sign, then decimal digits that fit an int.
std::optional<int> WholeNumber(const QByteArray& text) {
    const qsizetype digits = text.startsWith('-') || text.startsWith('+') ? 1 : 0;
    if (text.size() == digits)
        return std::nullopt;
    for (qsizetype i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

TFolderEntry ParseLine(const QByteArray& line) {
    const qsizetype eq = line.lastIndexOf('=');
    if (eq >= 0)
        if (const std::optional<int> state = WholeNumber(line.mid(eq + 1)))
            return {line.left(eq), *state};
    return {line, 1};
}

} // namespace

bool FolderPathLess(const QByteArray& left, const QByteArray& right) {
    return std::strcoll(left.constData(), right.constData()) < 0;
}

std::vector<TFolderEntry> ParseFolders(const QByteArray& text) {
    std::vector<TFolderEntry> entries;
    const QByteArray content = text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'));
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = start;
        while (end < content.size() && content[end] != '\r' && content[end] != '\n')
            ++end;
        const QByteArray line = content.mid(start, end - start);
        if (!line.trimmed().isEmpty())
            entries.push_back(ParseLine(line));
        start = end + (content.mid(end, 2) == "\r\n" ? 2 : 1);
    }
    return entries;
}

QByteArray FormatFolders(const std::vector<TFolderEntry>& entries) {
    QByteArray text;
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

std::vector<TFolderEntry> ReadFoldersFile(const QString& fileName) {
    const std::optional<std::string> text =
        ReadRegularFile(QFile::encodeName(fileName).toStdString());
    return text ? ParseFolders(QByteArray::fromStdString(*text)) : std::vector<TFolderEntry>{};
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
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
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
