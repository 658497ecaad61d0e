#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tarnel {

// The dialog that picks a folder. It remembers the folder it was left in, and a
// test can answer it in advance instead of showing it.
class TFolderDialog {
public:
    explicit TFolderDialog(QString title) : Title(std::move(title)) {}

    // True when the user chose a folder; Directory then holds it.
    bool Execute(QWidget* parent);

    QString Title;
    QString Directory;

    // Test seam: the next Execute returns this folder (or a cancel for nullopt)
    // without showing anything; each Execute while intercepting takes one answer and
    // cancels when there is none.
    static void SetNextAnswer(std::optional<QString> folder);
    static void Intercept(bool on);
    // The starting folder of the last Execute answered by the seam.
    static QString LastStartFolder();
    static int PendingAnswers();
};

} // namespace tarnel
