#include "service/WatchService.h"

#include "capture/FolderOptions.h"
#include "platform/PathText.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tarnel {

namespace {

constexpr std::chrono::milliseconds KWaitForWatch{200};

QJsonObject Event(const char* kind, QJsonObject fields = {}) {
    fields.insert(QStringLiteral("event"), QLatin1String(kind));
    return fields;
}

int GSignalPipe[2] = {-1, -1};

void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(GSignalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT reach the event loop through a pipe, as a handler may do little.
void CatchStopSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, GSignalPipe) != 0)
        throw std::runtime_error("socketpair failed");
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// What the libraries tell through Qt's log (the capture's warnings among it) goes to
// the service's log, at its level.
void ServiceMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    switch (type) {
    case QtDebugMsg:
        return ServiceLog(TLogLevel::Debug, text);
    case QtInfoMsg:
        return ServiceLog(TLogLevel::Info, text);
    case QtWarningMsg:
        return ServiceLog(TLogLevel::Warning, text);
    case QtCriticalMsg:
    case QtFatalMsg:
        return ServiceLog(TLogLevel::Error, text);
    }
}

} // namespace

int RunWatchService(const std::vector<std::string>& folders, bool verbose) {
    CatchStopSignals();
    qInstallMessageHandler(ServiceMessage);
    // A long run: freed memory goes back to the system, not kept as a short run keeps it.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    TSettingsStore settings;
    TWatchService service(settings, folders, verbose);
    QSocketNotifier stop(GSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &stop, [&service] {
        ServiceLog(TLogLevel::Info, TWatchService::tr("Stopping"));
        service.Stop();
        QCoreApplication::quit();
    });
    try {
        service.Start();
    } catch (const EServiceError& error) {
        ServiceLog(TLogLevel::Error, QString::fromStdString(error.what()));
        return 1;
    }
    return QCoreApplication::exec();
}

void ServiceLog(TLogLevel level, const QString& text) {
    const QByteArray line = text.toLocal8Bit();
    if (std::getenv("JOURNAL_STREAM") != nullptr) {
        std::fprintf(stderr, "<%d>%s\n", static_cast<int>(level), line.constData());
        return;
    }
    static const char* const KWords[] = {"", "", "", "error", "warning", "notice", "info", "debug"};
    std::fprintf(stderr, "tarnel-history: %s: %s\n", KWords[static_cast<int>(level)],
                 line.constData());
}

TWatchService::TWatchService(TSettingsStore& settings, std::vector<std::string> folders,
                             bool verbose)
    : FGiven(std::move(folders)), FVerbose(verbose),
      FHost(std::make_unique<TCaptureHost>(settings, KWaitForWatch)) {
    FHost->OnEvent = [this](const TCaptureEvent& event) { Tell(event); };
    connect(FHost.get(), &TCaptureHost::WaitingForLock, this, [this] {
        ServiceLog(TLogLevel::Notice, tr("Waiting for the Control Center to hand over the watch"));
        TellSystemd(StatusText());
    });
    connect(FHost.get(), &TCaptureHost::Ready, this, &TWatchService::Watching);
    connect(FHost.get(), &TCaptureHost::ListChanged, this, [this] {
        if (!FHost->State().Watching)
            return;
        ServiceLog(TLogLevel::Info, StatusText());
        TellSystemd(StatusText());
        SendState();
    });
}

TWatchService::~TWatchService() {
    Stop();
    if (FServiceLock >= 0)
        ::close(FServiceLock);
}

void TWatchService::Start() {
    const QString socketPath = ServiceSocketPath();
    if (socketPath.isEmpty())
        throw EServiceError(tr("No runtime folder to listen in.").toStdString());
    const QByteArray lockPath = QFile::encodeName(socketPath + QStringLiteral(".lock"));
    FServiceLock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FServiceLock < 0 || ::flock(FServiceLock, LOCK_EX | LOCK_NB) != 0)
        throw EServiceError(
            tr("A capture service of this user runs already; tarnel-history status tells what it "
               "watches.")
                .toStdString());
    try {
        FServer = std::make_unique<TLineServer>(socketPath);
    } catch (const std::runtime_error& error) {
        throw EServiceError(tr("Cannot listen on %1: %2")
                                .arg(socketPath, QString::fromLocal8Bit(error.what()))
                                .toStdString());
    }
    FServer->OnConnect = [this](int client) {
        FServer->Send(client, QJsonDocument(StateJson()).toJson(QJsonDocument::Compact) + '\n');
    };
    FServer->OnLine = [this](int client, const QByteArray& line) { Request(client, line); };
    if (FGiven.empty()) {
        FHost->FollowListFile();
    } else {
        std::vector<TFolderEntry> entries;
        for (const std::string& folder : FGiven)
            entries.push_back({QByteArray::fromStdString(folder), 0});
        FHost->SetList(entries);
    }
    try {
        FHost->Start();
    } catch (const std::exception& error) {
        Tell(TCaptureEvent::Told(TCaptureEvent::TKind::Error, error.what()));
    }
}

