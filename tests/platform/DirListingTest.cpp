/*
 * Checks what a directory listing yields for folders built on disk in a temporary tree. Each test
 * writes real entries first, then reads the folder once, and the helper reduces the result to the
 * sorted names of one kind, because the order in which a directory is read is not fixed.
 */
#include "platform/DirListing.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {
namespace {

using test::TTempTree;

std::vector<std::string> Listed(const std::string& folder, TEntryKind kind) {
    TDirListing listing;
    EXPECT_TRUE(listing.ReadPath(folder));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < listing.Count(); ++i)
        if (listing[i].Kind == kind)
            names.emplace_back(listing[i].Name);
    std::sort(names.begin(), names.end());
    return names;
}

// Only visible regular files and folders are listed: dot names, names in ".hidden"
// (with CR LF or LF line ends), links, FIFOs and sockets are all passed over.
TEST(DirListingTest, ListsVisibleFilesAndFoldersOnly) {
    TTempTree tree;
    tree.Write("a.txt", "a");
    tree.Write("secret.txt", "s");
    tree.Write(".dot", "d");
    // The name before the CR LF matches only if the CR is dropped. The second line shows that a
    // space belongs to the name, and the third that a name without an entry does no harm.
    tree.Write(".hidden", "secret.txt\r\nhidden dir\nnot-there\n");
    tree.Folder("sub");
    tree.Folder("hidden dir");
    tree.Folder(".dotdir");
    // Both links point at visible entries, so following them would add "link" or "linkdir" to the
    // lists.
    ASSERT_EQ(::symlink("a.txt", tree.Path("link").c_str()), 0);
    ASSERT_EQ(::symlink("sub", tree.Path("linkdir").c_str()), 0);
    ASSERT_EQ(::mkfifo(tree.Path("fifo").c_str(), 0600), 0);

    EXPECT_EQ(Listed(tree.Path(), TEntryKind::File), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(Listed(tree.Path(), TEntryKind::Folder), std::vector<std::string>{"sub"});
}

TEST(DirListingTest, MissingFolderIsNotListed) {
    TTempTree tree;
    tree.Write("file", "x");
    TDirListing listing;
    EXPECT_FALSE(listing.ReadPath(tree.Path("missing")));
    // A regular file is refused just like a missing path.
    EXPECT_FALSE(listing.ReadPath(tree.Path("file")));
    EXPECT_EQ(listing.Count(), 0u);
}

TEST(DirListingTest, ListsManyEntries) {
    TTempTree tree;
    for (int i = 0; i < 3000; ++i)
        tree.Write("file-with-a-longish-name-" + std::to_string(i), "x");
    EXPECT_EQ(Listed(tree.Path(), TEntryKind::File).size(), 3000u);
}

} // namespace
} // namespace tarnel
