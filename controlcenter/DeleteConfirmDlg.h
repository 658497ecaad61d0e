#pragma once

#include "revstore/HistoryUsage.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tarnel {

// The question before a folder leaves the list, with the choice to delete its
// history too. Results: 6 Yes, 7 No, 2 Cancel (Escape, the close box).
class TDeleteConfirmDlg : public QDialog {
    Q_OBJECT

public:
    enum TResult { Cancel = 2, Yes = 6, No = 7 };

    explicit TDeleteConfirmDlg(QWidget* parent = nullptr);

    // Prepares the dialog for the folder, whose history holds `amount` when that is
    // known, and runs it; returns the result. A folder inside the controlled folder
    // `outer` offers no history to move: the outer folder still uses it.
    int ShowForFolder(const QString& path, const std::optional<THistoryAmount>& amount = {},
                      const QString& outer = {});
    // What ShowForFolder does before it runs the dialog; tests use it to drive the
    // dialog without a modal loop.
    void PrepareForFolder(const QString& path, const std::optional<THistoryAmount>& amount = {},
                          const QString& outer = {});

    QString MessageText;

    QLabel* imgIcon = nullptr;
    QLabel* lblText = nullptr;
    QLabel* lblFolder = nullptr;
    QCheckBox* chkbxDelFolder = nullptr;
    QLabel* lblHistoryKept = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void FormCreate();
    void FitToFont();
    void SetAmount(const std::optional<THistoryAmount>& amount);

    QString FPath;
    bool chkbxDelFolderKeyPress(int key);
};

// Asks whether to stop controlling the folder; deleteHistory gives the box's state
// on entry and holds it on return.
int ConfirmFolderDelete(QWidget* parent, const QString& path, bool& deleteHistory,
                        const std::optional<THistoryAmount>& amount = {},
                        const QString& outer = {});

// Test seam for ConfirmFolderDelete: the next call returns `result` with the box set
// to `deleteHistory`, without showing the dialog, and records the path it was asked.
void SetNextDeleteAnswer(int result, bool deleteHistory);
std::optional<QString> LastDeleteQuestion();

} // namespace tarnel
