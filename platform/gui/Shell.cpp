#include "platform/gui/Shell.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

namespace tarnel {

namespace {

struct TSeam {
    bool Intercepting = false;
    QStringList Requests;
    TShell::TOpenResult OpenResult = TShell::TOpenResult::Opened;
};

TSeam& Seam() {
    static TSeam seam;
    return seam;
}

} // namespace

void TShell::Explore(const QString& folder) {
    if (Seam().Intercepting) {
        Seam().Requests << QStringLiteral("explore ") + folder;
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

TShell::TOpenResult TShell::Open(const QString& file) {
    if (Seam().Intercepting) {
        Seam().Requests << QStringLiteral("open ") + file;
        return Seam().OpenResult;
    }
    const QString type = QMimeDatabase().mimeTypeForFile(file).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), type});
    // Without the query tool we cannot tell; let the desktop try.
    if (query.waitForFinished(5000) && query.exitStatus() == QProcess::NormalExit &&
        query.readAllStandardOutput().trimmed().isEmpty())
        return TOpenResult::NoAssociation;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file)) ? TOpenResult::Opened
                                                                : TOpenResult::Failed;
}

void TShell::SetOpenResult(TOpenResult result) {
    Seam().OpenResult = result;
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
