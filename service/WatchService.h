#pragma once

#include "capture/FolderStore.h"
#include "service/CaptureHost.h"
#include "service/LineServer.h"
#include "service/ServiceLink.h"

#include <QObject>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QJsonObject;
class QTimer;

namespace tarnel {

class TSettingsStore;

// How important a line of the service's log is, as syslog and journald rank them.
enum class TLogLevel { Error = 3, Warning = 4, Notice = 5, Info = 6, Debug = 7 };
// One line to standard error: with its level in journald's "<N>" prefix when the
// journal reads it, with the level's word otherwise.
void ServiceLog(TLogLevel level, const QString& text);

// Runs the service until SIGTERM or SIGINT, which stop it after the file being saved:
// the folders given, or none for the Control Center's list; its exit status.
int RunWatchService(const std::vector<std::string>& folders, bool verbose);

// The capture with no window: the same watch and capture as the Control Center's, of
// the folders given or, with none, of the Control Center's list, followed as it is
// edited. It listens for windows first, then waits until no other capturer of the
// user holds the watch (a Control Center hands it over when it sees the service), and
// tells systemd when it is watching and what it does.
class TWatchService : public QObject {
    Q_OBJECT

public:
    // folders: the folders to watch; none for the Control Center's list.
    TWatchService(TSettingsStore& settings, std::vector<std::string> folders, bool verbose);
    // A running capture stops after its current file.
    ~TWatchService() override;

    // Listens for windows and starts waiting for the watch; EServiceError when another
    // service of the user runs.
    void Start();
    // Ends the watch; a running capture stops after its current file.
    void Stop();
    const TServiceState& State() const { return FHost->State(); }
    TNotificator* Notificator() const { return FHost->Notificator(); }

signals:
    // The folders are watched.
    void Ready();

private:
    void Watching();
    void Tell(const TCaptureEvent& event);
    void Request(int client, const QByteArray& line);
    QJsonObject StateJson() const;
    void SendState();
    void TellSystemd(const QString& status, bool ready = false);
    QString StatusText() const;
    QString WatchingText() const;

    std::vector<std::string> FGiven;
    bool FVerbose;
    int FServiceLock = -1;
    std::unique_ptr<TLineServer> FServer;
    std::unique_ptr<TCaptureHost> FHost;
    std::map<std::string, bool> FToldMissing;             // the folders logged as missing or back
    std::map<std::string, std::string> FToldCaptureError; // the capture failure logged last
    QString FToldStatus;                                  // the status systemd was told last
};

} // namespace tarnel
