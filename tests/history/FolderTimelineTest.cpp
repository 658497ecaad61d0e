#include "history/FolderTimeline.h"
#include "capture/Processor.h"
#include "history/DeletedFiles.h"
#include "history/FolderRestore.h"
#include "history/HistoryLoad.h"
#include "platform/FileHandle.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/Journal.h"
#include "revstore/RevisionWriter.h"
#include "revstore/Stamp.h"
#include "revstore/StampClock.h"
#include "tests/HistoryFixture.h"
#include "tests/TempTree.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace tarnel {
namespace {

using test::TTempTree;
using test::Utc;
using TState = TFolderTimeline::TState;

// 2026-12-16 at the hour and minute, local time (the tests run in UTC).
std::time_t On16(int hour, int minute) {
    return Utc(2026, 12, 16, hour, minute, 0);
}
TMoment At16(int hour, int minute) {
    return MomentOf({2026, 12, 16, hour, minute, 0});
}

// A history with every kind of life a file has: changed and captured, changed since
// its last revision, deleted as the watch saw, gone unseen before the journal, added,
// renamed, and deleted then made anew.
class FolderTimelineTest : public ::testing::Test {
protected:
    FolderTimelineTest() {
        Revision("a.txt", "a1", On16(10, 0));
        Revision("a.txt", "a2", On16(11, 0));
        FTree.Write("a.txt", "a2", On16(11, 0));
        Revision("b.txt", "b1", On16(10, 0));
        FTree.Write("b.txt", "b2", On16(12, 0));
        Revision("c.txt", "c1", On16(10, 0));
        Journal("", {TJournalRecord::TKind::Gone, On16(11, 30), true, "c.txt", ""});
        Revision("d.txt", "d1", On16(10, 0));
        FTree.Write("e.txt", "e", On16(11, 15));
        Revision("old.txt", "o", On16(10, 0));
        Journal("", {TJournalRecord::TKind::Moved, On16(11, 45), true, "old.txt", "sub/new.txt"});
        Revision("sub/new.txt", "o", On16(10, 0));
        FTree.Write("sub/new.txt", "o", On16(10, 0));
        Revision("sub/f.txt", "f1", On16(10, 0));
        Journal("sub", {TJournalRecord::TKind::Gone, On16(10, 30), true, "f.txt", ""});
        Revision("sub/f.txt", "f2", On16(11, 10));
        FTree.Write("sub/f.txt", "f2", On16(11, 10));
    }
    void Revision(const std::string& file, const std::string& content, std::time_t time) {
        test::WriteRevision(FTree, file, content, time);
    }
    void Journal(const std::string& folder, const TJournalRecord& record) {
        const TFileHandle history =
            OpenFolder(FTree.Folder(folder.empty() ? "__history" : folder + "/__history"));
        AppendJournal(history.Get(), {record});
    }
    // Each file at the moment: its content then ("" for one added since), its state,
    // and "?" where it went at an unknown moment.
    std::map<std::string, std::string> TreeAt(const TFolderTimeline& timeline, TMoment moment) {
        std::map<std::string, std::string> tree;
        const char* states[] = {"unchanged", "changed", "deleted", "added"};
        for (const TFolderTimeline::TAt& at : timeline.At(moment))
            tree[at.File->Path] =
                (at.Version ? TTempTree::Read(timeline.PathOf(*at.File, *at.Version)) : "") + " " +
                states[static_cast<int>(at.State)] + (at.Uncertain ? "?" : "");
        return tree;
    }
    std::map<std::string, std::string> Contents() const {
        std::map<std::string, std::string> contents;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(FTree.Root()))
            if (entry.is_regular_file() &&
                entry.path().string().find("__history") == std::string::npos)
                contents[entry.path().lexically_relative(FTree.Root())] =
                    TTempTree::Read(entry.path());
        return contents;
    }

    const test::TTimeZone FZone{"UTC"};
    TTempTree FTree;
};

