#pragma once

#include "history/HistoryTree.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace tarnel {

// The mount could not be made: no FUSE device, a mount point that is no empty folder
// or is in use.
class EMountError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TMountOptions {
    bool Foreground = false;
    std::optional<TMoment> Only; // one moment's tree at the root
};

// Shows the history tree read-only at the mount point until it is unmounted
// (fusermount3 -u), or SIGINT or SIGTERM comes. Unless in the foreground, it returns
// in a child of its own once the mount stands, and the caller goes on with it.
// EMountError, its text in the user's language, when the mount cannot be made.
void ServeHistory(THistoryTree& tree, const std::string& mountPoint, const TMountOptions& options);

} // namespace tarnel
