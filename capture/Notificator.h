#pragma once

#include "capture/FolderOptions.h"
#include "capture/Processor.h"
#include "capture/RemovedHistories.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class QObject;
class QThread;

namespace tarnel {

class TChangeNotifier;
class TSettingsStore;
struct TFolderEntry;
class TPeriodicWalks;

// Keeps the controlled folders under watch and captures what changed in a folder's
// tree whenever something in it is written. Threads share the work, so the window
// answers whatever the trees' size: the watch (arming a large tree takes a while) runs
// on a thread of its own; captures run on KWorkers workers, one at a time for each
// folder, in the order their changes came; every handler is called on the thread that
// made this object.
class TNotificator {
public:
    using TCaptureEvent = std::function<void(TNotificator* sender)>;

    // The capture that runs now.
    struct TProgress {
        std::string Folder;
        std::size_t Checked = 0; // files looked at so far
        // The files the folder's last whole walk looked at, for a walk whole again;
        // 0 when not known (a first walk, or a capture of a few folders).
        std::size_t Total = 0;
        std::uint64_t Copied = 0; // bytes copied so far
        std::chrono::steady_clock::time_point Since;
    };

    TNotificator();
    // A running capture stops after the file it is on; what was copied is placed.
    virtual ~TNotificator();
    TNotificator(const TNotificator&) = delete;
    TNotificator& operator=(const TNotificator&) = delete;

    // Watches the folders of the list and switches the watch on, off this thread. A
    // folder new to the list is captured whole once it is armed, so nothing written
    // before is missed; one that stays keeps its watch and is not walked again; what
    // was gathered for one that leaves is still captured.
    // A folder that does not exist now is watched from the moment it is there. Throws
    // ENotifierError "Maximum of 64 items exceeded" at once for more than 64 folders
    // that exist (and nothing is watched); a folder that cannot be armed (refused,
    // out of kernel watches) reaches OnWatchError and the others are watched.
    void SetFolders(const std::vector<std::string>& folders);
    // Switches the watches on or off; does nothing before the first SetFolders.
    void SetActive(bool value);
    // Whether the watch has done what it was last asked (the trees are armed).
    bool Settled() const;
    // What the user chose for a folder; captures and clean-ups that start later use it.
    // A folder whose rule thins revisions is cleaned up after a capture, at most once
    // an hour, on the worker.
    void SetOptions(const std::string& folder, const TFolderOptions& options);
    static constexpr int KThinningIntervalS = 3600;
    // Whether the folder's tree is also walked whole at an interval, and how often: it
    // is on a file system whose changes may raise no event here (a network share), or
    // it cannot be watched. 0 when it is not.
    int WalkIntervalOf(const std::string& folder) const;
    // Queues a capture of the folder's whole tree (the Add command). Its errors reach
    // OnError every time, not once.
    void CaptureFolder(const std::string& folder);
    // Ends the captures of the folder and of the folders below it: queued ones are
    // dropped, a running one stops after its current file and is waited for, and
    // changes reported later are dropped until the folder is set again. For a
    // command that removes the folder's history.
    void StopFolder(const std::string& folder);
    // A folder whose capture could not save everything (a full disk, no history
    // folder) is captured again at the next change in its tree, and after this long
    // at the latest.
    static constexpr int KRetryS = 60;

    // Called when a capture starts.
    void SetOnCapture(TCaptureEvent handler) { FOnCapture = std::move(handler); }
    // Called after every capture run, failed ones too, with what it added.
    void SetOnCaptured(
        std::function<void(const std::string& folder, const TProcessor::TCount&)> handler) {
        FOnCaptured = std::move(handler);
    }
    // Called with the error of a capture that a change started, once for each
    // different error: the watching goes on, and the next change tries again. Where
    // OnCaptureFailed is set, only a capture asked for (CaptureFolder) tells it here.
    void SetOnError(std::function<void(const std::string& text)> handler) {
        FOnError = std::move(handler);
    }
    // Called after every capture of the folder that could not keep all it should (a
    // full disk, a folder it may not write), with why: a state of the folder until a
    // capture of it succeeds, after the OnCaptured of the same run.
    void SetOnCaptureFailed(
        std::function<void(const std::string& folder, const std::string& text)> handler) {
        FOnCaptureFailed = std::move(handler);
    }
    // Called with the error that keeps a folder from being watched; with an empty
    // folder when it keeps every folder from being watched.
    void SetOnWatchError(
        std::function<void(const std::string& folder, const std::string& text)> handler) {
        FOnWatchError = std::move(handler);
    }
    // Called when a folder is armed under a real path other than its own (a link).
    void
    SetOnRealPath(std::function<void(const std::string& folder, const std::string& real)> handler) {
        FOnRealPath = std::move(handler);
    }
    // Whether a controlled folder is gone (and looked for until it is back), and the
    // handler told when one goes or comes back.
    bool Missing(const std::string& folder) const;
    // Several at once, in the order they came.
    using TMissingNews = std::vector<std::pair<std::string, bool>>;
    void SetOnMissing(std::function<void(const TMissingNews& news)> handler) {
        FOnMissing = std::move(handler);
    }

