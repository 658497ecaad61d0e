#include "historyview/CompareMode.h"

#include "historyview/DiffFrm.h"
#include "historyview/HistoryLists.h"
#include "historyview/ImagePreviewFrm.h"
#include "historyview/PreviewArea.h"
#include "historyview/RichEditFrm.h"
#include "platform/FileOps.h"
#include "platform/PathText.h"
#include "platform/SizeText.h"
#include "platform/gui/Application.h"
#include "preview/AlignedDiff.h"
#include "preview/PictureDiff.h"
#include "preview/PreviewKind.h"

#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItem>

#include <array>
#include <memory>
#include <optional>

namespace tarnel::view {

namespace {

// `since` says from which entry the lines count as added or removed. A diff of the
// files' beginnings (cut) that shows no change says so only of them, unless the whole
// files were found the same bytes or other ones (restSame).
QString SummaryText(const TDiffSummary& summary, bool cut, std::optional<bool> restSame,
                    const QString& since) {
    const QString first = SizeText(static_cast<std::uint64_t>(TRichEditFrame::KMaxBytes));
    if (cut && summary.Sameness == TSameness::Identical && restSame)
        return *restSame ? TCompareMode::tr("Identical")
                         : TCompareMode::tr("The first %1 are identical; the files differ after "
                                            "them")
                               .arg(first);
    QString text;
    switch (summary.Sameness) {
    case TSameness::Different:
        text = TCompareMode::tr("%1, %2, %3 %4")
                   .arg(TCompareMode::tr("%n change(s)", "", summary.Changes),
                        TCompareMode::tr("%n line(s) added", "", summary.Added),
                        TCompareMode::tr("%n removed", "", summary.Removed), since);
        break;
    case TSameness::Identical:
        text = TCompareMode::tr("Identical");
        break;
    case TSameness::LineEnds:
        text = TCompareMode::tr("Only the line ends differ");
        break;
    case TSameness::ByteOrderMark:
        text = TCompareMode::tr("Only the byte-order mark differs");
        break;
    case TSameness::LineEndsAndMark:
        text = TCompareMode::tr("Only the line ends and the byte-order mark differ");
        break;
    case TSameness::Encoding:
        text = TCompareMode::tr("Only the encoding differs");
        break;
    case TSameness::Formatting:
        text = TCompareMode::tr("Only the formatting differs");
        break;
    }
    return cut ? TCompareMode::tr("%1 (in the first %2)").arg(text, first) : text;
}

// Expects the sizes in left and right order, as they are printed. Pixel counts are used only when
// the sizes agree.
QString PictureSummaryText(const TPictureDifference& difference, QSize left, QSize right) {
    if (!difference.SameSize)
        return TCompareMode::tr("Sizes differ: %1x%2 and %3x%4")
            .arg(left.width())
            .arg(left.height())
            .arg(right.width())
            .arg(right.height());
    if (difference.Differing == 0)
        return TCompareMode::tr("Identical pictures");
    // 250 of 1,000 pixels give "25.0"; 3 of 1,000,000 give 0.0003, which one decimal would show as
    // zero, so one significant digit is used. Equal pictures have returned already, so the
    // division is not reached with nothing differing.
    const double percent =
        100.0 * static_cast<double>(difference.Differing) / static_cast<double>(difference.Total);
    // A few pixels of a large picture still show as a share, not as 0.0.
    const QString share =
        percent >= 0.1 ? QLocale().toString(percent, 'f', 1) : QLocale().toString(percent, 'g', 1);
    return TCompareMode::tr("%Ln pixel(s) differ (%1 %)", "", difference.Differing).arg(share);
}

} // namespace

TCompareMode::TCompareMode(THistoryLists& lists, TPreviewArea& previews, TButtons buttons,
                           QWidget* window)
    : QObject(window), FLists(lists), FPreviews(previews), FButtons(buttons), FWindow(window) {
    FComparingTimer = new QTimer(this);
    FComparingTimer->setSingleShot(true);
    FComparingTimer->setInterval(KComparingDelayMs);
    connect(FComparingTimer, &QTimer::timeout, &FPreviews, &TPreviewArea::ShowComparing);
    connect(&FPreviews, &TPreviewArea::PictureShown, this, &TCompareMode::ComparePictures);
}

TCompareMode::~TCompareMode() = default; // the diff under way stops and is waited for

// A diff fills both sides at once, so nothing is left to do when one starts. When a diff has just
// ended, the other side has lost its pane as well and needs its preview back, not only the side
// that changed.
void TCompareMode::ShowSide(int side) {
    if (StartDiffIfTexts())
        return;
    if (FDiffMode) {
        EndDiff();
        TApplication::Guarded([&] { ShowSelected(1 - side); });
    }
    ShowSelected(side);
}

void TCompareMode::ShowSelected(int side) {
    if (const QTreeWidgetItem* item = FLists.Shown(side))
        FPreviews.Show(PathToText(FLists.EntryPath(*item)), THistoryLists::Kind(*item), side);
    else
        FPreviews.Hide(side);
}

void TCompareMode::ShowBothSelected() {
    for (int side = 0; side < 2; ++side)
        TApplication::Guarded([&] { ShowSelected(side); });
}

// Turning the mode on tries a text diff first and falls back to pictures. Turning it off undoes
// whichever was active: a diff gives way to both previews, while pictures stay in their frames and
// only lose the fitting and the marked image.
void TCompareMode::CompareChanged() {
    if (FButtons.Compare->isChecked()) {
        if (!StartDiffIfTexts())
            ComparePictures();
        return;
    }
    if (FDiffMode) {
        EndDiff();
        ShowBothSelected();
        return;
    }
    for (int side = 0; side < 2; ++side)
        if (auto* picture = qobject_cast<TImagePreviewFrame*>(FPreviews.Frame(side))) {
            picture->SetFit(false);
            picture->ShowInstead({});
        }
    FLists.ShowCaptions();
}

void TCompareMode::CatchUp() {
    if (FPreviews.Behind(0) || FPreviews.Behind(1)) {
        if (StartDiffIfTexts())
            return;
        if (FDiffMode) {
            EndDiff();
            FPreviews.SetBehind(0, true);
            FPreviews.SetBehind(1, true);
        }
    }
    for (int side = 0; side < 2; ++side) {
        if (!FPreviews.Behind(side))
            continue;
        FPreviews.SetBehind(side, false);
        const QTreeWidgetItem* item = FLists.Selected(side);
        if (item == nullptr)
            FPreviews.Hide(side);
        else
            TApplication::Guarded([&] {
                FPreviews.Show(PathToText(FLists.EntryPath(*item)), THistoryLists::Kind(*item),
                               side);
            });
    }
}

// The side whose entry is older, the base of the comparison: the working copy is the
// newest; of two revisions, the earlier (the right one when both are of one moment).
int TCompareMode::OlderSide(const std::array<QTreeWidgetItem*, 2>& items) const {
    if (THistoryLists::Kind(*items[0]) == THistoryRowKind::WorkingCopy)
        return 1;
    if (THistoryLists::Kind(*items[1]) == THistoryRowKind::WorkingCopy)
        return 0;
    const THistoryEntry* left = FLists.EntryOf(*items[0]);
    const THistoryEntry* right = FLists.EntryOf(*items[1]);
    return left != nullptr && right != nullptr && left->Time < right->Time ? 0 : 1;
}

bool TCompareMode::StartDiffIfTexts() {
    const std::array<QTreeWidgetItem*, 2> items{FLists.Shown(0), FLists.Shown(1)};
    if (!FButtons.Compare->isChecked() || items[0] == nullptr || items[1] == nullptr)
        return false;
    std::array<QString, 2> paths;
    for (std::size_t side = 0; side < 2; ++side) {
        const std::string path = FLists.EntryPath(*items[side]);
        if (PreviewKindOf(path, THistoryLists::Kind(*items[side]) == THistoryRowKind::Revision) !=
            TPreviewKind::Text)
            return false;
        paths[side] = PathToText(path);
    }
    if (FPreviews.Hidden()) {
        FPreviews.SetBehind(0, true);
        FPreviews.SetBehind(1, true);
        return true;
    }
    FDiffMode = true;
    const int older = OlderSide(items);
    const quint64 job = ++FDiffJob;
    FLists.ShowCaptions();
    UpdateButtons();
    FComparingTimer->start();
    struct TMade {
        std::shared_ptr<TAlignedDiff> Diff; // none when a side cannot be read
        bool Cut = false;
        std::optional<bool> RestSame; // of cut files whose beginnings are the same bytes
    };
    FDiffing.Start<TMade>(
        [paths](const TBackground::TStale& stale) {
            TMade made;
            try {
                const TDiffSource left = ReadDiffSource(paths[0], TRichEditFrame::KMaxBytes);
                const TDiffSource right = ReadDiffSource(paths[1], TRichEditFrame::KMaxBytes);
                if (std::optional<TAlignedDiff> diff = AlignTexts(left, right, stale))
                    made.Diff = std::make_shared<TAlignedDiff>(std::move(*diff));
                made.Cut = left.Cut || right.Cut;
                // Files longer than what is compared: the same bytes only if all of
                // them are (files of other sizes never; else read to the end).
                if (made.Cut && made.Diff && made.Diff->Summary.Sameness == TSameness::Identical)
                    if (const bool same =
                            SameContent(TextToPath(paths[0]), TextToPath(paths[1]), stale);
                        !stale())
                        made.RestSame = same;
            } catch (const std::exception&) {
            }
            return made;
        },
        [this, job, older](TMade made) {
            if (made.Diff) {
                ShowDiff(job, *made.Diff, made.Cut, made.RestSame, older);
            } else if (job == FDiffJob) {
                // The previews then say what cannot be read.
                EndDiff();
                ShowBothSelected();
            }
        });
    return true;
}

// The diff is made from left to right; what it counts as added or removed is turned
// around when the right side is the older, so that it reads from older to newer.
void TCompareMode::ShowDiff(quint64 job, TAlignedDiff& diff, bool cut, std::optional<bool> restSame,
                            int olderSide) {
    if (job != FDiffJob || !FDiffMode)
        return;
    FComparingTimer->stop();
    TDiffSummary summary = diff.Summary;
    if (olderSide == 1)
        std::swap(summary.Added, summary.Removed);
    const std::array<QTreeWidgetItem*, 2> items{FLists.Shown(0), FLists.Shown(1)};
    QString since;
    if (items[0] != nullptr && items[1] != nullptr) {
        const QTreeWidgetItem& older = *items[static_cast<std::size_t>(olderSide)];
        const QTreeWidgetItem& newer = *items[static_cast<std::size_t>(1 - olderSide)];
        since = THistoryLists::Kind(newer) == THistoryRowKind::WorkingCopy
                    ? tr("since %1").arg(older.text(0))
                    : tr("from %1 to %2").arg(older.text(0), newer.text(0));
    }
    delete FDiff;
    FDiff = new TDiffFrame(std::move(diff), 1 - olderSide, FPreviews.SidePanel(0),
                           FPreviews.SidePanel(1), FWindow);
    for (int side = 0; side < 2; ++side)
        FPreviews.Place(FDiff->Pane(side), side);
    connect(FDiff, &TDiffFrame::Moved, this, &TCompareMode::UpdateButtons);
    FLists.ShowCaptions(SummaryText(summary, cut, restSame, since).trimmed());
    FDiff->ShowChange(0);
    UpdateButtons();
    emit DiffShown();
}

// Leaves the diff without bringing back the previews, which is the caller's part. Raising the job
// number also discards a result that is still on its way, and stopping the timer keeps a late
// notice from covering the previews.
void TCompareMode::EndDiff() {
    FDiffMode = false;
    ++FDiffJob;
    FComparingTimer->stop();
    // Its panes stay until the previews take their places.
    delete FDiff;
    // Called without a summary, as the one from the diff no longer applies.
    FLists.ShowCaptions();
    UpdateButtons();
}

// Without a diff both buttons are disabled and the counter is empty. Changes are numbered from 0,
// so index 2 of 7 reads "change 3 of 7"; a negative index means that none is current, and only the
// total is shown.
void TCompareMode::UpdateButtons() {
    FButtons.Previous->setEnabled(FDiff && FDiff->HasPrevious());
    FButtons.Next->setEnabled(FDiff && FDiff->HasNext());
    QString counter;
    if (FDiff && FDiff->ChangeCount() > 0)
        counter =
            FDiff->ShownChange() >= 0
                ? tr("change %1 of %2").arg(FDiff->ShownChange() + 1).arg(FDiff->ChangeCount())
                : tr("%n change(s)", "", FDiff->ChangeCount());
    FButtons.Counter->setText(counter);
}

TDiffFrame* TCompareMode::Diff() const {
    return FDiff;
}

void TCompareMode::PreviousChange() {
    if (FDiff)
        FDiff->Previous();
}

void TCompareMode::NextChange() {
    if (FDiff)
        FDiff->Next();
}

// Runs on a change of mode and whenever a picture appears, so it must cope with one side, or both,
// having no picture. Fitting is applied to whichever frames exist; the rest waits until both do.
void TCompareMode::ComparePictures() {
    const std::array<TImagePreviewFrame*, 2> frames{FPreviews.ShownPicture(0),
                                                    FPreviews.ShownPicture(1)};
    const bool on = FButtons.Compare->isChecked();
    for (TImagePreviewFrame* frame : frames)
        if (frame != nullptr)
            frame->SetFit(on && FButtons.Fit->isChecked());
    if (!on || frames[0] == nullptr || frames[1] == nullptr)
        return;
    LinkScrolling(frames[0]->ScrollBox, frames[1]->ScrollBox);
    if (!FButtons.Differences->isChecked() || frames[0]->Picture().isNull() ||
        frames[1]->Picture().isNull()) {
        frames[1]->ShowInstead({});
        FLists.ShowCaptions();
        return;
    }
    // The newer picture shows what changed since the older one.
    const std::size_t older =
        static_cast<std::size_t>(OlderSide({FLists.Shown(0), FLists.Shown(1)}));
    const std::size_t newer = 1 - older;
    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    const TPictureDifference difference =
        tarnel::ComparePictures(frames[older]->Picture(), frames[newer]->Picture(),
                                FWindow->palette().color(QPalette::Base), QColor(255, 0, 255));
    // Clears a marked image left from an earlier comparison in which this side was the newer one.
    frames[older]->ShowInstead({});
    frames[newer]->ShowInstead(difference.Marked);
    // The sizes go in screen order, left then right, whichever picture is older; the last argument
    // names the newer side, where the marked image is shown.
    FLists.ShowCaptions(
        PictureSummaryText(difference, frames[0]->Picture().size(), frames[1]->Picture().size()),
        static_cast<int>(newer));
}

} // namespace tarnel::view
