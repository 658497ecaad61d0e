#include "platform/IOError.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace tarnel {

std::string EInOutError::TextFor(int errorCode) {
    // The system's own words, in the user's language where the C library has it.
    char buffer[256];
    return ::strerror_r(errorCode, buffer, sizeof buffer);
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
