#include "service/LineServer.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tarnel {

namespace {

// What may wait for a client that does not read before it is dropped.
constexpr qsizetype KMaxWaiting = 4 << 20;
// The longest line a client may send.
constexpr qsizetype KMaxLine = 1 << 20;

bool PeerIsSameUser(int fd) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

} // namespace

TLineServer::TLineServer(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        throw std::runtime_error("the socket's path is too long");
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    FListener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (FListener < 0)
        throw std::runtime_error(std::strerror(errno));
    ::unlink(name.constData()); // a dead listener's; the caller holds the lock
    const mode_t mask = ::umask(0077);
    const bool bound =
        ::bind(FListener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(mask);
    if (!bound || ::listen(FListener, 16) != 0) {
        const int error = errno;
        ::close(FListener);
        throw std::runtime_error(std::strerror(error));
    }
    FAccept = std::make_unique<QSocketNotifier>(FListener, QSocketNotifier::Read);
    QObject::connect(FAccept.get(), &QSocketNotifier::activated, FAccept.get(),
                     [this] { Accept(); });
}

TLineServer::~TLineServer() {
    Close();
    FGone.clear();
}

void TLineServer::Close() {
    while (!FClients.empty())
        Drop(FClients.begin()->first);
    if (FListener >= 0) {
        FAccept.reset(); // Close is never called from its signal
        ::close(FListener);
        FListener = -1;
    }
}

void TLineServer::Accept() {
    FGone.clear(); // none of their signals runs now
    for (int fd;
         (fd = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
        if (!PeerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        TClient& client = FClients[fd];
        client.Read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(client.Read.get(), &QSocketNotifier::activated, client.Read.get(),
                         [this, fd] { Receive(fd); });
        client.Write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        client.Write->setEnabled(false);
        QObject::connect(client.Write.get(), &QSocketNotifier::activated, client.Write.get(),
                         [this, fd] { Flush(fd); });
        if (OnConnect)
            OnConnect(fd);
    }
}

void TLineServer::Receive(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t size = ::recv(fd, buffer, sizeof buffer, 0);
        if (size == 0 || (size < 0 && errno != EAGAIN && errno != EINTR)) {
            Drop(fd);
            return;
        }
        if (size < 0)
            return;
        const auto found = FClients.find(fd);
        if (found == FClients.end())
            return;
        found->second.In.append(buffer, size);
        if (!TakeLines(fd))
            return;
    }
}

bool TLineServer::TakeLines(int fd) {
    for (;;) {
        const auto found = FClients.find(fd);
        if (found == FClients.end())
            return false;
        QByteArray& in = found->second.In;
        const qsizetype end = in.indexOf('\n');
        if (end < 0) {
            // No client of ours says this much in one line: one that does is dropped
            // before it costs the service its memory.
            if (in.size() <= KMaxLine)
                return true;
            Drop(fd);
            return false;
        }
        const QByteArray line = in.left(end);
        in.remove(0, end + 1);
        if (OnLine)
            OnLine(fd, line); // may send, or drop the client
    }
}

void TLineServer::Send(int fd, const QByteArray& bytes) {
    const auto found = FClients.find(fd);
    if (found == FClients.end())
        return;
    found->second.Out.append(bytes);
    if (found->second.Out.size() > KMaxWaiting) {
        Drop(fd);
        return;
    }
    Flush(fd);
}

void TLineServer::SendAll(const QByteArray& bytes) {
    std::vector<int> clients;
    for (const auto& [fd, client] : FClients)
        clients.push_back(fd);
    for (const int fd : clients)
        Send(fd, bytes);
}

void TLineServer::Flush(int fd) {
    const auto found = FClients.find(fd);
    if (found == FClients.end())
        return;
    TClient& client = found->second;
    while (!client.Out.isEmpty()) {
        const ssize_t sent =
            ::send(fd, client.Out.constData(), static_cast<std::size_t>(client.Out.size()),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EINTR)
                break;
            Drop(fd);
            return;
        }
        client.Out.remove(0, sent);
    }
    client.Write->setEnabled(!client.Out.isEmpty());
}

void TLineServer::Drop(int fd) {
    const auto found = FClients.find(fd);
    if (found == FClients.end())
        return;
    for (std::unique_ptr<QSocketNotifier>* notifier : {&found->second.Read, &found->second.Write}) {
        (*notifier)->setEnabled(false);
        FGone.push_back(std::move(*notifier));
    }
    FClients.erase(found);
    ::close(fd);
}

} // namespace tarnel
