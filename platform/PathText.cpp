#include "platform/PathText.h"

#include <QByteArray>
#include <QFile>
#include <QJsonObject>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace tarnel {

namespace {

QByteArrayView BytesOf(std::string_view path) {
    return {path.data(), static_cast<qsizetype>(path.size())};
}

QString Base64Key(const QString& key) {
    return key + QStringLiteral("_base64");
}

// Bytes that are no UTF-8 become the low surrogates U+DC80..U+DCFF, one each, which no
// UTF-8 text holds alone: the text shows them as unreadable characters, and TextToPath
// gives the same bytes back.
constexpr char16_t KEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at the start of bytes; 0 when there is none.
std::size_t SequenceLength(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto follows = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
        return i < bytes.size() && at(i) >= low && at(i) <= high;
    };
    const unsigned lead = at(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return follows(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const bool second = lead == 0xE0   ? follows(1, 0xA0)
                            : lead == 0xED ? follows(1, 0x80, 0x9F)
                                           : follows(1);
        return second && follows(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const bool second = lead == 0xF0   ? follows(1, 0x90)
                            : lead == 0xF4 ? follows(1, 0x80, 0x8F)
                                           : follows(1);
        return second && follows(2) && follows(3) ? 4 : 0;
    }
    return 0;
}

bool IsEscapedByte(const QString& text, qsizetype i) {
    const char16_t unit = text[i].unicode();
    return unit >= KEscapeBase + 0x80 && unit <= KEscapeBase + 0xFF &&
           (i == 0 || !text[i - 1].isHighSurrogate());
}

} // namespace

QString PathToText(std::string_view path) {
    if (BytesOf(path).isValidUtf8())
        return QString::fromUtf8(BytesOf(path));
    QString text;
    text.reserve(static_cast<qsizetype>(path.size()));
    std::size_t valid = 0; // where the run of valid sequences began
    for (std::size_t i = 0; i < path.size();) {
        if (const std::size_t length = SequenceLength(path.substr(i)); length != 0) {
            i += length;
            continue;
        }
        text += QString::fromUtf8(BytesOf(path.substr(valid, i - valid)));
        text += QChar(static_cast<char16_t>(KEscapeBase + static_cast<unsigned char>(path[i])));
        valid = ++i;
    }
    return text + QString::fromUtf8(BytesOf(path.substr(valid)));
}

std::string TextToPath(const QString& text) {
    std::string path;
    qsizetype valid = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsEscapedByte(text, i))
            continue;
        path += QStringView(text).mid(valid, i - valid).toUtf8().toStdString();
        path += static_cast<char>(text[i].unicode() - KEscapeBase);
        valid = i + 1;
    }
    return path + QStringView(text).mid(valid).toUtf8().toStdString();
}

bool OpenForReading(QFile& file, const QString& path) {
    const int fd = ::open(TextToPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    errno = EIO;
    return false;
}

void InsertPath(QJsonObject& object, const QString& key, std::string_view path) {
    const QByteArrayView bytes = BytesOf(path);
    if (bytes.isValidUtf8()) {
        object.insert(key, QString::fromUtf8(bytes));
        return;
    }
    object.insert(key, QString::fromUtf8(bytes)); // readable, with its unreadable bytes marked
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
