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

QJsonObject ProgressJson(const TNotificator::TProgress& running) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - running.Since);
    return WithPaths({{QStringLiteral("checked"), static_cast<qint64>(running.Checked)},
                      {QStringLiteral("total"), static_cast<qint64>(running.Total)},
                      {QStringLiteral("copied"), static_cast<qint64>(running.Copied)},
                      {QStringLiteral("seconds"), static_cast<qint64>(seconds.count())}},
                     {{QStringLiteral("folder"), running.Folder}});
}

namespace {

TNotificator::TProgress ProgressOf(const QJsonObject& json) {
    TNotificator::TProgress running;
    running.Folder = PathAt(json, QStringLiteral("folder"));
    running.Checked = static_cast<std::size_t>(json[QStringLiteral("checked")].toInteger());
    running.Total = static_cast<std::size_t>(json[QStringLiteral("total")].toInteger());
    running.Copied = static_cast<std::uint64_t>(json[QStringLiteral("copied")].toInteger());
    running.Since = std::chrono::steady_clock::now() -
                    std::chrono::seconds(json[QStringLiteral("seconds")].toInteger());
    return running;
}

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
                       {QStringLiteral("error"), folder.Error}}));
    QJsonArray captures;
    for (const TNotificator::TProgress& running : Captures)
        captures.append(ProgressJson(running));
    QJsonArray errors;
    for (const std::string& error : Errors)
        errors.append(PathObject(QStringLiteral("text"), error));
    return {{QStringLiteral("event"), QStringLiteral("hello")},
            {QStringLiteral("pid"), Pid},
            {QStringLiteral("watching"), Watching},
            {QStringLiteral("folders"), folders},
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
            {PathAt(folder, QStringLiteral("path")), folder[QStringLiteral("missing")].toBool(),
             PathAt(folder, QStringLiteral("real")), PathAt(folder, QStringLiteral("error")),
             folder[QStringLiteral("walkInterval")].toInt(),
             static_cast<std::time_t>(folder[QStringLiteral("lastCapture")].toInteger()),
             static_cast<std::uint64_t>(folder[QStringLiteral("revisions")].toInteger()),
             static_cast<std::uint64_t>(folder[QStringLiteral("bytes")].toInteger())});
    }
    for (const QJsonValue& value : json[QStringLiteral("captures")].toArray())
        state.Captures.push_back(ProgressOf(value.toObject()));
    state.LastRevision = static_cast<std::time_t>(json[QStringLiteral("lastRevision")].toInteger());
    for (const QJsonValue& value : json[QStringLiteral("errors")].toArray())
        state.Errors.push_back(PathAt(value.toObject(), QStringLiteral("text")));
    return state;
}

void TServiceState::Apply(const QJsonObject& event) {
    const QString kind = event[QStringLiteral("event")].toString();
    const std::string folder = PathAt(event, QStringLiteral("folder"));
    TServiceFolder* entry = Find(folder);
    if (kind == QLatin1String("captured") && entry != nullptr) {
        const auto revisions =
            static_cast<std::uint64_t>(event[QStringLiteral("revisions")].toInteger());
        entry->LastCapture = std::time(nullptr);
        entry->Revisions += revisions;
        entry->Bytes += static_cast<std::uint64_t>(event[QStringLiteral("bytes")].toInteger());
        if (revisions > 0)
            LastRevision = entry->LastCapture;
    } else if (kind == QLatin1String("missing")) {
        for (const QJsonValue& value : event[QStringLiteral("news")].toArray())
            if (TServiceFolder* news = Find(PathAt(value.toObject(), QStringLiteral("folder")))) {
                news->Missing = value[QStringLiteral("missing")].toBool();
                news->WalkIntervalS = value[QStringLiteral("walkInterval")].toInt();
            }
    } else if (kind == QLatin1String("error") || kind == QLatin1String("watchError")) {
        Errors.push_back(PathAt(event, QStringLiteral("text")));
        if (Errors.size() > KKeptErrors)
            Errors.erase(Errors.begin());
        if (kind == QLatin1String("watchError") && entry != nullptr) {
            entry->Error = PathAt(event, QStringLiteral("text"));
            entry->WalkIntervalS = event[QStringLiteral("walkInterval")].toInt();
        }
    } else if (kind == QLatin1String("realPath") && entry != nullptr) {
        entry->Real = PathAt(event, QStringLiteral("real"));
    } else if (kind == QLatin1String("progress")) {
        Captures.clear();
        for (const QJsonValue& value : event[QStringLiteral("captures")].toArray())
            Captures.push_back(ProgressOf(value.toObject()));
    }
}

} // namespace tarnel
