#include "historyview/MainFrm.h"
#include "history/MomentMount.h"
#include "historyview/DiffFrm.h"
#include "historyview/RichEditFrm.h"
#include "historyview/VersionFilter.h"
#include "platform/PathText.h"

#include "history/DeletedFiles.h"
#include "historyview/CaptionPanel.h"
#include "historyview/CompareMode.h"
#include "historyview/Config.h"
#include "historyview/DeletedFilesDlg.h"
#include "historyview/FileNameEdit.h"
#include "historyview/FolderTimeFrm.h"
#include "historyview/HistoryLists.h"
#include "historyview/PreviewArea.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "platform/Programs.h"
#include "platform/Settings.h"
#include "platform/gui/Application.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FormStorage.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Shell.h"
#include "revstore/History.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedLayout>
#include <QTextEdit>

#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <sys/stat.h>

#include <ctime>
#include <unistd.h>

namespace tarnel::view {

namespace {

// The one local file a drop carries, or nothing.
QString DroppedFile(const QMimeData* data) {
    if (data == nullptr || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    const QString file = data->urls().front().toLocalFile();
    return QFileInfo(file).isFile() ? file : QString();
}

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

// TRUE, YES and Y in any case are down, FALSE, NO and N up; a number is down unless 0.
std::optional<bool> ParseDown(const QString& text) {
    const QString word = text.trimmed().toUpper();
    if (word == QLatin1String("TRUE") || word == QLatin1String("YES") || word == QLatin1String("Y"))
        return true;
    if (word == QLatin1String("FALSE") || word == QLatin1String("NO") || word == QLatin1String("N"))
        return false;
    bool number = false;
    const int value = word.toInt(&number);
    return number ? std::optional<bool>(value != 0) : std::nullopt;
}

// Gives a button its key and names the key in its tooltip.
void SetKey(QToolButton* button, const QString& tip, const QKeySequence& key,
            const QString& otherKey = {}) {
    button->setShortcut(key);
    const QString keys = key.toString(QKeySequence::NativeText);
    button->setToolTip(QStringLiteral("%1 (%2)").arg(
        tip, otherKey.isEmpty() ? keys : otherKey + QStringLiteral(", ") + keys));
}

const QKeySequence KRevertKey(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
const QKeySequence KPinKey(Qt::CTRL | Qt::Key_K);

QToolBar* ToolBar(const QString& name, QWidget* parent) {
    auto* bar = new QToolBar(name, parent);
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    bar->setStyleSheet(QStringLiteral("QToolBar { border-top: 1px solid palette(mid); }"));
    return bar;
}

QToolButton* AddButton(QToolBar* bar, const char* name, const QString& caption,
                       const QString& picture, QSize size) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setIcon(Picture(picture));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMinimumSize(size);
    button->setAccessibleName(caption);
    button->setFocusPolicy(Qt::TabFocus); // a toolbar's buttons take none of their own
    bar->addWidget(button);
    return button;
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
        else if (line.Path.isEmpty())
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
    if (!FSettingsSaved)
        SaveSettings();
}

// The top panel and the toolbars, then the lists above the previews, the previews
// taking what the window grows by.
void TMainForm::CreateParts() {
    ListsPanel = new QWidget(this);
    ListsPanel->setObjectName(QStringLiteral("ListsPanel"));
    auto* layout = new QVBoxLayout(ListsPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateTopPanel(ListsPanel);
    layout->addWidget(TopPanel);
    layout->addWidget(CreateToolbars(ListsPanel));
    FFilter = new TVersionFilter(ListsPanel);
    SearchEdit = FFilter->SearchEdit;
    layout->addWidget(SearchEdit);

    PreviewSplitterBar = new QSplitter(Qt::Vertical, ListsPanel);
    PreviewSplitterBar->setHandleWidth(5);
    PreviewSplitterBar->setChildrenCollapsible(false);
    PreviewSplitterBar->setOpaqueResize(true);
    auto* middle = new QWidget(PreviewSplitterBar);
    auto* middleLayout = new QHBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(0);
    FLists = new THistoryLists(middle);
    LeftPanel = FLists->Panel(0);
    RightPanel = FLists->Panel(1);
    LeftList = FLists->List(0);
    RightList = FLists->List(1);
    LeftCaptionPanel = FLists->Caption(0);
    RightCaptionPanel = FLists->Caption(1);
    middleLayout->addWidget(LeftPanel);
    middleLayout->addWidget(RightPanel);
    FPreviews = new TPreviewArea(FActions, PreviewSplitterBar);
    PreviewPanel = FPreviews->Panel();
    LeftPreviewPanel = FPreviews->SidePanel(0);
    RightPreviewPanel = FPreviews->SidePanel(1);
    PreviewSplitterBar->addWidget(middle);
    PreviewSplitterBar->addWidget(PreviewPanel);
    PreviewSplitterBar->setStretchFactor(0, 0);
    PreviewSplitterBar->setStretchFactor(1, 1);
    PreviewSplitterBar->setSizes({526 - 32 - 41 - 230 - 5, 230});
    layout->addWidget(PreviewSplitterBar, 1);
    setCentralWidget(ListsPanel);
    ListsPanel->installEventFilter(this);
    LeftCaptionPanel->SetActive(true);

    FCompare = new TCompareMode(
        *FLists, *FPreviews,
        {CompareBtn, PreviousChangeBtn, NextChangeBtn, FitBtn, DifferencesBtn, ChangeCounterLbl},
        this);
    connect(FCompare, &TCompareMode::DiffShown, this, [this] {
        Diff()->MarkText(FFilter->Text());
        emit DiffShown();
    });
    connect(PreviousChangeBtn, &QToolButton::clicked, FCompare, &TCompareMode::PreviousChange);
    connect(NextChangeBtn, &QToolButton::clicked, FCompare, &TCompareMode::NextChange);
    // Switches act on their toggle, which a screen reader gives without a click.
    connect(FitBtn, &QToolButton::toggled, FCompare, &TCompareMode::ComparePictures);
    connect(DifferencesBtn, &QToolButton::toggled, FCompare, &TCompareMode::ComparePictures);
    FLists->OnChoose = [this](int side, QTreeWidgetItem* item, bool active) {
        ListChoose(side, item, active);
    };
    FLists->OnShow = [this](int side) {
        FCompare->ShowSide(side);
        MarkFilterText(side);
    };
    connect(FFilter, &TVersionFilter::Found, this,
            [this](const std::optional<std::set<int>>& found) {
                FLists->ShowOnly(found);
                for (int side = 0; side < 2; ++side)
                    MarkFilterText(side);
                if (Diff() != nullptr)
                    Diff()->MarkText(FFilter->Text());
            });
    FLists->OnOpen = [this] { OpenBtnClick(); };
}

void TMainForm::CreateShortcuts() {
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
    for (const QKeySequence& key : {QKeySequence(Qt::Key_F7), QKeySequence(Qt::ALT | Qt::Key_Down)})
        connect(new QShortcut(key, this), &QShortcut::activated, FCompare,
                &TCompareMode::NextChange);
    for (const QKeySequence& key :
         {QKeySequence(Qt::SHIFT | Qt::Key_F7), QKeySequence(Qt::ALT | Qt::Key_Up)})
        connect(new QShortcut(key, this), &QShortcut::activated, FCompare,
                &TCompareMode::PreviousChange);
    setTabOrder(SearchEdit, LeftList);
    setTabOrder(LeftList, RightList);
    setTabOrder(RightList, FilenameEdit);
    // Ctrl+F goes to the field that keeps only the versions containing a text.
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        SearchEdit->setFocus();
        SearchEdit->selectAll();
    });
    SearchEdit->setToolTip(
        tr("Keep only the versions whose text contains this (%1)")
            .arg(QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText)));
    CreateCopyActions();
}

// Ctrl+C in a list copies the entry's moment, Ctrl+Shift+C its path; both are in the
// lists' context menu too. The path field keeps its own Ctrl+C.
void TMainForm::CreateCopyActions() {
    CopyTimeAct = new QAction(tr("Copy &Time"), this);
    CopyTimeAct->setShortcut(QKeySequence::Copy);
    CopyPathAct = new QAction(tr("Copy &Path"), this);
    CopyPathAct->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    for (QAction* action : {CopyTimeAct, CopyPathAct}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        for (QTreeWidget* list : {LeftList, RightList})
            list->addAction(action);
    }
    for (QTreeWidget* list : {LeftList, RightList})
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(CopyTimeAct, &QAction::triggered, this, [this] { CopyEntry(false); });
    connect(CopyPathAct, &QAction::triggered, this, [this] { CopyEntry(true); });
    // The button has the key (a second owner would make it ambiguous); the menu names it.
    PinAct = new QAction(Picture(QStringLiteral("pinned")),
                         tr("&Keep for Ever...") + QLatin1Char('\t') +
                             KPinKey.toString(QKeySequence::NativeText),
                         this);
    PinAct->setEnabled(false);
    for (QTreeWidget* list : {LeftList, RightList})
        list->addAction(PinAct);
    connect(PinAct, &QAction::triggered, this, &TMainForm::PinBtnClick);
    OpenMomentAct = new QAction(tr("Open This &Moment in the File Manager"), this);
    const std::optional<std::string> why = TMomentMount::WhyNot(FindProgram(KHistoryProgram));
    FMountable = !why;
    OpenMomentAct->setStatusTip(why ? QString::fromStdString(*why)
                                    : tr("The folder as it was then, read-only"));
    OpenMomentAct->setEnabled(false);
    for (QTreeWidget* list : {LeftList, RightList})
        list->addAction(OpenMomentAct);
    connect(OpenMomentAct, &QAction::triggered, this, &TMainForm::OpenMomentActClick);
}

void TMainForm::CopyEntry(bool path) {
    const QTreeWidgetItem* item = SelectedItem();
    if (item == nullptr)
        return;
    QString text;
    if (path)
        text = PathToText(EntryPath(*item));
    else if (const THistoryEntry* entry = FLists->EntryOf(*item))
        text = FTexts.Text(entry->Time);
    QGuiApplication::clipboard()->setText(text);
}

void TMainForm::CreateTopPanel(QWidget* parent) {
    TopPanel = new QWidget(parent);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFixedHeight(32);
    auto* layout = new QHBoxLayout(TopPanel);
    layout->setContentsMargins(8, 5, 8, 5);
    layout->setSpacing(6);
    auto* label = new QLabel(tr("History for:"), TopPanel);
    FilenameEdit = new TFileNameEdit(TopPanel);
    label->setBuddy(FilenameEdit->Edit);
    ReloadBtn = new QToolButton(TopPanel);
    ReloadBtn->setObjectName(QStringLiteral("ReloadBtn"));
    ReloadBtn->setIcon(Picture(QStringLiteral("reload")));
    ReloadBtn->setAutoRaise(true);
    ReloadBtn->setFixedSize(23, 22);
    SetKey(ReloadBtn, tr("Load the history again"), QKeySequence::Refresh);
    ReloadBtn->setAccessibleName(tr("Reload"));
    connect(ReloadBtn, &QToolButton::clicked, this, &TMainForm::ReloadBtnClick);
    layout->addWidget(label);
    layout->addWidget(FilenameEdit, 1);
    layout->addWidget(ReloadBtn);
}

QWidget* TMainForm::CreateToolbars(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setFixedHeight(41);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolBar* left = ToolBar(tr("Actions"), row);
    RevertBtn = AddButton(left, "RevertBtn", tr("Revert"), QStringLiteral("revert"), {46, 36});
    SaveAsBtn = AddButton(left, "SaveAsBtn", tr("Save As"), QStringLiteral("saveas"), {46, 36});
    PinBtn = AddButton(left, "PinBtn", tr("Keep"), QStringLiteral("pinned"), {46, 36});
    left->addSeparator();
    OpenBtn = AddButton(left, "OpenBtn", tr("Open"), QStringLiteral("open"), {46, 36});
    QToolBar* right = ToolBar(tr("View"), row);
    PreviewBtn = AddButton(right, "PreviewBtn", tr("Preview"), QStringLiteral("preview"), {50, 36});
    CompareBtn = AddButton(right, "CompareBtn", tr("Compare"), QStringLiteral("compare"), {50, 36});
    SetKey(RevertBtn, tr("Put the selected revision back as the working copy"), KRevertKey);
    SetKey(SaveAsBtn, tr("Save a copy of the selected entry"), QKeySequence::Save);
    SetKey(PinBtn, tr("Keep the selected entry for ever, with a note"), KPinKey);
    SetKey(OpenBtn, tr("Open the selected entry"), QKeySequence::Open, tr("Enter"));
    SetKey(PreviewBtn, tr("Show the previews"), QKeySequence(Qt::CTRL | Qt::Key_P));
    SetKey(CompareBtn, tr("Show two lists side by side"), QKeySequence(Qt::CTRL | Qt::Key_D));
    for (QToolButton* button : {RevertBtn, SaveAsBtn, PinBtn, OpenBtn})
        button->setEnabled(false);
    PreviewBtn->setCheckable(true);
    PreviewBtn->setChecked(true);
    CompareBtn->setCheckable(true);
    connect(RevertBtn, &QToolButton::clicked, this, &TMainForm::RevertBtnClick);
    connect(SaveAsBtn, &QToolButton::clicked, this, &TMainForm::SaveAsBtnClick);
    connect(PinBtn, &QToolButton::clicked, this, &TMainForm::PinBtnClick);
    connect(OpenBtn, &QToolButton::clicked, this, &TMainForm::OpenBtnClick);
    connect(PreviewBtn, &QToolButton::toggled, this, &TMainForm::PreviewBtnClick);
    connect(CompareBtn, &QToolButton::toggled, this, &TMainForm::CompareBtnClick);
    CompareBar = CreateCompareBar(row);
    CompareBar->hide();
    layout->addWidget(left, 1);
    layout->addWidget(CompareBar);
    right->setFixedWidth(std::max(100, right->sizeHint().width()));
    layout->addWidget(right);
    return row;
}

QToolBar* TMainForm::CreateCompareBar(QWidget* parent) {
    QToolBar* bar = ToolBar(tr("Compare"), parent);
    PreviousChangeBtn =
        AddButton(bar, "PreviousChangeBtn", tr("Previous"), QStringLiteral("previous"), {50, 36});
    NextChangeBtn = AddButton(bar, "NextChangeBtn", tr("Next"), QStringLiteral("next"), {50, 36});
    ChangeCounterLbl = new QLabel(bar);
    ChangeCounterLbl->setObjectName(QStringLiteral("ChangeCounterLbl"));
    ChangeCounterLbl->setAlignment(Qt::AlignCenter);
    ChangeCounterLbl->setContentsMargins(4, 0, 4, 0);
    bar->addWidget(ChangeCounterLbl);
    bar->addSeparator();
    FitBtn = AddButton(bar, "FitBtn", tr("Fit"), QStringLiteral("fit"), {50, 36});
    DifferencesBtn = AddButton(bar, "DifferencesBtn", tr("Differences"),
                               QStringLiteral("differences"), {50, 36});
    PreviousChangeBtn->setAccessibleName(tr("Previous change"));
    NextChangeBtn->setAccessibleName(tr("Next change"));
    // Each has two keys, so the window holds them rather than the button.
    const auto keys = [](const QString& tip, QKeyCombination alt, QKeyCombination function) {
        return QStringLiteral("%1 (%2, %3)")
            .arg(tip, QKeySequence(function).toString(QKeySequence::NativeText),
                 QKeySequence(alt).toString(QKeySequence::NativeText));
    };
    PreviousChangeBtn->setToolTip(
        keys(tr("Show the previous change"), Qt::ALT | Qt::Key_Up, Qt::SHIFT | Qt::Key_F7));
    NextChangeBtn->setToolTip(
        keys(tr("Show the next change"), Qt::ALT | Qt::Key_Down, QKeyCombination(Qt::Key_F7)));
    SetKey(FitBtn, tr("Scale pictures down to fit their side"),
           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    SetKey(DifferencesBtn, tr("Mark the pixels of the newer picture that differ"),
           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    FitBtn->setCheckable(true);
    DifferencesBtn->setCheckable(true);
    PreviousChangeBtn->setEnabled(false);
    NextChangeBtn->setEnabled(false);
    return bar;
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
    RevertBtn->setShortcut(KRevertKey); // a new caption clears it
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
    RightPanel->setVisible(on);
    RightPreviewPanel->setVisible(on);
    CompareBar->setVisible(on);
    if (!on) {
        FLists->Activate(0);
        LeftList->setFocus();
    }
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
    FilenameEdit->SetFileName(file);
}

void TMainForm::RestoreSettings() {
    TApplication::Guarded([this] { FFormStorage->Restore(); });
    const auto restore = [this](QToolButton* button, const TSetting& setting) {
        if (const std::optional<bool> down =
                ParseDown(FSettings.ReadOr(TSettingsRoot::User, setting))) {
            const QSignalBlocker quiet(button); // acted on once, below
            button->setChecked(*down);
        }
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
        const auto text = [](bool down) {
            return down ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        };
        FSettings.Write(TSettingsRoot::User, config::KCompareDown, text(CompareBtn->isChecked()));
        FSettings.Write(TSettingsRoot::User, config::KPreviewSplitter,
                        QString::fromLatin1(PreviewSplitterBar->saveState().toBase64()));
        FSettings.Write(TSettingsRoot::User, config::KPreviewDown, text(PreviewBtn->isChecked()));
        FSettings.Write(TSettingsRoot::User, config::KFitDown, text(FitBtn->isChecked()));
        FSettings.Write(TSettingsRoot::User, config::KDifferencesDown,
                        text(DifferencesBtn->isChecked()));
    });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    SaveSettings();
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