TEST_F(FolderTimelineTest, EachMomentHasItsTreeAndItsStateSince) {
    const TFolderTimeline timeline(FTree.Root());
    using TTree = std::map<std::string, std::string>;
    const std::vector<std::pair<TMoment, TTree>> cases{
        {At16(9, 59),
         {{"a.txt", " added"},
          {"b.txt", " added"},
          {"e.txt", " added"},
          {"sub/f.txt", " added"},
          {"sub/new.txt", " added"}}},
        {At16(10, 0),
         {{"a.txt", "a1 changed"},
          {"b.txt", "b1 changed"},
          {"c.txt", "c1 deleted"},
          {"d.txt", "d1 deleted?"},
          {"e.txt", " added"},
          {"old.txt", "o deleted"},
          {"sub/f.txt", "f1 changed"},
          {"sub/new.txt", " added"}}},
        {At16(10, 45),
         {{"a.txt", "a1 changed"},
          {"b.txt", "b1 changed"},
          {"c.txt", "c1 deleted"},
          {"d.txt", "d1 deleted?"},
          {"e.txt", " added"},
          {"old.txt", "o deleted"},
          {"sub/f.txt", " added"},
          {"sub/new.txt", " added"}}},
        {At16(11, 20),
         {{"a.txt", "a2 unchanged"},
          {"b.txt", "b1 changed"},
          {"c.txt", "c1 deleted"},
          {"d.txt", "d1 deleted?"},
          {"e.txt", "e unchanged"},
          {"old.txt", "o deleted"},
          {"sub/f.txt", "f2 unchanged"},
          {"sub/new.txt", " added"}}},
        {At16(12, 0),
         {{"a.txt", "a2 unchanged"},
          {"b.txt", "b2 unchanged"},
          {"d.txt", "d1 deleted?"},
          {"e.txt", "e unchanged"},
          {"sub/f.txt", "f2 unchanged"},
          {"sub/new.txt", "o unchanged"}}},
    };
    for (const auto& [moment, tree] : cases) {
        SCOPED_TRACE(moment);
        EXPECT_EQ(TreeAt(timeline, moment), tree);
    }
    std::map<std::string, TState> changes;
    for (const TFolderTimeline::TChange& change : timeline.Changes(At16(10, 0), At16(12, 0)))
        changes[change.File->Path] = change.State;
    EXPECT_EQ(changes, (std::map<std::string, TState>{{"a.txt", TState::Changed},
                                                      {"b.txt", TState::Changed},
                                                      {"c.txt", TState::Deleted},
                                                      {"e.txt", TState::Added},
                                                      {"old.txt", TState::Deleted},
                                                      {"sub/f.txt", TState::Changed},
                                                      {"sub/new.txt", TState::Added}}));
}

