// The History View's window as it is made: its parts, keys, toolbars and actions.
#include "historyview/MainFrm.h"

#include "history/MomentMount.h"
#include "historyview/CaptionPanel.h"
#include "historyview/CompareMode.h"
#include "historyview/DiffFrm.h"
#include "historyview/FileNameEdit.h"
#include "historyview/HistoryLists.h"
#include "historyview/PreviewArea.h"
#include "historyview/VersionFilter.h"
#include "platform/PathText.h"
#include "platform/Programs.h"
#include "platform/gui/Application.h"
#include "platform/gui/Pictures.h"

#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace tarnel::view {

namespace {

// Gives a button its key and names the key in its tooltip.
void SetKey(QToolButton* button, const QString& tip, const QKeySequence& key,
            const QString& otherKey = {}) {
    button->setShortcut(key);
    const QString keys = key.toString(QKeySequence::NativeText);
    button->setToolTip(QStringLiteral("%1 (%2)").arg(
        tip, otherKey.isEmpty() ? keys : otherKey + QStringLiteral(", ") + keys));
}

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

QKeySequence TMainForm::RevertKey() {
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R);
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
    SetKey(RevertBtn, tr("Put the selected revision back as the working copy"), RevertKey());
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

} // namespace tarnel::view