void TWatchService::Watching() {
    ::malloc_trim(0); // what arming the trees used
    SendState();      // the windows hear it all again
    // What it watches, not the first capture it is running: that one says when it ends.
    ServiceLog(TLogLevel::Info, WatchingText());
    TellSystemd(StatusText(), true);
    emit Ready();
}

QJsonObject TWatchService::StateJson() const {
    return FHost->State().ToJson();
}

void TWatchService::SendState() {
    if (FServer)
        FServer->SendAll(QJsonDocument(StateJson()).toJson(QJsonDocument::Compact) + '\n');
}

// Each event to the log, as far as it is worth a line, and to every window.
void TWatchService::Tell(const TCaptureEvent& event) {
    using TKind = TCaptureEvent::TKind;
    switch (event.Kind) {
    case TKind::Captured:
        if (event.Saved.Revisions > 0 || FVerbose)
            ServiceLog(
                event.Saved.Revisions > 0 ? TLogLevel::Info : TLogLevel::Debug,
                tr("%n revision(s) saved in %1", nullptr, static_cast<int>(event.Saved.Revisions))
                    .arg(PathToText(event.Folder)));
        break;
    case TKind::Missing:
        for (const TCaptureEvent::TMissingNote& note : event.News)
            // A new list tells again of the folders already missing.
            if (std::exchange(FToldMissing[note.Folder], note.Missing) != note.Missing)
                ServiceLog(TLogLevel::Notice, (note.Missing ? tr("%1 is missing; it is watched for")
                                                            : tr("%1 is back"))
                                                  .arg(PathToText(note.Folder)));
        break;
    case TKind::Error:
        ServiceLog(TLogLevel::Error, QString::fromStdString(event.Text));
        break;
    case TKind::WatchError:
        ServiceLog(TLogLevel::Error,
                   event.Folder.empty()
                       ? QString::fromStdString(event.Text)
                       : QStringLiteral("%1: %2").arg(PathToText(event.Folder),
                                                      QString::fromStdString(event.Text)));
        break;
    case TKind::CaptureFailed:
        // Once for each state a folder comes into, not at every capture that finds it.
        if (std::exchange(FToldCaptureError[event.Folder], event.Text) != event.Text)
            ServiceLog(TLogLevel::Error,
                       QStringLiteral("%1: %2").arg(PathToText(event.Folder),
                                                    QString::fromStdString(event.Text)));
        break;
    case TKind::Progress:
        if (!FHost->Busy())
            ::malloc_trim(0); // a long run sleeps most of the time: what a walk used goes back
        break;
    case TKind::Capture:
    case TKind::RealPath:
        break;
    }
    if (event.Kind == TKind::Captured || event.Kind == TKind::Progress)
        TellSystemd(StatusText());
    if (FServer)
        FServer->SendAll(QJsonDocument(event.ToJson()).toJson(QJsonDocument::Compact) + '\n');
}

void TWatchService::Request(int client, const QByteArray& line) {
    const QJsonObject request = QJsonDocument::fromJson(line).object();
    if (request[QStringLiteral("request")].toString() != QLatin1String("stop"))
        return;
    const std::string folder = PathAt(request, QStringLiteral("folder"));
    FHost->StopFolder(folder);
    FServer->Send(client,
                  QJsonDocument(Event("stopped", PathObject(QStringLiteral("folder"), folder)))
                          .toJson(QJsonDocument::Compact) +
                      '\n');
}

void TWatchService::Stop() {
    const bool watched = FHost->Notificator() != nullptr;
    if (watched) {
        TellSystemd(tr("Stopping after the file being saved"));
        ::sd_notify(0, "STOPPING=1");
    }
    FHost->Stop(); // a running capture ends after its current file
    if (watched)
        ServiceLog(TLogLevel::Info, tr("Stopped"));
    if (FServer)
        FServer->Close();
}

QString TWatchService::StatusText() const {
    const TServiceState& state = FHost->State();
    if (!state.Watching)
        return tr("Waiting for the Control Center to hand over the watch");
    {
        const std::vector<TNotificator::TProgress> captures = FHost->Captures();
        if (!captures.empty()) {
            const auto checked = static_cast<qlonglong>(captures.front().Checked);
            return tr("Saving revisions in %1: %Ln file(s) checked", nullptr, checked)
                .arg(PathToText(captures.front().Folder));
        }
    }
    return WatchingText();
}

QString TWatchService::WatchingText() const {
    const TServiceState& state = FHost->State();
    const QString watching =
        tr("Watching %n folder(s)", nullptr, static_cast<int>(state.Folders.size()));
    if (state.LastRevision == 0)
        return watching;
    return tr("%1; last revision %2")
        .arg(watching, QDateTime::fromSecsSinceEpoch(state.LastRevision)
                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void TWatchService::TellSystemd(const QString& status, bool ready) {
    // systemd keeps the last status; telling it again is only more to send.
    if (!ready && status == FToldStatus)
        return;
    FToldStatus = status;
    const QByteArray text =
        (ready ? QByteArrayLiteral("READY=1\n") : QByteArray()) + "STATUS=" + status.toUtf8();
    ::sd_notify(0, text.constData());
}

} // namespace tarnel
