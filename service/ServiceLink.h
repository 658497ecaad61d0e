#pragma once

#include "capture/Notificator.h"
#include "service/CaptureSource.h"

#include <QObject>
#include <QString>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QJsonObject;
class QLocalSocket;

namespace tarnel {

// The capture service and the Control Center speak over a local socket in the user's
// runtime folder, one JSON object a line. The service sends, to every window that
// connects, what it watches first ("hello") and then what its watch tells, as the
// watch tells it: "capture" (one starts), "captured" (folder, revisions, bytes),
// "error" (text),
// "watchError" (folder, text, walkInterval), "realPath" (folder, real), "progress"
// (captures: folder, checked, total, copied, seconds) every second while it captures,
// and "stopped" (folder) in answer to a window's {"request": "stop", "folder": ...}.
// "missing" (news: objects of folder, missing, walkInterval). Paths, and texts that
// may hold them, are put in as platform/PathText puts them (with their bytes beside
// where they are no UTF-8). Only processes of the same user may connect.
QString ServiceSocketPath();
// The socket of a server's unit for this user (tarnel@USER), whose runtime folder
// (/run/tarnel-USER) no session of the user's shares; runRoot is where the units'
// runtime folders are.
QString ServerUnitSocketPath(const QString& runRoot);

// The lock that one capturer of the user holds while it watches: the Control Center
// or the service, never both.
class TCaptureLock {
public:
    TCaptureLock();
    ~TCaptureLock();
    TCaptureLock(const TCaptureLock&) = delete;
    TCaptureLock& operator=(const TCaptureLock&) = delete;

    // Takes the lock if it is free; true when held now (also when no lock can be made:
    // the capturer then runs unprotected, as before).
    bool TryTake();
    void Release();
    bool Held() const { return FFd >= 0; }

private:
    // The runtime folder's lock, and the one in the user's data folder (named after
    // this machine), which a server's unit for the user and the user's own desktop
    // session both see though their runtime folders differ.
    int FFd = -1;
    int FDataFd = -1;
};

// An error of the service that keeps it from starting.
class EServiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a service tells of one of its folders.
struct TServiceFolder {
    std::string Path;
    bool Missing = false;
    std::string Real;      // the path it is watched under, when another (a link)
    std::string Error;     // why it cannot be watched
    int WalkIntervalS = 0; // walked at this interval too (a network folder); 0 when not
    std::time_t LastCapture = 0;
    std::uint64_t Revisions = 0; // saved since the service started
    std::uint64_t Bytes = 0;
    std::string CaptureError;     // why its last capture could not keep all it should
    std::string ToldCaptureError; // the last one added to the errors (not sent)
};

// The whole state a service tells: the "hello" and all that came after it.
struct TServiceState {
    qint64 Pid = 0;
    bool Watching = false; // false while it waits for the watch to be handed over
    std::vector<TServiceFolder> Folders;
    std::vector<std::string> Paused; // listed, and paused by the user
    std::vector<TNotificator::TProgress> Captures;
    std::time_t LastRevision = 0;
    std::vector<std::string> Errors; // the last few, oldest first

    TServiceFolder* Find(const std::string& folder);
    const TServiceFolder* Find(const std::string& folder) const;
    QJsonObject ToJson() const;
    static TServiceState FromJson(const QJsonObject& json);
    // Takes in one event of the capture.
    void Apply(const TCaptureEvent& event);
};

// fields with each of the paths put in as InsertPath puts them.
QJsonObject WithPaths(QJsonObject fields,
                      std::initializer_list<std::pair<QString, std::string_view>> paths);

// A window's connection to the service (Qt Network's local socket, which the windows
// load anyway; the service itself does without): the state it tells, and its events as a
// host of the window's own tells them, so that the window shows the one as the other.
class TServiceClient : public QObject, public TCaptureSource {
    Q_OBJECT

public:
    explicit TServiceClient(QObject* parent = nullptr);
    ~TServiceClient() override;

    // Connects when a service listens (the session's own, or the server's unit for the
    // user) and waits for its hello; false when none answers.
    bool Connect(int timeoutMs = 1000);
    bool Connected() const;
    // Seam: where a server's units keep their runtime folders.
    QString ServerRunRoot = QStringLiteral("/run");
    const TServiceState& State() const override { return FState; }
    std::vector<TNotificator::TProgress> Captures() const override { return FState.Captures; }
    bool Busy() const override { return !FState.Captures.empty(); }
    // The service reads the saved list and settings, and captures what its list gains.
    void SetList(const std::vector<TFolderEntry>&) override {}
    void SetFolderOptions(const std::string&, const TFolderOptions&) override {}
    void CaptureFolder(const std::string&) override {}
    // Asks the service to end its captures of the folder and below, and waits for the
    // answer (before the folder's history is removed); false when none came.
    bool StopFolder(const std::string& folder) override { return StopFolder(folder, 10000); }
    bool StopFolder(const std::string& folder, int timeoutMs);

    // The service went (it stopped or ended).
    std::function<void()> OnDisconnected;

private:
    bool ConnectTo(const QString& path, int timeoutMs);
    void ReadLines();
    void Tell(const QJsonObject& event);

    std::unique_ptr<QLocalSocket> FSocket;
    TServiceState FState;
    bool FHello = false;
    std::vector<std::string> FStopped;
};

} // namespace tarnel