    // The capture running now (the one running longest, when two run), if any.
    std::optional<TProgress> Running() const;
    // Every capture running now, the longest running first.
    std::vector<TProgress> Captures() const;
    // Whether a capture runs or waits.
    bool Busy() const;
    // The processor of the first worker, for its seams (set them before the first
    // capture): every worker's processor takes them at the start of each capture.
    TProcessor& Processor() { return FSeams; }
    // Captures that run side by side, each of another folder: a long walk of one
    // folder keeps no save in another waiting. Trees walked whole again (after lost
    // events, or a folder back) take all of them but one, which is kept for saves and
    // for the first walk of a folder new to the list.
    static constexpr int KWorkers = 3;

private:
    struct TJob {
        std::string Folder;
        std::string Root; // the real path its changes are in; Folder when empty
        TChangeSet Changes;
        bool Direct = false;
        bool HandedOver = false; // gathered for a folder no longer watched
        const std::string& RootPath() const { return Root.empty() ? Folder : Root; }
    };
    // What a failed capture left to do, and when it is tried again at the latest.
    struct TRetry {
        TJob Job;
        std::chrono::steady_clock::time_point Due;
    };
    void FolderChanged(int watchIndex, const TChangeSet& changes);
    void OnWatch(std::function<void()> call);
    void WatchFailed(const std::string& folder, const std::string& text, int generation);
    TJob JobOf(int watchIndex, TChangeSet changes) const;
    void HandOver();
    void MakeNotifier();
    void TellWatchState(int index);
    void TellRealPath(int index);
    void Queue(TJob job);
    // One worker: its own processor, what it runs, and whether to stop it.
    struct TWorker {
        TProcessor Processor;
        std::optional<TProgress> Running; // guarded by FLock
        bool Rewalk = false;              // Running walks a tree whole again (FLock)
        std::string Root;                 // where the running capture's changes are (FLock)
        TChangeSet Arrived;               // for it to take in as it runs (FLock)
        std::atomic<bool> Cancel = false;
        std::jthread Thread;
    };
    bool TakeJob(const std::stop_token& stop, TWorker& worker, TJob& job);
    bool JoinRunning(TJob& job);
    void RequeueArrived(TWorker& worker, const TJob& job);
    bool FolderRunning(const std::string& folder) const;
    bool MayStart(const TJob& job) const;
    bool Rewalk(const TJob& job) const;
    void Work(const std::stop_token& stop, TWorker& worker);
    void Run(TWorker& worker, TJob& job);
    void Retry(const TWorker& worker, const TJob& job, const std::set<std::string>& failed);
    void TellDropped();
    void TellMissing(const std::string& folder, bool missing);
    void WalkIfNetwork(const std::string& folder);
    // Thins the folder at most once an hour; the history folders left alone as their
    // pins cannot be read whole.
    bool ThinsNow(const std::string& folder);
    void Post(std::function<void()> call);
    int CheckIntervalOf(const std::string& folder) const;

    std::unique_ptr<QObject> FContext; // receives what the other threads post
    std::unique_ptr<TPeriodicWalks> FWalks;
    TProcessor FSeams;
    TRemovedHistories FRemovedHistories; // before the threads that use it
    // The watch thread, its receiver, and the notifier that lives there.
    std::unique_ptr<QThread> FWatchThread;
    QObject* FWatchContext = nullptr;
    std::unique_ptr<TChangeNotifier> FNotifier;
    std::atomic<int> FGeneration = 0;
    int FArmGeneration = 0; // of the list being armed (on the watch thread)
    std::atomic<int> FUnsettled = 0;
    std::set<std::string> FMissing;                 // guarded by FLock
    std::map<std::string, TFolderOptions> FOptions; // guarded by FLock
    // When each folder was last thinned (guarded by FLock).
    std::map<std::string, std::chrono::steady_clock::time_point> FThinned;
    TCaptureEvent FOnCapture;
    std::function<void(const std::string&, const TProcessor::TCount&)> FOnCaptured;
    std::function<void(const std::string&)> FOnError;
    std::function<void(const TMissingNews&)> FOnMissing;
    TMissingNews FMissingNews; // guarded by FLock
    std::function<void(const std::string&, const std::string&)> FOnWatchError;
    std::function<void(const std::string&, const std::string&)> FOnCaptureFailed;
    std::function<void(const std::string&, const std::string&)> FOnRealPath;
    std::set<std::string> FReportedErrors;

    mutable std::mutex FLock;
    std::condition_variable_any FQueued;
    std::deque<TJob> FJobs;
    std::map<std::string, TRetry> FRetries;        // by folder
    std::set<std::string> FFolders;                // the folders the watch was last given
    std::set<std::string> FStopped;                // and those stopped since
    std::set<std::string> FUnwalked;               // listed and not yet walked whole since
    std::map<std::string, std::size_t> FWalkFiles; // files in its last whole walk
    std::condition_variable_any FRunEnded;
    std::set<std::string> FInterrupted; // captures the exit stopped (guarded by FLock)
    std::atomic<bool> FStopping = false;
    // Folders captured once since the start (guarded by FLock): the first capture also
    // clears what a killed run left behind.
    std::set<std::string> FCleaned;
    std::array<std::unique_ptr<TWorker>, KWorkers> FWorkers; // last: they use the rest
};

// Gives the watch the stored options of every folder of the list; the controlled
// folders, in list order, for SetFolders.
std::vector<std::string> SetListOptions(TNotificator& notificator, const TSettingsStore& settings,
                                        const std::vector<TFolderEntry>& entries);

} // namespace tarnel
