// The Control Center as the capturer, or as the window of the capture service.
#include "controlcenter/MainFrm.h"

#include "controlcenter/FolderItem.h"
#include "platform/gui/Application.h"
#include "platform/gui/TrayIcon.h"
#include "service/ServiceLink.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace tarnel {

namespace {

// How often a window that waits for another's watch asks for it again.
constexpr int KLockRetryMs = 3000;

} // namespace

void TMainForm::StartCapture() {
    if (!ConnectService())
        StartOwnWatch();
}

bool TMainForm::ServiceMode() const {
    return FService != nullptr && FService->Connected();
}

// A service that runs does the capture; the window shows what it tells and hands over
// its own watch, so that the service can take the capture lock.
bool TMainForm::ConnectService() {
    auto service = std::make_unique<TServiceClient>();
    if (!service->Connect())
        return false;
    FService = std::move(service);
    FService->OnCapture = [this] { ShowActivity(); };
    FService->OnCaptured = [this](const std::string& folder, const THistoryAmount& saved) {
        FolderCaptured(folder, saved);
    };
    FService->OnMissing = [this](const TNotificator::TMissingNews& news) { FoldersMissing(news); };
    FService->OnError = [this](const std::string& text) { ReportLater(text); };
    FService->OnWatchError = [this](const std::string& folder, const std::string& text) {
        FolderWatchFailed(folder, text);
    };
    FService->OnRealPath = [this](const std::string& folder, const std::string& real) {
        FolderRealPath(folder, real);
    };
    FService->OnProgress = [this] { ProgressTimerTimer(); };
    FService->OnState = [this] { ShowServiceState(); };
    FService->OnDisconnected = [this] {
        // Not from inside the socket's own signal: the client goes with it.
        QTimer::singleShot(0, this, &TMainForm::ServiceGone);
    };
    FNotificator.reset(); // a running capture ends after its current file
    FCaptureLock.Release();
    ShowServiceState();
    UpdateServiceLabel();
    return true;
}

void TMainForm::StartOwnWatch() {
    // A Control Center of the same user in another session may watch already: this
    // one waits until it ends, so that one capturer writes the user's history.
    if (!FCaptureLock.TryTake()) {
        if (LockTimer == nullptr) {
            LockTimer = new QTimer(this);
            LockTimer->setInterval(KLockRetryMs);
            connect(LockTimer, &QTimer::timeout, this, &TMainForm::LockTimerTimer);
        }
        LockTimer->start();
    }
    FNotificator = std::make_unique<TNotificator>();
    FNotificator->SetOnCapture([this](TNotificator*) { ShowActivity(); });
    FNotificator->SetOnCaptured([this](const std::string& folder, const THistoryAmount& saved) {
        FolderCaptured(folder, saved);
    });
    FNotificator->SetOnMissing(
        [this](const TNotificator::TMissingNews& news) { FoldersMissing(news); });
    FNotificator->SetOnError([this](const std::string& text) { ReportLater(text); });
    FNotificator->SetOnWatchError([this](const std::string& folder, const std::string& text) {
        FolderWatchFailed(folder, text);
    });
    FNotificator->SetOnRealPath([this](const std::string& folder, const std::string& real) {
        FolderRealPath(folder, real);
    });
    StartupStep([this] { ApplyFolders(); });
    FNotificator->SetActive(true);
    UpdateServiceLabel();
}

void TMainForm::UpdateServiceLabel() {
    const bool shown = ServiceMode() || WaitsForWatch();
    if (ServiceLbl == nullptr) {
        if (!shown)
            return;
        ServiceLbl = new QLabel(this);
        ServiceLbl->setObjectName(QStringLiteral("ServiceLbl"));
        ServiceLbl->setWordWrap(true); // long in some languages, at a large scale
        statusBar()->addWidget(ServiceLbl, 1);
    }
    if (ServiceMode())
        ServiceLbl->setText(tr("The capture service (process %1) watches these folders; this "
                               "window shows what it does.")
                                .arg(FService->State().Pid));
    else if (WaitsForWatch())
        ServiceLbl->setText(tr("Another Control Center of yours, in another session, watches "
                               "these folders; this one watches them once it ends."));
    ServiceLbl->setVisible(shown);
}

void TMainForm::LockTimerTimer() {
    if (!WaitsForWatch()) {
        LockTimer->stop();
        return;
    }
    if (!FCaptureLock.TryTake())
        return;
    LockTimer->stop();
    TApplication::Guarded([this] { ApplyFolders(); });
    UpdateServiceLabel();
}

// The service's socket appears in the runtime folder when it starts.
void TMainForm::WatchForService() {
    const QString socket = ServiceSocketPath();
    if (socket.isEmpty())
        return;
    FServiceWatcher = std::make_unique<QFileSystemWatcher>(QStringList{QFileInfo(socket).path()});
    connect(FServiceWatcher.get(), &QFileSystemWatcher::directoryChanged, this, [this, socket] {
        if (!ServiceMode() && QFile::exists(socket))
            ConnectService();
    });
}

// The service ended: the window watches again, and its first walk of every folder
// finds what changed meanwhile.
void TMainForm::ServiceGone() {
    if (FService == nullptr || FService->Connected())
        return;
    FService.reset();
    if (ConnectService()) // another took its place
        return;
    StartOwnWatch();
}

void TMainForm::ShowServiceState() {
    if (FService == nullptr)
        return;
    const TServiceState& state = FService->State();
    UpdateItemsQuietly([&] {
        for (const TServiceFolder& folder : state.Folders)
            if (TFolderItem* item = FindItem(QByteArray::fromStdString(folder.Path))) {
                item->SetMissing(folder.Missing);
                item->SetRealPath(QFile::decodeName(QByteArray::fromStdString(folder.Real)));
                item->SetError(QString::fromStdString(folder.Error));
                item->SetWalkInterval(folder.WalkIntervalS);
            }
    });
    if (state.LastRevision != 0)
        FLastRevision = QDateTime::fromSecsSinceEpoch(state.LastRevision);
    ShowProgress(state.Captures);
    if (FTrayIcon)
        FTrayIcon->SetToolTip(IdleToolTip());
}

// Which folders are walked besides their watch, as whoever watches tells.
void TMainForm::ShowWalkIntervals() {
    if (!FNotificator && !FService)
        return;
    UpdateItemsQuietly([&] {
        for (TFolderItem* item : Items()) {
            const std::string path = item->Entry().Path.toStdString();
            if (FNotificator) {
                item->SetWalkInterval(FNotificator->WalkIntervalOf(path));
            } else if (const TServiceFolder* folder = FService->State().Find(path)) {
                item->SetWalkInterval(folder->WalkIntervalS);
            }
        }
    });
}

std::vector<TNotificator::TProgress> TMainForm::RunningCaptures() const {
    if (FNotificator)
        return FNotificator->Captures();
    return FService ? FService->State().Captures : std::vector<TNotificator::TProgress>{};
}

bool TMainForm::CaptureBusy() const {
    return FNotificator ? FNotificator->Busy() : FService != nullptr && FService->Busy();
}

} // namespace tarnel
