// tarnel-history: the revision store from the command line.
#include "cli/Commands.h"
#include "platform/FileOps.h"
#include "translations/Translations.h"

#include <QCoreApplication>

#include <malloc.h>

int main(int argc, char** argv) {
    // A short run over long histories: memory freed is kept for the next use rather
    // than given back, as fresh pages cost more than the bytes in them.
    ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // A capture holds a batch of copies open until they are named.
    tarnel::RaiseOpenFileLimit();
    const QCoreApplication app(argc, argv);
    tarnel::InstallTranslations();
    // Arguments stay the file system's bytes: any name works.
    return tarnel::cli::RunHistoryCommand(std::vector<std::string>(argv + 1, argv + argc));
}
