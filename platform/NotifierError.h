#pragma once

#include <stdexcept>

namespace tarnel {

// An error of the change notifier; its text is shown to the user as it stands.
class ENotifierError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tarnel
