/*
 * Checks the path helpers on plain strings; no file or folder has to exist.
 */
#include "platform/Path.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

TEST(PathTest, IsAtOrBelowGoesByWholeComponents) {
    // "/wa" starts with the letters of "/w" but is another folder, so a bare prefix test would
    // fail here.
    const struct {
        const char* Path;
        const char* Folder;
        bool Below;
    } cases[] = {
        {"/w", "/w", true},   {"/w/a", "/w", true},  {"/w/a/b", "/w", true},
        {"/wa", "/w", false}, {"/w", "/w/a", false}, {"/x/w", "/w", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAtOrBelow(c.Path, c.Folder), c.Below) << c.Path << " " << c.Folder;
}

TEST(PathTest, FoldersAboveNearestFirst) {
    using TAbove = std::vector<std::string_view>;
    EXPECT_EQ(FoldersAbove("/w/a/b"), (TAbove{"/w/a", "/w", "/"}));
    EXPECT_EQ(FoldersAbove("/w/a/"), (TAbove{"/w", "/"}));
    EXPECT_EQ(FoldersAbove("/w"), TAbove{"/"});
    EXPECT_EQ(FoldersAbove("/"), TAbove{});
    // A relative path ends at its first component, with no "/" after it.
    EXPECT_EQ(FoldersAbove("w/a"), TAbove{"w"});
}

} // namespace
} // namespace tarnel
