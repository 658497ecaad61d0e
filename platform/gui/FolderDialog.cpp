/*
 * Lets the user pick a folder, starting from Directory. Execute takes its answer from a static
 * seam while that intercepts, and from Qt's folder dialog otherwise; both paths meet in one check
 * of the chosen path.
 */
#include "platform/gui/FolderDialog.h"

#include "platform/gui/AnswerSeam.h"

#include <QFileDialog>

namespace tarnel {

namespace {

struct TSeam {
    TAnswerSeam<std::optional<QString>> Answers;
    QString LastStart;
};

TSeam& Seam() {
    static TSeam seam;
    return seam;
}

} // namespace

bool TFolderDialog::Execute(QWidget* parent) {
    QString chosen;
    if (TSeam& seam = Seam(); seam.Answers.Intercepting()) {
        seam.LastStart = Directory;
        // An empty queue, a queued nullopt and a queued empty string all become an empty path,
        // which counts as a cancel below.
        chosen = seam.Answers.Take().value_or(std::nullopt).value_or(QString());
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
    Seam().Answers.Push(std::move(folder));
}

void TFolderDialog::Intercept(bool on) {
    Seam().Answers.Intercept(on);
}

QString TFolderDialog::LastStartFolder() {
    return Seam().LastStart;
}

int TFolderDialog::PendingAnswers() {
    return static_cast<int>(Seam().Answers.Pending());
}

} // namespace tarnel
