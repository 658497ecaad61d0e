#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QFile;
class QJsonObject;

namespace tarnel {

// A path as the file system holds it (bytes) and as a person reads it (UTF-8), and
// back, byte for byte: bytes that are no UTF-8 are kept in the text as characters that
// show as unreadable, so such a name can be shown, edited around and opened.
QString PathToText(std::string_view path);
std::string TextToPath(const QString& text);

// Opens file for reading by the path's bytes (QFile's own open would lose those that are
// no UTF-8). False on failure, with errno set.
bool OpenForReading(QFile& file, const QString& path);

// A path in JSON: its text under key, and where its bytes are no UTF-8 the bytes as
// well, in base64 under key + "_base64", so that a reader gets them whole.
void InsertPath(QJsonObject& object, const QString& key, std::string_view path);
QJsonObject PathObject(const QString& key, std::string_view path);
// The bytes of the path under key, as InsertPath wrote it.
std::string PathAt(const QJsonObject& object, const QString& key);

// The path with every symbolic link resolved; none where it cannot be followed.
std::optional<std::string> RealPath(const std::string& path);

} // namespace tarnel
