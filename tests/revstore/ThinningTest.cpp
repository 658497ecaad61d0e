#include "revstore/Thinning.h"
#include "revstore/Pins.h"
#include "revstore/Stamp.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace tarnel {
namespace {

using test::TTempTree;

constexpr std::time_t KDay = 24 * 60 * 60;
const std::time_t KNow = test::Utc(2026, 12, 16, 12, 0, 0);

class ThinningTest : public ::testing::Test {
protected:
    // A revision of file (a path below the tree) from `age` ago; its name.
    std::string Revision(const std::string& file, std::time_t age, std::size_t bytes = 10) {
        const std::time_t time = KNow - age;
        std::tm t{};
        ::gmtime_r(&time, &t);
        const std::optional<TStamp> stamp =
            PackStamp({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec});
        const std::size_t slash = file.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
        const std::string name = RevisionName(file.substr(folder.size()), *stamp);
        FTree.Write(folder + "__history/" + name, std::string(bytes, 'r'));
        return FTree.Path(folder + "__history/" + name);
    }
    std::set<std::string> Planned(const TKeepRule& rule) const {
        const TThinPlan plan = PlanThinning(FTree.Path(), rule, KNow);
        return {plan.Remove.begin(), plan.Remove.end()};
    }

    const test::TTimeZone FZone{"UTC"};
    TTempTree FTree;
};

// Which revisions stay at each age: all of the first days, the newest of each day up
// to the second limit, the newest of each week after it.
TEST_F(ThinningTest, KeepsAllThenDailyThenWeekly) {
    FTree.Write("a.txt", "now");
    std::set<std::string> expected;
    for (std::time_t age : {KDay / 2, KDay, 3 * KDay, 6 * KDay})
        Revision("a.txt", age);
    Revision("a.txt", 10 * KDay - 3600);                 // the newest of its day: stays
    expected.insert(Revision("a.txt", 10 * KDay));       // the same day, older: goes
    expected.insert(Revision("a.txt", 10 * KDay + 600)); // and this one
    Revision("a.txt", 20 * KDay);
    // 2026-09-07 was a Monday: 100 days back is 2026-09-07 12:00.
    Revision("a.txt", 100 * KDay);                  // Monday: the newest of its week
    Revision("a.txt", 101 * KDay);                  // Sunday: the newest of the week before
    expected.insert(Revision("a.txt", 102 * KDay)); // Saturday of that week: goes
    Revision("a.txt", 300 * KDay);
    FTree.Write("__history/notes.bak", "not a revision");
    FTree.Write("__history/a.txt.ZZZ", "not a stamp");

    TKeepRule rule;
    rule.Thin = true;
    EXPECT_EQ(Planned(rule), expected);
    // Keeping every revision removes nothing, whatever else the rule says.
    rule.Thin = false;
    rule.MaxBytes = 1;
    EXPECT_TRUE(Planned(rule).empty());
}

// The newest revision of every file stays, and so does every recent revision of a file
// that is gone; beyond the size limit the oldest others go first.
TEST_F(ThinningTest, NeverTheNewestNorRecentRevisionsOfGoneFiles) {
    FTree.Write("sub/kept.txt", "now");
    const std::string oldOnly = Revision("sub/kept.txt", 400 * KDay, 100);
    Revision("gone.txt", KDay, 100);
    Revision("gone.txt", 2 * KDay, 100);
    const std::string goneOld = Revision("gone.txt", 30 * KDay, 100);
    const std::string goneOlder = Revision("gone.txt", 30 * KDay + 60, 100);

    TKeepRule rule;
    rule.Thin = true;
    EXPECT_EQ(Planned(rule), std::set<std::string>{goneOlder});
    // 500 bytes in all; at most 150: everything but the protected ones, oldest first.
    rule.MaxBytes = 150;
    EXPECT_EQ(Planned(rule), (std::set<std::string>{goneOld, goneOlder}));
    EXPECT_TRUE(std::filesystem::exists(oldOnly));
}

TEST_F(ThinningTest, ApplyDeletesWhatThePreviewSaid) {
    FTree.Write("a.txt", "now");
    Revision("a.txt", 0, 5);
    const std::string first = Revision("a.txt", 50 * KDay, 7);
    const std::string second = Revision("a.txt", 50 * KDay + 60, 11);
    TKeepRule rule;
    rule.Thin = true;
    const TThinPlan plan = PlanThinning(FTree.Path(), rule, KNow);
    EXPECT_EQ(plan.Remove, std::vector<std::string>{second});
    EXPECT_EQ(plan.Bytes, 11U);
    // Asked to stop (the settings dialog closed), it ends before the next revision.
    EXPECT_EQ(ApplyThinning(plan, [] { return true; }), 0U);
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_TRUE(PlanThinning(FTree.Path(), rule, KNow, true, [] { return true; }).Remove.empty());
    EXPECT_EQ(ApplyThinning(plan), 1U);
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_TRUE(std::filesystem::exists(first));
}

// A file restored with its old time (cp -p) is older than some of its revisions: the
// revision that holds its bytes stays, found by its time or by its bytes.
TEST_F(ThinningTest, NeverTheRevisionOfTheWorkingCopy) {
    namespace fs = std::filesystem;
    Revision("a.txt", 0, 5);
    Revision("a.txt", 50 * KDay + 60, 11); // the newest of its day
    const std::string restored = Revision("a.txt", 50 * KDay + 120, 12);
    fs::copy_file(restored, FTree.Path("a.txt"));
    fs::last_write_time(FTree.Path("a.txt"), fs::last_write_time(restored));
    Revision("b.txt", 0, 5);
    Revision("b.txt", 50 * KDay + 60, 11);
    Revision("b.txt", 50 * KDay + 120, 12);
    const std::string other = Revision("b.txt", 50 * KDay + 180, 12);
    FTree.Write(other.substr(FTree.Path().size() + 1), std::string(12, 'o'));
    FTree.Write("b.txt", std::string(12, 'r')); // the same bytes, a new time
    TKeepRule rule;
    rule.Thin = true;
    EXPECT_EQ(Planned(rule), std::set<std::string>{other});
}

// Deleting follows no link below the folder: a history folder swapped for a link to
// another folder since the plan loses nothing there.
TEST_F(ThinningTest, ApplyFollowsNoLinkBelowTheFolder) {
    FTree.Write("a.txt", "now");
    Revision("a.txt", 0, 5);
    const std::string second = Revision("a.txt", 50 * KDay + 60, 11);
    Revision("a.txt", 50 * KDay, 7);
    TKeepRule rule;
    rule.Thin = true;
    const TThinPlan plan = PlanThinning(FTree.Path(), rule, KNow);
    ASSERT_EQ(plan.Remove, std::vector<std::string>{second});
    std::filesystem::rename(FTree.Path("__history"), FTree.Path("elsewhere"));
    std::filesystem::create_directory_symlink(FTree.Path("elsewhere"), FTree.Path("__history"));
    EXPECT_EQ(ApplyThinning(plan), 0U);
    EXPECT_TRUE(std::filesystem::exists(FTree.Path("elsewhere/") +
                                        std::filesystem::path(second).filename().string()));
}

// A pinned revision stays whatever the periods or the size limit say, and the plan
// counts each one it keeps for that reason once.
TEST_F(ThinningTest, PinnedRevisionsStay) {
    FTree.Write("a.txt", "now");
    Revision("a.txt", 0, 100);
    const std::string dayNewest = Revision("a.txt", 50 * KDay - 60, 100);
    const std::string pinnedByDay = Revision("a.txt", 50 * KDay, 100); // the same day, older
    const std::string pinnedOld = Revision("a.txt", 60 * KDay, 100);
    const std::string old = Revision("a.txt", 70 * KDay, 100);
    PinRevision(pinnedByDay, "sent to the client");
    PinRevision(pinnedOld, "");
    TKeepRule rule;
    rule.Thin = true;
    TThinPlan plan = PlanThinning(FTree.Path(), rule, KNow);
    EXPECT_TRUE(plan.Remove.empty());
    EXPECT_EQ(plan.KeptPinned, 1U);
    // 500 bytes, at most 150: the oldest go first, passing over the pinned one.
    rule.MaxBytes = 150;
    plan = PlanThinning(FTree.Path(), rule, KNow);
    EXPECT_EQ(std::set<std::string>(plan.Remove.begin(), plan.Remove.end()),
              (std::set<std::string>{old, dayNewest}));
    EXPECT_EQ(plan.KeptPinned, 2U);
    // Pinned after the plan was made, it stays all the same.
    PinRevision(old, "found it");
    EXPECT_EQ(ApplyThinning(plan), 1U);
    EXPECT_TRUE(std::filesystem::exists(old));
    EXPECT_FALSE(std::filesystem::exists(dayNewest));
}

// A pins file that cannot be read whole may pin any revision of its folder: nothing
// there is planned or removed (also by a plan made before it was damaged), the plan
// names it, and the other folders are cleaned up as before.
TEST_F(ThinningTest, DamagedPinsStopTheCleanUpOfTheirFolder) {
    for (const std::string folder : {"damaged/", "sound/"}) {
        FTree.Write(folder + "a.txt", "now");
        Revision(folder + "a.txt", 0);
        Revision(folder + "a.txt", 200 * KDay);
        Revision(folder + "a.txt", 200 * KDay + 60);
    }
    TKeepRule rule;
    rule.Thin = true;
    const TThinPlan before = PlanThinning(FTree.Path(), rule, KNow);
    ASSERT_EQ(before.Remove.size(), 2U);
    EXPECT_TRUE(before.DamagedPins.empty());
    FTree.Write("damaged/__history/.tarnel-pins", "tarnel-pins 1\r\nx.txt.5A8C1E04\tcut sh");
    const TThinPlan plan = PlanThinning(FTree.Path(), rule, KNow);
    ASSERT_EQ(plan.Remove.size(), 1U);
    EXPECT_NE(plan.Remove.front().find("/sound/"), std::string::npos);
    EXPECT_EQ(plan.DamagedPins, std::vector<std::string>{FTree.Path("damaged/__history")});
    EXPECT_EQ(ApplyThinning(before), 1U);
    EXPECT_EQ(TTempTree::Names(FTree.Path("damaged/__history")).size(), 4U); // with the pins
}

} // namespace
} // namespace tarnel
