#include "historyview/FolderTimeFrm.h"
#include "history/MomentMount.h"

#include "historyview/Config.h"
#include "historyview/FolderTimeModel.h"
#include "historyview/MainFrm.h"
#include "historyview/MomentTime.h"
#include "historyview/PreviewArea.h"
#include "historyview/TimelineBar.h"
#include "historyview/VersionFilter.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "platform/PathText.h"
#include "platform/Programs.h"
#include "platform/gui/Application.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FormStorage.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Shell.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace tarnel::view {

namespace {

TMoment NowMoment() {
    return LocalMoment(std::time(nullptr));
}

} // namespace

TFolderTimeForm::TFolderTimeForm(TSettingsStore& settings, const QString& folder, QWidget* parent)
    : QMainWindow(parent), FSettings(settings),
      FFormStorage(std::make_unique<TFormStorage>(*this, settings,
                                                  config::KFolderTimeFormPlacement.Key, true)),
      FFolder(QFile::encodeName(QDir::cleanPath(QDir(folder).absolutePath())).toStdString()) {
    setObjectName(QStringLiteral("FolderTimeForm"));
    setWindowTitle(
        tr("%1 - Browse back in time").arg(PathToText(std::string(FileNameOf(FFolder)))));
    setWindowIcon(Picture(QStringLiteral("folder-time"), 32));
    resize(860, 600);
    auto* central = new QWidget(this);
    new QVBoxLayout(central); // the parts below add themselves to it
    CreateTop(central);
    CreateMiddle(central);
    CreateBottom(central);
    setCentralWidget(central);
    setTabOrder(TimelineBar, MomentEdit);
    setTabOrder(MomentEdit, ChangedOnlyChk);
    setTabOrder(ChangedOnlyChk, SearchEdit);
    setTabOrder(SearchEdit, FilesTree);
    FFormStorage->Restore();
    Reload();
}

TFolderTimeForm::~TFolderTimeForm() {
    FPool.waitForDone();
    FActions.DeleteTempFiles();
}

void TFolderTimeForm::CreateTop(QWidget* parent) {
    auto* layout = static_cast<QVBoxLayout*>(parent->layout());
    TimelineBar = new TTimelineBar(parent);
    layout->addWidget(TimelineBar);
    connect(TimelineBar, &TTimelineBar::MomentChosen, this, &TFolderTimeForm::ShowMoment);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("&Moment:"), parent);
    MomentEdit = new QDateTimeEdit(parent);
    MomentEdit->setObjectName(QStringLiteral("MomentEdit"));
    MomentEdit->setCalendarPopup(true);
    // The form the lists and messages write moments in, in every field of the window.
    MomentEdit->setDisplayFormat(TDateTimeText().Format());
    // Blank, not the field's own start (1 Jan 2000), until the history is read.
    MomentEdit->setSpecialValueText(QStringLiteral(" "));
    MomentEdit->setDateTime(MomentEdit->minimumDateTime());
    MomentEdit->setEnabled(false);
    label->setBuddy(MomentEdit);
    // Tab goes on to the next control; Left and Right move between the fields.
    MomentEdit->installEventFilter(this);
    connect(MomentEdit, &QDateTimeEdit::dateTimeChanged, this, &TFolderTimeForm::MomentEditChange);
    ChangedOnlyChk = new QCheckBox(tr("&Only what changed since"), parent);
    ChangedOnlyChk->setObjectName(QStringLiteral("ChangedOnlyChk"));
    connect(ChangedOnlyChk, &QCheckBox::toggled, this, [this](bool on) {
        FModel->SetChangedOnly(on);
        ShowMoment(FModel->Moment());
    });
    FFilter = new TVersionFilter(parent);
    SearchEdit = FFilter->SearchEdit;
    SearchEdit->setPlaceholderText(tr("Only files containing..."));
    SearchEdit->setAccessibleName(tr("Only files containing, at this moment"));
    SearchEdit->setMinimumWidth(SearchEdit->fontMetrics().averageCharWidth() * 16);
    SearchEdit->setToolTip(tr("Shows only the files whose version at this moment contains the "
                              "text, in any letter case (Ctrl+F)"));
    // The filter's own search of the last versions is outrun by this one of all.
    connect(SearchEdit, &QLineEdit::textChanged, this, [this] {
        FKnown.clear();
        SearchMoment();
    });
    connect(FFilter, &TVersionFilter::Found, this, &TFolderTimeForm::FilterFound);
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, SearchEdit,
            [this] { SearchEdit->setFocus(Qt::ShortcutFocusReason); });
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q),
          QKeySequence(Qt::Key_Escape)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
    SummaryLbl = new QLabel(parent);
    SummaryLbl->setObjectName(QStringLiteral("SummaryLbl"));
    SummaryLbl->setWordWrap(true); // whole in any language and size, on its own line
    row->addWidget(label);
    row->addWidget(MomentEdit);
    row->addSpacing(12);
    row->addWidget(ChangedOnlyChk);
    row->addSpacing(12);
    row->addWidget(SearchEdit, 1);
    layout->addLayout(row);
    layout->addWidget(SummaryLbl);
}

