// tarnel-history through the real process: exit statuses, output, and names as bytes.
#include "capture/FolderOptions.h"
#include "platform/PathText.h"
#include "platform/Settings.h"
#include "revstore/Stamp.h"
#include "tests/HistoryFixture.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnel {
namespace {

using test::TTempTree;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// What one run of the program left behind. Status is the exit status, or -1 when the process did
// not exit by itself, so a crash equals none of the statuses the tests expect.
struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

class HistoryCommandTest : public ::testing::Test {
protected:
    // Runs the program in the tree's root with its own home and, unless told, a plain
    // UTF-8 locale.
    TRun Run(const std::vector<std::string>& args,
             const std::vector<std::string>& locale = {"LC_ALL=C.UTF-8"}) {
        const pid_t child = Start(args, locale);
        int status = 0;
        ::waitpid(child, &status, 0);
        TRun run;
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.Out = TTempTree::Read(FTree.Path(".out"));
        run.Err = TTempTree::Read(FTree.Path(".err"));
        return run;
    }
    pid_t Start(const std::vector<std::string>& args,
                const std::vector<std::string>& locale = {"LC_ALL=C.UTF-8"}) {
        const std::string out = FOut.empty() ? FTree.Path(".out") : FOut;
        const std::string err = FTree.Path(".err");
        std::vector<std::string> words{TARNEL_HISTORY_PROGRAM};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment{"HOME=" + FTree.Path(), "TZ=UTC"};
        environment.insert(environment.end(), locale.begin(), locale.end());
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            const int o =
                ::open(out.c_str(), O_WRONLY | O_CREAT | (FOut.empty() ? O_TRUNC : 0), 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Nothing answers a question but what the test writes to `input`.
            const int i = ::open(FInput.empty() ? "/dev/null" : FInput.c_str(), O_RDONLY);
            if (o < 0 || e < 0 || i < 0 || ::chdir(FTree.Path().c_str()) != 0 || ::dup2(o, 1) < 0 ||
                ::dup2(e, 2) < 0 || ::dup2(i, 0) < 0)
                ::_exit(127);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        return child;
    }
    // A file with three revisions: "one" (oldest), "two", and "one" again as the
    // working copy's content; made by the capture command itself.
    std::string ThreeVersions(const std::string& name) {
        FTree.Write(name, "one\n", test::Utc(2026, 12, 10, 4, 14, 22));
        EXPECT_EQ(Run({"capture", "."}).Status, 0);
        FTree.Write(name, "one\n2\nthree\n", test::Utc(2026, 12, 11, 9, 0, 0));
        EXPECT_EQ(Run({"capture", "."}).Status, 0);
        return FTree.Write(name, "one\n", test::Utc(2026, 12, 12, 9, 0, 0));
    }

    TTempTree FTree;
    std::string FInput; // a file standard input reads, if any
    std::string FOut;   // where standard output goes, if not to a file of the tree
};

// Output that cannot be written (a full disk) fails the command with the system's
// reason, however much it wrote: nothing reports success over a cut file.
TEST_F(HistoryCommandTest, OutputThatCannotBeWrittenFails) {
    ThreeVersions("a.txt");
    FOut = "/dev/full";
    const std::vector<std::vector<std::string>> commands{{"log", "a.txt"},
                                                         {"log", "--json", "a.txt"},
                                                         {"show", "a.txt", "2"},
                                                         {"diff", "a.txt"},
                                                         {"grep", "one", "."},
                                                         {"at", ".", "2026-12-13"},
                                                         {"du", "."},
                                                         {"--help"},
                                                         {"log", "--help"}};
    for (const std::vector<std::string>& command : commands) {
        const TRun run = Run(command);
        EXPECT_EQ(run.Status, 1) << command.front() << " " << command.back();
        EXPECT_NE(run.Err.find("cannot write the output: No space left on device"),
                  std::string::npos)
            << command.front() << ": " << run.Err;
    }
}

TEST_F(HistoryCommandTest, LogListsNewestFirstAndJsonReadsBack) {
    ThreeVersions("a.txt");
    const TRun log = Run({"log", "a.txt"});
    ASSERT_EQ(log.Status, 0) << log.Err;
    EXPECT_NE(log.Out.find("1  2026-12-11 09:00:00  12   a.txt.5D8B4800\n"), std::string::npos)
        << log.Out;
    // The 4 is the size of "one\n", and "=" marks a revision whose content equals the working
    // copy's, which the JSON form gives as same_as_working_copy.
    EXPECT_NE(log.Out.find("  4 = a.txt.5D8A21CB\n"), std::string::npos) << log.Out;

    const TRun json = Run({"log", "--json", "a.txt"});
    ASSERT_EQ(json.Status, 0);
    const QJsonArray entries = QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).array();
    // The working copy is the first entry, followed by the two revisions from newest to oldest, so
    // an index here equals the position that log prints.
    ASSERT_EQ(entries.size(), 3);
    const auto at = [&](int i, const char* key) {
        return entries[i].toObject().value(QLatin1String(key));
    };
    EXPECT_TRUE(at(0, "working_copy").toBool());
    EXPECT_EQ(at(1, "time").toString(), QStringLiteral("2026-12-11T09:00:00"));
    EXPECT_EQ(at(1, "size").toInt(), 12);
    EXPECT_FALSE(at(1, "same_as_working_copy").toBool());
    EXPECT_EQ(at(2, "path").toString(), QStringLiteral("__history/a.txt.5D8A21CB"));
    EXPECT_TRUE(at(2, "same_as_working_copy").toBool());
}

// A long history is read by two threads at once; among its names are some that are no
// revisions (a folder, a link, a hidden name) and other files' revisions.
TEST_F(HistoryCommandTest, LongHistoryKeepsEachRevisionsOwnSize) {
    constexpr int KRevisions = 300;
    // Turns i into a distinct date that grows with i: 0 gives 2026-01-01, 28 gives 2026-02-01 and
    // 301 gives 2026-11-22. Days stop at 28, so the date exists in every month and PackStamp's
    // result can be dereferenced.
    const auto name = [](int i, const char* file = "b.txt") {
        return RevisionName(file, *PackStamp({2026, 1 + i / 28, 1 + i % 28, 10, 0, 0}));
    };
    FTree.Write("b.txt", std::string(7, 'x'));
    for (int i = 0; i < KRevisions; ++i) {
        // The size of revision i is i bytes, from an empty file upwards. That lets the loop below
        // work out from a listed size which name must stand beside it.
        FTree.Write("__history/" + name(i), std::string(static_cast<std::size_t>(i), 'x'));
        // The same stamps under another file's name, so a listing that matched by stamp alone
        // would take these in as well.
        FTree.Write("__history/" + name(i, "c.txt"), "c");
    }
    const std::string history = FTree.Path("__history/");
    // A folder and a link whose names look like revisions 300 and 301 of b.txt. The link points to
    // a real revision beside it, so it is left out for being a link and not for being broken.
    ASSERT_EQ(::mkdir((history + name(KRevisions)).c_str(), 0700), 0);
    ASSERT_EQ(::symlink(name(1).c_str(), (history + name(KRevisions + 1)).c_str()), 0);
    // The hidden list has one name a line and takes out revision 299. What remains is 0 to 298,
    // which is 299 revisions, and the working copy brings the entries to 300.
    FTree.Write("__history/.hidden", name(KRevisions - 1) + "\n");

    const QJsonArray entries =
        QJsonDocument::fromJson(QByteArray::fromStdString(Run({"log", "--json", "b.txt"}).Out))
            .array();
    ASSERT_EQ(entries.size(), KRevisions); // the working copy and all but the hidden one
    // Times in ISO form sort as text in the order of time, and "9999" comes after each 2026 date,
    // so the first comparison holds.
    QString previous = QStringLiteral("9999");
    for (qsizetype i = 1; i < entries.size(); ++i) {
        const QJsonObject entry = entries[i].toObject();
        const std::string path = entry.value(QLatin1String("path")).toString().toStdString();
        const int size = entry.value(QLatin1String("size")).toInt();
        // A size that ended up with another revision's entry, for example through threads mixing
        // their results, would build a different name here.
        ASSERT_EQ(path, "__history/" + name(size)) << i;
        // The working copy is seven times "x", which is the content of revision 7 and of no other.
        EXPECT_EQ(entry.value(QLatin1String("same_as_working_copy")).toBool(), size == 7) << path;
        EXPECT_LT(entry.value(QLatin1String("time")).toString(), previous) << path;
        previous = entry.value(QLatin1String("time")).toString();
    }
}

// Every form of REV names the same revision; one that names none is a user error.
TEST_F(HistoryCommandTest, RevisionFormsAndShow) {
    ThreeVersions("a.txt");
    // In turn the position, the full name, the stamp alone in lower case, the day, the minute and
    // the full ISO time.
    for (const char* rev : {"1", "a.txt.5D8B4800", "5d8b4800", "2026-12-11", "2026-12-11 09:00",
                            "2026-12-11T09:00:00"})
        EXPECT_EQ(Run({"show", "a.txt", rev}).Out, "one\n2\nthree\n") << rev;
    EXPECT_EQ(Run({"show", "a.txt"}).Out, "one\n2\nthree\n");            // the newest
    EXPECT_EQ(Run({"show", "a.txt", "2026-12"}).Out, "one\n2\nthree\n"); // newest match
    EXPECT_EQ(Run({"show", "a.txt", "2"}).Out, "one\n");
    // Position 0 is the working copy. Its text equals that of revision 2, so this line and the one
    // before expect the same output from different files.
    EXPECT_EQ(Run({"show", "a.txt", "0"}).Out, "one\n");
    // A position past the end, a month without revisions, a stamp just beside a real one, and a
    // word of no known form. The near stamp shows that a full name must match exactly and is not
    // rounded to a neighbour.
    for (const char* rev : {"3", "2025-01", "a.txt.5D8B4802", "nonsense"}) {
        const TRun bad = Run({"show", "a.txt", rev});
        EXPECT_EQ(bad.Status, 1) << rev;
        EXPECT_TRUE(bad.Out.empty());
        // One newline means one line of explanation, without a usage text after it.
        EXPECT_EQ(std::count(bad.Err.begin(), bad.Err.end(), '\n'), 1) << bad.Err;
    }
}

// Every form log writes a moment in is read back as a REV; a file without revisions
// is an error, and a deleted one's row has the time it was last seen.
TEST_F(HistoryCommandTest, EveryMomentLogWritesIsAREV) {
    ThreeVersions("a.txt");
    for (const char* form : {"iso", "local", "relative"}) {
        const TRun log = Run({"log", std::string("--date=") + form, "a.txt"});
        ASSERT_EQ(log.Status, 0) << form << log.Err;
        // The line of revision 1: position, moment, size, name.
        const std::size_t start = log.Out.find("\n1  ") + 4;
        const std::string moment = log.Out.substr(start, log.Out.find("  12 ", start) - start);
        EXPECT_EQ(Run({"show", "a.txt", moment}).Out, "one\n2\nthree\n") << form << ": " << moment;
    }
    EXPECT_EQ(Run({"log", "--date=julian", "a.txt"}).Status, 2);
    // A language and no locale: the dates follow the texts' language.
    const TRun german = Run({"log", "--date=local", "a.txt"}, {"LANG=C.UTF-8", "LANGUAGE=de"});
    EXPECT_NE(german.Out.find("11.12.2026 09:00:00  12   a.txt.5D8B4800"), std::string::npos)
        << german.Out;
    EXPECT_NE(german.Out.find("(Arbeitskopie)"), std::string::npos);
    // Each form, in either language, is a moment at and restore read back.
    for (const std::vector<std::string>& language :
         {std::vector<std::string>{}, std::vector<std::string>{"LANG=C.UTF-8", "LANGUAGE=de"}})
        for (const char* form : {"local", "relative"}) {
            const TRun log = Run({"log", std::string("--date=") + form, "a.txt"}, language);
            const std::size_t start = log.Out.find("\n1  ") + 4;
            const std::string moment = log.Out.substr(start, log.Out.find("  12 ", start) - start);
            const TRun at = Run({"at", ".", moment}, language);
            EXPECT_EQ(at.Status, 0) << form << ": " << moment << ": " << at.Err;
            if (std::string(form) == "local") {
                EXPECT_NE(at.Out.find("2026-12-11 09:00:00  a.txt"), std::string::npos)
                    << moment << ": " << at.Out;
            }
        }

    FTree.Write("plain.txt", "x");
    const TRun plain = Run({"log", "plain.txt"});
    EXPECT_EQ(plain.Status, 1);
    EXPECT_NE(plain.Err.find("plain.txt has no revisions"), std::string::npos) << plain.Err;

    ::unlink(FTree.Path("a.txt").c_str());
    const TRun gone = Run({"log", "a.txt"});
    EXPECT_EQ(gone.Out.substr(0, gone.Out.find('\n')),
              "0  2026-12-11 09:00:00       a.txt (deleted)");
}

TEST_F(HistoryCommandTest, DiffDefaultsToNewestDifferingAgainstTheWorkingCopy) {
    ThreeVersions("a.txt");
    // This adds a third revision equal to the working copy, so the positions move: 1 is the new
    // "one", 2 the 12-byte text and 3 the oldest. Without a REV, diff passes over 1 and takes 2.
    ASSERT_EQ(Run({"capture", "."}).Status, 0); // the newest is now the working copy's
    const TRun diff = Run({"diff", "a.txt"});
    ASSERT_EQ(diff.Status, 0) << diff.Err;
    EXPECT_NE(
        diff.Out.find("--- __history/a.txt.5D8B4800\n+++ a.txt\n@@ -1,3 +1 @@\n one\n-2\n-three\n"),
        std::string::npos)
        << diff.Out;
    FTree.Write("b.txt", "b\n", test::Utc(2026, 12, 10, 4, 14, 22));
    ASSERT_EQ(Run({"capture", "."}).Status, 0);
    // The sole revision of b.txt equals the file, so there is nothing to compare. That is a
    // success with empty output, and the explanation goes to the error stream, where it cannot be
    // mistaken for a patch.
    const TRun none = Run({"diff", "b.txt"});
    EXPECT_EQ(none.Status, 0);
    EXPECT_TRUE(none.Out.empty());
    EXPECT_NE(none.Err.find("every revision holds the working copy's content"), std::string::npos);
    // Two revisions; equal contents give nothing.
    EXPECT_NE(Run({"diff", "a.txt", "3", "2"}).Out.find("\n+2\n+three\n"), std::string::npos);
    // With one REV the other side is the working copy, and revision 3 has the same "one" in it.
    const TRun same = Run({"diff", "a.txt", "3"});
    EXPECT_EQ(same.Status, 0);
    EXPECT_TRUE(same.Out.empty());
    // Colour as git has it; "auto" gives none when the output is no terminal.
    EXPECT_NE(Run({"diff", "--color=always", "a.txt"}).Out.find("\033[31m-2\033[m\n"),
              std::string::npos);
    // Run sends the output to a plain file, so "auto" must give the same bytes as the first diff
    // without the option.
    EXPECT_EQ(Run({"diff", "--color=auto", "a.txt"}).Out, diff.Out);
    EXPECT_EQ(Run({"diff", "--color=sometimes", "a.txt"}).Status, 2);
}

TEST_F(HistoryCommandTest, RestoreKeepsTheCurrentContentAndToNeedsForce) {
    const std::string file = ThreeVersions("a.txt");
    // This text exists nowhere but in the working copy. Restoring over it would lose it if restore
    // did not first save it as a revision, which the date 2026-12-13 then finds.
    FTree.Write("a.txt", "current\n", test::Utc(2026, 12, 13, 9, 0, 0));
    ASSERT_EQ(Run({"restore", "a.txt", "1"}).Status, 0);
    EXPECT_EQ(TTempTree::Read(file), "one\n2\nthree\n");
    EXPECT_EQ(Run({"show", "a.txt", "2026-12-13"}).Out, "current\n"); // kept as a revision

    const std::string other = FTree.Write("other.txt", "mine\n");
    // Saving "current" has shifted the positions, so from here on the revision is named by its
    // date, which stays the same.
    const TRun refused = Run({"restore", "a.txt", "2026-12-10", "--to", "other.txt"});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("--force"), std::string::npos);
    EXPECT_EQ(TTempTree::Read(other), "mine\n");
    EXPECT_EQ(Run({"restore", "a.txt", "2026-12-10", "--to=other.txt", "--force"}).Status, 0);
    EXPECT_EQ(TTempTree::Read(other), "one\n");
    EXPECT_EQ(Run({"restore", "a.txt", "2026-12-10", "--to", "new.txt"}).Status, 0);
    EXPECT_EQ(TTempTree::Read(FTree.Path("new.txt")), "one\n");
    // Position 0 is the file itself and cannot be restored. The command is well formed, so the
    // status is 1 and not the 2 of a usage error.
    EXPECT_EQ(Run({"restore", "a.txt", "0"}).Status, 1);
}

