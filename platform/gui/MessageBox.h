#pragma once

#include <QMessageBox>
#include <QString>

#include <deque>
#include <functional>
#include <map>

namespace tarnel {

// Every modal message box of the programs goes through here, so that a test can
// answer it in advance and see what it said instead of waiting on a window.
class TMessageBox {
public:
    struct TShown {
        QMessageBox::Icon Icon;
        QString Title;
        QString Text;
    };

    static QMessageBox::StandardButton
    Show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
         QMessageBox::StandardButtons buttons,
         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // A question whose buttons say what they do, with a check box ("Do not ask
    // again") whose state comes back in `checked`; no check box (and `checked` false)
    // when CheckText is empty.
    struct TQuestion {
        QString Title;
        QString Text;
        std::map<QMessageBox::StandardButton, QString> Captions;
        QString CheckText;
    };
    static QMessageBox::StandardButton Ask(QWidget* parent, const TQuestion& question,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton,
                                           bool& checked);

    // Test seam: while answers are queued no box is shown; each box takes the next
    // answer (or the default button when the queue runs dry) and is recorded.
    static void SetNextAnswer(QMessageBox::StandardButton answer);
    // How the next question's check box is left (unchecked unless told).
    static void SetNextChecked(bool checked);
    static void Intercept(bool on);
    static const std::deque<TShown>& Shown();
    static void ClearShown();

private:
    static int Exec(QMessageBox& box);
};

} // namespace tarnel
