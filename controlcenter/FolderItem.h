#pragma once

#include "capture/FolderStore.h"
#include "platform/SizeText.h"
#include "revstore/HistoryUsage.h"

#include <QDateTime>
#include <QTreeWidgetItem>

#include <optional>

namespace tarnel {

// The list's columns.
enum TFolderColumn { KFolderColumn, KStateColumn, KRevisionsColumn, KSizeColumn, KCaptureColumn };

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
    // Before a new watch says how each folder is watched: not missing, no error, no
    // real path of its own, and inside `outer` (empty for none). One update.
    void ResetWatchState(const QString& outer);
    // The listed folder this one lies in (empty for none): its changes are watched as
    // part of that one's tree too.
    void SetOuter(const QString& outer);
    // What keeps the folder from being watched (empty when nothing does).
    void SetError(const QString& error);
    // Why its last capture could not keep all it should (empty once one could).
    void SetCaptureError(const QString& error);
    // The real path the folder is watched at, when it is a link (empty otherwise).
    void SetRealPath(const QString& real);
    // The folder is also walked at this interval, in seconds, as its changes may raise
    // no event (a network folder); 0 when it is not.
    void SetWalkInterval(int seconds);
    // How far a capture of the folder got ("Saving... 1,204 of 4,003 files"); empty
    // when none runs.
    void SetProgress(const QString& progress);
    // "Watching", "Watching <real path>", "Paused", "Missing", "Inside <outer
    // folder>", the error, the progress of a capture, or why the last one failed.
    QString StateText() const;

    // The history the folder keeps, as a walk measured it; none while it is measured.
    void SetUsage(const std::optional<THistoryUsage>& usage, const QDateTime& lastCapture);
    const std::optional<THistoryUsage>& Usage() const { return FUsage; }
    // Adds what a capture saved; nothing while the folder is being measured, as the
    // measurement will count it.
    void AddCaptured(const THistoryAmount& saved, const QDateTime& when);

    bool operator<(const QTreeWidgetItem& other) const override;

private:
    void UpdateDescription();
    void UpdateUsage();

    TFolderEntry FEntry;
    bool FMissing = false;
    QString FOuter;
    QString FError;
    QString FCaptureError;
    QString FRealPath;
    QString FProgress;
    int FWalkInterval = 0;
    std::optional<THistoryUsage> FUsage;
    QDateTime FLastCapture;
};

} // namespace tarnel