TEST_F(HistoryCommandTest, DeletedDuAndCaptureErrors) {
    ThreeVersions("sub/a.txt");
    FTree.Write("keep.txt", "kept\n");
    ASSERT_EQ(Run({"capture", "-v", "."}).Out, "2 revisions saved in .\n");
    ::unlink(FTree.Path("sub/a.txt").c_str());
    const TRun deleted = Run({"deleted", "."});
    EXPECT_EQ(deleted.Status, 0);
    EXPECT_EQ(deleted.Out.substr(deleted.Out.find("  ")), "  ./sub/a.txt\n");
    const TRun gone = Run({"log", "sub/a.txt"});
    EXPECT_EQ(gone.Status, 0);
    EXPECT_NE(gone.Out.find("a.txt (deleted)\n"), std::string::npos) << gone.Out;
    EXPECT_EQ(Run({"restore", "sub/a.txt", "1"}).Status, 0);
    EXPECT_EQ(TTempTree::Read(FTree.Path("sub/a.txt")), "one\n");

    const TRun du = Run({"du", "."});
    EXPECT_EQ(du.Status, 0);
    EXPECT_EQ(du.Out.substr(0, du.Out.find('\n')), "4 revisions, 25 bytes");
    EXPECT_NE(du.Out.find("       3    20 bytes  ./sub/a.txt\n"), std::string::npos) << du.Out;
    FTree.Write("sub/__history/.tarnel-pins", "tarnel-pins 9\n");
    const TRun damaged = Run({"du", "."});
    EXPECT_EQ(damaged.Status, 0);
    EXPECT_NE(damaged.Err.find("sub/__history/.tarnel-pins cannot be read whole"),
              std::string::npos)
        << damaged.Err;
    ::unlink(FTree.Path("sub/__history/.tarnel-pins").c_str());

    // A missing folder is reported; the others are still captured.
    FTree.Write("new.txt", "new\n");
    const TRun capture = Run({"capture", "missing", "."});
    EXPECT_EQ(capture.Status, 1);
    EXPECT_NE(capture.Err.find("missing is not a folder"), std::string::npos) << capture.Err;
    EXPECT_EQ(TTempTree::Names(FTree.Path("__history")).size(), 2U); // keep.txt and new.txt
}

