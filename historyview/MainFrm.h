#pragma once

#include "history/HistoryActions.h"
#include "history/HistoryLoad.h"

#include <QItemSelection>
#include <QMainWindow>
#include <QPointer>
#include <QThreadPool>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QFileSystemWatcher;
class QSplitter;
class QTimer;
class QToolBar;
class QStackedLayout;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarnel {

class TCaptionPanel;
class TDiffFrame;
struct TAlignedDiff;
class TFileNameEdit;
class TFormStorage;
class TSettingsStore;

namespace view {

// Tests the first argument; shows the reason and returns false when the window may
// not open (no such file, or a file without history).
bool CheckCommandLine(const QString& argument);
// The program once its information switches are answered: 1 when the file named
// cannot be shown (after saying why), else what the window's event loop ends with.
int RunHistoryView(TSettingsStore& settings, const QStringList& arguments);

// The History View's window: one file's working copy and revisions in two lists,
// the actions on the selected entry, and the preview under each list.
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    TMainForm(TSettingsStore& settings, const QStringList& arguments, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Fills both lists with the history of the file at path.
    void LoadHistory(const QString& path);
    // The entry the actions work on: LeftList's while it has the focus, else RightList's.
    QTreeWidgetItem* SelectedItem() const;
    QStringList TempFiles() const;
    static int DataNumber(const QTreeWidgetItem& item);
    static int State(const QTreeWidgetItem& item);

    // The previews of the two sides (0 under LeftList, 1 under RightList): a text
    // frame for ".txt", a picture frame for ".jpg", ".png", ".bmp" and ".psd" (a
    // revision through a temporary copy), none for anything else.
    void ShowPreview(const QString& path, int state, int side);
    void HidePreview(int side);
    QWidget* PreviewFrame(int side) const { return PreviewFrames[static_cast<std::size_t>(side)]; }

    // Offers the folder's deleted files that have revisions; the chosen one's history
    // is shown.
    void ShowDeletedFiles(const QString& folder);
    // Loads the history again, the same entries selected (by entry, not by row).
    void ReloadKeepingSelection();
    static constexpr int KReloadDelayMs = 300;
    void RevertBtnClick();
    // Reverts the working copy to a revision, telling the user what failed.
    void RevertTo(const std::string& revision, const std::string& workingCopy);
    void SaveAsBtnClick();
    void OpenBtnClick();
    void ReloadBtnClick();
    void PreviewBtnClick();
    void CompareBtnClick();
    void PreviousChangeBtnClick();
    void NextChangeBtnClick();
    void FitBtnClick();
    void DifferencesBtnClick();
    // The aligned diff both sides show while Compare is on and both entries are text;
    // none while it is being made.
    TDiffFrame* Diff() const;
    // How long a comparison may take before the sides say it is being made.
    static constexpr int KComparingDelayMs = 200;

    QWidget* ListsPanel = nullptr;
    QWidget* TopPanel = nullptr;
    TFileNameEdit* FilenameEdit = nullptr;
    QToolButton* ReloadBtn = nullptr;
    QToolButton* RevertBtn = nullptr;
    QToolButton* SaveAsBtn = nullptr;
    QToolButton* OpenBtn = nullptr;
    QToolButton* PreviewBtn = nullptr;
    QToolButton* CompareBtn = nullptr;
    QToolBar* CompareBar = nullptr;
    QToolButton* PreviousChangeBtn = nullptr;
    QToolButton* NextChangeBtn = nullptr;
    QToolButton* FitBtn = nullptr;
    QToolButton* DifferencesBtn = nullptr;
    QWidget* LeftPanel = nullptr;
    QWidget* RightPanel = nullptr;
    TCaptionPanel* LeftCaptionPanel = nullptr;
    TCaptionPanel* RightCaptionPanel = nullptr;
    QTreeWidget* LeftList = nullptr;
    QTreeWidget* RightList = nullptr;
    QSplitter* PreviewSplitterBar = nullptr;
    QWidget* PreviewPanel = nullptr;
    QWidget* LeftPreviewPanel = nullptr;
    QWidget* RightPreviewPanel = nullptr;

signals:
    // A diff is shown, with both its sides.
    void DiffShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // An entry as the selection handling remembers it: which item, of which load.
    struct TEntryRef {
        const QTreeWidgetItem* Item = nullptr;
        quint64 Load = 0;
        bool operator==(const TEntryRef&) const = default;
    };

    void CreateTopPanel(QWidget* parent);
    QWidget* CreateToolbars(QWidget* parent);
    QWidget* CreateListPanel(QWidget* parent, bool left);
    QWidget* CreatePreviewPanel(QWidget* parent, bool left);
    QTreeWidget* CreateList(QWidget* parent, const QString& name, const QString& accessibleName);
    void FillList(QTreeWidget* list);
    void ClearLists();
    void LeftListSelectItem(QTreeWidget* sender, QTreeWidgetItem* item, bool selected);
    void ListSelectionChanged(QTreeWidget* list, const QItemSelection& selected,
                              const QItemSelection& deselected);
    void LeftListEnter();
    void RightListEnter();
    void ListEnter(QTreeWidget* list, TCaptionPanel* active, TCaptionPanel* inactive);
    void FilenameEditChange();
    void FormResize();
    void ShellOpen(const QString& path);
    std::string EntryPath(const QTreeWidgetItem& item) const;
    void PlacePreview(QWidget* frame, int side);
    void ShowNoPreview(const std::string& file, bool isRevision, int side);
    void CatchUpPreviews();
    QString CaptionOf(int side) const;
    // A list's selected entry that has content to show, or none.
    QTreeWidgetItem* ShownItem(int side) const;
    // Shows what a side's list has selected: with Compare on and text on both sides
    // their diff, else the side's own preview (and the other side's again once a
    // diff goes).
    void ShowSide(int side);
    void ShowSelected(int side);
    bool StartDiffIfTexts();
    void ShowDiff(quint64 job, TAlignedDiff& diff, bool cut);
    void EndDiff();
    // Each caption names its side's entry, followed by the summary on both sides or on
    // the right one only.
    void ShowCaptions(const QString& summary = {}, bool rightOnly = false);
    void UpdateCompareButtons();
    // With Compare on and pictures on both sides: one scroll position, Fit, and what
    // differs.
    void ComparePictures();
    void RestoreSettings();
    void SaveSettings();

    TSettingsStore& FSettings;
    std::unique_ptr<TFormStorage> FFormStorage;
    TDateTimeText FTexts;
    THistory FHistory;
    THistoryActions FActions;
    std::array<TEntryRef, 2> FLastSelected{};
    std::array<QPointer<QWidget>, 2> PreviewFrames;
    std::array<QStackedLayout*, 2> FPreviewPages{};
    // A side whose selection changed while the preview was off.
    std::array<bool, 2> FPreviewBehind{};
    quint64 FLoad = 0;
    bool FFilling = false;
    void Watch(const QString& path);
    // What each entry is beside the working copy: its size and whether its bytes are
    // the working copy's, found off the main thread and then shown in the lists.
    void MarkEntries();
    void ShowMarks(quint64 load, const std::vector<TEntryMark>& marks);
    std::jthread FMarker;

    QPointer<TDiffFrame> FDiff;
    // Set from starting a comparison until it is ended; a diff may still be made.
    bool FDiffMode = false;
    // The latest comparison; an older one that sees a newer number stops.
    std::atomic<quint64> FDiffJob{0};
    QThreadPool FDiffPool;
    QTimer* FComparingTimer = nullptr;

    QFileSystemWatcher* FWatcher = nullptr;
    QTimer* FReloadTimer = nullptr;
    bool FRestored = false;
    bool FSettingsSaved = false;
};

} // namespace view
} // namespace tarnel
