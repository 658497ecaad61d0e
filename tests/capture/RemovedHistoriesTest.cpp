#include "capture/RemovedHistories.h"
#include "platform/FileHandle.h"
#include "tests/TempTree.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

namespace fs = std::filesystem;

// A folder noted is known by what it is, not by its name or its inode alone: another
// folder, or one made where a removed one was (which may get its inode), is not.
TEST(RemovedHistoriesTest, KnowsTheFolderNotedOnly) {
    test::TTempTree tree;
    TRemovedHistories removed;
    removed.Note(tree.Folder("a"));
    removed.Note(tree.Path("gone")); // no such folder: nothing to note
    EXPECT_TRUE(removed.Recent(OpenFolder(tree.Path("a")).Get()));
    EXPECT_FALSE(removed.Recent(OpenFolder(tree.Folder("b")).Get()));
    for (int round = 0; round < 20; ++round) {
        const std::string path = tree.Folder("c" + std::to_string(round));
        removed.Note(path);
        fs::remove(path);
        for (int made = 0; made < 3; ++made)
            EXPECT_FALSE(removed.Recent(
                OpenFolder(tree.Folder("n" + std::to_string(round * 3 + made))).Get()));
        EXPECT_FALSE(removed.Recent(OpenFolder(tree.Folder("c" + std::to_string(round))).Get()));
    }
}

} // namespace
} // namespace tarnel
