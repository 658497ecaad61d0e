#include "platform/Path.h"
#include "platform/PathText.h"
#include "tests/TempTree.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>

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

// Any bytes make a text and come back from it whole; UTF-8 reads as itself, and each
// byte that is none shows as one unreadable character.
TEST(PathTextTest, TextKeepsEveryByte) {
    const struct {
        std::string Path;
        qsizetype Length;
    } cases[] = {
        {"/w/caf\xc3\xa9.txt", 11},
        {"/w/caf\xe9.txt", 11},
        {"\xff\xfe", 2},
        {"\xf0\x9f\x98\x80\xe9\xf0\x9f\x98\x80", 5},
        {"\xed\xa0\x80", 3},     // a surrogate written as UTF-8: no UTF-8
        {"\xc0\xaf\xe2\x82", 4}, // an overlong form and a cut-off sequence
        {"\xf4\x90\x80\x80", 4}, // beyond U+10FFFF
        {"", 0},
    };
    for (const auto& c : cases) {
        const QString text = PathToText(c.Path);
        EXPECT_EQ(text.size(), c.Length) << c.Path;
        EXPECT_EQ(TextToPath(text), c.Path);
        EXPECT_EQ(TextToPath(text + QStringLiteral("/x")), c.Path + "/x");
    }
    EXPECT_EQ(PathToText("caf\xc3\xa9"), QStringLiteral("caf\u00e9"));
}

// A path reaches JSON and comes back byte for byte; its bytes are written beside the
// text only where they are no UTF-8.
TEST(PathTextTest, PathsGoThroughJsonWhole) {
    const struct {
        std::string Path;
        bool Bytes;
    } cases[] = {
        {"/w/report.txt", false},
        {"/w/caf\xc3\xa9.txt", false},
        {"/w/caf\xe9.txt", true},
        {"\xff\xfe", true},
        {"", false},
    };
    for (const auto& c : cases) {
        const QJsonObject object = PathObject(QStringLiteral("path"), c.Path);
        EXPECT_EQ(object.contains(QStringLiteral("path_base64")), c.Bytes) << c.Path;
        EXPECT_EQ(object[QStringLiteral("path")].toString(), QString::fromUtf8(c.Path)) << c.Path;
        EXPECT_EQ(PathAt(object, QStringLiteral("path")), c.Path);
        EXPECT_EQ(PathAt(QJsonDocument::fromJson(QJsonDocument(object).toJson()).object(),
                         QStringLiteral("path")),
                  c.Path);
    }
    EXPECT_EQ(PathAt(QJsonObject{}, QStringLiteral("path")), "");
}

TEST(PathTextTest, RealPathFollowsLinks) {
    test::TTempTree tree;
    tree.Write("w/a.txt", "a");
    std::filesystem::create_directory_symlink(tree.Path("w"), tree.Path("link"));
    EXPECT_EQ(RealPath(tree.Path("link") + "/a.txt"), tree.Path("w/a.txt"));
    EXPECT_EQ(RealPath(tree.Path("gone")), std::nullopt);
}

} // namespace
} // namespace tarnel
