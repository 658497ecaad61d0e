#include "controlcenter/MainFrm.h"

#include "capture/Notificator.h"
#include "capture/UsageScanner.h"
#include "controlcenter/Config.h"
#include "controlcenter/DeleteConfirmDlg.h"
#include "controlcenter/FolderItem.h"
#include "controlcenter/FolderSettingsDlg.h"
#include "controlcenter/InstallPath.h"
#include "history/HistoryTrash.h"
#include "platform/Autostart.h"
#include "platform/Path.h"
#include "platform/PathText.h"
#include "platform/Settings.h"
#include "platform/gui/Application.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FolderDialog.h"
#include "platform/gui/FormStorage.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Shell.h"
#include "platform/gui/TrayIcon.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace tarnel {

namespace {

QString ProgramPath() {
    return QCoreApplication::applicationFilePath();
}

} // namespace

TMainForm::TMainForm(TSettingsStore& settings, QWidget* parent)
    : QMainWindow(parent), FSettings(settings),
      BrowseForFolderDialog(std::make_unique<TFolderDialog>(tr("Select folder to control"))),
      FFormStorage(std::make_unique<TFormStorage>(*this, settings, config::KMainFormPlacement.Key)),
      FAutostart(std::make_unique<TAutostart>(QStringLiteral("tarnel.desktop"))) {
    setWindowTitle(tr("Tarnel Control Center"));
    setWindowIcon(Picture(QStringLiteral("tarnel"), 32));
    // Wide enough for the folder beside its four figures.
    resize(760, 436);
    CreateToolBar();
    CreateMenus();
    CreateFoldersList();
    // The keyboard starts in the list, not on a toolbar button.
    FoldersList->setFocus();
    CreateTray();
    TntFormCreate();
}

TMainForm::~TMainForm() {
    // A close that was accepted has saved the placement already.
    if (!FPlacementSaved)
        SavePlacement();
    // The watcher goes while the list still exists, because its callbacks capture this window and
    // write to the list's items.
    TntFormDestroy();
    // The list goes with the window's children, after the index of its items.
    FoldersList->model()->disconnect(this);
}

QString TMainForm::FoldersFileName() {
    return FoldersFilePath();
}

void TMainForm::CreateToolBar() {
    auto* toolBar = addToolBar(tr("Folders"));
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->toggleViewAction()->setVisible(false);
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    const auto button = [&](QToolButton*& target, const char* name, const QString& caption,
                            const QString& picture, const QString& tip) {
        target = new QToolButton(toolBar);
        target->setObjectName(QLatin1String(name));
        target->setText(caption);
        target->setIcon(Picture(picture));
        target->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        target->setMinimumSize(42, 36);
        target->setToolTip(tip);
        target->setAccessibleName(QString(caption).remove(QStringLiteral("..."))); // read out plain
        toolBar->addWidget(target);
    };
    button(AddBtn, "AddBtn", tr("Add..."), QStringLiteral("add"),
           tr("Add a folder to control (Insert)"));
    button(EditBtn, "EditBtn", tr("Edit..."), QStringLiteral("edit"),
           tr("Change the selected folder (Enter)"));
    button(DeleteBtn, "DeleteBtn", tr("Delete..."), QStringLiteral("delete"),
           tr("Remove the selected folder from the list (Delete)"));
    toolBar->addSeparator();
    button(ControlBtn, "ControlBtn", tr("Control"), QStringLiteral("control"),
           tr("Keep revisions of the selected folder (Space)"));
    ControlBtn->setCheckable(true);
    toolBar->addSeparator();
    button(ShowBtn, "ShowBtn", tr("Browse"), QStringLiteral("browse"),
           tr("Open the selected folder in the file manager"));
    for (QToolButton* b : {EditBtn, DeleteBtn, ControlBtn, ShowBtn})
        b->setEnabled(false);
    connect(AddBtn, &QToolButton::clicked, this, &TMainForm::AddBtnClick);
    connect(EditBtn, &QToolButton::clicked, this, &TMainForm::EditBtnClick);
    connect(DeleteBtn, &QToolButton::clicked, this, &TMainForm::DeleteBtnClick);
    // On its toggle, which a screen reader gives without a click.
    connect(ControlBtn, &QToolButton::toggled, this, &TMainForm::ControlBtnClick);
    connect(ShowBtn, &QToolButton::clicked, this, &TMainForm::ShowBtnClick);
}

