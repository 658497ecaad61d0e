#pragma once

#include <QObject>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace tarnel {

// The program's icon in the notification area: a picture chosen by index, a tooltip,
// a menu, balloons, and the clicks. Pictures are handed over as rendered pixmaps,
// which every tray can show.
class TTrayIcon : public QObject {
    Q_OBJECT

public:
    struct TBalloon {
        QString Title;
        QString Text;
        QSystemTrayIcon::MessageIcon Icon;
        int TimeoutMs;
    };

    explicit TTrayIcon(QObject* parent = nullptr);
    ~TTrayIcon() override;

    // Each picture is given at several sizes; index n shows picture n (the last one
    // for an index beyond the list).
    void SetPictures(std::vector<std::vector<QPixmap>> pictures);
    void SetPictureIndex(int index);
    int PictureIndex() const { return FIndex; }
    void SetToolTip(const QString& text);
    QString ToolTip() const;
    void SetMenu(QMenu* menu);
    void Show();
    // Shown only where the tray supports messages; always remembered for LastBalloon.
    void ShowBalloon(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon,
                     int timeoutMs);
    const std::optional<TBalloon>& LastBalloon() const { return FLastBalloon; }
    int BalloonCount() const { return FBalloonCount; }

    // Whether the session has a notification area.
    static bool Available();
    // Test seam: pretend the session has (or has not) a notification area.
    static void SetAvailableForTests(std::optional<bool> available);

signals:
    void Click();
    void DoubleClick();

private:
    std::unique_ptr<QSystemTrayIcon> FIcon;
    std::vector<QIcon> FPictures;
    int FIndex = 0;
    std::optional<TBalloon> FLastBalloon;
    int FBalloonCount = 0;
};

} // namespace tarnel
