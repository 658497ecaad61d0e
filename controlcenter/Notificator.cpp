/*
 * Queues captures of controlled folders, runs them one after another and reports back, with three
 * threads sharing the work. The watch thread owns FNotifier and turns a change into a job through
 * FolderChanged and Queue. The worker loops in Work, takes one job at a time and hands it to
 * FProcessor in Run. Handlers set from outside are called through Post, on the thread FContext
 * belongs to. FLock guards what the threads share: the queue, the running job, the missing folders
 * and the options.
 */
#include "controlcenter/Notificator.h"

#include "platform/ChangeNotifier.h"
#include "platform/FileOps.h"
#include "revstore/History.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace tarnel {

TNotificator::TNotificator()
    : FContext(std::make_unique<QObject>()), FProcessor(std::make_unique<TProcessor>()),
      FWatchThread(std::make_unique<QThread>()), FWatchContext(new QObject),
      FWorker([this](const std::stop_token& stop) { Work(stop); }) {
    FProcessor->Stop = [this] { return FStopping.load(std::memory_order_relaxed); };
    FWatchContext->moveToThread(FWatchThread.get());
    // The notifier and the receiver go with their thread, on that thread.
    QObject::connect(FWatchThread.get(), &QThread::finished, FWatchContext,
                     [this] { FNotifier.reset(); });
    // Connected after the reset above, so the receiver outlives that call; Qt still carries out
    // deferred deletions once the thread's event loop has ended.
    QObject::connect(FWatchThread.get(), &QThread::finished, FWatchContext, &QObject::deleteLater);
    FWatchThread->start();
}

TNotificator::~TNotificator() {
    // Both signals are needed: FStopping breaks off a capture between two files, and the stop
    // request wakes a worker that waits for a job.
    FStopping = true;
    FWorker.request_stop();
    FWorker.join();
    FWatchThread->quit();
    FWatchThread->wait();
}

void TNotificator::OnWatch(std::function<void()> call) {
    ++FUnsettled;
    QMetaObject::invokeMethod(
        FWatchContext,
        [this, call = std::move(call)] {
            // The call must not throw, or the count would never come down and Settled would stay
            // false; that is why the callers catch the notifier's errors inside it.
            call();
            --FUnsettled;
        },
        Qt::QueuedConnection);
}

bool TNotificator::Settled() const {
    return FUnsettled == 0;
}

void TNotificator::SetFolders(const std::vector<std::string>& folders) {
    std::vector<std::string> watched;
    for (const std::string& folder : folders)
        if (!folder.empty())
            watched.push_back(folder);
    // Marks the errors of this list: if a failure of list 4 arrives when FGeneration is already 5,
    // WatchFailed drops it.
    const int generation = ++FGeneration;
    if (watched.size() > TChangeNotifier::KMaxWatches)
        OnWatch([this] { FNotifier.reset(); }); // nothing is watched, as the error says
    TChangeNotifier::CheckWatchCount(watched.size());
    {
        const std::lock_guard lock(FLock);
        FMissing.clear();
    }
    OnWatch([this, watched, generation] {
        // The old notifier goes before the new one is made, so the two never hold watches at the
        // same time.
        FNotifier.reset();
        FNotifier = std::make_unique<TChangeNotifier>(IsHistoryFolderName);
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
            Post([this, folder, missing] {
                if (FOnMissing)
                    FOnMissing(folder, missing);
            });
        };
        try {
            for (const std::string& folder : watched)
                FNotifier->AddWatch(folder);
            FNotifier->SetActive(true);
        } catch (const std::exception& error) {
            WatchFailed(error, generation);
        }
    });
}

void TNotificator::SetActive(bool value) {
    const int generation = FGeneration;
    OnWatch([this, value, generation] {
        if (!FNotifier)
            return;
        try {
            FNotifier->SetActive(value);
        } catch (const std::exception& error) {
            WatchFailed(error, generation);
        }
    });
}

// Told on this object's thread, unless the folders were set again meanwhile.
void TNotificator::WatchFailed(const std::exception& error, int generation) {
    Post([this, text = std::string(error.what()), generation] {
        if (generation == FGeneration && FOnWatchError)
            FOnWatchError(text);
    });
}

