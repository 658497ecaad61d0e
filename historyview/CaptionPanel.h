#pragma once

#include <QLabel>

namespace tarnel {

// The caption bar above a list: marks the list that last had the keyboard focus,
// and gives it the focus when clicked.
class TCaptionPanel : public QLabel {
    Q_OBJECT

public:
    TCaptionPanel(const QString& caption, QWidget* parent = nullptr);

    void SetActive(bool active);
    bool Active() const { return FActive; }

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool FActive = false;
};

} // namespace tarnel
