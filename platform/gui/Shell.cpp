#include "platform/gui/Shell.h"

#include "platform/Programs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tarnel {

namespace {

struct TSeam {
    bool Intercepting = false;
    QStringList Requests;
    TShell::TOpenResult OpenResult = TShell::TOpenResult::Opened;
    QString OpenError;
};

QString& LastOpenError() {
    static QString error;
    return error;
}

TSeam& Seam() {
    static TSeam seam;
    return seam;
}

} // namespace

namespace {

// Whether the desktop says no application opens this type. Without the query tool we
// cannot tell, and the desktop is let try.
bool NothingOpens(const QString& type) {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), type});
    // True needs a query that ended normally in five seconds and printed nothing. A tool that is
    // missing, crashes or hangs gives false, so the open is still tried.
    return query.waitForFinished(5000) && query.exitStatus() == QProcess::NormalExit &&
           query.readAllStandardOutput().trimmed().isEmpty();
}

// GLib's opener starts the application and ends, saying why when it could not, so its
// failure can be shown; Qt's way (xdg-open, detached) fails silently.
TShell::TOpenResult OpenUrl(const QString& path, const QString& type) {
    // Cleared first so that LastError never repeats the text of an earlier attempt.
    LastOpenError().clear();
    if (NothingOpens(type))
        return TShell::TOpenResult::NoAssociation;
    if (const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio")); !gio.isEmpty()) {
        QProcess open;
        open.start(gio, {QStringLiteral("open"), path});
        // The wait blocks the calling thread for up to ten seconds. If gio does not start, crashes
        // or runs out of time, control falls through to Qt's opener; an ordinary non-zero exit is
        // final and its error output is kept.
        if (open.waitForFinished(10000) && open.exitStatus() == QProcess::NormalExit) {
            if (open.exitCode() == 0)
                return TShell::TOpenResult::Opened;
            LastOpenError() = QString::fromLocal8Bit(open.readAllStandardError()).trimmed();
            return TShell::TOpenResult::Failed;
        }
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? TShell::TOpenResult::Opened
                                                                : TShell::TOpenResult::Failed;
}

} // namespace

TShell::TOpenResult TShell::Explore(const QString& folder) {
    if (Seam().Intercepting) {
        Seam().Requests << QStringLiteral("explore ") + folder;
        LastOpenError() = Seam().OpenError;
        return Seam().OpenResult;
    }
    return OpenUrl(folder, QStringLiteral("inode/directory"));
}

TShell::TOpenResult TShell::Open(const QString& file) {
    if (Seam().Intercepting) {
        Seam().Requests << QStringLiteral("open ") + file;
        LastOpenError() = Seam().OpenError;
        return Seam().OpenResult;
    }
    return OpenUrl(file, QMimeDatabase().mimeTypeForFile(file).name());
}

namespace {

bool StartHistoryView(const QString& request, const QStringList& arguments) {
    if (Seam().Intercepting) {
        Seam().Requests << request;
        return true;
    }
    const std::string program = FindProgram(KHistoryViewProgram);
    return !program.empty() &&
           QProcess::startDetached(QFile::decodeName(program.c_str()), arguments);
}

} // namespace

bool TShell::ShowHistory(const QString& path) {
    // "--" keeps a name that starts with a dash a name.
    return StartHistoryView(QStringLiteral("history ") + path, {QStringLiteral("--"), path});
}

bool TShell::ShowDeletedFiles(const QString& folder) {
    return StartHistoryView(QStringLiteral("deleted ") + folder,
                            {QStringLiteral("--deleted"), QStringLiteral("--"), folder});
}

QString TShell::LastError() {
    return LastOpenError();
}

// The preset stays in force for each later intercepted Open and Explore until it is set again.
void TShell::SetOpenResult(TOpenResult result, const QString& error) {
    Seam().OpenResult = result;
    Seam().OpenError = error;
}

void TShell::Intercept(bool on) {
    Seam().Intercepting = on;
}

const QStringList& TShell::Requests() {
    return Seam().Requests;
}

void TShell::ClearRequests() {
    Seam().Requests.clear();
}

} // namespace tarnel
