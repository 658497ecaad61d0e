// The window's commands: adding, editing and deleting folders, switching control, the
// History View, the folder settings, and the program's own menu.
#include "controlcenter/MainFrm.h"

#include "capture/Notificator.h"
#include "controlcenter/DeleteConfirmDlg.h"
#include "controlcenter/FolderItem.h"
#include "controlcenter/FolderSettingsDlg.h"
#include "history/HistoryTrash.h"
#include "platform/Autostart.h"
#include "platform/Path.h"
#include "platform/Settings.h"
#include "platform/gui/Application.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FolderDialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Shell.h"
#include "platform/gui/TrayIcon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QToolButton>

#include <optional>

namespace tarnel {

void TMainForm::AddBtnClick() {
    // First the home folder; then where the dialog was left.
    if (BrowseForFolderDialog->Directory.isEmpty())
        BrowseForFolderDialog->Directory = QDir::homePath();
    if (!BrowseForFolderDialog->Execute(this) ||
        !QFileInfo(BrowseForFolderDialog->Directory).isDir())
        return;
    const QByteArray path = QFile::encodeName(BrowseForFolderDialog->Directory);
    if (FindItem(path) != nullptr) {
        TMessageBox::Show(
            this, QMessageBox::Information, TApplication::Title(),
            tr("\"%1\" is already in the list.").arg(BrowseForFolderDialog->Directory),
            QMessageBox::Ok);
        return;
    }
    if (!ConfirmAddInside(path))
        return;
    TFolderItem* added = AddFolderItem({path, 0});
    added->SetUsage(std::nullopt, {});
    // Selected, so that Edit and Delete apply to the folder just added.
    FoldersList->setCurrentItem(added);
    SaveAndApply();
    // Its figures are counted once its first capture has added what it will.
    FMeasureAfterCapture.push_back(path);
    // A service captures a folder new to its list whole by itself.
    if (FCapture)
        FCapture->CaptureFolder(path.toStdString());
}

// A folder inside a controlled one is controlled already: the user is told so, and
// what adding it on its own changes, before it is added.
bool TMainForm::ConfirmAddInside(const QByteArray& path) {
    // With /work in the list and /work/docs being added, outer is /work and the question is asked;
    // with no folder around the new one it is empty and no question is needed.
    const QByteArray outer = TControlledFolders(FolderEntries()).Outer(path);
    if (outer.isEmpty())
        return true;
    return TMessageBox::Show(
               this, QMessageBox::Question, TApplication::Title(),
               tr("\"%1\" is already controlled as part of \"%2\".\n"
                  "Added on its own, it can have settings of its own and stays controlled "
                  "while \"%2\" is paused. Its history stays where it is.\n"
                  "Add it?")
                   .arg(QFile::decodeName(path), QFile::decodeName(outer)),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TMainForm::EditBtnClick() {
    TFolderItem* item = SelectedItem();
    if (item == nullptr)
        return;
    // The dialog object is shared with AddBtnClick and still holds the folder picked last, so it
    // is pointed at this entry first.
    BrowseForFolderDialog->Directory = QFile::decodeName(item->Entry().Path);
    if (BrowseForFolderDialog->Execute(this) &&
        QFileInfo(BrowseForFolderDialog->Directory).isDir()) {
        const QByteArray path = QFile::encodeName(BrowseForFolderDialog->Directory);
        // Picking the same folder again keeps the entry and its figures; a new path makes the old
        // figures worthless, so they are counted again.
        if (path != item->Entry().Path) {
            item->SetPath(path);
            MeasureUsage({item});
        }
    }
    SaveAndApply();
}

void TMainForm::DeleteBtnClick() {
    TFolderItem* item = SelectedItem();
    if (item == nullptr)
        return;
    bool deleteHistory = false;
    const QByteArray path = item->Entry().Path;
    // Inside a controlled folder, its history is the outer folder's too.
    const QByteArray outer = TControlledFolders(FolderEntries()).Outer(path);
    if (ConfirmFolderDelete(this, QFile::decodeName(path), deleteHistory, item->Usage(),
                            QFile::decodeName(outer)) != TDeleteConfirmDlg::Yes)
        return;
    delete item;
    SaveAndApply();
    if (deleteHistory && outer.isEmpty()) {
        // A capture of the folder running or waiting would make its history again.
        if (FCapture)
            FCapture->StopFolder(path.toStdString());
        TrashHistoryOf(path);
    }
}

// The history of the folders still in the list inside it stays theirs.
void TMainForm::TrashHistoryOf(const QByteArray& path) {
    std::vector<std::string> inner;
    // With /work taken off the list and /work/docs still on it, inner holds /work/docs, while
    // /music is left out as lying elsewhere.
    for (const TFolderEntry& entry : FolderEntries())
        if (IsAtOrBelow(entry.Path.toStdString(), path.toStdString()))
            inner.push_back(entry.Path.toStdString());
    const TTrashResult result = TrashHistory(path.toStdString(), inner);
    // Moved and failed folders are told apart, so a run that fails in part gives both the status
    // line, for ten seconds, and the warning.
    if (result.Moved > 0)
        statusBar()->showMessage(
            tr("%n history folder(s) moved to the Trash.", nullptr, result.Moved), 10000);
    if (result.Failed == 0)
        return;
    TMessageBox::Show(this, QMessageBox::Warning, TApplication::Title(),
                      tr("%1 history folder(s) could not be moved to the trash, "
                         "the first being:\n%2")
                          .arg(result.Failed)
                          .arg(QFile::decodeName(result.FirstFailed.c_str())),
                      QMessageBox::Ok);
}

void TMainForm::ControlBtnClick() {
    TFolderItem* item = SelectedItem();
    if (item == nullptr)
        return;
    // The button holds the state and the menu's tick follows it, so both show the same whichever
    // was used.
    ControlMnu->setChecked(ControlBtn->isChecked());
    // State 0 is controlled and 1 is paused, the reverse of the button's checked value.
    item->SetState(ControlBtn->isChecked() ? 0 : 1);
    SaveAndApply();
}

void TMainForm::ControlMnuClick() {
    ControlBtn->toggle(); // which switches the folder
}

void TMainForm::ShowBtnClick() {
    const TFolderItem* item = SelectedItem();
    if (item == nullptr)
        return;
    const QString folder = QFile::decodeName(item->Entry().Path);
    const TShell::TOpenResult result = TShell::Explore(folder);
    if (result == TShell::TOpenResult::NoAssociation)
        TMessageBox::Show(this, QMessageBox::Information, TApplication::Title(),
                          tr("No file manager is installed to show \"%1\".").arg(folder),
                          QMessageBox::Ok);
    if (result == TShell::TOpenResult::Failed)
        TMessageBox::Show(this, QMessageBox::Critical, TApplication::Title(),
                          tr("\"%1\" could not be shown:\n%2").arg(folder, TShell::LastError()),
                          QMessageBox::Ok);
}

void TMainForm::ShowHistoryMnuClick() {
    const TFolderItem* item = SelectedItem();
    // Works without a selection as well: the file dialog then gets no folder to start in.
    const QString start = item != nullptr ? QFile::decodeName(item->Entry().Path) : QString();
    if (const std::optional<QString> file =
            TFileDialog::OpenFile(this, tr("Show history of a file"), start))
        TShell::ShowHistory(*file);
}

void TMainForm::BrowseBackMnuClick() {
    if (const TFolderItem* item = SelectedItem())
        TShell::ShowHistory(QFile::decodeName(item->Entry().Path));
}

void TMainForm::DeletedFilesMnuClick() {
    if (const TFolderItem* item = SelectedItem())
        TShell::ShowDeletedFiles(QFile::decodeName(item->Entry().Path));
}

void TMainForm::FolderSettingsMnuClick() {
    const TFolderItem* item = SelectedItem();
    if (item == nullptr)
        return;
    const QByteArray path = item->Entry().Path;
    TFolderSettingsDlg dialog(path, ReadFolderOptions(FSettings, path), this);
    if (dialog.Run() != QDialog::Accepted)
        return;
    const TFolderOptions options = dialog.Options();
    TApplication::Guarded([&] { dialog.SaveIgnoreFile(); });
    TApplication::Guarded([&] { WriteFolderOptions(FSettings, path, options); });
    // A service reads the options again when they are saved.
    if (FCapture) {
        FCapture->SetFolderOptions(path.toStdString(), options);
        ShowWalkIntervals();
    }
}

void TMainForm::LoadAtStartupMnuClick() {
    TApplication::Guarded([this] {
        // A checkable menu item has switched its tick before its click is handled, so this is the
        // state the user wants.
        if (LoadAtStartupMnu->isChecked())
            FAutostart->WritePath(QStringLiteral("Tarnel"),
                                  QCoreApplication::applicationFilePath());
        else
            FAutostart->Delete();
    });
}

void TMainForm::MinimizeMnuClick() {
    // Hiding is only for a desktop with a tray icon to bring the window back; elsewhere it is
    // minimised and stays reachable.
    if (TTrayIcon::Available())
        HideToTray();
    else
        showMinimized();
}

void TMainForm::ExitMnuClick() {
    // Set before close(), which handles the close event before it returns.
    FExiting = true;
    if (close())
        QCoreApplication::quit();
    // Cleared again so that, after a refused close, a later one does not count as leaving the
    // program.
    FExiting = false;
}

// How Tarnel works, in a few lines; the manual pages tell the rest.
void TMainForm::HelpMnuClick() {
    TMessageBox::Show(
        this, QMessageBox::Information, tr("Tarnel Help"),
        tr("Tarnel keeps a revision of every file in the folders you add, each time the file "
           "is saved, in a hidden __history folder beside it.\n\n"
           "- Add (Insert) adds a folder; Control (Space) pauses or resumes it.\n"
           "- Show history of a file... opens the History View on a file: preview, compare "
           "and revert its revisions, or save a copy of one.\n"
           "- Deleted files... lists the files gone from a folder that have revisions.\n"
           "- Folder settings... choose how long revisions are kept and how large a file "
           "may be; a .tarnelignore file leaves files out, as .gitignore does.\n\n"
           "From a terminal: tarnel-history --help, and man tarnel."),
        QMessageBox::Ok);
}

void TMainForm::AboutMnuClick() {
    // TARNEL_VERSION has to be a macro for a string literal, as QStringLiteral takes nothing else.
    TMessageBox::Show(this, QMessageBox::Information, tr("About Tarnel"),
                      tr("Tarnel\nControl Center\n\n"
                         "Version %1. Keeps a revision of every file you save in the folders "
                         "you choose.\nMade by the Tarnel developers.")
                          .arg(QStringLiteral(TARNEL_VERSION)),
                      QMessageBox::Ok);
}

} // namespace tarnel
