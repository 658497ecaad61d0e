// tarnel-history: the revision store from the command line.
#include "cli/Commands.h"
#include "translations/Translations.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    tarnel::InstallTranslations();
    // Arguments stay the file system's bytes: any name works.
    return tarnel::cli::RunHistoryCommand(std::vector<std::string>(argv + 1, argv + argc));
}
