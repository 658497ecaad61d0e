#pragma once

#include "preview/AlignedDiff.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <memory>
#include <unordered_map>

namespace tarnel {

// Keeps two scroll areas at one position, both ways; a value already set raises no
// signal, so they cannot echo each other.
void LinkScrolling(QAbstractScrollArea* one, QAbstractScrollArea* other);

// What both sides of one comparison read: the aligned diff, and the changed words of
// each changed pair, found when the pair is first painted.
class TDiffData {
public:
    explicit TDiffData(TAlignedDiff diff) : Diff(std::move(diff)) {}
    const std::array<std::vector<TCharRange>, 2>& WordsOf(int row) const;

    const TAlignedDiff Diff;

private:
    mutable std::unordered_map<int, std::array<std::vector<TCharRange>, 2>> FWords;
};

// A narrow strip beside a pane's scroll bar that marks where the changes are, the
// whole comparison at once; a click moves both sides there.
class TDiffOverview : public QWidget {
    Q_OBJECT

public:
    TDiffOverview(std::shared_ptr<const TDiffData> shared, bool newerRight, QWidget* parent);
    static constexpr int KWidth = 10;
    // The row a point of the strip stands for.
    int RowAt(int y) const;

signals:
    void RowClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<const TDiffData> FData;
    bool FNewerRight;
};

// One side of a comparison: its lines in the rows of the aligned diff, with their
// numbers in a gutter. The older side is the base: lines not on the newer side are
// tinted red on the older, added ones green on the newer, changed ones on both with
// their changed words marked more strongly, and a filler band where the side has no
// line. Lines do not wrap. Only the rows in view
// are laid out, so the size of the texts does not matter.
class TDiffPaneFrame : public QAbstractScrollArea {
    Q_OBJECT

public:
    TDiffPaneFrame(std::shared_ptr<const TDiffData> shared, int side, bool newer,
                   QWidget* parent = nullptr);

    int RowHeight() const { return FRowHeight; }
    int VisibleRows() const;
    // The first row in view.
    int TopRow() const;
    // The width of the widest line of either side, so that both sides scroll alike.
    int ContentWidth() const;
    // Gives the pane the strip of where the changes are, beside its scroll bar.
    void AddOverview(bool newerRight);
    TDiffOverview* Overview() const { return FOverview; }
    // Marks the first occurrence of text, in any letter case, in the line of that row;
    // an empty text or row -1 marks nothing.
    void SetMark(int row, const QString& text);
    // Scrolls sideways, if need be, so that a column of the lines is in view.
    void ShowColumn(int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateScrollBars();
    int GutterWidth() const;
    void PaintRow(QPainter& painter, int row, int y) const;

    std::shared_ptr<const TDiffData> FData;
    int FSide;
    bool FNewer; // tinted as added
    TDiffOverview* FOverview = nullptr;
    int FMarkRow = -1;
    QString FMark;
    int FRowHeight = 0;
    double FCharWidth = 0;
    double FAscent = 0;
};

// The two sides of one comparison kept together: one scroll position for both, and
// moving from one run of changes to the next.
class TDiffFrame : public QObject {
    Q_OBJECT

public:
    // Rows of context above a change that is moved into view.
    static constexpr int KContextRows = 3;

    // newerSide: the side whose lines count as added (0 left, 1 right).
    TDiffFrame(TAlignedDiff diff, int newerSide, QWidget* leftParent, QWidget* rightParent,
               QObject* parent = nullptr);

    TDiffPaneFrame* Pane(int side) const { return FPanes[static_cast<std::size_t>(side)]; }
    const TAlignedDiff& Diff() const { return FData->Diff; }

    // Shows the run of changes with that index; -1 when none is shown.
    void ShowChange(int index);
    int CurrentChange() const { return FCurrent; }
    // The run of changes the view stands at, as it was moved there; -1 when scrolled
    // elsewhere.
    int ShownChange() const { return Current(); }
    int ChangeCount() const { return static_cast<int>(FData->Diff.Blocks.size()); }
    bool HasNext() const { return NextChange() >= 0; }
    bool HasPrevious() const { return PreviousChange() >= 0; }
    void Next();
    void Previous();
    // Moves to the first row where either side holds text, in any letter case, and
    // marks it there; false when no row does. An empty text takes the mark away.
    bool MarkText(const QString& text);
    int MarkedRow() const { return FMarkRow; }

signals:
    // The view moved, so the next and previous changes may be others.
    void Moved();

private:
    int NextChange() const;
    int PreviousChange() const;
    // The run that was last moved to, while the view still stands where it put it.
    int Current() const;
    int Anchor() const;
    void MoveTo(int row);

    std::shared_ptr<const TDiffData> FData;
    std::array<QPointer<TDiffPaneFrame>, 2> FPanes;
    int FCurrent = -1;
    int FCurrentTop = -1;
    int FMarkRow = -1;
};

} // namespace tarnel
