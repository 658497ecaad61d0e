#pragma once

#include "platform/gui/Application.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FolderDialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Shell.h"

#include <QString>

namespace tarnel::test {

// For a test's lifetime, every box, dialog and program a window would show or start
// is answered by the test instead (boxes and dialogs from what it set, the shell told
// that everything opened), so that no test waits on a window; let go after.
class TGuiSeams {
public:
    explicit TGuiSeams(const QString& title) {
        TApplication::SetTitle(title);
        TMessageBox::Intercept(true);
        TMessageBox::ClearShown();
        TFileDialog::Intercept(true);
        TFolderDialog::Intercept(true);
        TShell::Intercept(true);
        TShell::ClearRequests();
        TShell::SetOpenResult(TShell::TOpenResult::Opened);
    }
    ~TGuiSeams() {
        TMessageBox::Intercept(false);
        TFileDialog::Intercept(false);
        TFolderDialog::Intercept(false);
        TShell::Intercept(false);
    }
    TGuiSeams(const TGuiSeams&) = delete;
    TGuiSeams& operator=(const TGuiSeams&) = delete;
};

} // namespace tarnel::test
