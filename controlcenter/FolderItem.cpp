#include "FolderItem.h"

#include "Pictures.h"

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
}

void TFolderItem::SetState(int state) {
    FEntry.State = state;
    setIcon(0, FolderStateIcon(FEntry.Controlled()));
}

bool TFolderItem::operator<(const QTreeWidgetItem& other) const {
    return FolderPathLess(FEntry.Path, static_cast<const TFolderItem&>(other).FEntry.Path);
}

} // namespace tarnel
