#include "capture/ChangeNotifier.h"

#include "capture/CaptureLog.h"
#include "platform/FileOps.h"
#include "platform/Path.h"
#include "platform/PathText.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

std::atomic<int> GOverflows = 0;

} // namespace

void TChangeSet::Merge(const TChangeSet& other) {
    Whole |= other.Whole;
    Folders.insert(other.Folders.begin(), other.Folders.end());
    Trees.insert(other.Trees.begin(), other.Trees.end());
}

TChangeNotifier::TChangeNotifier(TKernelTree::TSkipName skip)
    : FSkip(std::move(skip)), FContext(std::make_unique<QObject>()),
      FDelivery(std::make_unique<QTimer>()) {
    FDelivery->setSingleShot(true);
    QObject::connect(FDelivery.get(), &QTimer::timeout, FContext.get(), [this] { Deliver(); });
}

TChangeNotifier::~TChangeNotifier() {
    *FAlive = false;
    DisarmAll();
}

void TChangeNotifier::CheckWatchCount(std::size_t count) {
    if (count > KMaxWatches)
        throw ENotifierError(MaxWatchesText());
}

std::string TChangeNotifier::MaxWatchesText() {
    return QCoreApplication::translate("TChangeNotifier", "Maximum of %1 items exceeded")
        .arg(KMaxWatches)
        .toStdString();
}

// Folders that do not exist when they are added do not count toward the limit.
void TChangeNotifier::AddWatch(const std::string& folder) {
    const bool exists = DirectoryExists(folder);
    if (exists)
        CheckWatchCount(FExistingAtAdd + 1);
    FExistingAtAdd += exists ? 1 : 0;
    TWatch watch;
    watch.Path = folder;
    watch.Counted = exists;
    FWatches.push_back(std::move(watch));
}

std::vector<TChangeNotifier::TDropped>
TChangeNotifier::SetWatches(const std::vector<std::string>& folders) {
    // What the kernel queued belongs to the watches as they were. Should events have
    // been lost, the trees that stay are refreshed once the folders new to the list are
    // armed: a new folder waits for no walk of the others.
    const bool lost = ReadEvents(false);
    std::set<std::string> wanted(folders.begin(), folders.end());
    std::vector<TDropped> dropped;
    std::vector<int> kept;
    for (int i = 0; i < Count(); ++i) {
        TWatch& watch = FWatches[i];
        if (watch.Removed)
            continue;
        if (wanted.erase(watch.Path) > 0) {
            watch.Error.clear(); // one that failed is tried again
            if (watch.Armed)
                kept.push_back(i);
            continue;
        }
        if (lost && watch.Armed)
            AddWhole(i); // handed over to be walked whole
        if (const auto pending = FPending.find(i); pending != FPending.end()) {
            dropped.push_back({watch.Path, watch.Real, std::move(pending->second)});
            FPending.erase(pending);
        }
        RemoveWatch(i);
    }
    for (const std::string& folder : folders)
        if (wanted.erase(folder) > 0)
            AddWatch(folder);
    if (FActive)
        ArmWaiting();
    if (lost)
        RearmAll(kept);
    return dropped;
}

void TChangeNotifier::SetStop(std::function<bool()> stop) {
    FStop = std::move(stop);
    if (FTree)
        FTree->SetStop(FStop);
}

void TChangeNotifier::RemoveWatch(int index) {
    Disarm(index);
    if (FReturn)
        FReturn->Forget(index);
    FExistingAtAdd -= FWatches[index].Counted ? 1 : 0;
    FWatches[index] = TWatch();
    FWatches[index].Removed = true;
}

std::size_t TChangeNotifier::KernelWatchCount() const {
    return FTree ? FTree->Count() : 0;
}

int TChangeNotifier::OverflowCount() {
    return GOverflows;
}

std::vector<int> TChangeNotifier::PendingIndexes() const {
    std::vector<int> indexes;
    for (const auto& [index, changes] : FPending)
        indexes.push_back(index);
    return indexes;
}

std::map<int, TChangeSet> TChangeNotifier::TakePending() {
    ReadEvents();
    FDelivery->stop();
    return std::exchange(FPending, {});
}

std::size_t TChangeNotifier::ReturnWatchCount() const {
    return FReturn ? FReturn->KernelWatchCount() : 0;
}

