#include "service/ServiceLink.h"

#include "platform/PathText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

#include <algorithm>
#include <utility>

namespace tarnel {

TServiceClient::TServiceClient(QObject* parent)
    : QObject(parent), FSocket(std::make_unique<QLocalSocket>()) {
    connect(FSocket.get(), &QLocalSocket::readyRead, this, &TServiceClient::ReadLines);
    connect(FSocket.get(), &QLocalSocket::disconnected, this, [this] {
        FHello = false;
        FState = {};
        if (OnDisconnected)
            OnDisconnected();
    });
}

TServiceClient::~TServiceClient() {
    FSocket->disconnect(this);
}

bool TServiceClient::Connect(int timeoutMs) {
    if (Connected())
        return true;
    // The session's own service, else the server's unit for this user.
    for (const QString& path : {ServiceSocketPath(), ServerUnitSocketPath(ServerRunRoot)})
        if (!path.isEmpty() && QFile::exists(path) && ConnectTo(path, timeoutMs))
            return true;
    return false;
}

bool TServiceClient::ConnectTo(const QString& path, int timeoutMs) {
    FSocket->abort();
    FSocket->connectToServer(path);
    if (!FSocket->waitForConnected(timeoutMs))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!FHello && FSocket->state() == QLocalSocket::ConnectedState &&
           waited.elapsed() < timeoutMs)
        if (FSocket->waitForReadyRead(static_cast<int>(timeoutMs - waited.elapsed())))
            ReadLines();
    if (!FHello)
        FSocket->abort();
    return FHello;
}

bool TServiceClient::Connected() const {
    return FHello && FSocket->state() == QLocalSocket::ConnectedState;
}

bool TServiceClient::StopFolder(const std::string& folder, int timeoutMs) {
    if (!Connected())
        return false;
    FStopped.clear();
    const QJsonObject request = WithPaths({{QStringLiteral("request"), QStringLiteral("stop")}},
                                          {{QStringLiteral("folder"), folder}});
    FSocket->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    FSocket->flush();
    QElapsedTimer waited;
    waited.start();
    while (std::find(FStopped.begin(), FStopped.end(), folder) == FStopped.end() && Connected() &&
           waited.elapsed() < timeoutMs)
        if (FSocket->waitForReadyRead(static_cast<int>(timeoutMs - waited.elapsed())))
            ReadLines();
    return std::find(FStopped.begin(), FStopped.end(), folder) != FStopped.end();
}

void TServiceClient::ReadLines() {
    while (FSocket->canReadLine()) {
        const QJsonObject event = QJsonDocument::fromJson(FSocket->readLine()).object();
        if (event[QStringLiteral("event")].toString() == QLatin1String("hello")) {
            FState = TServiceState::FromJson(event);
            const bool again = std::exchange(FHello, true);
            if (again && OnState)
                OnState();
            continue;
        }
        Tell(event);
    }
}

// The events, as a host of the window's own tells them.
void TServiceClient::Tell(const QJsonObject& json) {
    if (json[QStringLiteral("event")].toString() == QLatin1String("stopped")) {
        FStopped.push_back(PathAt(json, QStringLiteral("folder")));
        return;
    }
    const std::optional<TCaptureEvent> event = TCaptureEvent::FromJson(json);
    if (!event)
        return;
    FState.Apply(*event);
    if (OnEvent)
        OnEvent(*event);
}

} // namespace tarnel

// Its meta-object here, so that a program without the windows' link leaves it out.
#include "moc_ServiceLink.cpp"
