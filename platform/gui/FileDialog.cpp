#include "FileDialog.h"

#include <QFileDialog>

#include <deque>

namespace tarnel {

namespace {

struct TSeam {
    bool Intercepting = false;
    std::deque<std::optional<QString>> Answers;
    QString LastSuggestion;
};

TSeam& Seam() {
    static TSeam seam;
    return seam;
}

std::optional<QString> Answer(const QString& start) {
    TSeam& seam = Seam();
    seam.LastSuggestion = start;
    if (seam.Answers.empty())
        return std::nullopt;
    const bool cancel = !seam.Answers.front().has_value();
    const QString path = seam.Answers.front().value_or(QString());
    seam.Answers.pop_front();
    return cancel ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> Run(QFileDialog& dialog) {
    dialog.setNameFilter(QStringLiteral("All files (*)"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace

std::optional<QString> TFileDialog::OpenFile(QWidget* parent, const QString& title,
                                             const QString& start) {
    if (Seam().Intercepting)
        return Answer(start);
    QFileDialog dialog(parent, title, start);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return Run(dialog);
}

std::optional<QString> TFileDialog::SaveFile(QWidget* parent, const QString& title,
                                             const QString& start) {
    if (Seam().Intercepting)
        return Answer(start);
    QFileDialog dialog(parent, title, start);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    return Run(dialog);
}

void TFileDialog::SetNextAnswer(std::optional<QString> path) {
    Seam().Intercepting = true;
    Seam().Answers.push_back(std::move(path));
}

void TFileDialog::Intercept(bool on) {
    Seam().Intercepting = on;
    if (!on)
        Seam().Answers.clear();
}

QString TFileDialog::LastSuggestion() {
    return Seam().LastSuggestion;
}

} // namespace tarnel
