/*
 * Runs the real program as child processes to check that a second start on the same display exits
 * with code 0 while the first keeps running, and that a killed first does not block the next
 * start. The test works out the socket's path in its own process, so its display variables are set
 * to match the children's.
 */
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <memory>

namespace tarnel {
namespace {

std::unique_ptr<QProcess> StartTarnel(const QString& display) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), display);
    // The offscreen platform needs no X server, so the display number need not exist.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(TARNEL_PROGRAM), {});
    EXPECT_TRUE(process->waitForStarted());
    return process;
}

TEST(ProgramTest, SecondStartEndsAtOnceWithZero) {
    qputenv("DISPLAY", ":51");
    qunsetenv("WAYLAND_DISPLAY");
    const QString socket = TSingleInstance(QStringLiteral("TARNEL_RUNNING")).SocketPath();
    auto first = StartTarnel(QStringLiteral(":51"));
    // A started process may not be listening yet; a second one launched too early could become the
    // first instance itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket); }, 20000));

    auto second = StartTarnel(QStringLiteral(":51"));
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    // After the first is killed, the next start runs as the first instance.
    first->kill();
    first->waitForFinished();
    auto next = StartTarnel(QStringLiteral(":51"));
    // False means it is still running after 1.5 seconds, where a second instance would have ended.
    EXPECT_FALSE(next->waitForFinished(1500));
    EXPECT_EQ(next->state(), QProcess::Running);
    next->kill();
    next->waitForFinished();
}

} // namespace
} // namespace tarnel
