#pragma once

#include <stdexcept>
#include <string>

namespace tarnel {

// An error of the change notifier; its text is shown to the user as it stands.
class ENotifierError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of an error about one folder: the message, a colon, a line break, the path.
inline std::string NotifierErrorText(const std::string& message, const std::string& path) {
    return message + ":\n" + path;
}

} // namespace tarnel
