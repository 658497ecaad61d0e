#pragma once

#include "platform/Background.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <atomic>
#include <optional>

class QLabel;
class QTimer;
class QToolButton;
class QTreeWidgetItem;

namespace tarnel {

class TDiffFrame;
struct TAlignedDiff;

namespace view {

class THistoryLists;
class TPreviewArea;

// What the two sides below the lists show: each its entry's preview, or with Compare
// on, their comparison. Two texts get an aligned diff, made off the main thread (a
// newer choice stops an older comparison), with its change navigation; two pictures
// one scroll position, Fit, and the pixels that differ.
class TCompareMode : public QObject {
    Q_OBJECT

public:
    struct TButtons {
        QToolButton* Compare;
        QToolButton* Previous;
        QToolButton* Next;
        QToolButton* Fit;
        QToolButton* Differences;
        QLabel* Counter; // which change is shown, of how many
    };
    TCompareMode(THistoryLists& lists, TPreviewArea& previews, TButtons buttons, QWidget* window);
    // Stops the comparison running and waits for it.
    ~TCompareMode() override;

    // How long a comparison may take before the sides say it is being made.
    static constexpr int KComparingDelayMs = 200;

    // Shows what a side's list has selected: with Compare on and text on both sides
    // their diff, else the side's own preview (and the other side's again once a
    // diff goes).
    void ShowSide(int side);
    // Compare switched on or off.
    void CompareChanged();
    // The previews switched on again show what is selected now.
    void CatchUp();
    // With Compare on and pictures on both sides: one scroll position, Fit, and what
    // differs.
    void ComparePictures();
    void PreviousChange();
    void NextChange();
    // The aligned diff both sides show; none while it is being made.
    TDiffFrame* Diff() const;

signals:
    // A diff is shown, with both its sides.
    void DiffShown();

private:
    void ShowSelected(int side);
    void ShowBothSelected();
    bool StartDiffIfTexts();
    void ShowDiff(quint64 job, TAlignedDiff& diff, bool cut, std::optional<bool> restSame,
                  int olderSide);
    int OlderSide(const std::array<QTreeWidgetItem*, 2>& items) const;
    void EndDiff();
    void UpdateButtons();

    THistoryLists& FLists;
    TPreviewArea& FPreviews;
    TButtons FButtons;
    QWidget* FWindow;
    QPointer<TDiffFrame> FDiff;
    // Set from starting a comparison until it is ended; a diff may still be made.
    bool FDiffMode = false;
    // The latest comparison: the diff of an older one is not shown.
    quint64 FDiffJob = 0;
    TBackground FDiffing{this}; // the diff off the window's thread
    QTimer* FComparingTimer = nullptr;
};

} // namespace view
} // namespace tarnel