// Pins with their notes: in log and its JSON, replaced by pinning again, taken away
// by unpin; capture --note pins every file's current version; du counts repeats.
TEST_F(HistoryCommandTest, PinUnpinNotesAndDuplicates) {
    ThreeVersions("a.txt");
    const TRun pinned = Run({"pin", "a.txt", "2", "--note", "sent to the client"});
    ASSERT_EQ(pinned.Status, 0) << pinned.Err;
    EXPECT_EQ(pinned.Out, "Pinned __history/a.txt.5D8A21CB\n");
    ASSERT_EQ(Run({"pin", "a.txt", "1", "--note=long\nversion"}).Status, 0);
    TRun log = Run({"log", "a.txt"});
    EXPECT_NE(log.Out.find("a.txt.5D8B4800  [pinned] long version\n"), std::string::npos)
        << log.Out;
    EXPECT_NE(log.Out.find("a.txt.5D8A21CB  [pinned] sent to the client\n"), std::string::npos);
    const QJsonArray entries =
        QJsonDocument::fromJson(QByteArray::fromStdString(Run({"log", "--json", "a.txt"}).Out))
            .array();
    EXPECT_EQ(entries[1].toObject().value(QLatin1String("note")).toString(),
              QStringLiteral("long\nversion"));
    EXPECT_TRUE(entries[2].toObject().value(QLatin1String("pinned")).toBool());
    EXPECT_FALSE(entries[0].toObject().contains(QLatin1String("pinned")));

    EXPECT_EQ(Run({"unpin", "a.txt", "1"}).Status, 0);
    const TRun again = Run({"unpin", "a.txt", "1"});
    EXPECT_EQ(again.Status, 1);
    EXPECT_NE(again.Err.find("is not pinned"), std::string::npos) << again.Err;
    EXPECT_EQ(Run({"pin", "a.txt", "9"}).Status, 1);

    // Before a risky step: the working copy's version is saved and pinned.
    FTree.Write("b.txt", "b\n");
    const TRun capture = Run({"capture", "-v", "--note", "before the upgrade", "."});
    EXPECT_EQ(capture.Out, "2 revisions saved in .\n2 revisions pinned in .\n");
    log = Run({"log", "a.txt"});
    EXPECT_NE(log.Out.find("= a.txt.5D8C4800  [pinned] before the upgrade\n"), std::string::npos)
        << log.Out;

    // The same bytes again at a later time: one repeat of 4 bytes.
    TTempTree::SetMTime(FTree.Path("a.txt"), test::Utc(2026, 12, 13, 9, 0, 0));
    ASSERT_EQ(Run({"capture", "."}).Status, 0);
    EXPECT_EQ(Run({"du", "--duplicates", "."}).Out,
              "1 revision holds the same bytes as the one before, 4 bytes\n");
}

