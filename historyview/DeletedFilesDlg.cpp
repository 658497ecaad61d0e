/*
 * Builds a list of names and times in a modal dialog and turns the user's choice into a row
 * number. Choose first asks the seam that its two static helpers fill: while that intercepts, the
 * queued answer is returned and no dialog is built. Otherwise the dialog runs, and the current row
 * is reported only if it was accepted.
 */
#include "historyview/DeletedFilesDlg.h"

#include "platform/gui/AnswerSeam.h"
#include "platform/gui/Pictures.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarnel {

namespace {

// Built on first use and shared by the static methods, so an answer pushed in one call is there
// for a later Choose.
TAnswerSeam<std::optional<int>>& Seam() {
    static TAnswerSeam<std::optional<int>> seam;
    return seam;
}

} // namespace

TDeletedFilesDlg::TDeletedFilesDlg(const QString& folder, const QStringList& names,
                                   const QStringList& lastSeen, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Deleted Files"));
    resize(480, 320);
    auto* layout = new QVBoxLayout(this);
    auto* label =
        new QLabel(tr("Files deleted from %1 that have saved revisions:").arg(folder), this);
    label->setWordWrap(true);
    DeletedList = new QTreeWidget(this);
    DeletedList->setObjectName(QStringLiteral("DeletedList"));
    DeletedList->setAccessibleName(tr("Deleted files"));
    DeletedList->setHeaderLabels({tr("Name"), tr("Last seen")});
    DeletedList->setRootIsDecorated(false);
    DeletedList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    label->setBuddy(DeletedList);
    static const QIcon picture = Picture(QStringLiteral("deleted"));
    // A missing time leaves its cell empty, since value() gives an empty string past the end of
    // lastSeen.
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto* item = new QTreeWidgetItem(DeletedList, {names[i], lastSeen.value(i)});
        item->setIcon(0, picture);
    }
    DeletedList->setCurrentItem(DeletedList->topLevelItem(0));
    Buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(DeletedList, &QTreeWidget::itemActivated, this, &QDialog::accept);
    layout->addWidget(label);
    layout->addWidget(DeletedList, 1);
    layout->addWidget(Buttons);
}

std::optional<int> TDeletedFilesDlg::Choose(QWidget* parent, const QString& folder,
                                            const QStringList& names, const QStringList& lastSeen) {
    // With no answer queued, the result is the same as for a cancelled dialog.
    if (Seam().Intercepting())
        return Seam().Take().value_or(std::nullopt);
    TDeletedFilesDlg dialog(folder, names, lastSeen, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.DeletedList->currentItem() == nullptr)
        return std::nullopt;
    // The list is never sorted, so row 2 is names[2] in the caller's list.
    return dialog.DeletedList->indexOfTopLevelItem(dialog.DeletedList->currentItem());
}

void TDeletedFilesDlg::SetNextAnswer(std::optional<int> row) {
    Seam().Push(row);
}

void TDeletedFilesDlg::Intercept(bool on) {
    Seam().Intercept(on);
}

} // namespace tarnel
