#include "historyview/FolderTimeModel.h"

#include "platform/PathText.h"
#include "platform/SizeText.h"
#include "platform/gui/Pictures.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QStyle>

#include <algorithm>

namespace tarnel::view {

namespace {

QString PictureOf(TFolderTimeModel::TState state) {
    switch (state) {
    case TFolderTimeModel::TState::Changed:
        return QStringLiteral("changed");
    case TFolderTimeModel::TState::Deleted:
        return QStringLiteral("deleted");
    case TFolderTimeModel::TState::Added:
        return QStringLiteral("added");
    case TFolderTimeModel::TState::Unchanged:
        break;
    }
    return QStringLiteral("revision");
}

// Colours that read on light and dark backgrounds alike.
QColor ColourOf(TFolderTimeModel::TState state) {
    switch (state) {
    case TFolderTimeModel::TState::Changed:
        return {0xc0, 0x6a, 0x00};
    case TFolderTimeModel::TState::Deleted:
        return {0xd0, 0x3b, 0x2b};
    case TFolderTimeModel::TState::Added:
        return {0x2e, 0x8b, 0x3e};
    case TFolderTimeModel::TState::Unchanged:
        break;
    }
    return {};
}

} // namespace

TFolderTimeModel::TFolderTimeModel(QObject* parent) : QAbstractItemModel(parent) {
    FNodes.emplace_back();
}

void TFolderTimeModel::SetTimeline(std::shared_ptr<const TFolderTimeline> timeline,
                                   TMoment moment) {
    beginResetModel();
    FTimeline = std::move(timeline);
    FSameAsNow.clear();
    if (FContaining)
        FContaining->clear(); // of the timeline that went
    FMoment = moment;
    Build();
    endResetModel();
}

void TFolderTimeModel::SetMoment(TMoment moment) {
    if (moment == FMoment)
        return;
    beginResetModel();
    FMoment = moment;
    Build();
    endResetModel();
}

void TFolderTimeModel::SetChangedOnly(bool on) {
    if (on == FChangedOnly)
        return;
    beginResetModel();
    FChangedOnly = on;
    Build();
    endResetModel();
}

void TFolderTimeModel::SetContaining(
    std::optional<std::unordered_set<const TFolderTimeline::TVersion*>> versions) {
    beginResetModel();
    FContaining = std::move(versions);
    Build();
    endResetModel();
}

void TFolderTimeModel::Build() {
    FNodes.assign(1, TNode{});
    FFolders.clear();
    FTree.clear();
    if (FTimeline == nullptr)
        return;
    FTree = FTimeline->At(FMoment);
    // A file that seems changed may hold its version's bytes again (put back by a
    // restore, or saved back); each version is compared once, and remembered.
    for (TFolderTimeline::TAt& at : FTree)
        if (at.State == TState::Changed) {
            auto [same, added] = FSameAsNow.try_emplace(at.Version, false);
            if (added)
                same->second = FTimeline->SameVersion(*at.File, *at.Version,
                                                      TFolderTimeline::WorkingCopy(*at.File));
            if (same->second)
                at.State = TState::Unchanged;
        }
    if (FChangedOnly)
        std::erase_if(FTree,
                      [](const TFolderTimeline::TAt& at) { return at.State == TState::Unchanged; });
    if (FContaining)
        std::erase_if(FTree, [this](const TFolderTimeline::TAt& at) {
            return at.Version == nullptr || !FContaining->contains(at.Version);
        });
    FNodes.reserve(FTree.size() + FTree.size() / 8 + 1);
    for (std::size_t i = 0; i < FTree.size(); ++i) {
        const std::string_view path = FTree[i].File->Path;
        const std::size_t slash = path.rfind('/');
        const int folder = slash == std::string_view::npos ? 0 : FolderNode(path.substr(0, slash));
        TNode file;
        file.Parent = folder;
        file.At = static_cast<int>(i);
        file.Name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        FNodes.push_back(file);
        const int node = static_cast<int>(FNodes.size() - 1);
        FNodes[static_cast<std::size_t>(folder)].Children.push_back(node);
        if (FTree[i].State != TState::Unchanged)
            for (int up = folder; up >= 0; up = FNodes[static_cast<std::size_t>(up)].Parent)
                ++FNodes[static_cast<std::size_t>(up)].Changes;
    }
    for (TNode& node : FNodes)
        SortChildren(node);
    FSizes.assign(FNodes.size(), -1);
}

int TFolderTimeModel::FolderNode(std::string_view path) {
    if (const auto found = FFolders.find(path); found != FFolders.end())
        return found->second;
    const std::size_t slash = path.rfind('/');
    const int parent = slash == std::string_view::npos ? 0 : FolderNode(path.substr(0, slash));
    TNode folder;
    folder.Parent = parent;
    folder.Name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    FNodes.push_back(folder);
    const int node = static_cast<int>(FNodes.size() - 1);
    FNodes[static_cast<std::size_t>(parent)].Children.push_back(node);
    FFolders.emplace(path, node);
    return node;
}

// Folders first, then files, each by name.
void TFolderTimeModel::SortChildren(TNode& node) {
    std::sort(node.Children.begin(), node.Children.end(), [this](int a, int b) {
        const TNode& first = FNodes[static_cast<std::size_t>(a)];
        const TNode& second = FNodes[static_cast<std::size_t>(b)];
        if ((first.At < 0) != (second.At < 0))
            return first.At < 0;
        return first.Name < second.Name;
    });
    for (std::size_t row = 0; row < node.Children.size(); ++row)
        FNodes[static_cast<std::size_t>(node.Children[row])].Row = static_cast<int>(row);
}

int TFolderTimeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<int>(index.internalId()) : 0;
}