void TChangeNotifier::SetActive(bool value) {
    if (value == FActive)
        return;
    FActive = value;
    if (!value) {
        FReturn.reset();
        return;
    }
    ArmWaiting();
}

// Folders that exist first, and their walks start at once: a long list of missing
// ones holds none of them up.
void TChangeNotifier::ArmWaiting() {
    const auto stopped = [this] { return FStop && FStop(); };
    for (int i = 0; i < Count() && !stopped(); ++i)
        if (FWatches[i].Waiting() && DirectoryExists(FWatches[i].Path))
            TryArm(i);
    const std::shared_ptr<bool> alive = FAlive;
    for (std::size_t n = FPending.size(); *alive && FActive && n > 0; --n)
        Deliver();
    if (!*alive)
        return;
    for (int i = 0; i < Count() && !stopped(); ++i)
        if (FWatches[i].Waiting())
            TryArm(i);
    for (std::size_t n = FPending.size(); *alive && FActive && n > 0; --n)
        Deliver(); // those that came back meanwhile
}

void TChangeNotifier::SetMissing(int index, bool missing) {
    if (missing && FActive && !Return().Await(index, FWatches[index].Path))
        missing = false; // back already: the caller arms it
    if (!missing && FReturn)
        FReturn->Forget(index);
    if (std::exchange(FWatches[index].Missing, missing) != missing && OnMissing)
        OnMissing(index, missing);
}

TReturnWatch& TChangeNotifier::Return() {
    if (!FReturn) {
        FReturn = std::make_unique<TReturnWatch>();
        FReturn->OnMaybeBack = [this](const std::vector<int>& keys) { CheckReturns(keys); };
    }
    return *FReturn;
}

// Arms a folder that exists, or waits for it to come back. One folder's failure (the
// system refuses it, no watch left) is told for that folder and leaves the others
// watched.
void TChangeNotifier::TryArm(int index) {
    TWatch& watch = FWatches[index];
    if (watch.Path.empty()) {
        Fail(index, InvalidPathText(watch.Path, index));
        return;
    }
    for (int tries = 0; tries < 2 && !watch.Armed; ++tries) {
        if (!DirectoryExists(watch.Path)) {
            SetMissing(index, true);
            if (watch.Missing)
                return;
        }
        try {
            Arm(index);
        } catch (const ENotifierError& error) {
            if (DirectoryExists(watch.Path)) {
                Fail(index, error.what());
                return;
            }
            // Gone while it was being armed: waited for like any other.
        }
    }
    if (watch.Armed) {
        watch.Error.clear();
        SetMissing(index, false);
    }
}

void TChangeNotifier::Fail(int index, const std::string& text) {
    // Told once: more events where a refused folder is waited for are no news.
    if (std::exchange(FWatches[index].Error, text) == text)
        return;
    if (OnError)
        OnError(index, text);
}

// A folder that is back is watched again and counts as changed, so it is captured whole.
void TChangeNotifier::CheckReturns(const std::vector<int>& keys) {
    for (const int index : keys)
        if (index < Count() && FWatches[index].Missing && FActive)
            TryArm(index);
    if (FActive && !FPending.empty())
        ScheduleDelivery();
}

// The tree is watched under the folder's real path, found once here: a controlled
// folder may be a link.
void TChangeNotifier::Arm(int index) {
    TWatch& watch = FWatches[index];
    const std::optional<std::string> real = tarnel::RealPath(watch.Path);
    if (!real)
        throw ENotifierError(NotifierErrorText(std::strerror(errno), watch.Path));
    const std::uint64_t free = ~FUsedRoots;
    if (free == 0)
        throw ENotifierError(MaxWatchesText());
    const std::uint64_t bit = free & (~free + 1);
    if (!FTree) {
        FTree = std::make_unique<TKernelTree>(*real, FSkip);
        FTree->SetStop(FStop);
        FReadNotifier = std::make_unique<QSocketNotifier>(FTree->Fd(), QSocketNotifier::Read);
        QObject::connect(FReadNotifier.get(), &QSocketNotifier::activated, FContext.get(),
                         [this] { ReadEvents(); });
    }
    try {
        FTree->AddTree(*real, bit, true, TKernelTree::KArmThreads);
    } catch (...) {
        FTree->RemoveRoot(bit);
        throw;
    }
    FUsedRoots |= bit;
    watch.Real = *real;
    watch.Root = bit;
    watch.Armed = true;
    // What changed while nothing watched is found by walking the whole tree, at once.
    AddWhole(index);
    if (OnArmed)
        OnArmed(index);
}

