#include "historyview/DiffFrm.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarnel {

namespace {

constexpr int KTabWidth = 4;

// Moves each channel from base towards tint by the given share: 255 towards 46 at 0.16 gives
// 221.56, rounded to 222.
QColor Blend(const QColor& base, const QColor& tint, double amount) {
    const auto mix = [amount](int a, int b) {
        return static_cast<int>(std::lround(a + (b - a) * amount));
    };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()),
                  mix(base.blue(), tint.blue()));
}

// Removed text is reddish, added text greenish, both mixed into the palette's own
// background so that light and dark themes keep their contrast with the text.
QColor Tint(const QPalette& palette, bool added, bool strong) {
    const QColor base = palette.color(QPalette::Base);
    // A dark background needs more of the hue: the shares rise from 0.16 to 0.24 and from 0.38 to
    // 0.57, still below 1.
    const double dark = base.lightnessF() < 0.5 ? 1.5 : 1.0;
    const QColor hue = added ? QColor(0x2E, 0xA0, 0x43) : QColor(0xD7, 0x3A, 0x49);
    return Blend(base, hue, (strong ? 0.38 : 0.16) * dark);
}

// A line as it is drawn, tabs expanded, as far as the last column in view; the
// column at which each character starts, and where the last one ends.
struct TShownLine {
    QString Text;
    std::vector<int> Columns;
    // An index past the characters laid out gives the end column, so a range running out of view
    // stops there. Columns must not be empty, which Shown ensures by adding the end column last.
    int ColumnOf(qsizetype index) const {
        return index < static_cast<qsizetype>(Columns.size())
                   ? Columns[static_cast<std::size_t>(index)]
                   : Columns.back();
    }
};

// With tab stops every 4 columns, "a", a tab and "b" become "a   b" with the columns 0, 1, 4 and
// the end 5.
TShownLine Shown(QStringView line, int lastColumn) {
    TShownLine shown;
    int column = 0;
    for (qsizetype i = 0; i < line.size() && column <= lastColumn; ++i) {
        shown.Columns.push_back(column);
        if (line[i] == QLatin1Char('\t')) {
            const int blanks = KTabWidth - column % KTabWidth;
            shown.Text.append(QString(blanks, QLatin1Char(' ')));
            column += blanks;
        } else {
            shown.Text.append(line[i]);
            ++column;
        }
    }
    shown.Columns.push_back(column);
    return shown;
}

} // namespace

// Linking the same two areas again adds no second set of connections.
void LinkScrolling(QAbstractScrollArea* one, QAbstractScrollArea* other) {
    for (auto bar :
         {&QAbstractScrollArea::verticalScrollBar, &QAbstractScrollArea::horizontalScrollBar})
        for (auto [from, to] : {std::pair{one, other}, std::pair{other, one}})
            QObject::connect((from->*bar)(), &QScrollBar::valueChanged, (to->*bar)(),
                             &QScrollBar::setValue, Qt::UniqueConnection);
}

// The row must have a line on both sides. The words of both are found at once, so the pane that
// paints second gets them from the map. The reference stays valid as the map grows, because
// unordered_map does not move its elements.
const std::array<std::vector<TCharRange>, 2>& TDiffData::WordsOf(int row) const {
    const auto found = FWords.find(row);
    if (found != FWords.end())
        return found->second;
    const TDiffRow& pair = Diff.Rows[static_cast<std::size_t>(row)];
    return FWords
        .emplace(row,
                 ChangedWords(Diff.Sides[0].Line(pair.Line[0]), Diff.Sides[1].Line(pair.Line[1])))
        .first->second;
}

TDiffPaneFrame::TDiffPaneFrame(std::shared_ptr<const TDiffData> shared, int side, bool newer,
                               QWidget* parent)
    : QAbstractScrollArea(parent), FData(std::move(shared)), FSide(side), FNewer(newer) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetricsF metrics(font());
    // Rounded up to whole pixels, so that rows neither overlap nor drift. The metrics must be set
    // before UpdateScrollBars, which divides by the row height.
    FRowHeight = static_cast<int>(std::ceil(metrics.lineSpacing()));
    FCharWidth = metrics.horizontalAdvance(QLatin1Char('M'));
    FAscent = metrics.ascent();
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName(side == 0 ? tr("Differences, left side") : tr("Differences, right side"));
    UpdateScrollBars();
}

int TDiffPaneFrame::VisibleRows() const {
    // Counts whole rows: 205 pixels at 20 a row give 10. At least 1, so that a page step is never
    // zero.
    return std::max(1, viewport()->height() / FRowHeight);
}

