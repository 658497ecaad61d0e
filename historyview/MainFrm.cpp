#include "historyview/MainFrm.h"

#include "historyview/CaptionPanel.h"
#include "historyview/Config.h"
#include "historyview/DeletedFilesDlg.h"
#include "historyview/DiffFrm.h"
#include "historyview/FileNameEdit.h"
#include "historyview/ImagePreviewFrm.h"
#include "historyview/RichEditFrm.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "platform/Settings.h"
#include "platform/SizeText.h"
#include "platform/gui/Application.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/FormStorage.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Shell.h"
#include "preview/AlignedDiff.h"
#include "preview/PictureDiff.h"
#include "preview/PreviewKind.h"
#include "revstore/History.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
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
#include <QSplitter>
#include <QStackedLayout>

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

constexpr int KDataNumberRole = Qt::UserRole;
constexpr int KStateRole = Qt::UserRole + 1;

std::string Encoded(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
QString Decoded(std::string_view path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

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

QString NoHistoryText(const QString& path) {
    return TMainForm::tr("\"%1\" has no saved revisions yet. Add its folder in Tarnel Control "
                         "Center to keep a revision each time it is saved.")
        .arg(Decoded(FileNameOf(Encoded(path))));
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

QToolButton* AddButton(QToolBar* bar, const char* name, const QString& caption,
                       const QString& picture, QSize size) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setIcon(Picture(picture));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMinimumSize(size);
    button->setAccessibleName(caption);
    bar->addWidget(button);
    return button;
}

QString SummaryText(const TDiffSummary& summary, bool cut) {
    QString text;
    switch (summary.Sameness) {
    case TSameness::Different:
        text = TMainForm::tr("%1, %2, %3")
                   .arg(TMainForm::tr("%n change(s)", "", summary.Changes),
                        TMainForm::tr("%n line(s) added", "", summary.Added),
                        TMainForm::tr("%n removed", "", summary.Removed));
        break;
    case TSameness::Identical:
        text = TMainForm::tr("Identical");
        break;
    case TSameness::LineEnds:
        text = TMainForm::tr("Only the line ends differ");
        break;
    case TSameness::ByteOrderMark:
        text = TMainForm::tr("Only the byte-order mark differs");
        break;
    case TSameness::LineEndsAndMark:
        text = TMainForm::tr("Only the line ends and the byte-order mark differ");
        break;
    case TSameness::Encoding:
        text = TMainForm::tr("Only the encoding differs");
        break;
    case TSameness::Formatting:
        text = TMainForm::tr("Only the formatting differs");
        break;
    }
    return cut ? TMainForm::tr("%1 (in the first %2)")
                     .arg(text, SizeText(static_cast<std::uint64_t>(TRichEditFrame::KMaxBytes)))
               : text;
}

QString PictureSummaryText(const TPictureDifference& difference, QSize left, QSize right) {
    if (!difference.SameSize)
        return TMainForm::tr("Sizes differ: %1x%2 and %3x%4")
            .arg(left.width())
            .arg(left.height())
            .arg(right.width())
            .arg(right.height());
    if (difference.Differing == 0)
        return TMainForm::tr("Identical pictures");
    const double percent =
        100.0 * static_cast<double>(difference.Differing) / static_cast<double>(difference.Total);
    // A few pixels of a large picture still show as a share, not as 0.0.
    const QString share =
        percent >= 0.1 ? QLocale().toString(percent, 'f', 1) : QLocale().toString(percent, 'g', 1);
    return TMainForm::tr("%Ln pixel(s) differ (%1 %)", "", difference.Differing).arg(share);
}

} // namespace

bool CheckCommandLine(const QString& argument) {
    const QString path = Unquoted(argument);
    const std::string file = Encoded(path);
    // A folder: the window offers its deleted files. A deleted file with revisions
    // shows them.
    if (DirectoryExists(file) || (!FileExists(file) && !FindRevisions(file).empty()))
        return true;
    if (!FileExists(file)) {
        ShowError(nullptr, TMainForm::tr("File \"%1\" not found.").arg(path));
        return false;
    }
    if (!DirectoryExists(HistoryFolderOf(Encoded(path)))) {
        ShowError(nullptr, NoHistoryText(path));
        return false;
    }
    return true;
}

int RunHistoryView(TSettingsStore& settings, const QStringList& arguments) {
    if (!arguments.isEmpty() && !CheckCommandLine(arguments.front()))
        return 1;
    TMainForm form(settings, arguments);
    form.show();
    return QApplication::exec();
}

TMainForm::TMainForm(TSettingsStore& settings, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), FSettings(settings),
      FFormStorage(
          std::make_unique<TFormStorage>(*this, settings, config::KMainFormPlacement.Key, true)) {
    setWindowTitle(tr("Tarnel History View"));
    setWindowIcon(Picture(QStringLiteral("tarnelview"), 32));
    resize(671, 526);
    ListsPanel = new QWidget(this);
    ListsPanel->setObjectName(QStringLiteral("ListsPanel"));
    auto* layout = new QVBoxLayout(ListsPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateTopPanel(ListsPanel);
    layout->addWidget(TopPanel);
    layout->addWidget(CreateToolbars(ListsPanel));

    PreviewSplitterBar = new QSplitter(Qt::Vertical, ListsPanel);
    PreviewSplitterBar->setHandleWidth(5);
    PreviewSplitterBar->setChildrenCollapsible(false);
    PreviewSplitterBar->setOpaqueResize(true);
    auto* middle = new QWidget(PreviewSplitterBar);
    auto* middleLayout = new QHBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(0);
    LeftPanel = CreateListPanel(middle, true);
    RightPanel = CreateListPanel(middle, false);
    middleLayout->addWidget(LeftPanel);
    middleLayout->addWidget(RightPanel);
    PreviewPanel = new QWidget(PreviewSplitterBar);
    PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
    auto* previewLayout = new QHBoxLayout(PreviewPanel);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    LeftPreviewPanel = CreatePreviewPanel(PreviewPanel, true);
    RightPreviewPanel = CreatePreviewPanel(PreviewPanel, false);
    previewLayout->addWidget(LeftPreviewPanel);
    previewLayout->addWidget(RightPreviewPanel);
    PreviewSplitterBar->addWidget(middle);
    PreviewSplitterBar->addWidget(PreviewPanel);
    // The previews take what the window grows by; the lists keep their height.
    PreviewSplitterBar->setStretchFactor(0, 0);
    PreviewSplitterBar->setStretchFactor(1, 1);
    PreviewSplitterBar->setSizes({526 - 32 - 41 - 230 - 5, 230});
    layout->addWidget(PreviewSplitterBar, 1);
    setCentralWidget(ListsPanel);
    ListsPanel->installEventFilter(this);
    LeftCaptionPanel->SetActive(true);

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
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
    FDiffPool.setMaxThreadCount(2);
    FComparingTimer = new QTimer(this);
    FComparingTimer->setSingleShot(true);
    FComparingTimer->setInterval(KComparingDelayMs);
    connect(FComparingTimer, &QTimer::timeout, this, [this] {
        for (QStackedLayout* pages : FPreviewPages) {
            static_cast<QLabel*>(pages->widget(0))->setText(tr("Comparing..."));
            pages->setCurrentIndex(0);
        }
    });
    for (const QKeySequence& key : {QKeySequence(Qt::Key_F7), QKeySequence(Qt::ALT | Qt::Key_Down)})
        connect(new QShortcut(key, this), &QShortcut::activated, this,
                &TMainForm::NextChangeBtnClick);
    for (const QKeySequence& key :
         {QKeySequence(Qt::SHIFT | Qt::Key_F7), QKeySequence(Qt::ALT | Qt::Key_Up)})
        connect(new QShortcut(key, this), &QShortcut::activated, this,
                &TMainForm::PreviousChangeBtnClick);
    setTabOrder(LeftList, RightList);
    setTabOrder(RightList, FilenameEdit);

    connect(FilenameEdit, &TFileNameEdit::Changed, this, &TMainForm::FilenameEditChange);
    connect(FilenameEdit, &TFileNameEdit::DeletedFilesRequested, this, [this] {
        const QString current = FilenameEdit->FileName();
        ShowDeletedFiles(current.isEmpty() ? QDir::homePath() : QFileInfo(current).path());
    });
    if (!arguments.isEmpty()) {
        const QString argument = Unquoted(arguments.front());
        if (DirectoryExists(Encoded(argument)))
            // Once the window is up, so that the list has a parent to stand on.
            QTimer::singleShot(0, this, [this, argument] { ShowDeletedFiles(argument); });
        else
            FilenameEdit->SetFileName(argument);
    }
}

TMainForm::~TMainForm() {
    FMarker = {}; // stops and waits for it
    ++FDiffJob;
    FDiffPool.waitForDone();
    if (!FSettingsSaved)
        SaveSettings();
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
    const auto toolBar = [row](const QString& name) {
        auto* bar = new QToolBar(name, row);
        bar->setIconSize(QSize(16, 16));
        bar->setMovable(false);
        bar->setStyleSheet(QStringLiteral("QToolBar { border-top: 1px solid palette(mid); }"));
        return bar;
    };
    QToolBar* left = toolBar(tr("Actions"));
    RevertBtn = AddButton(left, "RevertBtn", tr("Revert"), QStringLiteral("revert"), {46, 36});
    SaveAsBtn = AddButton(left, "SaveAsBtn", tr("Save As"), QStringLiteral("saveas"), {46, 36});
    left->addSeparator();
    OpenBtn = AddButton(left, "OpenBtn", tr("Open"), QStringLiteral("open"), {46, 36});
    QToolBar* right = toolBar(tr("View"));
    PreviewBtn = AddButton(right, "PreviewBtn", tr("Preview"), QStringLiteral("preview"), {50, 36});
    CompareBtn = AddButton(right, "CompareBtn", tr("Compare"), QStringLiteral("compare"), {50, 36});
    SetKey(RevertBtn, tr("Put the selected revision back as the working copy"),
           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    SetKey(SaveAsBtn, tr("Save a copy of the selected entry"), QKeySequence::Save);
    SetKey(OpenBtn, tr("Open the selected entry"), QKeySequence::Open, tr("Enter"));
    SetKey(PreviewBtn, tr("Show the previews"), QKeySequence(Qt::CTRL | Qt::Key_P));
    SetKey(CompareBtn, tr("Show two lists side by side"), QKeySequence(Qt::CTRL | Qt::Key_D));
    for (QToolButton* button : {RevertBtn, SaveAsBtn, OpenBtn})
        button->setEnabled(false);
    PreviewBtn->setCheckable(true);
    PreviewBtn->setChecked(true);
    CompareBtn->setCheckable(true);
    connect(RevertBtn, &QToolButton::clicked, this, &TMainForm::RevertBtnClick);
    connect(SaveAsBtn, &QToolButton::clicked, this, &TMainForm::SaveAsBtnClick);
    connect(OpenBtn, &QToolButton::clicked, this, &TMainForm::OpenBtnClick);
    connect(PreviewBtn, &QToolButton::clicked, this, &TMainForm::PreviewBtnClick);
    connect(CompareBtn, &QToolButton::clicked, this, &TMainForm::CompareBtnClick);
    CompareBar = toolBar(tr("Compare"));
    PreviousChangeBtn = AddButton(CompareBar, "PreviousChangeBtn", tr("Previous"),
                                  QStringLiteral("previous"), {50, 36});
    NextChangeBtn =
        AddButton(CompareBar, "NextChangeBtn", tr("Next"), QStringLiteral("next"), {50, 36});
    CompareBar->addSeparator();
    FitBtn = AddButton(CompareBar, "FitBtn", tr("Fit"), QStringLiteral("fit"), {50, 36});
    DifferencesBtn = AddButton(CompareBar, "DifferencesBtn", tr("Differences"),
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
    FitBtn->setToolTip(tr("Scale pictures down to fit their side"));
    DifferencesBtn->setToolTip(tr("Mark the pixels of the right picture that differ"));
    FitBtn->setCheckable(true);
    DifferencesBtn->setCheckable(true);
    PreviousChangeBtn->setEnabled(false);
    NextChangeBtn->setEnabled(false);
    connect(PreviousChangeBtn, &QToolButton::clicked, this, &TMainForm::PreviousChangeBtnClick);
    connect(NextChangeBtn, &QToolButton::clicked, this, &TMainForm::NextChangeBtnClick);
    connect(FitBtn, &QToolButton::clicked, this, &TMainForm::FitBtnClick);
    connect(DifferencesBtn, &QToolButton::clicked, this, &TMainForm::DifferencesBtnClick);
    CompareBar->hide();
    layout->addWidget(left, 1);
    layout->addWidget(CompareBar);
    right->setFixedWidth(std::max(100, right->sizeHint().width()));
    layout->addWidget(right);
    return row;
}

QTreeWidget* TMainForm::CreateList(QWidget* parent, const QString& name,
                                   const QString& accessibleName) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setAccessibleName(accessibleName);
    list->setColumnCount(1);
    list->setHeaderLabels({tr("Revision")});
    list->setHeaderHidden(true);
    list->header()->setStretchLastSection(true);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->installEventFilter(this);
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, list](const QItemSelection& selected, const QItemSelection& deselected) {
                ListSelectionChanged(list, selected, deselected);
            });
    return list;
}

QWidget* TMainForm::CreateListPanel(QWidget* parent, bool left) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(left ? QStringLiteral("LeftPanel") : QStringLiteral("RightPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* caption = new TCaptionPanel(tr("Revisions"), panel);
    caption->setObjectName(left ? QStringLiteral("LeftCaptionPanel")
                                : QStringLiteral("RightCaptionPanel"));
    layout->addWidget(caption);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    if (!left)
        body->addSpacing(3); // the strip that separates the two lists
    QTreeWidget* list =
        CreateList(panel, left ? QStringLiteral("LeftList") : QStringLiteral("RightList"),
                   left ? tr("Revisions, left list") : tr("Revisions, right list"));
    body->addWidget(list);
    layout->addLayout(body, 1);
    if (left) {
        LeftCaptionPanel = caption;
        LeftList = list;
        connect(caption, &TCaptionPanel::Clicked, this, [this] { LeftList->setFocus(); });
    } else {
        RightCaptionPanel = caption;
        RightList = list;
        connect(caption, &TCaptionPanel::Clicked, this, [this] { RightList->setFocus(); });
    }
    return panel;
}

QWidget* TMainForm::CreatePreviewPanel(QWidget* parent, bool left) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(left ? QStringLiteral("LeftPreviewPanel")
                              : QStringLiteral("RightPreviewPanel"));
    auto* outer = new QHBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (!left)
        outer->addSpacing(3);
    auto* pages = new QStackedLayout;
    auto* none = new QLabel(tr("No preview"), panel);
    none->setAlignment(Qt::AlignCenter);
    QFont italic = none->font();
    italic.setItalic(true);
    none->setFont(italic);
    QPalette grey = none->palette();
    grey.setColor(QPalette::WindowText, grey.color(QPalette::Disabled, QPalette::WindowText));
    none->setPalette(grey);
    pages->addWidget(none);
    outer->addLayout(pages);
    FPreviewPages[left ? 0 : 1] = pages;
    return panel;
}

int TMainForm::DataNumber(const QTreeWidgetItem& item) {
    return item.data(0, KDataNumberRole).toInt();
}

int TMainForm::State(const QTreeWidgetItem& item) {
    return item.data(0, KStateRole).toInt();
}

std::string TMainForm::EntryPath(const QTreeWidgetItem& item) const {
    return FHistory.RevisionPaths.at(static_cast<std::size_t>(DataNumber(item)));
}

void TMainForm::FillList(QTreeWidget* list) {
    static const QIcon working = Picture(QStringLiteral("working"));
    static const QIcon revision = Picture(QStringLiteral("revision"));
    static const QIcon deleted = Picture(QStringLiteral("deleted"));
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(FHistory.Entries.size()));
    for (const THistoryEntry& entry : FHistory.Entries) {
        auto* item = new QTreeWidgetItem(QStringList{entry.Caption});
        item->setData(0, KDataNumberRole, entry.DataNumber);
        item->setData(0, KStateRole, entry.State);
        item->setIcon(0, entry.State != 0 ? revision : FHistory.Deleted ? deleted : working);
        items.push_back(item);
    }
    // The list owns the items from here on.
    list->addTopLevelItems(items);
}

