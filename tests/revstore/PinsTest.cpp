#include "revstore/Pins.h"
#include "revstore/History.h"
#include "tests/TempTree.h"

#include "platform/IOError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace tarnel {
namespace {

using test::TTempTree;

class PinsTest : public ::testing::Test {
protected:
    TTempTree FTree;
    std::string History() const { return FTree.Path("__history"); }
};

// Names and notes hold any bytes a name or a note may hold, tabs and line ends among
// them (a CR at a note's end too); a note is replaced, an unpin takes the pin away, and the file is
// gone with the last pin.
TEST_F(PinsTest, PinReadBackUnpin) {
    const std::string odd = FTree.Write("__history/a\tb\nc\\d \xff.txt.5A8C1E04", "x");
    const std::string plain = FTree.Write("__history/a.txt.5A8C1E04", "y");
    FTree.Write("a.txt", "y");
    PinRevision(odd, "before the\trefactoring\nline two \\n\r");
    PinRevision(plain, "first");
    PinRevision(plain, "");
    const TPins pins = ReadPinsOf(History());
    ASSERT_EQ(pins.size(), 2U);
    EXPECT_EQ(pins.at("a\tb\nc\\d \xff.txt.5A8C1E04"), "before the\trefactoring\nline two \\n\r");
    EXPECT_EQ(pins.at("a.txt.5A8C1E04"), "");
    // Every reader of the store passes the file by.
    EXPECT_EQ(FindRevisions(FTree.Path("a.txt")).size(), 1U);

    EXPECT_TRUE(UnpinRevision(plain));
    EXPECT_FALSE(UnpinRevision(plain));
    EXPECT_EQ(ReadPinsOf(History()).size(), 1U);
    EXPECT_TRUE(UnpinRevision(odd));
    EXPECT_EQ(TTempTree::Names(History()),
              (std::vector<std::string>{"a\tb\nc\\d \xff.txt.5A8C1E04", "a.txt.5A8C1E04"}));
}

// A revision that is not there cannot be pinned; the pins of revisions gone since
// are dropped at the next write. A file that cannot be read whole gives what it can
// and says so; CR LF line ends are read whole.
TEST_F(PinsTest, MissingGoneAndDamaged) {
    const std::string first = FTree.Write("__history/a.txt.5A8C1E04", "x");
    const std::string second = FTree.Write("__history/a.txt.5A8C1E06", "y");
    EXPECT_THROW(PinRevision(FTree.Path("__history/a.txt.5A8C1E08"), "n"), EInOutError);
    EXPECT_THROW(PinRevision(History(), "n"), EInOutError);
    PinRevision(first, "one");
    std::filesystem::remove(first);
    PinRevision(second, "two");
    EXPECT_EQ(ReadPinsOf(History()), (TPins{{"a.txt.5A8C1E06", "two"}}));

    const TPins kept{{"a.txt.5A8C1E06", "kept"}};
    const struct {
        const char* Text;
        TPins Pins;
        bool Whole;
    } cases[] = {
        {"tarnel-pins 1\na.txt.5A8C1E06\tkept\n", kept, true},
        {"tarnel-pins 1\r\na.txt.5A8C1E06\tkept\r\n", kept, true},
        {"tarnel-pins 1\na.txt.5A8C1E06\tkept\nno tab here\n", kept, false},
        {"tarnel-pins 1\na.txt.5A8C1E06\tkept\nbad\\escape\tx\n", kept, false},
        {"tarnel-pins 1\na.txt.5A8C1E06\tkept\ncut.txt.5A8C1E06\tcut sh", kept, false},
        {"tarnel-pins 2\na.txt.5A8C1E06\tkept\n", {}, false},
        {"something else\na.txt.5A8C1E06\tkept\n", {}, false},
        {"", {}, false},
    };
    for (const auto& c : cases) {
        FTree.Write("__history/.tarnel-pins", c.Text);
        bool whole = !c.Whole;
        EXPECT_EQ(ReadPinsOf(History(), &whole), c.Pins) << c.Text;
        EXPECT_EQ(whole, c.Whole) << c.Text;
    }
    bool whole = false;
    EXPECT_TRUE(ReadPinsOf(FTree.Path("nowhere"), &whole).empty());
    EXPECT_TRUE(whole); // no pins file: nothing pinned, and nothing unread
    std::filesystem::remove(FTree.Path("__history/.tarnel-pins"));
    FTree.Folder("__history/.tarnel-pins");
    EXPECT_TRUE(ReadPinsOf(History(), &whole).empty());
    EXPECT_FALSE(whole);
}

// A pins file that cannot be read whole is never written with less than it held:
// pinning and unpinning refuse, saying which file, and leave it as it is.
TEST_F(PinsTest, DamagedFileIsNeverRewritten) {
    const std::string revision = FTree.Write("__history/a.txt.5A8C1E04", "x");
    const std::string damaged = "tarnel-pins 1\r\na.txt.5A8C1E04\tkept\n"
                                "\xff\xfe garbage from a disk error\n";
    FTree.Write("__history/.tarnel-pins", damaged);
    for (const auto& write : std::vector<std::function<void()>>{
             [&] { PinRevision(revision, "again"); }, [&] { UnpinRevision(revision); }}) {
        try {
            write();
            ADD_FAILURE() << "a damaged pins file was written";
        } catch (const EInOutError& error) {
            EXPECT_NE(std::string(error.what()).find(".tarnel-pins"), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(TTempTree::Read(FTree.Path("__history/.tarnel-pins")), damaged);
    }
}

// Two writers at once (the History View and a script) lose neither's pins.
TEST_F(PinsTest, WritersTakeTurns) {
    constexpr int KEach = 40;
    std::vector<std::string> revisions;
    for (int i = 0; i < 2 * KEach; ++i)
        revisions.push_back(FTree.Write("__history/f" + std::to_string(i) + ".txt.5A8C1E04", "x"));
    std::vector<std::jthread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&revisions, w] {
            for (int i = w; i < 2 * KEach; i += 2)
                PinRevision(revisions[static_cast<std::size_t>(i)], std::to_string(i));
        });
    writers.clear();
    const TPins pins = ReadPinsOf(History());
    EXPECT_EQ(pins.size(), static_cast<std::size_t>(2 * KEach));
    EXPECT_EQ(pins.at("f7.txt.5A8C1E04"), "7");
}

} // namespace
} // namespace tarnel
