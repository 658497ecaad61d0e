#include "revstore/Journal.h"
#include "platform/FileHandle.h"
#include "revstore/History.h"
#include "tests/TempTree.h"

#include <fstream>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::TTempTree;
using TKind = TJournalRecord::TKind;

// Every byte a name may hold comes back, and the records keep their order and kind.
TEST(JournalTest, RecordsComeBackAsWritten) {
    TTempTree tree;
    const TFileHandle history = OpenFolder(tree.Folder("__history"));
    const std::vector<TJournalRecord> records{
        {TKind::Gone, 1'800'000'000, true, "plain.txt", ""},
        {TKind::Moved, 1'800'000'002, true, "tab\there\\ and\nline", "../b/new \\t.txt"},
        {TKind::Back, 1'800'000'004, false, "caf\xe9.txt", ""},
    };
    AppendJournal(history.Get(), {records[0]});
    AppendJournal(history.Get(), {records[1], records[2]});
    EXPECT_EQ(ReadJournal(history.Get()), records);
    EXPECT_EQ(ReadJournal(OpenFolder(tree.Folder("empty")).Get()), std::vector<TJournalRecord>{});
}

// A line a crash cut short is skipped, and so is one that does not read as a record;
// the next append starts a line of its own.
TEST(JournalTest, CutAndForeignLinesAreSkipped) {
    TTempTree tree;
    const TFileHandle history = OpenFolder(tree.Folder("__history"));
    const TJournalRecord kept{TKind::Gone, 1'800'000'000, true, "a.txt", ""};
    const std::string cut = JournalLine(kept).substr(0, 12);
    for (const std::string& line :
         {std::string("gone\tsoon\t1\tb.txt\n"), std::string("gone\t1\t2\tb.txt\n"),
          std::string("moved\t1\t1\tb.txt\n"), std::string("gone\t1\t1\t\n"),
          std::string("gone\t1\t1\tbad\\q\n"), std::string("later\t1\t1\tb.txt\n"), cut}) {
        std::ofstream(tree.Path("__history/" + std::string(KJournalName)), std::ios::app) << line;
    }
    EXPECT_TRUE(ReadJournal(history.Get()).empty());
    AppendJournal(history.Get(), {kept});
    EXPECT_EQ(ReadJournal(history.Get()), std::vector<TJournalRecord>{kept});
}

// A journal that was there when its folder was listed and is gone since went with
// its folder: it is not made again.
TEST(JournalTest, AJournalGoneMeanwhileIsNotMadeAgain) {
    TTempTree tree;
    const TFileHandle history = OpenFolder(tree.Folder("__history"));
    const TJournalRecord record{TKind::Gone, 1'800'000'000, true, "a.txt", ""};
    EXPECT_NO_THROW(AppendJournal(history.Get(), {record}, false));
    EXPECT_TRUE(TTempTree::Names(tree.Path("__history")).empty());
    AppendJournal(history.Get(), {record});
    AppendJournal(history.Get(), {record}, false);
    EXPECT_EQ(ReadJournal(history.Get()).size(), 2U);
}

// The journal is no revision of any file to any reader of the store.
TEST(JournalTest, ReadersOfTheStorePassItBy) {
    TTempTree tree;
    tree.Write("__history/x.txt.34B173CB", "x");
    const TFileHandle history = OpenFolder(tree.Path("__history"));
    AppendJournal(history.Get(), {{TKind::Gone, 1'800'000'000, true, "x.txt", ""}});
    EXPECT_FALSE(RevisionOf({KJournalName, TEntryKind::File}).has_value());
    EXPECT_EQ(FindRevisions(tree.Path("x.txt")).size(), 1U);
    EXPECT_TRUE(FindRevisions(tree.Path(std::string(KJournalName))).empty());
}

} // namespace
} // namespace tarnel
