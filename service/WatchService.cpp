#include "service/WatchService.h"

#include "capture/FolderOptions.h"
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
#include <QLocalServer>
#include <QLocalSocket>
#include <QSet>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tarnel {

namespace {

constexpr int KWaitForWatchMs = 200;
constexpr int KListQuietMs = 150;
constexpr int KProgressMs = 1000;

bool PeerIsSameUser(const QLocalSocket& socket) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                        &size) == 0 &&
           peer.uid == ::geteuid();
}

QJsonObject Event(const char* kind, QJsonObject fields = {}) {
    fields.insert(QStringLiteral("event"), QLatin1String(kind));
    return fields;
}

QString Decoded(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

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
        throw EServiceError(tr("A capture service of this user runs already.").toStdString());
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath); // a dead service's; we hold the lock
    connect(FServer.get(), &QLocalServer::newConnection, this, &TWatchService::AcceptConnection);
    if (!FServer->listen(socketPath))
        throw EServiceError(
            tr("Cannot listen on %1: %2").arg(socketPath, FServer->errorString()).toStdString());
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
        Send(Event("captured", {{QStringLiteral("folder"), PathText(folder)},
                                {QStringLiteral("revisions"), static_cast<qint64>(saved.Revisions)},
                                {QStringLiteral("bytes"), static_cast<qint64>(saved.Bytes)}}));
        if (saved.Revisions > 0 || FVerbose)
            ServiceLog(saved.Revisions > 0 ? TLogLevel::Info : TLogLevel::Debug,
                       tr("%n revision(s) saved in %1", nullptr, static_cast<int>(saved.Revisions))
                           .arg(Decoded(folder)));
        SendProgress();
    });
    FNotificator->SetOnMissing([this](const TNotificator::TMissingNews& news) {
        QJsonArray pairs;
        for (const auto& [folder, missing] : news) {
            pairs.append(QJsonArray{PathText(folder), missing});
            // A new list tells again of the folders already missing.
            if (const TServiceFolder* entry = FState.Find(folder);
                entry != nullptr && entry->Missing == missing)
                continue;
            ServiceLog(TLogLevel::Notice,
                       (missing ? tr("%1 is missing; it is watched for") : tr("%1 is back"))
                           .arg(Decoded(folder)));
        }
        Send(Event("missing", {{QStringLiteral("news"), pairs}}));
    });
    FNotificator->SetOnError([this](const std::string& text) {
        ServiceLog(TLogLevel::Error, QString::fromStdString(text));
        Send(Event("error", {{QStringLiteral("text"), PathText(text)}}));
    });
    FNotificator->SetOnWatchError([this](const std::string& folder, const std::string& text) {
        ServiceLog(TLogLevel::Error,
                   folder.empty() ? QString::fromStdString(text)
                                  : QStringLiteral("%1: %2").arg(Decoded(folder),
                                                                 QString::fromStdString(text)));
        if (TServiceFolder* entry = FState.Find(folder))
            entry->WalkIntervalS = FNotificator->WalkIntervalOf(folder);
        Send(Event("watchError", {{QStringLiteral("folder"), PathText(folder)},
                                  {QStringLiteral("text"), PathText(text)}}));
    });
    FNotificator->SetOnRealPath([this](const std::string& folder, const std::string& real) {
        Send(Event("realPath", {{QStringLiteral("folder"), PathText(folder)},
                                {QStringLiteral("real"), PathText(real)}}));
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
    const QSet<QByteArray> withOptions = FoldersWithOptions(FSettings);
    std::vector<std::string> folders;
    for (const TFolderEntry& entry : entries) {
        FNotificator->SetOptions(entry.Path.toStdString(),
                                 withOptions.contains(entry.Path)
                                     ? ReadFolderOptions(FSettings, entry.Path)
                                     : TFolderOptions());
        if (entry.Controlled())
            folders.push_back(entry.Path.toStdString());
    }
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
    for (TServiceFolder& folder : FState.Folders)
        folder.WalkIntervalS = FNotificator->WalkIntervalOf(folder.Path);
    if (changed && FState.Watching) {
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
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
    for (QLocalSocket* client : FClients)
        client->write(line);
}

void TWatchService::AcceptConnection() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        if (!PeerIsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        FClients.push_back(socket);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            std::erase(FClients, socket);
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequests(socket); });
        socket->write(QJsonDocument(FState.ToJson()).toJson(QJsonDocument::Compact) + '\n');
    }
}

void TWatchService::ReadRequests(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QJsonObject request = QJsonDocument::fromJson(socket->readLine()).object();
        if (request[QStringLiteral("request")].toString() != QLatin1String("stop"))
            continue;
        const QString folder = request[QStringLiteral("folder")].toString();
        if (FNotificator)
            FNotificator->StopFolder(PathOfText(folder));
        socket->write(QJsonDocument(Event("stopped", {{QStringLiteral("folder"), folder}}))
                          .toJson(QJsonDocument::Compact) +
                      '\n');
    }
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
        FServer->close();
    FClients.clear();
}

QString TWatchService::StatusText() const {
    if (!FState.Watching)
        return tr("Waiting for the Control Center to hand over the watch");
    if (FNotificator) {
        const std::vector<TNotificator::TProgress> captures = FNotificator->Captures();
        if (!captures.empty()) {
            const auto checked = static_cast<qlonglong>(captures.front().Checked);
            return tr("Saving revisions in %1: %Ln file(s) checked", nullptr, checked)
                .arg(Decoded(captures.front().Folder));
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
    const QByteArray text =
        (ready ? QByteArrayLiteral("READY=1\n") : QByteArray()) + "STATUS=" + status.toUtf8();
    ::sd_notify(0, text.constData());
}

} // namespace tarnel
