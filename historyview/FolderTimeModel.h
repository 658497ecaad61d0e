#pragma once

#include "history/FolderTimeline.h"
#include "history/HistoryLoad.h"

#include <QAbstractItemModel>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnel::view {

// The tree of a folder as it was at a moment: its folders, and each file with the
// version it had then and what became of it since. A new moment rebuilds the rows from
// the history already read, so a moving moment reads nothing from the disk.
class TFolderTimeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum TColumn { KNameColumn, KStateColumn, KSizeColumn, KTimeColumn, KColumnCount };
    using TState = TFolderTimeline::TState;

    explicit TFolderTimeModel(QObject* parent = nullptr);

    void SetTimeline(std::shared_ptr<const TFolderTimeline> timeline, TMoment moment);
    const TFolderTimeline* Timeline() const { return FTimeline.get(); }
    void SetMoment(TMoment moment);
    TMoment Moment() const { return FMoment; }
    // Only the files that changed, went or came since the moment, and their folders.
    void SetChangedOnly(bool on);
    bool ChangedOnly() const { return FChangedOnly; }
    // Only the files whose version at the moment is one of these, and their folders;
    // none: every file. A new timeline empties the set.
    void
    SetContaining(std::optional<std::unordered_set<const TFolderTimeline::TVersion*>> versions);

    // The file a row shows; none for a folder.
    const TFolderTimeline::TAt* AtOf(const QModelIndex& index) const;
    // A row's path from the folder, as the file system spells it.
    std::string PathOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const std::string& path) const;
    // How many files of the tree are in a state.
    int Count(TState state) const;
    // The words a state is told with.
    static QString StateText(TState state);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct TNode {
        int Parent = -1;
        int Row = 0;
        int At = -1;     // into FTree; -1 for a folder
        int Changes = 0; // files below that are not unchanged
        std::string_view Name;
        std::vector<int> Children;
    };
    void Build();
    int FolderNode(std::string_view path);
    void SortChildren(TNode& node);
    int NodeOf(const QModelIndex& index) const;
    QVariant FileData(const TNode& node, int column, int role) const;
    QVariant FolderData(const TNode& node, int column, int role) const;
    QString AccessibleText(const TNode& node) const;
    std::uint64_t VersionSize(const TNode& node) const;

    std::shared_ptr<const TFolderTimeline> FTimeline;
    TMoment FMoment = 0;
    bool FChangedOnly = false;
    std::optional<std::unordered_set<const TFolderTimeline::TVersion*>> FContaining;
    std::vector<TFolderTimeline::TAt> FTree;
    std::vector<TNode> FNodes; // the root first
    std::unordered_map<std::string_view, int> FFolders;
    mutable std::vector<std::int64_t> FSizes; // by node, -1 until asked
    // Whether a version holds the working copy's bytes, once asked.
    std::unordered_map<const TFolderTimeline::TVersion*, bool> FSameAsNow;
    TDateTimeText FTexts;
};

} // namespace tarnel::view
