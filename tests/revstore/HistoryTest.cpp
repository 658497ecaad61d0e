#include "revstore/History.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::TTempTree;

std::vector<std::string> NamesOf(const std::vector<TRevisionEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.Name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HistoryTest, HistoryFolderPaths) {
    EXPECT_EQ(HistoryFolder("/w"), "/w/__history");
    EXPECT_EQ(HistoryFolder("/w/"), "/w/__history");
    EXPECT_EQ(HistoryFolderOf("/w/report.doc"), "/w/__history");
}

// The plain name is the file's name byte for byte (names that differ in letter case
// are other files), and folders and hidden entries are never revisions.
TEST(HistoryTest, FindRevisionsMatchesThePlainName) {
    TTempTree tree;
    const std::string file = tree.Write("report.doc", "x");
    for (const char* name :
         {"report.doc.34B173CB", "REPORT.DOC.34B173CD", "report.doc.34b173cb", "report.doc.bak",
          "report.34B173CB", "report.doc.bak.34B173CB", "report.doc", ".report.doc.34B173CF"})
        tree.Write(std::string("__history/") + name, "r");
    tree.Folder("__history/report.doc.34B173D1");
    tree.Write("__history/.hidden", "report.doc.34B173D3\n");
    tree.Write("__history/report.doc.34B173D3", "r");

    const auto revisions = FindRevisions(file);
    EXPECT_EQ(
        NamesOf(revisions),
        (std::vector<std::string>{"report.doc.34B173CB", "report.doc.34b173cb", "report.doc.bak"}));
    for (const auto& r : revisions)
        EXPECT_EQ(r.StampText, r.Name.substr(r.Name.rfind('.') + 1));
}

TEST(HistoryTest, FindRevisionsTellsLetterCaseApart) {
    TTempTree tree;
    const std::string upper = tree.Write("Ärger.txt", "x");
    const std::string lower = tree.Write("ärger.txt", "y");
    tree.Write("__history/Ärger.txt.34B173CB", "r");
    tree.Write("__history/ärger.txt.34B173CD", "r");
    EXPECT_EQ(NamesOf(FindRevisions(upper)), std::vector<std::string>{"Ärger.txt.34B173CB"});
    EXPECT_EQ(NamesOf(FindRevisions(lower)), std::vector<std::string>{"ärger.txt.34B173CD"});
}

TEST(HistoryTest, NoHistoryFolderMeansNoRevisions) {
    TTempTree tree;
    EXPECT_TRUE(FindRevisions(tree.Write("a.txt", "x")).empty());
    tree.Write("b/__history", "a file, not a folder");
    EXPECT_TRUE(FindRevisions(tree.Write("b/a.txt", "x")).empty());
}

} // namespace
} // namespace tarnel
