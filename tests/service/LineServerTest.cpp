#include "service/LineServer.h"
#include "service/ServiceLink.h"
#include "tests/TempTree.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarnel {
namespace {

// A client's end of the server's socket.
int Connect(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return fd;
}

// Whether the server has closed the client's connection, without blocking.
bool Closed(int fd) {
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN);
}

// Lines reach the handler whole; a client that sends more than any line holds without
// a line end is dropped, and the one beside it goes on being heard.
TEST(LineServerTest, ALineWithoutEndIsCutOff) {
    test::TTempTree tree;
    const std::string path = tree.Path("service.sock");
    TLineServer server(QString::fromStdString(path));
    std::vector<QByteArray> lines;
    server.OnLine = [&lines](int, const QByteArray& line) { lines.push_back(line); };
    const int flood = Connect(path), quiet = Connect(path);
    ASSERT_EQ(::send(flood, "hello\n", 6, 0), 6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines.size() == 1; }, 5000));
    EXPECT_EQ(lines.front(), QByteArray("hello"));
    const std::string chunk(64 * 1024, 'x');
    // Sends until the server drops it: no more than a few mebibytes get through.
    std::size_t sent = 0;
    while (!Closed(flood) && sent < (64u << 20)) {
        const ssize_t put = ::send(flood, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (put > 0)
            sent += static_cast<std::size_t>(put);
        else if (put < 0 && errno != EAGAIN)
            break;
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return Closed(flood); }, 5000));
    EXPECT_LT(sent, 16u << 20);
    ASSERT_EQ(::send(quiet, "still here\n", 11, 0), 11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines.size() == 2; }, 5000));
    EXPECT_EQ(lines.back(), QByteArray("still here"));
    ::close(flood);
    ::close(quiet);
}

// One capturer for each user of a machine: a server's unit for the user and the user's
// own session have runtime folders of their own, and each sees the other's lock all
// the same; once released, it may be taken again.
TEST(CaptureLockTest, SessionsWithOtherRuntimeFoldersShareOneLock) {
    test::TTempTree tree;
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(tree.Folder("server")));
    TCaptureLock server;
    EXPECT_TRUE(server.TryTake());
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(tree.Folder("session")));
    TCaptureLock session;
    EXPECT_FALSE(session.TryTake());
    server.Release();
    EXPECT_TRUE(session.TryTake());
    qputenv("XDG_RUNTIME_DIR", before);
}

} // namespace
} // namespace tarnel
