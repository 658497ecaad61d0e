// Putting a folder back as it was at the moment shown: the plan, the restore off
// the window's thread, and its undo.
#include "historyview/FolderTimeFrm.h"

#include "history/MomentMount.h"

#include "historyview/FolderTimeModel.h"
#include "historyview/MomentTime.h"
#include "platform/Path.h"
#include "platform/PathText.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageBox.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace tarnel::view {

// The plan in words, and the user's yes; remove tells whether the files added since
// go too.
bool TFolderTimeForm::AskPlan(const TRestorePlan& plan, const QString& what, bool offerRemove,
                              bool& remove) {
    const int putBack = static_cast<int>(plan.PutBack.size());
    const int bringBack = static_cast<int>(plan.BringBack.size());
    const int added = static_cast<int>(plan.Added.size());
    remove = false;
    if (putBack == 0 && bringBack == 0 && (added == 0 || !offerRemove)) {
        TMessageBox::Show(this, QMessageBox::Information, windowTitle(),
                          tr("Nothing to restore: the files are as they were at %1.")
                              .arg(MomentText(plan.Moment)),
                          QMessageBox::Ok);
        return false;
    }
    QString text = what + QStringLiteral("\n\n") +
                   tr("%n file(s) put back as they were", nullptr, putBack) + QLatin1Char('\n') +
                   tr("%n deleted file(s) brought back", nullptr, bringBack);
    if (added > 0)
        text += QLatin1Char('\n') + tr("%n file(s) added since", nullptr, added);
    text += QStringLiteral("\n\n") +
            tr("Every content replaced is kept as a revision first, so this can be undone.");
    TMessageBox::TQuestion question;
    question.Title = windowTitle();
    question.Text = text;
    question.Captions = {{QMessageBox::Yes, tr("&Restore")}};
    if (offerRemove && added > 0)
        question.CheckText = tr("Also remove the files added since (their content stays in "
                                "their revisions)");
    bool checked = false;
    const bool yes = TMessageBox::Ask(this, question, QMessageBox::Yes | QMessageBox::Cancel,
                                      QMessageBox::Cancel, checked) == QMessageBox::Yes;
    remove = checked && offerRemove;
    return yes;
}

void TFolderTimeForm::RestoreFolderBtnClick() {
    if (FTimeline == nullptr || FRestoring)
        return;
    const TRestorePlan plan = PlanRestore(*FTimeline, FModel->Moment());
    bool remove = false;
    if (!AskPlan(
            plan,
            tr("Restore \"%1\" as it was at %2?").arg(PathToText(FFolder), MomentText(plan.Moment)),
            true, remove))
        return;
    StartRestore(plan, remove);
}

void TFolderTimeForm::StartRestore(const TRestorePlan& plan, bool removeAdded) {
    const int count = static_cast<int>(plan.PutBack.size() + plan.BringBack.size());
    // Added files saved again while it runs stay, and the summary says so.
    auto stayed = std::make_shared<std::vector<std::string>>();
    RunRestore(
        [timeline = FTimeline, plan, removeAdded, stayed](const TRestoreProgress& progress) {
            return std::optional(
                RestoreInPlace(*timeline, plan, removeAdded, progress, stayed.get()));
        },
        [this, count, moment = plan.Moment, stayed](std::optional<TMoment> undo) {
            QString text = tr("%n file(s) restored as they were at %1.", nullptr, count)
                               .arg(MomentText(moment));
            if (!stayed->empty())
                text += QLatin1Char(' ') +
                        tr("%n added file(s) stay: saved again while the restore ran.", nullptr,
                           static_cast<int>(stayed->size()));
            RestoreDone(text, undo);
        });
}

void TFolderTimeForm::RestoreSelectedBtnClick() {
    if (FTimeline == nullptr || FRestoring)
        return;
    const std::vector<std::string> selected = SelectedPaths();
    const TRestorePlan plan = RestrictPlan(PlanRestore(*FTimeline, FModel->Moment()), selected);
    const int items = static_cast<int>(selected.size());
    bool remove = false;
    if (!AskPlan(plan,
                 tr("Restore the %n selected item(s) as they were at %1?", nullptr, items)
                     .arg(MomentText(plan.Moment)),
                 false, remove))
        return;
    StartRestore(plan, false);
}