void TChangeNotifier::Disarm(int index) {
    TWatch& watch = FWatches[index];
    if (!watch.Armed)
        return;
    if (FTree)
        FTree->RemoveRoot(watch.Root);
    FUsedRoots &= ~watch.Root;
    watch.Root = 0;
    watch.Armed = false;
}

void TChangeNotifier::DisarmAll() {
    FReturn.reset();
    FReadNotifier.reset();
    FTree.reset();
    for (TWatch& watch : FWatches) {
        watch.Armed = false;
        watch.Root = 0;
    }
    FUsedRoots = 0;
    FPending.clear();
    FWriting.clear();
    FActive = false;
}

// Events were lost: folders made or renamed meanwhile are unknown to the watch, so
// every tree is watched anew, in place, and walked whole. A first walk is asked for at
// once, while a large tree is still being gone through, so that what was written
// meanwhile is not kept waiting; the walk after finds whatever came between.
void TChangeNotifier::RearmAll(const std::vector<int>& indexes) {
    const std::shared_ptr<bool> alive = FAlive;
    for (const int i : indexes)
        if (*alive && FWatches[i].Armed && FActive && OnChange)
            OnChange(i, TChangeSet{true, {}, {}});
    if (!*alive)
        return;
    FPending.clear();
    FWriting.clear();
    for (const int i : indexes)
        if (FWatches[i].Armed)
            Refresh(i);
    if (FActive && !FPending.empty())
        ScheduleDelivery();
}

std::vector<int> TChangeNotifier::ArmedIndexes() const {
    std::vector<int> indexes;
    for (int i = 0; i < Count(); ++i)
        if (FWatches[i].Armed)
            indexes.push_back(i);
    return indexes;
}

// A folder whose real path is no longer the one watched, or whose tree can no longer
// be watched, is armed from the start like one that came back.
void TChangeNotifier::Refresh(int index) {
    TWatch& watch = FWatches[index];
    const std::optional<std::string> real = tarnel::RealPath(watch.Path);
    try {
        if (real && watch.Real == *real) {
            FTree->Refresh(watch.Real, watch.Root, TKernelTree::KArmThreads);
            AddWhole(index);
            return;
        }
    } catch (const ENotifierError&) {
    }
    Disarm(index);
    TryArm(index);
}

bool TChangeNotifier::ReadEvents(bool rearm) {
    if (!FTree)
        return false;
    TKernelTree::TEvents events = FTree->Read();
    if (events.Overflow) {
        ++GOverflows;
        qCWarning(KCaptureLog).noquote()
            << "the kernel's queue of changes overflowed: every watched tree is walked whole, "
               "which finds what it lost";
        if (rearm)
            RearmAll(ArmedIndexes());
        return true;
    }
    if (OnSkippedRemoved)
        for (const std::string& folder : events.SkippedRemoved)
            OnSkippedRemoved(folder);
    for (const std::string& gone : events.GoneFolders)
        for (int i = 0; i < Count(); ++i)
            if (FWatches[i].Armed && FWatches[i].Real == gone) {
                // A watched folder deleted or moved away: it stops being watched now
                // and is waited for until it is back.
                Disarm(i);
                TryArm(i);
            }
    const auto now = std::chrono::steady_clock::now();
    for (const auto& [file, closed] : events.Writes) {
        if (closed)
            FWriting.erase(file);
        else
            FWriting.try_emplace(file, TWriting{now, now}).first->second.Last = now;
    }
    for (int i = 0; i < Count(); ++i) {
        if (!FWatches[i].Armed)
            continue;
        TChangeSet changes;
        for (const TKernelTree::TChange& change : events.Changes)
            if ((change.Roots & FWatches[i].Root) != 0)
                (change.Tree ? changes.Trees : changes.Folders).insert(change.Folder);
        if (!changes.Empty())
            AddPending(i, changes);
    }
    if (FActive && !FPending.empty())
        ScheduleDelivery();
    return false;
}

