// tarnel-capture: the capture service alone, which `tarnel-history watch` runs. A run of
// months holds only what capturing needs: no Qt Gui, no search, no diff.
#include "platform/FileOps.h"
#include "service/WatchService.h"
#include "translations/Translations.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Qt's own event loop: the GLib one holds pages of its library for nothing here.
    qputenv("QT_NO_GLIB", "1");
    // A walk holds a folder open for each level, a capture its copies until named.
    tarnel::RaiseOpenFileLimit();
    const QCoreApplication app(argc, argv);
    tarnel::InstallTranslations();
    // As `tarnel-history watch` passes them: [-v] -- FOLDER...
    bool verbose = false;
    std::vector<std::string> folders;
    bool operands = false;
    for (int i = 1; i < argc; ++i) {
        if (!operands && std::strcmp(argv[i], "-v") == 0)
            verbose = true;
        else if (!operands && std::strcmp(argv[i], "--") == 0)
            operands = true;
        else
            folders.emplace_back(argv[i]);
    }
    return tarnel::RunWatchService(folders, verbose);
}
