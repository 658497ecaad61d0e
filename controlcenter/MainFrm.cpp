#include "MainFrm.h"

#include "Application.h"
#include "FolderItem.h"
#include "InstallPath.h"
#include "Notificator.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTreeWidget>

namespace tarnel {

TMainForm::TMainForm(TSettingsStore& settings, QWidget* parent)
    : QMainWindow(parent), FSettings(settings) {
    setWindowTitle(QStringLiteral("Tarnel Control Center"));
    resize(501, 436);
    FoldersList = new QTreeWidget(this);
    FoldersList->setObjectName(QStringLiteral("FoldersList"));
    FoldersList->setAccessibleName(QStringLiteral("Controlled folders"));
    FoldersList->setHeaderLabels({QStringLiteral("Folder")});
    FoldersList->header()->setStretchLastSection(true);
    FoldersList->setRootIsDecorated(false);
    FoldersList->setSelectionMode(QAbstractItemView::SingleSelection);
    FoldersList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FoldersList->setSortingEnabled(true);
    FoldersList->sortByColumn(0, Qt::AscendingOrder);
    setCentralWidget(FoldersList);
    TntFormCreate();
}

TMainForm::~TMainForm() {
    TntFormDestroy();
}

QString TMainForm::FoldersFileName() {
    return GetDataFolder() + QStringLiteral("folders.dat");
}

void TMainForm::TntFormCreate() {
    // A failing step is reported and the rest still runs: the window needs its watcher.
    TApplication::Guarded(
        [this] { RegisterInstallPath(FSettings, QCoreApplication::applicationFilePath()); });
    TApplication::Guarded([this] { LoadFolders(); });
    FNotificator = std::make_unique<TNotificator>();
    TApplication::Guarded([this] { ApplyFolders(); });
    TApplication::Guarded([this] { FNotificator->SetActive(true); });
}

void TMainForm::TntFormDestroy() {
    FNotificator.reset();
}

void TMainForm::TntFormCloseQuery(bool& CanClose) {
    CanClose = true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    TntFormCloseQuery(canClose);
    event->setAccepted(canClose);
}

TFolderItem* TMainForm::AddFolderItem(const TFolderEntry& entry) {
    auto item = std::make_unique<TFolderItem>(entry);
    FoldersList->addTopLevelItem(item.get());
    return item.release();
}

void TMainForm::LoadFolders() {
    FoldersList->clear();
    for (const TFolderEntry& entry : ReadFoldersFile(FoldersFileName()))
        AddFolderItem(entry);
}

std::vector<TFolderEntry> TMainForm::FolderEntries() const {
    std::vector<TFolderEntry> entries;
    for (int i = 0; i < FoldersList->topLevelItemCount(); ++i)
        entries.push_back(static_cast<const TFolderItem*>(FoldersList->topLevelItem(i))->Entry());
    return entries;
}

void TMainForm::SaveFolders() {
    WriteFoldersFile(FoldersFileName(), FolderEntries());
}

void TMainForm::ApplyFolders() {
    std::vector<std::string> folders;
    for (const TFolderEntry& entry : FolderEntries())
        if (entry.Controlled())
            folders.push_back(entry.Path.toStdString());
    FNotificator->SetFolders(folders);
}

void TMainForm::WMRestore() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

} // namespace tarnel