void TFolderTimeForm::CreateMiddle(QWidget* parent) {
    PreviewSplitter = new QSplitter(Qt::Horizontal, parent);
    PreviewSplitter->setObjectName(QStringLiteral("PreviewSplitter"));
    FModel = new TFolderTimeModel(this);
    FilesTree = new QTreeView(PreviewSplitter);
    FilesTree->setObjectName(QStringLiteral("FilesTree"));
    FilesTree->setAccessibleName(tr("Files as they were"));
    FilesTree->setUniformRowHeights(true);
    FilesTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FilesTree->setModel(FModel);
    FilesTree->header()->setStretchLastSection(false);
    FilesTree->header()->setSectionResizeMode(TFolderTimeModel::KNameColumn, QHeaderView::Stretch);
    for (int column : {TFolderTimeModel::KStateColumn, TFolderTimeModel::KSizeColumn,
                       TFolderTimeModel::KTimeColumn})
        FilesTree->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    FilesTree->header()->setResizeContentsPrecision(50);
    connect(FilesTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFolderTimeForm::TreeSelectionChange);
    connect(FilesTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFolderTimeForm::UpdateButtons);
    connect(FilesTree, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        FExpanded.insert(QByteArray::fromStdString(FModel->PathOf(index)));
    });
    connect(FilesTree, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        FExpanded.remove(QByteArray::fromStdString(FModel->PathOf(index)));
    });
    FPreviews = new TPreviewArea(FActions, PreviewSplitter);
    FPreviews->SidePanel(1)->hide();
    PreviewSplitter->addWidget(FilesTree);
    PreviewSplitter->addWidget(FPreviews->Panel());
    PreviewSplitter->setStretchFactor(0, 3);
    PreviewSplitter->setStretchFactor(1, 2);
    parent->layout()->addWidget(PreviewSplitter);
    static_cast<QVBoxLayout*>(parent->layout())->setStretchFactor(PreviewSplitter, 1);
}

void TFolderTimeForm::CreateBottom(QWidget* parent) {
    // Two rows, so that the window fits a screen at twice the size in any language: the
    // comparison and the restores, then the copies of the moment.
    auto* buttons = new QVBoxLayout;
    auto* row = new QHBoxLayout;
    const auto button = [&](QPushButton*& target, const char* name, const QString& caption,
                            void (TFolderTimeForm::*click)()) {
        target = new QPushButton(caption, parent);
        target->setObjectName(QLatin1String(name));
        connect(target, &QPushButton::clicked, this, click);
        row->addWidget(target);
    };
    buttons->addLayout(row);
    button(CompareBtn, "CompareBtn", tr("&Compare with now"), &TFolderTimeForm::CompareBtnClick);
    row->addStretch(1);
    button(RestoreSelectedBtn, "RestoreSelectedBtn", tr("Restore &selected"),
           &TFolderTimeForm::RestoreSelectedBtnClick);
    button(RestoreFolderBtn, "RestoreFolderBtn", tr("&Restore the folder to this moment"),
           &TFolderTimeForm::RestoreFolderBtnClick);
    row = new QHBoxLayout;
    buttons->addLayout(row);
    row->addStretch(1);
    button(SaveCopyBtn, "SaveCopyBtn", tr("Save a copy &as it was..."),
           &TFolderTimeForm::SaveCopyBtnClick);
    button(OpenMomentBtn, "OpenMomentBtn", tr("Open in the &file manager"),
           &TFolderTimeForm::OpenMomentBtnClick);
    // Where no moment can be mounted, the button says why.
    OpenMomentBtn->setToolTip(tr("Open this moment in the file manager, read-only"));
    const std::optional<std::string> why = TMomentMount::WhyNot(FindProgram(KHistoryProgram));
    FMountable = !why;
    if (why)
        OpenMomentBtn->setToolTip(QString::fromStdString(*why));
    parent->layout()->addItem(buttons);
    auto* status = new QHBoxLayout;
    StatusLbl = new QLabel(parent);
    StatusLbl->setObjectName(QStringLiteral("StatusLbl"));
    StatusLbl->setWordWrap(true);
    RestoreProgress = new QProgressBar(parent);
    RestoreProgress->setObjectName(QStringLiteral("RestoreProgress"));
    RestoreProgress->setAccessibleName(tr("Restore progress"));
    RestoreProgress->hide();
    UndoBtn = new QPushButton(tr("&Undo the restore"), parent);
    UndoBtn->setObjectName(QStringLiteral("UndoBtn"));
    UndoBtn->hide();
    connect(UndoBtn, &QPushButton::clicked, this, &TFolderTimeForm::UndoBtnClick);
    status->addWidget(StatusLbl, 1);
    status->addWidget(RestoreProgress);
    status->addWidget(UndoBtn);
    // Room for two lines and the buttons beside them, said or not: the rows above stay
    // where they are as messages come and go.
    StatusLbl->setMinimumHeight(
        std::max({StatusLbl->fontMetrics().lineSpacing() * 2, UndoBtn->sizeHint().height(),
                  RestoreProgress->sizeHint().height()}));
    parent->layout()->addItem(status);
    UpdateButtons();
}