void TMainForm::ClearLists() {
    // Emptying the lists is no change of selection for the handling below.
    FFilling = true;
    LeftList->clear();
    RightList->clear();
    FFilling = false;
    ++FLoad;
}

void TMainForm::LoadHistory(const QString& path) {
    THistory history;
    switch (ReadHistory(Encoded(path), FTexts, history)) {
    case THistoryStatus::NoFile:
        return;
    case THistoryStatus::NoHistory:
        ShowError(this, NoHistoryText(path));
        ClearLists();
        FilenameEdit->SetFileName(QString());
        setWindowTitle(tr("Tarnel History View"));
        Watch({});
        return;
    case THistoryStatus::Loaded:
        break;
    }
    ClearLists();
    HidePreview(0);
    HidePreview(1);
    FHistory = std::move(history);
    RevertBtn->setText(FHistory.Deleted ? tr("Restore") : tr("Revert"));
    RevertBtn->setAccessibleName(RevertBtn->text());
    setWindowTitle(tr("%1 - Tarnel History View").arg(Decoded(FileNameOf(Encoded(path)))));
    Watch(path);
    FFilling = true;
    FillList(LeftList);
    FillList(RightList);
    FFilling = false;
    LeftList->setCurrentItem(LeftList->topLevelItem(0));
    const int count = RightList->topLevelItemCount();
    RightList->setCurrentItem(RightList->topLevelItem(count >= 3 ? 2 : count - 1));
    MarkEntries();
}

