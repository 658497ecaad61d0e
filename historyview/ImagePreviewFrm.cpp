#include "historyview/ImagePreviewFrm.h"

#include "preview/PictureLibrary.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarnel {

TImagePreviewFrame::TImagePreviewFrame(QWidget* parent) : QFrame(parent) {
    resize(320, 240);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setFrameShape(QFrame::StyledPanel);
    ScrollBox->setFrameShadow(QFrame::Sunken);
    ScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label keeps the size ShowCurrent gives it, which is what makes the scroll bars appear
    // for a larger picture.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setAccessibleName(tr("Picture preview"));
    Image1 = new QLabel;
    Image1->setAlignment(Qt::AlignCenter);
    Image1->resize(0, 0);
    ScrollBox->setWidget(Image1);
    layout->addWidget(ScrollBox);
}

void TImagePreviewFrame::LoadFile(const QString& path) noexcept {
    try {
        FPicture = LoadPicture(path);
        ShowCurrent();
    } catch (...) {
        // A picture that cannot be shown leaves the frame empty; its owner says why.
    }
}

void TImagePreviewFrame::ShowInstead(const QImage& picture) {
    FInstead = picture;
    ShowCurrent();
}

void TImagePreviewFrame::SetFit(bool fit) {
    if (fit == FFit)
        return;
    FFit = fit;
    const Qt::ScrollBarPolicy bars = fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    ScrollBox->setHorizontalScrollBarPolicy(bars);
    ScrollBox->setVerticalScrollBarPolicy(bars);
    ShowCurrent();
}

void TImagePreviewFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // At its own size a picture does not depend on the frame, and the scroll area adjusts its bars
    // itself.
    if (FFit)
        ShowCurrent();
}

void TImagePreviewFrame::ShowCurrent() {
    const QImage& picture = FInstead.isNull() ? FPicture : FInstead;
    if (picture.isNull())
        return;
    // This is the viewport's size without scroll bars, whether or not they are visible now.
    const QSize room = ScrollBox->maximumViewportSize();
    const bool larger = picture.width() > room.width() || picture.height() > room.height();
    // In a room of 400 by 300, a picture of 1600 by 900 becomes 400 by 225, while one of 100 by 50
    // is not enlarged.
    const QImage shown = FFit && larger && !room.isEmpty()
                             ? picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : picture;
    Image1->setPixmap(QPixmap::fromImage(shown));
    Image1->resize(shown.size());
}

} // namespace tarnel
