#include "revstore/Stamp.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::TTempTree;
using test::TTimeZone;
using test::Utc;

// The high 16 bits hold the date as year minus 1980, month and day (7, 4 and 5 bits), the low 16
// the time as hour, minute and half the second (5, 6 and 5 bits). 2006-05-17 gives 26, 5, 17,
// which is 34B1; 14:30:22 gives 14, 30, 11, which is 73CB.
TEST(StampTest, FileStampAndTextOfKnownTimes) {
    const TTimeZone tz("UTC");
    TTempTree tree;
    const struct {
        std::time_t When;
        const char* Text; // nullptr: no stamp
    } cases[] = {
        {Utc(2006, 5, 17, 14, 30, 22), "34B173CB"},
        {Utc(2006, 5, 17, 14, 30, 23), "34B173CB"}, // odd second counts as the even one before
        {Utc(1980, 1, 1, 0, 0, 0), "210000"},
        {Utc(1988, 1, 1, 0, 0, 0), "10210000"},
        {Utc(2107, 12, 31, 23, 59, 59), "FF9FBF7D"},
        {Utc(1979, 12, 31, 23, 59, 59), nullptr},
        {Utc(2108, 1, 1, 0, 0, 0), nullptr},
    };
    for (const auto& c : cases) {
        const std::string file = tree.Write("report.doc", "x", c.When);
        const auto stamp = FileStamp(file);
        if (c.Text == nullptr) {
            EXPECT_FALSE(stamp) << c.When;
            continue;
        }
        // An assertion that ends the test, since the next line reads the optional's value.
        ASSERT_TRUE(stamp) << c.When;
        EXPECT_EQ(StampText(*stamp), c.Text);
    }
    // A path with no file has no stamp, and neither does a folder, though a folder has a write
    // time too.
    EXPECT_FALSE(FileStamp(tree.Path("missing")));
    EXPECT_FALSE(FileStamp(tree.Folder("folder")));
}

// The offset in force when the file was written counts, not the offset of today:
// a summer file and a winter file keep their wall-clock times all year round.
TEST(StampTest, FileStampUsesTheOffsetOfTheWriteTime) {
    const TTimeZone tz("Europe/Berlin");
    TTempTree tree;
    const auto summer = FileStamp(tree.Write("s", "x", Utc(2024, 7, 1, 12, 0, 0)));
    const auto winter = FileStamp(tree.Write("w", "x", Utc(2024, 1, 15, 12, 0, 0)));
    ASSERT_TRUE(summer && winter);
    // Noon UTC is 14:00 in Berlin in July (two hours ahead) and 13:00 in January (one hour ahead).
    EXPECT_EQ(DecodeStamp(StampText(*summer)), (TStampTime{2024, 7, 1, 14, 0, 0}));
    EXPECT_EQ(DecodeStamp(StampText(*winter)), (TStampTime{2024, 1, 15, 13, 0, 0}));
}

// Text is padded to two digits only, not to eight, so the length of a stamp in a name varies.
TEST(StampTest, StampTextHasAtLeastTwoDigits) {
    EXPECT_EQ(StampText(0), "00");
    EXPECT_EQ(StampText(0xA), "0A");
    EXPECT_EQ(StampText(0xABC), "ABC");
    EXPECT_EQ(StampText(0xFFFFFFFF), "FFFFFFFF");
    EXPECT_EQ(RevisionName("report.doc", 0x34B173CB), "report.doc.34B173CB");
    EXPECT_EQ(RevisionName("Makefile", 0x34B173CB), "Makefile.34B173CB");
    // 255 bytes is the longest name any file system here holds.
    EXPECT_EQ(RevisionName(std::string(246, 'n'), 0x34B173CB).size(), 255u);
    // 247 letters, the point and eight digits make 256 bytes, one too many: RevisionName answers
    // with an empty name, while BuildRevisionName returns false and leaves the caller's buffer as
    // it was.
    EXPECT_EQ(RevisionName(std::string(247, 'n'), 0x34B173CB), "");
    std::string buffer = "kept";
    EXPECT_FALSE(BuildRevisionName(buffer, std::string(247, 'n'), 0x34B173CB));
    EXPECT_EQ(buffer, "kept");
}

