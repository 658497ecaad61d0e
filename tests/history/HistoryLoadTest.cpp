#include "history/HistoryLoad.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <QDate>

namespace tarnel {
namespace {

using test::TTempTree;
using test::TTimeZone;
using test::Utc;

// Stamps of known local times: date in the high word, time in the low word.
constexpr const char* KApril15At1325 = "5A8F6B21";   // 2025-04-15 13:25:02
// The date word 5A8F is 45 * 512 + 4 * 32 + 15: year 1980 + 45, month 4, day 15. The time word
// 7010 is 14 * 2048 + 0 * 32 + 16: hour 14, minute 0, and 16 steps of two seconds, so 32.
constexpr const char* KApril15At1400 = "5A8F7010";   // 2025-04-15 14:00:32
// A time word of zero is midnight, which the captions leave out.
constexpr const char* KApril30Midnight = "5A9E0000"; // 2025-04-30 00:00:00

QStringList Captions(const THistory& history) {
    QStringList captions;
    for (const THistoryEntry& entry : history.Entries)
        captions << entry.Caption;
    return captions;
}

class HistoryLoadTest : public ::testing::Test {
protected:
    std::string Revision(const std::string& name) {
        return FTree.Write("w/__history/" + name, name);
    }

    TTempTree FTree;
    // The C locale keeps the expected texts independent of the machine's settings.
    TDateTimeText FTexts{QLocale::c()};
};

TEST_F(HistoryLoadTest, ListsOnlyThisFilesRevisionsNewestFirst) {
    const std::string file = FTree.Write("w/report.txt", "now", Utc(2030, 1, 2, 3, 4, 6));
    Revision(std::string("report.txt.") + KApril15At1325);
    Revision(std::string("report.txt.") + KApril30Midnight);
    Revision(std::string("report.txt.") + KApril15At1400);
    // Not this file's (another letter case too), not a file, hidden, or a stamp that is no date.
    Revision(std::string("REPORT.TXT.") + KApril15At1400);
    Revision(std::string("report.txt.bak.") + KApril15At1400);
    Revision(std::string("report.") + KApril15At1400);
    Revision(std::string(".report.txt.") + KApril15At1400);
    FTree.Folder(std::string("w/__history/report.txt.") + KApril15At1400 + "0");
    Revision("report.txt.5AB48C3F"); // 62 seconds
    Revision("report.txt.ZZ");

    TTimeZone utc("UTC");
    const TDateTimeText texts{QLocale::c()};
    THistory history;
    ASSERT_EQ(ReadHistory(file, texts, history), THistoryStatus::Loaded);
    const QString april15 = QLocale::c().toString(QDate(2025, 4, 15), QLocale::ShortFormat);
    const QString april30 = QLocale::c().toString(QDate(2025, 4, 30), QLocale::ShortFormat);
    EXPECT_EQ(Captions(history),
              (QStringList{QStringLiteral("Working copy (") + texts.Text({2030, 1, 2, 3, 4, 6}) +
                               QLatin1Char(')'),
                           april30, april15 + QStringLiteral(" 14:00:32"),
                           april15 + QStringLiteral(" 13:25:02")}));
    // Paths follow the listing; data numbers lead to them.
    ASSERT_EQ(history.RevisionPaths.size(), 4u);
    EXPECT_EQ(history.RevisionPaths[0], file);
    for (const THistoryEntry& entry : history.Entries) {
        const std::string& path =
            history.RevisionPaths.at(static_cast<std::size_t>(entry.DataNumber));
        EXPECT_EQ(entry.Kind == THistoryRowKind::WorkingCopy, path == file);
        if (entry.Kind == THistoryRowKind::Revision) {
            EXPECT_EQ(path.rfind(FTree.Path("w/__history/"), 0), 0u) << path;
        }
    }
}

TEST_F(HistoryLoadTest, StatusForMissingFileAndMissingHistory) {
    THistory history;
    // An empty name, a missing file and a folder all count as no file.
    EXPECT_EQ(ReadHistory("", FTexts, history), THistoryStatus::NoFile);
    EXPECT_EQ(ReadHistory(FTree.Path("none.txt"), FTexts, history), THistoryStatus::NoFile);
    EXPECT_EQ(ReadHistory(FTree.Folder("w"), FTexts, history), THistoryStatus::NoFile);
    EXPECT_EQ(ReadHistory(FTree.Write("w/lonely.txt", "x"), FTexts, history),
              THistoryStatus::NoHistory);
    // The folder's presence is what matters: an empty one loads, with the working copy as the
    // single entry.
    FTree.Folder("w/__history");
    EXPECT_EQ(ReadHistory(FTree.Path("w/lonely.txt"), FTexts, history), THistoryStatus::Loaded);
    EXPECT_EQ(history.Entries.size(), 1u);
}

// The working copy shows the second it was written, as the command line does: one
// too old for a stamp, and one between two stamp steps.
TEST_F(HistoryLoadTest, WorkingCopyShowsItsRealSecond) {
    TTimeZone utc("UTC");
    FTree.Folder("w/__history");
    // Both seconds are odd, so going through a stamp would lose one: 47 would become 46 or 48. The
    // year 1975 comes before the first year a stamp can hold.
    for (const TStampTime& time :
         {TStampTime{1975, 6, 7, 8, 9, 11}, TStampTime{2026, 12, 16, 13, 9, 47}}) {
        const std::string file =
            FTree.Write("w/f.txt", "x",
                        Utc(time.Year, time.Month, time.Day, time.Hour, time.Minute, time.Second));
        THistory history;
        ASSERT_EQ(ReadHistory(file, FTexts, history), THistoryStatus::Loaded);
        EXPECT_EQ(history.Entries[0].Caption,
                  QStringLiteral("Working copy (") + FTexts.Text(time) + QLatin1Char(')'));
    }
}

TEST_F(HistoryLoadTest, OrderComparesAtTheShownPrecision) {
    const THistoryEntry working{{},    0, THistoryRowKind::WorkingCopy, {2020, 1, 1, 0, 0, 0},
                                false, {}};
    const THistoryEntry older{{}, 1, THistoryRowKind::Revision, {2024, 5, 6, 7, 8, 10}, false, {}};
    const THistoryEntry newer{{}, 2, THistoryRowKind::Revision, {2024, 5, 6, 7, 8, 12}, false, {}};
    EXPECT_EQ(CompareEntries(working, newer, FTexts), -1);
    EXPECT_EQ(CompareEntries(newer, working, FTexts), 1);
    EXPECT_EQ(CompareEntries(newer, older, FTexts), -1);
    EXPECT_EQ(CompareEntries(older, newer, FTexts), 1);
    EXPECT_EQ(CompareEntries(older, older, FTexts), 0);
    // Midnight shows the date alone.
    EXPECT_EQ(FTexts.Text({2025, 4, 30, 0, 0, 0}).count(QLatin1Char(':')), 0);
}

// A locale's short date keeps its order and separators, with the year in four digits.
TEST(DateTimeTextTest, YearsHaveFourDigits) {
    const struct {
        const char* Locale;
        const char* Date;
    } cases[] = {{"en_US", "4/30/2025"},
                 {"de_DE", "30.04.2025"},
                 {"en_GB", "30/04/2025"},
                 {"ja_JP", "2025/04/30"}};
    // The time is midnight, so the text is the date alone and can be compared whole.
    for (const auto& c : cases) {
        const TDateTimeText texts{QLocale(QLatin1String(c.Locale))};
        EXPECT_EQ(texts.Text({2025, 4, 30, 0, 0, 0}), QLatin1String(c.Date)) << c.Locale;
    }
}

// What a locale's text says is read back in that locale: every time whole where its
// time shows seconds, the last second of its minute where it does not.
TEST(DateTimeTextTest, TextsAreReadBack) {
    const TStampTime times[] = {{2025, 4, 30, 0, 0, 0},
                                {2025, 4, 30, 14, 0, 32},
                                {1999, 12, 31, 23, 59, 59},
                                {2026, 1, 2, 3, 4, 5}};
    for (const char* name : {"C", "en_US", "de_DE", "en_GB", "ja_JP", "fr_FR"}) {
        const QLocale locale{QLatin1String(name)};
        const TDateTimeText texts(locale);
        const bool seconds = texts.Text({2025, 4, 30, 14, 0, 32}).contains(QStringLiteral("32"));
        for (const TStampTime& time : times) {
            const std::optional<TStampTime> read = texts.Read(texts.Text(time));
            ASSERT_TRUE(read.has_value()) << name << " " << texts.Text(time).toStdString();
            TStampTime expected = time;
            if (!seconds && (time.Hour != 0 || time.Minute != 0 || time.Second != 0))
                expected.Second = 59;
            EXPECT_EQ(*read, expected) << name << " " << texts.Text(time).toStdString();
        }
        EXPECT_FALSE(texts.Read(QStringLiteral("yesterday")).has_value()) << name;
    }
}

} // namespace
} // namespace tarnel

