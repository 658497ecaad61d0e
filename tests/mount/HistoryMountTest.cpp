#include "mount/HistoryMount.h"
#include "history/MomentMount.h"
#include "tests/HistoryFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tarnel {
namespace {

using test::TTempTree;

// The program run as a shell would run it, in UTC like the history; its status.
int Shell(const std::string& command) {
    const int status =
        std::system(("TZ=UTC LC_ALL=C.UTF-8 " + command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Program() {
    return TARNEL_HISTORY_PROGRAM;
}

// A mounted view of the simulated history, unmounted at the end (lazily, should a
// test fail while something holds a file open).
class HistoryMountTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::optional<std::string> why = TMomentMount::WhyNoFuse())
            GTEST_SKIP() << "FUSE cannot be used here: " << *why;
        FHistory = test::SimulateHistory(FTree, 30, test::Utc(2026, 12, 16, 10, 0, 0));
        FMount = FTree.Folder("mnt");
    }
    void TearDown() override {
        if (!FMount.empty())
            Shell("fusermount3 -uz '" + FMount + "'");
    }
    void Mount(const std::string& extra = {}) {
        ASSERT_EQ(Shell(Program() + " mount '" + FTree.Path() + "' '" + FMount + "' " + extra), 0);
    }
    // The tree of a moment written out, to compare with diff -r.
    std::string Reference(int step) {
        const std::string folder = FReference.Folder("step" + std::to_string(step));
        for (const auto& [path, content] : FHistory.Trees[static_cast<std::size_t>(step)])
            FReference.Write("step" + std::to_string(step) + "/" + path, content);
        return folder;
    }

    const test::TTimeZone FZone{"UTC"};
    TTempTree FTree, FReference;
    test::TSimulatedHistory FHistory;
    std::string FMount;
};

// Ordinary tools see each moment as the tree it was, in the forms a moment is written,
// read every version's bytes, and are refused every write.
TEST_F(HistoryMountTest, ToolsSeeMomentsAndVersionsAndCannotWrite) {
    Mount();
    for (const auto& [step, name] :
         std::vector<std::pair<int, std::string>>{{0, "2026-12-16T10:00"},
                                                  {7, "2026-12-16 10:07:00"},
                                                  {15, "2026-12-16T10:15:59"},
                                                  {29, "2026-12-16T10:29"}})
        EXPECT_EQ(Shell("diff -r '" + FMount + "/at/" + name + "' '" + Reference(step) + "'"), 0)
            << name;
    // Every version of a.txt, read whole.
    std::set<std::string> held, versions;
    for (const auto& tree : FHistory.Trees)
        if (tree.contains("a.txt"))
            held.insert(tree.at("a.txt"));
    for (const auto& entry : std::filesystem::directory_iterator(FMount + "/versions/a.txt"))
        versions.insert(TTempTree::Read(entry.path()));
    EXPECT_EQ(versions, held);
    EXPECT_FALSE(std::filesystem::exists(FMount + "/at/2026-12-16T10:29/__history"));

    const std::string file = FMount + "/at/2026-12-16T10:29/" + FHistory.Trees[29].begin()->first;
    errno = 0;
    EXPECT_LT(::open(file.c_str(), O_WRONLY), 0);
    EXPECT_EQ(errno, EROFS);
    EXPECT_NE(::mkdir((FMount + "/at/new").c_str(), 0700), 0);
    EXPECT_EQ(errno, EROFS);
    EXPECT_NE(Shell("touch '" + FMount + "/versions/x'"), 0);
}

// While a program holds a file of the mount open, unmounting is refused and the file
// still reads; once it is closed, the mount goes.
TEST_F(HistoryMountTest, UnmountWaitsForAnOpenFile) {
    // A name that is not UTF-8 passes through as its bytes.
    const std::string odd = "r\xe9sum\xe9.txt";
    test::WriteRevision(FTree, odd, "bytes", FHistory.Start + 20 * 60 + 30);
    Mount();
    EXPECT_EQ(TTempTree::Read(FMount + "/at/2026-12-16T10:21/" + odd), "bytes");
    EXPECT_TRUE(std::filesystem::exists(FMount + "/versions/" + odd +
                                        "/r\xe9sum\xe9 2026-12-16 10-20-30.txt"));
    const auto& [path, content] = *FHistory.Trees[20].begin();
    const int fd = ::open((FMount + "/at/2026-12-16T10:20/" + path).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_NE(Shell("fusermount3 -u '" + FMount + "'"), 0);
    std::string read(content.size() + 10, '\0');
    EXPECT_EQ(::pread(fd, read.data(), read.size(), 0), static_cast<ssize_t>(content.size()));
    EXPECT_EQ(read.substr(0, content.size()), content);
    ::close(fd);
    EXPECT_EQ(Shell("fusermount3 -u '" + FMount + "'"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(FMount));
}

// Names the kernel forgets (its caches dropped) are looked up again by the same paths.
TEST_F(HistoryMountTest, ForgottenNamesAreFoundAgain) {
    Mount();
    const std::string moment = "'" + FMount + "/at/2026-12-16T10:20'";
    ASSERT_EQ(Shell("diff -r " + moment + " '" + Reference(20) + "'"), 0);
    ::sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    if (!(drop << "2\n" << std::flush))
        GTEST_SKIP() << "the kernel's caches cannot be dropped here (not root)";
    EXPECT_EQ(Shell("diff -r " + moment + " '" + Reference(20) + "'"), 0);
    EXPECT_EQ(Shell("ls -lR '" + FMount + "/versions'"), 0);
}

// A file without revisions is in a moment as its working copy only while that is still
// the version: written since, it shows no moment before its new bytes.
TEST_F(HistoryMountTest, AWorkingCopyWrittenSinceShowsInNoEarlierMoment) {
    const std::string file = FTree.Write("unkept.log", "then", FHistory.Start + 5 * 60);
    Mount("--at '2026-12-16 10:12'");
    ASSERT_EQ(TTempTree::Read(FMount + "/unkept.log"), "then");
    FTree.Write("unkept.log", "written after the moment");
    ::sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    if (!(drop << "3\n" << std::flush))
        GTEST_SKIP() << "the kernel's caches cannot be dropped here (not root)";
    std::ifstream in(FMount + "/unkept.log", std::ios::binary);
    const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read.find("written after"), std::string::npos) << read;
}

// The kernel keeps the listings it read; a view that stays mounted still shows the
// revisions made since, within a few seconds of reading the history again.
TEST_F(HistoryMountTest, NewRevisionsShowWhileMounted) {
    Mount();
    const std::string versions = FMount + "/versions/a.txt";
    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(versions))
            found.insert(entry.path().filename().string());
        return found;
    };
    const std::set<std::string> before = names();
    ASSERT_FALSE(before.empty());
    test::WriteRevision(FTree, "a.txt", "made later", FHistory.Start + 40 * 60);
    const std::string made = "a 2026-12-16 10-40-00.txt";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!names().contains(made) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::set<std::string> after = before;
    after.insert(made);
    EXPECT_EQ(names(), after);
    EXPECT_EQ(TTempTree::Read(versions + "/" + made), "made later");
    EXPECT_EQ(TTempTree::Read(FMount + "/at/2026-12-16T10:40/a.txt"), "made later");
}

