#pragma once

#include "platform/FileHandle.h"

#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace tarnel {

// One running instance of a program per graphical session. The first start holds
// an exclusive lock and listens on a local socket; a later start finds the lock
// taken and asks the running one, over that socket, to show itself.
class TSingleInstance {
public:
    // Lock and socket are named `baseName` + the session's display, in the user's
    // runtime folder.
    explicit TSingleInstance(const QString& baseName);
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // True when this process now holds the lock, or when no lock can be made at all
    // (the program then runs unprotected). The kernel frees the lock when the
    // process ends, however it ends.
    bool IsFirstInstance();
    // The first instance listens for restore requests; `onRestore` runs on the main
    // thread for each request from a process of the same user.
    void Listen(std::function<void()> onRestore);
    // A later instance asks the running one to show itself; false when it could not
    // be reached within `timeoutMs`.
    bool ActivateRunningInstance(int timeoutMs = 3000) const;

    const QString& LockPath() const { return FLockPath; }
    const QString& SocketPath() const { return FSocketPath; }

    // The graphical session this process belongs to ($WAYLAND_DISPLAY, else $DISPLAY),
    // made fit for a file name.
    static QString DesktopName();

private:
    void AcceptConnection();

    QString FLockPath;
    QString FSocketPath;
    TFileHandle FLock;
    std::unique_ptr<QLocalServer> FServer;
    std::function<void()> FOnRestore;
};

} // namespace tarnel
