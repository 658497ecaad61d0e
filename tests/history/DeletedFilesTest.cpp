#include "history/DeletedFiles.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

// A file is deleted when its folder has no entry of its name and its history folder
// keeps a revision of it; each is named once, with the time of its newest revision.
TEST(DeletedFilesTest, FilesGoneWithRevisionsLeft) {
    test::TTempTree tree;
    tree.Write("w/here.txt", "x");
    tree.Folder("w/folder.txt"); // a folder now bears the name: not deleted
    for (const char* name :
         {"here.txt.5A8F6B21", "gone.txt.5A8F6B21", "gone.txt.5AA10000", "gone.txt.5A9E0000",
          "Makefile.5A8F6B21", "folder.txt.5A8F6B21", "notes.txt.NOTASTAMP", ".hidden.5A8F6B21"})
        tree.Write(std::string("w/__history/") + name, "r");
    const std::vector<TDeletedFile> deleted = FindDeletedFiles(tree.Path("w"));
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(deleted[0].Name, "Makefile");
    EXPECT_EQ(deleted[1].Name, "gone.txt");
    EXPECT_EQ(deleted[1].Newest, *DecodeStamp("5AA10000"));
    EXPECT_TRUE(FindDeletedFiles(tree.Path("none")).empty());
}

// Below a folder: every folder's deleted files, by their paths from it, in order; a
// history folder's own folders are not searched.
TEST(DeletedFilesTest, EveryFolderBelowIsSearched) {
    test::TTempTree tree;
    tree.Write("w/__history/top.txt.5A8F6B21", "r");
    tree.Write("w/notes/__history/note6.txt.5A8F6B21", "r");
    tree.Write("w/notes/deep/__history/d.txt.5A9E0000", "r");
    tree.Write("w/notes/deep/__history/kept.txt.5A9E0000", "r");
    tree.Write("w/notes/deep/kept.txt", "x");
    std::vector<std::string> names;
    for (const TDeletedFile& file : FindDeletedFilesBelow(tree.Path("w")))
        names.push_back(file.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"notes/deep/d.txt", "notes/note6.txt", "top.txt"}));
    EXPECT_TRUE(FindDeletedFilesBelow(tree.Path("none")).empty());
}

} // namespace
} // namespace tarnel
