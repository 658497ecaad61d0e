/*
 * Keeps one instance per user session with a file lock, and passes restore requests over a local
 * socket. IsFirstInstance must come first, since Listen does nothing unless the lock is held. A
 * later instance calls ActivateRunningInstance, which sends one fixed request that
 * AcceptConnection checks before it runs the callback. If no runtime folder is found both paths
 * stay empty: the program counts as first, does not listen and cannot reach another instance.
 */
#include "platform/SingleInstance.h"

#include "platform/FileOps.h"
#include "platform/IOError.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>

namespace tarnel {

namespace {

const QByteArray KRestoreRequest = QByteArrayLiteral("restore\n");

QString RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0')
        return QFile::decodeName(runtime);
    try {
        return QString::fromStdString(PrivateTempFolder());
    } catch (const EInOutError&) {
        return {};
    }
}

// Only a process of our own user may make us show a window.
bool PeerIsSameUser(const QLocalSocket& socket) {
    // The kernel supplies these credentials, so they do not depend on anything the peer sends.
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                        &size) == 0 &&
           peer.uid == ::geteuid();
}

} // namespace

TSingleInstance::TSingleInstance(const QString& baseName) {
    const QString folder = RuntimeFolder();
    if (folder.isEmpty())
        return;
    const QString stem = folder + QLatin1Char('/') + baseName + DesktopName();
    FLockPath = stem + QStringLiteral(".lock");
    FSocketPath = stem + QStringLiteral(".sock");
}

TSingleInstance::~TSingleInstance() {
    // The server closes in the body, while the lock member still exists, so its socket file is
    // gone before another instance can take over.
    if (FServer)
        FServer->close();
}

QString TSingleInstance::DesktopName() {
    QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qgetenv("DISPLAY");
    // A Wayland display may be a full socket path.
    return QString::fromUtf8(display.toPercentEncoding(":.,@+=-_"));
}

bool TSingleInstance::IsFirstInstance() {
    if (FLockPath.isEmpty())
        return true;
    FLock.Reset(::open(QFile::encodeName(FLockPath).constData(),
                       O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!FLock)
        return true;
    if (::flock(FLock.Get(), LOCK_EX | LOCK_NB) == 0)
        return true;
    // errno is kept before Reset, which may change it. Only a lock held elsewhere means a second
    // instance; after another failure the program runs on without a lock.
    const bool heldElsewhere = errno == EWOULDBLOCK;
    FLock.Reset();
    return !heldElsewhere;
}

void TSingleInstance::Listen(std::function<void()> onRestore) {
    if (!FLock)
        return;
    FOnRestore = std::move(onRestore);
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left here is a dead instance's.
    QLocalServer::removeServer(FSocketPath);
    QObject::connect(FServer.get(), &QLocalServer::newConnection, FServer.get(),
                     [this] { AcceptConnection(); });
    FServer->listen(FSocketPath);
}

void TSingleInstance::AcceptConnection() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        // Connected before the peer check, so that a rejected socket is deleted as well.
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(*socket)) {
            socket->abort();
            continue;
        }
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // The request may arrive in pieces: "rest" has 4 of the 8 bytes and no line end, so it
            // waits for more. A shorter full line goes on and fails the comparison.
            if (!socket->canReadLine() && socket->bytesAvailable() < KRestoreRequest.size())
                return;
            const bool restore = socket->read(KRestoreRequest.size()) == KRestoreRequest;
            socket->disconnectFromServer();
            if (restore && FOnRestore)
                FOnRestore();
        });
    }
}

// The default of 3000 allows at most 30 tries, with a pause after each failed one.
bool TSingleInstance::ActivateRunningInstance(int timeoutMs) const {
    if (FSocketPath.isEmpty())
        return false;
    QLocalSocket socket;
    // The running instance may be starting and not listening yet.
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        socket.connectToServer(FSocketPath);
        if (socket.waitForConnected(100))
            break;
        ::usleep(100'000);
    }
    if (socket.state() != QLocalSocket::ConnectedState)
        return false;
    socket.write(KRestoreRequest);
    // Nothing here returns to an event loop, so the bytes must be pushed out by waiting. True
    // means they were sent, not that a window was shown.
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}

} // namespace tarnel