// --at puts one moment's tree at the mount point; what cannot be mounted says so.
TEST_F(HistoryMountTest, OneMomentAndTheErrors) {
    Mount("--at '2026-12-16 10:12'");
    EXPECT_EQ(Shell("diff -r '" + FMount + "' '" + Reference(12) + "'"), 0);
    // Mounted already: the point is not empty.
    EXPECT_EQ(Shell(Program() + " mount '" + FTree.Path() + "' '" + FMount + "'"), 1);
    EXPECT_EQ(Shell(Program() + " mount '" + FTree.Path("nowhere") + "' '" + FMount + "'"), 1);
    EXPECT_EQ(Shell(Program() + " mount '" + FTree.Path() + "' '" + FTree.Path("a.txt") + "'"), 1);
}

bool MountedAt(const std::string& point) {
    std::ifstream list("/proc/self/mounts");
    for (std::string line; std::getline(list, line);)
        if (line.find(" " + point + " ") != std::string::npos)
            return true;
    return false;
}

// The mount served in the foreground by a process of its own, once it is mounted (a
// minute at most); its process id.
pid_t ServeInForeground(const std::string& folder, const std::string& point) {
    const pid_t server = ::fork();
    if (server == 0) {
        ::execl(TARNEL_HISTORY_PROGRAM, "tarnel-history", "mount", "--foreground", folder.c_str(),
                point.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server > 0 && !MountedAt(point) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return server;
}

// A mount whose program was killed is dead; mounting there again clears it first.
TEST_F(HistoryMountTest, ADeadMountIsClearedByTheNextMount) {
    const pid_t server = ServeInForeground(FTree.Path(), FMount);
    ASSERT_GT(server, 0);
    ASSERT_TRUE(MountedAt(FMount));
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    ASSERT_TRUE(DeadMountAt(FMount));
    Mount();
    EXPECT_FALSE(DeadMountAt(FMount));
    EXPECT_TRUE(std::filesystem::exists(FMount + "/at"));
}

// A program that ends takes its moment's mount with it: the mount's process is told by
// a signal for each of the program's threads as they end (the kernel hands the child on
// from one thread to the next), and however many come, the mount goes.
TEST_F(HistoryMountTest, EveryTerminationSignalLeavesNoMount) {
    const auto mounted = [&] { return MountedAt(FMount); };
    const pid_t server = ServeInForeground(FTree.Path(), FMount);
    ASSERT_GT(server, 0);
    EXPECT_TRUE(mounted());
    // Signals as fast as they can be sent, until it has ended (or, should it never end,
    // is killed after a minute).
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (::waitpid(server, &status, WNOHANG) == 0)
        ::kill(server, std::chrono::steady_clock::now() < patience ? SIGTERM : SIGKILL);
    EXPECT_FALSE(mounted());
}

} // namespace
} // namespace tarnel
