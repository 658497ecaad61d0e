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

constexpr int KWaitForWatchMs = 200;
constexpr int KListQuietMs = 150;
constexpr int KProgressMs = 1000;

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

} // namespace

int RunWatchService(const std::vector<std::string>& folders, bool verbose) {
    CatchStopSignals();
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
    : FSettings(settings), FGiven(std::move(folders)), FVerbose(verbose),
      FWaitTimer(new QTimer(this)), FListTimer(new QTimer(this)), FProgressTimer(new QTimer(this)) {
    FWaitTimer->setInterval(KWaitForWatchMs);
    connect(FWaitTimer, &QTimer::timeout, this, &TWatchService::TryWatch);
    FListTimer->setSingleShot(true);
    FListTimer->setInterval(KListQuietMs);
    connect(FListTimer, &QTimer::timeout, this, &TWatchService::ApplyList);
    FProgressTimer->setInterval(KProgressMs);
    connect(FProgressTimer, &QTimer::timeout, this, &TWatchService::SendProgress);
    FState.Pid = ::getpid();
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
        FServer->Send(client, QJsonDocument(FState.ToJson()).toJson(QJsonDocument::Compact) + '\n');
    };
    FServer->OnLine = [this](int client, const QByteArray& line) { Request(client, line); };
    TryWatch();
}

void TWatchService::TryWatch() {
    if (FCaptureLock.TryTake()) {
        FWaitTimer->stop();
        StartWatch();
        return;
    }
    if (!FWaitTimer->isActive()) {
        ServiceLog(TLogLevel::Notice, tr("Waiting for the Control Center to hand over the watch"));
        TellSystemd(StatusText());
        FWaitTimer->start();
    }
}

void TWatchService::StartWatch() {
    FNotificator = std::make_unique<TNotificator>();
    WireEvents();
    if (FGiven.empty()) {
        // The list and the folders' settings are replaced whole, so their folders tell.
        FListWatcher = std::make_unique<QFileSystemWatcher>();
        const QString settingsFolder = QFileInfo(TSettingsStore::UserFile()).absolutePath();
        QDir().mkpath(settingsFolder);
        FListWatcher->addPaths({GetDataFolder(), settingsFolder});
        connect(FListWatcher.get(), &QFileSystemWatcher::directoryChanged, this,
                [this] { FListTimer->start(); });
    }
    ApplyList();
    FNotificator->SetActive(true);
    WaitUntilSettled();
}

void TWatchService::WaitUntilSettled() {
    if (!FNotificator)
        return; // stopped while arming
    if (!FNotificator->Settled()) {
        QTimer::singleShot(20, this, &TWatchService::WaitUntilSettled);
        return;
    }
    FState.Watching = true;
    ::malloc_trim(0);      // what arming the trees used
    Send(FState.ToJson()); // the windows hear it all again
    ServiceLog(TLogLevel::Info, StatusText());
    TellSystemd(StatusText(), true);
    emit Ready();
}

void TWatchService::WireEvents() {
    FNotificator->SetOnCapture([this](TNotificator*) {
        Send(Event("capture"));
        if (!FProgressTimer->isActive())
            FProgressTimer->start();
    });
    FNotificator->SetOnCaptured([this](const std::string& folder, const TProcessor::TCount& saved) {
        Send(Event("captured",
                   WithPaths({{QStringLiteral("revisions"), static_cast<qint64>(saved.Revisions)},
                              {QStringLiteral("bytes"), static_cast<qint64>(saved.Bytes)}},
                             {{QStringLiteral("folder"), folder}})));
        if (saved.Revisions > 0 || FVerbose)
            ServiceLog(saved.Revisions > 0 ? TLogLevel::Info : TLogLevel::Debug,
                       tr("%n revision(s) saved in %1", nullptr, static_cast<int>(saved.Revisions))
                           .arg(PathToText(folder)));
        SendProgress();
    });
    FNotificator->SetOnMissing([this](const TNotificator::TMissingNews& news) {
        QJsonArray pairs;
        for (const auto& [folder, missing] : news) {
            // A folder back may be a share, walked from then on.
            pairs.append(
                WithPaths({{QStringLiteral("missing"), missing},
                           {QStringLiteral("walkInterval"), FNotificator->WalkIntervalOf(folder)}},
                          {{QStringLiteral("folder"), folder}}));
            // A new list tells again of the folders already missing.
            if (const TServiceFolder* entry = FState.Find(folder);
                entry != nullptr && entry->Missing == missing)
                continue;
            ServiceLog(TLogLevel::Notice,
                       (missing ? tr("%1 is missing; it is watched for") : tr("%1 is back"))
                           .arg(PathToText(folder)));
        }
        Send(Event("missing", {{QStringLiteral("news"), pairs}}));
    });
    FNotificator->SetOnError([this](const std::string& text) {
        ServiceLog(TLogLevel::Error, QString::fromStdString(text));
        Send(Event("error", PathObject(QStringLiteral("text"), text)));
    });
    FNotificator->SetOnWatchError([this](const std::string& folder, const std::string& text) {
        ServiceLog(TLogLevel::Error,
                   folder.empty() ? QString::fromStdString(text)
                                  : QStringLiteral("%1: %2").arg(PathToText(folder),
                                                                 QString::fromStdString(text)));
        Send(Event(
            "watchError",
            WithPaths({{QStringLiteral("walkInterval"), FNotificator->WalkIntervalOf(folder)}},
                      {{QStringLiteral("folder"), folder}, {QStringLiteral("text"), text}})));
    });
    FNotificator->SetOnRealPath([this](const std::string& folder, const std::string& real) {
        Send(Event("realPath", WithPaths({}, {{QStringLiteral("folder"), folder},
                                              {QStringLiteral("real"), real}})));
    });
}

