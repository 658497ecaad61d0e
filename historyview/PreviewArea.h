#pragma once

#include "history/HistoryLoad.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <string>

class QStackedLayout;
class QWidget;

namespace tarnel {

class THistoryActions;
class TImagePreviewFrame;

namespace view {

// The previews under the two lists (side 0 under the left one, 1 under the right): a
// text frame for text, a picture frame for pictures (a revision's through a temporary
// copy), and for anything else "No preview" with what the file is, or why it cannot be
// read. While the area is
// hidden a side only notes that it is behind, to show its entry once the area is back.
class TPreviewArea : public QObject {
    Q_OBJECT

public:
    TPreviewArea(THistoryActions& actions, QWidget* parent);

    QWidget* Panel() const { return FPanel; }
    QWidget* SidePanel(int side) const { return FSides[Index(side)]; }
    QWidget* Frame(int side) const { return FFrames[Index(side)]; }
    bool Hidden() const;

    void Show(const QString& path, THistoryRowKind kind, int side);
    void Hide(int side);
    // Both sides say a comparison is being made.
    void ShowComparing();
    // Puts a frame made elsewhere (a diff's pane) in a side's place; the side's own
    // frame goes.
    void Place(QWidget* frame, int side);
    // The picture frame a side shows now, or none.
    TImagePreviewFrame* ShownPicture(int side) const;

    bool Behind(int side) const { return FBehind[Index(side)]; }
    void SetBehind(int side, bool behind) { FBehind[Index(side)] = behind; }

signals:
    // A side shows a picture now.
    void PictureShown();

private:
    static std::size_t Index(int side) { return static_cast<std::size_t>(side); }
    QWidget* CreateSide(bool left);
    void ShowFrame(QWidget* frame, int side);
    void Load(const QString& path, const std::string& file, bool revision, int side);
    void ShowNoPreview(const std::string& file, bool isRevision, int side,
                       const QString& heading = {});
    void ShowUnreadable(const QString& why, int side);

    THistoryActions& FActions;
    QWidget* FPanel = nullptr;
    std::array<QWidget*, 2> FSides{};
    std::array<QStackedLayout*, 2> FPages{};
    std::array<QPointer<QWidget>, 2> FFrames;
    // A side whose selection changed while the area was hidden.
    std::array<bool, 2> FBehind{};
    // The file each side last failed to read, told once.
    std::array<QString, 2> FFailed;
};

} // namespace view
} // namespace tarnel
