#include "history/FolderTimeline.h"
#include "history/FolderRestore.h"
#include "platform/FileHandle.h"
#include "revstore/Journal.h"
#include "revstore/Stamp.h"
#include "revstore/StampClock.h"
#include "tests/TempTree.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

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
        const std::size_t slash = file.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
        const std::string name = file.substr(folder.size());
        FTree.Write(folder + "__history/" + RevisionName(name, *TStampClock().Stamp(time)), content,
                    time);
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
    auto undone = Contents();
    EXPECT_EQ(undone.erase("d.txt"), 1U); // gone at a moment nobody knows: it stays back
    EXPECT_EQ(undone, before);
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

} // namespace
} // namespace tarnel
