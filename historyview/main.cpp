// tarnelview: the History View of one file, named by the first argument.
#include "historyview/MainFrm.h"
#include "platform/Settings.h"
#include "platform/gui/Application.h"
#include "translations/Translations.h"

#include <cstdio>
#include <cstring>

using namespace tarnel;

int main(int argc, char** argv) {
    // Answered before any window or display is needed.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", "tarnelview", TARNEL_VERSION);
            return 0;
        }
    TApplication app(argc, argv);
    InstallTranslations();
    TApplication::SetTitle(view::TMainForm::tr("Tarnel History View"));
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