void TMainForm::CreateMenus() {
    QMenu* folders = menuBar()->addMenu(tr("&Folders"));
    const auto item = [&](QAction*& target, const char* name, const QString& caption,
                          void (TMainForm::*handler)()) {
        target = folders->addAction(caption);
        target->setObjectName(QLatin1String(name));
        connect(target, &QAction::triggered, this, handler);
    };
    item(AddMnu, "AddMnu", tr("&Add..."), &TMainForm::AddBtnClick);
    item(EditMnu, "EditMnu", tr("&Edit..."), &TMainForm::EditBtnClick);
    item(DeleteMnu, "DeleteMnu", tr("&Delete..."), &TMainForm::DeleteBtnClick);
    folders->addSeparator();
    item(ControlMnu, "ControlMnu", tr("&Control"), &TMainForm::ControlMnuClick);
    ControlMnu->setCheckable(true);
    folders->addSeparator();
    item(ShowMnu, "ShowMnu", tr("&Browse"), &TMainForm::ShowBtnClick);
    item(ShowHistoryMnu, "ShowHistoryMnu", tr("Show &history of a file..."),
         &TMainForm::ShowHistoryMnuClick);
    item(BrowseBackMnu, "BrowseBackMnu", tr("Browse back in &time..."),
         &TMainForm::BrowseBackMnuClick);
    item(DeletedFilesMnu, "DeletedFilesMnu", tr("Deleted &files..."),
         &TMainForm::DeletedFilesMnuClick);
    item(FolderSettingsMnu, "FolderSettingsMnu", tr("Folder &settings..."),
         &TMainForm::FolderSettingsMnuClick);
    folders->addSeparator();
    item(LoadAtStartupMnu, "LoadAtStartupMnu", tr("Start at &login"),
         &TMainForm::LoadAtStartupMnuClick);
    LoadAtStartupMnu->setCheckable(true);
    folders->addSeparator();
    item(MinimizeMnu, "MinimizeMnu", tr("Mi&nimize"), &TMainForm::MinimizeMnuClick);
    item(ExitMnu, "ExitMnu", tr("E&xit"), &TMainForm::ExitMnuClick);
    ExitMnu->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    for (QAction* action : SelectionActions())
        action->setEnabled(false);
    // A folder's own menu: what the Folders menu does with it.
    FolderPopup = new QMenu(this);
    FolderPopup->setObjectName(QStringLiteral("FolderPopup"));
    FolderPopup->addActions({EditMnu, DeleteMnu, ControlMnu});
    FolderPopup->addSeparator();
    FolderPopup->addActions({ShowMnu, BrowseBackMnu, DeletedFilesMnu, FolderSettingsMnu});

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    HelpMnu = help->addAction(tr("Tarnel &Help"));
    HelpMnu->setObjectName(QStringLiteral("HelpMnu"));
    HelpMnu->setShortcut(QKeySequence::HelpContents);
    connect(HelpMnu, &QAction::triggered, this, &TMainForm::HelpMnuClick);
    AboutMnu = help->addAction(tr("&About Tarnel"));
    AboutMnu->setObjectName(QStringLiteral("AboutMnu"));
    connect(AboutMnu, &QAction::triggered, this, &TMainForm::AboutMnuClick);
}

// An empty list says how to start.
void TMainForm::CreateEmptyListHint() {
    // As a child of the viewport the hint lies over the area of the rows and leaves the header
    // free.
    EmptyListLbl = new QLabel(tr("Add a folder to keep its revisions"), FoldersList->viewport());
    EmptyListLbl->setObjectName(QStringLiteral("EmptyListLbl"));
    EmptyListLbl->setAlignment(Qt::AlignCenter);
    EmptyListLbl->setWordWrap(true);
    EmptyListLbl->setEnabled(false); // in the muted colour of a hint
    (new QVBoxLayout(FoldersList->viewport()))->addWidget(EmptyListLbl);
    const auto follow = [this] { EmptyListLbl->setVisible(FoldersList->topLevelItemCount() == 0); };
    // These two signals share one signature and fit one loop; modelReset has another and is
    // connected by itself. The reset matters because clear() empties the list that way, without
    // rowsRemoved.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(FoldersList->model(), signal, this, follow);
    connect(FoldersList->model(), &QAbstractItemModel::modelReset, this, follow);
    // The new list has sent no signal yet, so the first state is set by hand.
    follow();
}

