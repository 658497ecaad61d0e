#pragma once

#include "capture/Notificator.h"

#include <QJsonObject>

#include <optional>
#include <string>
#include <vector>

namespace tarnel {

// One thing the capture tells, as its host hands it to a window and the service sends
// it over its socket, where the window's client takes it back.
struct TCaptureEvent {
    // CaptureFailed: a capture of the folder could not keep all it should; a state of
    // the folder until a capture of it succeeds (its Captured comes first).
    enum class TKind {
        Capture,
        Captured,
        Missing,
        Error,
        WatchError,
        RealPath,
        Progress,
        CaptureFailed
    };
    // A folder missing or back, and the walk interval it is watched with now.
    struct TMissingNote {
        std::string Folder;
        bool Missing = false;
        int WalkIntervalS = 0;
    };

    explicit TCaptureEvent(TKind kind = TKind::Capture) : Kind(kind) {}
    // The event with text as its Text.
    static TCaptureEvent Told(TKind kind, std::string text);

    TKind Kind;
    std::string Folder;                            // Captured, WatchError, RealPath, CaptureFailed
    std::string Text;                              // Error, WatchError, CaptureFailed
    std::string Real;                              // RealPath
    THistoryAmount Saved;                          // Captured
    int WalkIntervalS = 0;                         // WatchError
    std::vector<TMissingNote> News;                // Missing
    std::vector<TNotificator::TProgress> Captures; // Progress

    // One line of the service's socket: {"event": kind, ...}.
    QJsonObject ToJson() const;
    // None for a line that is no event of these (a "hello", an answer).
    static std::optional<TCaptureEvent> FromJson(const QJsonObject& json);
};

// One capture's progress in JSON, and back.
QJsonObject ProgressJson(const TNotificator::TProgress& running);
TNotificator::TProgress ProgressOf(const QJsonObject& json);

} // namespace tarnel