int TDiffPaneFrame::TopRow() const {
    return verticalScrollBar()->value();
}

int TDiffPaneFrame::ContentWidth() const {
    const qsizetype longest =
        std::max(FData->Diff.Sides[0].Longest(), FData->Diff.Sides[1].Longest());
    // Worked out as a double and capped before the cast, so a very long line cannot overflow the
    // int.
    return static_cast<int>(std::min<double>(INT_MAX / 2, (longest + 2) * FCharWidth));
}

int TDiffPaneFrame::GutterWidth() const {
    // The larger line count of the two sides sets the width, so both gutters match: 1200 lines
    // take 4 digits and 2 spare characters.
    const int lines = std::max(FData->Diff.Sides[0].Count(), FData->Diff.Sides[1].Count());
    const int digits = static_cast<int>(QString::number(std::max(1, lines)).size());
    return static_cast<int>(std::ceil((digits + 2) * FCharWidth));
}

void TDiffPaneFrame::UpdateScrollBars() {
    const int rows = static_cast<int>(FData->Diff.Rows.size());
    // The vertical unit is a row, the horizontal one a pixel. With 100 rows and 30 visible the top
    // row goes from 0 to 70.
    verticalScrollBar()->setRange(0, std::max(0, rows - VisibleRows()));
    verticalScrollBar()->setPageStep(VisibleRows());
    verticalScrollBar()->setSingleStep(1);
    const int textWidth = std::max(0, viewport()->width() - GutterWidth());
    horizontalScrollBar()->setRange(0, std::max(0, ContentWidth() - textWidth));
    horizontalScrollBar()->setPageStep(textWidth);
    horizontalScrollBar()->setSingleStep(static_cast<int>(std::ceil(FCharWidth * 4)));
}

void TDiffPaneFrame::SetMark(int row, const QString& text) {
    FMarkRow = text.isEmpty() ? -1 : row;
    FMark = text;
    viewport()->update();
}

void TDiffPaneFrame::ShowColumn(int column) {
    const int textWidth = std::max(0, viewport()->width() - GutterWidth());
    const int x = static_cast<int>(column * FCharWidth);
    QScrollBar* bar = horizontalScrollBar();
    if (x < bar->value() || x + 4 * FCharWidth > bar->value() + textWidth)
        bar->setValue(std::max(0, x - textWidth / 3));
}

void TDiffPaneFrame::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    if (FOverview) {
        // The strip lies in the margin right of the viewport; QRect's right() is the last pixel
        // inside, hence the 1 added.
        const QRect view = viewport()->geometry();
        FOverview->setGeometry(view.right() + 1, view.top(), TDiffOverview::KWidth, view.height());
    }
}

void TDiffPaneFrame::AddOverview(bool newerRight) {
    // Set before the margin is reserved, because resizeEvent places the strip only once FOverview
    // is there.
    FOverview = new TDiffOverview(FData, newerRight, this);
    setViewportMargins(0, 0, TDiffOverview::KWidth, 0);
    connect(FOverview, &TDiffOverview::RowClicked, this, [this](int row) {
        // Puts the clicked row in the middle: row 50 with 30 visible gives top row 35. The bar
        // limits the value near the end.
        verticalScrollBar()->setValue(std::max(0, row - VisibleRows() / 2));
    });
    FOverview->show();
}

TDiffOverview::TDiffOverview(std::shared_ptr<const TDiffData> shared, bool newerRight,
                             QWidget* parent)
    : QWidget(parent), FData(std::move(shared)), FNewerRight(newerRight) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Where the changes are; click to go there"));
}

int TDiffOverview::RowAt(int y) const {
    const auto rows = static_cast<qint64>(FData->Diff.Rows.size());
    if (rows == 0 || height() <= 0)
        return 0;
    // Multiplied in 64 bits, as y times the rows can exceed an int. In a strip 200 pixels high, y
    // 50 of 1000 rows is row 250. The clamp covers points outside the strip.
    return static_cast<int>(std::clamp<qint64>(y * rows / height(), 0, rows - 1));
}

