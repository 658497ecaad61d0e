#pragma once

#include <QWidget>

class QAction;
class QLineEdit;
class QToolButton;

namespace tarnel {

// A one-line field that shows the current file's path as it is, with a browse button
// at its right end. A path typed into it is taken with Enter; a file dropped on it
// (or on the window, which hands drops here) is taken at once.
class TFileNameEdit : public QWidget {
    Q_OBJECT

public:
    explicit TFileNameEdit(QWidget* parent = nullptr);

    QString FileName() const { return FFileName; }
    // Emits Changed when the name differs from the current one.
    void SetFileName(const QString& fileName);
    // The browse button's work: the "Browse" dialog, the focus back to the field.
    void Browse();
    // Takes the text typed into the field as the file name.
    void EditReturnPressed();

    QLineEdit* Edit = nullptr;
    QToolButton* BrowseBtn = nullptr;

    // The button's menu: the dialog, and the deleted files of the current folder.
    QAction* BrowseMnu = nullptr;
    QAction* DeletedFilesMnu = nullptr;

signals:
    void Changed();
    void DeletedFilesRequested();
    // A folder was typed: it has no history of its own, but moments.
    void FolderTyped(const QString& folder);

private:
    QString FFileName;
};

} // namespace tarnel
