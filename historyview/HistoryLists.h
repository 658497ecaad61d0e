#pragma once

#include "history/HistoryLoad.h"
#include "platform/Background.h"

#include <QObject>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class QItemSelection;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tarnel {

class TCaptionPanel;

namespace view {

// The two lists of one file's entries (the working copy, then the revisions newest
// first), their captions and their selection. Each entry is marked, off the main
// thread, with its size and whether it holds the working copy's bytes.
class THistoryLists : public QObject {
    Q_OBJECT

public:
    explicit THistoryLists(QWidget* parent);
    ~THistoryLists() override;

    QWidget* Panel(int side) const { return FPanels[Index(side)]; }
    QTreeWidget* List(int side) const { return FLists[Index(side)]; }
    TCaptionPanel* Caption(int side) const { return FCaptions[Index(side)]; }

    // Shows a file's history: the working copy selected on the left, the second
    // revision (or the last entry) on the right.
    void Show(THistory history);
    void Clear();
    const THistory& History() const { return FHistory; }

    // The columns: each entry's moment, and the note of one kept for ever.
    static constexpr int KCaptionColumn = 0;
    static constexpr int KNoteColumn = 1;
    static int DataNumber(const QTreeWidgetItem& item);
    static THistoryRowKind Kind(const QTreeWidgetItem& item);
    std::string EntryPath(const QTreeWidgetItem& item) const;
    // The history entry a row stands for; none for a row of another load.
    const THistoryEntry* EntryOf(const QTreeWidgetItem& item) const;
    QTreeWidgetItem* Selected(int side) const;
    // A side's selected entry that has content to show, or none.
    QTreeWidgetItem* Shown(int side) const;
    // The list that has, or last had, the focus (0 left, 1 right), and the entry the
    // actions work on: the one visibly selected there.
    int Active() const { return FActive; }
    QTreeWidgetItem* Focused() const;
    // Makes a list the one the actions work on (the left one when the right is hidden).
    void Activate(int side);
    // The selected entries' paths, and the entries of those paths selected again (by
    // entry, not by row).
    std::array<std::string, 2> SelectedPaths() const;
    void Select(const std::array<std::string, 2>& paths);
    // Shows only the entries of these data numbers in both lists; none: all of them.
    void ShowOnly(const std::optional<std::set<int>>& numbers);

    // Each caption names its side's entry, followed by the summary on both sides or on
    // the one side given.
    void ShowCaptions(const QString& summary = {}, int onlySide = -1);

    // Told of every choice in a list (item none when nothing is chosen), and with none
    // when the lists are emptied.
    std::function<void(int side, QTreeWidgetItem* item, bool active)> OnChoose;
    // Asked to show a side whose entry changed; what it throws leaves the entry to be
    // shown again when it is chosen again.
    std::function<void(int side)> OnShow;
    // Enter in a list.
    std::function<void()> OnOpen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // An entry as the selection handling remembers it: which item, of which load.
    struct TEntryRef {
        const QTreeWidgetItem* Item = nullptr;
        quint64 Load = 0;
        bool operator==(const TEntryRef&) const = default;
    };
    static std::size_t Index(int side) { return static_cast<std::size_t>(side); }
    QWidget* CreatePanel(QWidget* parent, bool left);
    QTreeWidget* CreateList(QWidget* parent, bool left);
    void Fill(QTreeWidget* list);
    QString CaptionOf(int side) const;
    QString CaptionFor(const QTreeWidgetItem* item) const;
    static QString KeptText(const THistoryEntry& entry);
    static QString OneLine(const QString& note);
    void SelectionChanged(int side, const QItemSelection& selected,
                          const QItemSelection& deselected);
    void Choose(int side, QTreeWidgetItem* item, bool selected);

    void MarkEntries();
    void ShowMarks(quint64 load, const std::vector<TEntryMark>& marks);

    std::array<QWidget*, 2> FPanels{};
    std::array<QTreeWidget*, 2> FLists{};
    std::array<TCaptionPanel*, 2> FCaptions{};
    THistory FHistory;
    quint64 FLoad = 0;
    bool FFilling = false;
    int FActive = 0;
    std::array<TEntryRef, 2> FLastSelected{};
    TBackground FMarker{this};
};

} // namespace view
} // namespace tarnel
