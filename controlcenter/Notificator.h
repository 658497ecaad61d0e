#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnel {

class TChangeNotifier;
class TProcessor;

// Keeps the controlled folders under watch and captures a folder's tree whenever
// something in it is written. Everything here runs on the main thread.
class TNotificator {
public:
    using TCaptureEvent = std::function<void(TNotificator* sender)>;

    TNotificator();
    virtual ~TNotificator();
    TNotificator(const TNotificator&) = delete;
    TNotificator& operator=(const TNotificator&) = delete;

    // Rebuilds every watch from the list and switches them on. Folders that do not
    // exist now are passed over. Throws the notifier's errors ("Maximum of 64 items
    // exceeded", a folder gone at switch-on ...); then nothing is watched.
    void SetFolders(const std::vector<std::string>& folders);
    // Switches the watches on or off; does nothing before the first SetFolders.
    void SetActive(bool value);
    // Raises OnCapture, then captures the folder's tree; the run's error passes on.
    void CaptureFolder(const std::string& folder);

    void SetOnCapture(TCaptureEvent handler) { FOnCapture = std::move(handler); }

private:
    void FolderChanged(int watchIndex);

    std::unique_ptr<TProcessor> FProcessor;
    std::unique_ptr<TChangeNotifier> FNotifier;
    TCaptureEvent FOnCapture;
};

} // namespace tarnel