// Each run of changed rows is a band at its place in the whole, two pixels high at
// least: green where the newer side has lines the older has not, red for the reverse.
void TDiffOverview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Window));
    const auto& rows = FData->Diff.Rows;
    const auto count = static_cast<qint64>(rows.size());
    if (count == 0)
        return;
    const auto yOf = [&](qint64 row) { return static_cast<int>(row * height() / count); };
    for (qint64 i = 0; i < count;) {
        const TRowKind kind = rows[static_cast<std::size_t>(i)].Kind;
        qint64 end = i + 1;
        while (end < count && rows[static_cast<std::size_t>(end)].Kind == kind)
            ++end;
        if (kind != TRowKind::Same) {
            // Lines only on the right are added when the right side is the newer;
            // changed ones, both at once, take the highlight colour.
            const bool added = (kind == TRowKind::Added) == FNewerRight;
            // Rows 500 to 502 of 1000 in 200 pixels start and end at y 100, so without the minimum
            // height they would not show.
            const int top = yOf(i);
            painter.fillRect(QRect(1, top, width() - 2, std::max(2, yOf(end) - top)),
                             kind == TRowKind::Changed ? colours.color(QPalette::Highlight)
                                                       : Tint(colours, added, true));
        }
        i = end;
    }
}

void TDiffOverview::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit RowClicked(RowAt(static_cast<int>(event->position().y())));
}

void TDiffPaneFrame::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    const int rows = static_cast<int>(FData->Diff.Rows.size());
    const int first = TopRow();
    // One row more than fits whole, for the one cut off at the bottom edge.
    const int last = std::min(rows, first + viewport()->height() / FRowHeight + 1);
    for (int row = first; row < last; ++row)
        PaintRow(painter, row, (row - first) * FRowHeight);
    // When the rows end above the bottom edge, the gutter's colour is carried on down.
    if (last - first < viewport()->height() / FRowHeight + 1)
        painter.fillRect(0, (last - first) * FRowHeight, GutterWidth(), viewport()->height(),
                         palette().color(QPalette::Window));
}

void TDiffPaneFrame::PaintRow(QPainter& painter, int rowIndex, int y) const {
    const TDiffRow& row = FData->Diff.Rows[static_cast<std::size_t>(rowIndex)];
    const int line = row.Line[static_cast<std::size_t>(FSide)];
    const QPalette& colours = palette();
    const int gutter = GutterWidth();
    const QRect gutterRect(0, y, gutter, FRowHeight);
    const QRect band(gutter, y, viewport()->width() - gutter, FRowHeight);
    painter.fillRect(gutterRect, colours.color(QPalette::Window));
    if (line < 0) {
        painter.fillRect(band, colours.color(QPalette::Window));
        painter.fillRect(band, QBrush(colours.color(QPalette::Mid), Qt::BDiagPattern));
        return;
    }
    painter.setPen(colours.color(QPalette::Disabled, QPalette::Text));
    painter.drawText(gutterRect.adjusted(0, 0, -static_cast<int>(FCharWidth), 0),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(line + 1));
    const bool added = FNewer;
    if (row.Kind != TRowKind::Same)
        painter.fillRect(band, Tint(colours, added, false));

    const int scroll = horizontalScrollBar()->value();
    const int firstColumn = static_cast<int>(scroll / FCharWidth);
    const int lastColumn = static_cast<int>((scroll + band.width()) / FCharWidth) + 1;
    const TShownLine shown =
        Shown(FData->Diff.Sides[static_cast<std::size_t>(FSide)].Line(line), lastColumn);
    const auto xOf = [&](int column) { return gutter + column * FCharWidth - scroll; };
    painter.save();
    painter.setClipRect(band);
    if (row.Kind == TRowKind::Changed)
        for (const TCharRange& range : FData->WordsOf(rowIndex)[static_cast<std::size_t>(FSide)]) {
            const double left = xOf(shown.ColumnOf(range.Start));
            const double right = xOf(shown.ColumnOf(range.Start + range.Length));
            painter.fillRect(QRectF(left, y, std::max(right - left, 2.0), FRowHeight),
                             Tint(colours, added, true));
        }
    if (rowIndex == FMarkRow)
        if (const QStringView text = FData->Diff.Sides[static_cast<std::size_t>(FSide)].Line(line);
            text.contains(FMark, Qt::CaseInsensitive)) {
            const qsizetype start = text.indexOf(FMark, 0, Qt::CaseInsensitive);
            const double left = xOf(shown.ColumnOf(start));
            const double right = xOf(shown.ColumnOf(start + FMark.size()));
            QColor mark = colours.color(QPalette::Highlight);
            mark.setAlphaF(0.45);
            painter.fillRect(QRectF(left, y, std::max(right - left, 2.0), FRowHeight), mark);
        }
    painter.setPen(colours.color(QPalette::Text));
    painter.drawText(QPointF(xOf(firstColumn), y + FAscent), shown.Text.mid(firstColumn));
    painter.restore();
}

