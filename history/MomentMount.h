#pragma once

#include "history/FolderTimeline.h"

#include <memory>
#include <optional>
#include <string>

namespace tarnel {

// A folder as it was at a moment, mounted read-only for the desktop's programs (by
// `tarnel-history mount --at`) in a folder of the user's runtime folder, and unmounted
// when this goes.
class TMomentMount {
public:
    // Why no moment can be mounted here (no FUSE device, no fusermount3, no
    // tarnel-history); none when one can.
    static std::optional<std::string> WhyNot();
    // EInOutError, saying why, when the mount cannot be made.
    static std::unique_ptr<TMomentMount> Mount(const std::string& folder, TMoment moment);
    ~TMomentMount();
    TMomentMount(const TMomentMount&) = delete;
    TMomentMount& operator=(const TMomentMount&) = delete;

    // Where the tree of the moment is.
    const std::string& Point() const { return FPoint; }

private:
    explicit TMomentMount(std::string point) : FPoint(std::move(point)) {}
    std::string FPoint;
};

} // namespace tarnel