// Planted texts in known versions, in every encoding the previews read: grep finds
// exactly those versions and lines, once for versions of the same bytes; log -S and
// -G exactly the versions where the text came and went.
TEST_F(HistoryCommandTest, GrepAndPickaxeFindThePlantedVersions) {
    const auto at = [](int hour) { return test::Utc(2026, 12, 16, hour, 0, 0); };
    test::WriteRevision(FTree, "notes.txt", "intro\n", at(9));
    test::WriteRevision(FTree, "notes.txt", "intro\nThe Budget for 2027\n", at(10));
    test::WriteRevision(FTree, "notes.txt", "intro\nThe Budget for 2027\nend\n", at(11));
    FTree.Write("notes.txt", "intro\n", at(12)); // the budget went again
    test::WriteRevision(FTree, "wide.txt",
                        std::string("\xFF\xFE"
                                    "b\0u\0d\0g\0e\0t\0",
                                    14),
                        at(9));
    test::WriteRevision(FTree, "latin.txt", "Kosten und Budget f\xfcr Caf\xe9s\n", at(9));
    test::WriteRevision(FTree, "plan.rtf", "{\\rtf1\\ansi The \\b budget\\b0  plan.\\par}", at(9));
    test::WriteRevision(FTree, "data.bin", std::string("budget\0\x01\x02", 9), at(9));
    test::WriteRevision(FTree, "gone/old.txt", "the old budget\n", at(9));
    test::WriteRevision(FTree, "same.txt", "a budget\n", at(9));
    test::WriteRevision(FTree, "same.txt", "a budget\n", at(10)); // the same bytes again

    const TRun grep = Run({"grep", "-i", "budget", "."});
    EXPECT_EQ(grep.Status, 0) << grep.Err;
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = grep.Out.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(grep.Out.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "./gone/old.txt 2026-12-16 09:00:00 (old.txt.5D904800):1:the old budget",
                  "./latin.txt 2026-12-16 09:00:00 (latin.txt.5D904800):1:Kosten und "
                  "Budget f\xc3\xbcr Caf\xc3\xa9s",
                  "./notes.txt 2026-12-16 10:00:00 (notes.txt.5D905000):2:The Budget for 2027",
                  "./notes.txt 2026-12-16 11:00:00 (notes.txt.5D905800):2:The Budget for 2027",
                  "./plan.rtf 2026-12-16 09:00:00 (plan.rtf.5D904800):1:The budget plan.",
                  "./same.txt 2026-12-16 09:00:00 (same.txt.5D904800): the same bytes in 1 "
                  "more version",
                  "./same.txt 2026-12-16 09:00:00 (same.txt.5D904800):1:a budget",
                  "./wide.txt 2026-12-16 09:00:00 (wide.txt.5D904800):1:budget"}));
    // Letter case, whole words, regular expressions, binary files, and the statuses.
    EXPECT_EQ(Run({"grep", "-l", "Budget", "notes.txt"}).Out,
              "notes.txt 2026-12-16 11:00:00 (notes.txt.5D905800)\n"
              "notes.txt 2026-12-16 10:00:00 (notes.txt.5D905000)\n");
    EXPECT_EQ(Run({"grep", "-w", "budge", "."}).Status, 1);
    EXPECT_EQ(Run({"grep", "-E", "-l", "Budget for [0-9]{4}$", "notes.txt"}).Status, 0);
    EXPECT_EQ(Run({"grep", "-a", "-l", "budget", "data.bin"}).Out,
              "data.bin 2026-12-16 09:00:00 (data.bin.5D904800)\n");
    EXPECT_EQ(Run({"grep", "-E", "(", "."}).Status, 2);
    // A pattern past PCRE2's limits on a text is an error, never "no match".
    FTree.Write("aaa.txt", std::string(40, 'a') + "!\n");
    const TRun limit = Run({"grep", "-E", "(a+)+$", "aaa.txt"});
    EXPECT_EQ(limit.Status, 2);
    EXPECT_NE(limit.Err.find("takes too long"), std::string::npos) << limit.Err;
    EXPECT_EQ(Run({"grep", "--until", "2026-12-16 10:30", "-l", "Budget", "notes.txt"}).Out,
              "notes.txt 2026-12-16 10:00:00 (notes.txt.5D905000)\n");

    const TRun came = Run({"log", "-S", "Budget", "notes.txt"});
    EXPECT_EQ(came.Status, 0) << came.Err;
    EXPECT_NE(came.Out.find("notes.txt.5D905000\n"), std::string::npos) << came.Out;
    EXPECT_NE(came.Out.find("notes.txt (working copy)\n"), std::string::npos) << came.Out;
    EXPECT_EQ(came.Out.find("notes.txt.5D905800"), std::string::npos) << came.Out;
    EXPECT_EQ(Run({"log", "-G", "Budget for [0-9]+", "notes.txt"}).Out, came.Out);
}

