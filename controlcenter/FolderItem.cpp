#include "controlcenter/FolderItem.h"

#include "platform/gui/Pictures.h"

#include <QCoreApplication>
#include <QFile>
#include <QTreeWidget>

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

void TFolderItem::SetOuter(const QString& outer) {
    FOuter = outer;
    UpdateDescription();
}

void TFolderItem::SetError(const QString& error) {
    FError = error;
    UpdateDescription();
}

QString TFolderItem::StateText() const {
    if (!FEntry.Controlled())
        return QCoreApplication::translate("TFolderItem", "Paused");
    if (FMissing)
        return QCoreApplication::translate("TFolderItem", "Missing");
    if (!FError.isEmpty())
        return FError;
    if (!FOuter.isEmpty())
        return QCoreApplication::translate("TFolderItem", "Inside %1").arg(FOuter);
    return QCoreApplication::translate("TFolderItem", "Watching");
}

void TFolderItem::UpdateDescription() {
    const QString path = QFile::decodeName(FEntry.Path);
    const QString state = StateText();
    setText(1, state.section(QLatin1Char('\n'), 0, 0));
    setToolTip(1, state);
    setToolTip(0, FMissing ? QCoreApplication::translate(
                                 "TFolderItem", "%1\nThis folder no longer exists. It is watched "
                                                "again as soon as it is back.")
                                 .arg(path)
                           : path);
    // A screen reader hears the state with the folder.
    setData(0, Qt::AccessibleTextRole,
            QCoreApplication::translate("TFolderItem", "%1, %2").arg(path, text(1)));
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
    UpdateDescription();
}

bool TFolderItem::operator<(const QTreeWidgetItem& other) const {
    const auto& that = static_cast<const TFolderItem&>(other);
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
    // Equal states fall back to the path, so the order never depends on the last one.
    if (column == 1 && text(1) != that.text(1))
        return QString::localeAwareCompare(text(1), that.text(1)) < 0;
    return FolderPathLess(FEntry.Path, that.FEntry.Path);
}

} // namespace tarnel
