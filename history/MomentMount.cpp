#include "history/MomentMount.h"

#include "history/HistoryTree.h"
#include "platform/IOError.h"
#include "platform/Path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <QDeadlineTimer>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tarnel {

namespace {

constexpr int KMountWaitMs = 30'000; // reading a large history takes a while
constexpr int KPollMs = 20;

// Whether the point has become the root of another file system, while the mount
// process runs.
bool WaitForMount(QProcess& mount, const std::string& point) {
    struct stat parent {};
    if (!mount.waitForStarted(KMountWaitMs) ||
        ::stat(std::string(FolderOf(point)).c_str(), &parent) != 0)
        return false;
    QDeadlineTimer deadline(KMountWaitMs);
    while (!deadline.hasExpired()) {
        struct stat st {};
        if (::stat(point.c_str(), &st) == 0 && st.st_dev != parent.st_dev)
            return true;
        if (mount.waitForFinished(KPollMs)) // ended: it failed
            return false;
    }
    return false;
}

QString Text(const char* text) {
    return QCoreApplication::translate("TMomentMount", text);
}

// Such mounts in the folder go, with their names, and so do the empty folders of
// mounts whose window was killed (a live mount is never empty, nor removed while used).
void ClearDeadMounts(const QString& base) {
    for (const QFileInfo& entry : QDir(base).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                           QDir::System | QDir::Hidden)) {
        ClearDeadMount(QFile::encodeName(entry.absoluteFilePath()).toStdString());
        QDir().rmdir(entry.absoluteFilePath());
    }
}

} // namespace

bool DeadMountAt(const std::string& point) {
    // Its attributes are still known for a while; its file system is asked at once.
    struct statfs info {};
    return ::statfs(point.c_str(), &info) != 0 && errno == ENOTCONN;
}

bool ClearDeadMount(const std::string& point) {
    if (!DeadMountAt(point))
        return false;
    QProcess::execute(QStringLiteral("fusermount3"),
                      {QStringLiteral("-uz"), QFile::decodeName(point.c_str())});
    return !DeadMountAt(point);
}

std::optional<std::string> TMomentMount::WhyNoFuse() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return Text(QT_TRANSLATE_NOOP("TMomentMount",
                                      "FUSE is not available here (/dev/fuse cannot be opened)."))
            .toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty())
        return Text(QT_TRANSLATE_NOOP("TMomentMount",
                                      "fusermount3 is not installed (package fuse3)."))
            .toStdString();
    return std::nullopt;
}

std::optional<std::string> TMomentMount::WhyNot(const std::string& program) {
    if (std::optional<std::string> why = WhyNoFuse())
        return why;
    if (program.empty())
        return Text(QT_TRANSLATE_NOOP("TMomentMount", "tarnel-history is not installed."))
            .toStdString();
    return std::nullopt;
}

std::unique_ptr<TMomentMount> TMomentMount::Mount(const std::string& program,
                                                  const std::string& folder, TMoment moment) {
    if (const std::optional<std::string> why = WhyNot(program))
        throw EInOutError(ENODEV, *why);
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    // Named after the folder and the moment, so the file manager's title says which.
    const QString name = QFile::decodeName(std::string(FileNameOf(folder)).c_str()) +
                         QLatin1Char(' ') +
                         QString::fromStdString(THistoryTree::MomentName(moment));
    const QString base = runtime + QStringLiteral("/tarnel-moments");
    ClearDeadMounts(base);
    QString point = base + QLatin1Char('/') + name;
    for (int i = 2; QFileInfo::exists(point) && !QDir(point).isEmpty(); ++i)
        point = base + QLatin1Char('/') + name + QStringLiteral(" (%1)").arg(i);
    if (!QDir().mkpath(point))
        throw EInOutError(EACCES,
                          (Text(QT_TRANSLATE_NOOP("TMomentMount", "%1 cannot be made.")).arg(point))
                              .toStdString());
    QFile::setPermissions(base,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A child in the foreground, told to stop when this program ends however it ends,
    // so that no mount outlives the window that made it.
    auto mount = std::make_unique<QProcess>();
    mount->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    mount->start(QFile::decodeName(program.c_str()),
                 {QStringLiteral("mount"), QStringLiteral("--foreground"), QStringLiteral("--at"),
                  QString::fromStdString(THistoryTree::MomentName(moment)), QStringLiteral("--"),
                  QFile::decodeName(folder.c_str()), point});
    const std::string encoded = QFile::encodeName(point).toStdString();
    if (!WaitForMount(*mount, encoded)) {
        mount->kill();
        mount->waitForFinished();
        QDir().rmdir(point);
        const QString said = QString::fromLocal8Bit(mount->readAllStandardError()).trimmed();
        throw EInOutError(
            EIO, (said.isEmpty()
                      ? Text(QT_TRANSLATE_NOOP("TMomentMount", "The moment could not be mounted."))
                      : said)
                     .toStdString());
    }
    return std::unique_ptr<TMomentMount>(new TMomentMount(encoded, std::move(mount)));
}

TMomentMount::TMomentMount(std::string point, std::unique_ptr<QProcess> process)
    : FPoint(std::move(point)), FProcess(std::move(process)) {}

TMomentMount::~TMomentMount() {
    // Lazily: a program still reading the moment keeps it until it lets go.
    QProcess::execute(QStringLiteral("fusermount3"),
                      {QStringLiteral("-uz"), QFile::decodeName(FPoint.c_str())});
    FProcess->terminate();
    if (!FProcess->waitForFinished(KMountWaitMs))
        FProcess->kill();
    QDir().rmdir(QFile::decodeName(FPoint.c_str()));
}

} // namespace tarnel