void TMainForm::MarkEntries() {
    FMarker = {};
    FMarker = std::jthread(
        [this, paths = FHistory.RevisionPaths, load = FLoad](const std::stop_token& stop) {
            std::vector<TEntryMark> marks =
                tarnel::MarkEntries(paths, [&stop] { return stop.stop_requested(); });
            if (!stop.stop_requested())
                QMetaObject::invokeMethod(
                    this, [this, load, marks = std::move(marks)] { ShowMarks(load, marks); },
                    Qt::QueuedConnection);
        });
}

void TMainForm::ShowMarks(quint64 load, const std::vector<TEntryMark>& marks) {
    if (load != FLoad)
        return; // the lists were filled again meanwhile
    static const QIcon same = Picture(QStringLiteral("same"));
    const QLocale locale;
    std::vector<const TEntryMark*> byNumber(FHistory.RevisionPaths.size(), nullptr);
    for (const TEntryMark& mark : marks)
        if (mark.Index < byNumber.size())
            byNumber[mark.Index] = &mark;
    std::vector<const THistoryEntry*> entries(FHistory.RevisionPaths.size(), nullptr);
    for (const THistoryEntry& e : FHistory.Entries)
        if (static_cast<std::size_t>(e.DataNumber) < entries.size())
            entries[static_cast<std::size_t>(e.DataNumber)] = &e;
    for (QTreeWidget* list : {LeftList, RightList})
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = list->topLevelItem(row);
            const auto number = static_cast<std::size_t>(DataNumber(*item));
            if (number >= entries.size())
                continue;
            const THistoryEntry* entry = entries[number];
            const TEntryMark* mark = byNumber[number];
            if (entry == nullptr || mark == nullptr)
                continue;
            const QDateTime time(QDate(entry->Time.Year, entry->Time.Month, entry->Time.Day),
                                 QTime(entry->Time.Hour, entry->Time.Minute, entry->Time.Second));
            // The exact count only where the short form rounds.
            const QString size =
                mark->Size < 1000 ? SizeText(mark->Size)
                                  : tr("%1 (%2 bytes)")
                                        .arg(SizeText(mark->Size),
                                             locale.toString(static_cast<qulonglong>(mark->Size)));
            QString tip = locale.toString(time, QLocale::LongFormat) + QLatin1Char('\n') + size;
            if (mark->Same) {
                tip += QLatin1Char('\n') + tr("Same as the working copy");
                item->setIcon(0, same);
                item->setData(0, Qt::AccessibleTextRole,
                              tr("%1, same as the working copy").arg(entry->Caption));
            }
            item->setToolTip(0, tip);
        }
}

