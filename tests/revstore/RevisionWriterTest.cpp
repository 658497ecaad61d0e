#include "revstore/RevisionWriter.h"
#include "platform/FileHandle.h"
#include "platform/IOError.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tarnel {
namespace {

namespace fs = std::filesystem;
using test::TTempTree;

constexpr std::time_t KMay2006 = 1'147'876'222; // 2006-05-17 14:30:22 UTC

// The names in a history folder: revisions, and the hidden temporary copies apart.
struct TNames {
    std::vector<std::string> Revisions, Temporaries;
};
TNames NamesIn(const std::string& folder) {
    TNames names;
    for (const std::string& name : TTempTree::Names(folder))
        (name.front() == '.' ? names.Temporaries : names.Revisions).push_back(name);
    return names;
}

class RevisionWriterTest : public ::testing::Test {
protected:
    // Saves every file of the tree's root with one writer.
    void SaveAll(TRevisionWriter& writer, int count) {
        const TFileHandle dir = OpenFolder(FTree.Path());
        TRevisionWriter::THistorySlot history;
        for (int i = 0; i < count; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            struct stat st {};
            ASSERT_EQ(::fstatat(dir.Get(), name.c_str(), &st, 0), 0);
            writer.Save(dir.Get(), history, name.c_str(), st);
        }
        writer.Finish();
    }
    void MakeFiles(int count) {
        for (int i = 0; i < count; ++i)
            FTree.Write("f" + std::to_string(i) + ".txt", "content " + std::to_string(i), KMay2006);
    }

