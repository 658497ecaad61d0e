#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace tarnel {

// A one-line field that shows the current file's path, with a browse button at its
// right end. The user cannot type into it; it changes through the dialog or from the
// program. A path with a blank is shown between double quotes.
class TFileNameEdit : public QWidget {
    Q_OBJECT

public:
    explicit TFileNameEdit(QWidget* parent = nullptr);

    QString FileName() const { return FFileName; }
    // Emits Changed when the name differs from the current one.
    void SetFileName(const QString& fileName);
    // The browse button's work: the "Browse" dialog, the focus back to the field.
    void Browse();

    QLineEdit* Edit = nullptr;
    QToolButton* BrowseBtn = nullptr;

signals:
    void Changed();

private:
    QString FFileName;
};

} // namespace tarnel