void TMainForm::CreateFoldersList() {
    FoldersList = new QTreeWidget(this);
    FoldersList->setObjectName(QStringLiteral("FoldersList"));
    FoldersList->setAccessibleName(tr("Controlled folders"));
    FoldersList->setHeaderLabels(
        {tr("Folder"), tr("State"), tr("Revisions"), tr("History size"), tr("Last capture")});
    FoldersList->header()->setStretchLastSection(false);
    FoldersList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FoldersList->header()->setSectionResizeMode(KFolderColumn, QHeaderView::Stretch);
    FoldersList->header()->setSectionsClickable(true);
    FoldersList->setRootIsDecorated(false);
    // Rows of one line, columns as wide as the rows in view: a changed figure
    // measures no other row, so a long list stays quick.
    FoldersList->setUniformRowHeights(true);
    FoldersList->header()->setResizeContentsPrecision(0);
    // A path says most at its two ends.
    FoldersList->setTextElideMode(Qt::ElideMiddle);
    FoldersList->setSelectionMode(QAbstractItemView::SingleSelection);
    FoldersList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FoldersList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FoldersList->setSortingEnabled(true);
    FoldersList->sortByColumn(0, Qt::AscendingOrder);
    FoldersList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FoldersList, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        // The menu is the folder's under the pointer (or the keyboard's current one).
        QTreeWidgetItem* item = FoldersList->itemAt(point);
        if (item == nullptr)
            return;
        FoldersList->setCurrentItem(item);
        if (SelectedItem() != nullptr)
            FolderPopup->popup(FoldersList->viewport()->mapToGlobal(point));
    });
    connect(FoldersList->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this] { FItemIndex.clear(); });
    connect(FoldersList->model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { FItemIndex.clear(); });
    FoldersList->header()->setSortIndicatorShown(true);
    CreateEmptyListHint();
    FoldersList->installEventFilter(this);
    connect(FoldersList, &QTreeWidget::itemSelectionChanged, this,
            &TMainForm::FoldersListSelectItem);
    connect(FoldersList, &QTreeWidget::itemDoubleClicked, this, &TMainForm::FoldersListDblClick);
    setCentralWidget(FoldersList);
}

void TMainForm::TntFormCreate() {
    // A failing step is reported and the rest still runs: the window needs its watcher.
    // The watch starts first, and the reports wait for the event loop, so that a box
    // nobody answers (at login, say) never holds up a capture.
    StartupStep([this] { LoadFolders(); });
    FUsageScanner = new TUsageScanner(this);
    FUsageScanner->SetOnMeasured([this](const TUsageScanner::TResults& results) {
        UpdateItemsQuietly([&] {
            for (const auto& [folder, usage] : results)
                if (TFolderItem* item = FindItem(QByteArray::fromStdString(folder)))
                    item->SetUsage(usage, usage.LastChange != 0
                                              ? QDateTime::fromSecsSinceEpoch(usage.LastChange)
                                              : QDateTime());
        });
    });
    MeasureUsage(Items());
    FRecountTimer = new QTimer(this);
    FRecountTimer->setSingleShot(true);
    FRecountTimer->setInterval(KRecountDelayMs);
    connect(FRecountTimer, &QTimer::timeout, this, &TMainForm::RecountTimerTimer);
    StartupStep([this] { StartCapture(); });
    WatchForService();
    StartupStep([this] { RegisterInstallPath(FSettings, ProgramPath()); });
    try {
        LoadAtStartupMnu->setChecked(FAutostart->ReadPath() == ProgramPath());
    } catch (const ESettingsError&) {
        LoadAtStartupMnu->setChecked(false);
    }
}

void TMainForm::FolderCaptured(const std::string& folder, const THistoryAmount& saved) {
    if (saved.Revisions > 0)
        FLastRevision = QDateTime::currentDateTime();
    CaptureEnded();
    const QByteArray path = QByteArray::fromStdString(folder);
    TFolderItem* item = FindItem(path);
    if (item == nullptr)
        return;
    item->SetProgress({});
    item->SetCaptureError({}); // said again right after when this one failed too
    if (std::erase(FMeasureAfterCapture, path) > 0) {
        MeasureUsage({item});
        return;
    }
    item->AddCaptured(saved, QDateTime::currentDateTime());
    FRecount.insert(path);
    if (!FRecountTimer->isActive())
        FRecountTimer->start();
}

