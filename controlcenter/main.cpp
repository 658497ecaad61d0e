// tarnel: the Control Center. One runs per graphical session; a second start shows
// the running one's window and ends.
#include "controlcenter/MainFrm.h"
#include "platform/FileOps.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"
#include "platform/gui/Application.h"
#include "translations/Translations.h"

using namespace tarnel;

namespace {

// What --help prints, in the user's language.
const char* const KUsage = QT_TRANSLATE_NOOP(
    "tarnel", "Usage: tarnel [-show]\n"
              "       tarnel --help | --version\n\n"
              "Tarnel Control Center keeps a revision of every file written in the folders\n"
              "you choose, in a hidden __history folder beside the file. It lives in the\n"
              "notification area; one runs in each session, and starting it again shows\n"
              "the running one's window.\n\n"
              "  -show        show the window at start (also /show, in any letter case)\n"
              "  -h, --help   show this help and exit\n"
              "  --version    show the version and exit\n\n"
              "Files:\n"
              "  ~/.local/share/Kestrelow Software/Tarnel/folders.dat   the folder list\n"
              "  ~/.config/Kestrelow Software/Tarnel.ini   the window placement\n"
              "  ~/.config/autostart/tarnel.desktop   there while \"Start at login\" is on\n");

} // namespace

int main(int argc, char** argv) {
    if (AnswerInformationSwitches(argc, argv, "tarnel", "tarnel", KUsage))
        return 0;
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