void TMainForm::ShowDeletedFiles(const QString& folder) {
    const std::string dir = Encoded(folder);
    if (!DirectoryExists(HistoryFolder(dir))) {
        ShowError(this, NoHistoryText(folder));
        return;
    }
    const std::vector<TDeletedFile> deleted = FindDeletedFiles(dir);
    if (deleted.empty()) {
        TMessageBox::Show(this, QMessageBox::Information, TApplication::Title(),
                          tr("No file deleted from \"%1\" has saved revisions.").arg(folder),
                          QMessageBox::Ok);
        return;
    }
    QStringList names, lastSeen;
    for (const TDeletedFile& file : deleted) {
        names << Decoded(file.Name);
        lastSeen << FTexts.Text(file.Newest);
    }
    if (const std::optional<int> row = TDeletedFilesDlg::Choose(this, folder, names, lastSeen))
        FilenameEdit->SetFileName(
            Decoded(JoinPath(dir, deleted[static_cast<std::size_t>(*row)].Name)));
}

void TMainForm::Watch(const QString& path) {
    if (!FWatcher->files().isEmpty() || !FWatcher->directories().isEmpty())
        FWatcher->removePaths(FWatcher->files() + FWatcher->directories());
    if (path.isEmpty())
        return;
    // A save through a new file and a rename ends a file's watch: each load watches anew.
    FWatcher->addPaths({path, Decoded(HistoryFolderOf(Encoded(path)))});
}

