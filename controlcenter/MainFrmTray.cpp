// The window's part in the notification area: the tray icon and its menu, the busy
// picture while captures run, what the tooltip tells, and closing the window with no
// notification area.
#include "controlcenter/MainFrm.h"

#include "capture/Notificator.h"
#include "controlcenter/Config.h"
#include "controlcenter/FolderItem.h"
#include "controlcenter/InstallPath.h"
#include "platform/Settings.h"
#include "platform/SizeText.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/TrayIcon.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QTimer>

namespace tarnel {

namespace {

std::vector<QPixmap> TraySizes(const QString& name) {
    std::vector<QPixmap> sizes;
    for (int size : {16, 22, 24, 32, 48, 64})
        sizes.push_back(RenderPicture(name, size));
    return sizes;
}

} // namespace

void TMainForm::CreateTray() {
    FTrayIcon = new TTrayIcon(this);
    FTrayIcon->SetPictures(
        {TraySizes(QStringLiteral("tray-idle")), TraySizes(QStringLiteral("tray-busy"))});
    FTrayIcon->SetPictureIndex(0);
    FTrayIcon->SetToolTip(QStringLiteral("Tarnel"));
    TrayPopup = new QMenu(this);
    QAction* showItem = TrayPopup->addAction(tr("&Show Tarnel Control Center"));
    QFont bold = showItem->font();
    bold.setBold(true);
    showItem->setFont(bold);
    TrayPopup->setDefaultAction(showItem);
    connect(showItem, &QAction::triggered, this, &TMainForm::TrayIconClick);
    TrayPopup->addAction(ShowHistoryMnu);
    TrayPopup->addAction(BrowseBackMnu);
    TrayPopup->addAction(DeletedFilesMnu);
    TrayPopup->addSeparator();
    connect(TrayPopup->addAction(tr("E&xit")), &QAction::triggered, this, &TMainForm::ExitMnuClick);
    FTrayIcon->SetMenu(TrayPopup);
    connect(FTrayIcon, &TTrayIcon::Click, this, &TMainForm::TrayIconClick);
    connect(FTrayIcon, &TTrayIcon::DoubleClick, this, &TMainForm::TrayIconClick);
    FTrayIcon->Show();

    TrayTimer = new QTimer(this);
    TrayTimer->setInterval(3000);
    connect(TrayTimer, &QTimer::timeout, this, &TMainForm::TrayTimerTimer);
    TrayTimer->start();
    ProgressTimer = new QTimer(this);
    ProgressTimer->setInterval(1000);
    connect(ProgressTimer, &QTimer::timeout, this, &TMainForm::ProgressTimerTimer);
    TrayIconStartup(FShowMainForm);
}

void TMainForm::TrayIconStartup(bool& ShowMainForm) {
    // Without a notification area the window is the only way to reach the program.
    ShowMainForm = HasShowSwitch(QCoreApplication::arguments()) || !TTrayIcon::Available();
}

void TMainForm::WMSysCommandClose() {
    if (!TTrayIcon::Available()) {
        CloseWithoutTray();
        return;
    }
    // Said once a session: by the second time the user knows.
    if (!std::exchange(FStillRunningTold, true))
        FTrayIcon->ShowBalloon(QStringLiteral("Tarnel"),
                               tr("Tarnel is still running. Click this icon to show the window "
                                  "again; right-click it and choose \"Exit\" to stop "
                                  "controlling files and quit."),
                               QSystemTrayIcon::Information, 10000);
    HideToTray();
}

// With no notification area a hidden window leaves no trace of the program, so the
// user chooses: keep saving revisions out of sight, or quit.
void TMainForm::CloseWithoutTray() {
    QString choice = FSettings.ReadOr(TSettingsRoot::User, config::KCloseWithoutTray);
    if (choice.isEmpty()) {
        const TMessageBox::TQuestion question{
            QStringLiteral("Tarnel"),
            tr("This desktop has no notification area for Tarnel's icon.\n\nKeep saving "
               "revisions in the background? Starting Tarnel again shows this window."),
            {{QMessageBox::Yes, tr("&Keep Running")}, {QMessageBox::No, tr("&Quit")}},
            tr("&Do not ask again")};
        bool remember = false;
        const QMessageBox::StandardButton answer = TMessageBox::Ask(
            this, question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
            QMessageBox::Yes, remember);
        if (answer == QMessageBox::Cancel)
            return;
        choice = answer == QMessageBox::Yes ? QStringLiteral("keep") : QStringLiteral("quit");
        if (remember)
            TApplication::Guarded(
                [&] { FSettings.Write(TSettingsRoot::User, config::KCloseWithoutTray, choice); });
    }
    if (choice == QLatin1String("quit"))
        QTimer::singleShot(0, this, &TMainForm::ExitMnuClick); // once this close has ended
    else
        hide();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimised, the window lives in the tray only.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TTrayIcon::Available())
        QTimer::singleShot(0, this, &TMainForm::HideToTray);
}

