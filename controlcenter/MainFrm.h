#pragma once

#include "FolderStore.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class QTreeWidget;

namespace tarnel {

class TFolderItem;
class TNotificator;
class TSettingsStore;

// The Control Center's window: the list of controlled folders, kept in folders.dat
// and handed to the watcher.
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
    TNotificator& Notificator() const { return *FNotificator; }
    static QString FoldersFileName();

    // A later start of the program asked us to show the window.
    void WMRestore();

    QTreeWidget* FoldersList = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void TntFormCreate();
    void TntFormDestroy();
    void TntFormCloseQuery(bool& CanClose);
    TFolderItem* AddFolderItem(const TFolderEntry& entry);

    TSettingsStore& FSettings;
    std::unique_ptr<TNotificator> FNotificator;
};

} // namespace tarnel