void TMainForm::ReloadKeepingSelection() {
    const QString file = FilenameEdit->FileName();
    if (file.isEmpty() || (!FileExists(Encoded(file)) && !FHistory.Deleted)) {
        Watch(file); // a file saved through a rename is there again in a moment
        return;
    }
    const auto selectedPath = [this](const QTreeWidget* list) {
        const QList<QTreeWidgetItem*> items = list->selectedItems();
        return items.isEmpty() ? std::string() : EntryPath(*items.front());
    };
    const std::string left = selectedPath(LeftList), right = selectedPath(RightList);
    LoadHistory(file);
    for (auto [list, path] : {std::pair{LeftList, left}, std::pair{RightList, right}})
        for (int i = 0; i < list->topLevelItemCount() && !path.empty(); ++i)
            if (EntryPath(*list->topLevelItem(i)) == path)
                list->setCurrentItem(list->topLevelItem(i));
}

void TMainForm::ListSelectionChanged(QTreeWidget* list, const QItemSelection& selected,
                                     const QItemSelection& deselected) {
    if (FFilling)
        return;
    // A preview's error is shown and the next change is handled all the same.
    for (const QModelIndex& index : deselected.indexes())
        TApplication::Guarded(
            [&] { LeftListSelectItem(list, list->topLevelItem(index.row()), false); });
    for (const QModelIndex& index : selected.indexes())
        TApplication::Guarded(
            [&] { LeftListSelectItem(list, list->topLevelItem(index.row()), true); });
}

void TMainForm::LeftListSelectItem(QTreeWidget* sender, QTreeWidgetItem* item, bool selected) {
    const bool active = selected && item != nullptr;
    // A deleted file's own entry only says when it was last seen.
    const bool gone = active && FHistory.Deleted && State(*item) == 0;
    RevertBtn->setEnabled(active && sender->indexOfTopLevelItem(item) > 0);
    SaveAsBtn->setEnabled(active && !gone);
    OpenBtn->setEnabled(active && !gone);
    const int side = sender->objectName() == QLatin1String("LeftList") ? 0 : 1;
    const TEntryRef entry{item, FLoad};
    if (entry == FLastSelected[static_cast<std::size_t>(side)])
        return;
    // The caption names what its side shows.
    (side == 0 ? LeftCaptionPanel : RightCaptionPanel)
        ->setText(!active             ? tr("Revisions")
                  : State(*item) == 0 ? tr("Working copy")
                                      : item->text(0));
    ShowSide(side);
    // Only once shown: an entry that failed is tried again when chosen again.
    FLastSelected[static_cast<std::size_t>(side)] = entry;
}

void TMainForm::LeftListEnter() {
    ListEnter(LeftList, LeftCaptionPanel, RightCaptionPanel);
}

void TMainForm::RightListEnter() {
    ListEnter(RightList, RightCaptionPanel, LeftCaptionPanel);
}