void TFolderTimeForm::Reload() {
    FLoading = true;
    UpdateButtons();
    if (FTimeline == nullptr)
        StatusLbl->setText(tr("Reading the history of %1...").arg(PathToText(FFolder)));
    struct TRead {
        std::shared_ptr<const TFolderTimeline> Timeline;
        QString Error;
    };
    FReading.Start<TRead>(
        [folder = FFolder](const TBackground::TStale&) {
            TRead read;
            try {
                read.Timeline = std::make_shared<const TFolderTimeline>(folder);
            } catch (const std::exception& failure) {
                read.Error = QString::fromStdString(failure.what());
            }
            return read;
        },
        [this](TRead read) {
            FLoading = false;
            if (read.Timeline)
                ShowTimeline(read.Timeline);
            else
                StatusLbl->setText(tr("The history of %1 cannot be read:\n%2")
                                       .arg(PathToText(FFolder), read.Error));
            UpdateButtons();
            emit Loaded();
        });
}

void TFolderTimeForm::ShowTimeline(std::shared_ptr<const TFolderTimeline> timeline) {
    const TMoment now = NowMoment();
    const bool first = FTimeline == nullptr;
    const TMoment moment = first ? now : std::min(FModel->Moment(), now);
    FTimeline = std::move(timeline);
    std::vector<TMoment> changes = FTimeline->ChangeMoments();
    {
        const QSignalBlocker blocker(MomentEdit);
        MomentEdit->setSpecialValueText(QString());
        MomentEdit->setEnabled(true);
        if (!changes.empty())
            MomentEdit->setMinimumDateTime(DateTimeOf(changes.front()));
        MomentEdit->setMaximumDateTime(DateTimeOf(now));
    }
    std::vector<TMoment> revisions = FTimeline->RevisionTimes();
    FHasHistory = !revisions.empty();
    TimelineBar->SetTimes(std::move(revisions), std::move(changes), now);
    FKnown.clear(); // of the timeline that went
    FAsked.clear();
    FModel->SetTimeline(FTimeline, moment);
    if (!FHasHistory)
        StatusLbl->setText(tr("%1 has no history yet: add it in Tarnel Control Center, and a "
                              "revision of each file is kept each time it is saved.")
                               .arg(PathToText(FFolder)));
    else if (first)
        StatusLbl->clear();
    ShowMoment(moment);
}

void TFolderTimeForm::ChooseMoment(TMoment moment) {
    ShowMoment(std::min(moment, TimelineBar->Now()));
}

void TFolderTimeForm::MomentEditChange() {
    ChooseMoment(MomentOfDateTime(MomentEdit->dateTime()));
}

// The tree at the moment, with the folders that were open still open and the same
// file current.
void TFolderTimeForm::ShowMoment(TMoment moment) {
    const std::string current = FModel->PathOf(FilesTree->currentIndex());
    TimelineBar->SetMoment(moment);
    {
        const QSignalBlocker blocker(MomentEdit);
        MomentEdit->setDateTime(DateTimeOf(moment));
    }
    FModel->SetMoment(moment);
    RestoreTree(current);
    SearchMoment();
}

void TFolderTimeForm::RestoreTree(const std::string& current) {
    for (const QByteArray& folder : QSet<QByteArray>(FExpanded))
        if (const QModelIndex index = FModel->IndexOf(folder.toStdString()); index.isValid())
            FilesTree->expand(index);
    if (const QModelIndex index = FModel->IndexOf(current); index.isValid() && !current.empty())
        FilesTree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
    TreeSelectionChange();
    ShowSummary();
}

void TFolderTimeForm::SearchMoment() {
    if (FTimeline == nullptr || SearchEdit->text().isEmpty())
        return; // an empty field has shown every file already
    FAsked.clear();
    std::vector<std::string> paths;
    for (const TFolderTimeline::TAt& at : FTimeline->At(FModel->Moment()))
        if (at.Version != nullptr && !FKnown.contains(at.Version)) {
            FAsked.push_back(at.Version);
            paths.push_back(FTimeline->PathOf(*at.File, *at.Version));
        }
    if (paths.empty())
        FilterFound(std::set<int>{});
    else
        FFilter->SetVersions(std::move(paths));
}

