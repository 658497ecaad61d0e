#include "revstore/Pins.h"
#include "revstore/History.h"
#include "tests/TempTree.h"

#include "platform/IOError.h"

#include <gtest/gtest.h>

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
// them; a note is replaced, an unpin takes the pin away, and the file is gone with the
// last pin.
TEST_F(PinsTest, PinReadBackUnpin) {
    const std::string odd = FTree.Write("__history/a\tb\nc\\d \xff.txt.5A8C1E04", "x");
    const std::string plain = FTree.Write("__history/a.txt.5A8C1E04", "y");
    FTree.Write("a.txt", "y");
    PinRevision(odd, "before the\trefactoring\nline two \\n");
    PinRevision(plain, "first");
    PinRevision(plain, "");
    const TPins pins = ReadPinsOf(History());
    ASSERT_EQ(pins.size(), 2U);
    EXPECT_EQ(pins.at("a\tb\nc\\d \xff.txt.5A8C1E04"), "before the\trefactoring\nline two \\n");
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
// are dropped at the next write; a damaged file loses only its damaged lines.
TEST_F(PinsTest, MissingGoneAndDamaged) {
    const std::string first = FTree.Write("__history/a.txt.5A8C1E04", "x");
    const std::string second = FTree.Write("__history/a.txt.5A8C1E06", "y");
    EXPECT_THROW(PinRevision(FTree.Path("__history/a.txt.5A8C1E08"), "n"), EInOutError);
    EXPECT_THROW(PinRevision(History(), "n"), EInOutError);
    PinRevision(first, "one");
    std::filesystem::remove(first);
    PinRevision(second, "two");
    EXPECT_EQ(ReadPinsOf(History()), (TPins{{"a.txt.5A8C1E06", "two"}}));

    FTree.Write("__history/.tarnel-pins", "tarnel-pins 1\n"
                                          "a.txt.5A8C1E06\tkept\n"
                                          "no tab here\n"
                                          "bad\\escape\tx\n"
                                          "cut.txt.5A8C1E06\tcut sh");
    EXPECT_EQ(ReadPinsOf(History()), (TPins{{"a.txt.5A8C1E06", "kept"}}));
    FTree.Write("__history/.tarnel-pins", "something else\na.txt.5A8C1E06\tkept\n");
    EXPECT_TRUE(ReadPinsOf(History()).empty());
    EXPECT_TRUE(ReadPinsOf(FTree.Path("nowhere")).empty());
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