// Splitting looks only for the last point and does not judge what follows, so "bak" comes out as a
// stamp and it is left to DecodeStamp to refuse it. A name without a point and one ending in a
// point both give an empty stamp.
TEST(StampTest, SplitRevisionNameAtTheLastPoint) {
    const struct {
        const char* Name;
        const char* Plain;
        const char* Stamp;
    } cases[] = {
        {"report.doc.34B173CB", "report.doc", "34B173CB"},
        {"archive.tar.gz.34B173CB", "archive.tar.gz", "34B173CB"},
        {"Makefile.34B173CB", "Makefile", "34B173CB"},
        {"report.doc.bak", "report.doc", "bak"},
        {"Makefile", "Makefile", ""},
        {"trailing.", "trailing", ""},
    };
    for (const auto& c : cases) {
        const auto [plain, stamp] = SplitRevisionName(c.Name);
        EXPECT_EQ(plain, c.Plain) << c.Name;
        EXPECT_EQ(stamp, c.Stamp) << c.Name;
    }
}

// Each field is checked after unpacking, because its bits can hold more than the calendar or the
// clock allows: five bits of half seconds reach 62, and 739E holds 30 there, second 60. The limit
// on length concerns the value, not the characters, so ten digits with two leading zeros pass and
// nine significant ones do not.
TEST(StampTest, DecodeStampAcceptsOnlyRealTimes) {
    const struct {
        const char* Text;
        std::optional<TStampTime> Time;
    } cases[] = {
        {"34B173CB", TStampTime{2006, 5, 17, 14, 30, 22}},
        {"34b173cb", TStampTime{2006, 5, 17, 14, 30, 22}},
        {"0034B173CB", TStampTime{2006, 5, 17, 14, 30, 22}}, // leading zeros are allowed
        {"210000", TStampTime{1980, 1, 1, 0, 0, 0}},
        {"FF9FBF7D", TStampTime{2107, 12, 31, 23, 59, 58}},
        {"285D0000", TStampTime{2000, 2, 29, 0, 0, 0}}, // leap day of a leap year
        {"245D0000", std::nullopt},                     // 29 February 1998
        {"FFFFFFFF", std::nullopt},                     // month 15
        {"00", std::nullopt},                           // month 0
        {"34B1BFBD", std::nullopt},                     // hour 23, minute 61
        {"34B1C3CB", std::nullopt},                     // hour 24
        {"34B1739E", std::nullopt},                     // second 60
        {"134B173CB", std::nullopt},                    // nine significant digits
        {"", std::nullopt},
        {"bak", std::nullopt},
        {"+34B173CB", std::nullopt},
        {"34B173C ", std::nullopt},
        {"0x34B173CB", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeStamp(c.Text), c.Time) << c.Text;
}

// A later content of a step is named after the stamp with "~n"; readers decode both
// forms and order them by stamp, then n. Anything else after the stamp is no revision.
TEST(StampTest, RevisionStampsOfOneStepKeepTheirOrder) {
    EXPECT_EQ(RevisionName("report.txt", 0x34B173CB, 1), "report.txt.34B173CB~1");
    EXPECT_EQ(RevisionName("report.txt", 0x34B173CB, 0), "report.txt.34B173CB");
    EXPECT_EQ(RevisionName(std::string(243, 'n'), 0x34B173CB, 12).size(), 255u);
    EXPECT_EQ(RevisionName(std::string(244, 'n'), 0x34B173CB, 12), "");
    const TStampTime t{2006, 5, 17, 14, 30, 22};
    const struct {
        const char* Text;
        std::optional<TRevisionStamp> Stamp;
    } cases[] = {
        {"34B173CB", TRevisionStamp{t, 0}},
        {"34B173CB~1", TRevisionStamp{t, 1}},
        {"34B173CB~9999", TRevisionStamp{t, 9999}},
        {"34B173CB~10000", std::nullopt},
        {"34B173CB~0", std::nullopt},
        {"34B173CB~01", std::nullopt},
        {"34B173CB~", std::nullopt},
        {"34B173CB~1a", std::nullopt},
        {"34B173CB~-1", std::nullopt},
        {"34B1739E~1", std::nullopt}, // no real time
        {"~1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeRevisionStamp(c.Text), c.Stamp) << c.Text;
    // Readers that know the plain form alone pass the new one by.
    EXPECT_EQ(DecodeStamp("34B173CB~1"), std::nullopt);
    const char* ordered[] = {"a.34B173CA~3", "a.34B173CB",    "a.34B173CB~1",
                             "a.34B173CB~2", "a.34B173CB~10", "a.34B173CC"};
    for (std::size_t i = 1; i < std::size(ordered); ++i)
        EXPECT_LT(RevisionOrderOf(ordered[i - 1]), RevisionOrderOf(ordered[i])) << ordered[i];
    EXPECT_EQ(RevisionOrderOf("a.bak"), 0u);
}

} // namespace
} // namespace tarnel
