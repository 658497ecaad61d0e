/*
 * Turns kernel events on folder trees into gathered reports. One TKernelTree serves all watches,
 * with one bit per watch index; ReadEvents sorts its events into FPending by index and
 * ScheduleDelivery starts a timer that ends in Deliver, which hands one watch's changes to
 * OnChange and sets the timer again for the rest. Switching off stops only the reports and the
 * search for missing folders, while events are still read and gathered. DisarmAll, by contrast,
 * drops the watches and everything gathered.
 */
#include "platform/ChangeNotifier.h"

#include "platform/FileOps.h"
#include "platform/Path.h"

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
    // The index goes in before the path, so a "%2" within the path would not be taken for the
    // place of the index.
    std::string text =
        QCoreApplication::translate("TChangeNotifier", "Invalid or empty path (\"%1\") at index %2")
            .replace(QLatin1String("%2"), QString::number(index))
            .toStdString();
    if (const auto at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

} // namespace

// Only joins the two sets of changes; AddPending is what empties the path sets once Whole is set.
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
    // The limit of 64 matches the 64-bit mask in which Arm gives each watch the bit of its index.
    // A higher limit would need a wider mask.
    if (count > KMaxWatches)
        throw ENotifierError(
            QCoreApplication::translate("TChangeNotifier", "Maximum of %1 items exceeded")
                .arg(KMaxWatches)
                .toStdString());
}

void TChangeNotifier::AddWatch(const std::string& folder) {
    CheckWatchCount(FWatches.size() + 1);
    // Only noted here; its kernel watches come with the next SetActive(true) that switches from
    // off to on.
    FWatches.push_back({folder, false});
}

std::size_t TChangeNotifier::KernelWatchCount() const {
    return FTree ? FTree->Count() : 0;
}

