#include "MessageBox.h"

namespace tarnel {

namespace {

struct TSeam {
    bool Intercepting = false;
    std::deque<QMessageBox::StandardButton> Answers;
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
    if (seam.Intercepting) {
        seam.Shown.push_back({icon, title, text});
        if (seam.Answers.empty())
            return defaultButton != QMessageBox::NoButton ? defaultButton : QMessageBox::Ok;
        const QMessageBox::StandardButton answer = seam.Answers.front();
        seam.Answers.pop_front();
        return answer;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void TMessageBox::SetNextAnswer(QMessageBox::StandardButton answer) {
    Seam().Intercepting = true;
    Seam().Answers.push_back(answer);
}

void TMessageBox::Intercept(bool on) {
    Seam().Intercepting = on;
    if (!on)
        Seam().Answers.clear();
}

const std::deque<TMessageBox::TShown>& TMessageBox::Shown() {
    return Seam().Shown;
}

void TMessageBox::ClearShown() {
    Seam().Shown.clear();
}

} // namespace tarnel
