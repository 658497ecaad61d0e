#include "service/ServiceLink.h"

#include "capture/FolderStore.h"
#include "platform/FileOps.h"
#include "platform/PathText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace tarnel {

namespace {

constexpr std::size_t KKeptErrors = 10;

} // namespace

QJsonObject WithPaths(QJsonObject fields,
                      std::initializer_list<std::pair<QString, std::string_view>> paths) {
    for (const auto& [key, path] : paths)
        InsertPath(fields, key, path);
    return fields;
}

QString ServerUnitSocketPath(const QString& runRoot) {
    const passwd* user = ::getpwuid(::geteuid());
    return user == nullptr ? QString()
                           : QStringLiteral("%1/tarnel-%2/tarnel/service.sock")
                                 .arg(runRoot, QFile::decodeName(user->pw_name));
}

// In the user's private runtime folder, which nobody else may reach.
QString ServiceSocketPath() {
    try {
        return QString::fromStdString(PrivateTempFolder()) + QStringLiteral("/service.sock");
    } catch (const std::exception&) {
        return {};
    }
}

TCaptureLock::TCaptureLock() = default;

TCaptureLock::~TCaptureLock() {
    Release();
}

namespace {

// The lock file at path taken; -1 when it cannot be made (no lock there), -2 when
// another holds it.
int TakeLockFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -2;
    }
    return fd;
}

std::string HostName() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

} // namespace

bool TCaptureLock::TryTake() {
    if (FFd >= 0)
        return true;
    std::string runtime;
    try {
        runtime = PrivateTempFolder() + "/capture.lock";
    } catch (const std::exception&) {
    }
    const std::string data =
        QFile::encodeName(GetDataFolder()).toStdString() + "capture-" + HostName() + ".lock";
    const int first = runtime.empty() ? -1 : TakeLockFile(runtime);
    if (first == -2)
        return false;
    const int second = TakeLockFile(data);
    if (second == -2) {
        if (first >= 0)
            ::close(first);
        return false;
    }
    // A lock that cannot be made leaves the capturer unprotected, as before.
    FFd = first >= 0 ? first : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    FDataFd = second;
    return true;
}

void TCaptureLock::Release() {
    // The kernel frees a lock with its last descriptor.
    if (FFd >= 0)
        ::close(FFd);
    if (FDataFd >= 0)
        ::close(FDataFd);
    FFd = FDataFd = -1;
}

TServiceFolder* TServiceState::Find(const std::string& folder) {
    return const_cast<TServiceFolder*>(std::as_const(*this).Find(folder));
}

const TServiceFolder* TServiceState::Find(const std::string& folder) const {
    for (const TServiceFolder& entry : Folders)
        if (entry.Path == folder)
            return &entry;
    return nullptr;
}

QJsonObject TServiceState::ToJson() const {
    QJsonArray folders;
    for (const TServiceFolder& folder : Folders)
        folders.append(
            WithPaths({{QStringLiteral("missing"), folder.Missing},
                       {QStringLiteral("walkInterval"), folder.WalkIntervalS},
                       {QStringLiteral("lastCapture"), static_cast<qint64>(folder.LastCapture)},
                       {QStringLiteral("revisions"), static_cast<qint64>(folder.Revisions)},
                       {QStringLiteral("bytes"), static_cast<qint64>(folder.Bytes)}},
                      {{QStringLiteral("path"), folder.Path},
                       {QStringLiteral("real"), folder.Real},
                       {QStringLiteral("error"), folder.Error},
                       {QStringLiteral("captureError"), folder.CaptureError}}));
    QJsonArray captures;
    for (const TNotificator::TProgress& running : Captures)
        captures.append(ProgressJson(running));
    QJsonArray paused;
    for (const std::string& folder : Paused)
        paused.append(PathObject(QStringLiteral("path"), folder));
    QJsonArray errors;
    for (const std::string& error : Errors)
        errors.append(PathObject(QStringLiteral("text"), error));
    return {{QStringLiteral("event"), QStringLiteral("hello")},
            {QStringLiteral("pid"), Pid},
            {QStringLiteral("watching"), Watching},
            {QStringLiteral("folders"), folders},
            {QStringLiteral("paused"), paused},
            {QStringLiteral("captures"), captures},
            {QStringLiteral("lastRevision"), static_cast<qint64>(LastRevision)},
            {QStringLiteral("errors"), errors}};
}

