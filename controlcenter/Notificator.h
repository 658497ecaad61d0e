#pragma once

#include "controlcenter/Processor.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tarnel {

class TChangeNotifier;

// Keeps the controlled folders under watch and captures a folder's tree whenever
// something in it is written. Everything here runs on the main thread.
class TNotificator {
public:
    using TCaptureEvent = std::function<void(TNotificator* sender)>;

    TNotificator();
    virtual ~TNotificator();
    TNotificator(const TNotificator&) = delete;
    TNotificator& operator=(const TNotificator&) = delete;

    // Rebuilds every watch from the list and switches them on. A folder that does not
    // exist now is watched from the moment it is there. Throws the notifier's errors
    // ("Maximum of 64 items exceeded", out of kernel watches); then nothing is watched.
    void SetFolders(const std::vector<std::string>& folders);
    // Switches the watches on or off; does nothing before the first SetFolders.
    void SetActive(bool value);
    // Raises OnCapture, then captures the folder's tree; the run's error passes on.
    void CaptureFolder(const std::string& folder);

    void SetOnCapture(TCaptureEvent handler) { FOnCapture = std::move(handler); }
    // Called after every capture run, failed ones too, with what it added.
    void SetOnCaptured(
        std::function<void(const std::string& folder, const TProcessor::TCount&)> handler) {
        FOnCaptured = std::move(handler);
    }
    // Called with the error of a capture that a change started, once for each
    // different error: the watching goes on, and the next change tries again.
    void SetOnError(std::function<void(const std::string& text)> handler) {
        FOnError = std::move(handler);
    }
    // Whether a controlled folder is gone (and looked for until it is back), and the
    // handler told when one goes or comes back.
    bool Missing(const std::string& folder) const;
    void SetOnMissing(std::function<void(const std::string& folder, bool missing)> handler) {
        FOnMissing = std::move(handler);
    }

private:
    void FolderChanged(int watchIndex);

    std::unique_ptr<TProcessor> FProcessor;
    std::unique_ptr<TChangeNotifier> FNotifier;
    TCaptureEvent FOnCapture;
    std::function<void(const std::string&, const TProcessor::TCount&)> FOnCaptured;
    std::function<void(const std::string&)> FOnError;
    std::function<void(const std::string&, bool)> FOnMissing;
    std::set<std::string> FReportedErrors;
    // Folders captured once since the start: the first capture also clears what a
    // killed run left behind.
    std::set<std::string> FCleaned;
};

} // namespace tarnel
