#pragma once

#include "history/FolderRestore.h"
#include "history/FolderTimeline.h"
#include "history/HistoryActions.h"
#include "platform/Background.h"

#include <QMainWindow>
#include <QSet>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTreeView;

namespace tarnel {

class TMomentMount;

class TFormStorage;
class TSettingsStore;

namespace view {

class TFolderTimeModel;
class TPreviewArea;
class TTimelineBar;
class TVersionFilter;

// A folder as it was at any moment: the timeline of its revisions, the tree as it was
// at the chosen moment with what became of each file since, the selected file's
// version, and the restores: of the selection, of the whole folder, or as a copy
// elsewhere. Every restore shows its plan first and can be undone after.
class TFolderTimeForm : public QMainWindow {
    Q_OBJECT

public:
    TFolderTimeForm(TSettingsStore& settings, const QString& folder, QWidget* parent = nullptr);
    ~TFolderTimeForm() override;

    // Reads the folder's history again (off the main thread); Loaded once it is shown.
    void Reload();
    bool Loading() const { return FLoading; }
    // Busy while a restore runs; Restored when it has ended.
    bool Restoring() const { return FRestoring; }
    TFolderTimeModel* Model() const { return FModel; }
    // Shows the folder at a moment, as if chosen in the timeline.
    void ChooseMoment(TMoment moment);

    void CompareBtnClick();
    void RestoreSelectedBtnClick();
    void RestoreFolderBtnClick();
    void SaveCopyBtnClick();
    // Mounts the folder as it was at the moment shown and opens it in the file
    // manager; the mount goes with the window.
    void OpenMomentBtnClick();
    void UndoBtnClick();

    TTimelineBar* TimelineBar = nullptr;
    QDateTimeEdit* MomentEdit = nullptr;
    QCheckBox* ChangedOnlyChk = nullptr;
    QLineEdit* SearchEdit = nullptr;
    QLabel* SummaryLbl = nullptr;
    QTreeView* FilesTree = nullptr;
    QSplitter* PreviewSplitter = nullptr;
    QPushButton* CompareBtn = nullptr;
    QPushButton* RestoreSelectedBtn = nullptr;
    QPushButton* RestoreFolderBtn = nullptr;
    QPushButton* SaveCopyBtn = nullptr;
    QPushButton* OpenMomentBtn = nullptr;
    QProgressBar* RestoreProgress = nullptr;
    QLabel* StatusLbl = nullptr;
    QPushButton* UndoBtn = nullptr;

signals:
    void Loaded();
    void Restored();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateTop(QWidget* parent);
    void CreateMiddle(QWidget* parent);
    void CreateBottom(QWidget* parent);
    void ShowTimeline(std::shared_ptr<const TFolderTimeline> timeline);
    void MomentEditChange();
    void ShowMoment(TMoment moment);
    // The folders that were open opened again, and the same file current.
    void RestoreTree(const std::string& current);
    // Searches the versions of the moment that the filter has not read for its text.
    void SearchMoment();
    void FilterFound(const std::optional<std::set<int>>& found);
    void TreeSelectionChange();
    void ShowSummary();
    void UpdateButtons();
    std::vector<std::string> SelectedPaths() const;
    bool AskPlan(const TRestorePlan& plan, const QString& what, bool offerRemove, bool& remove);
    // Restores the folder by the plan, as asked.
    void StartRestore(const TRestorePlan& plan, bool removeAdded);
    // Runs a restore off the main thread with its progress shown; done gets the
    // moment to undo it, or nothing when it failed.
    void RunRestore(std::function<std::optional<TMoment>(const TRestoreProgress&)> restore,
                    std::function<void(std::optional<TMoment>)> done);
    void RestoreDone(const QString& text, std::optional<TMoment> undo);
    QString MomentText(TMoment moment) const;

    TSettingsStore& FSettings;
    std::unique_ptr<TFormStorage> FFormStorage;
    std::string FFolder;
    std::shared_ptr<const TFolderTimeline> FTimeline;
    THistoryActions FActions;
    TFolderTimeModel* FModel = nullptr;
    TPreviewArea* FPreviews = nullptr;
    bool FLoading = false;
    bool FRestoring = false;
    bool FHasHistory = false; // a revision anywhere in the folder's tree
    std::optional<TMoment> FUndoMoment;
    // The folders open in the tree, kept across moments.
    QSet<QByteArray> FExpanded;
    TVersionFilter* FFilter = nullptr;
    // Whether each version read holds the filter's text, and the versions now asked.
    std::unordered_map<const TFolderTimeline::TVersion*, bool> FKnown;
    std::vector<const TFolderTimeline::TVersion*> FAsked;
    std::vector<std::unique_ptr<TMomentMount>> FMounts;
    bool FMountable = false;
    QThreadPool FPool;          // the restores; waited for when the window goes
    TBackground FReading{this}; // the folder's history, read anew
};

} // namespace view
} // namespace tarnel
