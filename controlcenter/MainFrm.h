#pragma once

#include "capture/FolderStore.h"
#include "capture/Notificator.h"
#include "service/CaptureHost.h"
#include "service/ServiceLink.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class QAction;
class QFileSystemWatcher;
class QMenu;
class QTimer;
class QToolButton;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarnel {

class TAutostart;
class TFolderDialog;
class TFolderItem;
class TFormStorage;
class TSettingsStore;
class TTrayIcon;
class TUsageScanner;

// The Control Center's window: the list of controlled folders with its commands,
// the tray icon that shows activity, and the stored window placement.
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(TSettingsStore& settings, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Fills the list from folders.dat; a missing or unreadable file gives an empty list.
    void LoadFolders();
    // Writes the whole list to folders.dat; errors pass on to the caller.
    void SaveFolders();
    // Hands the controlled folders, in list order, to the watcher.
    void ApplyFolders();

    std::vector<TFolderEntry> FolderEntries() const;
    // The window's own watch; none while the capture service watches or while another
    // window of the user does.
    TNotificator* Notificator() const { return FHost ? FHost->Notificator() : nullptr; }
    // Whether the capture service watches, and the window shows what it tells.
    bool ServiceMode() const;
    // Whether another window of the user watches, and this one waits for it.
    bool WaitsForWatch() const { return FHost && FHost->Waiting(); }
    TTrayIcon& TrayIcon() const { return *FTrayIcon; }
    static QString FoldersFileName();

    // Whether the window is to be shown at start (the -show switch, or no tray).
    bool ShowAtStartup() const { return FShowMainForm; }

    // A later start of the program asked us to show the window.
    void WMRestore();

    QTreeWidget* FoldersList = nullptr;
    QLabel* EmptyListLbl = nullptr;
    // Says, while the capture service runs, that it watches and the window shows it.
    QLabel* ServiceLbl = nullptr;
    QToolButton* AddBtn = nullptr;
    QToolButton* EditBtn = nullptr;
    QToolButton* DeleteBtn = nullptr;
    QToolButton* ControlBtn = nullptr;
    QToolButton* ShowBtn = nullptr;
    QAction* AddMnu = nullptr;
    QAction* EditMnu = nullptr;
    QAction* DeleteMnu = nullptr;
    QAction* ControlMnu = nullptr;
    QAction* ShowMnu = nullptr;
    QAction* ShowHistoryMnu = nullptr;
    QAction* BrowseBackMnu = nullptr;
    QAction* DeletedFilesMnu = nullptr;
    QAction* FolderSettingsMnu = nullptr;
    QAction* LoadAtStartupMnu = nullptr;
    QAction* MinimizeMnu = nullptr;
    QAction* ExitMnu = nullptr;
    QAction* HelpMnu = nullptr;
    QAction* AboutMnu = nullptr;
    QMenu* TrayPopup = nullptr;
    QMenu* FolderPopup = nullptr;
    QTimer* TrayTimer = nullptr;
    // Runs while a capture does, to tell its progress in the tray's tooltip.
    QTimer* ProgressTimer = nullptr;

    // The commands, as the buttons, menus and keys run them.
    void AddBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();
    void ControlBtnClick();
    void ControlMnuClick();
    void ShowBtnClick();
    void ShowHistoryMnuClick();
    void BrowseBackMnuClick();
    void DeletedFilesMnuClick();
    void FolderSettingsMnuClick();
    void LoadAtStartupMnuClick();
    void MinimizeMnuClick();
    void ExitMnuClick();
    void HelpMnuClick();
    void AboutMnuClick();
    void TrayIconClick();
    void ShowActivity();
    void TrayTimerTimer();
    void CaptureEnded();
    void ProgressTimerTimer();
    // Counts the figures of the folders captured since the last count again.
    void RecountTimerTimer();
    static constexpr int KRecountDelayMs = 30000;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateToolBar();
    void CreateMenus();
    void CreateFoldersList();
    void CreateEmptyListHint();
    void CreateTray();
    void TntFormCreate();
    void TntFormDestroy();
    void StartupStep(const std::function<void()>& step);
    void StartCapture();
    bool ConnectService();
    void StartOwnWatch();
    void WatchForService();
    void ServiceGone();
    void ShowServiceState();
    void UpdateServiceLabel();
    void CaptureEvent(const TCaptureEvent& event);
    void OwnWatchStarted();
    void ShowWalkIntervals();
    std::vector<TNotificator::TProgress> RunningCaptures() const;
    bool CaptureBusy() const;
    void FolderCaptured(const std::string& folder, const THistoryAmount& saved);
    void FoldersMissing(const TNotificator::TMissingNews& news);
    void FolderWatchFailed(const std::string& folder, const std::string& text);
    void FolderCaptureFailed(const std::string& folder, const std::string& text);
    void TellStateOnce(const std::string& folder, const std::string& text);
    void FolderRealPath(const std::string& folder, const std::string& real);
    void ReportLater(const std::string& text);
    void TrayIconStartup(bool& ShowMainForm);
    void WMSysCommandClose();
    void CloseWithoutTray();
    QString IdleToolTip() const;
    void ShowProgress(const std::vector<TNotificator::TProgress>& captures);
    void FoldersListSelectItem();
    void FoldersListKeyDown(int key);
    bool FoldersListKeyPress(int key);
    void FoldersListDblClick();
    void HideToTray();
    void SaveAndApply();
    void SavePlacement();
    TFolderItem* SelectedItem() const;
    std::vector<TFolderItem*> Items() const;
    std::vector<QAction*> SelectionActions() const;
    void ShowWatchError(const std::string& folder, const std::string& text);
    TFolderItem* FindItem(const QByteArray& path) const;
    void UpdateItemsQuietly(const std::function<void()>& change);
    mutable QHash<QByteArray, TFolderItem*> FItemIndex;
    TFolderItem* AddFolderItem(const TFolderEntry& entry);
    void TrashHistoryOf(const QByteArray& path);
    bool ConfirmAddInside(const QByteArray& path);
    void MeasureUsage(const std::vector<TFolderItem*>& items);

    TSettingsStore& FSettings;
    // Who captures for the window: its own host, or the service's client (one of the
    // two views below, the other none).
    std::unique_ptr<TCaptureSource> FCapture;
    TCaptureHost* FHost = nullptr;
    TServiceClient* FService = nullptr;
    std::unique_ptr<QFileSystemWatcher> FServiceWatcher;
    bool FStillRunningTold = false;
    QDateTime FLastRevision;                // when a capture last saved a revision
    std::vector<QByteArray> FShownProgress; // the folders whose State tells a capture
    std::unique_ptr<TFolderDialog> BrowseForFolderDialog;
    std::unique_ptr<TFormStorage> FFormStorage;
    std::unique_ptr<TAutostart> FAutostart;
    TTrayIcon* FTrayIcon = nullptr;
    TUsageScanner* FUsageScanner = nullptr;
    bool FShowMainForm = false;
    bool FExiting = false;
    bool FPlacementSaved = false;
    // Folders added to the list, measured once their first capture is done.
    std::vector<QByteArray> FMeasureAfterCapture;
    // Folders captured since their figures were last counted: a capture adds what it
    // saved at once, but what its clean-up removed, or a restore added, only a new
    // count tells. Counted again a while after their first capture.
    std::set<QByteArray> FRecount;
    std::set<std::string> FToldStates; // the folders' states the tray told, with their texts
    QTimer* FRecountTimer = nullptr;
};

} // namespace tarnel