void TFolderTimeForm::SaveCopyBtnClick() {
    if (FTimeline == nullptr || FRestoring)
        return;
    const TMoment moment = FModel->Moment();
    const std::optional<QString> chosen = TFileDialog::ChooseFolder(
        this, tr("Save a copy as it was"), PathToText(std::string(FolderOf(FFolder))));
    if (!chosen)
        return;
    // Into the folder chosen when it is empty, else into a new folder in it.
    const auto holdsSomething = [](const QString& folder) {
        return QDir(folder).exists() &&
               !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                     QDir::System);
    };
    QString target = *chosen;
    if (holdsSomething(target))
        target = QDir(target).filePath(
            tr("%1 as it was at %2")
                .arg(PathToText(std::string(FileNameOf(FFolder))),
                     DateTimeOf(moment).toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))));
    if (holdsSomething(target)) {
        TMessageBox::Show(this, QMessageBox::Critical, windowTitle(),
                          tr("\"%1\" is not empty.").arg(target), QMessageBox::Ok);
        return;
    }
    RunRestore(
        [timeline = FTimeline, moment,
         path = QFile::encodeName(target).toStdString()](const TRestoreProgress& progress) {
            RestoreTo(*timeline, moment, path, progress);
            return std::optional<TMoment>();
        },
        [this, target, moment](std::optional<TMoment>) {
            RestoreDone(tr("The folder as it was at %1 is in %2.").arg(MomentText(moment), target),
                        std::nullopt);
        });
}

void TFolderTimeForm::UndoBtnClick() {
    if (!FUndoMoment || FRestoring)
        return;
    const TMoment moment = *FUndoMoment;
    FUndoMoment.reset();
    // From the history as it is now, which holds what the restore replaced.
    RunRestore(
        [folder = FFolder, moment](const TRestoreProgress& progress) {
            const TFolderTimeline timeline(folder);
            RestoreInPlace(timeline, PlanRestore(timeline, moment), true, progress);
            return std::optional<TMoment>();
        },
        [this](std::optional<TMoment>) {
            RestoreDone(tr("The restore is undone."), std::nullopt);
        });
}

void TFolderTimeForm::RunRestore(
    std::function<std::optional<TMoment>(const TRestoreProgress&)> restore,
    std::function<void(std::optional<TMoment>)> done) {
    FRestoring = true;
    UpdateButtons();
    RestoreProgress->setRange(0, 0);
    RestoreProgress->show();
    StatusLbl->setText(tr("Restoring..."));
    // A restore cut short is undone from just before it too.
    const TMoment before = LocalMoment(std::time(nullptr)) - 1;
    FPool.start([this, restore, done, before] {
        // How far it got, for a restore that stops.
        auto reached = std::make_shared<std::pair<std::size_t, std::size_t>>(0, 0);
        const TRestoreProgress progress = [this, reached](std::size_t count, std::size_t total) {
            *reached = {count, total};
            QMetaObject::invokeMethod(
                this,
                [this, count, total] {
                    RestoreProgress->setRange(0, static_cast<int>(total));
                    RestoreProgress->setValue(static_cast<int>(count));
                },
                Qt::QueuedConnection);
        };
        std::optional<TMoment> undo;
        QString error;
        try {
            undo = restore(progress);
        } catch (const std::exception& failure) {
            error = QString::fromStdString(failure.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, done, undo, error, before, reached] {
                FRestoring = false;
                RestoreProgress->hide();
                if (error.isEmpty()) {
                    done(undo);
                } else {
                    TMessageBox::Show(
                        this, QMessageBox::Critical, windowTitle(),
                        (reached->first == 0 ? tr("The restore stopped before it changed a file:")
                                             : tr("The restore stopped after %1 of %2 files:")
                                                   .arg(reached->first)
                                                   .arg(reached->second)) +
                            QLatin1Char('\n') + error + QStringLiteral("\n\n") +
                            tr("The files restored so far stay so; \"Undo the restore\" puts "
                               "the folder back as it was before."),
                        QMessageBox::Ok);
                    RestoreDone(tr("The restore stopped."), before);
                }
                Reload();
                emit Restored();
            },
            Qt::QueuedConnection);
    });
}

void TFolderTimeForm::RestoreDone(const QString& text, std::optional<TMoment> undo) {
    FUndoMoment = undo;
    StatusLbl->setText(text);
    UpdateButtons();
}

} // namespace tarnel::view
