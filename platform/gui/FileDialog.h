#pragma once

#include <QString>

#include <optional>

class QFileDialog;
class QWidget;

namespace tarnel {

// The dialogs that choose a file to open or a name to save under. A test can answer
// them in advance instead of showing them.
class TFileDialog {
public:
    // An existing file; `start` is the suggested path (its folder and name).
    static std::optional<QString> OpenFile(QWidget* parent, const QString& title,
                                           const QString& start);
    // A name to save under, in an existing folder; no question for an existing file.
    static std::optional<QString> SaveFile(QWidget* parent, const QString& title,
                                           const QString& start);

    // A folder to write into: an existing one, or a new one the dialog makes.
    static std::optional<QString> ChooseFolder(QWidget* parent, const QString& title,
                                               const QString& start);

    // Test seam: while intercepting each dialog takes the next answer (nullopt is a
    // cancel; none left is a cancel too) and records what it suggested.
    static void SetNextAnswer(std::optional<QString> path);
    // Leaves out of the dialog's lists what the ".hidden" file of a folder names, as
    // the file managers do (a native dialog does so itself). Called for every dialog.
    static void HideListedEntries(QFileDialog& dialog);
    static void Intercept(bool on);
    static QString LastSuggestion();
};

} // namespace tarnel