// A capture keeps to the size limit the Control Center keeps for the folder.
TEST_F(HistoryCommandTest, CaptureKeepsTheFoldersSizeLimit) {
    const std::string folder = FTree.Folder("limited");
    FTree.Write("limited/small.txt", "small");
    FTree.Write("limited/large.bin", std::string(2'000'000, 'x'));
    // The program is another process and learns the limit from this file alone, which lies under
    // the HOME that Run gives it.
    TSettingsStore settings(Q(FTree.Path(".config/Kestrelow Software/Tarnel.ini")),
                            Q(FTree.Path("machine.ini")));
    TFolderOptions options;
    options.Capture.MaxFileBytes = 1'000'000;
    // The options are stored under the absolute path, while the capture below names the folder
    // relative to the root. Both must come to the same folder for the limit to apply.
    WriteFolderOptions(settings, QByteArray::fromStdString(folder), options);
    ASSERT_EQ(Run({"capture", "limited"}).Status, 0);
    const std::vector<std::string> kept = TTempTree::Names(folder + "/__history");
    ASSERT_EQ(kept.size(), 1U);
    // rfind with position 0 tests for a prefix. The stamp after it depends on when the file was
    // written and is left open.
    EXPECT_EQ(kept[0].rfind("small.txt.", 0), 0U);
}

