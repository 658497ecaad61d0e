#include "capture/UsageScanner.h"

#include <QMetaObject>

namespace tarnel {

TUsageScanner::TUsageScanner(QObject* parent)
    : QObject(parent), FThread([this](const std::stop_token& stop) { Run(stop); }) {}

TUsageScanner::~TUsageScanner() {
    FThread.request_stop();
    FThread.join();
}

void TUsageScanner::Measure(const std::vector<std::string>& folders) {
    {
        const std::lock_guard lock(FLock);
        FQueue.insert(FQueue.end(), folders.begin(), folders.end());
    }
    FQueued.notify_one();
}

void TUsageScanner::Run(const std::stop_token& stop) {
    for (;;) {
        std::string folder;
        {
            std::unique_lock lock(FLock);
            if (!FQueued.wait(lock, stop, [this] { return !FQueue.empty(); }))
                return;
            folder = std::move(FQueue.front());
            FQueue.pop_front();
        }
        THistoryUsage usage = MeasureHistory(folder, 0, [&stop] { return stop.stop_requested(); });
        if (stop.stop_requested())
            return;
        // Results are told in batches: a long list is not one call per folder.
        {
            const std::lock_guard lock(FLock);
            FMeasured.emplace_back(std::move(folder), std::move(usage));
            if (FMeasured.size() > 1)
                continue; // a call is posted already
        }
        // Posted events die with this object, so a result never outlives it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                TResults results;
                {
                    const std::lock_guard lock(FLock);
                    results.swap(FMeasured);
                }
                if (FOnMeasured)
                    FOnMeasured(results);
            },
            Qt::QueuedConnection);
    }
}

} // namespace tarnel
