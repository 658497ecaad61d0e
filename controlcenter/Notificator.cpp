#include "Notificator.h"

#include "ChangeNotifier.h"
#include "FileOps.h"
#include "Processor.h"

namespace tarnel {

TNotificator::TNotificator() : FProcessor(std::make_unique<TProcessor>()) {}

TNotificator::~TNotificator() {
    FProcessor.reset();
    if (FNotifier)
        FNotifier->SetActive(false);
}

void TNotificator::SetFolders(const std::vector<std::string>& folders) {
    FNotifier.reset();
    FNotifier = std::make_unique<TChangeNotifier>();
    FNotifier->OnChange = [this](int index) { FolderChanged(index); };
    for (const std::string& folder : folders)
        if (DirectoryExists(folder))
            FNotifier->AddWatch(folder);
    FNotifier->SetActive(true);
}

void TNotificator::SetActive(bool value) {
    if (FNotifier)
        FNotifier->SetActive(value);
}

void TNotificator::CaptureFolder(const std::string& folder) {
    if (FOnCapture)
        FOnCapture(this);
    FProcessor->ProcessFolder(folder);
}

// Changes that come while the capture runs are gathered by the notifier and bring
// one more capture once it is switched on again; the capture's own writes are not
// watched, so they never do.
void TNotificator::FolderChanged(int watchIndex) {
    FNotifier->SetActive(false);
    const std::string folder = FNotifier->Folder(watchIndex);
    try {
        CaptureFolder(folder);
    } catch (...) {
        // A failed run is tried again by the next change in that tree.
    }
    try {
        FNotifier->SetActive(true);
    } catch (...) {
        // A folder gone or refused: nothing is watched until the next SetFolders.
    }
}

} // namespace tarnel
