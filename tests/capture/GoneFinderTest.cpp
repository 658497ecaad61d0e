#include "capture/GoneFinder.h"
#include "platform/FileHandle.h"
#include "revstore/Journal.h"
#include "tests/TempTree.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

namespace fs = std::filesystem;
using test::TTempTree;

// A file gone is journaled; but where its history folder is emptied before the run
// ends (rm -r of the folder), no journal is made there, so rm can remove it.
TEST(GoneFinderTest, NoJournalInAHistoryFolderBeingEmptied) {
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied);
        TTempTree tree;
        tree.Write("w/__history/a.txt.34B173CB", "a");
        tree.Write("w/__history/b.txt.34B173CB", "b");
        const TFileHandle dir = OpenFolder(tree.Path("w"));
        TDirListing listing;
        ASSERT_TRUE(listing.Read(dir.Get()));
        TGoneFinder gone(false);
        gone.Listed(dir.Get(), listing, tree.Path("w"), true);
        if (emptied)
            for (const std::string& name : TTempTree::Names(tree.Path("w/__history")))
                fs::remove(tree.Path("w/__history/" + name));
        EXPECT_TRUE(gone.Record().empty());
        const bool journaled = fs::exists(tree.Path("w/__history/" + std::string(KJournalName)));
        EXPECT_EQ(journaled, !emptied);
    }
}

} // namespace
} // namespace tarnel