void TChangeNotifier::AddPending(int index, const TChangeSet& changes) {
    TChangeSet& pending = FPending[index];
    pending.Merge(changes);
    if (pending.Whole) {
        pending.Folders.clear();
        pending.Trees.clear();
    }
}

void TChangeNotifier::AddWhole(int index) {
    TChangeSet whole;
    whole.Whole = true;
    AddPending(index, whole);
}

// Waits for a quiet moment: each event puts the report off by KQuietMs, up to
// KMaxQuietMs after the first.
void TChangeNotifier::ScheduleDelivery() {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (!FDelivery->isActive())
        FFirstEvent = now;
    const auto waited = duration_cast<milliseconds>(now - FFirstEvent).count();
    const auto wait = std::clamp<long long>(KMaxQuietMs - waited, 0, FQuietMs);
    FDelivery->start(static_cast<int>(wait));
}

// The folders whose reports wait for a file being written in them: until it is
// closed, its writes stop for KWriteQuietMs, or KWriteHoldMs have passed since its
// first write (a limit that later writes do not renew).
std::set<std::string> TChangeNotifier::HeldFolders() {
    using std::chrono::milliseconds;
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(FWriting, [now](const auto& writing) {
        return now - writing.second.Last > milliseconds(KWriteQuietMs);
    });
    std::set<std::string> held;
    for (const auto& [file, writing] : FWriting)
        if (now - writing.First <= milliseconds(KWriteHoldMs))
            held.emplace(FolderOf(file));
    return held;
}

// Takes out of changes what a file being written holds back, leaving it in `kept`. A
// whole walk is not held: the close that ends the hold is a change of its own.
void TChangeNotifier::SplitHeld(TChangeSet& changes, const std::set<std::string>& held,
                                TChangeSet& kept) {
    if (changes.Whole || held.empty())
        return;
    // Moves the folders (or trees) a file being written lies in to `to`.
    const auto hold = [&held](std::set<std::string>& from, std::set<std::string>& to, bool trees) {
        std::erase_if(from, [&](const std::string& path) {
            const bool writing =
                trees ? std::any_of(held.begin(), held.end(),
                                    [&](const std::string& f) { return IsAtOrBelow(f, path); })
                      : held.contains(path);
            if (writing)
                to.insert(path);
            return writing;
        });
    };
    hold(changes.Folders, kept.Folders, false);
    hold(changes.Trees, kept.Trees, true);
}

// Reports the first watch in order that has pending changes not held back by a file
// being written. What its report covers is settled for the other watches too (a
// folder inside another is in both trees).
void TChangeNotifier::Deliver() {
    if (!FActive || FPending.empty())
        return;
    const std::set<std::string> held = HeldFolders();
    int index = -1;
    TChangeSet changes;
    for (auto it = FPending.begin(); it != FPending.end() && index < 0;) {
        TChangeSet kept;
        changes = it->second;
        SplitHeld(changes, held, kept);
        if (changes.Empty()) {
            ++it;
            continue;
        }
        index = it->first;
        if (kept.Empty())
            it = FPending.erase(it);
        else
            it->second = std::move(kept);
    }
    if (index < 0) {
        FDelivery->start(std::max(FQuietMs, 1)); // all held: look again soon
        return;
    }
    const std::string& root = FWatches[index].Real;
    for (auto it = FPending.begin(); it != FPending.end();) {
        if (it->first == index) {
            ++it;
            continue;
        }
        TChangeSet& other = it->second;
        const bool coveredWhole = changes.Whole && IsAtOrBelow(FWatches[it->first].Real, root);
        for (auto* set : {&other.Folders, &other.Trees})
            std::erase_if(*set, [&](const std::string& path) {
                return changes.Whole
                           ? IsAtOrBelow(path, root)
                           : changes.Folders.contains(path) || changes.Trees.contains(path);
            });
        it = coveredWhole || other.Empty() ? FPending.erase(it) : std::next(it);
    }
    const std::shared_ptr<bool> alive = FAlive;
    if (OnChange)
        OnChange(index, changes);
    if (*alive && FActive && !FPending.empty())
        FDelivery->start(held.empty() ? 0 : std::max(FQuietMs, 1));
}

} // namespace tarnel
