#include "revstore/GitExclude.h"

#include "platform/FileHandle.h"
#include "tests/TempTree.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::TTempTree;

std::string ExcludeOf(const TTempTree& tree, const std::string& gitFolder) {
    const std::string path = tree.Path(gitFolder + "/info/exclude");
    return std::filesystem::exists(path) ? TTempTree::Read(path) : std::string("(none)");
}

void ExcludeFrom(const TTempTree& tree, const std::string& folder) {
    const TFileHandle dir = OpenFolder(tree.Path(folder));
    ASSERT_TRUE(dir.Valid()) << folder;
    ExcludeHistoryFromGit(dir.Get());
}

// A history folder made anywhere in a work tree is named once in its repository's own
// exclude file, after what the file held; a linked work tree's is its repository's.
TEST(GitExcludeTest, HistoryFoldersAreExcludedOnceInTheRepository) {
    constexpr const char* KAdded = "# Tarnel's history folders, and the lists that hide them\n"
                                   "__history/\n.hidden\n";
    TTempTree tree;
    tree.Folder("repo/.git");
    tree.Folder("repo/src/deep");
    ExcludeFrom(tree, "repo/src/deep");
    ExcludeFrom(tree, "repo");
    EXPECT_EQ(ExcludeOf(tree, "repo/.git"), KAdded);

    tree.Write("other/.git/info/exclude", "*.o\n__history/");
    tree.Folder("other/sub");
    ExcludeFrom(tree, "other/sub");
    EXPECT_EQ(ExcludeOf(tree, "other/.git"),
              "*.o\n__history/\n# Tarnel's history folders, and the lists that hide them\n"
              ".hidden\n");

    tree.Write("linked/.git", "gitdir: ../repo/.git/worktrees/linked\n");
    tree.Write("repo/.git/worktrees/linked/commondir", "../..\n");
    tree.Write("repo/.git/info/exclude", "");
    ExcludeFrom(tree, "linked");
    EXPECT_EQ(ExcludeOf(tree, "repo/.git"), KAdded);
    EXPECT_EQ(ExcludeOf(tree, "repo/.git/worktrees/linked"), "(none)");

    // Outside any work tree nothing is written; a ".git" that points nowhere is none.
    tree.Write("broken/.git", "gitdir: ../nowhere\n");
    ExcludeFrom(tree, "broken");
    tree.Folder("plain");
    ExcludeFrom(tree, "plain");
    EXPECT_EQ(TTempTree::Names(tree.Path("broken")), std::vector<std::string>{".git"});
}

} // namespace
} // namespace tarnel