// Counted again in place: the figures stay until the new ones come.
void TMainForm::RecountTimerTimer() {
    std::vector<std::string> folders;
    for (const QByteArray& path : std::exchange(FRecount, {}))
        if (FindItem(path) != nullptr)
            folders.push_back(path.toStdString());
    if (!folders.empty())
        FUsageScanner->Measure(folders);
}

void TMainForm::FoldersMissing(const TNotificator::TMissingNews& news) {
    UpdateItemsQuietly([&] {
        for (const auto& [folder, missing] : news)
            if (TFolderItem* item = FindItem(QByteArray::fromStdString(folder)))
                item->SetMissing(missing);
    });
    ShowWalkIntervals(); // a folder back may be a share, walked from then on
}

// A state of the folder, in its State and tooltip; the tray tells it once a session,
// not a box at every start or every time the watch changes hands.
void TMainForm::FolderWatchFailed(const std::string& folder, const std::string& text) {
    ShowWatchError(folder, text);
    ShowWalkIntervals();
    TellStateOnce(folder, text);
}

void TMainForm::FolderCaptureFailed(const std::string& folder, const std::string& text) {
    if (TFolderItem* item = FindItem(QByteArray::fromStdString(folder)))
        item->SetCaptureError(QString::fromStdString(text));
    TellStateOnce(folder, text);
}

void TMainForm::TellStateOnce(const std::string& folder, const std::string& text) {
    if (!FToldStates.insert(folder + '\n' + text).second)
        return;
    const QString said = folder.empty() || text.find(folder) != std::string::npos
                             ? QString::fromStdString(text)
                             : tr("%1:\n%2").arg(PathToText(folder), QString::fromStdString(text));
    FTrayIcon->ShowBalloon(QStringLiteral("Tarnel"), said, QSystemTrayIcon::Warning, 10000);
}

void TMainForm::FolderRealPath(const std::string& folder, const std::string& real) {
    if (TFolderItem* item = FindItem(QByteArray::fromStdString(folder)))
        item->SetRealPath(QFile::decodeName(real.c_str()));
}

// Catches what derives from std::exception. A step that throws ends there, and what it had done
// before stays done.
void TMainForm::StartupStep(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& error) {
        ReportLater(error.what());
    }
}

// The standard error box from the event loop: the box's own loop then holds up no
// capture that is running or about to start.
void TMainForm::ReportLater(const std::string& text) {
    // The text is copied into the lambda, because the reference may be dead when the timer fires.
    // With this window as the context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [text] { TApplication::ShowError(std::runtime_error(text)); });
}

void TMainForm::TntFormDestroy() {
    FCapture.reset();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The close box hides the window; Exit and the end of the session really close it.
    if (!FExiting && !qApp->isSavingSession()) {
        // The event is refused first, so that Qt does not close the window after WMSysCommandClose
        // has dealt with it.
        event->ignore();
        WMSysCommandClose();
        return;
    }
    event->accept();
    // Sets FPlacementSaved too, which keeps the destructor from saving a second time.
    SavePlacement();
}

void TMainForm::showEvent(QShowEvent* event) {
    // Spontaneous events come from the window system, for instance when a minimized window
    // returns, and must not undo a move or resize the user has made since. Every show made by the
    // program itself restores the stored placement.
    if (!event->spontaneous()) {
        TApplication::Guarded([this] { FFormStorage->Restore(); });
        // Base64 keeps the header's binary state as plain text in the settings. restoreState
        // refuses data it does not recognise and then leaves the columns as they were.
        FoldersList->header()->restoreState(QByteArray::fromBase64(
            FSettings.ReadOr(TSettingsRoot::User, config::KFoldersHeader).toLatin1()));
    }
    QMainWindow::showEvent(event);
}

