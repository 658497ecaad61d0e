#include "platform/gui/MessageBox.h"

#include "platform/gui/AnswerSeam.h"

namespace tarnel {

namespace {

struct TSeam {
    TAnswerSeam<QMessageBox::StandardButton> Answers;
    std::deque<TMessageBox::TShown> Shown;
};

TSeam& Seam() {
    static TSeam seam;
    return seam;
}

} // namespace

QMessageBox::StandardButton TMessageBox::Show(QWidget* parent, QMessageBox::Icon icon,
                                              const QString& title, const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton) {
    TSeam& seam = Seam();
    if (seam.Answers.Intercepting()) {
        seam.Shown.push_back({icon, title, text});
        return seam.Answers.Take().value_or(
            defaultButton != QMessageBox::NoButton ? defaultButton : QMessageBox::Ok);
    }
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void TMessageBox::SetNextAnswer(QMessageBox::StandardButton answer) {
    Seam().Answers.Push(answer);
}

void TMessageBox::Intercept(bool on) {
    Seam().Answers.Intercept(on);
}

const std::deque<TMessageBox::TShown>& TMessageBox::Shown() {
    return Seam().Shown;
}

void TMessageBox::ClearShown() {
    Seam().Shown.clear();
}

} // namespace tarnel
