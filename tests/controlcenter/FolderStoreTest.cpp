/*
 * Pins down the text form of the folder list, the way its file is read and replaced, where the
 * program's path is stored in the machine's or the user's settings, and which arguments count as
 * the show switch. The format tests work on bytes in memory, and the file tests compare the raw
 * bytes on disk after good and failed writes. Failures are provoked with a plain file where a
 * folder is needed and with small or read-only mounts. Where such a mount cannot be made, the test
 * skips what depends on it.
 */
#include "controlcenter/FolderStore.h"
#include "controlcenter/InstallPath.h"
#include "platform/IOError.h"
#include "platform/Settings.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include <QFile>

#include <algorithm>

namespace tarnel {

// GoogleTest finds this by the argument's namespace, so it must stay outside the unnamed one. It
// makes failed comparisons show path and state.
void PrintTo(const TFolderEntry& entry, std::ostream* out) {
    *out << '{' << entry.Path.toStdString() << ", " << entry.State << '}';
}

namespace {

using test::TTempTree;
using TEntries = std::vector<TFolderEntry>;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

TEST(FolderStoreTest, ParsesLines) {
    struct TCase {
        const char* Name;
        // A byte array knows its length, so one row can hold a zero byte in the middle. The list
        // ends there, and the 1 for /b is the default, not the one behind the zero byte.
        QByteArray Text;
        TEntries Expected;
    };
    // The last = splits a line if a number follows it: "/x/a=b=0" gives "/x/a=b" and 0. Otherwise
    // the whole line is the path and the state is 1. That covers "/b= 1" because of the space and
    // "/c=99999999999" because the number does not fit. Duplicates and their order are kept.
    const TCase cases[] = {
        {"two lines", "D:\\Work=1\r\nC:\\Data=0\r\n", {{"D:\\Work", 1}, {"C:\\Data", 0}}},
        {"no line end at the end", "/a=0\r\n/b=1", {{"/a", 0}, {"/b", 1}}},
        {"LF and CR alone", "/a=0\n/b=1\r/c=0", {{"/a", 0}, {"/b", 1}, {"/c", 0}}},
        {"other states kept", "/a=2\n/b=-1", {{"/a", 2}, {"/b", -1}}},
        {"duplicates", "/a=0\n/a=0\n", {{"/a", 0}, {"/a", 0}}},
        {"= inside the path", "/x/a=b=0\n/y/c=d\n", {{"/x/a=b", 0}, {"/y/c=d", 1}}},
        {"no = at all", "/plain folder\n", {{"/plain folder", 1}}},
        {"state not a number",
         "/a=x\n/b= 1\n/c=99999999999\n",
         {{"/a=x", 1}, {"/b= 1", 1}, {"/c=99999999999", 1}}},
        {"blank lines skipped", "\r\n\r\n/a=0\r\n  \r\n", {{"/a", 0}}},
        {"text ends at a zero byte",
         QByteArray("/a=0\n/b", 7) + '\0' + "=1\n",
         {{"/a", 0}, {"/b", 1}}},
        {"empty path", "=0\n", {{"", 0}}},
        {"empty file", "", {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ParseFolders(c.Text), c.Expected) << c.Name;
}

TEST(FolderStoreTest, FormatsEveryLineWithCrLf) {
    EXPECT_EQ(FormatFolders({{"C:\\Data", 0}}), QByteArray("C:\\Data=0\r\n"));
    // Seven bytes of path, two for "=0" and two for the line end.
    EXPECT_EQ(FormatFolders({{"C:\\Data", 0}}).size(), 11);
    EXPECT_EQ(FormatFolders({}), QByteArray());
    // The byte 0xFF is not valid UTF-8, so this entry shows that paths pass through as raw bytes.
    const TEntries entries{{"/x/a=b", 0}, {"/y", 2}, {"/z\xff", 1}};
    EXPECT_EQ(FormatFolders(entries), QByteArray("/x/a=b=0\r\n/y=2\r\n/z\xff=1\r\n"));
    // A path with = in it survives the round trip because the state is split off at the last one,
    // which is the one the formatter wrote.
    EXPECT_EQ(ParseFolders(FormatFolders(entries)), entries);
}

TEST(FolderStoreTest, SortsByPathCaseSensitive) {
    TEntries entries{{"D:\\Work", 1}, {"C:\\Data", 0}, {"c:\\data", 0}};
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return FolderPathLess(a.Path, b.Path); });
    // Capitals sort before small letters by byte value: C is 0x43, D is 0x44 and c is 0x63.
    EXPECT_EQ(entries, (TEntries{{"C:\\Data", 0}, {"D:\\Work", 1}, {"c:\\data", 0}}));
}

TEST(FolderStoreTest, FileIsReplacedWhole) {
    TTempTree tree;
    const QString file = Q(tree.Path("folders.dat"));
    // A list that does not exist yet reads as empty and is no error.
    EXPECT_TRUE(ReadFoldersFile(file).empty());
    WriteFoldersFile(file, {{"/a", 0}, {"/b", 1}});
    WriteFoldersFile(file, {{"/c", 0}});
    // The shorter list leaves nothing of the longer one behind it.
    EXPECT_EQ(TTempTree::Read(file.toStdString()), "/c=0\r\n");
    // Writing no entries leaves an empty file and does not remove it.
    WriteFoldersFile(file, {});
    EXPECT_EQ(TTempTree::Read(file.toStdString()), "");
    // No temporary file is left beside it.
    EXPECT_EQ(TTempTree::Names(tree.Path()), std::vector<std::string>{"folders.dat"});
}

TEST(FolderStoreTest, FailedWriteKeepsTheOldFile) {
    TTempTree tree;
    // A plain file where a folder is needed makes the write fail for every user, even root, whom
    // permission bits would not stop.
    tree.Write("blocked", "");
    EXPECT_THROW(WriteFoldersFile(Q(tree.Path("blocked/folders.dat")), {{"/a", 0}}),
                 std::exception);
    // A full disk: the old list stays as it was.
    const test::TMount disk = test::TMount::SmallDisk(tree.Path("disk"), 16);
    if (!disk.Ok())
        GTEST_SKIP() << "no tmpfs mount here";
    const QString file = Q(tree.Path("disk/folders.dat"));
    WriteFoldersFile(file, {{"/old", 0}});
    // Each entry takes 20 bytes of path and 4 for "=0" and the line end, so 4000 of them make
    // 96,000 bytes, more than the disk holds.
    EXPECT_THROW(WriteFoldersFile(file, TEntries(4000, {QByteArray(20, 'x'), 0})), EInOutError);
    EXPECT_EQ(TTempTree::Read(file.toStdString()), "/old=0\r\n");
    // The failed write must also clear away what it had begun, or the leftovers would go on
    // filling the disk.
    EXPECT_EQ(TTempTree::Names(tree.Path("disk")), std::vector<std::string>{"folders.dat"});

    // A disk with no byte left: even a short list cannot be written.
    std::ofstream filler(tree.Path("disk/filler"), std::ios::binary);
    const std::string block(4096, 'f');
    // The write in the condition does all the work, and the loop ends when the stream reports that
    // a block no longer fits.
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
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(ReadFoldersFile(Q(fifo)), EInOutError);
    // Only a missing list counts as empty. Something else in its place is an error, so it cannot
    // pass for a list without folders.
    EXPECT_TRUE(ReadFoldersFile(Q(tree.Path("missing.dat"))).empty());
}

TEST(FolderStoreTest, DataFolderIsMadeInTheUsersDataHome) {
    const QString folder = GetDataFolder();
    // Needs XDG_DATA_HOME to be set for the test run. The closing slash lets callers append a file
    // name directly.
    EXPECT_EQ(folder, qEnvironmentVariable("XDG_DATA_HOME") +
                          QStringLiteral("/Kestrelow Software/Tarnel/"));
    // Asking for the folder is enough to create it.
    EXPECT_TRUE(QFile::exists(folder));
}

class InstallPathTest : public ::testing::Test {
protected:
    // Turns the error for a value that cannot be read into a marker, so a test can compare "no
    // value" like any other text.
    QString Read(TSettingsRoot root) {
        try {
            return FStore.ReadString(root, {}, QStringLiteral("Path"));
        } catch (const ESettingsError&) {
            return QStringLiteral("(none)");
        }
    }
    // Writes the file directly, so the starting state does not depend on the store under test. The
    // empty section name used by Read corresponds to [General].
    void Seed(const std::string& file, const std::string& path) {
        FTree.Write(file, "[General]\nPath=" + path + "\n");
    }