void TMainForm::SavePlacement() {
    // Set before the attempt, so a save that fails is not tried again by the destructor. Both
    // writes share one guard: when the form's placement fails, the header's state is not written
    // either.
    FPlacementSaved = true;
    TApplication::Guarded([this] {
        FFormStorage->Save();
        FSettings.Write(TSettingsRoot::User, config::KFoldersHeader,
                        QString::fromLatin1(FoldersList->header()->saveState().toBase64()));
    });
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FoldersList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Insert, Space and Delete run their command here and still go on to the tree; only Return
        // and Enter are held back, by the true returned below.
        FoldersListKeyDown(key);
        if (FoldersListKeyPress(key))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Calls the commands directly, past the enabled state of the buttons and menu items, so they can
// be reached with nothing selected.
void TMainForm::FoldersListKeyDown(int key) {
    if (key == Qt::Key_Insert)
        AddBtnClick();
    else if (key == Qt::Key_Space)
        ControlMnuClick();
    else if (key == Qt::Key_Delete)
        DeleteBtnClick();
}

bool TMainForm::FoldersListKeyPress(int key) {
    // Return is the key of the main block, Enter that of the number pad.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    EditBtnClick();
    return true;
}

void TMainForm::FoldersListDblClick() {
    EditBtnClick();
}

// The folder that is not watched says why; with no folder, nothing is watched now
// and every controlled folder says so.
void TMainForm::ShowWatchError(const std::string& folder, const std::string& text) {
    // Folders that are not controlled are passed over, since ApplyFolders never hands them to the
    // watcher.
    for (TFolderItem* item : Items())
        if (item->Entry().Controlled() &&
            (folder.empty() || item->Entry().Path.toStdString() == folder))
            item->SetError(QString::fromStdString(text));
}

// The commands that act on the selected folder.
std::vector<QAction*> TMainForm::SelectionActions() const {
    return {EditMnu,       DeleteMnu,       ControlMnu,       ShowMnu,
            BrowseBackMnu, DeletedFilesMnu, FolderSettingsMnu};
}

std::vector<TFolderItem*> TMainForm::Items() const {
    std::vector<TFolderItem*> items;
    // The cast relies on every top-level row being a TFolderItem, as AddFolderItem makes them. The
    // pointers belong to the list and hold only until their rows are removed.
    for (int i = 0; i < FoldersList->topLevelItemCount(); ++i)
        items.push_back(static_cast<TFolderItem*>(FoldersList->topLevelItem(i)));
    return items;
}

// Many items changed as one: the list measures, sorts and paints once, not once for
// each change (a damaged folder list may hold thousands of folders).
void TMainForm::UpdateItemsQuietly(const std::function<void()>& change) {
    QAbstractItemModel* model = FoldersList->model();
    const bool sorting = FoldersList->isSortingEnabled();
    // Switched off first, so that the rows keep their places while the change runs.
    FoldersList->setSortingEnabled(false);
    {
        // While the model's signals are blocked, neither the view nor the handlers that empty
        // FItemIndex hear of anything; the change may alter items but must not add or remove them.
        const QSignalBlocker quiet(model);
        change();
    }
    // One signal over the whole table stands in for the blocked ones: three folders in five
    // columns give the range from (0, 0) to (2, 4). An empty list has no valid index to send.
    const int rows = model->rowCount();
    if (rows > 0)
        emit model->dataChanged(model->index(0, 0),
                                model->index(rows - 1, model->columnCount() - 1));
    // Switching sorting on again sorts the list at once by the current column, which puts changed
    // items in their places.
    FoldersList->setSortingEnabled(sorting);
}

// Through an index of the items by path, made again when a look-up misses or finds
// an item whose path changed, and dropped whenever rows go.
TFolderItem* TMainForm::FindItem(const QByteArray& path) const {
    // The first pass uses the index as it is and the second always rebuilds it. After an item's
    // path changes from /a to /b, a look-up of /b misses, rebuilds and finds it. A path that is in
    // no item costs a rebuild each time. Of two items with the same path, the later row is found.
    for (const bool fresh : {false, true}) {
        if (fresh || FItemIndex.isEmpty()) {
            FItemIndex.clear();
            for (TFolderItem* item : Items())
                FItemIndex.insert(item->Entry().Path, item);
        }
        TFolderItem* item = FItemIndex.value(path);
        // The item's own path is compared as well, because the index may still list it under the
        // path it had before an edit.
        if (item != nullptr && item->Entry().Path == path)
            return item;
    }
    return nullptr;
}

TFolderItem* TMainForm::SelectedItem() const {
    const QList<QTreeWidgetItem*> selected = FoldersList->selectedItems();
    // The list allows a single selection, so the first item is the only one.
    return selected.isEmpty() ? nullptr : static_cast<TFolderItem*>(selected.front());
}

void TMainForm::FoldersListSelectItem() {
    TFolderItem* item = SelectedItem();
    const bool selected = item != nullptr;
    for (QToolButton* button : {EditBtn, DeleteBtn, ControlBtn, ShowBtn})
        button->setEnabled(selected);
    // Without a selection everything is disabled and the check marks keep their last state; they
    // are set again with the next selection.
    for (QAction* action : SelectionActions())
        action->setEnabled(selected);
    if (!selected)
        return;
    {
        const QSignalBlocker quiet(ControlBtn); // shown, not switched
        ControlBtn->setChecked(item->Entry().Controlled());
    }
    // Needs no blocker, unlike the button: the action is connected by triggered, which setChecked
    // does not send, whereas the button's toggled would run ControlBtnClick as if the user had
    // switched it.
    ControlMnu->setChecked(item->Entry().Controlled());
    // Narrows the enabling above, so it must come after it: a folder that is missing now cannot be
    // opened.
    ShowBtn->setEnabled(QFileInfo(QFile::decodeName(item->Entry().Path)).isDir());
}

void TMainForm::SaveAndApply() {
    // The list in the window is the truth: both steps run even when one fails.
    TApplication::Guarded([this] { ApplyFolders(); });
    TApplication::Guarded([this] { SaveFolders(); });
}

TFolderItem* TMainForm::AddFolderItem(const TFolderEntry& entry) {
    // The list takes ownership in addTopLevelItem, and release() then gives up this one, so that
    // the item is not deleted twice. The pointer returned is only borrowed from the list.
    auto item = std::make_unique<TFolderItem>(entry);
    FoldersList->addTopLevelItem(item.get());
    return item.release();
}

// The figures of the items are counted again, off the main thread.
void TMainForm::MeasureUsage(const std::vector<TFolderItem*>& items) {
    std::vector<std::string> folders;
    for (TFolderItem* item : items) {
        // The old figures are dropped at once; new ones arrive through the callback set with
        // SetOnMeasured.
        item->SetUsage(std::nullopt, {});
        folders.push_back(item->Entry().Path.toStdString());
    }
    FUsageScanner->Measure(folders);
}

void TMainForm::LoadFolders() {
    FoldersList->clear();
    int passedBy = 0;
    for (const TFolderEntry& entry : ReadFoldersFile(FoldersFileName(), &passedBy))
        AddFolderItem(entry);
    if (passedBy == 0)
        return;
    // Said once, without a box; the file keeps those lines until the list is changed.
    const QString text =
        tr("%n line(s) of folders.dat could not be read and are left out.", nullptr, passedBy);
    statusBar()->showMessage(text);
    FTrayIcon->ShowBalloon(QStringLiteral("Tarnel"), text, QSystemTrayIcon::Warning, 10000);
}

std::vector<TFolderEntry> TMainForm::FolderEntries() const {
    // Copies of the entries in the order the rows are sorted now, which is thus also the order the
    // file and the watcher get.
    std::vector<TFolderEntry> entries;
    for (const TFolderItem* item : Items())
        entries.push_back(item->Entry());
    return entries;
}

void TMainForm::SaveFolders() {
    WriteFoldersFile(FoldersFileName(), FolderEntries());
}

void TMainForm::ApplyFolders() {
    // The new watch tells again which of its folders are missing.
    // The watch starts first; the window catches up after.
    const std::vector<TFolderEntry> entries = FolderEntries();
    const TControlledFolders controlled(entries);
    for (TFolderItem* item : Items())
        item->ResetWatchState(QFile::decodeName(controlled.Outer(item->Entry().Path)));
    if (FTrayIcon)
        FTrayIcon->SetToolTip(IdleToolTip());
    // The service reads the list that was just saved; it tells its state again. A
    // window that waits for another's watch watches nothing yet.
    if (!FCapture)
        return;
    try {
        FCapture->SetList(entries);
    } catch (const std::exception& error) {
        ShowWatchError({}, error.what());
        throw;
    }
    ShowWalkIntervals();
}

} // namespace tarnel
