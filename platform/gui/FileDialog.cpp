#include "platform/gui/FileDialog.h"

#include "platform/gui/AnswerSeam.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace tarnel {

namespace {

struct TSeam {
    TAnswerSeam<std::optional<QString>> Answers;
    QString LastSuggestion;
};

TSeam& Seam() {
    static TSeam seam;
    return seam;
}

std::optional<QString> Answer(const QString& start) {
    Seam().LastSuggestion = start;
    return Seam().Answers.Take().value_or(std::nullopt);
}

std::optional<QString> Run(QFileDialog& dialog) {
    dialog.setNameFilter(QCoreApplication::translate("TFileDialog", "All files (*)"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace

std::optional<QString> TFileDialog::OpenFile(QWidget* parent, const QString& title,
                                             const QString& start) {
    if (Seam().Answers.Intercepting())
        return Answer(start);
    QFileDialog dialog(parent, title, start);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return Run(dialog);
}

std::optional<QString> TFileDialog::SaveFile(QWidget* parent, const QString& title,
                                             const QString& start) {
    if (Seam().Answers.Intercepting())
        return Answer(start);
    QFileDialog dialog(parent, title, start);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    return Run(dialog);
}

void TFileDialog::SetNextAnswer(std::optional<QString> path) {
    Seam().Answers.Push(std::move(path));
}

void TFileDialog::Intercept(bool on) {
    Seam().Answers.Intercept(on);
}

QString TFileDialog::LastSuggestion() {
    return Seam().LastSuggestion;
}

} // namespace tarnel