// A capture of a folder of the list, by another path than the list's, is the watch's
// run: the listed folder's options, and its thinning after.
TEST_F(HistoryCommandTest, CaptureRunsAsTheWatchWithTheListedFoldersOptions) {
    constexpr std::time_t KMay2006 = 1'147'876'222; // 2006-05-17 14:30:22 UTC
    const std::string real = FTree.Folder("real");
    std::filesystem::create_directory_symlink(real, FTree.Path("listed"));
    FTree.Write(".local/share/Kestrelow Software/Tarnel/folders.dat",
                FTree.Path("listed") + "=0\r\n");
    FTree.Write("real/a.txt", "now", KMay2006 + 10);
    FTree.Write("real/large.bin", std::string(2'000'000, 'x'));
    FTree.Write("real/__history/a.txt.34B173CB", "newest of its day");
    FTree.Write("real/__history/a.txt.34B173C9", "older, same day");
    TSettingsStore settings(Q(FTree.Path(".config/Kestrelow Software/Tarnel.ini")),
                            Q(FTree.Path("machine.ini")));
    TFolderOptions options;
    options.Capture.MaxFileBytes = 1'000'000;
    options.Keep.Thin = true;
    WriteFolderOptions(settings, QByteArray::fromStdString(FTree.Path("listed")), options);
    const TRun capture = Run({"capture", "real"});
    ASSERT_EQ(capture.Status, 0) << capture.Err;
    // The new revision is the newest of its day: the older two go; the large file is
    // passed over.
    EXPECT_EQ(TTempTree::Names(real + "/__history"), std::vector<std::string>{"a.txt.34B173D0"});
}

TEST_F(HistoryCommandTest, NamesWithBlanksAndBytesThatAreNoText) {
    const std::string name = "my r\xe9sum\xe9 1.txt"; // Latin-1 bytes in a UTF-8 locale
    ThreeVersions(name);
    const TRun log = Run({"log", name});
    ASSERT_EQ(log.Status, 0) << log.Err;
    EXPECT_NE(log.Out.find(name + ".5D8B4800\n"), std::string::npos);
    EXPECT_EQ(Run({"show", name, "1"}).Out, "one\n2\nthree\n");
    const QJsonArray entries =
        QJsonDocument::fromJson(QByteArray::fromStdString(Run({"log", "--json", name}).Out))
            .array();
    ASSERT_EQ(entries.size(), 3);
    // JSON strings are Unicode text and cannot carry a lone 0xE9 byte, so path_base64 has the
    // name's exact bytes and is the field to compare.
    EXPECT_EQ(QByteArray::fromBase64(
                  entries[1].toObject().value(QLatin1String("path_base64")).toString().toLatin1()),
              QByteArray::fromStdString("__history/" + name + ".5D8B4800"));
    // "--" lets a name start with a dash.
    FTree.Write("-x.txt", "x\n");
    EXPECT_EQ(Run({"capture", "."}).Status, 0);
    EXPECT_EQ(Run({"show", "--", "-x.txt"}).Out, "x\n");
}

TEST_F(HistoryCommandTest, UsageErrorsAndHelp) {
    FTree.Write("a.txt", "a");
    const std::vector<std::vector<std::string>> wrong{{},
                                                      {"bogus"},
                                                      {"log"},
                                                      {"log", "a.txt", "b"},
                                                      {"log", "--jsn", "a.txt"},
                                                      {"restore", "a.txt"},
                                                      {"restore", "a.txt", "1", "--to"},
                                                      {"capture"}};
    for (const auto& args : wrong) {
        const TRun run = Run(args);
        EXPECT_EQ(run.Status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(run.Err.empty());
    }
    for (const char* command : {"log", "show", "diff", "restore", "deleted", "capture", "pin",
                                "unpin", "du", "mount", "grep"}) {
        const TRun help = Run({command, "--help"});
        EXPECT_EQ(help.Status, 0);
        EXPECT_EQ(help.Out.rfind(std::string("Usage: tarnel-history ") + command, 0), 0U)
            << command;
    }
    EXPECT_EQ(Run({"--help"}).Status, 0);
    EXPECT_EQ(Run({"--version"}).Out, "tarnel-history " TARNEL_VERSION "\n");
    const TRun none = Run({"log", "nothing.txt"});
    EXPECT_EQ(none.Status, 1);
    EXPECT_EQ(none.Err, "tarnel-history: nothing.txt: no such file, and no revisions of it\n");
    // A folder has no log of its own: the commands that show one are named.
    FTree.Folder("sub");
    for (const char* command : {"log", "show"}) {
        const TRun folder = Run({command, "sub"});
        EXPECT_EQ(folder.Status, 1);
        EXPECT_EQ(
            folder.Err.rfind("tarnel-history: sub is a folder: \"tarnel-history at sub TIME\"", 0),
            0U)
            << folder.Err;
    }
}

} // namespace
} // namespace tarnel