void TFolderTimeForm::FilterFound(const std::optional<std::set<int>>& found) {
    const std::string current = FModel->PathOf(FilesTree->currentIndex());
    if (!found) {
        FModel->SetContaining(std::nullopt);
    } else {
        for (std::size_t i = 0; i < FAsked.size(); ++i)
            FKnown[FAsked[i]] = found->contains(static_cast<int>(i));
        FAsked.clear();
        std::unordered_set<const TFolderTimeline::TVersion*> versions;
        for (const auto& [version, holds] : FKnown)
            if (holds)
                versions.insert(version);
        FModel->SetContaining(std::move(versions));
    }
    RestoreTree(current);
}

void TFolderTimeForm::ShowSummary() {
    using TState = TFolderTimeModel::TState;
    const int changed = FModel->Count(TState::Changed);
    const int deleted = FModel->Count(TState::Deleted);
    const int added = FModel->Count(TState::Added);
    SummaryLbl->setText(tr("Since then: %1, %2, %3")
                            .arg(tr("%n changed", nullptr, changed),
                                 tr("%n deleted", nullptr, deleted),
                                 tr("%n added", nullptr, added)));
}

void TFolderTimeForm::TreeSelectionChange() {
    const TFolderTimeline::TAt* at = FModel->AtOf(FilesTree->currentIndex());
    if (at == nullptr || at->Version == nullptr)
        FPreviews->Hide(0);
    else
        FPreviews->Show(PathToText(FTimeline->PathOf(*at->File, *at->Version)),
                        at->Version->Revision.empty() ? THistoryRowKind::WorkingCopy
                                                      : THistoryRowKind::Revision,
                        0);
    UpdateButtons();
}

void TFolderTimeForm::UpdateButtons() {
    const bool ready = FTimeline != nullptr && !FLoading && !FRestoring;
    const bool restorable = ready && FHasHistory; // with no revision there is nothing to put back
    const TFolderTimeline::TAt* at =
        FilesTree != nullptr ? FModel->AtOf(FilesTree->currentIndex()) : nullptr;
    CompareBtn->setEnabled(ready && at != nullptr &&
                           at->State == TFolderTimeModel::TState::Changed);
    RestoreSelectedBtn->setEnabled(restorable && FilesTree->selectionModel()->hasSelection());
    RestoreFolderBtn->setEnabled(restorable);
    SaveCopyBtn->setEnabled(ready);
    OpenMomentBtn->setEnabled(FTimeline != nullptr && FMountable);
    UndoBtn->setVisible(FUndoMoment.has_value());
    UndoBtn->setEnabled(ready);
}

std::vector<std::string> TFolderTimeForm::SelectedPaths() const {
    std::vector<std::string> paths;
    for (const QModelIndex& index : FilesTree->selectionModel()->selectedRows())
        paths.push_back(FModel->PathOf(index));
    return paths;
}

QString TFolderTimeForm::MomentText(TMoment moment) const {
    return TDateTimeText().Text(TimeOf(moment));
}

void TFolderTimeForm::CompareBtnClick() {
    const TFolderTimeline::TAt* at = FModel->AtOf(FilesTree->currentIndex());
    if (at == nullptr || at->Version == nullptr || !at->File->Exists)
        return;
    const std::string older = FTimeline->PathOf(*at->File, *at->Version);
    const std::string working = JoinPath(FFolder, at->File->Path);
    auto* form = new TMainForm(FSettings, {PathToText(working)}, this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    form->ShowComparison(older, working);
}

void TFolderTimeForm::OpenMomentBtnClick() {
    if (FTimeline == nullptr)
        return;
    try {
        FMounts.push_back(
            TMomentMount::Mount(FindProgram(KHistoryProgram), FFolder, FModel->Moment()));
    } catch (const std::exception& error) {
        TMessageBox::Show(this, QMessageBox::Warning, windowTitle(),
                          tr("This moment cannot be opened in the file manager:\n%1")
                              .arg(QString::fromLocal8Bit(error.what())),
                          QMessageBox::Ok);
        return;
    }
    if (TShell::Explore(PathToText(FMounts.back()->Point())) != TShell::TOpenResult::Opened)
        StatusLbl->setText(tr("The moment is at %1.").arg(PathToText(FMounts.back()->Point())));
}

bool TFolderTimeForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MomentEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            focusNextPrevChild(key == Qt::Key_Tab);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFolderTimeForm::closeEvent(QCloseEvent* event) {
    if (FRestoring) {
        // Each file would be whole, but the restore is finished first.
        StatusLbl->setText(tr("A restore is running; close the window once it is done."));
        event->ignore();
        return;
    }
    TApplication::Guarded([this] { FFormStorage->Save(); });
    QMainWindow::closeEvent(event);
}

} // namespace tarnel::view