void TMainForm::HideToTray() {
    hide();
}

void TMainForm::TrayIconClick() {
    WMRestore();
}

void TMainForm::WMRestore() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TMainForm::ShowActivity() {
    FTrayIcon->SetPictureIndex(1);
    ProgressTimer->start();
    // A running timer is not restarted: the idle picture returns 3 s after the first.
    if (!TrayTimer->isActive())
        TrayTimer->start();
}

// Three seconds after the first capture the picture goes idle, unless a capture still
// runs or waits: then it goes three seconds after the captures have ended.
void TMainForm::TrayTimerTimer() {
    TrayTimer->stop();
    if (CaptureBusy())
        return;
    FTrayIcon->SetPictureIndex(0);
}

void TMainForm::CaptureEnded() {
    if (FTrayIcon->PictureIndex() == 1 && !TrayTimer->isActive())
        TrayTimer->start();
}

namespace {

// "1,204 of 4,003 files, 820 MB copied": how far a capture got. The bytes are told
// once they are many, so a few large files show their progress too.
QString CountText(const TNotificator::TProgress& running) {
    constexpr std::uint64_t KTellBytes = 10'000'000;
    const QString files =
        running.Total >= running.Checked && running.Total > 0
            ? TMainForm::tr("%1 of %Ln file(s)", nullptr, static_cast<int>(running.Total))
                  .arg(QLocale().toString(static_cast<qulonglong>(running.Checked)))
            : TMainForm::tr("%Ln file(s)", nullptr, static_cast<int>(running.Checked));
    if (running.Copied < KTellBytes)
        return files;
    return TMainForm::tr("%1, %2 copied").arg(files, SizeText(running.Copied));
}

} // namespace

// A capture that takes a while says how far it got in its folder's State at once, and
// in the tooltip after three seconds.
void TMainForm::ProgressTimerTimer() {
    const std::vector<TNotificator::TProgress> captures = RunningCaptures();
    if (captures.empty())
        ProgressTimer->stop();
    ShowProgress(captures);
    const auto now = std::chrono::steady_clock::now();
    const bool telling =
        !captures.empty() && now - captures.front().Since > std::chrono::seconds(3);
    FTrayIcon->SetToolTip(telling ? tr("Tarnel - saving revisions in %1 (%2)")
                                        .arg(QFile::decodeName(captures.front().Folder.c_str()),
                                             CountText(captures.front()))
                                  : IdleToolTip());
}

// Each folder being captured says so in its State; the others say how they are watched.
void TMainForm::ShowProgress(const std::vector<TNotificator::TProgress>& captures) {
    QHash<QByteArray, QString> progress;
    for (const TNotificator::TProgress& running : captures)
        progress.insert(QByteArray::fromStdString(running.Folder),
                        tr("Saving... %1").arg(CountText(running)));
    UpdateItemsQuietly([&] {
        for (const QByteArray& path : std::exchange(FShownProgress, {}))
            if (TFolderItem* item = FindItem(path); item != nullptr && !progress.contains(path))
                item->SetProgress({});
        for (auto it = progress.cbegin(); it != progress.cend(); ++it)
            if (TFolderItem* item = FindItem(it.key())) {
                item->SetProgress(it.value());
                FShownProgress.push_back(it.key());
            }
    });
}

// What is watched, and when the last revision was saved.
QString TMainForm::IdleToolTip() const {
    int watched = 0;
    for (const TFolderItem* item : Items())
        watched += item->Entry().Controlled() ? 1 : 0;
    const QString folders =
        ServiceMode() ? tr("Tarnel: %n folder(s) watched by the capture service", nullptr, watched)
                      : tr("Tarnel: %n folder(s) watched", nullptr, watched);
    if (!FLastRevision.isValid())
        return folders;
    return tr("%1, last revision %2")
        .arg(folders, QLocale().toString(FLastRevision.time(), QLocale::ShortFormat));
}

} // namespace tarnel
