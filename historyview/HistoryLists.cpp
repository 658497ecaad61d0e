#include "historyview/HistoryLists.h"

#include "historyview/CaptionPanel.h"
#include "platform/SizeText.h"
#include "platform/gui/Application.h"
#include "platform/gui/Pictures.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMetaObject>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarnel::view {

namespace {

constexpr int KDataNumberRole = Qt::UserRole;
constexpr int KKindRole = Qt::UserRole + 1;

} // namespace

THistoryLists::THistoryLists(QWidget* parent) : QObject(parent) {
    FPanels = {CreatePanel(parent, true), CreatePanel(parent, false)};
}

THistoryLists::~THistoryLists() = default; // the marking stops and is waited for

QWidget* THistoryLists::CreatePanel(QWidget* parent, bool left) {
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
    QTreeWidget* list = CreateList(panel, left);
    body->addWidget(list);
    layout->addLayout(body, 1);
    connect(caption, &TCaptionPanel::Clicked, list, [list] { list->setFocus(); });
    FCaptions[left ? 0 : 1] = caption;
    FLists[left ? 0 : 1] = list;
    return panel;
}

QTreeWidget* THistoryLists::CreateList(QWidget* parent, bool left) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(left ? QStringLiteral("LeftList") : QStringLiteral("RightList"));
    list->setAccessibleName(left ? tr("Revisions, left list") : tr("Revisions, right list"));
    list->setColumnCount(2);
    list->setHeaderLabels({tr("Revision"), tr("Note")});
    list->setHeaderHidden(true);
    list->header()->setStretchLastSection(true);
    list->header()->setSectionResizeMode(KCaptionColumn, QHeaderView::ResizeToContents);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->installEventFilter(this);
    const int side = left ? 0 : 1;
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, side](const QItemSelection& selected, const QItemSelection& deselected) {
                SelectionChanged(side, selected, deselected);
            });
    return list;
}

int THistoryLists::DataNumber(const QTreeWidgetItem& item) {
    return item.data(0, KDataNumberRole).toInt();
}

THistoryRowKind THistoryLists::Kind(const QTreeWidgetItem& item) {
    return static_cast<THistoryRowKind>(item.data(0, KKindRole).toInt());
}

// Valid for rows of the present load only: the number is looked up in the current FHistory, and
// at() throws for one out of range.
std::string THistoryLists::EntryPath(const QTreeWidgetItem& item) const {
    return FHistory.RevisionPaths.at(static_cast<std::size_t>(DataNumber(item)));
}

const THistoryEntry* THistoryLists::EntryOf(const QTreeWidgetItem& item) const {
    for (const THistoryEntry& entry : FHistory.Entries)
        if (entry.DataNumber == DataNumber(item))
            return &entry;
    return nullptr;
}

void THistoryLists::Fill(QTreeWidget* list) {
    static const QIcon working = Picture(QStringLiteral("working"));
    static const QIcon revision = Picture(QStringLiteral("revision"));
    static const QIcon deleted = Picture(QStringLiteral("deleted"));
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(FHistory.Entries.size()));
    for (const THistoryEntry& entry : FHistory.Entries) {
        auto* item = new QTreeWidgetItem(QStringList{entry.Caption});
        item->setData(0, KDataNumberRole, entry.DataNumber);
        item->setData(0, KKindRole, static_cast<int>(entry.Kind));
        item->setIcon(0, entry.Kind != THistoryRowKind::WorkingCopy ? revision
                         : FHistory.Deleted                         ? deleted
                                                                    : working);
        if (entry.Pinned) {
            static const QIcon pinned = Picture(QStringLiteral("pinned"));
            item->setIcon(KNoteColumn, pinned);
            item->setText(KNoteColumn, OneLine(entry.Note));
            item->setToolTip(KNoteColumn, KeptText(entry));
            item->setData(KNoteColumn, Qt::AccessibleTextRole, KeptText(entry));
        }
        items.push_back(item);
    }
    // The list owns the items from here on.
    list->addTopLevelItems(items);
}

