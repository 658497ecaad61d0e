#include "history/HistoryTrash.h"
#include "capture/Processor.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

#include <filesystem>

namespace tarnel {
namespace {

using test::TTempTree;

TEST(HistoryTrashTest, MovesEveryHistoryFolderOfTheTreeToTheTrash) {
    TTempTree tree;
    tree.Write("root/a.txt", "a");
    tree.Write("root/sub/deeper/b.txt", "b");
    tree.Write("other/c.txt", "c");
    TProcessor().ProcessFolder(tree.Path("root"));
    TProcessor().ProcessFolder(tree.Path("other"));
    EXPECT_EQ(FindHistoryFolders(tree.Path("root")),
              (std::vector<std::string>{tree.Path("root/__history"),
                                        tree.Path("root/sub/deeper/__history")}));

    const TTrashResult result = TrashHistory(tree.Path("root"));
    EXPECT_EQ(result.Moved, 2);
    EXPECT_EQ(result.Failed, 0);
    EXPECT_FALSE(std::filesystem::exists(tree.Path("root/__history")));
    EXPECT_FALSE(std::filesystem::exists(tree.Path("root/sub/deeper/__history")));
    // Working files and other trees are untouched; the revisions wait in the trash.
    EXPECT_EQ(TTempTree::Read(tree.Path("root/sub/deeper/b.txt")), "b");
    EXPECT_TRUE(std::filesystem::exists(tree.Path("other/__history")));
    // One entry in the trash, named after the folder, holding its history folders where
    // they were; its information puts it back in the folder.
    const std::string trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() +
        "/Trash";
    EXPECT_EQ(TTempTree::Names(trash + "/files"), std::vector<std::string>{"root (history)"});
    EXPECT_TRUE(std::filesystem::is_directory(trash + "/files/root (history)/__history"));
    EXPECT_TRUE(
        std::filesystem::is_directory(trash + "/files/root (history)/sub/deeper/__history"));
    EXPECT_EQ(TTempTree::Names(trash + "/info"),
              std::vector<std::string>{"root (history).trashinfo"});
    EXPECT_NE(
        TTempTree::Read(trash + "/info/root (history).trashinfo")
            .find(
                "\nPath=" +
                QByteArray::fromStdString(tree.Path("root")).toPercentEncoding("/").toStdString() +
                "/root%20%28history%29\n"),
        std::string::npos);
    EXPECT_EQ(TTempTree::Names(tree.Path("root")),
              (std::vector<std::string>{".hidden", "a.txt", "sub"})); // nothing left of the move
    std::filesystem::remove_all(trash);
}

// Where the user's data folder is missing, Qt may report success for a move into
// "files" of the current folder; the history must then stay where it was.
TEST(HistoryTrashTest, MoveOutsideATrashFolderIsAFailure) {
    TTempTree tree;
    tree.Write("root/a.txt", "a");
    TProcessor().ProcessFolder(tree.Path("root"));
    const std::string cwd = std::filesystem::current_path();
    const std::string data = std::getenv("XDG_DATA_HOME");
    // An empty current folder makes a stray "files" or "info" easy to see.
    std::filesystem::current_path(tree.Folder("work"));
    ::setenv("XDG_DATA_HOME", tree.Path("no-such-folder").c_str(), 1);
    const TTrashResult result = TrashHistory(tree.Path("root"));
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Restored before the checks, because the branch below returns early.
    std::filesystem::current_path(cwd);

    // Either outcome is accepted, depending on the machine, but a reported success must not have
    // landed in the current folder.
    if (result.Moved == 1) {
        // A real trash was found after all: it is named so.
        EXPECT_FALSE(std::filesystem::exists(tree.Path("work/files")));
        return;
    }
    EXPECT_EQ(result.Failed, 1);
    EXPECT_EQ(result.FirstFailed, tree.Path("root/__history"));
    EXPECT_TRUE(std::filesystem::exists(tree.Path("root/__history")));
    EXPECT_FALSE(std::filesystem::exists(tree.Path("work/files")));
    EXPECT_FALSE(std::filesystem::exists(tree.Path("work/info")));
}

TEST(HistoryTrashTest, ReportsWhatCouldNotBeMoved) {
    TTempTree tree;
    tree.Write("root/a.txt", "a");
    tree.Write("root/locked/b.txt", "b");
    TProcessor().ProcessFolder(tree.Path("root"));
    // Mounted only after the histories exist, since nothing could be written there afterwards.
    const test::TMount readOnly = test::TMount::ReadOnly(tree.Path("root/locked"));
    if (!readOnly.Ok())
        GTEST_SKIP() << "no read-only bind mount here";
    const TTrashResult result = TrashHistory(tree.Path("root"));
    // One failure does not stop the rest: the root's own history is still moved.
    EXPECT_EQ(result.Moved, 1);
    EXPECT_EQ(result.Failed, 1);
    EXPECT_EQ(result.FirstFailed, tree.Path("root/locked/__history"));
    EXPECT_TRUE(std::filesystem::exists(tree.Path("root/locked/__history")));
}

} // namespace
} // namespace tarnel