// A file saved every second keeps each content under a name of its own step, so every
// second of the folder shows what the file held then, however many saves came before;
// a step's contents are listed in the order written, with their real seconds. After
// A, B, C, B within one step the file holds B: unchanged, and B is the newest revision.
TEST(FolderTimelineNamesTest, SavesEverySecondShowAtTheirOwnMoments) {
    const test::TTimeZone zone{"UTC"};
    TTempTree tree;
    const std::string file = tree.Path("log.txt");
    const std::time_t start = Utc(2026, 12, 16, 10, 0, 0);
    const auto save = [&](const std::string& content, std::time_t second, long nanoseconds) {
        tree.Write("log.txt", content);
        const struct timespec times[2] = {{0, UTIME_OMIT}, {second, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        SaveRevision(file);
    };
    constexpr int KSaves = 20;
    for (int i = 0; i < KSaves; ++i)
        save("line " + std::to_string(i), start + i, 0);
    const std::time_t step = start + 40;
    for (const char* content : {"A", "B", "C", "B"})
        save(content, step, static_cast<long>(std::string_view(content)[0]) * 1000);

    for (const std::string& name : TTempTree::Names(tree.Path("__history"))) {
        const std::optional<TRevisionStamp> stamp =
            DecodeRevisionStamp(SplitRevisionName(name).second);
        ASSERT_TRUE(stamp) << name;
        struct stat st {};
        ASSERT_EQ(::stat(tree.Path("__history/" + name).c_str(), &st), 0);
        EXPECT_EQ(MomentOf(stamp->Time), LocalMoment(st.st_mtime) / 2 * 2) << name;
    }
    const TFolderTimeline timeline(tree.Path());
    const TFolderTimeline::TFile& log = timeline.Files().front();
    for (int i = 0; i < KSaves; ++i) {
        const TFolderTimeline::TVersion* version = timeline.VersionAt(log, LocalMoment(start + i));
        ASSERT_NE(version, nullptr) << i;
        EXPECT_EQ(TTempTree::Read(timeline.PathOf(log, *version)), "line " + std::to_string(i));
    }
    const std::vector<TFolderTimeline::TAt> now = timeline.At(LocalMoment(step + 60));
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now.front().State, TState::Unchanged);
    const TFolderTimeline::TAt then = timeline.At(LocalMoment(step)).front();
    EXPECT_EQ(TTempTree::Read(timeline.PathOf(log, *then.Version)), "B");
    EXPECT_EQ(then.State, TState::Unchanged);

    THistory history;
    ASSERT_EQ(ReadHistory(file, TDateTimeText(QLocale::c()), history), THistoryStatus::Loaded);
    ASSERT_EQ(history.Entries.size(), KSaves + 4 + 1u);
    std::vector<std::string> newestFirst;
    for (std::size_t i = 1; i < 6; ++i)
        newestFirst.push_back(
            TTempTree::Read(history.RevisionPaths[history.Entries[i].DataNumber]));
    EXPECT_EQ(newestFirst, (std::vector<std::string>{"B", "C", "B", "A", "line 19"}));
    EXPECT_EQ(history.Entries[5].Time, (TStampTime{2026, 12, 16, 10, 0, 19}));
    EXPECT_EQ(history.Entries[6].Time, (TStampTime{2026, 12, 16, 10, 0, 18}));
}

// A file emptied and kept so was empty from then on: the tree at a later moment holds
// it empty, and a restore writes it so.
TEST(FolderTimelineNamesTest, AnEmptiedFileWasEmpty) {
    const test::TTimeZone zone{"UTC"};
    TTempTree tree;
    const std::time_t then = Utc(2026, 12, 16, 10, 0, 0);
    const std::string file = tree.Write("notes.txt", "full", then);
    SaveRevision(file);
    tree.Write("notes.txt", "", then + 60);
    SaveRevision(file);
    const TFolderTimeline timeline(tree.Path());
    const auto at = timeline.At(LocalMoment(then + 90));
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(TTempTree::Read(timeline.PathOf(*at.front().File, *at.front().Version)), "");
    RestoreTo(timeline, LocalMoment(then + 90), tree.Path("then"));
    EXPECT_EQ(TTempTree::Read(tree.Path("then/notes.txt")), "");
    RestoreTo(timeline, LocalMoment(then + 30), tree.Path("before"));
    EXPECT_EQ(TTempTree::Read(tree.Path("before/notes.txt")), "full");
}

// A rename that only a walk saw (made while nothing watched) is journaled with its new
// name: the new name counts from then on, not from its file's older time, and the old
// one is no deleted file.
TEST(FolderTimelineNamesTest, AMoveSeenOnlyByAWalkCountsFromTheWalk) {
    const test::TTimeZone zone{"UTC"};
    TTempTree tree;
    const std::time_t then = Utc(2026, 12, 16, 10, 0, 0);
    tree.Write("draft.md", "the text", then);
    TProcessor().ProcessFolder(tree.Path());
    std::filesystem::rename(tree.Path("draft.md"), tree.Path("final.md"));
    TProcessor().ProcessFolder(tree.Path());
    const TFileHandle history = OpenFolder(tree.Path("__history"));
    const std::vector<TJournalRecord> journal = ReadJournal(history.Get());
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal.front().Kind, TJournalRecord::TKind::Moved);
    EXPECT_EQ(journal.front().NewName, "final.md");

    const TFolderTimeline timeline(tree.Path());
    std::map<std::string, TState> before;
    for (const TFolderTimeline::TAt& at : timeline.At(LocalMoment(then + 60)))
        before[at.File->Path] = at.State;
    EXPECT_EQ(before, (std::map<std::string, TState>{{"draft.md", TState::Deleted},
                                                     {"final.md", TState::Added}}));
    std::map<std::string, TState> changes;
    for (const TFolderTimeline::TChange& change :
         timeline.Changes(LocalMoment(then + 60), LocalMoment(std::time(nullptr) + 60)))
        changes[change.File->Path] = change.State;
    EXPECT_EQ(changes, (std::map<std::string, TState>{{"draft.md", TState::Deleted},
                                                      {"final.md", TState::Added}}));
    EXPECT_TRUE(FindDeletedFiles(tree.Path()).empty());
}

