// tarnelview: the History View of one file, named by the first argument.
#include "Application.h"
#include "MainFrm.h"
#include "Settings.h"

using namespace tarnel;

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Tarnel History View"));
    QApplication::setApplicationName(QStringLiteral("tarnelview"));
    QApplication::setApplicationVersion(QStringLiteral(TARNEL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnelview"));

    const QStringList arguments = QApplication::arguments().mid(1);
    if (!arguments.isEmpty() && !view::CheckCommandLine(arguments.front()))
        return 0;
    TSettingsStore settings;
    view::TMainForm form(settings, arguments);
    form.show();
    return app.exec();
}