void TWatchService::ApplyList() {
    if (!FNotificator)
        return;
    std::vector<TFolderEntry> entries;
    if (FGiven.empty())
        entries = ReadFoldersFile(FoldersFilePath());
    else
        for (const std::string& folder : FGiven)
            entries.push_back({QByteArray::fromStdString(folder), 0});
    const std::vector<std::string> folders = SetListOptions(*FNotificator, FSettings, entries);
    const bool changed = entries != FEntries;
    FEntries = std::move(entries);
    std::vector<TServiceFolder> states;
    for (const std::string& folder : folders) {
        const TServiceFolder* known = FState.Find(folder);
        TServiceFolder fresh;
        fresh.Path = folder;
        states.push_back(known ? *known : fresh);
    }
    FState.Folders = std::move(states);
    try {
        FNotificator->SetFolders(folders);
    } catch (const std::exception& error) {
        ServiceLog(TLogLevel::Error, QString::fromStdString(error.what()));
        FState.Errors.push_back(error.what());
    }
    // A folder's settings may change only its walk interval, which the windows show.
    bool walksChanged = false;
    for (TServiceFolder& folder : FState.Folders) {
        const int interval = FNotificator->WalkIntervalOf(folder.Path);
        walksChanged |= interval != std::exchange(folder.WalkIntervalS, interval);
    }
    if ((changed || walksChanged) && FState.Watching) {
        ServiceLog(TLogLevel::Info, StatusText());
        TellSystemd(StatusText());
        Send(FState.ToJson());
    }
}

void TWatchService::SendProgress() {
    if (!FNotificator)
        return;
    const std::vector<TNotificator::TProgress> captures = FNotificator->Captures();
    QJsonArray list;
    for (const TNotificator::TProgress& running : captures)
        list.append(ProgressJson(running));
    Send(Event("progress", {{QStringLiteral("captures"), list}}));
    if (!FNotificator->Busy()) {
        FProgressTimer->stop();
        // A long run sleeps most of the time: what a walk used goes back to the system.
        ::malloc_trim(0);
    }
    TellSystemd(StatusText());
}

void TWatchService::Send(const QJsonObject& event) {
    if (event[QStringLiteral("event")].toString() != QLatin1String("hello"))
        FState.Apply(event);
    if (FServer)
        FServer->SendAll(QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n');
}

void TWatchService::Request(int client, const QByteArray& line) {
    const QJsonObject request = QJsonDocument::fromJson(line).object();
    if (request[QStringLiteral("request")].toString() != QLatin1String("stop"))
        return;
    const std::string folder = PathAt(request, QStringLiteral("folder"));
    if (FNotificator)
        FNotificator->StopFolder(folder);
    FServer->Send(client,
                  QJsonDocument(Event("stopped", PathObject(QStringLiteral("folder"), folder)))
                          .toJson(QJsonDocument::Compact) +
                      '\n');
}

void TWatchService::Stop() {
    FWaitTimer->stop();
    FProgressTimer->stop();
    FListWatcher.reset();
    if (FNotificator) {
        TellSystemd(tr("Stopping after the file being saved"));
        ::sd_notify(0, "STOPPING=1");
        FNotificator.reset(); // a running capture ends after its current file
        ServiceLog(TLogLevel::Info, tr("Stopped"));
    }
    FCaptureLock.Release();
    FState.Watching = false;
    if (FServer)
        FServer->Close();
}

QString TWatchService::StatusText() const {
    if (!FState.Watching)
        return tr("Waiting for the Control Center to hand over the watch");
    if (FNotificator) {
        const std::vector<TNotificator::TProgress> captures = FNotificator->Captures();
        if (!captures.empty()) {
            const auto checked = static_cast<qlonglong>(captures.front().Checked);
            return tr("Saving revisions in %1: %Ln file(s) checked", nullptr, checked)
                .arg(PathToText(captures.front().Folder));
        }
    }
    const QString watching =
        tr("Watching %n folder(s)", nullptr, static_cast<int>(FState.Folders.size()));
    if (FState.LastRevision == 0)
        return watching;
    return tr("%1; last revision %2")
        .arg(watching, QDateTime::fromSecsSinceEpoch(FState.LastRevision)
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
