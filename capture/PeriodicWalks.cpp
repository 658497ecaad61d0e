#include "capture/PeriodicWalks.h"

#include <QTimer>

#include <algorithm>

namespace tarnel {

TPeriodicWalks::TPeriodicWalks(std::function<void(const std::string& folder)> walk)
    : FWalk(std::move(walk)), FTimer(std::make_unique<QTimer>()) {
    FTimer->setSingleShot(true);
    FTimer->setTimerType(Qt::CoarseTimer);
    QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] { Walk(); });
}

TPeriodicWalks::~TPeriodicWalks() = default;

void TPeriodicWalks::Add(const std::string& folder, int intervalS) {
    const std::chrono::seconds interval(std::max(1, intervalS));
    const TClock::time_point due = TClock::now() + interval;
    auto [entry, added] = FFolders.try_emplace(folder, TFolder{interval, due});
    if (!added) {
        entry->second.Interval = interval;
        entry->second.Due = std::min(entry->second.Due, due);
    }
    Schedule();
}

void TPeriodicWalks::Keep(const std::function<bool(const std::string& folder)>& keep) {
    std::erase_if(FFolders, [&](const auto& entry) { return !keep(entry.first); });
    Schedule();
}

int TPeriodicWalks::IntervalOf(const std::string& folder) const {
    const auto found = FFolders.find(folder);
    return found == FFolders.end() ? 0 : static_cast<int>(found->second.Interval.count());
}

void TPeriodicWalks::Schedule() {
    if (FFolders.empty()) {
        FTimer->stop();
        return;
    }
    const auto next = std::min_element(FFolders.begin(), FFolders.end(), [](auto& a, auto& b) {
        return a.second.Due < b.second.Due;
    });
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(next->second.Due - TClock::now());
    FTimer->start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
}

void TPeriodicWalks::Walk() {
    const TClock::time_point now = TClock::now();
    std::vector<std::string> due;
    for (auto& [folder, entry] : FFolders)
        if (entry.Due <= now) {
            due.push_back(folder);
            entry.Due = now + entry.Interval;
        }
    Schedule();
    for (const std::string& folder : due)
        FWalk(folder);
}

} // namespace tarnel
