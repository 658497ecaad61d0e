#include "platform/gui/MessageBox.h"

#include "platform/gui/AnswerSeam.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QTimer>

#include <utility>

namespace tarnel {

namespace {

struct TSeam {
    TAnswerSeam<QMessageBox::StandardButton> Answers;
    std::deque<TMessageBox::TShown> Shown;
    bool NextChecked = false;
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
    return static_cast<QMessageBox::StandardButton>(Exec(box));
}

int TMessageBox::Exec(QMessageBox& box) {
    // A box of no window (one at start-up) is not given the focus by every window
    // manager: it asks for it, so that Return, Escape and Space answer it at once.
    if (box.parentWidget() == nullptr)
        QTimer::singleShot(0, &box, [&box] {
            box.raise();
            box.activateWindow();
        });
    return box.exec();
}

QMessageBox::StandardButton TMessageBox::Ask(QWidget* parent, const TQuestion& question,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton,
                                             bool& checked) {
    TSeam& seam = Seam();
    if (seam.Answers.Intercepting()) {
        seam.Shown.push_back({QMessageBox::Question, question.Title, question.Text});
        checked = std::exchange(seam.NextChecked, false) && !question.CheckText.isEmpty();
        return seam.Answers.Take().value_or(defaultButton);
    }
    QMessageBox box(QMessageBox::Question, question.Title, question.Text, buttons, parent);
    box.setDefaultButton(defaultButton);
    for (const auto& [button, caption] : question.Captions)
        if (QAbstractButton* shown = box.button(button))
            shown->setText(caption);
    QCheckBox* check = nullptr;
    if (!question.CheckText.isEmpty()) {
        check = new QCheckBox(question.CheckText, &box); // the box owns it
        box.setCheckBox(check);
    }
    const auto answer = static_cast<QMessageBox::StandardButton>(Exec(box));
    checked = check != nullptr && check->isChecked();
    return answer;
}

void TMessageBox::SetNextChecked(bool checked) {
    Seam().NextChecked = checked;
}

// Queuing an answer also turns interception on, so no separate Intercept call is needed first.
void TMessageBox::SetNextAnswer(QMessageBox::StandardButton answer) {
    Seam().Answers.Push(answer);
}

// Turning this off drops the queued answers but keeps the Shown record until ClearShown.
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
