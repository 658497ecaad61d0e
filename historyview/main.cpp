// tarnelview: the History View of one file, named by the first argument.
#include "historyview/MainFrm.h"
#include "platform/PathText.h"
#include "platform/Settings.h"
#include "platform/gui/Application.h"
#include "translations/Translations.h"

#include <cstdio>

using namespace tarnel;

namespace {

// What --help prints, in the user's language.
const char* const KUsage = QT_TRANSLATE_NOOP(
    "tarnelview", "Usage: tarnelview [--] [FILE]\n"
                  "       tarnelview [--deleted] [--] FOLDER\n"
                  "       tarnelview --help | --version\n\n"
                  "Tarnel History View shows the working copy of FILE and its saved revisions:\n"
                  "preview, compare, open, save a copy, or revert. Without FILE, choose the\n"
                  "file in the window. On a FOLDER it shows the folder as it was at any\n"
                  "moment, and restores files or the whole folder to it.\n\n"
                  "  --deleted    on a FOLDER: choose one of its deleted files\n"
                  "  -h, --help   show this help and exit\n"
                  "  --version    show the version and exit\n\n"
                  "The exit status is 1 when FILE does not exist or has no revisions, and 2\n"
                  "for an unknown option.\n");

} // namespace

int main(int argc, char** argv) {
    if (AnswerInformationSwitches(argc, argv, "tarnelview", "tarnelview", KUsage))
        return 0;
    TApplication app(argc, argv);
    InstallTranslations();
    TApplication::SetTitle(view::TMainForm::tr("Tarnel History View"));
    QApplication::setApplicationName(QStringLiteral("tarnelview"));
    QApplication::setApplicationVersion(QStringLiteral(TARNEL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnelview"));

    TSettingsStore settings;
    // Read from the bytes, not from QApplication::arguments(), which loses those of a name
    // that is no UTF-8; Qt has taken its own options out of argv by now.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(PathToText(argv[i]));
    if (const QString unknown = view::ReadCommandLine(arguments).Unknown; !unknown.isEmpty()) {
        const QString said =
            QCoreApplication::translate("tarnelview", "tarnelview: unknown option %1\n\n")
                .arg(unknown) +
            QCoreApplication::translate("tarnelview", KUsage);
        std::fputs(said.toLocal8Bit().constData(), stderr);
        return 2;
    }
    return view::RunHistoryView(settings, arguments);
}
