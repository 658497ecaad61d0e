#include "history/HistoryTree.h"
#include "tests/HistoryFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace tarnel {
namespace {

using test::TTempTree;
using TTree = std::map<std::string, std::string>;

// Moments by their ISO names only, as a test needs them.
std::optional<TMoment> IsoName(std::string_view name) {
    TStampTime t{};
    if (std::sscanf(std::string(name).c_str(), "%d-%d-%dT%d:%d:%d", &t.Year, &t.Month, &t.Day,
                    &t.Hour, &t.Minute, &t.Second) != 6)
        return std::nullopt;
    return MomentOf(t);
}

// Every file below a folder of the view, with its bytes.
TTree Files(THistoryTree& view, std::string folder) {
    TTree files;
    while (folder.ends_with('/'))
        folder.pop_back();
    const std::optional<THistoryTree::TEntries> entries = view.List(folder);
    EXPECT_TRUE(entries) << folder;
    for (const auto& [name, node] : entries.value_or(THistoryTree::TEntries{}))
        if (node.Folder) {
            for (const auto& [path, content] : Files(view, folder + "/" + name))
                files[name + "/" + path] = content;
        } else {
            EXPECT_TRUE(view.Lookup(folder + "/" + name)) << name;
            files[name] = TTempTree::Read(node.Source);
        }
    return files;
}

class HistoryTreeTest : public ::testing::Test {
protected:
    const test::TTimeZone FZone{"UTC"};
    TTempTree FTree;
    const test::TSimulatedHistory FHistory =
        test::SimulateHistory(FTree, 30, test::Utc(2026, 12, 16, 10, 0, 0));
    // Hidden files, which the capture passes by, even with a revision.
    const bool FHidden = [this] {
        FTree.Write(".private.txt", "private");
        test::WriteRevision(FTree, ".private.txt", "private", FHistory.Start);
        return true;
    }();
    THistoryTree FView{FTree.Path(), IsoName};
};

// Each moment's tree is the tree as it was, at its first second and its last; at/
// lists the moments that changed something, newest first.
TEST_F(HistoryTreeTest, EveryMomentIsTheTreeThen) {
    for (int step = 0; step < 30; ++step) {
        SCOPED_TRACE(step);
        const TMoment moment = LocalMoment(FHistory.Start + step * 60);
        const TTree& expected = FHistory.Trees[static_cast<std::size_t>(step)];
        EXPECT_EQ(Files(FView, "/at/" + THistoryTree::MomentName(moment)), expected);
        EXPECT_EQ(Files(FView, "/at/" + THistoryTree::MomentName(moment + 59) + "/"), expected);
    }
    const std::optional<THistoryTree::TEntries> listed = FView.List("/at");
    ASSERT_TRUE(listed && listed->size() > 1);
    EXPECT_EQ(listed->front().first, "2026-12-16T10:29:00");
    EXPECT_GT(listed->front().first, listed->back().first);
    EXPECT_FALSE(FView.Lookup("/at/soon"));
    EXPECT_FALSE(FView.Lookup("/elsewhere"));
    EXPECT_FALSE(FView.Lookup("/at/2026-12-16T10:29:00/no such file"));
    EXPECT_FALSE(FView.List("/at/2026-12-16T10:29:00/a.txt").has_value());
}

// Every file that ever was has a folder of its versions, each named by its moment with
// the file's extension, holding what the file held then; hidden names never show.
TEST_F(HistoryTreeTest, VersionsOfEveryFileEverThere) {
    std::map<std::string, std::set<std::string>> held; // path, every content it had
    for (const TTree& tree : FHistory.Trees)
        for (const auto& [path, content] : tree)
            held[path].insert(content);
    for (const auto& [path, contents] : held) {
        SCOPED_TRACE(path);
        std::set<std::string> versions;
        const std::optional<THistoryTree::TEntries> entries = FView.List("/versions/" + path);
        ASSERT_TRUE(entries);
        for (const auto& [name, node] : *entries) {
            EXPECT_TRUE(name.ends_with(".txt") && name.find(" 2026-12-16 10-") != name.npos)
                << name;
            versions.insert(TTempTree::Read(node.Source));
        }
        EXPECT_EQ(versions, contents);
    }
    for (const auto& entries : {FView.List("/versions"), FView.List("/")})
        for (const auto& [name, node] : *entries)
            EXPECT_TRUE(name.front() != '.' && name != "__history") << name;
}

// A view that stays sees new revisions and new files once it looks again.
TEST_F(HistoryTreeTest, NewRevisionsShowInAViewThatStays) {
    FView.SetFreshFor(std::chrono::seconds(0));
    const std::size_t before =
        FView.List("/versions/a.txt").value_or(THistoryTree::TEntries{}).size();
    test::WriteRevision(FTree, "a.txt", "later", FHistory.Start + 3600);
    test::WriteRevision(FTree, "s/new.txt", "new", FHistory.Start + 3600);
    EXPECT_EQ(FView.List("/versions/a.txt")->size(), before + 1);
    const std::optional<THistoryTree::TNode> added =
        FView.Lookup("/at/2026-12-16T11:00:00/s/new.txt");
    ASSERT_TRUE(added);
    EXPECT_EQ(TTempTree::Read(added->Source), "new");
}

TEST(HistoryTreeNamesTest, MomentsAndVersionNames) {
    const TMoment moment = MomentOf({2026, 12, 16, 11, 40, 2});
    EXPECT_EQ(THistoryTree::MomentName(moment), "2026-12-16T11:40:02");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"report.txt", "report 2026-12-16 11-40-02.txt"},
        {"archive.tar.gz", "archive.tar 2026-12-16 11-40-02.gz"},
        {"Makefile", "Makefile 2026-12-16 11-40-02"},
        {"r\xe9sum\xe9.odt", "r\xe9sum\xe9 2026-12-16 11-40-02.odt"}};
    for (const auto& [file, version] : cases)
        EXPECT_EQ(THistoryTree::VersionName(file, moment), version);
    EXPECT_EQ(THistoryTree::VersionName("report.txt", moment, 2),
              "report 2026-12-16 11-40-02~2.txt");
}

} // namespace
} // namespace tarnel
