#include "historyview/FileNameEdit.h"

#include "platform/gui/Application.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace tarnel {

TFileNameEdit::TFileNameEdit(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("FilenameEdit"));
    Edit->setClearButtonEnabled(false);
    Edit->setAccessibleName(tr("File"));
    BrowseBtn = new QToolButton(this);
    BrowseBtn->setText(QStringLiteral("..."));
    BrowseBtn->setToolTip(tr("Choose the file whose history to show"));
    BrowseBtn->setAccessibleName(tr("Browse for a file"));
    BrowseBtn->setFixedWidth(std::max(17, BrowseBtn->sizeHint().width()));
    layout->addWidget(Edit);
    layout->addWidget(BrowseBtn);
    setFocusProxy(Edit);
    connect(BrowseBtn, &QToolButton::clicked, this, &TFileNameEdit::Browse);
    // The arrow beside the button reaches files that the file dialog cannot list.
    auto* menu = new QMenu(BrowseBtn);
    BrowseMnu = menu->addAction(tr("Choose a file..."), this, &TFileNameEdit::Browse);
    DeletedFilesMnu =
        menu->addAction(tr("Deleted files..."), this, &TFileNameEdit::DeletedFilesRequested);
    BrowseBtn->setMenu(menu);
    BrowseBtn->setPopupMode(QToolButton::MenuButtonPopup);
    connect(Edit, &QLineEdit::returnPressed, this, &TFileNameEdit::EditReturnPressed);
}

void TFileNameEdit::SetFileName(const QString& fileName) {
    // The same name again emits nothing, so a caller that wants the file read afresh has to do
    // that itself.
    if (fileName == FFileName)
        return;
    // Stored before Changed goes out, because a receiver may ask FileName() for the new path.
    FFileName = fileName;
    Edit->setText(fileName);
    emit Changed();
}

void TFileNameEdit::EditReturnPressed() {
    const QString typed = QDir::cleanPath(QDir::fromNativeSeparators(Edit->text().trimmed()));
    if (typed.isEmpty() || typed == FFileName) {
        Edit->setText(FFileName);
        return;
    }
    if (QFileInfo(typed).isDir()) {
        Edit->setText(FFileName);
        emit FolderTyped(QFileInfo(typed).absoluteFilePath());
        return;
    }
    if (!QFileInfo(typed).isFile()) {
        TMessageBox::Show(window(), QMessageBox::Critical, TApplication::Title(),
                          tr("File \"%1\" not found.").arg(typed), QMessageBox::Ok);
        return;
    }
    SetFileName(QFileInfo(typed).absoluteFilePath());
}

void TFileNameEdit::Browse() {
    const QFileInfo current(FFileName);
    const QString start = !FFileName.isEmpty() && current.dir().exists() ? FFileName : QString();
    const std::optional<QString> chosen = TFileDialog::OpenFile(window(), tr("Browse"), start);
    Edit->setFocus();
    if (chosen && QFileInfo(*chosen).isFile())
        SetFileName(*chosen);
}

} // namespace tarnel