    TTempTree FTree;
    TSettingsStore FStore{Q(FTree.Path("user/Tarnel.ini")), Q(FTree.Path("machine/Tarnel.ini"))};
    const QString FProgram = QStringLiteral("/opt/new/tarnel");
};

TEST_F(InstallPathTest, NoValuesCreatesTheUsersOnly) {
    RegisterInstallPath(FStore, FProgram);
    EXPECT_EQ(Read(TSettingsRoot::User), FProgram);
    // The machine's value is only ever updated where it exists, so no file is made for it here.
    EXPECT_FALSE(QFile::exists(FStore.FileOf(TSettingsRoot::Machine)));
}

TEST_F(InstallPathTest, MachineValueIsUpdatedWhenWritable) {
    Seed("machine/Tarnel.ini", "/opt/old/tarnel");
    RegisterInstallPath(FStore, FProgram);
    EXPECT_EQ(Read(TSettingsRoot::Machine), FProgram);
    // Once the machine's value could be written, the user's settings are not touched.
    EXPECT_EQ(Read(TSettingsRoot::User), QStringLiteral("(none)"));
}

TEST_F(InstallPathTest, MachineValueNotWritableFallsBackToTheUser) {
    // A read-only file system stands in for a file only the administrator may write.
    Seed("machine/Tarnel.ini", "/opt/old/tarnel");
    // Mounted after seeding, as nothing can be written there afterwards. A mount also holds for
    // root, who may write to files marked read-only.
    const test::TMount readOnly = test::TMount::ReadOnly(FTree.Path("machine"));
    if (!readOnly.Ok())
        GTEST_SKIP() << "no read-only bind mount here";
    RegisterInstallPath(FStore, FProgram);
    EXPECT_EQ(Read(TSettingsRoot::Machine), QStringLiteral("/opt/old/tarnel"));
    // The new path lands in the user's settings, while the machine's keep the old one.
    EXPECT_EQ(Read(TSettingsRoot::User), FProgram);
}

TEST_F(InstallPathTest, EqualValuesWriteNothing) {
    Seed("machine/Tarnel.ini", FProgram.toStdString());
    Seed("user/Tarnel.ini", "/opt/old/tarnel");
    // Writing the same text again would leave equal contents, so only the modification time can
    // show that nothing was written.
    const auto before = std::filesystem::last_write_time(FTree.Path("machine/Tarnel.ini"));
    RegisterInstallPath(FStore, FProgram);
    EXPECT_EQ(std::filesystem::last_write_time(FTree.Path("machine/Tarnel.ini")), before);
    // The user's value is left alone once the machine's is right.
    EXPECT_EQ(Read(TSettingsRoot::User), QStringLiteral("/opt/old/tarnel"));
}

TEST_F(InstallPathTest, LastUserWriteLetsItsErrorThrough) {
    // Both settings files would lie below a plain file, so neither can be made. The user's is the
    // last resort, and its error reaches the caller.
    FTree.Write("blocked", "");
    TSettingsStore store(Q(FTree.Path("blocked/u.ini")), Q(FTree.Path("blocked/m.ini")));
    EXPECT_THROW(RegisterInstallPath(store, FProgram), ESettingsError);
}

TEST(ShowSwitchTest, AnyCaseWithDashOrSlash) {
    struct TCase {
        QStringList Arguments;
        bool Show;
    };
    const QString self = QStringLiteral("/usr/bin/tarnel");
    // The switch is one dash or slash and the whole word in any case, so "--show" and "-shows" do
    // not count. The first argument is the program itself and is skipped, which is why a lone
    // "-show" gives false.
    const TCase cases[] = {
        {{self}, false},
        {{self, QStringLiteral("-show")}, true},
        {{self, QStringLiteral("x"), QStringLiteral("/SHOW")}, true},
        {{self, QStringLiteral("/Show")}, true},
        {{self, QStringLiteral("show")}, false},
        {{self, QStringLiteral("--show")}, false},
        {{self, QStringLiteral("-shows")}, false},
        {{QStringLiteral("-show")}, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HasShowSwitch(c.Arguments), c.Show) << c.Arguments.join(u' ').toStdString();
}

} // namespace
} // namespace tarnel
