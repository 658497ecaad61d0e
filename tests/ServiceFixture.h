#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace tarnel::test {

// `tarnel-history watch` as systemd would start it on a server: no display, no session
// bus, and a notify socket of ours that hears what it tells systemd.
class TServiceProcess {
public:
    TServiceProcess(const std::string& program, const std::string& notifySocket)
        : FProgram(program), FNotifyPath(notifySocket) {
        FNotify = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, notifySocket.c_str(), sizeof address.sun_path - 1);
        ::unlink(notifySocket.c_str());
        ::bind(FNotify, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ~TServiceProcess() {
        Stop();
        ::close(FNotify);
    }
    TServiceProcess(const TServiceProcess&) = delete;
    TServiceProcess& operator=(const TServiceProcess&) = delete;

    void Start(const QStringList& folders = {}) {
        ReadMessages(); // what an earlier run told
        FMessages.clear();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromStdString(FNotifyPath));
        FProcess.setProcessEnvironment(environment);
        FProcess.setProcessChannelMode(QProcess::SeparateChannels);
        FProcess.start(QString::fromStdString(FProgram),
                       QStringList{QStringLiteral("watch")} + folders);
        FProcess.waitForStarted();
    }
    // Waits until the service told systemd a message that starts so.
    bool Told(const std::string& start, int timeoutMs = 30000) {
        return QTest::qWaitFor(
                   [&] {
                       ReadMessages();
                       for (const std::string& message : FMessages)
                           if (message.find(start) != std::string::npos)
                               return true;
                       return FProcess.state() == QProcess::NotRunning;
                   },
                   timeoutMs) &&
               FProcess.state() == QProcess::Running;
    }
    bool Ready() { return Told("READY=1"); }
    // SIGTERM, and how it ended: its exit code, or -1 when it did not end normally.
    int Terminate(int timeoutMs = 30000) {
        if (FProcess.state() == QProcess::NotRunning)
            return FProcess.exitCode();
        ::kill(static_cast<pid_t>(FProcess.processId()), SIGTERM);
        if (!FProcess.waitForFinished(timeoutMs))
            return -1;
        return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
    }
    void Stop() {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    QString Log() { return QString::fromLocal8Bit(FProcess.readAllStandardError()); }
    QProcess& Process() { return FProcess; }
    const std::vector<std::string>& Messages() {
        ReadMessages();
        return FMessages;
    }

private:
    void ReadMessages() {
        char buffer[4096];
        for (ssize_t size; (size = ::recv(FNotify, buffer, sizeof buffer, 0)) > 0;)
            FMessages.emplace_back(buffer, static_cast<std::size_t>(size));
    }

    std::string FProgram;
    std::string FNotifyPath;
    int FNotify = -1;
    QProcess FProcess;
    std::vector<std::string> FMessages;
};

} // namespace tarnel::test
