#include "controlcenter/DeleteConfirmDlg.h"

#include "platform/SizeText.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include <deque>
#include <utility>

namespace tarnel {

namespace {

// Answers are pairs of result and tick, used oldest first. LastPath is set only when a queued
// answer is used; a dialog really shown leaves it alone.
struct TSeam {
    std::deque<std::pair<int, bool>> Answers;
    std::optional<QString> LastPath;
};

TSeam& Seam() {
    static TSeam seam;
    return seam;
}

} // namespace

TDeleteConfirmDlg::TDeleteConfirmDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Delete Confirmation"));
    // CustomizeWindowHint drops the default title bar hints, so the title and the close button
    // have to be named.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    imgIcon = new QLabel(this);
    imgIcon->setFixedSize(32, 32);
    lblText = new QLabel(this);
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblFolder = new QLabel(this);
    // A folder name that looks like markup is shown letter by letter.
    lblFolder->setTextFormat(Qt::PlainText);
    chkbxDelFolder = new QCheckBox(this);
    lblHistoryKept = new QLabel(this);
    lblHistoryKept->setWordWrap(true);
    lblHistoryKept->hide();
    btnYes = new QPushButton(tr("&Yes"), this);
    btnNo = new QPushButton(tr("&No"), this);
    for (QPushButton* button : {btnYes, btnNo}) {
        // Neither button is pressed by Enter unless it has the focus.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumSize(75, 25);
    }
    // A key reaches the focused control before the dialog, so the filter sits on each control that
    // can take the focus.
    for (QWidget* control : {static_cast<QWidget*>(chkbxDelFolder), static_cast<QWidget*>(btnYes),
                             static_cast<QWidget*>(btnNo)})
        control->installEventFilter(this);
    setTabOrder(chkbxDelFolder, btnYes);
    setTabOrder(btnYes, btnNo);
    connect(btnYes, &QPushButton::clicked, this, [this] { done(Yes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(No); });
    FormCreate();
    // Gives the box a text without figures until a folder's amount is known.
    SetAmount({});
}

void TDeleteConfirmDlg::FormCreate() {
    imgIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    // The design's margins; the layout grows with the desktop's font and never lets
    // the dialog be resized.
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(lblText);
    text->addWidget(lblFolder);
    text->addSpacing(4);
    text->addWidget(chkbxDelFolder);
    text->addWidget(lblHistoryKept);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(imgIcon, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnYes);
    buttons->addWidget(btnNo);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 14, 7);
    layout->setSpacing(15);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TDeleteConfirmDlg::SetAmount(const std::optional<THistoryAmount>& amount) {
    if (!amount) {
        chkbxDelFolder->setText(tr("&Move its history to the Trash"));
        return;
    }
    // The plural count is an int, so a larger number is capped: 3,000,000,000 revisions read as
    // 2,147,483,647 instead of wrapping below zero.
    const int revisions = static_cast<int>(std::min<std::uint64_t>(amount->Revisions, INT_MAX));
    chkbxDelFolder->setText(
        tr("&Move its history (%n revision(s), %1) to the Trash", nullptr, revisions)
            .arg(SizeText(amount->Bytes)));
}

// The text column is as wide as the design's, or as the box needs at the desktop's
// font; the folder's name is elided in the middle to fit it.
void TDeleteConfirmDlg::FitToFont() {
    // The box's width depends on its text, so SetAmount must run first. A hint of 280 gives a
    // column of 305, one of 340 gives 340.
    const int column = std::max(305, chkbxDelFolder->sizeHint().width());
    lblText->setFixedWidth(column);
    lblFolder->setFixedWidth(column);
    lblHistoryKept->setFixedWidth(column);
    lblFolder->setText(lblFolder->fontMetrics().elidedText(FPath, Qt::ElideMiddle, column));
    // Applies the new widths at once, not when the event loop next runs.
    layout()->activate();
}

void TDeleteConfirmDlg::PrepareForFolder(const QString& path,
                                         const std::optional<THistoryAmount>& amount,
                                         const QString& outer) {
    FPath = QDir::toNativeSeparators(path);
    const bool exists = QFileInfo(path).isDir();
    // With an outer folder the box is disabled as well as hidden, which also sends the focus to
    // Yes below.
    chkbxDelFolder->setEnabled(exists && outer.isEmpty());
    chkbxDelFolder->setToolTip(exists ? QString() : tr("The folder no longer exists"));
    // Inside another controlled folder its history is that folder's too.
    chkbxDelFolder->setVisible(outer.isEmpty());
    lblHistoryKept->setVisible(!outer.isEmpty());
    lblHistoryKept->setText(tr("Its history stays where it is: \"%1\" still controls this folder.")
                                .arg(QDir::toNativeSeparators(outer)));
    // A hidden box would still report its tick to ConfirmFolderDelete.
    if (!outer.isEmpty())
        chkbxDelFolder->setChecked(false);
    SetAmount(amount);
    // MessageText must be set before this runs.
    lblText->setText(MessageText);
    lblFolder->setToolTip(FPath);
    FitToFont();
    if (chkbxDelFolder->isEnabled())
        chkbxDelFolder->setFocus();
    else
        btnYes->setFocus();
}

int TDeleteConfirmDlg::ShowForFolder(const QString& path,
                                     const std::optional<THistoryAmount>& amount,
                                     const QString& outer) {
    PrepareForFolder(path, amount, outer);
    return exec();
}

bool TDeleteConfirmDlg::chkbxDelFolderKeyPress(int key) {
    if (key != Qt::Key_Escape)
        return false;
    done(Cancel);
    return true;
}

// Escape is tried first, on whichever control has the focus. Enter is swallowed on the check box
// too, where it neither toggles nor closes; other keys go on as usual.
bool TDeleteConfirmDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (chkbxDelFolderKeyPress(key))
            return true;
        // Enter presses the button that has the focus, and nothing else.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (auto* button = qobject_cast<QPushButton*>(watched))
                button->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog comes here when the window is closed from its title bar, so that ends with the same
// result as Escape.
void TDeleteConfirmDlg::reject() {
    done(Cancel);
}

int ConfirmFolderDelete(QWidget* parent, const QString& path, bool& deleteHistory,
                        const std::optional<THistoryAmount>& amount, const QString& outer) {
    if (TSeam& seam = Seam(); !seam.Answers.empty()) {
        seam.LastPath = path;
        const auto [result, ticked] = seam.Answers.front();
        seam.Answers.pop_front();
        deleteHistory = ticked && outer.isEmpty(); // no box to tick then
        return result;
    }
    TDeleteConfirmDlg dialog(parent);
    dialog.MessageText = TDeleteConfirmDlg::tr("Are you sure you want to stop controlling this "
                                               "folder\nand delete it from the list?");
    dialog.setWindowTitle(TDeleteConfirmDlg::tr("Delete From List"));
    dialog.chkbxDelFolder->setChecked(deleteHistory);
    const int result = dialog.ShowForFolder(path, amount, outer);
    deleteHistory = dialog.chkbxDelFolder->isChecked();
    return result;
}

// Each call adds one answer for one later question; two calls answer the next two questions in
// that order.
void SetNextDeleteAnswer(int result, bool deleteHistory) {
    Seam().Answers.emplace_back(result, deleteHistory);
}

std::optional<QString> LastDeleteQuestion() {
    return Seam().LastPath;
}

} // namespace tarnel