namespace tarnel {
namespace {

// A deleted file's history: its revisions, and a first entry that says when it was
// last seen.
TEST(DeletedHistoryTest, RevisionsOfADeletedFile) {
    test::TTempTree tree;
    tree.Write("w/__history/gone.txt.5A8F6B21", "older");
    tree.Write("w/__history/gone.txt.5AA10000", "newest");
    const TDateTimeText texts{QLocale::c()};
    THistory history;
    // The file itself was not written; its revisions alone make the history load.
    ASSERT_EQ(ReadHistory(tree.Path("w/gone.txt"), texts, history), THistoryStatus::Loaded);
    EXPECT_TRUE(history.Deleted);
    // Two revisions and the entry for the deleted file.
    ASSERT_EQ(history.Entries.size(), 3u);
    // The last sighting is the newest revision's moment, here 5AA10000: 1 May 2025 at midnight.
    EXPECT_EQ(history.Entries[0].Caption,
              QStringLiteral("Deleted (last seen %1)").arg(history.Entries[1].Caption));
    EXPECT_EQ(history.Entries[1].Caption, texts.Text(*DecodeStamp("5AA10000")));

    // A __history folder exists here but holds nothing of this name, so the answer is NoFile and
    // not NoHistory.
    THistory none;
    EXPECT_EQ(ReadHistory(tree.Path("w/never.txt"), texts, none), THistoryStatus::NoFile);
}

} // namespace
} // namespace tarnel
