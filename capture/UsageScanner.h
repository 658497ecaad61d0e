#pragma once

#include "revstore/HistoryUsage.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarnel {

// Measures the history of folders on a thread of its own, one folder after the
// other, and tells the result on the thread that made it.
class TUsageScanner : public QObject {
public:
    // The folders measured since the last call, in order.
    using TResults = std::vector<std::pair<std::string, THistoryUsage>>;
    using TMeasured = std::function<void(const TResults& results)>;

    explicit TUsageScanner(QObject* parent = nullptr);
    // Stops a walk that is running and waits for it.
    ~TUsageScanner() override;

    void SetOnMeasured(TMeasured handler) { FOnMeasured = std::move(handler); }
    // Queues the folders to be measured.
    void Measure(const std::vector<std::string>& folders);

private:
    void Run(const std::stop_token& stop);

    TMeasured FOnMeasured;
    std::mutex FLock;
    std::condition_variable_any FQueued;
    std::deque<std::string> FQueue;
    TResults FMeasured; // guarded by FLock
    std::jthread FThread;
};

} // namespace tarnel
