#pragma once

#include <QFrame>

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

    QScrollArea* ScrollBox = nullptr;
    QLabel* Image1 = nullptr;
};

} // namespace tarnel
