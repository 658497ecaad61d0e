#pragma once

#include "history/FolderTimeline.h"

#include <memory>

class QProcess;
#include <optional>
#include <string>

namespace tarnel {

// A folder as it was at a moment, mounted read-only for the desktop's programs (by
// `tarnel-history mount --at`, a child process) in a folder of the user's runtime
// folder, and unmounted when this goes, or when the program ends. The program that
// serves it is handed in by the caller (tarnel-history, found by FindProgram).
// A mount whose process was killed stays behind, dead ("not connected"): nothing can be
// read there, and it is not even a folder until it is unmounted.
bool DeadMountAt(const std::string& point);
// Unmounts a dead mount at point; true when there was one and it is gone.
bool ClearDeadMount(const std::string& point);

class TMomentMount {
public:
    // Why this user cannot mount a FUSE file system here (no FUSE device, no
    // fusermount3); none when one can.
    static std::optional<std::string> WhyNoFuse();
    // Why no moment can be mounted here: the above, or no program (empty) to serve it.
    static std::optional<std::string> WhyNot(const std::string& program);
    // EInOutError, saying why, when the mount cannot be made.
    static std::unique_ptr<TMomentMount> Mount(const std::string& program,
                                               const std::string& folder, TMoment moment);
    ~TMomentMount();
    TMomentMount(const TMomentMount&) = delete;
    TMomentMount& operator=(const TMomentMount&) = delete;

    // Where the tree of the moment is.
    const std::string& Point() const { return FPoint; }

private:
    TMomentMount(std::string point, std::unique_ptr<QProcess> process);
    std::string FPoint;
    std::unique_ptr<QProcess> FProcess; // serves the mount
};

} // namespace tarnel
