#pragma once

#include "history/HistoryActions.h"
#include "history/HistoryLoad.h"

#include <QMainWindow>

#include <memory>
#include <string>

class QAction;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarnel {

class TCaptionPanel;
class TMomentMount;
class TDiffFrame;
class TFileNameEdit;
class TFormStorage;
class TSettingsStore;

namespace view {

class TCompareMode;
class THistoryLists;
class TPreviewArea;
class TVersionFilter;

// Tests the first argument; shows the reason and returns false when the window may
// not open (no such file, or a file without history).
bool CheckCommandLine(const QString& argument);
// The program's arguments: the path (a file, or a folder to browse back in time), and
// whether a folder's deleted files are asked for (--deleted). "--" ends the switches;
// before it, the first other argument that starts with "-" is an unknown option.
struct TCommandLine {
    QString Path;
    bool Deleted = false;
    QString Unknown;
};
TCommandLine ReadCommandLine(const QStringList& arguments);
// The program once its information switches are answered: 1 when the file named
// cannot be shown (after saying why), else what the window's event loop ends with.
int RunHistoryView(TSettingsStore& settings, const QStringList& arguments);

// The History View's window: one file's working copy and revisions in two lists,
// the actions on the selected entry, and the preview under each list. The lists, the
// previews and the compare mode are parts of their own; the window lays them out,
// holds the commands and keeps the settings.
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    TMainForm(TSettingsStore& settings, const QStringList& arguments, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Fills both lists with the history of the file at path.
    void LoadHistory(const QString& path);
    // Compares two entries of the history shown (by their paths), the older on the left.
    void ShowComparison(const std::string& older, const std::string& newer);
    // The entry the actions work on: LeftList's while it has the focus, else RightList's.
    QTreeWidgetItem* SelectedItem() const;
    // Put the selected entry's moment (as the command line reads it back) or its path
    // on the clipboard.
    QAction* CopyTimeAct = nullptr;
    QAction* CopyPathAct = nullptr;
    QStringList TempFiles() const;

    // Selects the first place a side's text preview holds the filter's text.
    void MarkFilterText(int side);
    void HidePreview(int side);
    QWidget* PreviewFrame(int side) const;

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
    QString SaveAsSuggestion(const THistoryEntry& entry) const;
    // Keeps the selected entry for ever with a note (the working copy through a
    // revision of its content), changes the note, or stops keeping it.
    void PinBtnClick();
    // Mounts the file's folder as it was at the selected entry's moment and opens it in
    // the file manager; the mount goes with the window.
    void OpenMomentActClick();
    QAction* OpenMomentAct = nullptr;
    void OpenBtnClick();
    void ReloadBtnClick();
    void PreviewBtnClick();
    void CompareBtnClick();
    // The aligned diff both sides show while Compare is on and both entries are text;
    // none while it is being made.
    TDiffFrame* Diff() const;

    QWidget* ListsPanel = nullptr;
    // Above the lists: only the versions whose text contains what is typed.
    QLineEdit* SearchEdit = nullptr;
    QWidget* TopPanel = nullptr;
    TFileNameEdit* FilenameEdit = nullptr;
    QToolButton* ReloadBtn = nullptr;
    QToolButton* RevertBtn = nullptr;
    QToolButton* SaveAsBtn = nullptr;
    QToolButton* PinBtn = nullptr;
    QAction* PinAct = nullptr;
    QToolButton* OpenBtn = nullptr;
    QToolButton* PreviewBtn = nullptr;
    QToolButton* CompareBtn = nullptr;
    QToolBar* CompareBar = nullptr;
    QToolButton* PreviousChangeBtn = nullptr;
    QToolButton* NextChangeBtn = nullptr;
    QLabel* ChangeCounterLbl = nullptr;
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
    void CreateParts();
    static QKeySequence RevertKey();
    void CreateTopPanel(QWidget* parent);
    QWidget* CreateToolbars(QWidget* parent);
    QToolBar* CreateCompareBar(QWidget* parent);
    void CreateShortcuts();
    void CreateCopyActions();
    void CopyEntry(bool path);
    void ListChoose(int side, QTreeWidgetItem* item, bool active);
    void FilenameEditChange();
    void FormResize();
    void ShellOpen(const QString& path);
    std::string EntryPath(const QTreeWidgetItem& item) const;
    void Watch(const QString& path);
    void RestoreSettings();
    void SaveSettings();

    TSettingsStore& FSettings;
    std::unique_ptr<TFormStorage> FFormStorage;
    TDateTimeText FTexts;
    THistoryActions FActions;
    THistoryLists* FLists = nullptr;
    TPreviewArea* FPreviews = nullptr;
    TCompareMode* FCompare = nullptr;
    TVersionFilter* FFilter = nullptr;
    QFileSystemWatcher* FWatcher = nullptr;
    std::vector<std::unique_ptr<TMomentMount>> FMounts;
    bool FMountable = false;
    QTimer* FReloadTimer = nullptr;
    bool FRestored = false;
    bool FSettingsSaved = false;
};

} // namespace view
} // namespace tarnel
