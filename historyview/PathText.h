#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <string_view>

namespace tarnel::view {

// A path as the file system holds it (bytes) and as the window shows it.
inline std::string Encoded(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
inline QString Decoded(std::string_view path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

} // namespace tarnel::view