void TNotificator::CaptureFolder(const std::string& folder) {
    TJob job{folder, {}, true};
    job.Changes.Whole = true;
    Queue(std::move(job));
}

bool TNotificator::Missing(const std::string& folder) const {
    const std::lock_guard lock(FLock);
    return FMissing.contains(folder);
}

void TNotificator::SetOptions(const std::string& folder, const TFolderOptions& options) {
    const std::lock_guard lock(FLock);
    FOptions[folder] = options;
}

std::optional<TNotificator::TProgress> TNotificator::Running() const {
    const std::lock_guard lock(FLock);
    std::optional<TProgress> running = FRunning;
    if (running)
        running->Checked = FProcessor->Checked();
    return running;
}

bool TNotificator::Busy() const {
    const std::lock_guard lock(FLock);
    return FRunning || !FJobs.empty();
}

// The watches stay on during a capture: history folders and hidden names are not
// watched, so the capture's own writes bring no change, and what the user changes
// meanwhile is queued and captured after it, once.
void TNotificator::FolderChanged(int watchIndex, const TChangeSet& changes) {
    Queue({FNotifier->Folder(watchIndex), changes, false});
}

// A job for a folder that waits already takes the new changes in.
void TNotificator::Queue(TJob job) {
    {
        const std::lock_guard lock(FLock);
        for (TJob& waiting : FJobs)
            if (waiting.Folder == job.Folder) {
                waiting.Changes.Merge(job.Changes);
                waiting.Direct |= job.Direct;
                // No wake-up is needed: the waiting job was announced when it was queued. A
                // running job is no longer in FJobs, so changes during it make a new one.
                return;
            }
        FJobs.push_back(std::move(job));
    }
    FQueued.notify_one();
}

void TNotificator::Post(std::function<void()> call) {
    QMetaObject::invokeMethod(FContext.get(), std::move(call), Qt::QueuedConnection);
}

void TNotificator::Work(const std::stop_token& stop) {
    for (;;) {
        TJob job;
        {
            std::unique_lock lock(FLock);
            // Gives false only when a stop is asked for and the queue is empty. Jobs still waiting
            // then are taken, but FStopping cuts each short.
            if (!FQueued.wait(lock, stop, [this] { return !FJobs.empty(); }))
                return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
            // Set under the same lock that empties the queue, so Busy sees no gap between waiting
            // and running.
            FRunning = TProgress{job.Folder, 0, std::chrono::steady_clock::now()};
        }
        Run(job);
        const std::lock_guard lock(FLock);
        FRunning.reset();
    }
}

// One capture on the worker; what the main thread needs to hear is posted to it.
void TNotificator::Run(TJob& job) {
    Post([this] {
        if (FOnCapture)
            FOnCapture(this);
    });
    TFolderOptions options;
    {
        const std::lock_guard lock(FLock);
        if (const auto it = FOptions.find(job.Folder); it != FOptions.end())
            options = it->second;
    }
    std::string error;
    try {
        // insert().second is true for the folder's first run only, which asks for the cleaning of
        // leftovers once.
        FProcessor->ProcessChanges(job.Folder, job.Changes, FCleaned.insert(job.Folder).second,
                                   options.Capture);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (options.Keep.Thin && !FStopping)
        ThinAfterCapture(job.Folder, options.Keep);
    // The count is copied now, as the next job may overwrite it before this call has run.
    Post([this, folder = job.Folder, count = FProcessor->LastCount(), error, direct = job.Direct] {
        if (FOnCaptured)
            FOnCaptured(folder, count);
        // A failed run is tried again by the next change in that tree.
        if (!error.empty() && FOnError && (FReportedErrors.insert(error).second || direct))
            FOnError(error);
    });
}

void TNotificator::ThinAfterCapture(const std::string& folder, const TKeepRule& rule) {
    const auto now = std::chrono::steady_clock::now();
    const auto last = FThinned.find(folder);
    if (last != FThinned.end() && now - last->second < std::chrono::seconds(KThinningIntervalS))
        return;
    // Noted before the work, so the interval runs from the start of one thinning to the next. The
    // steady clock measures it, since a changed system time must not stretch or shorten it.
    FThinned[folder] = now;
    ApplyThinning(PlanThinning(folder, rule, std::time(nullptr), false));
}

} // namespace tarnel
