#include "FolderDialog.h"

#include <QFileDialog>

#include <deque>

namespace tarnel {

namespace {

struct TSeam {
    bool Intercepting = false;
    std::deque<std::optional<QString>> Answers;
    QString LastStart;
};

TSeam& Seam() {
    static TSeam seam;
    return seam;
}

} // namespace

bool TFolderDialog::Execute(QWidget* parent) {
    QString chosen;
    if (TSeam& seam = Seam(); seam.Intercepting) {
        seam.LastStart = Directory;
        if (!seam.Answers.empty()) {
            chosen = seam.Answers.front().value_or(QString());
            seam.Answers.pop_front();
        }
    } else {
        chosen =
            QFileDialog::getExistingDirectory(parent, Title, Directory, QFileDialog::ShowDirsOnly);
    }
    if (chosen.isEmpty())
        return false;
    Directory = chosen;
    return true;
}

void TFolderDialog::SetNextAnswer(std::optional<QString> folder) {
    Seam().Intercepting = true;
    Seam().Answers.push_back(std::move(folder));
}

void TFolderDialog::Intercept(bool on) {
    Seam().Intercepting = on;
    if (!on)
        Seam().Answers.clear();
}

QString TFolderDialog::LastStartFolder() {
    return Seam().LastStart;
}

int TFolderDialog::PendingAnswers() {
    return static_cast<int>(Seam().Answers.size());
}

} // namespace tarnel
