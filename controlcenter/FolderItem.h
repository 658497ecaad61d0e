#pragma once

#include "controlcenter/FolderStore.h"

#include <QTreeWidgetItem>

namespace tarnel {

// One row of the folder list. It keeps the path's bytes as the file system gave
// them, shows them decoded, and sorts by the locale's comparison of those bytes.
class TFolderItem : public QTreeWidgetItem {
public:
    explicit TFolderItem(const TFolderEntry& entry);

    const TFolderEntry& Entry() const { return FEntry; }
    void SetPath(const QByteArray& path);
    void SetState(int state);
    // A folder that no longer exists: shown in italics and said so.
    void SetMissing(bool missing);
    // The listed folder this one lies in (empty for none): its changes are watched as
    // part of that one's tree too.
    void SetOuter(const QString& outer);
    // What keeps the folder from being watched (empty when nothing does).
    void SetError(const QString& error);
    // "Watching", "Paused", "Missing", "Inside <outer folder>", or the error.
    QString StateText() const;

    bool operator<(const QTreeWidgetItem& other) const override;

private:
    void UpdateDescription();

    TFolderEntry FEntry;
    bool FMissing = false;
    QString FOuter;
    QString FError;
};

} // namespace tarnel