void THistoryLists::Clear() {
    // Emptying the lists is no change of selection for the handling below.
    FFilling = true;
    for (QTreeWidget* list : FLists)
        list->clear();
    FFilling = false;
    // Marks still on their way now belong to an old load and are dropped. It also keeps a new item
    // that happens to get a freed item's address from passing for the one in FLastSelected.
    ++FLoad;
    // The selection signals were silenced above, so the listener is told here that nothing is
    // chosen.
    if (OnChoose)
        OnChoose(FActive, nullptr, false);
}

// The rows are added in silence, and the two selections are made after FFilling is off again, so
// that they run through Choose and bring up the content.
void THistoryLists::Show(THistory history) {
    Clear();
    FHistory = std::move(history);
    FFilling = true;
    for (QTreeWidget* list : FLists)
        Fill(list);
    FFilling = false;
    FLists[0]->setCurrentItem(FLists[0]->topLevelItem(0));
    const int count = FLists[1]->topLevelItemCount();
    // Five entries select row 2, the second revision; two entries select row 1, and a single one
    // row 0.
    FLists[1]->setCurrentItem(FLists[1]->topLevelItem(count >= 3 ? 2 : count - 1));
    MarkEntries();
}

void THistoryLists::MarkEntries() {
    FMarker.Start<std::vector<TEntryMark>>(
        [paths = FHistory.RevisionPaths](const TBackground::TStale& stale) {
            return tarnel::MarkEntries(paths, stale);
        },
        [this, load = FLoad](std::vector<TEntryMark> marks) { ShowMarks(load, marks); });
}

void THistoryLists::ShowMarks(quint64 load, const std::vector<TEntryMark>& marks) {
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
    for (QTreeWidget* list : FLists)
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
            if (entry->Pinned)
                tip += QLatin1Char('\n') + KeptText(*entry);
            item->setToolTip(0, tip);
        }
}

QTreeWidgetItem* THistoryLists::Selected(int side) const {
    const QList<QTreeWidgetItem*> selected = List(side)->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

QTreeWidgetItem* THistoryLists::Shown(int side) const {
    QTreeWidgetItem* item = Selected(side);
    // A deleted file's own entry has no content.
    return item != nullptr && FHistory.Deleted && Kind(*item) == THistoryRowKind::WorkingCopy
               ? nullptr
               : item;
}

QTreeWidgetItem* THistoryLists::Focused() const {
    return Selected(FActive);
}

// A side with nothing selected gives an empty path, which Select passes over.
std::array<std::string, 2> THistoryLists::SelectedPaths() const {
    std::array<std::string, 2> paths;
    for (int side = 0; side < 2; ++side)
        if (const QTreeWidgetItem* item = Selected(side))
            paths[Index(side)] = EntryPath(*item);
    return paths;
}

// Rows are matched by path because they move: after a new save, the revision from row 1 is found
// in row 2. A path that is no longer listed leaves that side's selection as it is.
void THistoryLists::Select(const std::array<std::string, 2>& paths) {
    for (int side = 0; side < 2; ++side) {
        QTreeWidget* list = List(side);
        const std::string& path = paths[Index(side)];
        for (int i = 0; i < list->topLevelItemCount() && !path.empty(); ++i)
            if (EntryPath(*list->topLevelItem(i)) == path)
                list->setCurrentItem(list->topLevelItem(i));
    }
}

void THistoryLists::ShowOnly(const std::optional<std::set<int>>& numbers) {
    for (int side = 0; side < 2; ++side) {
        QTreeWidget* list = List(side);
        QTreeWidgetItem* firstShown = nullptr;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = list->topLevelItem(row);
            item->setHidden(numbers && !numbers->contains(DataNumber(*item)));
            if (firstShown == nullptr && !item->isHidden())
                firstShown = item;
        }
        // The caption, the preview and the actions follow what can be seen: a selected
        // entry the filter hides (which selectedItems() no longer counts) gives way to
        // the first one it shows, or to none.
        const QModelIndexList selected = list->selectionModel()->selectedRows();
        if (selected.isEmpty() || !list->topLevelItem(selected.front().row())->isHidden())
            continue;
        if (firstShown != nullptr) {
            list->setCurrentItem(firstShown);
        } else {
            list->clearSelection();
            TApplication::Guarded([&] { Choose(side, nullptr, false); });
        }
    }
}

