#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace tarnel {

// Work off the thread of the object that owns this (a member of it), its result handed
// back on the owner's thread only while the owner lives and the result is still wanted:
// each Start makes the ones before it unwanted, and so do Cancel and the owner's end.
// The work asks the function it is given whether it is still wanted, to stop early.
class TBackground {
public:
    using TStale = std::function<bool()>;

    explicit TBackground(QObject* owner) : FOwner(owner) {}
    // Makes every work unwanted and waits for the ones still running.
    ~TBackground() { Cancel(); }
    TBackground(const TBackground&) = delete;
    TBackground& operator=(const TBackground&) = delete;

    template <class TResult>
    void Start(std::function<TResult(const TStale& stale)> work,
               std::function<void(TResult)> deliver) {
        const std::uint64_t generation = ++*FGeneration;
        Reap();
        const std::lock_guard lock(FMutex);
        auto done = std::make_shared<std::atomic<bool>>(false);
        FWorkers.push_back({std::jthread([owner = FOwner, wanted = FGeneration, generation, done,
                                          work = std::move(work), deliver = std::move(deliver)](
                                             const std::stop_token& stop) {
                                const TStale stale = [&] {
                                    return stop.stop_requested() || *wanted != generation;
                                };
                                auto result = std::make_shared<TResult>(work(stale));
                                if (!stale())
                                    QMetaObject::invokeMethod(
                                        owner,
                                        [wanted, generation, deliver, result] {
                                            if (*wanted == generation)
                                                deliver(std::move(*result));
                                        },
                                        Qt::QueuedConnection);
                                *done = true;
                            }),
                            done});
    }
    // Makes every work unwanted, and waits for those still running.
    void Cancel() {
        ++*FGeneration;
        std::list<TWorker> workers;
        {
            const std::lock_guard lock(FMutex);
            workers.swap(FWorkers);
        }
        for (TWorker& worker : workers)
            worker.Thread.request_stop();
        // Leaving the scope joins them.
    }

private:
    struct TWorker {
        std::jthread Thread;
        std::shared_ptr<std::atomic<bool>> Done;
    };

    // The works before are unwanted now: each stops at its next look; those that have
    // ended are joined, the others left to end without holding up this thread.
    void Reap() {
        const std::lock_guard lock(FMutex);
        for (TWorker& worker : FWorkers)
            worker.Thread.request_stop();
        FWorkers.remove_if([](const TWorker& worker) { return worker.Done->load(); });
    }

    QObject* FOwner;
    // Shared with the works and their deliveries, which may outlive a Start or two.
    std::shared_ptr<std::atomic<std::uint64_t>> FGeneration =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    std::mutex FMutex;
    std::list<TWorker> FWorkers;
};

} // namespace tarnel
