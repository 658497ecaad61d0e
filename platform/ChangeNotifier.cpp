#include "platform/ChangeNotifier.h"

#include "platform/FileOps.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <bit>
#include <utility>

namespace tarnel {

namespace {

// The path goes in as the file system's bytes, whatever the translation does.
std::string InvalidPathText(const std::string& path, int index) {
    std::string text =
        QCoreApplication::translate("TChangeNotifier", "Invalid or empty path (\"%1\") at index %2")
            .replace(QLatin1String("%2"), QString::number(index))
            .toStdString();
    if (const auto at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

} // namespace

TChangeNotifier::TChangeNotifier(TKernelTree::TSkipName skip)
    : FSkip(std::move(skip)), FContext(std::make_unique<QObject>()) {}

TChangeNotifier::~TChangeNotifier() {
    *FAlive = false;
    DisarmAll();
}

void TChangeNotifier::AddWatch(const std::string& folder) {
    if (Count() >= KMaxWatches)
        throw ENotifierError(
            QCoreApplication::translate("TChangeNotifier", "Maximum of %1 items exceeded")
                .arg(KMaxWatches)
                .toStdString());
    FWatches.push_back({folder, false});
}

std::size_t TChangeNotifier::KernelWatchCount() const {
    return FTree ? FTree->Count() : 0;
}

void TChangeNotifier::SetActive(bool value) {
    if (value == FActive)
        return;
    if (!value) {
        FActive = false;
        UpdateReturnCheck();
        return;
    }
    try {
        for (int i = 0; i < Count(); ++i)
            if (FWatches[i].Path.empty())
                throw ENotifierError(InvalidPathText(FWatches[i].Path, i));
        for (int i = 0; i < Count(); ++i) {
            TWatch& watch = FWatches[i];
            const bool wasMissing = watch.Missing;
            SetMissing(i, !watch.Armed && !DirectoryExists(watch.Path));
            if (watch.Armed || watch.Missing)
                continue;
            Arm(i);
            if (wasMissing) // back while we were off: captured whole
                FPending.push_back(std::uint64_t{1} << i);
        }
    } catch (...) {
        DisarmAll();
        throw;
    }
    FActive = true;
    UpdateReturnCheck();
    if (!FPending.empty())
        ScheduleDelivery();
}

void TChangeNotifier::SetMissing(int index, bool missing) {
    if (std::exchange(FWatches[index].Missing, missing) != missing && OnMissing)
        OnMissing(index, missing);
}

// Looks for missing folders only while there are any: otherwise nothing wakes.
void TChangeNotifier::UpdateReturnCheck() {
    const bool missing = FActive && std::any_of(FWatches.begin(), FWatches.end(),
                                                [](const TWatch& w) { return w.Missing; });
    if (!missing) {
        FReturnCheck.reset();
        return;
    }
    if (FReturnCheck)
        return;
    FReturnCheck = std::make_unique<QTimer>();
    FReturnCheck->setInterval(KReturnCheckMs);
    QObject::connect(FReturnCheck.get(), &QTimer::timeout, FContext.get(),
                     [this] { CheckReturns(); });
    FReturnCheck->start();
}

// A folder that is back is watched again and counts as changed, so it is captured whole.
void TChangeNotifier::CheckReturns() {
    for (int i = 0; i < Count(); ++i) {
        TWatch& watch = FWatches[i];
        if (!watch.Missing || !DirectoryExists(watch.Path))
            continue;
        try {
            Arm(i);
        } catch (const ENotifierError&) {
            continue; // out of watches: looked for again next time
        }
        SetMissing(i, false);
        FPending.push_back(std::uint64_t{1} << i);
    }
    UpdateReturnCheck();
    if (FActive && !FPending.empty())
        ScheduleDelivery();
}

void TChangeNotifier::Arm(int index) {
    TWatch& watch = FWatches[index];
    if (!FTree) {
        FTree = std::make_unique<TKernelTree>(watch.Path, FSkip);
        FReadNotifier = std::make_unique<QSocketNotifier>(FTree->Fd(), QSocketNotifier::Read);
        QObject::connect(FReadNotifier.get(), &QSocketNotifier::activated, FContext.get(),
                         [this] { ReadEvents(); });
    }
    FTree->AddTree(watch.Path, std::uint64_t{1} << index, true, TKernelTree::KArmThreads);
    watch.Armed = true;
}

void TChangeNotifier::DisarmAll() {
    FReadNotifier.reset();
    FTree.reset();
    for (TWatch& watch : FWatches)
        watch.Armed = false;
    FPending.clear();
    FActive = false;
    FReturnCheck.reset();
}

void TChangeNotifier::ReadEvents() {
    if (!FTree)
        return;
    TKernelTree::TEvents events = FTree->Read();
    for (const std::string& gone : events.GoneFolders)
        for (int i = 0; i < Count(); ++i)
            if (FWatches[i].Armed && FWatches[i].Path == gone) {
                // A watched folder deleted or moved away: it stops being watched now
                // and is looked for until it is back.
                FTree->RemoveRoot(std::uint64_t{1} << i);
                FWatches[i].Armed = false;
                SetMissing(i, true);
            }
    UpdateReturnCheck();
    if (events.Overflow)
        for (int i = 0; i < Count(); ++i)
            if (FWatches[i].Armed)
                events.Changes.push_back(std::uint64_t{1} << i);
    for (const std::uint64_t change : events.Changes)
        if (change != 0 && std::find(FPending.begin(), FPending.end(), change) == FPending.end())
            FPending.push_back(change);
    if (FActive && !FPending.empty())
        ScheduleDelivery();
}

void TChangeNotifier::ScheduleDelivery() {
    if (FDeliveryScheduled)
        return;
    FDeliveryScheduled = true;
    QTimer::singleShot(0, FContext.get(), [this] { Deliver(); });
}

// Reports the first watch in order that has a pending change. A capture of that
// folder covers every pending change inside its tree, so those are settled with it.
void TChangeNotifier::Deliver() {
    FDeliveryScheduled = false;
    if (!FActive || FPending.empty())
        return;
    std::uint64_t all = 0;
    for (const std::uint64_t change : FPending)
        all |= change;
    const int index = std::countr_zero(all);
    const std::uint64_t bit = std::uint64_t{1} << index;
    std::erase_if(FPending, [bit](std::uint64_t change) { return (change & bit) != 0; });
    const std::shared_ptr<bool> alive = FAlive;
    if (OnChange)
        OnChange(index);
    if (*alive && FActive && !FPending.empty())
        ScheduleDelivery();
}

} // namespace tarnel
