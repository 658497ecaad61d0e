#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QTimer;

namespace tarnel {

// The folders walked whole at an interval, because their changes may raise no event:
// those on a network or user-space file system, and those that cannot be watched.
// One single-shot timer stands for the nearest walk, so with none due the program
// sleeps; it lives on the thread that made this object, where walk is called.
class TPeriodicWalks {
public:
    explicit TPeriodicWalks(std::function<void(const std::string& folder)> walk);
    ~TPeriodicWalks();
    TPeriodicWalks(const TPeriodicWalks&) = delete;
    TPeriodicWalks& operator=(const TPeriodicWalks&) = delete;

    // Walks the folder every intervalS seconds from now on; one walked already keeps
    // its next walk unless its interval is shorter now.
    void Add(const std::string& folder, int intervalS);
    // Only these folders stay.
    void Keep(const std::function<bool(const std::string& folder)>& keep);
    bool Contains(const std::string& folder) const { return FFolders.contains(folder); }
    int IntervalOf(const std::string& folder) const;

private:
    using TClock = std::chrono::steady_clock;
    struct TFolder {
        std::chrono::seconds Interval;
        TClock::time_point Due;
    };
    void Schedule();
    void Walk();

    std::function<void(const std::string&)> FWalk;
    std::map<std::string, TFolder> FFolders;
    std::unique_ptr<QTimer> FTimer;
};

} // namespace tarnel
