#pragma once

#include "capture/FolderOptions.h"
#include "capture/FolderStore.h"
#include "service/CaptureEvent.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnel {

struct TServiceState;

// Whatever captures for a window: a host of the window's own, or the capture service
// it shows. The window takes the one as the other.
class TCaptureSource {
public:
    virtual ~TCaptureSource() = default;

    // Each event as the capture tells it, on the thread that made this.
    std::function<void(const TCaptureEvent& event)> OnEvent;
    // The whole state anew (a service's new hello); a host tells its state by events.
    std::function<void()> OnState;

    virtual const TServiceState& State() const = 0;
    virtual std::vector<TNotificator::TProgress> Captures() const = 0;
    virtual bool Busy() const = 0;
    // The window's list, just saved, with each folder's settings, and a folder added
    // to it: a host watches and captures them at once; a service reads the saved list
    // and settings itself, and these do nothing.
    virtual void SetList(const std::vector<TFolderEntry>& entries) = 0;
    virtual void SetFolderOptions(const std::string& folder, const TFolderOptions& options) = 0;
    virtual void CaptureFolder(const std::string& folder) = 0;
    // Ends the captures of the folder and below, before its history is removed; false
    // when that was not confirmed.
    virtual bool StopFolder(const std::string& folder) = 0;
};

} // namespace tarnel
