#include "service/CaptureHost.h"

#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <unistd.h>

#include <utility>

namespace tarnel {

namespace {

// The list file and the settings are replaced whole, in a few steps: read once quiet.
constexpr int KListQuietMs = 150;
constexpr int KProgressMs = 1000;
constexpr int KSettledPollMs = 20;

using TKind = TCaptureEvent::TKind;

} // namespace

TCaptureHost::TCaptureHost(const TSettingsStore& settings, std::chrono::milliseconds lockRetry)
    : FSettings(settings), FLockTimer(new QTimer(this)), FListTimer(new QTimer(this)),
      FProgressTimer(new QTimer(this)) {
    FLockTimer->setInterval(lockRetry);
    connect(FLockTimer, &QTimer::timeout, this, &TCaptureHost::TryWatch);
    FListTimer->setSingleShot(true);
    FListTimer->setInterval(KListQuietMs);
    connect(FListTimer, &QTimer::timeout, this, &TCaptureHost::ApplyListFile);
    FProgressTimer->setInterval(KProgressMs);
    connect(FProgressTimer, &QTimer::timeout, this, &TCaptureHost::TellProgress);
    FState.Pid = ::getpid();
}

TCaptureHost::~TCaptureHost() {
    Stop();
}

void TCaptureHost::FollowListFile() {
    FFollowsListFile = true;
}

void TCaptureHost::Start() {
    FStarted = true;
    if (FCaptureLock.TryTake()) {
        StartWatch();
        return;
    }
    FLockTimer->start();
    emit WaitingForLock();
}

void TCaptureHost::TryWatch() {
    if (!FCaptureLock.TryTake())
        return;
    FLockTimer->stop();
    try {
        StartWatch();
    } catch (const std::exception& error) {
        Emit(TCaptureEvent::Told(TKind::Error, error.what()));
    }
}

void TCaptureHost::Stop() {
    FStarted = false;
    FLockTimer->stop();
    FProgressTimer->stop();
    FListWatcher.reset();
    FNotificator.reset(); // a running capture ends after its current file
    FCaptureLock.Release();
    FState.Watching = false;
}

void TCaptureHost::StartWatch() {
    FNotificator = std::make_unique<TNotificator>();
    WireEvents();
    std::exception_ptr failed;
    if (FFollowsListFile) {
        // The list and the folders' settings are replaced whole, so their folders tell.
        FListWatcher = std::make_unique<QFileSystemWatcher>();
        const QString settingsFolder = QFileInfo(TSettingsStore::UserFile()).absolutePath();
        QDir().mkpath(settingsFolder);
        FListWatcher->addPaths({GetDataFolder(), settingsFolder});
        connect(FListWatcher.get(), &QFileSystemWatcher::directoryChanged, this,
                [this] { FListTimer->start(); });
        ApplyListFile();
    } else {
        try {
            SetList(FEntries);
        } catch (const std::exception&) {
            failed = std::current_exception(); // the folders that can be are watched
        }
    }
    FNotificator->SetActive(true);
    WaitUntilSettled();
    emit WatchStarted();
    if (failed)
        std::rethrow_exception(failed);
}

void TCaptureHost::WaitUntilSettled() {
    if (!FNotificator)
        return; // stopped while arming
    if (!FNotificator->Settled()) {
        QTimer::singleShot(KSettledPollMs, this, &TCaptureHost::WaitUntilSettled);
        return;
    }
    FState.Watching = true;
    emit Ready();
}

void TCaptureHost::WireEvents() {
    TNotificator& watch = *FNotificator;
    watch.SetOnCapture([this](TNotificator*) {
        Emit(TCaptureEvent(TKind::Capture));
        if (!FProgressTimer->isActive())
            FProgressTimer->start();
    });
    watch.SetOnCaptured([this](const std::string& folder, const THistoryAmount& saved) {
        TCaptureEvent event(TKind::Captured);
        event.Folder = folder;
        event.Saved = saved;
        Emit(event);
    });
    watch.SetOnMissing([this](const TNotificator::TMissingNews& news) {
        TCaptureEvent event(TKind::Missing);
        // A folder back may be a share, walked from then on.
        for (const auto& [folder, missing] : news)
            event.News.push_back({folder, missing, FNotificator->WalkIntervalOf(folder)});
        Emit(event);
    });
    watch.SetOnError(
        [this](const std::string& text) { Emit(TCaptureEvent::Told(TKind::Error, text)); });
    watch.SetOnWatchError([this](const std::string& folder, const std::string& text) {
        TCaptureEvent event = TCaptureEvent::Told(TKind::WatchError, text);
        event.Folder = folder;
        event.WalkIntervalS = FNotificator->WalkIntervalOf(folder);
        Emit(event);
    });
    watch.SetOnCaptureFailed([this](const std::string& folder, const std::string& text) {
        TCaptureEvent event = TCaptureEvent::Told(TKind::CaptureFailed, text);
        event.Folder = folder;
        Emit(event);
    });
    watch.SetOnRealPath([this](const std::string& folder, const std::string& real) {
        TCaptureEvent event(TKind::RealPath);
        event.Folder = folder;
        event.Real = real;
        Emit(event);
    });
}

void TCaptureHost::Emit(const TCaptureEvent& event) {
    FState.Apply(event);
    if (OnEvent)
        OnEvent(event);
}

// Told every second while a capture runs, and once more when none does.
void TCaptureHost::TellProgress() {
    if (!FNotificator)
        return;
    TCaptureEvent event(TKind::Progress);
    event.Captures = FNotificator->Captures();
    Emit(event);
    if (!FNotificator->Busy())
        FProgressTimer->stop();
}

void TCaptureHost::ApplyListFile() {
    try {
        SetList(ReadFoldersFile(FoldersFilePath()));
    } catch (const std::exception& error) {
        Emit(TCaptureEvent::Told(TKind::Error, error.what()));
    }
}

void TCaptureHost::SetList(const std::vector<TFolderEntry>& entries) {
    const bool changed = entries != FEntries;
    FEntries = entries;
    if (!FNotificator)
        return;
    const std::vector<std::string> folders = SetListOptions(*FNotificator, FSettings, entries);
    std::vector<TServiceFolder> states;
    for (const std::string& folder : folders) {
        const TServiceFolder* known = FState.Find(folder);
        TServiceFolder fresh;
        fresh.Path = folder;
        states.push_back(known ? *known : fresh);
    }
    FState.Folders = std::move(states);
    FState.Paused.clear();
    for (const TFolderEntry& entry : entries)
        if (!entry.Controlled())
            FState.Paused.push_back(entry.Path.toStdString());
    std::exception_ptr failed;
    try {
        FNotificator->SetFolders(folders);
    } catch (const std::exception&) {
        failed = std::current_exception();
    }
    // A folder's settings may change only its walk interval, which the windows show.
    bool walksChanged = false;
    for (TServiceFolder& folder : FState.Folders) {
        const int interval = FNotificator->WalkIntervalOf(folder.Path);
        walksChanged |= interval != std::exchange(folder.WalkIntervalS, interval);
    }
    if (changed || walksChanged)
        emit ListChanged();
    if (failed)
        std::rethrow_exception(failed);
}

void TCaptureHost::SetFolderOptions(const std::string& folder, const TFolderOptions& options) {
    if (!FNotificator)
        return;
    FNotificator->SetOptions(folder, options);
    if (TServiceFolder* entry = FState.Find(folder))
        entry->WalkIntervalS = FNotificator->WalkIntervalOf(folder);
}

void TCaptureHost::CaptureFolder(const std::string& folder) {
    if (FNotificator)
        FNotificator->CaptureFolder(folder);
}

bool TCaptureHost::StopFolder(const std::string& folder) {
    if (FNotificator)
        FNotificator->StopFolder(folder);
    return true;
}

std::vector<TNotificator::TProgress> TCaptureHost::Captures() const {
    return FNotificator ? FNotificator->Captures() : std::vector<TNotificator::TProgress>{};
}

bool TCaptureHost::Busy() const {
    return FNotificator && FNotificator->Busy();
}

} // namespace tarnel