TServiceState TServiceState::FromJson(const QJsonObject& json) {
    TServiceState state;
    state.Pid = json[QStringLiteral("pid")].toInteger();
    state.Watching = json[QStringLiteral("watching")].toBool();
    for (const QJsonValue& value : json[QStringLiteral("folders")].toArray()) {
        const QJsonObject folder = value.toObject();
        state.Folders.push_back(
            {PathAt(folder, QStringLiteral("path")),
             folder[QStringLiteral("missing")].toBool(),
             PathAt(folder, QStringLiteral("real")),
             PathAt(folder, QStringLiteral("error")),
             folder[QStringLiteral("walkInterval")].toInt(),
             static_cast<std::time_t>(folder[QStringLiteral("lastCapture")].toInteger()),
             static_cast<std::uint64_t>(folder[QStringLiteral("revisions")].toInteger()),
             static_cast<std::uint64_t>(folder[QStringLiteral("bytes")].toInteger()),
             PathAt(folder, QStringLiteral("captureError")),
             {}});
    }
    for (const QJsonValue& value : json[QStringLiteral("paused")].toArray())
        state.Paused.push_back(PathAt(value.toObject(), QStringLiteral("path")));
    for (const QJsonValue& value : json[QStringLiteral("captures")].toArray())
        state.Captures.push_back(ProgressOf(value.toObject()));
    state.LastRevision = static_cast<std::time_t>(json[QStringLiteral("lastRevision")].toInteger());
    for (const QJsonValue& value : json[QStringLiteral("errors")].toArray())
        state.Errors.push_back(PathAt(value.toObject(), QStringLiteral("text")));
    return state;
}

void TServiceState::Apply(const TCaptureEvent& event) {
    using TKind = TCaptureEvent::TKind;
    TServiceFolder* entry = Find(event.Folder);
    switch (event.Kind) {
    case TKind::Captured:
        if (entry == nullptr)
            break;
        entry->LastCapture = std::time(nullptr);
        entry->CaptureError.clear(); // told again right after, if this one failed too
        entry->Revisions += event.Saved.Revisions;
        entry->Bytes += event.Saved.Bytes;
        if (event.Saved.Revisions > 0)
            LastRevision = entry->LastCapture;
        break;
    case TKind::Missing:
        for (const TCaptureEvent::TMissingNote& note : event.News)
            if (TServiceFolder* news = Find(note.Folder)) {
                news->Missing = note.Missing;
                news->WalkIntervalS = note.WalkIntervalS;
            }
        break;
    case TKind::Error:
    case TKind::WatchError:
        Errors.push_back(event.Text);
        if (Errors.size() > KKeptErrors)
            Errors.erase(Errors.begin());
        if (event.Kind == TKind::WatchError && entry != nullptr) {
            entry->Error = event.Text;
            entry->WalkIntervalS = event.WalkIntervalS;
        }
        break;
    case TKind::CaptureFailed:
        if (entry == nullptr)
            break;
        entry->CaptureError = event.Text;
        if (std::exchange(entry->ToldCaptureError, event.Text) != event.Text) {
            Errors.push_back(event.Text);
            if (Errors.size() > KKeptErrors)
                Errors.erase(Errors.begin());
        }
        break;
    case TKind::RealPath:
        if (entry != nullptr)
            entry->Real = event.Real;
        break;
    case TKind::Progress:
        Captures = event.Captures;
        break;
    case TKind::Capture:
        break;
    }
}

} // namespace tarnel
