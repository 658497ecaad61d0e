#include "controlcenter/DeleteConfirmDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <deque>
#include <utility>

namespace tarnel {

namespace {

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
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    imgIcon = new QLabel(this);
    imgIcon->setGeometry(16, 16, 32, 32);
    lblText = new QLabel(this);
    lblText->setGeometry(64, 16, 305, 28);
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    chkbxDelFolder = new QCheckBox(tr("&Delete history (all saved revisions)"), this);
    chkbxDelFolder->setGeometry(64, 48, 305, 17);
    btnYes = new QPushButton(tr("&Yes"), this);
    btnYes->setGeometry(112, 80, 75, 25);
    btnNo = new QPushButton(tr("&No"), this);
    btnNo->setGeometry(192, 80, 75, 25);
    for (QPushButton* button : {btnYes, btnNo}) {
        // Neither button is pressed by Enter unless it has the focus.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    for (QWidget* control : {static_cast<QWidget*>(chkbxDelFolder), static_cast<QWidget*>(btnYes),
                             static_cast<QWidget*>(btnNo)})
        control->installEventFilter(this);
    setTabOrder(chkbxDelFolder, btnYes);
    setTabOrder(btnYes, btnNo);
    connect(btnYes, &QPushButton::clicked, this, [this] { done(Yes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(No); });
    FormCreate();
    FitToFont();
}

void TDeleteConfirmDlg::FormCreate() {
    imgIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
}

// The design's sizes, grown where the desktop's font needs more room for the text.
void TDeleteConfirmDlg::FitToFont() {
    const int textHeight = std::max(28, lblText->heightForWidth(305));
    const int grow = textHeight - 28;
    lblText->setFixedHeight(textHeight);
    chkbxDelFolder->move(64, 48 + grow);
    chkbxDelFolder->setFixedHeight(std::max(17, chkbxDelFolder->sizeHint().height()));
    const int buttonTop = chkbxDelFolder->geometry().bottom() + 15;
    const int buttonHeight = std::max(25, btnYes->sizeHint().height());
    btnYes->setGeometry(112, buttonTop, 75, buttonHeight);
    btnNo->setGeometry(192, buttonTop, 75, buttonHeight);
    setFixedSize(383, std::max(112, buttonTop + buttonHeight + 7));
}

void TDeleteConfirmDlg::PrepareForFolder(const QString& path) {
    chkbxDelFolder->setEnabled(QFileInfo(path).isDir());
    lblText->setText(MessageText);
    FitToFont();
    lblText->setToolTip(QDir::toNativeSeparators(path));
    if (chkbxDelFolder->isEnabled())
        chkbxDelFolder->setFocus();
    else
        btnYes->setFocus();
}

int TDeleteConfirmDlg::ShowForFolder(const QString& path) {
    PrepareForFolder(path);
    return exec();
}

bool TDeleteConfirmDlg::chkbxDelFolderKeyPress(int key) {
    if (key != Qt::Key_Escape)
        return false;
    done(Cancel);
    return true;
}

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

void TDeleteConfirmDlg::reject() {
    done(Cancel);
}

int ConfirmFolderDelete(QWidget* parent, const QString& path, bool& deleteHistory) {
    if (TSeam& seam = Seam(); !seam.Answers.empty()) {
        seam.LastPath = path;
        const auto [result, ticked] = seam.Answers.front();
        seam.Answers.pop_front();
        deleteHistory = ticked;
        return result;
    }
    TDeleteConfirmDlg dialog(parent);
    dialog.MessageText = TDeleteConfirmDlg::tr("Are you sure you want to stop controlling this "
                                               "folder\nand delete it from list?");
    dialog.setWindowTitle(TDeleteConfirmDlg::tr("Delete From List"));
    dialog.chkbxDelFolder->setChecked(deleteHistory);
    const int result = dialog.ShowForFolder(path);
    deleteHistory = dialog.chkbxDelFolder->isChecked();
    return result;
}

void SetNextDeleteAnswer(int result, bool deleteHistory) {
    Seam().Answers.emplace_back(result, deleteHistory);
}

std::optional<QString> LastDeleteQuestion() {
    return Seam().LastPath;
}

} // namespace tarnel