void TMainForm::ListEnter(QTreeWidget* list, TCaptionPanel* active, TCaptionPanel* inactive) {
    active->SetActive(true);
    inactive->SetActive(false);
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    TApplication::Guarded(
        [&] { LeftListSelectItem(list, selected.isEmpty() ? nullptr : selected.front(), true); });
}

QTreeWidgetItem* TMainForm::SelectedItem() const {
    const QTreeWidget* list = LeftList->hasFocus() ? LeftList : RightList;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListsPanel && event->type() == QEvent::Resize)
        FormResize();
    if (watched == LeftList || watched == RightList) {
        if (event->type() == QEvent::FocusIn)
            watched == LeftList ? LeftListEnter() : RightListEnter();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                OpenBtnClick();
                return true;
            }
        }
    }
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
        CatchUpPreviews();
}

void TMainForm::CompareBtnClick() {
    const bool on = CompareBtn->isChecked();
    RightPanel->setVisible(on);
    RightPreviewPanel->setVisible(on);
    CompareBar->setVisible(on);
    if (on) {
        if (!StartDiffIfTexts())
            ComparePictures();
        return;
    }
    LeftList->setFocus();
    if (FDiffMode) {
        EndDiff();
        for (int side = 0; side < 2; ++side)
            TApplication::Guarded([&] { ShowSelected(side); });
        return;
    }
    for (const QPointer<QWidget>& frame : PreviewFrames)
        if (auto* picture = qobject_cast<TImagePreviewFrame*>(frame.data())) {
            picture->SetFit(false);
            picture->ShowInstead({});
        }
    ShowCaptions();
}

TDiffFrame* TMainForm::Diff() const {
    return FDiff;
}

void TMainForm::PreviousChangeBtnClick() {
    if (FDiff)
        FDiff->Previous();
}

void TMainForm::NextChangeBtnClick() {
    if (FDiff)
        FDiff->Next();
}

void TMainForm::FitBtnClick() {
    ComparePictures();
}

void TMainForm::DifferencesBtnClick() {
    ComparePictures();
}

QTreeWidgetItem* TMainForm::ShownItem(int side) const {
    const QList<QTreeWidgetItem*> selected = (side == 0 ? LeftList : RightList)->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    // A deleted file's own entry has no content.
    return FHistory.Deleted && State(*selected.front()) == 0 ? nullptr : selected.front();
}

QString TMainForm::CaptionOf(int side) const {
    const QList<QTreeWidgetItem*> selected = (side == 0 ? LeftList : RightList)->selectedItems();
    if (selected.isEmpty())
        return tr("Revisions");
    return State(*selected.front()) == 0 ? tr("Working copy") : selected.front()->text(0);
}

void TMainForm::ShowCaptions(const QString& summary, bool rightOnly) {
    for (int side = 0; side < 2; ++side) {
        TCaptionPanel* panel = side == 0 ? LeftCaptionPanel : RightCaptionPanel;
        const bool withSummary = !summary.isEmpty() && (side == 1 || !rightOnly);
        const QString text =
            withSummary ? tr("%1 — %2").arg(CaptionOf(side), summary) : CaptionOf(side);
        panel->setText(text);
        panel->setToolTip(withSummary ? text : QString());
    }
}

void TMainForm::ShowSide(int side) {
    if (StartDiffIfTexts())
        return;
    if (FDiffMode) {
        EndDiff();
        TApplication::Guarded([&] { ShowSelected(1 - side); });
    }
    ShowSelected(side);
}

void TMainForm::ShowSelected(int side) {
    if (const QTreeWidgetItem* item = ShownItem(side))
        ShowPreview(Decoded(EntryPath(*item)), State(*item), side);
    else
        HidePreview(side);
}

bool TMainForm::StartDiffIfTexts() {
    const std::array<QTreeWidgetItem*, 2> items{ShownItem(0), ShownItem(1)};
    if (!CompareBtn->isChecked() || items[0] == nullptr || items[1] == nullptr)
        return false;
    std::array<QString, 2> paths;
    for (std::size_t side = 0; side < 2; ++side) {
        const std::string path = EntryPath(*items[side]);
        if (PreviewKindOf(path, State(*items[side]) == 1) != TPreviewKind::Text)
            return false;
        paths[side] = Decoded(path);
    }
    if (PreviewPanel->isHidden()) {
        FPreviewBehind = {true, true};
        return true;
    }
    FDiffMode = true;
    const quint64 job = ++FDiffJob;
    ShowCaptions();
    UpdateCompareButtons();
    FComparingTimer->start();
    FDiffPool.start([this, job, paths] {
        const auto stale = [this, job] { return FDiffJob.load() != job; };
        if (stale())
            return; // a newer selection came while this one waited
        try {
            const TDiffSource left = ReadDiffSource(paths[0], TRichEditFrame::KMaxBytes);
            const TDiffSource right = ReadDiffSource(paths[1], TRichEditFrame::KMaxBytes);
            std::optional<TAlignedDiff> diff = AlignTexts(left, right, stale);
            if (!diff)
                return;
            auto made = std::make_shared<TAlignedDiff>(std::move(*diff));
            QMetaObject::invokeMethod(
                this, [this, job, made, cut = left.Cut || right.Cut] { ShowDiff(job, *made, cut); },
                Qt::QueuedConnection);
        } catch (const std::exception&) {
            // The previews then say what cannot be read.
            QMetaObject::invokeMethod(
                this,
                [this, job] {
                    if (job != FDiffJob.load())
                        return;
                    EndDiff();
                    for (int side = 0; side < 2; ++side)
                        TApplication::Guarded([&] { ShowSelected(side); });
                },
                Qt::QueuedConnection);
        }
    });
    return true;
}

