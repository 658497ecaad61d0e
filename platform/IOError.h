#pragma once

#include <stdexcept>

namespace tarnel {

// The I/O error of the file layer: carries the errno value and a short text
// that users of the programs see, by default the system's own ("No such file or
// directory", "Permission denied" ...).
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int errorCode);
    // With a text of the caller's own that says more than the code.
    EInOutError(int errorCode, const std::string& text);
    int ErrorCode() const noexcept { return FErrorCode; }

    static std::string TextFor(int errorCode);

private:
    int FErrorCode;
};

// Throws EInOutError for the current errno.
[[noreturn]] void ThrowLastError();

} // namespace tarnel