QString THistoryLists::CaptionOf(int side) const {
    return CaptionFor(Selected(side));
}

QString THistoryLists::CaptionFor(const QTreeWidgetItem* item) const {
    if (item == nullptr)
        return tr("Revisions");
    if (Kind(*item) == THistoryRowKind::WorkingCopy)
        return tr("Working copy");
    const THistoryEntry* entry = EntryOf(*item);
    if (entry == nullptr || !entry->Pinned)
        return item->text(0);
    return entry->Note.isEmpty()
               ? tr("%1, kept for ever").arg(item->text(0))
               : tr("%1, kept for ever: %2").arg(item->text(0), OneLine(entry->Note));
}

QString THistoryLists::KeptText(const THistoryEntry& entry) {
    return entry.Note.isEmpty() ? tr("Kept for ever") : tr("Kept for ever: %1").arg(entry.Note);
}

QString THistoryLists::OneLine(const QString& note) {
    return QString(note).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void THistoryLists::ShowCaptions(const QString& summary, int onlySide) {
    for (int side = 0; side < 2; ++side) {
        TCaptionPanel* panel = Caption(side);
        // With onlySide at -1 both sides get the summary; with 1 the right one gets it and the
        // left one its plain caption.
        const bool withSummary = !summary.isEmpty() && (onlySide < 0 || side == onlySide);
        const QString text =
            withSummary ? tr("%1 — %2").arg(CaptionOf(side), summary) : CaptionOf(side);
        panel->setText(text);
        panel->setToolTip(text); // the whole of it, when the bar cuts it
    }
}

void THistoryLists::SelectionChanged(int side, const QItemSelection& selected,
                                     const QItemSelection& deselected) {
    if (FFilling)
        return;
    QTreeWidget* list = List(side);
    // A preview's error is shown and the next change is handled all the same.
    // Each row once, whatever its columns.
    for (const QModelIndex& index : deselected.indexes())
        if (index.column() == KCaptionColumn)
            TApplication::Guarded([&] { Choose(side, list->topLevelItem(index.row()), false); });
    for (const QModelIndex& index : selected.indexes())
        if (index.column() == KCaptionColumn)
            TApplication::Guarded([&] { Choose(side, list->topLevelItem(index.row()), true); });
}

void THistoryLists::Choose(int side, QTreeWidgetItem* item, bool selected) {
    const bool active = selected && item != nullptr;
    if (OnChoose)
        OnChoose(side, item, active);
    const TEntryRef entry{item, FLoad};
    if (entry == FLastSelected[Index(side)])
        return;
    // The caption names what its side shows.
    Caption(side)->setText(CaptionFor(active ? item : nullptr));
    if (OnShow)
        OnShow(side);
    // Only once shown: an entry that failed is tried again when chosen again.
    FLastSelected[Index(side)] = entry;
}

void THistoryLists::Activate(int side) {
    // Set before Choose, because a listener may compare the side it is told with Active().
    FActive = side;
    Caption(side)->SetActive(true);
    Caption(1 - side)->SetActive(false);
    // Reports the selected entry again for the newly active side. If it is already shown, only
    // OnChoose runs, so getting the focus back does not load the content anew.
    TApplication::Guarded([&] { Choose(side, Selected(side), true); });
}

bool THistoryLists::eventFilter(QObject* watched, QEvent* event) {
    for (int side = 0; side < 2; ++side) {
        if (watched != List(side))
            continue;
        // The focus event is not consumed; the list still handles it below.
        if (event->type() == QEvent::FocusIn)
            Activate(side);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return and the keypad's Enter are two different keys in Qt. The press is consumed
            // only when there is an OnOpen to call.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && OnOpen) {
                OnOpen();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarnel::view