const TFolderTimeline::TAt* TFolderTimeModel::AtOf(const QModelIndex& index) const {
    const TNode& node = FNodes[static_cast<std::size_t>(NodeOf(index))];
    return node.At < 0 ? nullptr : &FTree[static_cast<std::size_t>(node.At)];
}

std::string TFolderTimeModel::PathOf(const QModelIndex& index) const {
    std::vector<std::string_view> names;
    for (int node = NodeOf(index); node > 0; node = FNodes[static_cast<std::size_t>(node)].Parent)
        names.push_back(FNodes[static_cast<std::size_t>(node)].Name);
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path.append(path.empty() ? "" : "/").append(*name);
    return path;
}

QModelIndex TFolderTimeModel::IndexOf(const std::string& path) const {
    QModelIndex index;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        const TNode& node = FNodes[static_cast<std::size_t>(NodeOf(index))];
        const auto child = std::find_if(node.Children.begin(), node.Children.end(), [&](int c) {
            return FNodes[static_cast<std::size_t>(c)].Name == name;
        });
        if (child == node.Children.end())
            return {};
        index = createIndex(FNodes[static_cast<std::size_t>(*child)].Row, 0,
                            static_cast<quintptr>(*child));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return index;
}

int TFolderTimeModel::Count(TState state) const {
    return static_cast<int>(std::count_if(FTree.begin(), FTree.end(),
                                          [state](const auto& at) { return at.State == state; }));
}

QString TFolderTimeModel::StateText(TState state) {
    switch (state) {
    case TState::Changed:
        return tr("Changed since");
    case TState::Deleted:
        return tr("Deleted since");
    case TState::Added:
        return tr("Added since");
    case TState::Unchanged:
        break;
    }
    return tr("Unchanged");
}

QModelIndex TFolderTimeModel::index(int row, int column, const QModelIndex& parent) const {
    const TNode& node = FNodes[static_cast<std::size_t>(NodeOf(parent))];
    if (row < 0 || row >= static_cast<int>(node.Children.size()) || column < 0 ||
        column >= KColumnCount)
        return {};
    return createIndex(row, column,
                       static_cast<quintptr>(node.Children[static_cast<std::size_t>(row)]));
}