void TChangeNotifier::SetActive(bool value) {
    if (value == FActive)
        return;
    if (!value) {
        // FTree and FPending are kept, so ReadEvents goes on gathering for the next time it is
        // switched on.
        FActive = false;
        UpdateReturnCheck();
        return;
    }
    try {
        // All paths are checked before the first folder is armed, so an empty one is refused
        // before OnMissing is called for any folder.
        for (int i = 0; i < Count(); ++i)
            if (FWatches[i].Path.empty())
                throw ENotifierError(InvalidPathText(FWatches[i].Path, i));
        for (int i = 0; i < Count(); ++i) {
            TWatch& watch = FWatches[i];
            const bool wasMissing = watch.Missing;
            // An armed folder is not looked up on disk again; ReadEvents marks it missing when the
            // kernel reports it gone.
            SetMissing(i, !watch.Armed && !DirectoryExists(watch.Path));
            if (watch.Armed || watch.Missing)
                continue;
            Arm(i);
            if (wasMissing) // back while we were off: captured whole
                AddWhole(i);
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
    // OnMissing is called only when the state really changes, and by then Missing already returns
    // the new value.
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
    // A running timer is left alone. ReadEvents comes through here on each read, and a restart
    // every time would put the search off for as long as events kept coming.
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
            // Arm comes before SetMissing, so a folder that can't be watched yet stays missing and
            // its return is not announced.
            Arm(i);
        } catch (const ENotifierError&) {
            continue; // out of watches: looked for again next time
        }
        SetMissing(i, false);
        AddWhole(i);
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
    // The bit ties each change in the shared tree to its watch: index 3 gets the mask 8. A
    // directory inside two watched folders can carry both bits.
    FTree->AddTree(watch.Path, std::uint64_t{1} << index, true, TKernelTree::KArmThreads);
    watch.Armed = true;
    // What changed while nothing watched is found by walking the whole tree at its
    // first report.
    watch.WholeNext = true;
}

void TChangeNotifier::DisarmAll() {
    // The notifier listens on the tree's descriptor, so it goes before the tree does.
    FReadNotifier.reset();
    FTree.reset();
    for (TWatch& watch : FWatches)
        watch.Armed = false;
    FPending.clear();
    FWriting.clear();
    FActive = false;
    FReturnCheck.reset();
}

void TChangeNotifier::ReadEvents() {
    if (!FTree)
        return;
    TKernelTree::TEvents events = FTree->Read();
    // Folders that are gone are handled first, so their watches are no longer armed when the
    // changes are handed out below.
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
    const auto now = std::chrono::steady_clock::now();
    // A first write makes an entry with both times set to now; later ones move only Last, so First
    // keeps the start for the KWriteHoldMs limit.
    for (const auto& [file, closed] : events.Writes) {
        if (closed)
            FWriting.erase(file);
        else
            FWriting.try_emplace(file, TWriting{now, now}).first->second.Last = now;
    }
    for (int i = 0; i < Count(); ++i) {
        if (!FWatches[i].Armed)
            continue;
        const std::uint64_t bit = std::uint64_t{1} << i;
        // After an overflow it is unknown which events were lost, so every armed watch is reported
        // whole.
        if (events.Overflow) {
            AddWhole(i);
            continue;
        }
        TChangeSet changes;
        for (const TKernelTree::TChange& change : events.Changes)
            if ((change.Roots & bit) != 0)
                (change.Tree ? changes.Trees : changes.Folders).insert(change.Folder);
        if (!changes.Empty())
            AddPending(i, changes);
    }
    if (FActive && !FPending.empty())
        ScheduleDelivery();
}

void TChangeNotifier::AddPending(int index, const TChangeSet& changes) {
    TChangeSet& pending = FPending[index];
    pending.Merge(changes);
    // Whole already covers each folder and tree, so the single paths are dropped, also when they
    // come in after it.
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
    // An idle timer means that a new burst begins. While it runs, the time of the first event
    // stays.
    if (!FDelivery->isActive())
        FFirstEvent = now;
    const auto waited = duration_cast<milliseconds>(now - FFirstEvent).count();
    // With 20 and 100 ms, an event at 0 waits 20 ms, one at 90 ms only the 10 that remain, and one
    // at 100 ms or later none. FQuietMs must not be negative, because std::clamp needs a lower
    // bound that is not above the upper one.
    const auto wait = std::clamp<long long>(KMaxQuietMs - waited, 0, FQuietMs);
    FDelivery->start(static_cast<int>(wait));
}

// A file being written is reported once it is closed, or once its writes stop or have
// gone on too long.
bool TChangeNotifier::HeldByWriters() {
    using std::chrono::milliseconds;
    const auto now = std::chrono::steady_clock::now();
    // A file last written at 200 ms stops holding after 700 ms; one written all the time lets go
    // after 3000 ms, and its next write starts a new entry. Any file left here holds back the
    // reports of all watches, not just its own.
    std::erase_if(FWriting, [now](const auto& writing) {
        return now - writing.second.Last > milliseconds(KWriteQuietMs) ||
               now - writing.second.First > milliseconds(KWriteHoldMs);
    });
    return !FWriting.empty();
}

// Reports the first watch in order that has pending changes. What its report covers
// is settled for the other watches too (a folder inside another is in both trees).
void TChangeNotifier::Deliver() {
    if (!FActive || FPending.empty())
        return;
    if (HeldByWriters()) {
        // At least 1 ms, so that a quiet period of 0 does not keep the event loop spinning while a
        // file is being written.
        FDelivery->start(std::max(FQuietMs, 1));
        return;
    }

    const int index = FPending.begin()->first;
    TChangeSet changes = std::move(FPending.begin()->second);
    FPending.erase(FPending.begin());
    // The first report after arming is made whole whatever was gathered, and the flag is cleared
    // so that later ones name their folders again.
    if (std::exchange(FWatches[index].WholeNext, false))
        changes = TChangeSet{true, {}, {}};
    const std::string& root = FWatches[index].Path;
    for (auto it = FPending.begin(); it != FPending.end();) {
        TChangeSet& other = it->second;
        // With watches on /a and /a/b, a whole report for /a drops all that is pending for /a/b,
        // even a whole report. If it names only /a/b/c, just that path is taken out, and the entry
        // goes once nothing is left in it.
        const bool coveredWhole = changes.Whole && IsAtOrBelow(FWatches[it->first].Path, root);
        for (auto* set : {&other.Folders, &other.Trees})
            std::erase_if(*set, [&](const std::string& path) {
                return changes.Whole
                           ? IsAtOrBelow(path, root)
                           : changes.Folders.contains(path) || changes.Trees.contains(path);
            });
        it = coveredWhole || other.Empty() ? FPending.erase(it) : std::next(it);
    }
    // OnChange may destroy the notifier. This copy keeps the flag readable, and the members are
    // touched afterwards only if it is still true.
    const std::shared_ptr<bool> alive = FAlive;
    if (OnChange)
        OnChange(index, changes);
    // The next watch gets its report in a later turn of the event loop, and only if OnChange has
    // not switched the notifier off.
    if (*alive && FActive && !FPending.empty())
        FDelivery->start(0);
}

} // namespace tarnel
