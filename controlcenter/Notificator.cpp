#include "controlcenter/Notificator.h"

#include "platform/ChangeNotifier.h"
#include "platform/FileOps.h"
#include "revstore/History.h"

namespace tarnel {

TNotificator::TNotificator() : FProcessor(std::make_unique<TProcessor>()) {}

TNotificator::~TNotificator() {
    FProcessor.reset();
    if (FNotifier)
        FNotifier->SetActive(false);
}

void TNotificator::SetFolders(const std::vector<std::string>& folders) {
    FNotifier.reset();
    FNotifier = std::make_unique<TChangeNotifier>(IsHistoryFolderName);
    FNotifier->OnChange = [this](int index) { FolderChanged(index); };
    FNotifier->OnMissing = [this](int index, bool missing) {
        if (FOnMissing)
            FOnMissing(FNotifier->Folder(index), missing);
    };
    for (const std::string& folder : folders)
        if (!folder.empty())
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
    const auto told = [&] {
        if (FOnCaptured)
            FOnCaptured(folder, FProcessor->LastCount());
    };
    try {
        FProcessor->ProcessFolder(folder, FCleaned.insert(folder).second);
    } catch (...) {
        told();
        throw;
    }
    told();
}

bool TNotificator::Missing(const std::string& folder) const {
    if (FNotifier)
        for (int i = 0; i < FNotifier->Count(); ++i)
            if (FNotifier->Folder(i) == folder)
                return FNotifier->Missing(i);
    return false;
}

// The watches stay on during a capture: history folders and hidden names are not
// watched, so the capture's own writes bring no change, and what the user changes
// meanwhile is read after the capture and brings one more.
void TNotificator::FolderChanged(int watchIndex) {
    try {
        CaptureFolder(FNotifier->Folder(watchIndex));
    } catch (const std::exception& error) {
        // A failed run is tried again by the next change in that tree.
        if (FOnError && FReportedErrors.insert(error.what()).second)
            FOnError(error.what());
    }
}

} // namespace tarnel
