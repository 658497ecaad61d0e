/*
 * Runs reverts, saves and temporary copies against real files in a temporary tree. The tests write
 * a working copy or target and a revision, call THistoryActions, then read content, mode and time
 * back from the disk. Refusals matter as much as successes: after a revert throws, the file must
 * still hold its own text. Temporary copies are listed as they are made, and that list drives
 * their deletion.
 */
#include "history/HistoryActions.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace tarnel {
namespace {

namespace fs = std::filesystem;
using test::TTempTree;
using test::Utc;

// A missing or empty file gives an empty string, so a lost file shows up as a failed comparison,
// not an exception.
std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// lstat reads a link's own mode, not its target's. EXPECT is used because ASSERT cannot stand in a
// function that returns a value.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class HistoryActionsTest : public ::testing::Test {
protected:
    // The stamp in the name is fixed, so a second call in one test rewrites the same revision.
    std::string Revision(const std::string& content) {
        return FTree.Write("w/__history/report.txt.34B173CB", content, Utc(2006, 5, 17, 12, 0, 0));
    }

    TTempTree FTree;
    THistoryActions FActions;
};

// The revert's own time, not the revision's, so the capture sees a new version.
TEST_F(HistoryActionsTest, RevertCopiesTheRevisionWithTheTimeOfTheRevert) {
    const std::string working = FTree.Write("w/report.txt", "today", Utc(2020, 1, 1, 0, 0, 0));
    const std::time_t before = std::time(nullptr);
    FActions.Revert(Revision("old words"), working);
    EXPECT_EQ(Content(working), "old words");
    struct stat st {};
    ASSERT_EQ(::stat(working.c_str(), &st), 0);
    // Stamps count seconds in twos, so the new time must be even. The slack of one admits rounding
    // down, as from 1001 to 1000.
    EXPECT_GE(st.st_mtime, before - 1);
    EXPECT_EQ(st.st_mtime % 2, 0);

    EXPECT_THROW(FActions.Revert(FTree.Path("w/__history/gone.txt.34B173CB"), working),
                 EInOutError);
    EXPECT_EQ(Content(working), "old words");
}

// A working copy whose version no revision name can hold is not replaced: the revert
// could not be undone.
TEST_F(HistoryActionsTest, RevertStopsWhenTheCurrentVersionCannotBeNamed) {
    // A stamp holds the year in seven bits counted from 1980, so the last is 1980 + 127 = 2107,
    // and 1975 lies before the range.
    const std::string working = FTree.Write("w/report.txt", "from 1975", Utc(1975, 3, 1, 0, 0, 0));
    try {
        FActions.Revert(Revision("old words"), working);
        ADD_FAILURE() << "reverted";
    } catch (const ECurrentNotKept& error) {
        EXPECT_EQ(error.ErrorCode(), EINVAL);
        EXPECT_NE(std::string(error.what()).find("1980 to 2107"), std::string::npos);
    }
    EXPECT_EQ(Content(working), "from 1975");
}

// A save made while the revert runs (after its keep step, before the replacement)
// is never overwritten: the revert stops and says so.
TEST_F(HistoryActionsTest, RevertStopsWhenTheFileIsSavedMeanwhile) {
    const std::string working = FTree.Write("w/report.txt", "today", Utc(2020, 1, 1, 0, 0, 0));
    const std::string deleted = FTree.Path("w/gone.txt");
    const struct {
        std::string WorkingCopy;
        const char* Saved;
    } cases[] = {{working, "saved during the revert"}, {deleted, "made during the revert"}};
    for (const auto& c : cases) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // Revert goes on. In the second case this hook is what creates the file.
        FActions.BeforeReplace = [&c] { std::ofstream(c.WorkingCopy) << c.Saved; };
        EXPECT_THROW(FActions.Revert(Revision("old words"), c.WorkingCopy), ETargetChanged);
        EXPECT_EQ(Content(c.WorkingCopy), c.Saved);
    }
    // A stopped revert leaves no half-made replacement beside the files.
    EXPECT_EQ(TTempTree::Names(FTree.Path("w")),
              (std::vector<std::string>{"__history", "gone.txt", "report.txt"}));
}

TEST_F(HistoryActionsTest, SaveAsReplacesTheChosenFile) {
    const std::string target = FTree.Write("elsewhere/copy.txt", "was here");
    FActions.SaveAs(Revision("saved words"), target);
    EXPECT_EQ(Content(target), "saved words");
    // A missing target folder is an error; SaveAs does not create it.
    EXPECT_THROW(FActions.SaveAs(Revision("x"), FTree.Path("missing/copy.txt")), EInOutError);
}

TEST_F(HistoryActionsTest, TemporaryCopiesAreListedAndDeleted) {
    const std::string revision = Revision("the revision");
    const auto opened = FActions.TemporaryCopy(revision, true);
    ASSERT_TRUE(opened);
    EXPECT_EQ(fs::path(*opened).filename(), "report.txt");
    EXPECT_EQ(Content(*opened), "the revision");
    EXPECT_TRUE(IsReadOnly(*opened));
    // The next copy replaces the read-only one.
    const auto previewed = FActions.TemporaryCopy(revision, false);
    ASSERT_TRUE(previewed);
    EXPECT_FALSE(IsReadOnly(*previewed));
    // The list has one entry per copy made, in order, even where a later copy took the place of an
    // earlier one.
    EXPECT_EQ(FActions.TempFiles(), (std::vector<std::string>{*opened, *previewed}));

    FActions.DeleteTempFiles();
    EXPECT_FALSE(fs::exists(*opened));
    EXPECT_TRUE(FActions.TempFiles().empty());
}

// A link planted under the temporary name is replaced, and what it points to keeps
// its mode and content.
TEST_F(HistoryActionsTest, PlantedLinkInTheTemporaryFolderIsNotFollowed) {
    const std::string victim = FTree.Write("victim.txt", "private");
    // With mode 0444, a chmod that followed the link to make the old copy writable would show.
    ASSERT_EQ(::chmod(victim.c_str(), 0444), 0);
    const fs::path temporary = fs::path(PrivateTempFolder()) / "report.txt";
    fs::create_symlink(victim, temporary);

    const auto copy = FActions.TemporaryCopy(Revision("the revision"), true);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Content(*copy), "the revision");
    EXPECT_FALSE(fs::is_symlink(*copy));
    EXPECT_EQ(ModeOf(victim), 0444u);
    EXPECT_EQ(Content(victim), "private");

    // The path is still listed from the copy above, so the deletion now meets a link under that
    // name.
    fs::remove(*copy);
    fs::create_symlink(victim, temporary);
    FActions.DeleteTempFiles();
    EXPECT_EQ(ModeOf(victim), 0444u);
    EXPECT_TRUE(fs::exists(victim));
}

// Without a usable private folder there is no copy and nothing is listed.
TEST_F(HistoryActionsTest, NoTemporaryFolderGivesNoCopy) {
    // A plain file where a folder is needed makes the runtime folder unusable.
    const std::string planted = FTree.Write("not-a-folder", "x");
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the pointer from getenv.
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", planted.c_str(), 1);
    const auto copy = FActions.TemporaryCopy(Revision("x"), true);
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    EXPECT_FALSE(copy);
    EXPECT_TRUE(FActions.TempFiles().empty());
}

} // namespace
} // namespace tarnel
