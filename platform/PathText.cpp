#include "platform/PathText.h"

#include <QByteArray>
#include <QFile>
#include <QJsonObject>

#include <cstdlib>
#include <memory>

namespace tarnel {

namespace {

QByteArrayView BytesOf(std::string_view path) {
    return {path.data(), static_cast<qsizetype>(path.size())};
}

QString Base64Key(const QString& key) {
    return key + QStringLiteral("_base64");
}

} // namespace

QString PathToText(std::string_view path) {
    return QFile::decodeName(BytesOf(path).toByteArray());
}

std::string TextToPath(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

void InsertPath(QJsonObject& object, const QString& key, std::string_view path) {
    const QByteArrayView bytes = BytesOf(path);
    if (bytes.isValidUtf8()) {
        object.insert(key, QString::fromUtf8(bytes));
        return;
    }
    object.insert(key, PathToText(path));
    object.insert(Base64Key(key), QString::fromLatin1(bytes.toByteArray().toBase64()));
}

QJsonObject PathObject(const QString& key, std::string_view path) {
    QJsonObject object;
    InsertPath(object, key, path);
    return object;
}

std::string PathAt(const QJsonObject& object, const QString& key) {
    if (const auto bytes = object.constFind(Base64Key(key)); bytes != object.constEnd())
        return QByteArray::fromBase64(bytes->toString().toLatin1()).toStdString();
    return object.value(key).toString().toUtf8().toStdString();
}

std::optional<std::string> RealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real)
        return std::nullopt;
    return std::string(real.get());
}

} // namespace tarnel