void TMainForm::ShowDiff(quint64 job, TAlignedDiff& diff, bool cut) {
    if (job != FDiffJob.load() || !FDiffMode)
        return;
    FComparingTimer->stop();
    delete FDiff;
    for (QPointer<QWidget>& frame : PreviewFrames)
        delete frame;
    FDiff = new TDiffFrame(std::move(diff), LeftPreviewPanel, RightPreviewPanel, this);
    for (int side = 0; side < 2; ++side) {
        PreviewFrames[static_cast<std::size_t>(side)] = FDiff->Pane(side);
        FPreviewBehind[static_cast<std::size_t>(side)] = false;
        PlacePreview(FDiff->Pane(side), side);
    }
    connect(FDiff, &TDiffFrame::Moved, this, &TMainForm::UpdateCompareButtons);
    ShowCaptions(SummaryText(FDiff->Diff().Summary, cut));
    FDiff->ShowChange(0);
    UpdateCompareButtons();
    emit DiffShown();
}

void TMainForm::EndDiff() {
    FDiffMode = false;
    ++FDiffJob;
    FComparingTimer->stop();
    // Its panes stay until the previews take their places.
    delete FDiff;
    ShowCaptions();
    UpdateCompareButtons();
}

void TMainForm::UpdateCompareButtons() {
    PreviousChangeBtn->setEnabled(FDiff && FDiff->HasPrevious());
    NextChangeBtn->setEnabled(FDiff && FDiff->HasNext());
}

void TMainForm::ComparePictures() {
    std::array<TImagePreviewFrame*, 2> frames{};
    for (std::size_t side = 0; side < 2; ++side) {
        auto* frame = qobject_cast<TImagePreviewFrame*>(PreviewFrames[side].data());
        if (frame != nullptr && FPreviewPages[side]->currentWidget() == frame)
            frames[side] = frame;
    }
    const bool on = CompareBtn->isChecked();
    for (TImagePreviewFrame* frame : frames)
        if (frame != nullptr)
            frame->SetFit(on && FitBtn->isChecked());
    if (!on || frames[0] == nullptr || frames[1] == nullptr)
        return;
    LinkScrolling(frames[0]->ScrollBox, frames[1]->ScrollBox);
    if (!DifferencesBtn->isChecked() || frames[0]->Picture().isNull() ||
        frames[1]->Picture().isNull()) {
        frames[1]->ShowInstead({});
        ShowCaptions();
        return;
    }
    const QImage& left = frames[0]->Picture();
    const QImage& right = frames[1]->Picture();
    const TPictureDifference difference =
        tarnel::ComparePictures(left, right, palette().color(QPalette::Base), QColor(255, 0, 255));
    frames[1]->ShowInstead(difference.Marked);
    ShowCaptions(PictureSummaryText(difference, left.size(), right.size()), true);
}

