#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace tarnel {

namespace {

struct TSeam {
    bool Intercepting = false;
    QStringList Requests;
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
