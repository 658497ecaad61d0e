#include "platform/IOError.h"

#include <cerrno>
#include <string>

namespace tarnel {

std::string EInOutError::TextFor(int errorCode) {
    switch (errorCode) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}

EInOutError::EInOutError(int errorCode)
    : std::runtime_error(TextFor(errorCode)), FErrorCode(errorCode) {}

void ThrowLastError() {
    throw EInOutError(errno);
}

} // namespace tarnel