namespace tarnel {
namespace {

// Names with a newline or no UTF-8 reach a script whole: as JSON (their bytes in base64
// where they are no UTF-8) and as NUL-ended lines.
TEST_F(HistoryCommandTest, ScriptsGetEveryNameWhole) {
    const std::string newline = "two\nlines.txt", latin1 = "caf\xe9.txt";
    FTree.Write("w/" + newline, "n\n", test::Utc(2026, 12, 16, 10, 0, 0));
    FTree.Write("w/" + latin1, "l\n", test::Utc(2026, 12, 16, 10, 0, 0));
    ASSERT_EQ(Run({"capture", "w"}).Status, 0);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"at", "w", "2026-12-16 10:30", "-z"},
          std::vector<std::string>{"changes", "w", "2026-12-16 09:00", "-z"}}) {
        const TRun run = Run(command);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\0'), 2) << command[0];
        EXPECT_NE(run.Out.find(newline + '\0'), std::string::npos) << command[0];
        EXPECT_NE(run.Out.find(latin1 + '\0'), std::string::npos) << command[0];
    }
    ::unlink(FTree.Path("w/" + newline).c_str());
    ::unlink(FTree.Path("w/" + latin1).c_str());

    const TRun deleted = Run({"deleted", "w", "-z", "--date=iso"});
    EXPECT_EQ(deleted.Status, 0) << deleted.Err;
    std::vector<std::string> records;
    for (std::size_t at = 0, end; (end = deleted.Out.find('\0', at)) != std::string::npos;
         at = end + 1)
        records.push_back(deleted.Out.substr(deleted.Out.find("  ", at) + 2,
                                             end - deleted.Out.find("  ", at) - 2));
    EXPECT_EQ(records, (std::vector<std::string>{"w/" + latin1, "w/" + newline}));
    const QJsonArray json =
        QJsonDocument::fromJson(QByteArray::fromStdString(Run({"deleted", "w", "--json"}).Out))
            .array();
    ASSERT_EQ(json.size(), 2);
    EXPECT_EQ(PathAt(json[0].toObject(), QStringLiteral("path")), "w/" + latin1);
    EXPECT_EQ(PathAt(json[1].toObject(), QStringLiteral("path")), "w/" + newline);
    EXPECT_EQ(json[1].toObject()[QStringLiteral("newest")].toString(),
              QStringLiteral("2026-12-16T10:00:00"));

    // A match in a version of a name that is no UTF-8 names it by its bytes.
    const TRun grep = Run({"grep", "-F", "l", "w"});
    EXPECT_EQ(grep.Status, 0) << grep.Err;
    EXPECT_NE(grep.Out.find("w/" + latin1), std::string::npos) << grep.Out;
    const QJsonObject du =
        QJsonDocument::fromJson(QByteArray::fromStdString(Run({"du", "w", "--json"}).Out)).object();
    EXPECT_EQ(du[QStringLiteral("revisions")].toInt(), 2);
    EXPECT_EQ(du[QStringLiteral("bytes")].toInt(), 4);
    EXPECT_EQ(du[QStringLiteral("largest")].toArray().size(), 2);
    const QJsonObject duplicates =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(Run({"du", "--duplicates", "--json", "w"}).Out))
            .object();
    EXPECT_EQ(duplicates[QStringLiteral("revisions")].toInt(), 0);
}