// Names that differ in letter case are two files, each with its own history: the tree
// at a moment holds both with their own bytes, and a restore writes both.
TEST(FolderTimelineNamesTest, LetterCaseMakesAnotherFile) {
    const test::TTimeZone zone{"UTC"};
    TTempTree tree;
    const std::time_t then = Utc(2026, 12, 16, 10, 0, 0);
    test::WriteRevision(tree, "Notes.txt", "capital, longer", then);
    test::WriteRevision(tree, "notes.txt", "small", then + 10);
    tree.Write("Notes.txt", "capital now", then + 100);
    tree.Write("notes.txt", "small now", then + 100);
    const TFolderTimeline timeline(tree.Path());
    std::map<std::string, std::string> at;
    for (const TFolderTimeline::TAt& file : timeline.At(LocalMoment(then + 20)))
        at[file.File->Path] = TTempTree::Read(timeline.PathOf(*file.File, *file.Version));
    EXPECT_EQ(at, (std::map<std::string, std::string>{{"Notes.txt", "capital, longer"},
                                                      {"notes.txt", "small"}}));
    const std::string target = tree.Path("then");
    RestoreTo(timeline, LocalMoment(then + 20), target);
    EXPECT_EQ(TTempTree::Read(target + "/Notes.txt"), "capital, longer");
    EXPECT_EQ(TTempTree::Read(target + "/notes.txt"), "small");
}

// The moment a restore prints undoes it exactly, whatever second things fall in: a
// capture that sees a brought-back file in the restore's own second has nothing to add
// to what the restore journaled.
TEST_F(FolderTimelineTest, UndoGivesBackTheTreeBeforeTheRestore) {
    const auto before = Contents();
    const TMoment undo =
        RestoreInPlace(TFolderTimeline(FTree.Root()),
                       PlanRestore(TFolderTimeline(FTree.Root()), At16(10, 0)), true);
    ASSERT_NE(Contents(), before);
    TProcessor().ProcessFolder(FTree.Path()); // the watch's capture, at once
    const TFolderTimeline restored(FTree.Root());
    RestoreInPlace(restored, PlanRestore(restored, undo), true);
    EXPECT_EQ(Contents(), before);
}

// Removing the files added since a moment removes only the content it kept: a save
// that comes between stays, and the restore says so.
TEST_F(FolderTimelineTest, RemovingAddedFilesKeepsASaveMadeMeanwhile) {
    const TFolderTimeline timeline(FTree.Root());
    const TRestorePlan plan = PlanRestore(timeline, At16(11, 0));
    ASSERT_FALSE(plan.Added.empty());
    const std::string saved = FTree.Path("e.txt");
    TRestoreSeams::BeforeRemovingAdded = [&](const std::string& path) {
        if (FileNameOf(path) == "e.txt")
            FTree.Write("e.txt", "saved while the restore ran");
    };
    std::vector<std::string> stayed;
    RestoreInPlace(timeline, plan, true, {}, &stayed);
    TRestoreSeams::BeforeRemovingAdded = nullptr;
    EXPECT_EQ(stayed, std::vector<std::string>{saved});
    EXPECT_EQ(TTempTree::Read(saved), "saved while the restore ran");
    for (const std::string& name : TTempTree::Names(FTree.Path("__history")))
        EXPECT_FALSE(name.starts_with(".tarnel-") && name.ends_with(".tmp")) << name;
}

// A folder swapped for a link after the plan was made leads the restore nowhere: it
// fails naming that folder, and writes nothing where the link points.
TEST_F(FolderTimelineTest, RestoreFollowsNoLinkSwappedInForAFolder) {
    const TFolderTimeline timeline(FTree.Root());
    const TRestorePlan plan = PlanRestore(timeline, At16(10, 0));
    TTempTree elsewhere;
    elsewhere.Write("f.txt", "not the tree's");
    std::filesystem::rename(FTree.Path("sub"), FTree.Path("sub-moved"));
    ASSERT_EQ(::symlink(elsewhere.Path().c_str(), FTree.Path("sub").c_str()), 0);
    try {
        RestoreInPlace(timeline, plan, true);
        ADD_FAILURE() << "restored through a link";
    } catch (const EInOutError& error) {
        EXPECT_NE(std::string(error.what()).find(FTree.Path("sub")), std::string::npos)
            << error.what();
        EXPECT_EQ(std::string(error.what()).find("/proc/"), std::string::npos) << error.what();
    }
    EXPECT_EQ(TTempTree::Names(elsewhere.Path()), std::vector<std::string>{"f.txt"});
    EXPECT_EQ(TTempTree::Read(elsewhere.Path("f.txt")), "not the tree's");
}

