#include "historyview/MainFrm.h"

#include "history/DeletedFiles.h"
#include "history/MomentMount.h"
#include "historyview/CompareMode.h"
#include "historyview/Config.h"
#include "historyview/DeletedFilesDlg.h"
#include "historyview/FileNameEdit.h"
#include "historyview/FolderTimeFrm.h"
#include "historyview/HistoryLists.h"
#include "historyview/PreviewArea.h"
#include "historyview/RichEditFrm.h"
#include "historyview/VersionFilter.h"
#include "platform/Path.h"
#include "platform/PathText.h"
#include "platform/gui/Application.h"
#include "platform/gui/FormStorage.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Pictures.h"
#include "revstore/History.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QMimeData>
#include <QSplitter>
#include <QTextEdit>

#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <sys/stat.h>

#include <ctime>
#include <unistd.h>

namespace tarnel::view {

namespace {

// The one local file a drop carries, or nothing.
QString DroppedFile(const QMimeData* data) {
    // Several files at once, a remote address or a folder give an empty string, which both drag
    // handlers take as nothing to accept.
    if (data == nullptr || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    const QString file = data->urls().front().toLocalFile();
    return QFileInfo(file).isFile() ? file : QString();
}

// One pair of quotes is removed, and only when both ends have one. The size test keeps a lone
// quote character from counting as both.
QString Unquoted(QString argument) {
    if (argument.size() >= 2 && argument.startsWith(QLatin1Char('"')) &&
        argument.endsWith(QLatin1Char('"')))
        argument = argument.mid(1, argument.size() - 2);
    return argument;
}

void ShowError(QWidget* parent, const QString& text) {
    TMessageBox::Show(parent, QMessageBox::Critical, TApplication::Title(), text, QMessageBox::Ok);
}

// A state, not an error: told with the information icon.
void ShowInformation(QWidget* parent, const QString& text) {
    TMessageBox::Show(parent, QMessageBox::Information, TApplication::Title(), text,
                      QMessageBox::Ok);
}

QString NoHistoryText(const QString& path) {
    return TMainForm::tr("\"%1\" has no saved revisions yet. Add its folder in Tarnel Control "
                         "Center to keep a revision each time it is saved.")
        .arg(PathToText(FileNameOf(TextToPath(path))));
}

} // namespace

bool CheckCommandLine(const QString& argument) {
    const QString path = Unquoted(argument);
    const std::string file = TextToPath(path);
    // A folder: the window offers its deleted files. A deleted file with revisions
    // shows them.
    if (DirectoryExists(file) || (!FileExists(file) && !FindRevisions(file).empty()))
        return true;
    if (!FileExists(file)) {
        ShowError(nullptr, TMainForm::tr("File \"%1\" not found.").arg(path));
        return false;
    }
    if (!DirectoryExists(HistoryFolderOf(TextToPath(path)))) {
        ShowInformation(nullptr, NoHistoryText(path));
        return false;
    }
    return true;
}

TCommandLine ReadCommandLine(const QStringList& arguments) {
    TCommandLine line;
    bool switches = true;
    for (const QString& argument : arguments) {
        if (switches && argument == QStringLiteral("--"))
            switches = false;
        else if (switches && argument == QStringLiteral("--deleted"))
            line.Deleted = true;
        else if (switches && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            if (line.Unknown.isEmpty())
                line.Unknown = argument;
        } else if (line.Path.isEmpty())
            line.Path = Unquoted(argument);
    }
    return line;
}

int RunHistoryView(TSettingsStore& settings, const QStringList& arguments) {
    const TCommandLine line = ReadCommandLine(arguments);
    if (!line.Path.isEmpty() && !CheckCommandLine(line.Path))
        return 1;
    if (!line.Deleted && DirectoryExists(TextToPath(line.Path))) {
        TFolderTimeForm form(settings, line.Path);
        form.show();
        return QApplication::exec();
    }
    TMainForm form(settings, line.Path.isEmpty() ? QStringList() : QStringList{line.Path});
    form.show();
    return QApplication::exec();
}

TMainForm::TMainForm(TSettingsStore& settings, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), FSettings(settings),
      FFormStorage(
          std::make_unique<TFormStorage>(*this, settings, config::KMainFormPlacement.Key, true)) {
    setWindowTitle(tr("Tarnel History View"));
    setWindowIcon(Picture(QStringLiteral("tarnelview"), 32));
    resize(900, 526);
    CreateParts();
    setAcceptDrops(true);
    // What the Control Center saves, or the user, shows within a second.
    FWatcher = new QFileSystemWatcher(this);
    FReloadTimer = new QTimer(this);
    FReloadTimer->setSingleShot(true);
    FReloadTimer->setInterval(KReloadDelayMs);
    connect(FWatcher, &QFileSystemWatcher::fileChanged, FReloadTimer, qOverload<>(&QTimer::start));
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, FReloadTimer,
            qOverload<>(&QTimer::start));
    connect(FReloadTimer, &QTimer::timeout, this, &TMainForm::ReloadKeepingSelection);
    CreateShortcuts();
    connect(FilenameEdit, &TFileNameEdit::Changed, this, &TMainForm::FilenameEditChange);
    connect(FilenameEdit, &TFileNameEdit::DeletedFilesRequested, this, [this] {
        const QString current = FilenameEdit->FileName();
        ShowDeletedFiles(current.isEmpty() ? QDir::homePath() : QFileInfo(current).path());
    });
    connect(FilenameEdit, &TFileNameEdit::FolderTyped, this, [this](const QString& folder) {
        auto* form = new TFolderTimeForm(FSettings, folder, this);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    });
    if (!arguments.isEmpty()) {
        const QString argument = Unquoted(arguments.front());
        if (DirectoryExists(TextToPath(argument)))
            // Once the window is up, so that the list has a parent to stand on.
            QTimer::singleShot(0, this, [this, argument] { ShowDeletedFiles(argument); });
        else
            FilenameEdit->SetFileName(argument);
    }
}

TMainForm::~TMainForm() {
    // closeEvent normally saves first; this covers a window that is destroyed without having been
    // closed.
    if (!FSettingsSaved)
        SaveSettings();
}

std::string TMainForm::EntryPath(const QTreeWidgetItem& item) const {
    return FLists->EntryPath(item);
}

void TMainForm::LoadHistory(const QString& path) {
    THistory history;
    switch (ReadHistory(TextToPath(path), FTexts, history)) {
    case THistoryStatus::NoFile:
        return;
    case THistoryStatus::NoHistory:
        ShowInformation(this, NoHistoryText(path));
        FLists->Clear();
        FilenameEdit->SetFileName(QString());
        setWindowTitle(tr("Tarnel History View"));
        Watch({});
        return;
    case THistoryStatus::Loaded:
        break;
    }
    FLists->Clear();
    HidePreview(0);
    HidePreview(1);
    RevertBtn->setText(history.Deleted ? tr("Restore") : tr("Revert"));
    RevertBtn->setShortcut(RevertKey()); // a new caption clears it
    RevertBtn->setAccessibleName(RevertBtn->text());
    setWindowTitle(tr("%1 - Tarnel History View").arg(PathToText(FileNameOf(TextToPath(path)))));
    Watch(path);
    FFilter->SetVersions(history.RevisionPaths);
    FLists->Show(std::move(history));
}

void TMainForm::ShowComparison(const std::string& older, const std::string& newer) {
    if (!CompareBtn->isChecked())
        CompareBtn->setChecked(true);
    FLists->Select({older, newer});
}

// The deleted files of the folder and of every folder below it, by their paths from it.
void TMainForm::ShowDeletedFiles(const QString& folder) {
    const std::string dir = TextToPath(folder);
    const std::vector<TDeletedFile> deleted = FindDeletedFilesBelow(dir);
    if (deleted.empty() && !DirectoryExists(HistoryFolder(dir))) {
        ShowInformation(this, NoHistoryText(folder));
        return;
    }
    if (deleted.empty()) {
        TMessageBox::Show(this, QMessageBox::Information, TApplication::Title(),
                          tr("No file deleted from \"%1\" has saved revisions.").arg(folder),
                          QMessageBox::Ok);
        return;
    }
    QStringList names, lastSeen;
    for (const TDeletedFile& file : deleted) {
        names << PathToText(file.Name);
        lastSeen << FTexts.Text(file.Newest);
    }
    if (const std::optional<int> row = TDeletedFilesDlg::Choose(this, folder, names, lastSeen))
        FilenameEdit->SetFileName(
            PathToText(JoinPath(dir, deleted[static_cast<std::size_t>(*row)].Name)));
}

void TMainForm::Watch(const QString& path) {
    if (!FWatcher->files().isEmpty() || !FWatcher->directories().isEmpty())
        FWatcher->removePaths(FWatcher->files() + FWatcher->directories());
    if (path.isEmpty())
        return;
    // A save through a new file and a rename ends a file's watch: each load watches anew.
    FWatcher->addPaths({path, PathToText(HistoryFolderOf(TextToPath(path)))});
}

void TMainForm::ReloadKeepingSelection() {
    const QString file = FilenameEdit->FileName();
    if (file.isEmpty() || (!FileExists(TextToPath(file)) && !FLists->History().Deleted)) {
        Watch(file); // a file saved through a rename is there again in a moment
        return;
    }
    const std::array<std::string, 2> selected = FLists->SelectedPaths();
    LoadHistory(file);
    FLists->Select(selected);
}

// The actions follow the entry chosen: a deleted file's own entry only says when it
// was last seen, and the working copy is no revision to revert to.
void TMainForm::ListChoose(int side, QTreeWidgetItem* item, bool active) {
    if (side != FLists->Active())
        return; // the actions work on the other list's entry
    const bool gone = active && FLists->History().Deleted &&
                      THistoryLists::Kind(*item) == THistoryRowKind::WorkingCopy;
    RevertBtn->setEnabled(active && FLists->List(side)->indexOfTopLevelItem(item) > 0);
    SaveAsBtn->setEnabled(active && !gone);
    PinBtn->setEnabled(active && !gone);
    PinAct->setEnabled(PinBtn->isEnabled());
    OpenMomentAct->setEnabled(FMountable && active &&
                              THistoryLists::Kind(*item) != THistoryRowKind::WorkingCopy);
    OpenBtn->setEnabled(active && !gone);
}

QTreeWidgetItem* TMainForm::SelectedItem() const {
    return FLists->Focused();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListsPanel && event->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FormResize() {
    // Both right-hand sides get the whole-number half; the left sides the rest.
    const int half = ListsPanel->contentsRect().width() / 2;
    RightPanel->setFixedWidth(half);
    RightPreviewPanel->setFixedWidth(half);
}

void TMainForm::FilenameEditChange() {
    LoadHistory(FilenameEdit->FileName());
}

void TMainForm::ReloadBtnClick() {
    // Loads directly, since setting the same name on the field would do nothing.
    LoadHistory(FilenameEdit->FileName());
}

void TMainForm::PreviewBtnClick() {
    PreviewPanel->setVisible(PreviewBtn->isChecked());
    // Switched on again, the previews show what is selected now.
    if (PreviewBtn->isChecked())
        FCompare->CatchUp();
}

void TMainForm::CompareBtnClick() {
    const bool on = CompareBtn->isChecked();
    // The right list, the right preview and the compare buttons appear and vanish together.
    RightPanel->setVisible(on);
    RightPreviewPanel->setVisible(on);
    CompareBar->setVisible(on);
    if (!on) {
        // A hidden right list must not stay the one the actions work on. Activate is called in its
        // own right because setFocus sends no focus event when the left list already has the
        // focus.
        FLists->Activate(0);
        LeftList->setFocus();
    }
    // Told last, when the panels and the active list already match the button.
    FCompare->CompareChanged();
}

TDiffFrame* TMainForm::Diff() const {
    return FCompare->Diff();
}

void TMainForm::MarkFilterText(int side) {
    auto* text = qobject_cast<TRichEditFrame*>(FPreviews->Frame(side));
    if (text == nullptr || FFilter->Text().isEmpty())
        return;
    text->RichEdit->moveCursor(QTextCursor::Start);
    text->RichEdit->find(FFilter->Text());
}

void TMainForm::HidePreview(int side) {
    FPreviews->Hide(side);
}

QWidget* TMainForm::PreviewFrame(int side) const {
    return FPreviews->Frame(side);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window is shown again after being hidden or minimized, and restoring then would undo what
    // the user has changed since.
    if (!FRestored) {
        FRestored = true;
        RestoreSettings();
        // With nothing loaded the path is the first thing to give.
        if (FilenameEdit->FileName().isEmpty())
            FilenameEdit->Edit->setFocus();
        else
            LeftList->setFocus();
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QString file = DroppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    // Takes the same way as a typed path: Changed leads to LoadHistory, unless the file is the
    // current one.
    FilenameEdit->SetFileName(file);
}

void TMainForm::RestoreSettings() {
    TApplication::Guarded([this] { FFormStorage->Restore(); });
    const auto restore = [this](QToolButton* button, const TSwitchSetting& setting) {
        const QSignalBlocker quiet(button); // acted on once, below
        button->setChecked(FSettings.ReadSwitch(TSettingsRoot::User, setting));
    };
    PreviewSplitterBar->restoreState(QByteArray::fromBase64(
        FSettings.ReadOr(TSettingsRoot::User, config::KPreviewSplitter).toLatin1()));
    restore(CompareBtn, config::KCompareDown);
    restore(PreviewBtn, config::KPreviewDown);
    restore(FitBtn, config::KFitDown);
    restore(DifferencesBtn, config::KDifferencesDown);
    CompareBtnClick();
    PreviewBtnClick();
}

void TMainForm::SaveSettings() {
    FSettingsSaved = true;
    TApplication::Guarded([this] {
        FFormStorage->Save();
        FSettings.WriteSwitch(TSettingsRoot::User, config::KCompareDown, CompareBtn->isChecked());
        FSettings.Write(TSettingsRoot::User, config::KPreviewSplitter,
                        QString::fromLatin1(PreviewSplitterBar->saveState().toBase64()));
        FSettings.WriteSwitch(TSettingsRoot::User, config::KPreviewDown, PreviewBtn->isChecked());
        FSettings.WriteSwitch(TSettingsRoot::User, config::KFitDown, FitBtn->isChecked());
        FSettings.WriteSwitch(TSettingsRoot::User, config::KDifferencesDown,
                              DifferencesBtn->isChecked());
    });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    SaveSettings();
    // Removes the temporary files that FActions has kept track of; TempFiles lists them.
    FActions.DeleteTempFiles();
    event->accept();
}

QStringList TMainForm::TempFiles() const {
    QStringList files;
    for (const std::string& file : FActions.TempFiles())
        files << PathToText(file);
    return files;
}

} // namespace tarnel::view
