/*
 * Turns errno values into exceptions whose translated text groups related codes under one message.
 */
#include "platform/IOError.h"

#include <QCoreApplication>

#include <cerrno>
#include <string>

namespace tarnel {

namespace {

std::string Text(const char* text) {
    // The context must match the one in the QT_TRANSLATE_NOOP marks below, or the translation is
    // not found.
    return QCoreApplication::translate("EInOutError", text).toStdString();
}

} // namespace

std::string EInOutError::TextFor(int errorCode) {
    switch (errorCode) {
    case ENOENT:
        return Text(QT_TRANSLATE_NOOP("EInOutError", "File not found"));
    case ENOTDIR:
    case ENAMETOOLONG:
        return Text(QT_TRANSLATE_NOOP("EInOutError", "Invalid filename"));
    case EMFILE:
    case ENFILE:
        return Text(QT_TRANSLATE_NOOP("EInOutError", "Too many open files"));
    case EACCES:
    case EPERM:
    case EROFS:
        return Text(QT_TRANSLATE_NOOP("EInOutError", "File access denied"));
    default:
        // Other codes keep their number in the text, so 28 reads "I/O error 28".
        return QCoreApplication::translate("EInOutError", "I/O error %1")
            .arg(errorCode)
            .toStdString();
    }
}

EInOutError::EInOutError(int errorCode)
    : std::runtime_error(TextFor(errorCode)), FErrorCode(errorCode) {}

EInOutError::EInOutError(int errorCode, const std::string& text)
    : std::runtime_error(text), FErrorCode(errorCode) {}

void ThrowLastError() {
    // Call this right after the failed call, since another library call in between may change
    // errno.
    throw EInOutError(errno);
}

} // namespace tarnel
