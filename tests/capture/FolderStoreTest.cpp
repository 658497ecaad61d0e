#include "capture/FolderStore.h"
#include "platform/IOError.h"
#include "platform/Settings.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include <QFile>

#include <algorithm>

namespace tarnel {

// GoogleTest finds this by argument-dependent lookup, so it stands outside the unnamed namespace.
void PrintTo(const TFolderEntry& entry, std::ostream* out) {
    *out << '{' << entry.Path.toStdString() << ", " << entry.State << '}';
}

namespace {

using test::TTempTree;
using TEntries = std::vector<TFolderEntry>;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Lines that name no folder are passed by and counted: they are not shown as folders.
TEST(FolderStoreTest, ParsesLines) {
    struct TCase {
        const char* Name;
        QByteArray Text;
        TEntries Expected;
        int PassedBy = 0;
    };
    const TCase cases[] = {
        {"two lines", "/work=1\r\n/data=0\r\n", {{"/work", 1}, {"/data", 0}}},
        {"no line end at the end", "/a=0\r\n/b=1", {{"/a", 0}, {"/b", 1}}},
        {"LF and CR alone", "/a=0\n/b=1\r/c=0", {{"/a", 0}, {"/b", 1}, {"/c", 0}}},
        {"other states kept", "/a=2\n/b=-1", {{"/a", 2}, {"/b", -1}}},
        {"= inside the path", "/x/a=b=0\n/y/c=d\n", {{"/x/a=b", 0}, {"/y/c=d", 1}}},
        {"no = at all", "/plain folder\n", {{"/plain folder", 1}}},
        {"state not a number",
         "/a=x\n/b= 1\n/c=99999999999\n",
         {{"/a=x", 1}, {"/b= 1", 1}, {"/c=99999999999", 1}}},
        {"blank lines skipped", "\r\n\r\n/a=0\r\n  \r\n", {{"/a", 0}}},
        {"text ends at a zero byte",
         QByteArray("/a=0\n/b", 7) + '\0' + "=1\n",
         {{"/a", 0}, {"/b", 1}}},
        {"bytes that are no UTF-8", "/caf\xe9=0\n", {{"/caf\xe9", 0}}},
        {"empty file", "", {}},
        {"a folder named again", "/a=0\n/a=1\n/b=0\n", {{"/a", 0}, {"/b", 0}}, 1},
        {"empty path", "=0\n", {}, 1},
        {"no absolute path", "C:\\Data=0\nrelative/x=0\n", {}, 2},
        {"binary junk", QByteArray("/ok=0\n\x01\x02=0\n/a\tb=0\n/c\x7f\n", 22), {{"/ok", 0}}, 3},
    };
    for (const TCase& c : cases) {
        int passedBy = -1;
        EXPECT_EQ(ParseFolders(c.Text, &passedBy), c.Expected) << c.Name;
        EXPECT_EQ(passedBy, c.PassedBy) << c.Name;
    }
}

TEST(FolderStoreTest, FormatsEveryLineWithCrLf) {
    EXPECT_EQ(FormatFolders({{"C:\\Data", 0}}), QByteArray("C:\\Data=0\r\n"));
    // 7 bytes of path, 2 for =0 and 2 for CR LF; no terminating zero is counted.
    EXPECT_EQ(FormatFolders({{"C:\\Data", 0}}).size(), 11);
    EXPECT_EQ(FormatFolders({}), QByteArray());
    const TEntries entries{{"/x/a=b", 0}, {"/y", 2}, {"/z\xff", 1}};
    EXPECT_EQ(FormatFolders(entries), QByteArray("/x/a=b=0\r\n/y=2\r\n/z\xff=1\r\n"));
    EXPECT_EQ(ParseFolders(FormatFolders(entries)), entries);
}

TEST(FolderStoreTest, SortsByPathCaseSensitive) {
    TEntries entries{{"D:\\Work", 1}, {"C:\\Data", 0}, {"c:\\data", 0}};
    // Bytes decide: C is 0x43, D 0x44 and c 0x63, so c:\data comes after D:\Work.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return FolderPathLess(a.Path, b.Path); });
    EXPECT_EQ(entries, (TEntries{{"C:\\Data", 0}, {"D:\\Work", 1}, {"c:\\data", 0}}));
}

TEST(FolderStoreTest, FileIsReplacedWhole) {
    TTempTree tree;
    const QString file = Q(tree.Path("folders.dat"));
    EXPECT_TRUE(ReadFoldersFile(file).empty());
    WriteFoldersFile(file, {{"/a", 0}, {"/b", 1}});
    // Shorter than the first list, 6 bytes against 12, so a rest of the old text would show.
    WriteFoldersFile(file, {{"/c", 0}});
    EXPECT_EQ(TTempTree::Read(file.toStdString()), "/c=0\r\n");
    // An empty list leaves an empty file, not a missing one.
    WriteFoldersFile(file, {});
    EXPECT_EQ(TTempTree::Read(file.toStdString()), "");
    // No temporary file is left beside it.
    EXPECT_EQ(TTempTree::Names(tree.Path()), std::vector<std::string>{"folders.dat"});
}

TEST(FolderStoreTest, FailedWriteKeepsTheOldFile) {
    TTempTree tree;
    // A plain file where a folder is needed makes the path impossible, whatever rights the user
    // has.
    tree.Write("blocked", "");
    EXPECT_THROW(WriteFoldersFile(Q(tree.Path("blocked/folders.dat")), {{"/a", 0}}),
                 std::exception);
    // A full disk: the old list stays as it was.
    const test::TMount disk = test::TMount::SmallDisk(tree.Path("disk"), 16);
    if (!disk.Ok())
        GTEST_SKIP() << "no tmpfs mount here";
    const QString file = Q(tree.Path("disk/folders.dat"));
    WriteFoldersFile(file, {{"/old", 0}});
    // Each entry takes 24 bytes as text, 96000 in all, too much for this disk.
    EXPECT_THROW(WriteFoldersFile(file, TEntries(4000, {QByteArray(20, 'x'), 0})), EInOutError);
    EXPECT_EQ(TTempTree::Read(file.toStdString()), "/old=0\r\n");
    EXPECT_EQ(TTempTree::Names(tree.Path("disk")), std::vector<std::string>{"folders.dat"});

    // A disk with no byte left: even a short list cannot be written.
    std::ofstream filler(tree.Path("disk/filler"), std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()))
        ;
    filler.close();
    EXPECT_THROW(WriteFoldersFile(file, {{"/new", 0}}), EInOutError);
    EXPECT_EQ(TTempTree::Read(file.toStdString()), "/old=0\r\n");
}

// A FIFO in place of the list is reported at once, never opened for a blocking read.
TEST(FolderStoreTest, ListThatIsNoFileIsRefused) {
    TTempTree tree;
    const std::string fifo = tree.Path("folders.dat");
    // Nothing opens the FIFO for writing, so a blocking open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(ReadFoldersFile(Q(fifo)), EInOutError);
    EXPECT_TRUE(ReadFoldersFile(Q(tree.Path("missing.dat"))).empty());
}

TEST(FolderStoreTest, DataFolderIsMadeInTheUsersDataHome) {
    const QString folder = GetDataFolder();
    // The expected path is built from XDG_DATA_HOME, so the test run has to set that variable.
    EXPECT_EQ(folder, qEnvironmentVariable("XDG_DATA_HOME") +
                          QStringLiteral("/Kestrelow Software/Tarnel/"));
    EXPECT_TRUE(QFile::exists(folder));
}

} // namespace
} // namespace tarnel
