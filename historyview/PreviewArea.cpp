#include "historyview/PreviewArea.h"

#include "history/HistoryActions.h"
#include "historyview/ImagePreviewFrm.h"
#include "historyview/RichEditFrm.h"
#include "platform/PathText.h"
#include "platform/SizeText.h"
#include "preview/PreviewKind.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>

#include <optional>
#include <sys/stat.h>
#include <utility>

namespace tarnel::view {

TPreviewArea::TPreviewArea(THistoryActions& actions, QWidget* parent)
    : QObject(parent), FActions(actions) {
    FPanel = new QWidget(parent);
    FPanel->setObjectName(QStringLiteral("PreviewPanel"));
    auto* layout = new QHBoxLayout(FPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // CreateSide parents each side to FPanel and fills FPages as it goes, so FPanel must exist
    // before this line.
    FSides = {CreateSide(true), CreateSide(false)};
    for (QWidget* side : FSides)
        layout->addWidget(side);
}

QWidget* TPreviewArea::CreateSide(bool left) {
    auto* panel = new QWidget(FPanel);
    panel->setObjectName(left ? QStringLiteral("LeftPreviewPanel")
                              : QStringLiteral("RightPreviewPanel"));
    auto* outer = new QHBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (!left)
        outer->addSpacing(3);
    auto* pages = new QStackedLayout;
    auto* none = new QLabel(tr("No preview"), panel);
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    QFont italic = none->font();
    italic.setItalic(true);
    none->setFont(italic);
    QPalette grey = none->palette();
    grey.setColor(QPalette::WindowText, grey.color(QPalette::Disabled, QPalette::WindowText));
    none->setPalette(grey);
    pages->addWidget(none);
    outer->addLayout(pages);
    FPages[left ? 0 : 1] = pages;
    return panel;
}

bool TPreviewArea::Hidden() const {
    // isHidden looks at the panel's own state; isVisible would also be false while only the window
    // around it is hidden.
    return FPanel->isHidden();
}

void TPreviewArea::Show(const QString& path, THistoryRowKind kind, int side) {
    const bool revision = kind == THistoryRowKind::Revision;
    const std::size_t index = Index(side);
    if (Hidden()) {
        FBehind[index] = true;
        return;
    }
    if (path.isEmpty())
        return;
    FBehind[index] = false;
    delete FFrames[index];
    const std::string file = TextToPath(path);
    // A file that cannot be read says why in its place, and in a box once: showing the
    // same file again (its list taking the focus back once the box closes) does not
    // bring the box back.
    try {
        Load(path, file, revision, side);
        FFailed[index].clear();
    } catch (const std::exception& failure) {
        ShowUnreadable(QString::fromStdString(failure.what()), side);
        if (std::exchange(FFailed[index], path) != path)
            throw;
    }
}

void TPreviewArea::Load(const QString& path, const std::string& file, bool revision, int side) {
    const std::size_t index = Index(side);
    QWidget* panel = FSides[index];
    const TPreviewKind preview = PreviewKindOf(file, revision);
    if (preview == TPreviewKind::Text) {
        auto* frame = new TRichEditFrame(panel);
        frame->hide();
        FFrames[index] = frame;
        frame->LoadFile(path); // its error leaves the frame unplaced
        ShowFrame(frame, side);
        return;
    }
    if (preview != TPreviewKind::Picture) {
        ShowNoPreview(file, revision, side);
        return;
    }
    auto* frame = new TImagePreviewFrame(panel);
    frame->hide();
    FFrames[index] = frame;
    // The frame shows what the temporary path holds, or nothing.
    const std::optional<std::string> temporary =
        revision ? FActions.TemporaryCopy(file, false) : std::nullopt;
    frame->LoadFile(temporary ? PathToText(*temporary) : path);
    if (frame->Picture().isNull()) { // damaged, or of a kind no library here reads
        ShowNoPreview(file, revision, side, tr("This picture cannot be read"));
        return;
    }
    ShowFrame(frame, side);
    emit PictureShown();
}

// "No preview" (or another heading), with what the file is and its size.
void TPreviewArea::ShowNoPreview(const std::string& file, bool isRevision, int side,
                                 const QString& heading) {
    QStackedLayout* pages = FPages[Index(side)];
    auto* label = static_cast<QLabel*>(pages->widget(0));
    struct stat st {};
    const QString type = ContentTypeText(file, isRevision);
    const QString title = heading.isEmpty() ? tr("No preview") : heading;
    label->setText(
        ::stat(file.c_str(), &st) == 0
            ? title + QLatin1Char('\n') +
                  tr("%1, %2").arg(type, SizeText(static_cast<std::uint64_t>(st.st_size)))
            : title);
    pages->setCurrentIndex(0);
}

void TPreviewArea::ShowUnreadable(const QString& why, int side) {
    QStackedLayout* pages = FPages[Index(side)];
    static_cast<QLabel*>(pages->widget(0))->setText(tr("No preview") + QLatin1Char('\n') + why);
    pages->setCurrentIndex(0);
}

void TPreviewArea::Place(QWidget* frame, int side) {
    const std::size_t index = Index(side);
    // Placing the frame the side already has must not delete it, as it is used again just below.
    if (FFrames[index] != frame)
        delete FFrames[index];
    FFrames[index] = frame;
    FBehind[index] = false;
    ShowFrame(frame, side);
}

void TPreviewArea::ShowFrame(QWidget* frame, int side) {
    frame->setObjectName(QStringLiteral("preview%1").arg(side));
    QStackedLayout* pages = FPages[Index(side)];
    pages->addWidget(frame);
    pages->setCurrentWidget(frame);
    frame->show();
}

void TPreviewArea::Hide(int side) {
    QStackedLayout* pages = FPages[Index(side)];
    // The text is set back because ShowNoPreview or ShowComparing may have changed it.
    static_cast<QLabel*>(pages->widget(0))->setText(tr("No preview"));
    pages->setCurrentIndex(0);
}

void TPreviewArea::ShowComparing() {
    for (QStackedLayout* pages : FPages) {
        static_cast<QLabel*>(pages->widget(0))->setText(tr("Comparing..."));
        pages->setCurrentIndex(0);
    }
}

TImagePreviewFrame* TPreviewArea::ShownPicture(int side) const {
    const std::size_t index = Index(side);
    auto* frame = qobject_cast<TImagePreviewFrame*>(FFrames[index].data());
    // A frame outlives Hide in FFrames, so it counts as shown only while it is the current page.
    return frame != nullptr && FPages[index]->currentWidget() == frame ? frame : nullptr;
}

} // namespace tarnel::view
