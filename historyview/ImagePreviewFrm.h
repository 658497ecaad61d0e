#pragma once

#include <QFrame>
#include <QImage>

class QLabel;
class QScrollArea;

namespace tarnel {

// Shows one picture at its own size from the top-left corner, with scroll bars only
// where it is larger than the frame. Whatever cannot be shown leaves it blank.
class TImagePreviewFrame : public QFrame {
    Q_OBJECT

public:
    explicit TImagePreviewFrame(QWidget* parent = nullptr);

    // Reads the whole file and shows its picture; never fails towards the caller and
    // never keeps the file open.
    void LoadFile(const QString& path) noexcept;
    // The file's picture; null when it could not be read.
    const QImage& Picture() const { return FPicture; }
    // Shows another picture in place of the file's (what differs in it, say); a null
    // one brings the file's back.
    void ShowInstead(const QImage& picture);
    // Scales a picture larger than the frame down to fit, keeping its proportions.
    void SetFit(bool fit);

    QScrollArea* ScrollBox = nullptr;
    QLabel* Image1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowCurrent();

    QImage FPicture;
    QImage FInstead;
    bool FFit = false;
};

} // namespace tarnel
