#include "capture/Notificator.h"

#include "capture/CaptureLog.h"
#include "capture/CaptureRun.h"
#include "capture/ChangeNotifier.h"
#include "capture/FolderStore.h"
#include "capture/PeriodicWalks.h"
#include "platform/FileOps.h"
#include "platform/FileSystemKind.h"
#include "platform/Path.h"
#include "platform/ThreadOrder.h"
#include "revstore/History.h"
#include "revstore/Pins.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <unistd.h>

namespace tarnel {

Q_LOGGING_CATEGORY(KCaptureLog, "tarnel.capture")

TNotificator::TNotificator()
    : FContext(std::make_unique<QObject>()), FWatchThread(std::make_unique<QThread>()),
      FWatchContext(new QObject) {
    FWalks = std::make_unique<TPeriodicWalks>([this](const std::string& folder) {
        TJob job;
        job.Folder = folder;
        job.Changes.Whole = true;
        Queue(std::move(job));
    });
    for (auto& worker : FWorkers) {
        worker = std::make_unique<TWorker>();
        worker->Thread = std::jthread(
            [this, &worker = *worker](const std::stop_token& stop) { Work(stop, worker); });
    }
    FWatchContext->moveToThread(FWatchThread.get());
    // The notifier and the receiver go with their thread, on that thread.
    // Qt's wait for the thread is no order ThreadSanitizer sees: the release tells it.
    QObject::connect(FWatchThread.get(), &QThread::finished, FWatchContext, [this] {
        FNotifier.reset();
        Released(FContext.get());
    });
    QObject::connect(FWatchThread.get(), &QThread::finished, FWatchContext, &QObject::deleteLater);
    FWatchThread->start();
}

TNotificator::~TNotificator() {
    FStopping = true;
    for (auto& worker : FWorkers)
        worker->Thread.request_stop();
    for (auto& worker : FWorkers)
        worker->Thread.join();
    TellDropped();
    FWatchThread->quit();
    FWatchThread->wait();
    Acquired(FContext.get());
}

// Exit never drops changes in silence: it names the folders whose changes it leaves
// uncaptured. Every tree is walked whole when the watch starts again, which finds them.
void TNotificator::TellDropped() {
    std::set<std::string> dropped;
    for (const TJob& job : FJobs)
        dropped.insert(job.Folder);
    // A retry of folders removed since (rm -r while they were captured) leaves nothing.
    for (const auto& [folder, retry] : FRetries)
        if (std::any_of(retry.Job.Changes.Folders.begin(), retry.Job.Changes.Folders.end(),
                        [](const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }))
            dropped.insert(folder);
    // A capture stopped before its end may have kept all there was; it is said so.
    for (const std::string& folder : FInterrupted)
        if (!dropped.contains(folder))
            qCWarning(KCaptureLog).noquote()
                << "exit ended the capture in" << QFile::decodeName(folder.c_str())
                << "before it was through - what it did not reach is looked at when the watch "
                   "starts again";
    PostOrdered(
        FWatchContext,
        [this, &dropped] {
            if (!FNotifier)
                return;
            for (const int index : FNotifier->PendingIndexes())
                dropped.insert(FNotifier->Folder(index));
        },
        Qt::BlockingQueuedConnection);
    for (const std::string& folder : dropped)
        qCWarning(KCaptureLog).noquote()
            << "exit leaves changes uncaptured in" << QFile::decodeName(folder.c_str())
            << "- they are captured when the watch starts again";
}

void TNotificator::OnWatch(std::function<void()> call) {
    ++FUnsettled;
    PostOrdered(FWatchContext, [this, call = std::move(call)] {
        call();
        --FUnsettled;
    });
}

bool TNotificator::Settled() const {
    return FUnsettled == 0;
}

void TNotificator::SetFolders(const std::vector<std::string>& folders) {
    std::vector<std::string> watched;
    std::size_t existing = 0;
    for (const std::string& folder : folders)
        if (!folder.empty()) {
            watched.push_back(folder);
            existing += DirectoryExists(folder) ? 1 : 0;
        }
    const int generation = ++FGeneration;
    {
        const std::lock_guard lock(FLock);
        std::set<std::string> listed(watched.begin(), watched.end());
        for (const std::string& folder : listed)
            if (!FFolders.contains(folder))
                FUnwalked.insert(folder);
        std::erase_if(FUnwalked,
                      [&](const std::string& folder) { return !listed.contains(folder); });
        FFolders = std::move(listed);
        std::erase_if(FStopped,
                      [this](const std::string& folder) { return FFolders.contains(folder); });
        FMissing.clear();
    }
    FWalks->Keep([&](const std::string& folder) {
        return std::find(watched.begin(), watched.end(), folder) != watched.end();
    });
    for (const std::string& folder : watched)
        WalkIfNetwork(folder);
    if (existing > TChangeNotifier::KMaxWatches)
        OnWatch([this] { HandOver(); }); // nothing is watched, as the error says
    TChangeNotifier::CheckWatchCount(existing);
    OnWatch([this, watched, generation] {
        FArmGeneration = generation;
        if (!FNotifier)
            MakeNotifier();
        try {
            const int before = FNotifier->Count();
            for (TChangeNotifier::TDropped& dropped : FNotifier->SetWatches(watched))
                Queue({dropped.Folder, dropped.Real, std::move(dropped.Changes), false, true});
            FNotifier->SetActive(true);
            for (int i = 0; i < before; ++i)
                TellWatchState(i);
        } catch (const std::exception& error) {
            WatchFailed({}, error.what(), generation);
        }
    });
}

// The window forgets what it was told of each folder when it sets the list: a folder
// that stays in it is told again where it is watched and whether it is missing (one
// that failed is armed again, and tells its own outcome).
void TNotificator::TellWatchState(int index) {
    if (FNotifier->Removed(index))
        return;
    if (FNotifier->Missing(index)) {
        const std::string& folder = FNotifier->Folder(index);
        {
            const std::lock_guard lock(FLock);
            FMissing.insert(folder);
        }
        TellMissing(folder, true);
    }
    TellRealPath(index);
}

void TNotificator::TellRealPath(int index) {
    const std::string& folder = FNotifier->Folder(index);
    const std::string& real = FNotifier->RealPath(index);
    if (!real.empty() && real != folder)
        Post([this, folder, real] {
            if (FOnRealPath)
                FOnRealPath(folder, real);
        });
}

void TNotificator::MakeNotifier() {
    FNotifier = std::make_unique<TChangeNotifier>(IsHistoryFolderName);
    // Exit does not wait for a large tree's arming.
    FNotifier->SetStop([this] { return FStopping.load(std::memory_order_relaxed); });
    FNotifier->OnChange = [this](int index, const TChangeSet& changes) {
        FolderChanged(index, changes);
    };
    FNotifier->OnMissing = [this](int index, bool missing) {
        const std::string folder = FNotifier->Folder(index);
        {
            const std::lock_guard lock(FLock);
            if (missing)
                FMissing.insert(folder);
            else
                FMissing.erase(folder);
        }
        TellMissing(folder, missing);
    };
    FNotifier->OnArmed = [this](int index) { TellRealPath(index); };
    FNotifier->OnSkippedRemoved = [this](const std::string& folder) {
        FRemovedHistories.Note(folder);
    };
    FNotifier->OnError = [this](int index, const std::string& text) {
        WatchFailed(FNotifier->Folder(index), text, FArmGeneration);
    };
}

void TNotificator::SetActive(bool value) {
    const int generation = FGeneration;
    OnWatch([this, value, generation] {
        if (!FNotifier)
            return;
        FArmGeneration = generation;
        try {
            FNotifier->SetActive(value);
        } catch (const std::exception& error) {
            WatchFailed({}, error.what(), generation);
        }
    });
}

// Told in batches: a long list of missing folders is one call, not one each.
void TNotificator::TellMissing(const std::string& folder, bool missing) {
    {
        const std::lock_guard lock(FLock);
        FMissingNews.emplace_back(folder, missing);
        if (FMissingNews.size() > 1)
            return; // a call is posted already
    }
    Post([this] {
        std::vector<std::pair<std::string, bool>> news;
        {
            const std::lock_guard lock(FLock);
            news.swap(FMissingNews);
        }
        for (const auto& [told, missingNow] : news)
            if (!missingNow)
                WalkIfNetwork(told);
        if (FOnMissing)
            FOnMissing(news);
    });
}

// Told on this object's thread, unless the folders were set again meanwhile.
void TNotificator::WatchFailed(const std::string& folder, const std::string& text, int generation) {
    Post([this, folder, text, generation] {
        if (generation != FGeneration)
            return;
        // What cannot be watched is still walked.
        if (!folder.empty())
            FWalks->Add(folder, CheckIntervalOf(folder));
        if (FOnWatchError)
            FOnWatchError(folder, text);
    });
}

// A folder that was missing may come back as a share mounted there: its file system
// is asked again then (unless the news came after the folder left the list).
void TNotificator::WalkIfNetwork(const std::string& folder) {
    {
        const std::lock_guard lock(FLock);
        if (!FFolders.contains(folder))
            return;
    }
    if (FileSystemKindOf(folder) == TFileSystemKind::Network)
        FWalks->Add(folder, CheckIntervalOf(folder));
}

void TNotificator::CaptureFolder(const std::string& folder) {
    TJob job;
    job.Folder = folder;
    job.Direct = true;
    job.Changes.Whole = true;
    Queue(std::move(job));
}

bool TNotificator::Missing(const std::string& folder) const {
    const std::lock_guard lock(FLock);
    return FMissing.contains(folder);
}

void TNotificator::SetOptions(const std::string& folder, const TFolderOptions& options) {
    {
        const std::lock_guard lock(FLock);
        FOptions[folder] = options;
    }
    if (FWalks->Contains(folder))
        FWalks->Add(folder, options.NetworkCheckS);
}

int TNotificator::CheckIntervalOf(const std::string& folder) const {
    const std::lock_guard lock(FLock);
    const auto found = FOptions.find(folder);
    return found == FOptions.end() ? TFolderOptions::KDefaultCheckS : found->second.NetworkCheckS;
}

int TNotificator::WalkIntervalOf(const std::string& folder) const {
    return FWalks->IntervalOf(folder);
}

std::optional<TNotificator::TProgress> TNotificator::Running() const {
    std::vector<TProgress> captures = Captures();
    if (captures.empty())
        return std::nullopt;
    return std::move(captures.front());
}

std::vector<TNotificator::TProgress> TNotificator::Captures() const {
    std::vector<TProgress> captures;
    {
        const std::lock_guard lock(FLock);
        for (const auto& worker : FWorkers)
            if (worker->Running) {
                captures.push_back(*worker->Running);
                captures.back().Checked = worker->Processor.Checked();
                captures.back().Copied = worker->Processor.Copied();
            }
    }
    std::ranges::sort(captures, {}, &TProgress::Since);
    return captures;
}

bool TNotificator::Busy() const {
    const std::lock_guard lock(FLock);
    return !FJobs.empty() || std::any_of(FWorkers.begin(), FWorkers.end(), [](const auto& worker) {
        return worker->Running.has_value();
    });
}

// Whether a worker captures the folder now (the caller holds FLock).
bool TNotificator::FolderRunning(const std::string& folder) const {
    return std::any_of(FWorkers.begin(), FWorkers.end(), [&](const auto& worker) {
        return worker->Running && worker->Running->Folder == folder;
    });
}

// The watches stay on during a capture: history folders and hidden names are not
// watched, so the capture's own writes bring no change, and what the user changes
// meanwhile is queued and captured after it, once.
void TNotificator::FolderChanged(int watchIndex, const TChangeSet& changes) {
    Queue(JobOf(watchIndex, changes));
}

// A capture of what a watch reported (on the watch thread).
TNotificator::TJob TNotificator::JobOf(int watchIndex, TChangeSet changes) const {
    TJob job;
    job.Folder = FNotifier->Folder(watchIndex);
    job.Root = FNotifier->RealPath(watchIndex);
    job.Changes = std::move(changes);
    return job;
}

// What the notifier being replaced gathered is captured all the same, also for a
// folder just switched off: the user paused it after those changes.
void TNotificator::HandOver() {
    if (!FNotifier)
        return;
    for (auto& [index, changes] : FNotifier->TakePending()) {
        TJob job = JobOf(index, std::move(changes));
        job.HandedOver = true;
        Queue(std::move(job));
    }
    FNotifier.reset();
}

// A job for a folder that waits already takes the new changes in, and so does one
// that a failed capture left. A change of a folder no longer in the list is dropped,
// and so is any for a folder stopped since.
void TNotificator::Queue(TJob job) {
    {
        const std::lock_guard lock(FLock);
        const bool stopped =
            std::any_of(FStopped.begin(), FStopped.end(),
                        [&](const std::string& folder) { return IsAtOrBelow(job.Folder, folder); });
        if ((!job.Direct && stopped) ||
            (!job.Direct && !job.HandedOver && !FFolders.contains(job.Folder)))
            return;
        if (const auto retry = FRetries.find(job.Folder); retry != FRetries.end()) {
            job.Changes.Merge(retry->second.Job.Changes);
            FRetries.erase(retry);
        }
        if (JoinRunning(job))
            return;
        for (TJob& waiting : FJobs)
            if (waiting.Folder == job.Folder) {
                waiting.Changes.Merge(job.Changes);
                waiting.Direct |= job.Direct;
                if (!job.Root.empty())
                    waiting.Root = job.Root;
                return;
            }
        FJobs.push_back(std::move(job));
    }
    FQueued.notify_one();
}

void TNotificator::StopFolder(const std::string& folder) {
    std::unique_lock lock(FLock);
    FStopped.insert(folder);
    std::erase_if(FJobs, [&](const TJob& job) { return IsAtOrBelow(job.Folder, folder); });
    std::erase_if(FRetries, [&](const auto& retry) { return IsAtOrBelow(retry.first, folder); });
    const auto stopping = [&] {
        bool any = false;
        for (const auto& worker : FWorkers)
            if (worker->Running && IsAtOrBelow(worker->Running->Folder, folder)) {
                worker->Cancel = true;
                any = true;
            }
        return any;
    };
    FRunEnded.wait(lock, [&] { return !stopping(); });
}

void TNotificator::Post(std::function<void()> call) {
    PostOrdered(FContext.get(), std::move(call));
}

// The next job: a queued one, or a failed capture's whose time has come; never one
// of a folder that the other worker captures now.
// Hands what changed to the running capture of the same tree, which takes it in
// between folders; a walk of the whole tree is not handed over, as the running one
// may have passed part of it (the caller holds FLock).
bool TNotificator::JoinRunning(TJob& job) {
    if (job.Changes.Whole || job.Direct)
        return false;
    const std::string& root = job.RootPath();
    for (const auto& worker : FWorkers)
        if (worker->Running && worker->Running->Folder == job.Folder && worker->Root == root &&
            !worker->Cancel) {
            worker->Arrived.Merge(job.Changes);
            return true;
        }
    return false;
}

// What came too late for the capture that ended is captured next (the caller holds
// FLock).
void TNotificator::RequeueArrived(TWorker& worker, const TJob& job) {
    TChangeSet arrived = std::exchange(worker.Arrived, {});
    if (arrived.Empty() || FStopping || worker.Cancel)
        return;
    for (TJob& waiting : FJobs)
        if (waiting.Folder == job.Folder) {
            waiting.Changes.Merge(arrived);
            return;
        }
    FJobs.push_front({job.Folder, job.Root, std::move(arrived)});
    FQueued.notify_one();
}

// Whether the job walks a folder's tree whole again (the caller holds FLock).
bool TNotificator::Rewalk(const TJob& job) const {
    return job.Changes.Whole && !FUnwalked.contains(job.Folder);
}

// Whether the job may start now: no other capture of its folder runs, and a walk
// again leaves a worker free (the caller holds FLock).
bool TNotificator::MayStart(const TJob& job) const {
    if (FolderRunning(job.Folder))
        return false;
    if (!Rewalk(job))
        return true;
    const auto rewalks = std::count_if(FWorkers.begin(), FWorkers.end(), [](const auto& worker) {
        return worker->Running && worker->Rewalk;
    });
    return rewalks < KWorkers - 1;
}

bool TNotificator::TakeJob(const std::stop_token& stop, TWorker& worker, TJob& job) {
    std::unique_lock lock(FLock);
    const auto free = [this] {
        return std::find_if(FJobs.begin(), FJobs.end(),
                            [this](const TJob& waiting) { return MayStart(waiting); });
    };
    for (;;) {
        if (stop.stop_requested())
            return false;
        if (const auto next = free(); next != FJobs.end()) {
            job = std::move(*next);
            FJobs.erase(next);
            break;
        }
        auto due = FRetries.end();
        for (auto it = FRetries.begin(); it != FRetries.end(); ++it)
            if (!FolderRunning(it->first) &&
                (due == FRetries.end() || it->second.Due < due->second.Due))
                due = it;
        if (due != FRetries.end() && due->second.Due <= std::chrono::steady_clock::now()) {
            job = std::move(due->second.Job);
            FRetries.erase(due);
            break;
        }
        const auto ready = [&] { return free() != FJobs.end(); };
        if (due == FRetries.end()) {
            FQueued.wait(lock, stop, ready);
        } else {
            const auto deadline = due->second.Due; // the retries may change meanwhile
            FQueued.wait_until(lock, stop, deadline, ready);
        }
    }
    worker.Running = TProgress{};
    worker.Running->Folder = job.Folder;
    worker.Running->Since = std::chrono::steady_clock::now();
    if (const auto walked = FWalkFiles.find(job.Folder);
        job.Changes.Whole && walked != FWalkFiles.end())
        worker.Running->Total = walked->second;
    worker.Rewalk = Rewalk(job);
    worker.Root = job.RootPath();
    worker.Cancel = false;
    return true;
}

void TNotificator::Work(const std::stop_token& stop, TWorker& worker) {
    // The processor's seams are the first worker's, its stop its own.
    const auto stopped = [this, &worker] {
        return FStopping.load(std::memory_order_relaxed) ||
               worker.Cancel.load(std::memory_order_relaxed);
    };
    worker.Processor.TakeArrived = [this, &worker] {
        const std::lock_guard lock(FLock);
        return std::exchange(worker.Arrived, {});
    };
    TJob job;
    while (TakeJob(stop, worker, job)) {
        {
            const std::lock_guard lock(FLock);
            worker.Processor.OnList = FSeams.OnList;
            worker.Processor.AfterFile = FSeams.AfterFile;
            worker.Processor.MayMakeHistory = [this](int dirFd) {
                return !FRemovedHistories.Recent(dirFd);
            };
            worker.Processor.Stop = [stopped, extra = FSeams.Stop] {
                return stopped() || (extra && extra());
            };
        }
        Run(worker, job);
        const std::lock_guard lock(FLock);
        if (FStopping)
            FInterrupted.insert(job.Folder); // stopped by the exit, maybe midway
        else if (job.Changes.Whole && !worker.Cancel) {
            FUnwalked.erase(job.Folder);
            FWalkFiles[job.Folder] = worker.Processor.Checked();
        }
        RequeueArrived(worker, job);
        worker.Running.reset();
        FRunEnded.notify_all();
        FQueued.notify_all(); // a job of this folder may wait
    }
}

// The folders a capture could not save are listed again at the next change in the
// tree, or once KRetryS have passed.
void TNotificator::Retry(const TWorker& worker, const TJob& job,
                         const std::set<std::string>& failed) {
    if (failed.empty() || FStopping || worker.Cancel)
        return;
    TJob retry;
    retry.Folder = job.Folder;
    retry.Root = job.Root;
    retry.Changes.Folders = failed;
    const std::lock_guard lock(FLock);
    if (!FFolders.contains(job.Folder))
        return;
    FRetries[job.Folder] = {std::move(retry),
                            std::chrono::steady_clock::now() + std::chrono::seconds(KRetryS)};
}

// One capture on the worker; what the main thread needs to hear is posted to it.
void TNotificator::Run(TWorker& worker, TJob& job) {
    Post([this] {
        if (FOnCapture)
            FOnCapture(this);
    });
    TFolderOptions options;
    bool first = false;
    {
        const std::lock_guard lock(FLock);
        if (const auto it = FOptions.find(job.Folder); it != FOptions.end())
            options = it->second;
        first = FCleaned.insert(job.Folder).second;
    }
    const std::string& root = job.RootPath();
    const TCaptureRun run = CaptureOnce(worker.Processor, root, job.Changes, first, options, [&] {
        return !FStopping && !worker.Cancel && ThinsNow(root);
    });
    Retry(worker, job, worker.Processor.LastFailed());
    Post([this, folder = job.Folder, count = worker.Processor.LastCount(), error = run.Error,
          direct = job.Direct, damagedPins = run.DamagedPins] {
        if (FOnCaptured)
            FOnCaptured(folder, count);
        // Told in the folder's State, once for each pins file.
        for (const std::string& history : damagedPins)
            if (FOnWatchError && FReportedErrors.insert(DamagedPinsText(history)).second)
                FOnWatchError(folder, DamagedPinsText(history));
        // A failed run is tried again by the next change in that tree.
        if (error.empty())
            return;
        if (FOnCaptureFailed)
            FOnCaptureFailed(folder, error);
        if (FOnError && (direct || (!FOnCaptureFailed && FReportedErrors.insert(error).second)))
            FOnError(error);
    });
}

// A folder is thinned after a capture at most once an hour.
bool TNotificator::ThinsNow(const std::string& folder) {
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(FLock);
    const auto last = FThinned.find(folder);
    if (last != FThinned.end() && now - last->second < std::chrono::seconds(KThinningIntervalS))
        return false;
    FThinned[folder] = now;
    return true;
}

std::vector<std::string> SetListOptions(TNotificator& notificator, const TSettingsStore& settings,
                                        const std::vector<TFolderEntry>& entries) {
    const QSet<QByteArray> withOptions = FoldersWithOptions(settings);
    std::vector<std::string> folders;
    for (const TFolderEntry& entry : entries) {
        notificator.SetOptions(entry.Path.toStdString(),
                               withOptions.contains(entry.Path)
                                   ? ReadFolderOptions(settings, entry.Path)
                                   : TFolderOptions());
        if (entry.Controlled())
            folders.push_back(entry.Path.toStdString());
    }
    return folders;
}

} // namespace tarnel
