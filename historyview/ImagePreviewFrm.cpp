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
        const QImage picture = LoadPicture(path);
        if (picture.isNull())
            return;
        Image1->setPixmap(QPixmap::fromImage(picture));
        Image1->resize(picture.size());
    } catch (...) {
        // A picture that cannot be shown leaves the frame blank, without a word.
    }
}

} // namespace tarnel
