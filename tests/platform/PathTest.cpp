#include "platform/Path.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

TEST(PathTest, IsAtOrBelowGoesByWholeComponents) {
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
    EXPECT_EQ(FoldersAbove("w/a"), TAbove{"w"});
}

// A path from one folder to another climbs out as far as they differ; a path that
// climbs above its start has no normal form.
TEST(PathTest, RelativeAndNormalizedPaths) {
    const struct {
        const char* From;
        const char* To;
        const char* Relative;
    } relative[] = {
        {"/w", "/w/x.txt", "x.txt"},
        {"/w", "/w/sub/x.txt", "sub/x.txt"},
        {"/w/a", "/w/b/x.txt", "../b/x.txt"},
        {"/w/a/b/", "/w/x.txt", "../../x.txt"},
    };
    for (const auto& c : relative)
        EXPECT_EQ(RelativePath(c.From, c.To), c.Relative) << c.From << " " << c.To;
    EXPECT_EQ(NormalizedPath("a/b/../c/./d"), "a/c/d");
    EXPECT_EQ(NormalizedPath("a/../../x"), std::nullopt);
    EXPECT_EQ(NormalizedPath("a//b/"), "a/b");
}

} // namespace
} // namespace tarnel