// A restore puts back and brings back, keeping what it replaces first; restoring to
// the moment it returns undoes it; running it again changes nothing more.
TEST_F(FolderTimelineTest, RestoreInPlaceIsUndoneByTheMomentBefore) {
    const auto before = Contents();
    std::map<std::string, std::string> expected{
        {"a.txt", "a1"}, {"b.txt", "b1"},  {"c.txt", "c1"},     {"d.txt", "d1"},
        {"e.txt", "e"},  {"old.txt", "o"}, {"sub/f.txt", "f1"}, {"sub/new.txt", "o"}};
    TMoment undo = 0;
    {
        const TFolderTimeline timeline(FTree.Root());
        const TRestorePlan plan = PlanRestore(timeline, At16(10, 0));
        EXPECT_EQ(plan.PutBack.size(), 3U);
        EXPECT_EQ(plan.BringBack.size(), 3U);
        EXPECT_EQ(plan.Added.size(), 2U);
        undo = RestoreInPlace(timeline, plan, false);
    }
    EXPECT_EQ(Contents(), expected);
    EXPECT_TRUE(PlanRestore(TFolderTimeline(FTree.Root()), At16(10, 0)).PutBack.empty());
    // What the restore replaced is gone from the folders once it is done, none left
    // waiting under a temporary name.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FTree.Root()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tarnel-") &&
                     entry.path().extension() == ".tmp")
            << entry.path();

    const TFolderTimeline again(FTree.Root());
    RestoreInPlace(again, PlanRestore(again, undo), true);
    // Gone at a moment nobody knows, d.txt was brought back: the undo takes it away again.
    EXPECT_EQ(Contents(), before);
}

TEST_F(FolderTimelineTest, RestoreToAnotherFolderWritesTheTreeAsItWas) {
    const TFolderTimeline timeline(FTree.Root());
    const std::string target = FTree.Path("../copy-" + std::to_string(::getpid()));
    RestoreTo(timeline, At16(11, 20), target);
    std::map<std::string, std::string> copied;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(target))
        if (entry.is_regular_file())
            copied[entry.path().lexically_relative(target)] = TTempTree::Read(entry.path());
    std::filesystem::remove_all(target);
    EXPECT_EQ(copied, (std::map<std::string, std::string>{{"a.txt", "a2"},
                                                          {"b.txt", "b1"},
                                                          {"c.txt", "c1"},
                                                          {"d.txt", "d1"},
                                                          {"e.txt", "e"},
                                                          {"old.txt", "o"},
                                                          {"sub/f.txt", "f2"}}));
}

