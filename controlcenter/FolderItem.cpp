#include "controlcenter/FolderItem.h"

#include "platform/gui/Pictures.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTreeWidget>

#include <utility>

namespace tarnel {

TFolderItem::TFolderItem(const TFolderEntry& entry) : FEntry(entry) {
    SetState(entry.State);
    SetPath(entry.Path);
    for (int column : {KRevisionsColumn, KSizeColumn})
        setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
}

void TFolderItem::SetUsage(const std::optional<THistoryUsage>& usage,
                           const QDateTime& lastCapture) {
    FUsage = usage;
    FLastCapture = lastCapture;
    UpdateUsage();
}

void TFolderItem::AddCaptured(const THistoryAmount& saved, const QDateTime& when) {
    if (!FUsage || saved.Revisions == 0)
        return;
    FUsage->Revisions += saved.Revisions;
    FUsage->Bytes += saved.Bytes;
    // A copy that shares the file's blocks takes next to nothing; the next count tells.
    if (!FUsage->SharesBlocks)
        FUsage->DiskBytes += saved.Bytes;
    FLastCapture = when;
    UpdateUsage();
}

void TFolderItem::UpdateUsage() {
    const QLocale locale;
    setText(KRevisionsColumn, FUsage ? locale.toString(FUsage->Revisions) : QString());
    // The space on disk only where sharing blocks (or holes) make it less: above the
    // bytes it is but the file system's rounding up to whole blocks.
    const bool spared = FUsage && FUsage->DiskBytes < FUsage->Bytes;
    setText(KSizeColumn, !FUsage  ? QString()
                         : spared ? QCoreApplication::translate("TFolderItem", "%1 (%2 on disk)")
                                        .arg(SizeText(FUsage->Bytes), SizeText(FUsage->DiskBytes))
                                  : SizeText(FUsage->Bytes));
    setText(KCaptureColumn, !FUsage ? QString()
                            : FLastCapture.isValid()
                                ? locale.toString(FLastCapture, QLocale::ShortFormat)
                                : QCoreApplication::translate("TFolderItem", "Never"));
    const QString counting =
        FUsage ? QString() : QCoreApplication::translate("TFolderItem", "Counting...");
    for (int column : {KRevisionsColumn, KSizeColumn, KCaptureColumn})
        setToolTip(column, counting);
    if (spared)
        setToolTip(KSizeColumn, QCoreApplication::translate(
                                    "TFolderItem", "The revisions hold %1 and add %2 on disk: "
                                                   "blocks they share count once, and blocks "
                                                   "the files themselves hold not at all.")
                                    .arg(SizeText(FUsage->Bytes), SizeText(FUsage->DiskBytes)));
}

void TFolderItem::SetPath(const QByteArray& path) {
    FEntry.Path = path;
    // Setting the text re-sorts a sorted list.
    setText(0, QFile::decodeName(path));
    UpdateDescription();
}

void TFolderItem::SetMissing(bool missing) {
    // The font changes only when the flag does, but the description below is rebuilt either way:
    // ResetWatchState clears its fields directly and counts on this call to show the result.
    if (std::exchange(FMissing, missing) != missing) {
        QFont font = this->font(0);
        font.setItalic(missing);
        setFont(0, font);
    }
    UpdateDescription();
}

void TFolderItem::ResetWatchState(const QString& outer) {
    FError.clear();
    FRealPath.clear();
    FOuter = outer;
    SetMissing(false);
}

void TFolderItem::SetOuter(const QString& outer) {
    FOuter = outer;
    UpdateDescription();
}

void TFolderItem::SetRealPath(const QString& real) {
    FRealPath = real;
    UpdateDescription();
}

void TFolderItem::SetError(const QString& error) {
    FError = error;
    UpdateDescription();
}

void TFolderItem::SetCaptureError(const QString& error) {
    if (std::exchange(FCaptureError, error) != error)
        UpdateDescription();
}

void TFolderItem::SetWalkInterval(int seconds) {
    if (std::exchange(FWalkInterval, seconds) != seconds)
        UpdateDescription();
}

void TFolderItem::SetProgress(const QString& progress) {
    if (std::exchange(FProgress, progress) != progress)
        UpdateDescription();
}

QString TFolderItem::StateText() const {
    if (!FEntry.Controlled())
        return QCoreApplication::translate("TFolderItem", "Paused");
    if (FMissing)
        return QCoreApplication::translate("TFolderItem", "Missing");
    if (!FProgress.isEmpty())
        return FProgress;
    if (!FError.isEmpty())
        return FError;
    // The first line in the column, the whole in its tooltip.
    if (!FCaptureError.isEmpty())
        return QCoreApplication::translate("TFolderItem", "Not saved: %1").arg(FCaptureError);
    if (!FOuter.isEmpty())
        return QCoreApplication::translate("TFolderItem", "Inside %1").arg(FOuter);
    if (const int minutes = FWalkInterval / 60; FWalkInterval > 0 && FWalkInterval % 60 == 0)
        return QCoreApplication::translate(
            "TFolderItem", "Network folder, checked every %n minute(s)", nullptr, minutes);
    if (const int seconds = FWalkInterval; seconds > 0)
        return QCoreApplication::translate(
            "TFolderItem", "Network folder, checked every %n second(s)", nullptr, seconds);
    if (!FRealPath.isEmpty())
        return QCoreApplication::translate("TFolderItem", "Watching %1").arg(FRealPath);
    return QCoreApplication::translate("TFolderItem", "Watching");
}

void TFolderItem::UpdateDescription() {
    const QString path = QFile::decodeName(FEntry.Path);
    const QString state = StateText();
    // An error can run over several lines; the cell takes the first and the tooltip shows them
    // all.
    setText(KStateColumn, state.section(QLatin1Char('\n'), 0, 0));
    setToolTip(KStateColumn, state);
    setToolTip(0, FMissing ? QCoreApplication::translate(
                                 "TFolderItem", "%1\nThis folder no longer exists. It is watched "
                                                "again as soon as it is back.")
                                 .arg(path)
                           : path);
    // A screen reader hears the state with the folder.
    setData(0, Qt::AccessibleTextRole,
            QCoreApplication::translate("TFolderItem", "%1, %2").arg(path, text(KStateColumn)));
}

namespace {

// The state picture of an entry: a plain folder, or a paused one (not an error cross:
// a folder the user switched off is no fault).
QIcon FolderStateIcon(bool controlled) {
    // Loaded on the first call and shared by the rows from then on.
    static const QIcon folder = Picture(QStringLiteral("folder"));
    static const QIcon paused = Picture(QStringLiteral("paused"));
    return controlled ? folder : paused;
}

} // namespace

void TFolderItem::SetState(int state) {
    FEntry.State = state;
    setIcon(0, FolderStateIcon(FEntry.Controlled()));
    UpdateDescription();
}

// The cast requires that the list holds no items of another class.
bool TFolderItem::operator<(const QTreeWidgetItem& other) const {
    const auto& that = static_cast<const TFolderItem&>(other);
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
    // Equal values fall back to the path, so the order never depends on the last one;
    // a folder still being measured comes before every measured one.
    const auto key = [column](const TFolderItem& item) -> std::optional<std::uint64_t> {
        if (!item.FUsage)
            return std::nullopt;
        // Numbers are compared rather than cell texts: as text, "10" would come before "9".
        if (column == KRevisionsColumn)
            return item.FUsage->Revisions;
        if (column == KSizeColumn)
            return item.FUsage->Bytes;
        // A counted folder without a capture gets 0, so in ascending order it stands after those
        // still being counted and before those captured at a later time than 1970.
        return item.FLastCapture.isValid() ? static_cast<std::uint64_t>(std::max<qint64>(
                                                 0, item.FLastCapture.toSecsSinceEpoch()))
                                           : 0;
    };
    if (column == KStateColumn && text(column) != that.text(column))
        return QString::localeAwareCompare(text(column), that.text(column)) < 0;
    // Relies on the order of TFolderColumn: revisions, size and capture are 2, 3 and 4. Column 0,
    // and equal texts in the state column, go on to the path.
    if (column >= KRevisionsColumn && key(*this) != key(that))
        return key(*this) < key(that);
    return FolderPathLess(FEntry.Path, that.FEntry.Path);
}

} // namespace tarnel
