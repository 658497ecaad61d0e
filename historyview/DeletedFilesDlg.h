#pragma once

#include <QDialog>
#include <QStringList>

#include <optional>

class QDialogButtonBox;
class QTreeWidget;

namespace tarnel {

// Lists the deleted files of a folder that have revisions, with the time each was
// last seen, and lets the user choose one.
class TDeletedFilesDlg : public QDialog {
    Q_OBJECT

public:
    TDeletedFilesDlg(const QString& folder, const QStringList& names, const QStringList& lastSeen,
                     QWidget* parent = nullptr);

    // The row chosen, or none. A test answers in advance through SetNextAnswer.
    static std::optional<int> Choose(QWidget* parent, const QString& folder,
                                     const QStringList& names, const QStringList& lastSeen);
    static void SetNextAnswer(std::optional<int> row);
    static void Intercept(bool on);

    QTreeWidget* DeletedList = nullptr;
    QDialogButtonBox* Buttons = nullptr;
};

} // namespace tarnel
