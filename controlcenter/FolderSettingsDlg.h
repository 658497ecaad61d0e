#pragma once

#include "capture/FolderOptions.h"

#include <QByteArray>
#include <QDialog>

#include <functional>
#include <thread>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

namespace tarnel {

// One controlled folder's settings: its top-level ignore file (with the common choices
// to tick), the largest file to keep, how long revisions are kept, and the ten files
// whose histories take the most space. The folder's history is measured, and a
// clean-up planned and made, beside the window.
class TFolderSettingsDlg : public QDialog {
    Q_OBJECT

public:
    TFolderSettingsDlg(const QByteArray& folder, const TFolderOptions& options,
                       QWidget* parent = nullptr);
    // Waits for what runs beside the window.
    ~TFolderSettingsDlg() override;
    // Whether nothing runs beside the window (tests wait for it).
    bool Idle() const { return FBusy == 0; }

    // The options as the dialog shows them.
    TFolderOptions Options() const;
    // Writes the ignore file when its text changed; EInOutError when it cannot.
    void SaveIgnoreFile() const;

    // Runs the dialog: exec(), or what a test put in its place.
    int Run();
    static void SetRunForTests(std::function<int(TFolderSettingsDlg&)> run);

    // The common choices, each a set of ignore lines.
    struct TChoice {
        const char* Caption;
        std::vector<const char*> Lines;
    };
    static const std::vector<TChoice>& Choices();

    QPlainTextEdit* IgnoreEdit = nullptr;
    std::vector<QCheckBox*> ChoiceChecks;
    QCheckBox* SizeLimitChk = nullptr;
    QSpinBox* SizeLimitSpin = nullptr;
    QCheckBox* OnlyChangedChk = nullptr;
    QSpinBox* NetworkCheckSpin = nullptr;
    QRadioButton* KeepEveryRadio = nullptr;
    QRadioButton* ThinRadio = nullptr;
    QSpinBox* AllDaysSpin = nullptr;
    QSpinBox* DailyDaysSpin = nullptr;
    QCheckBox* MaxSizeChk = nullptr;
    QSpinBox* MaxSizeSpin = nullptr;
    QTreeWidget* LargestList = nullptr;
    QPushButton* ShowHistoryBtn = nullptr;
    QPushButton* CleanUpBtn = nullptr;
    QLabel* CleanUpLbl = nullptr;

    void ChoiceCheckClick(std::size_t index);
    void IgnoreEditChange();
    void ShowHistoryBtnClick();
    void CleanUpBtnClick();

private:
    QWidget* CreateIgnorePage();
    QWidget* CreateKeepPage();
    QWidget* CreateSpacePage();
    void UpdateEnabled();
    void Measure();
    // Runs work on a thread of its own and then done here, unless the dialog is gone.
    // Runs work on a thread of its own, then done here; closing the dialog asks the
    // work to stop (its stop says so) and waits for it.
    using TStop = std::function<bool()>;
    void Beside(std::function<void(const TStop& stop)> work, std::function<void()> done);

    QByteArray FFolder;
    QString FIgnoreText; // as read
    int FBusy = 0;
    std::vector<std::jthread> FWorkers;
};

} // namespace tarnel