void TMainForm::RevertBtnClick() {
    const QTreeWidgetItem* item = SelectedItem();
    if (item == nullptr)
        return;
    const QString current = FilenameEdit->FileName();
    const QString name = Decoded(FileNameOf(Encoded(current)));
    const QString question =
        (FHistory.Deleted ? tr("Restore the deleted file \"%1\" from revision %2?")
                          : tr("Do you really want to revert \"%1\" back to revision %2?\n"
                               "It will replace existing working copy.\n"
                               "The current version is kept in the history."))
            .arg(name, item->text(0));
    if (TMessageBox::Show(this, QMessageBox::Warning,
                          FHistory.Deleted ? tr("Confirm Restore") : tr("Confirm Revert"), question,
                          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    RevertTo(EntryPath(*item), Encoded(current));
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
    } catch (const EInOutError&) {
        TMessageBox::Show(this, QMessageBox::Critical, tr("Failed to revert"),
                          tr("Failed to revert.File may be locked by application.\n"
                             "Try closing it before reverting."),
                          QMessageBox::Ok);
    }
    LoadHistory(FilenameEdit->FileName());
}

void TMainForm::SaveAsBtnClick() {
    const QTreeWidgetItem* item = SelectedItem();
    if (item == nullptr)
        return;
    const std::string path = EntryPath(*item);
    const QString suggestion =
        State(*item) == 0 ? Decoded(path) : Decoded(SplitRevisionName(FileNameOf(path)).first);
    const std::optional<QString> chosen = TFileDialog::SaveFile(this, tr("Save As"), suggestion);
    if (!chosen)
        return;
    const std::string target = Encoded(*chosen);
    if (SameFile(path, target))
        return; // onto itself: nothing to do
    // Onto the working copy: a revert, which keeps the current content first.
    if (SameFile(target, Encoded(FilenameEdit->FileName())))
        return RevertTo(path, target);
    if (FileExists(target) &&
        TMessageBox::Show(this, QMessageBox::Warning, tr("Save As"),
                          tr("\"%1\" already exists.\nDo you want to replace it?").arg(*chosen),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        FActions.SaveAs(path, target);
    } catch (const EInOutError&) {
        // Not reported: the user sees the file is not there.
    }
}

void TMainForm::OpenBtnClick() {
    const QTreeWidgetItem* item = SelectedItem();
    if (item == nullptr)
        return;
    const std::string path = EntryPath(*item);
    if (State(*item) == 0) {
        ShellOpen(Decoded(path));
        return;
    }
    // A copy that fails is not reported; the open then shows what is there.
    if (const std::optional<std::string> temporary = FActions.TemporaryCopy(path, true))
        ShellOpen(Decoded(*temporary));
}

void TMainForm::ShellOpen(const QString& path) {
    if (TShell::Open(path) == TShell::TOpenResult::NoAssociation)
        TMessageBox::Show(this, QMessageBox::Critical, tr("Error opening file"),
                          tr("No application associated with files of this type."),
                          QMessageBox::Ok);
}

void TMainForm::ShowPreview(const QString& path, int state, int side) {
    const auto index = static_cast<std::size_t>(side);
    if (PreviewPanel->isHidden()) {
        FPreviewBehind[index] = true;
        return;
    }
    if (path.isEmpty())
        return;
    FPreviewBehind[index] = false;
    delete PreviewFrames[index];
    QWidget* panel = side == 0 ? LeftPreviewPanel : RightPreviewPanel;
    const std::string file = Encoded(path);
    const TPreviewKind kind = PreviewKindOf(file, state == 1);
    if (kind == TPreviewKind::Text) {
        auto* frame = new TRichEditFrame(panel);
        frame->hide();
        PreviewFrames[index] = frame;
        frame->LoadFile(path); // its error leaves the frame unplaced
        PlacePreview(frame, side);
        return;
    }
    if (kind != TPreviewKind::Picture) {
        ShowNoPreview(file, state == 1, side);
        return;
    }
    auto* frame = new TImagePreviewFrame(panel);
    frame->hide();
    PreviewFrames[index] = frame;
    // The frame shows what the temporary path holds, or nothing.
    const std::optional<std::string> temporary =
        state == 1 ? FActions.TemporaryCopy(file, false) : std::nullopt;
    frame->LoadFile(temporary ? Decoded(*temporary) : path);
    PlacePreview(frame, side);
    ComparePictures();
}

// "No preview", with what the file is and its size.
void TMainForm::ShowNoPreview(const std::string& file, bool isRevision, int side) {
    QStackedLayout* pages = FPreviewPages[static_cast<std::size_t>(side)];
    auto* label = static_cast<QLabel*>(pages->widget(0));
    struct stat st {};
    const QString type = ContentTypeText(file, isRevision);
    label->setText(
        ::stat(file.c_str(), &st) == 0
            ? tr("No preview") + QLatin1Char('\n') +
                  tr("%1, %2").arg(type, SizeText(static_cast<std::uint64_t>(st.st_size)))
            : tr("No preview"));
    pages->setCurrentIndex(0);
}

void TMainForm::PlacePreview(QWidget* frame, int side) {
    frame->setObjectName(QStringLiteral("preview%1").arg(side));
    QStackedLayout* pages = FPreviewPages[static_cast<std::size_t>(side)];
    pages->addWidget(frame);
    pages->setCurrentWidget(frame);
    frame->show();
}

void TMainForm::HidePreview(int side) {
    QStackedLayout* pages = FPreviewPages[static_cast<std::size_t>(side)];
    static_cast<QLabel*>(pages->widget(0))->setText(tr("No preview"));
    pages->setCurrentIndex(0);
}

void TMainForm::CatchUpPreviews() {
    if (FPreviewBehind[0] || FPreviewBehind[1]) {
        if (StartDiffIfTexts())
            return;
        if (FDiffMode) {
            EndDiff();
            FPreviewBehind = {true, true};
        }
    }
    for (int side = 0; side < 2; ++side) {
        if (!std::exchange(FPreviewBehind[static_cast<std::size_t>(side)], false))
            continue;
        const QList<QTreeWidgetItem*> selected =
            (side == 0 ? LeftList : RightList)->selectedItems();
        if (selected.isEmpty())
            HidePreview(side);
        else
            TApplication::Guarded([&] {
                ShowPreview(Decoded(EntryPath(*selected.front())), State(*selected.front()), side);
            });
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FRestored) {
        FRestored = true;
        RestoreSettings();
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
                ParseDown(FSettings.ReadOr(TSettingsRoot::User, setting)))
            button->setChecked(*down);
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
        files << Decoded(file);
    return files;
}

} // namespace tarnel::view
