// tarnelview: the History View of one file, named by the first argument.
#include "historyview/MainFrm.h"
#include "platform/Settings.h"
#include "platform/gui/Application.h"
#include "translations/Translations.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

using namespace tarnel;

namespace {

// Answered before any window or display is needed.
bool AnswerInformationSwitches(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", "tarnelview", TARNEL_VERSION);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            QCoreApplication app(argc, argv);
            InstallTranslations();
            const QString usage = QCoreApplication::translate(
                "tarnelview",
                "Usage: tarnelview [FILE]\n"
                "       tarnelview --help | --version\n\n"
                "Tarnel History View shows the working copy of FILE and its saved revisions:\n"
                "preview, compare, open, save a copy, or revert. Without FILE, choose the\n"
                "file in the window.\n\n"
                "  -h, --help   show this help and exit\n"
                "  --version    show the version and exit\n\n"
                "The exit status is 1 when FILE does not exist or has no revisions.\n");
            std::fputs(usage.toLocal8Bit().constData(), stdout);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (AnswerInformationSwitches(argc, argv))
        return 0;
    TApplication app(argc, argv);
    InstallTranslations();
    TApplication::SetTitle(view::TMainForm::tr("Tarnel History View"));
    QApplication::setApplicationName(QStringLiteral("tarnelview"));
    QApplication::setApplicationVersion(QStringLiteral(TARNEL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnelview"));

    TSettingsStore settings;
    return view::RunHistoryView(settings, QApplication::arguments().mid(1));
}
