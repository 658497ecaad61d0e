#pragma once

#include "service/CaptureSource.h"
#include "service/ServiceLink.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QTimer;

namespace tarnel {

class TSettingsStore;

// The capture as every program hosts it: the user's capture lock, the watch and its
// workers, the list of folders with their settings, and one stream of events. The
// Control Center's own watch is one; the service is one with a socket and systemd.
class TCaptureHost : public QObject, public TCaptureSource {
    Q_OBJECT

public:
    // lockRetry: how often a host that waits for another capturer asks for the lock.
    TCaptureHost(const TSettingsStore& settings, std::chrono::milliseconds lockRetry);
    // A running capture stops after its current file.
    ~TCaptureHost() override;

    // Follows the Control Center's list file (and the folders' settings) as they are
    // replaced, instead of a list handed in; before Start.
    void FollowListFile();
    // Takes the capture lock now, or once the capturer that holds it ends, then
    // watches the list; the errors of the list pass on when it is watched at once, and
    // are told as an event when it is watched later.
    void Start();
    // Ends the watch and hands the lock back; a running capture stops after its file.
    void Stop();
    // Started, while another capturer of the user holds the lock.
    bool Waiting() const { return FStarted && !FNotificator; }
    TNotificator* Notificator() const { return FNotificator.get(); }

    const TServiceState& State() const override { return FState; }
    std::vector<TNotificator::TProgress> Captures() const override;
    bool Busy() const override;
    // Errors pass on to the caller; the list stays taken for the watch.
    void SetList(const std::vector<TFolderEntry>& entries) override;
    void SetFolderOptions(const std::string& folder, const TFolderOptions& options) override;
    void CaptureFolder(const std::string& folder) override;
    bool StopFolder(const std::string& folder) override;

signals:
    // The lock is held by another; asked again until it is free.
    void WaitingForLock();
    // The lock is had and the watch made.
    void WatchStarted();
    // The trees are armed: the folders are watched.
    void Ready();
    // A new list, or new walk intervals of its folders.
    void ListChanged();

private:
    void TryWatch();
    void StartWatch();
    void WireEvents();
    void Emit(const TCaptureEvent& event);
    void ApplyListFile();
    void WaitUntilSettled();
    void TellProgress();

    const TSettingsStore& FSettings;
    bool FFollowsListFile = false;
    bool FStarted = false;
    TCaptureLock FCaptureLock;
    std::unique_ptr<TNotificator> FNotificator;
    std::unique_ptr<QFileSystemWatcher> FListWatcher;
    QTimer* FLockTimer = nullptr;
    QTimer* FListTimer = nullptr;
    QTimer* FProgressTimer = nullptr;
    std::vector<TFolderEntry> FEntries;
    TServiceState FState;
};

} // namespace tarnel
