#pragma once

#include <QLabel>

namespace tarnel {

// The caption bar above a list: marks the list that last had the keyboard focus,
// and gives it the focus when clicked. A caption too long for it is cut in the
// middle (its owner gives it the whole as its tooltip); it never widens the window.
class TCaptionPanel : public QLabel {
    Q_OBJECT

public:
    TCaptionPanel(const QString& caption, QWidget* parent = nullptr);

    void SetActive(bool active);
    bool Active() const { return FActive; }
    QSize minimumSizeHint() const override;

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool FActive = false;
};

} // namespace tarnel
