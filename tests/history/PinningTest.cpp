#include "history/Pinning.h"
#include "revstore/Pins.h"
#include "tests/HistoryFixture.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::TTempTree;

constexpr std::time_t KTime = 1'800'000'000;

// The revision pinned is the newest that holds the current bytes: found by its bytes
// when the times differ, saved first when none holds them.
TEST(PinningTest, PinCurrentFindsOrKeepsTheVersion) {
    const test::TTimeZone zone("UTC");
    TTempTree tree;
    test::WriteRevision(tree, "a.txt", "same", KTime);
    test::WriteRevision(tree, "a.txt", "other", KTime + 10);
    tree.Write("a.txt", "same", KTime + 20); // the old bytes at a new time
    const std::string a = PinCurrent(tree.Path("a.txt"), "back to the start");
    EXPECT_EQ(TTempTree::Read(a), "same");
    EXPECT_EQ(a, *RevisionHolding(tree.Path("a.txt")));

    tree.Write("b.txt", "new", KTime);
    EXPECT_FALSE(RevisionHolding(tree.Path("b.txt")));
    const std::string b = PinCurrent(tree.Path("b.txt"), "");
    EXPECT_EQ(TTempTree::Read(b), "new");
    EXPECT_EQ(ReadPinsOf(tree.Path("__history")),
              (TPins{{std::string(std::filesystem::path(a).filename()), "back to the start"},
                     {std::string(std::filesystem::path(b).filename()), ""}}));
    tree.Write("empty.txt", "", KTime);
    EXPECT_THROW(PinCurrent(tree.Path("empty.txt"), ""), std::exception);
}

// Before a risky step: every file of the tree that has a revision of its bytes gets
// the note; files without one are passed by.
TEST(PinningTest, PinCurrentVersionsOfATree) {
    const test::TTimeZone zone("UTC");
    TTempTree tree;
    for (const char* file : {"a.txt", "sub/b.txt", "sub/deep/c.txt"}) {
        tree.Write(file, file, KTime);
        test::WriteRevision(tree, file, file, KTime);
        test::WriteRevision(tree, file, "older", KTime - 100);
    }
    tree.Write("sub/unkept.txt", "no revision", KTime);
    tree.Write("sub/deep/c.txt", "changed since", KTime + 50);
    EXPECT_EQ(PinCurrentVersions(tree.Path(), "before the upgrade"), 2U);
    EXPECT_EQ(ReadPinsOf(tree.Path("sub/__history")),
              (TPins{{RevisionName("b.txt", *TStampClock().Stamp(KTime)), "before the upgrade"}}));
    EXPECT_TRUE(ReadPinsOf(tree.Path("sub/deep/__history")).empty());
    EXPECT_EQ(ReadPinsOf(tree.Path("__history")).size(), 1U);
}

} // namespace
} // namespace tarnel
