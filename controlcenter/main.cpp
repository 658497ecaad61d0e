// tarnel: the Control Center. One runs per graphical session; a second start shows
// the running one's window and ends.
#include "controlcenter/MainFrm.h"
#include "platform/FileOps.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"
#include "platform/gui/Application.h"
#include "translations/Translations.h"

#include <cstdio>
#include <cstring>

using namespace tarnel;

int main(int argc, char** argv) {
    // Answered before any window or display is needed.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", "tarnel", TARNEL_VERSION);
            return 0;
        }
    RaiseOpenFileLimit();
    TApplication app(argc, argv);
    InstallTranslations();
    TApplication::SetTitle(QStringLiteral("Tarnel"));
    QApplication::setApplicationName(QStringLiteral("tarnel"));
    QApplication::setApplicationVersion(QStringLiteral(TARNEL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnel"));
    // The window hides to the tray; only Exit or the end of the session ends us.
    QApplication::setQuitOnLastWindowClosed(false);

    TSingleInstance instance(QStringLiteral("TARNEL_RUNNING"));
    if (!instance.IsFirstInstance()) {
        instance.ActivateRunningInstance();
        return 0;
    }
    TSettingsStore settings;
    TMainForm form(settings);
    instance.Listen([&form] { form.WMRestore(); });
    if (form.ShowAtStartup())
        form.show();
    return app.exec();
}