QModelIndex TFolderTimeModel::parent(const QModelIndex& index) const {
    const int parent = FNodes[static_cast<std::size_t>(NodeOf(index))].Parent;
    if (parent <= 0)
        return {};
    return createIndex(FNodes[static_cast<std::size_t>(parent)].Row, 0,
                       static_cast<quintptr>(parent));
}

int TFolderTimeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(FNodes[static_cast<std::size_t>(NodeOf(parent))].Children.size());
}

int TFolderTimeModel::columnCount(const QModelIndex&) const {
    return KColumnCount;
}

QVariant TFolderTimeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case KNameColumn:
        return tr("Name");
    case KStateColumn:
        return tr("Since then");
    case KSizeColumn:
        return tr("Size");
    case KTimeColumn:
        return tr("Version of");
    default:
        return {};
    }
}

QVariant TFolderTimeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const TNode& node = FNodes[static_cast<std::size_t>(NodeOf(index))];
    if (role == Qt::AccessibleTextRole && index.column() == KNameColumn)
        return AccessibleText(node);
    if (role == Qt::TextAlignmentRole && index.column() == KSizeColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return node.At < 0 ? FolderData(node, index.column(), role)
                       : FileData(node, index.column(), role);
}

QVariant TFolderTimeModel::FolderData(const TNode& node, int column, int role) const {
    if (role == Qt::DisplayRole && column == KNameColumn)
        return PathToText(node.Name);
    if (role == Qt::DisplayRole && column == KStateColumn && node.Changes > 0)
        return tr("%n change(s)", nullptr, node.Changes);
    if (role == Qt::DecorationRole && column == KNameColumn)
        return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    return {};
}

QVariant TFolderTimeModel::FileData(const TNode& node, int column, int role) const {
    const TFolderTimeline::TAt& at = FTree[static_cast<std::size_t>(node.At)];
    if (role == Qt::DecorationRole && column == KNameColumn)
        return Picture(PictureOf(at.State));
    if (role == Qt::ForegroundRole && at.State != TState::Unchanged)
        return ColourOf(at.State);
    if (role == Qt::ToolTipRole && at.Uncertain)
        return tr("Gone at an unknown time after %1").arg(FTexts.Text(TimeOf(at.Version->Time)));
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case KNameColumn:
        return PathToText(node.Name);
    case KStateColumn:
        return at.Uncertain ? tr("Gone at an unknown time after %1")
                                  .arg(FTexts.Text(TimeOf(at.Version->Time)))
                            : StateText(at.State);
    case KSizeColumn:
        return at.Version != nullptr ? SizeText(VersionSize(node)) : QString();
    case KTimeColumn:
        return at.Version != nullptr ? FTexts.Text(TimeOf(at.Version->Time)) : QString();
    default:
        return {};
    }
}

// Name, what became of it, and its version: a screen reader says what the colour and
// the icon show.
QString TFolderTimeModel::AccessibleText(const TNode& node) const {
    const QString name = PathToText(node.Name);
    if (node.At < 0)
        return node.Changes > 0
                   ? tr("%1, folder, %2").arg(name, tr("%n change(s)", nullptr, node.Changes))
                   : tr("%1, folder").arg(name);
    const TFolderTimeline::TAt& at = FTree[static_cast<std::size_t>(node.At)];
    const QString state = FileData(node, KStateColumn, Qt::DisplayRole).toString();
    if (at.Version == nullptr)
        return tr("%1, %2").arg(name, state);
    return tr("%1, %2, %3, version of %4")
        .arg(name, state, SizeText(VersionSize(node)), FTexts.Text(TimeOf(at.Version->Time)));
}

std::uint64_t TFolderTimeModel::VersionSize(const TNode& node) const {
    const auto index = static_cast<std::size_t>(&node - FNodes.data());
    if (FSizes[index] < 0) {
        const TFolderTimeline::TAt& at = FTree[static_cast<std::size_t>(node.At)];
        FSizes[index] = static_cast<std::int64_t>(FTimeline->SizeOf(*at.File, *at.Version));
    }
    return static_cast<std::uint64_t>(FSizes[index]);
}

} // namespace tarnel::view