// A folder at a moment, what changed since, and its restore: the plan first, a
// question nobody answers restores nothing, --yes restores and names the moment
// that undoes it, --to writes the tree elsewhere.
TEST_F(HistoryCommandTest, FolderAtAMomentChangesAndRestore) {
    FTree.Write("w/a.txt", "one\n", test::Utc(2026, 12, 16, 10, 0, 0));
    FTree.Write("w/c.txt", "gone\n", test::Utc(2026, 12, 16, 10, 0, 0));
    ASSERT_EQ(Run({"capture", "w"}).Status, 0);
    FTree.Write("w/a.txt", "two\n", test::Utc(2026, 12, 16, 11, 0, 0));
    FTree.Write("w/b.txt", "new\n", test::Utc(2026, 12, 16, 11, 0, 0));
    std::filesystem::remove(FTree.Path("w/c.txt"));
    ASSERT_EQ(Run({"capture", "w"}).Status, 0);

    const TRun at = Run({"at", "w", "2026-12-16T10:30"});
    EXPECT_EQ(at.Status, 0) << at.Err;
    EXPECT_EQ(at.Out, "changed            4  2026-12-16 10:00:00  a.txt\n"
                      "added              -                    -  b.txt\n"
                      "deleted            5  2026-12-16 10:00:00  c.txt  (gone at an unknown "
                      "time after 2026-12-16 10:00:00)\n");
    const QJsonArray json =
        QJsonDocument::fromJson(
            QByteArray::fromStdString(Run({"at", "w", "2026-12-16 10:30", "--json"}).Out))
            .array();
    ASSERT_EQ(json.size(), 3);
    EXPECT_EQ(json[0].toObject()[QStringLiteral("version")].toString(),
              QStringLiteral("a.txt.5D905000"));
    const TRun changes = Run({"changes", "w", "2026-12-16 10:30", "2026-12-16 11:00"});
    EXPECT_EQ(changes.Out, "changed   a.txt\nadded     b.txt\n1 added, 1 changed, 0 deleted\n");

    const TRun dry = Run({"restore", "w", "2026-12-16 10:30", "--dry-run"});
    EXPECT_EQ(dry.Status, 0);
    EXPECT_NE(dry.Out.find("put back    a.txt\nbring back  c.txt\nkeep        b.txt\n"),
              std::string::npos)
        << dry.Out;
    const TRun unanswered = Run({"restore", "w", "2026-12-16 10:30"});
    EXPECT_EQ(unanswered.Status, 1);
    EXPECT_EQ(TTempTree::Read(FTree.Path("w/a.txt")), "two\n");

    FInput = FTree.Write(".answer", "y\n");
    const TRun restored = Run({"restore", "w", "2026-12-16 10:30"});
    EXPECT_EQ(restored.Status, 0) << restored.Err;
    EXPECT_EQ(TTempTree::Read(FTree.Path("w/a.txt")), "one\n");
    EXPECT_EQ(TTempTree::Read(FTree.Path("w/c.txt")), "gone\n");
    EXPECT_EQ(TTempTree::Read(FTree.Path("w/b.txt")), "new\n");
    const std::size_t undo = restored.Out.find("restore w \"");
    ASSERT_NE(undo, std::string::npos) << restored.Out;
    const std::string moment = restored.Out.substr(undo + 11, 19);
    FInput.clear();
    EXPECT_EQ(Run({"restore", "w", moment, "--yes", "--remove-added"}).Status, 0);
    EXPECT_EQ(TTempTree::Read(FTree.Path("w/a.txt")), "two\n");
    EXPECT_FALSE(std::filesystem::exists(FTree.Path("w/c.txt")));

    EXPECT_EQ(Run({"restore", "w", "2026-12-16 10:30", "--to", "copy"}).Status, 0);
    EXPECT_EQ(TTempTree::Names(FTree.Path("copy")), (std::vector<std::string>{"a.txt", "c.txt"}));
    EXPECT_EQ(Run({"restore", "w", "2026-12-16 10:30", "--to", "copy"}).Status, 1);
    EXPECT_EQ(Run({"at", "w", "no moment at all"}).Status, 1);
    EXPECT_EQ(Run({"at", "w"}).Status, 2);
}

// A restore killed at any point leaves every file whole, as it was or as it is put
// back, and no stray file; run again, it finishes.
TEST_F(HistoryCommandTest, RestoreKilledAndRunAgainFinishes) {
    constexpr int KFiles = 200;
    const auto old = [](int i) { return std::string(20000 + i, 'o'); };
    const auto now = [](int i) { return std::string(30000 + i, 'n'); };
    // The kill comes after a few microseconds up to when the restore is over.
    const int delays[] = {0, 2000, 10000, 40000, 150000};
    for (std::size_t round = 0; round < std::size(delays); ++round) {
        const std::string w = "w" + std::to_string(round);
        for (int i = 0; i < KFiles; ++i)
            FTree.Write(w + "/f" + std::to_string(i), old(i), test::Utc(2026, 12, 16, 10, 0, 0));
        ASSERT_EQ(Run({"capture", w}).Status, 0);
        for (int i = 0; i < KFiles; ++i)
            FTree.Write(w + "/f" + std::to_string(i), now(i), test::Utc(2026, 12, 16, 11, 0, 0));
        ASSERT_EQ(Run({"capture", w}).Status, 0);

        const pid_t restore = Start({"restore", w, "2026-12-16 10:30", "--yes"});
        ::usleep(static_cast<useconds_t>(delays[round]));
        ::kill(restore, SIGKILL);
        ::waitpid(restore, nullptr, 0);
        std::vector<std::string> names = TTempTree::Names(FTree.Path(w));
        std::erase_if(names, [](const std::string& name) {
            return name == "__history" || name == ".hidden" ||
                   (name.starts_with("f") && name.size() <= 4);
        });
        EXPECT_EQ(names, std::vector<std::string>()) << w;
        for (int i = 0; i < KFiles; ++i) {
            const std::string content = TTempTree::Read(FTree.Path(w + "/f" + std::to_string(i)));
            EXPECT_TRUE(content == old(i) || content == now(i)) << w << "/f" << i;
        }
        const TRun again = Run({"restore", w, "2026-12-16 10:30", "--yes"});
        EXPECT_EQ(again.Status, 0) << again.Err;
        for (int i = 0; i < KFiles; ++i)
            ASSERT_EQ(TTempTree::Read(FTree.Path(w + "/f" + std::to_string(i))), old(i))
                << w << "/f" << i;
    }
}

} // namespace
} // namespace tarnel
