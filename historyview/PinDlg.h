#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace tarnel::view {

// Asks for the note of a revision to keep for ever; for one kept already, offers to
// change the note or to stop keeping it.
class TPinDlg : public QDialog {
    Q_OBJECT

public:
    enum TAnswer { Cancel, Keep, Unpin };

    TPinDlg(const QString& entry, bool pinned, const QString& note, QWidget* parent = nullptr);

    // Runs the dialog (or what a test put in its place); the answer, with the note
    // in Note().
    TAnswer Run();
    static void SetRunForTests(std::function<TAnswer(TPinDlg&)> run);
    QString Note() const;

    QLineEdit* NoteEdit = nullptr;
    QPushButton* KeepBtn = nullptr;
    QPushButton* UnpinBtn = nullptr;

private:
    TAnswer FAnswer = Cancel;
};

} // namespace tarnel::view