    const test::TTimeZone FZone{"UTC"};
    TTempTree FTree;
};

// Every copy reaches the disk before any revision name does: at each batch's flush
// the earlier batches are named and none of its own copies is.
TEST_F(RevisionWriterTest, DataIsFlushedBeforeAnyNameAppears) {
    const int count = 300;
    MakeFiles(count);
    TRevisionWriter writer;
    writer.SetBatchFiles(100);
    std::vector<std::size_t> namedAtFlush;
    writer.SyncDisk = [&](int fd) {
        namedAtFlush.push_back(NamesIn(FTree.Path("__history")).Revisions.size());
        return ::syncfs(fd);
    };
    SaveAll(writer, count);
    EXPECT_EQ(namedAtFlush, (std::vector<std::size_t>{0, 100, 200}));
    const TNames after = NamesIn(FTree.Path("__history"));
    EXPECT_EQ(after.Revisions.size(), static_cast<std::size_t>(count));
    EXPECT_TRUE(after.Temporaries.empty());
}

// A run killed at the flush leaves no revision name, and its copies go with it: an
// unnamed copy with the process, a named one (where a file system has no unnamed
// files) at the next run that opens the folder.
TEST_F(RevisionWriterTest, KilledBeforeTheFlushLeavesNothing) {
    MakeFiles(5);
    for (const bool named : {false, true}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TRevisionWriter writer;
            if (named)
                writer.Copier().UseNamedTemporaries();
            writer.SyncDisk = [](int) -> int { ::_exit(0); };
            SaveAll(writer, 5);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const TNames left = NamesIn(FTree.Path("__history"));
        EXPECT_TRUE(left.Revisions.empty()) << named;
        EXPECT_EQ(left.Temporaries.size(), named ? 5u : 0u);
    }
    TRevisionWriter next;
    next.SetCleanLeftovers(true);
    SaveAll(next, 5);
    const TNames after = NamesIn(FTree.Path("__history"));
    EXPECT_EQ(after.Revisions.size(), 5u);
    EXPECT_TRUE(after.Temporaries.empty());
}

// Where the flush fails nothing is named, the copies go, and the run says so.
TEST_F(RevisionWriterTest, FailedFlushNamesNothing) {
    MakeFiles(3);
    TRevisionWriter writer;
    writer.SyncDisk = [](int) { return -1; };
    EXPECT_THROW(SaveAll(writer, 3), EInOutError);
    const TNames left = NamesIn(FTree.Path("__history"));
    EXPECT_TRUE(left.Revisions.empty());
    EXPECT_TRUE(left.Temporaries.empty());
}

// Saves within one stamp step (two seconds) each keep their bytes under a name of that
// step: "~1", "~2"... after the stamp, never a later stamp. A content is there only
// when the newest of the step holds it: A, B, C, A keeps A again. Two writers that
// chose the same name before either placed its copy keep both, in the order placed.
TEST_F(RevisionWriterTest, SavesWithinOneStampStepStayInTheirStep) {
    const TFileHandle dir = OpenFolder(FTree.Path());
    const std::string file = FTree.Path("f.txt");
    const auto save = [&](TRevisionWriter& writer, const std::string& content, long nanoseconds) {
        FTree.Write("f.txt", content);
        const struct timespec times[2] = {{0, UTIME_OMIT}, {KMay2006 - 1, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        TRevisionWriter::THistorySlot history;
        writer.Save(dir.Get(), history, "f.txt", st);
    };
    const struct {
        const char* Content;
        long Nanoseconds;
        const char* Revision; // the one that holds the content afterwards
    } saves[] = {
        {"save 1", 0, "f.txt.34B173CA"},
        {"save 2", 300'000'000, "f.txt.34B173CA~1"},
        {"save 3", 600'000'000, "f.txt.34B173CA~2"},
        {"save 1", 0, "f.txt.34B173CA~3"},           // back to an older content
        {"save 2", 900'000'000, "f.txt.34B173CA~4"}, // and to another
        {"save 2", 900'000'000, "f.txt.34B173CA~4"}, // unchanged: nothing new
    };
    for (const auto& s : saves) {
        TRevisionWriter writer;
        save(writer, s.Content, s.Nanoseconds);
        writer.Finish();
        EXPECT_EQ(TTempTree::Read(FTree.Path("__history/") + s.Revision), s.Content);
    }
    EXPECT_EQ(NamesIn(FTree.Path("__history")).Revisions.size(), 5U);

    TRevisionWriter first, second;
    save(first, "copied first, placed last", 100);
    save(second, "copied last, placed first", 200);
    second.Finish();
    first.Finish();
    EXPECT_EQ(TTempTree::Read(FTree.Path("__history/f.txt.34B173CA~5")),
              "copied last, placed first");
    EXPECT_EQ(TTempTree::Read(FTree.Path("__history/f.txt.34B173CA~6")),
              "copied first, placed last");
    EXPECT_TRUE(NamesIn(FTree.Path("__history")).Temporaries.empty());
}

// Temporary copies another machine's run (or an older version) may still be writing
// go once they were made a day ago (by their status change time); this machine's go
// as soon as their process has ended, never while it runs.
TEST_F(RevisionWriterTest, LeftoversGoWhenTheirRunHasEnded) {
    MakeFiles(1);
    const std::string unknown = FTree.Write("__history/.tarnel-000000000001.tmp", "x", KMay2006);
    const std::string foreign =
        FTree.Write("__history/.tarnel-00000000-1-000000000002.tmp", "x", KMay2006);
    // A copy of this machine's that a running process is writing: this one.
    std::string running;
    {
        TFileCopier copier;
        copier.UseNamedTemporaries();
        const TFileHandle dir = OpenFolder(FTree.Path());
        struct stat st {};
        ASSERT_EQ(::fstatat(dir.Get(), "f0.txt", &st, 0), 0);
        TFileCopier::TUnnamedCopy copy;
        ASSERT_EQ(copier.CopyToUnnamed(dir.Get(), "f0.txt", st, dir.Get(), copy),
                  TCopyResult::Copied);
        ASSERT_FALSE(copy.File);
        running = FTree.Path("__history/" + copy.Temporary);
        fs::rename(FTree.Path(copy.Temporary), running);
    }
    for (const int days : {0, 2}) {
        TRevisionWriter writer;
        writer.SetCleanLeftovers(true);
        writer.Now = [days] { return std::time(nullptr) + days * 86400; };
        SaveAll(writer, 1);
        EXPECT_EQ(fs::exists(unknown), days == 0) << days;
        EXPECT_EQ(fs::exists(foreign), days == 0) << days;
        EXPECT_EQ(fs::exists(running), days == 0) << days;
    }
}

// A tree being removed (rm -r) while it is captured is left to go: a file gone since
// its status was read makes no history folder, and a history folder removed before
// its copies were named is no failure to report.
TEST_F(RevisionWriterTest, ATreeBeingRemovedIsLeftToGo) {
    MakeFiles(2);
    const TFileHandle dir = OpenFolder(FTree.Path());
    struct stat gone {
    }, kept{};
    ASSERT_EQ(::fstatat(dir.Get(), "f0.txt", &gone, 0), 0);
    ASSERT_EQ(::fstatat(dir.Get(), "f1.txt", &kept, 0), 0);
    ASSERT_EQ(::unlink(FTree.Path("f0.txt").c_str()), 0);
    {
        TRevisionWriter writer;
        TRevisionWriter::THistorySlot history;
        EXPECT_EQ(writer.Save(dir.Get(), history, "f0.txt", gone),
                  TRevisionWriter::TSaveResult::Failed);
        EXPECT_NO_THROW(writer.Finish());
        EXPECT_FALSE(fs::exists(FTree.Path("__history")));
    }
    TRevisionWriter writer;
    writer.SyncDisk = [&](int fd) {
        EXPECT_EQ(::rmdir(FTree.Path("__history").c_str()), 0) << std::strerror(errno);
        return ::syncfs(fd);
    };
    TRevisionWriter::THistorySlot history;
    history.Where = FTree.Path();
    EXPECT_EQ(writer.Save(dir.Get(), history, "f1.txt", kept), TRevisionWriter::TSaveResult::Saved);
    EXPECT_NO_THROW(writer.Finish());
    EXPECT_TRUE(writer.FailedFolders().empty());
    EXPECT_FALSE(fs::exists(FTree.Path("__history")));
}

// What rm -r does between a copy and its naming, and what the writer leaves: nothing
// new in a folder being removed, so that rm's last step succeeds, but the last content
// of a file removed alone is kept.
TEST_F(RevisionWriterTest, AFolderBeingRemovedGetsNothingNew) {
    struct TCase {
        const char* Name;
        bool HadHistory;   // f0 had a revision before
        bool EmptyHistory; // rm empties the history folder meanwhile
        bool RemoveFile;   // and removes f1
        bool HistoryAfter; // the history folder is there at the end
        bool F1Kept;       // and holds f1's revision
    };
    const TCase cases[] = {
        {"history being emptied", true, true, false, true, false},
        {"history being emptied, file gone", true, true, true, true, false},
        {"new history, file gone", false, false, true, false, false},
        {"one file removed", true, false, true, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::error_code ignored;
        fs::remove_all(FTree.Path("__history"), ignored);
        MakeFiles(2);
        if (c.HadHistory) {
            TRevisionWriter first;
            SaveAll(first, 1);
        }
        const TFileHandle dir = OpenFolder(FTree.Path());
        struct stat st {};
        ASSERT_EQ(::fstatat(dir.Get(), "f1.txt", &st, 0), 0);
        TRevisionWriter writer;
        writer.SyncDisk = [&](int fd) {
            if (c.EmptyHistory)
                for (const std::string& name : TTempTree::Names(FTree.Path("__history")))
                    fs::remove(FTree.Path("__history/" + name));
            if (c.RemoveFile)
                fs::remove(FTree.Path("f1.txt"));
            return ::syncfs(fd);
        };
        TRevisionWriter::THistorySlot history;
        history.Where = FTree.Path();
        EXPECT_EQ(writer.Save(dir.Get(), history, "f1.txt", st),
                  TRevisionWriter::TSaveResult::Saved);
        EXPECT_NO_THROW(writer.Finish());
        // A copy left unnamed leaves its folder to be looked at again.
        EXPECT_EQ(writer.FailedFolders().size(), !c.F1Kept && c.HistoryAfter ? 1U : 0U);
        ASSERT_EQ(fs::exists(FTree.Path("__history")), c.HistoryAfter);
        if (!c.HistoryAfter)
            continue;
        const TNames names = NamesIn(FTree.Path("__history"));
        EXPECT_EQ(names.Revisions.size(), (c.HadHistory && !c.EmptyHistory ? 1U : 0U) + c.F1Kept);
        EXPECT_TRUE(names.Temporaries.empty());
    }
    // A history folder listed, and gone when a file needs it, is not made anew.
    std::error_code ignored;
    fs::remove_all(FTree.Path("__history"), ignored);
    MakeFiles(2);
    const TFileHandle dir = OpenFolder(FTree.Path());
    struct stat st {};
    ASSERT_EQ(::fstatat(dir.Get(), "f1.txt", &st, 0), 0);
    TRevisionWriter writer;
    TRevisionWriter::THistorySlot history;
    history.Where = FTree.Path();
    history.Listed = true;
    EXPECT_EQ(writer.Save(dir.Get(), history, "f1.txt", st), TRevisionWriter::TSaveResult::Failed);
    EXPECT_NO_THROW(writer.Finish());
    EXPECT_EQ(writer.FailedFolders(), std::set<std::string>{FTree.Path()});
    EXPECT_FALSE(fs::exists(FTree.Path("__history")));
}
// Capturers that make one new history folder at once (two programs of one user) each
// use the folder whichever made it: losing the race to make it is no failure.
TEST_F(RevisionWriterTest, LosingTheRaceToMakeTheHistoryFolderIsNoFailure) {
    constexpr int KWriters = 8;
    for (int round = 0; round < 20; ++round) {
        const std::string folder = "r" + std::to_string(round);
        for (int i = 0; i < KWriters; ++i)
            FTree.Write(folder + "/f" + std::to_string(i) + ".txt", "x", KMay2006);
        const TFileHandle dir = OpenFolder(FTree.Path(folder));
        std::atomic<int> failed = 0;
        std::vector<std::thread> writers;
        for (int i = 0; i < KWriters; ++i)
            writers.emplace_back([&, i] {
                const std::string name = "f" + std::to_string(i) + ".txt";
                struct stat st {};
                ::fstatat(dir.Get(), name.c_str(), &st, 0);
                TRevisionWriter writer;
                TRevisionWriter::THistorySlot history;
                if (writer.Save(dir.Get(), history, name.c_str(), st) !=
                    TRevisionWriter::TSaveResult::Saved)
                    ++failed;
                try {
                    writer.Finish();
                } catch (const EInOutError&) {
                    ++failed;
                }
            });
        for (std::thread& writer : writers)
            writer.join();
        EXPECT_EQ(failed, 0) << folder;
        EXPECT_EQ(NamesIn(FTree.Path(folder + "/__history")).Revisions.size(),
                  static_cast<std::size_t>(KWriters));
    }
}

// A copy that cannot be flushed is reported with its folder, not only left out.
TEST_F(RevisionWriterTest, UnplacedCopiesAreReported) {
    MakeFiles(2);
    TRevisionWriter writer;
    writer.SyncDisk = [](int) {
        errno = EIO;
        return -1;
    };
    const TFileHandle dir = OpenFolder(FTree.Path());
    TRevisionWriter::THistorySlot history;
    history.Where = FTree.Path();
    struct stat st {};
    ASSERT_EQ(::fstatat(dir.Get(), "f0.txt", &st, 0), 0);
    writer.Save(dir.Get(), history, "f0.txt", st);
    try {
        writer.Finish();
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), EIO);
        EXPECT_NE(std::string(error.what()).find(FTree.Path()), std::string::npos);
    }
    EXPECT_EQ(writer.FailedFolders(), std::set<std::string>{FTree.Path()});
}

} // namespace
} // namespace tarnel