// A history made by 30 moments of writes, deletions, renames and files made again (one
// change a moment, as the watch sees them), checked file by file at every moment,
// between moments, and by restores.
TEST(FolderTimelineSimulationTest, ThirtyMomentsFileByFile) {
    const test::TTimeZone zone("UTC");
    TTempTree tree;
    using TTree = std::map<std::string, std::string>;
    const std::time_t start = On16(10, 0);
    const std::vector<TTree> expected = test::SimulateHistory(tree, 30, start).Trees;

    const TFolderTimeline timeline(tree.Root());
    const auto treeAt = [&](TMoment moment) {
        TTree then;
        for (const TFolderTimeline::TAt& at : timeline.At(moment, true))
            if (at.Version != nullptr)
                then[at.File->Path] = TTempTree::Read(timeline.PathOf(*at.File, *at.Version));
        return then;
    };
    for (int step = 0; step < 30; ++step) {
        SCOPED_TRACE(step);
        const TMoment moment = LocalMoment(start + step * 60);
        EXPECT_EQ(treeAt(moment), expected[static_cast<std::size_t>(step)]);
        EXPECT_EQ(treeAt(moment + 59), expected[static_cast<std::size_t>(step)]);
    }
    for (const auto& [since, until] : {std::pair{0, 29}, {3, 9}, {10, 20}, {28, 29}}) {
        SCOPED_TRACE(std::to_string(since) + " to " + std::to_string(until));
        const TTree& before = expected[static_cast<std::size_t>(since)];
        const TTree& after = expected[static_cast<std::size_t>(until)];
        std::map<std::string, TState> changes, want;
        for (const auto& change :
             timeline.Changes(LocalMoment(start + since * 60), LocalMoment(start + until * 60)))
            changes[change.File->Path] = change.State;
        for (const auto& [path, content] : before)
            if (!after.contains(path))
                want[path] = TState::Deleted;
            else if (after.at(path) != content)
                want[path] = TState::Changed;
        for (const auto& [path, content] : after)
            if (!before.contains(path))
                want[path] = TState::Added;
        EXPECT_EQ(changes, want);
    }
    // Each restore on a copy of the whole tree, times and all.
    for (const int step : {4, 15, 27}) {
        SCOPED_TRACE(step);
        TTempTree copy;
        std::filesystem::copy(tree.Root(), copy.Path("w"),
                              std::filesystem::copy_options::recursive);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Root()))
            if (entry.is_regular_file()) {
                struct stat st {};
                ::stat(entry.path().c_str(), &st);
                TTempTree::SetMTime(
                    copy.Path("w/" + entry.path().lexically_relative(tree.Root()).string()),
                    st.st_mtime);
            }
        const TFolderTimeline copied(copy.Path("w"));
        RestoreInPlace(copied, PlanRestore(copied, LocalMoment(start + step * 60)), true);
        TTree restored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(copy.Path("w")))
            if (entry.is_regular_file() &&
                entry.path().string().find("__history") == std::string::npos)
                restored[entry.path().lexically_relative(copy.Path("w"))] =
                    TTempTree::Read(entry.path());
        EXPECT_EQ(restored, expected[static_cast<std::size_t>(step)]);
    }
}

// A restore that runs out of space stops with the error, every file whole (as it was
// or as it is put back); with space again, running it again finishes it.
TEST(FolderRestoreDiskTest, FullDiskLeavesWholeFilesAndARerunFinishes) {
    const test::TTimeZone zone("UTC");
    TTempTree tree;
    const test::TMount disk = test::TMount::SmallDisk(tree.Path("disk"), 1024);
    if (!disk.Ok())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    constexpr int KFiles = 10;
    const auto old = [](int i) { return std::string(20000 + i, 'o'); };
    const auto now = [](int i) { return std::string(20000 + i, 'n'); };
    for (int i = 0; i < KFiles; ++i) {
        const std::string file = "disk/w/f" + std::to_string(i);
        test::WriteRevision(tree, file, old(i), On16(10, 0));
        test::WriteRevision(tree, file, now(i), On16(11, 0));
        tree.Write(file, now(i), On16(11, 0));
    }
    // Room for no copy: each one the restore makes needs a file's size until the old
    // content it replaces is freed.
    const std::string ballast = tree.Path("disk/ballast");
    const struct statvfs space = [&] {
        struct statvfs st {};
        ::statvfs(tree.Path("disk").c_str(), &st);
        return st;
    }();
    tree.Write("disk/ballast", std::string(space.f_bavail * space.f_frsize - 8 * 1024, 'b'));
    {
        const TFolderTimeline timeline(tree.Path("disk/w"));
        EXPECT_THROW(RestoreInPlace(timeline, PlanRestore(timeline, At16(10, 30)), false),
                     EInOutError);
    }
    int putBack = 0;
    for (int i = 0; i < KFiles; ++i) {
        const std::string content = TTempTree::Read(tree.Path("disk/w/f" + std::to_string(i)));
        EXPECT_TRUE(content == old(i) || content == now(i)) << i;
        putBack += content == old(i);
    }
    EXPECT_LT(putBack, KFiles);
    EXPECT_EQ(TTempTree::Names(tree.Path("disk/w")).size(), KFiles + 1U); // no stray file
    std::filesystem::remove(ballast);
    const TFolderTimeline again(tree.Path("disk/w"));
    RestoreInPlace(again, PlanRestore(again, At16(10, 30)), false);
    for (int i = 0; i < KFiles; ++i)
        EXPECT_EQ(TTempTree::Read(tree.Path("disk/w/f" + std::to_string(i))), old(i)) << i;
}

} // namespace
} // namespace tarnel
