#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QJsonObject;

namespace tarnel {

// A path as the file system holds it (bytes) and as a person reads it (the locale's
// decoding), and back.
QString PathToText(std::string_view path);
std::string TextToPath(const QString& text);

// A path in JSON: its text under key, and where its bytes are no UTF-8 the bytes as
// well, in base64 under key + "_base64", so that a reader gets them whole.
void InsertPath(QJsonObject& object, const QString& key, std::string_view path);
QJsonObject PathObject(const QString& key, std::string_view path);
// The bytes of the path under key, as InsertPath wrote it.
std::string PathAt(const QJsonObject& object, const QString& key);

// The path with every symbolic link resolved; none where it cannot be followed.
std::optional<std::string> RealPath(const std::string& path);

} // namespace tarnel
