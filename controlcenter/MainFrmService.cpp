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
constexpr std::chrono::milliseconds KLockRetry{3000};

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
    FHost = nullptr;
    FService = service.get();
    FCapture = std::move(service); // a running capture of our own ends after its file
    FCapture->OnEvent = [this](const TCaptureEvent& event) { CaptureEvent(event); };
    FCapture->OnState = [this] { ShowServiceState(); };
    FService->OnDisconnected = [this] {
        // Not from inside the socket's own signal: the client goes with it.
        QTimer::singleShot(0, this, &TMainForm::ServiceGone);
    };
    ShowServiceState();
    UpdateServiceLabel();
    return true;
}

// A Control Center of the same user in another session may watch already: this one
// waits until it ends, so that one capturer writes the user's history.
void TMainForm::StartOwnWatch() {
    auto host = std::make_unique<TCaptureHost>(FSettings, KLockRetry);
    FService = nullptr;
    FHost = host.get();
    FCapture = std::move(host);
    FCapture->OnEvent = [this](const TCaptureEvent& event) { CaptureEvent(event); };
    connect(FHost, &TCaptureHost::WatchStarted, this, &TMainForm::OwnWatchStarted);
    StartupStep([this] { ApplyFolders(); }); // taken in by the host, watched once it starts
    StartupStep([this] {
        try {
            FHost->Start();
        } catch (const std::exception& error) {
            ShowWatchError({}, error.what());
            throw;
        }
    });
    UpdateServiceLabel();
}

// The window's own watch is made (at once, or once another window's ended).
void TMainForm::OwnWatchStarted() {
    ShowWalkIntervals();
    UpdateServiceLabel();
}

// What the capture tells, the same from the window's own watch and from the service.
void TMainForm::CaptureEvent(const TCaptureEvent& event) {
    using TKind = TCaptureEvent::TKind;
    switch (event.Kind) {
    case TKind::Capture:
        ShowActivity();
        break;
    case TKind::Captured:
        FolderCaptured(event.Folder, event.Saved);
        break;
    case TKind::Missing: {
        TNotificator::TMissingNews news;
        for (const TCaptureEvent::TMissingNote& note : event.News)
            news.emplace_back(note.Folder, note.Missing);
        FoldersMissing(news);
        break;
    }
    case TKind::Error:
        ReportLater(event.Text);
        break;
    case TKind::WatchError:
        FolderWatchFailed(event.Folder, event.Text);
        break;
    case TKind::CaptureFailed:
        FolderCaptureFailed(event.Folder, event.Text);
        break;
    case TKind::RealPath:
        FolderRealPath(event.Folder, event.Real);
        break;
    case TKind::Progress:
        ProgressTimerTimer();
        break;
    }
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
    FService = nullptr;
    FCapture.reset();
    if (ConnectService()) // another took its place
        return;
    StartOwnWatch();
}

void TMainForm::ShowServiceState() {
    if (!FCapture)
        return;
    const TServiceState& state = FCapture->State();
    UpdateItemsQuietly([&] {
        for (const TServiceFolder& folder : state.Folders)
            if (TFolderItem* item = FindItem(QByteArray::fromStdString(folder.Path))) {
                item->SetMissing(folder.Missing);
                item->SetRealPath(QFile::decodeName(QByteArray::fromStdString(folder.Real)));
                item->SetError(QString::fromStdString(folder.Error));
                item->SetCaptureError(QString::fromStdString(folder.CaptureError));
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
    if (!FCapture)
        return;
    UpdateItemsQuietly([&] {
        for (TFolderItem* item : Items())
            if (const TServiceFolder* folder =
                    FCapture->State().Find(item->Entry().Path.toStdString()))
                item->SetWalkInterval(folder->WalkIntervalS);
    });
}

std::vector<TNotificator::TProgress> TMainForm::RunningCaptures() const {
    return FCapture ? FCapture->Captures() : std::vector<TNotificator::TProgress>{};
}

bool TMainForm::CaptureBusy() const {
    return FCapture && FCapture->Busy();
}

} // namespace tarnel
