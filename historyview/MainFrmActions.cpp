// The window's commands on the selected entry: revert (or restore a deleted file),
// save as, and open.
#include "historyview/MainFrm.h"
#include "platform/PathText.h"

#include "history/HistoryActions.h"
#include "history/MomentMount.h"
#include "history/Pinning.h"
#include "historyview/FileNameEdit.h"
#include "historyview/HistoryLists.h"
#include "historyview/PinDlg.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "platform/Programs.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Shell.h"
#include "revstore/Pins.h"
#include "revstore/Stamp.h"

#include <QFile>
#include <QTreeWidgetItem>

#include <array>

namespace tarnel::view {

void TMainForm::RevertBtnClick() {
    const QTreeWidgetItem* item = SelectedItem();
    if (item == nullptr || THistoryLists::Kind(*item) == THistoryRowKind::WorkingCopy)
        return; // the working copy is no revision to go back to
    const QString current = FilenameEdit->FileName();
    const QString name = PathToText(FileNameOf(TextToPath(current)));
    const QString question =
        (FLists->History().Deleted ? tr("Restore the deleted file \"%1\" from revision %2?")
                                   : tr("Do you really want to revert \"%1\" back to revision %2?\n"
                                        "It will replace existing working copy.\n"
                                        "The current version is kept in the history."))
            .arg(name, item->text(0));
    if (TMessageBox::Show(this, QMessageBox::Warning,
                          FLists->History().Deleted ? tr("Confirm Restore") : tr("Confirm Revert"),
                          question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    RevertTo(EntryPath(*item), TextToPath(current));
}

void TMainForm::RevertTo(const std::string& revision, const std::string& workingCopy) {
    try {
        FActions.Revert(revision, workingCopy);
    } catch (const ECurrentNotKept& error) {
        TMessageBox::Show(this, QMessageBox::Critical, tr("Failed to revert"),
                          tr("The current version could not be kept in the history, so "
                             "nothing was replaced.\n%1")
                              .arg(QString::fromStdString(error.what())),
                          QMessageBox::Ok);
    } catch (const ETargetChanged&) {
        TMessageBox::Show(this, QMessageBox::Critical, tr("Failed to revert"),
                          tr("The file was saved again while it was being reverted, so "
                             "nothing was replaced. Its new version is kept."),
                          QMessageBox::Ok);
    } catch (const EInOutError& error) {
        TMessageBox::Show(this, QMessageBox::Critical, tr("Failed to revert"),
                          tr("\"%1\" could not be reverted, and nothing was replaced:\n%2")
                              .arg(PathToText(workingCopy), QString::fromStdString(error.what())),
                          QMessageBox::Ok);
    }
    // The lists keep the entries the user had chosen.
    const std::array<std::string, 2> selected = FLists->SelectedPaths();
    LoadHistory(FilenameEdit->FileName());
    FLists->Select(selected);
}

void TMainForm::PinBtnClick() {
    const QTreeWidgetItem* item = SelectedItem();
    const THistoryEntry* entry = item != nullptr ? FLists->EntryOf(*item) : nullptr;
    if (entry == nullptr ||
        (FLists->History().Deleted && entry->Kind == THistoryRowKind::WorkingCopy))
        return;
    TPinDlg dialog(entry->Caption, entry->Pinned, entry->Note, this);
    const TPinDlg::TAnswer answer = dialog.Run();
    if (answer == TPinDlg::Cancel)
        return;
    const std::string path = EntryPath(*item);
    const std::string note = dialog.Note().toStdString();
    try {
        if (answer == TPinDlg::Unpin)
            UnpinRevision(path);
        else if (entry->Kind == THistoryRowKind::WorkingCopy)
            PinCurrent(path, note);
        else
            PinRevision(path, note);
    } catch (const EInOutError& error) {
        TMessageBox::Show(this, QMessageBox::Warning, tr("Keep for ever"),
                          tr("The revision could not be kept for ever:\n%1")
                              .arg(QString::fromLocal8Bit(error.what())),
                          QMessageBox::Ok);
    }
    ReloadKeepingSelection();
}

void TMainForm::OpenMomentActClick() {
    const QTreeWidgetItem* item = SelectedItem();
    const THistoryEntry* entry = item != nullptr ? FLists->EntryOf(*item) : nullptr;
    if (entry == nullptr || entry->Kind == THistoryRowKind::WorkingCopy)
        return;
    const std::string folder(FolderOf(TextToPath(FilenameEdit->FileName())));
    try {
        FMounts.push_back(TMomentMount::Mount(
            FindProgram(KHistoryProgram), folder.empty() ? "." : folder, MomentOf(entry->Time)));
    } catch (const std::exception& error) {
        TMessageBox::Show(this, QMessageBox::Warning, tr("Open This Moment"),
                          tr("This moment cannot be opened in the file manager:\n%1")
                              .arg(QString::fromLocal8Bit(error.what())),
                          QMessageBox::Ok);
        return;
    }
    // Without a file manager the moment is still there, for any other program.
    if (TShell::Explore(PathToText(FMounts.back()->Point())) != TShell::TOpenResult::Opened)
        TMessageBox::Show(this, QMessageBox::Information, tr("Open This Moment"),
                          tr("No file manager could show this moment. It is at %1 while this "
                             "window is open.")
                              .arg(PathToText(FMounts.back()->Point())),
                          QMessageBox::Ok);
}

// "report (15 Apr 2025 14-00-32).txt": beside the working copy, named by the moment
// the list shows, in characters a file name can hold.
QString TMainForm::SaveAsSuggestion(const THistoryEntry& entry) const {
    const std::string working = TextToPath(FilenameEdit->FileName());
    const std::string name(FileNameOf(working));
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot != 0;
    QString moment = FTexts.Text(entry.Time);
    moment.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    return PathToText(JoinPath(FolderOf(working), hasExtension ? name.substr(0, dot) : name)) +
           QStringLiteral(" (%1)").arg(moment) +
           (hasExtension ? PathToText(name.substr(dot)) : QString());
}

void TMainForm::SaveAsBtnClick() {
    const QTreeWidgetItem* item = SelectedItem();
    const THistoryEntry* entry = item != nullptr ? FLists->EntryOf(*item) : nullptr;
    if (entry == nullptr)
        return;
    const std::string path = EntryPath(*item);
    const std::optional<QString> chosen =
        TFileDialog::SaveFile(this, tr("Save As"), SaveAsSuggestion(*entry));
    if (!chosen)
        return;
    const std::string target = TextToPath(*chosen);
    if (SameFile(path, target))
        return; // onto itself: nothing to do
    if (FileExists(target) &&
        TMessageBox::Show(this, QMessageBox::Warning, tr("Save As"),
                          tr("\"%1\" already exists.\nDo you want to replace it?").arg(*chosen),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // Onto the working copy: a revert, which keeps the current content first.
    if (SameFile(target, TextToPath(FilenameEdit->FileName())))
        return RevertTo(path, target);
    try {
        FActions.SaveAs(path, target);
    } catch (const EInOutError& error) {
        TMessageBox::Show(
            this, QMessageBox::Critical, tr("Save As"),
            tr("\"%1\" could not be saved:\n%2").arg(*chosen, QString::fromStdString(error.what())),
            QMessageBox::Ok);
    }
}

void TMainForm::OpenBtnClick() {
    const QTreeWidgetItem* item = SelectedItem();
    if (item == nullptr)
        return;
    const std::string path = EntryPath(*item);
    if (THistoryLists::Kind(*item) == THistoryRowKind::WorkingCopy) {
        ShellOpen(PathToText(path));
        return;
    }
    // A copy that fails is not reported; the open then shows what is there.
    if (const std::optional<std::string> temporary = FActions.TemporaryCopy(path, true))
        ShellOpen(PathToText(*temporary));
}

void TMainForm::ShellOpen(const QString& path) {
    // There is no default branch, so a result added to TOpenResult would pass silently until it
    // gets a case here.
    switch (TShell::Open(path)) {
    case TShell::TOpenResult::Opened:
        return;
    case TShell::TOpenResult::NoAssociation:
        TMessageBox::Show(this, QMessageBox::Critical, tr("Error opening file"),
                          tr("No application associated with files of this type."),
                          QMessageBox::Ok);
        return;
    case TShell::TOpenResult::Failed:
        // Fetched before the message box is shown; an empty reason selects the shorter text. A
        // case label added after this declaration would not compile without braces around this
        // branch, since the jump would skip the initialisation of why.
        const QString why = TShell::LastError();
        TMessageBox::Show(this, QMessageBox::Critical, tr("Error opening file"),
                          why.isEmpty() ? tr("\"%1\" could not be opened.").arg(path)
                                        : tr("\"%1\" could not be opened:\n%2").arg(path, why),
                          QMessageBox::Ok);
        return;
    }
}

} // namespace tarnel::view
