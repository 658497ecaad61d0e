#include "controlcenter/FolderItem.h"

#include "platform/gui/Pictures.h"

#include <QCoreApplication>
#include <QFile>

namespace tarnel {

TFolderItem::TFolderItem(const TFolderEntry& entry) : FEntry(entry) {
    SetState(entry.State);
    SetPath(entry.Path);
}

void TFolderItem::SetPath(const QByteArray& path) {
    FEntry.Path = path;
    // Setting the text re-sorts a sorted list.
    setText(0, QFile::decodeName(path));
    UpdateDescription();
}

void TFolderItem::SetMissing(bool missing) {
    FMissing = missing;
    QFont font = this->font(0);
    font.setItalic(missing);
    setFont(0, font);
    UpdateDescription();
}

void TFolderItem::UpdateDescription() {
    const QString path = QFile::decodeName(FEntry.Path);
    setToolTip(0, FMissing ? QCoreApplication::translate(
                                 "TFolderItem", "%1\nThis folder no longer exists. It is watched "
                                                "again as soon as it is back.")
                                 .arg(path)
                           : path);
    setData(0, Qt::AccessibleTextRole,
            FMissing ? QCoreApplication::translate("TFolderItem", "%1, missing").arg(path) : path);
}

namespace {

// The state picture of an entry: a plain folder, or a paused one (not an error cross:
// a folder the user switched off is no fault).
QIcon FolderStateIcon(bool controlled) {
    static const QIcon folder = Picture(QStringLiteral("folder"));
    static const QIcon paused = Picture(QStringLiteral("paused"));
    return controlled ? folder : paused;
}

} // namespace

void TFolderItem::SetState(int state) {
    FEntry.State = state;
    setIcon(0, FolderStateIcon(FEntry.Controlled()));
}

bool TFolderItem::operator<(const QTreeWidgetItem& other) const {
    return FolderPathLess(FEntry.Path, static_cast<const TFolderItem&>(other).FEntry.Path);
}

} // namespace tarnel