TDiffFrame::TDiffFrame(TAlignedDiff diff, int newerSide, QWidget* leftParent, QWidget* rightParent,
                       QObject* parent)
    : QObject(parent), FData(std::make_shared<const TDiffData>(std::move(diff))) {
    FPanes[0] = new TDiffPaneFrame(FData, 0, newerSide == 0, leftParent);
    FPanes[1] = new TDiffPaneFrame(FData, 1, newerSide == 1, rightParent);
    FPanes[1]->AddOverview(newerSide == 1);
    LinkScrolling(FPanes[0], FPanes[1]);
    // Once the panes are laid out, the change asked for before can be moved to.
    connect(FPanes[0]->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (Current() >= 0)
            ShowChange(FCurrent);
        else if (FMarkRow >= 0 && FPanes[0]->TopRow() == FCurrentTop)
            MoveTo(FMarkRow);
    });
    connect(FPanes[0]->verticalScrollBar(), &QScrollBar::valueChanged, this, &TDiffFrame::Moved);
}

void TDiffFrame::ShowChange(int index) {
    const auto& blocks = FData->Diff.Blocks;
    if (index < 0 || index >= static_cast<int>(blocks.size()) || !FPanes[0])
        return;
    FCurrent = index;
    MoveTo(blocks[static_cast<std::size_t>(index)]);
}

void TDiffFrame::MoveTo(int row) {
    QScrollBar* bar = FPanes[0]->verticalScrollBar();
    bar->setValue(std::max(0, row - KContextRows));
    FCurrentTop = bar->value();
    emit Moved();
}

bool TDiffFrame::MarkText(const QString& text) {
    FMarkRow = -1;
    int column = 0;
    const auto& rows = FData->Diff.Rows;
    for (std::size_t row = 0; !text.isEmpty() && row < rows.size() && FMarkRow < 0; ++row)
        for (std::size_t side = 0; side < 2 && FMarkRow < 0; ++side) {
            const int line = rows[row].Line[side];
            const QStringView shown = line < 0 ? QStringView() : FData->Diff.Sides[side].Line(line);
            if (const qsizetype at = shown.indexOf(text, 0, Qt::CaseInsensitive); at >= 0) {
                FMarkRow = static_cast<int>(row);
                column = Shown(shown, std::numeric_limits<int>::max() / 2).ColumnOf(at);
            }
        }
    for (const QPointer<TDiffPaneFrame>& pane : FPanes)
        if (pane)
            pane->SetMark(FMarkRow, text);
    if (FMarkRow < 0 || !FPanes[0])
        return false;
    FCurrent = -1;
    MoveTo(FMarkRow);
    FPanes[0]->ShowColumn(column);
    return true;
}

int TDiffFrame::Current() const {
    return FPanes[0] && FPanes[0]->TopRow() == FCurrentTop ? FCurrent : -1;
}

// Undoes the context offset of ShowChange: a change at row 20 is shown with top row 17, and the
// anchor is 20 again.
int TDiffFrame::Anchor() const {
    return FPanes[0] ? FPanes[0]->TopRow() + KContextRows : 0;
}

int TDiffFrame::NextChange() const {
    const auto& blocks = FData->Diff.Blocks;
    const int count = static_cast<int>(blocks.size());
    // Goes by index while the view stands at a change, since several changes near the end can
    // share one top row.
    if (const int current = Current(); current >= 0)
        return current + 1 < count ? current + 1 : -1;
    // Blocks must be in ascending order. With blocks at 5, 20 and 40 and the anchor at 20, this
    // finds index 2, and the lower_bound in PreviousChange leads to index 0; both pass over the
    // change at the anchor.
    const auto next = std::upper_bound(blocks.begin(), blocks.end(), Anchor());
    return next == blocks.end() ? -1 : static_cast<int>(next - blocks.begin());
}

int TDiffFrame::PreviousChange() const {
    const auto& blocks = FData->Diff.Blocks;
    if (const int current = Current(); current >= 0)
        return current - 1;
    const auto next = std::lower_bound(blocks.begin(), blocks.end(), Anchor());
    return static_cast<int>(next - blocks.begin()) - 1;
}

void TDiffFrame::Next() {
    // With no further change the index is -1, which ShowChange ignores, so the view stays.
    ShowChange(NextChange());
}

void TDiffFrame::Previous() {
    ShowChange(PreviousChange());
}

} // namespace tarnel
