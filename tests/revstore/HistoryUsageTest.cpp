/*
 * Checks the totals MeasureHistory gathers from the history folders below a root. Both tests build
 * a temporary tree and compare counts; the first also checks the ranking by working file and the
 * time of the last change. The revisions lie there without their working files, which the
 * measuring does not need.
 */
#include "revstore/HistoryUsage.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tarnel {
namespace {

using test::TTempTree;

// Only entries named as revisions count, in every history folder of the tree, and
// the largest histories come largest first.
TEST(HistoryUsageTest, CountsRevisionsOfTheWholeTree) {
    TTempTree tree;
    tree.Write("__history/a.txt.34B173CB", "1234");
    tree.Write("__history/a.txt.34B173CD", "12");
    tree.Write("__history/gone.txt.34B173CB", "1");
    tree.Write("__history/notes.bak", "not a revision");
    tree.Write("__history/.a.txt.34B173CF.tmp", "temporary");
    tree.Folder("__history/b.txt.34B173CB");
    tree.Write("sub/deeper/__history/big.bin.34B173CB", std::string(100, 'x'));
    tree.Write("sub/__history/__history/x.34B173CB", "nested history folders are not walked");

    const THistoryUsage usage = MeasureHistory(tree.Path(), 2);
    EXPECT_EQ(usage.Revisions, 4U);
    // 4 + 2 for a.txt, 1 for gone.txt and 100 for big.bin. The limit of two keeps gone.txt out of
    // Largest but not out of the totals.
    EXPECT_EQ(usage.Bytes, 107U);
    ASSERT_EQ(usage.Largest.size(), 2U);
    EXPECT_EQ(usage.Largest[0].Path, tree.Path("sub/deeper/big.bin"));
    EXPECT_EQ(usage.Largest[0].Bytes, 100U);
    EXPECT_EQ(usage.Largest[1].Path, tree.Path("a.txt"));
    EXPECT_EQ(usage.Largest[1].Revisions, 2U);
    EXPECT_EQ(usage.Largest[1].Bytes, 6U);

    struct stat st {};
    ASSERT_EQ(::stat(tree.Path("__history").c_str(), &st), 0);
    // Not an equality, because the deeper history folder is filled later and may carry a newer
    // time.
    EXPECT_GE(usage.LastChange, st.st_mtime);
}

TEST(HistoryUsageTest, NoHistoryAndAStoppedWalkCountNothing) {
    TTempTree tree;
    tree.Write("plain/file.txt", "x");
    const THistoryUsage none = MeasureHistory(tree.Path());
    EXPECT_EQ(none.Revisions, 0U);
    EXPECT_EQ(none.LastChange, 0);
    EXPECT_EQ(MeasureHistory(tree.Path("missing")).Revisions, 0U);

    tree.Write("__history/a.txt.34B173CB", "1");
    // The tree now holds a revision, so zero has to come from the callback, which asks to stop at
    // once.
    EXPECT_EQ(MeasureHistory(tree.Path(), 0, [] { return true; }).Revisions, 0U);
}

} // namespace
} // namespace tarnel
