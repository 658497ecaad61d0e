/*
 * Checks the single-instance lock and its restore requests, both between real processes and inside
 * the test's own process. The process tests start the probe program, read the lines it prints and
 * use them to know how far it has come. The display name selects the session, so each test takes a
 * number of its own and does not meet another's instance. The socket test instead listens in this
 * process and sends requests from forked children under chosen user ids.
 */
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <memory>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnel {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // WAYLAND_DISPLAY is removed because it would name the session in place of DISPLAY, and the
    // display given here would then not count. The caller owns the process and ends it with Stop
    // if it does not end by itself.
    std::unique_ptr<QProcess> Start(const QString& display) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), display);
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(TARNEL_INSTANCE_PROBE), {});
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // On a timeout it returns a text no probe prints, so the caller's comparison fails with a
    // readable message instead of blocking.
    static QByteArray WaitForLine(QProcess& process) {
        if (!QTest::qWaitFor([&] { return process.canReadLine(); }, 10000))
            return "(no line)";
        return process.readLine().trimmed();
    }

    // kill() gives the process no chance to tidy up, which the test of a killed instance relies
    // on. Waiting makes sure it is gone before a successor starts.
    static void Stop(QProcess& process) {
        process.kill();
        process.waitForFinished();
    }
};

TEST_F(SingleInstanceTest, SecondStartRestoresTheFirstAndEnds) {
    auto first = Start(QStringLiteral(":41"));
    // The probe prints "first" after it has begun to listen, so a second start from here on finds
    // someone to ask.
    ASSERT_EQ(WaitForLine(*first), "first");
    auto second = Start(QStringLiteral(":41"));
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 0);
    // "second unheard" would mean that the lock was seen but the request reached nobody.
    EXPECT_EQ(second->readAll().trimmed(), "second");
    EXPECT_EQ(WaitForLine(*first), "restore");

    // Another session runs its own instance.
    auto other = Start(QStringLiteral(":42"));
    EXPECT_EQ(WaitForLine(*other), "first");
    Stop(*other);
    Stop(*first);
}

TEST_F(SingleInstanceTest, KilledInstanceLeavesNothingBehind) {
    auto first = Start(QStringLiteral(":43"));
    ASSERT_EQ(WaitForLine(*first), "first");
    Stop(*first);
    auto next = Start(QStringLiteral(":43"));
    EXPECT_EQ(WaitForLine(*next), "first");
    // Its socket works although the dead one left a socket file.
    auto second = Start(QStringLiteral(":43"));
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->readAll().trimmed(), "second");
    EXPECT_EQ(WaitForLine(*next), "restore");
    Stop(*next);
}

// Sends a restore request from a child process running as `uid`.
void RequestFrom(uid_t uid, const QString& socketPath) {
    const QByteArray path = socketPath.toLocal8Bit();
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first, since giving up the user id also gives up the right to
        // change the group. The exit codes 3, 4 and 5 tell which step failed.
        if (::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(4);
        const bool sent = ::write(fd, "restore\n", 8) == 8;
        ::sleep(1);
        ::_exit(sent ? 0 : 5);
    }
    int status = 0;
    // Polling with WNOHANG keeps the event loop turning, and the listening instance lives in this
    // same process.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the request could not be sent";
}

TEST(SingleInstanceSocket, AcceptsOnlyTheSameUser) {
    qputenv("DISPLAY", ":44");
    TSingleInstance instance(QStringLiteral("TARNEL_PEER"));
    ASSERT_TRUE(instance.IsFirstInstance());
    int restores = 0;
    instance.Listen([&restores] { ++restores; });
    // Open the way for another user, so only the peer check can stop it.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray home = qgetenv("HOME");
    ASSERT_EQ(::chmod(home.constData(), 0711), 0);
    ASSERT_EQ(::chmod(runtime.constData(), 0777), 0);
    ASSERT_EQ(::chmod(instance.SocketPath().toLocal8Bit().constData(), 0777), 0);

    // Switching to another user needs a test run with the right to do so; otherwise the child
    // exits with 3 and the test fails.
    RequestFrom(65534, instance.SocketPath());
    // That nothing happens can only be seen after giving the event loop time to handle the
    // request.
    QTest::qWait(200);
    EXPECT_EQ(restores, 0);

    // The same request from the test's own user must count, which shows that the socket did work
    // and the zero above came from the user id.
    RequestFrom(::getuid(), instance.SocketPath());
    EXPECT_TRUE(QTest::qWaitFor([&] { return restores == 1; }, 5000));
    ::chmod(runtime.constData(), 0700);
    ::chmod(home.constData(), 0700);
}

TEST(SingleInstanceNames, LiveInTheRuntimeFolderPerSession) {
    qputenv("DISPLAY", ":7.0");
    qunsetenv("WAYLAND_DISPLAY");
    TSingleInstance instance(QStringLiteral("TARNEL_RUNNING"));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    EXPECT_EQ(instance.LockPath(), runtime + QStringLiteral("/TARNEL_RUNNING:7.0.lock"));
    // DISPLAY is still set, so this also shows that the Wayland name wins. Its slashes become %2F,
    // as a file name cannot hold them.
    qputenv("WAYLAND_DISPLAY", "/run/user/1/wayland-1");
    EXPECT_EQ(TSingleInstance::DesktopName(), QStringLiteral("%2Frun%2Fuser%2F1%2Fwayland-1"));
    qunsetenv("WAYLAND_DISPLAY");
}

} // namespace
} // namespace tarnel
