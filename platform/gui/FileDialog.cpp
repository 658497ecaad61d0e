#include "platform/gui/FileDialog.h"

#include "platform/gui/AnswerSeam.h"

#include "platform/FileHandle.h"
#include "platform/HiddenFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QSet>
#include <QSortFilterProxyModel>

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

// Take gives an optional inside an optional. Flattening it makes an empty queue and a queued
// nullopt the same thing, a cancel.
std::optional<QString> Answer(const QString& start) {
    Seam().LastSuggestion = start;
    return Seam().Answers.Take().value_or(std::nullopt);
}

// The names each folder's ".hidden" file lists, read once a folder.
class THiddenEntriesFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Another kind of source model has no folder paths to look up, so its rows all stay.
        if (files == nullptr)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        return !Listed(files->filePath(parent)).contains(files->fileName(index));
    }

private:
    const QSet<QString>& Listed(const QString& folder) const {
        auto found = FListed.find(folder);
        if (found == FListed.end()) {
            QSet<QString> names;
            // A folder that cannot be opened is stored with no names: it hides nothing and this
            // filter does not try it again.
            if (const TFileHandle dir = OpenFolder(QFile::encodeName(folder).toStdString())) {
                const std::string text = ReadHiddenFile(dir.Get()); // the lines point into it
                for (std::string_view line : HiddenLines(text))
                    names.insert(QFile::decodeName(
                        QByteArray(line.data(), static_cast<qsizetype>(line.size()))));
            }
            found = FListed.insert(folder, names);
        }
        // The reference points into the hash and may not survive the next insert; filterAcceptsRow
        // uses it at once.
        return *found;
    }

    mutable QHash<QString, QSet<QString>> FListed;
};

std::optional<QString> Run(QFileDialog& dialog) {
    TFileDialog::HideListedEntries(dialog);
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

std::optional<QString> TFileDialog::ChooseFolder(QWidget* parent, const QString& title,
                                                 const QString& start) {
    if (Seam().Answers.Intercepting())
        return Answer(start);
    QFileDialog dialog(parent, title, start);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    HideListedEntries(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

void TFileDialog::HideListedEntries(QFileDialog& dialog) {
    dialog.setProxyModel(new THiddenEntriesFilter(&dialog)); // the dialog owns it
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
