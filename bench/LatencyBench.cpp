// The real Control Center and the capture service, end to end, on a temporary home:
// - from a write's close to its revision on disk, in trees of 1,000, 100,000 and
//   1,000,000 files, beside `find` walking the same tree with a stat of every entry;
//   the service's beside the Control Center's;
// - a new file every 10 ms for a minute in a 100,000-file tree: every version
//   captured, and the program's processor time as a share of one core;
// - the service idle over 100,000 folders: its wake-ups a second and its resident
//   size, beside `inotifywait -m -r` watching the same tree.
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tarnel::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// N empty files in folders of 100 (empty files are walked but never kept), made once.
fs::path Tree(long files) {
    const fs::path root = BenchRoot("tarnel-latency") / Numbered("tree", files);
    if (fs::exists(root / ".complete"))
        return root;
    fs::remove_all(root);
    for (long i = 0; i < files; ++i) {
        const fs::path folder = root / Numbered("d", i / 10'000) / Numbered("e", i / 100);
        if (i % 100 == 0)
            fs::create_directories(folder);
        const int fd = ::open((folder / Numbered("f", i)).c_str(), O_WRONLY | O_CREAT, 0644);
        ::close(fd);
    }
    std::ofstream(root / ".complete");
    return root;
}

// The revision name a file's current last-write time gives.
std::string RevisionOf(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    struct tm t {};
    ::localtime_r(&st.st_mtime, &t);
    char name[32];
    std::snprintf(name, sizeof name, ".%02X",
                  ((t.tm_year - 80) << 25) | ((t.tm_mon + 1) << 21) | (t.tm_mday << 16) |
                      (t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    return (file.parent_path() / "__history" / file.filename()).string() + name;
}

fs::path Write(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
    return RevisionOf(file);
}

bool WaitFor(const std::string& path, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    struct stat st {};
    while (::stat(path.c_str(), &st) != 0) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// `tarnel`, or the service (`tarnel-history watch`), watching one folder from a home of
// its own.
class TRunningTarnel {
public:
    explicit TRunningTarnel(const fs::path& folder, bool service = false) {
        const fs::path home = BenchRoot("tarnel-latency-home") / folder.filename();
        fs::remove_all(home);
        const fs::path data = home / ".local/share/Kestrelow Software/Tarnel";
        fs::create_directories(data);
        fs::create_directories(home / "run");
        fs::permissions(home / "run", fs::perms::owner_all);
        std::ofstream(data / "folders.dat") << folder.string() << "=0\r\n";
        std::vector<std::string> env{"HOME=" + home.string(),
                                     "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                     "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                     "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                     "QT_QPA_PLATFORM=offscreen",
                                     "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = service ? TARNEL_HISTORY_PROGRAM : TARNEL_PROGRAM;
        std::string watch = "watch";
        char* argv[] = {program.data(), service ? watch.data() : nullptr, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        ::posix_spawn(&FPid, argv[0], &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The watch is armed off the main thread; the first change after it walks the
        // tree whole. A probe is written every two seconds until one is kept.
        std::vector<std::string> probes;
        const auto deadline = Clock::now() + std::chrono::seconds(300);
        struct stat st {};
        while (!FReady && Clock::now() < deadline) {
            probes.push_back(
                Write(folder / Numbered("probe-", static_cast<long>(probes.size()), ".txt"), "p"));
            const auto next = Clock::now() + std::chrono::seconds(2);
            while (!FReady && Clock::now() < next) {
                for (const std::string& probe : probes)
                    FReady |= ::stat(probe.c_str(), &st) == 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
    ~TRunningTarnel() {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
    }
    bool Ready() const { return FReady; }
    pid_t Pid() const { return FPid; }
    // Processor time used so far, in seconds.
    double CpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(FPid) + "/stat");
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 1; i <= 15 && stat >> field; ++i) {
            if (i == 14)
                utime = std::stoull(field);
            if (i == 15)
                stime = std::stoull(field);
        }
        return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

private:
    pid_t FPid = 0;
    bool FReady = false;
};

void BM_FindWalk(benchmark::State& state) {
    const std::string root = Tree(state.range(0)).string();
    for (auto _ : state) {
        pid_t pid = 0;
        std::string find = "find";
        std::string format = "-printf";
        std::string what = "%s\n";
        std::string path = root;
        char* argv[] = {find.data(), path.data(), format.data(), what.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawnp(&pid, "find", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::waitpid(pid, nullptr, 0);
    }
}

// From the close of a new file deep in the tree to its revision; the second argument
// 1 for the service instead of the Control Center.
void BM_WriteToRevision(benchmark::State& state) {
    const fs::path root = Tree(state.range(0));
    const TRunningTarnel tarnel(root, state.range(1) != 0);
    if (!tarnel.Ready()) {
        state.SkipWithError("tarnel did not capture the probe");
        return;
    }
    const fs::path folder =
        root / "d0" / Numbered("e", std::min<long>(57, state.range(0) / 100 - 1));
    // Names never used before in this run: a revision an earlier one left may have the
    // same stamp.
    static int used = 0;
    const int first = used + 1;
    for (auto _ : state) {
        const fs::path file = folder / Numbered("new-", ++used, ".txt");
        const int n = used;
        const std::string revision = Write(file, "version " + std::to_string(n));
        if (!WaitFor(revision, std::chrono::seconds(60))) {
            state.SkipWithError("no revision within 60 s");
            return;
        }
    }
    for (int i = first; i <= used; ++i)
        fs::remove(folder / Numbered("new-", i, ".txt"));
}

// A new file every 10 ms for a minute; every one captured, and the processor time.
void BM_NewFileEvery10ms(benchmark::State& state) {
    const fs::path root = Tree(100'000);
    const TRunningTarnel tarnel(root);
    if (!tarnel.Ready()) {
        state.SkipWithError("tarnel did not capture the probe");
        return;
    }
    for (auto _ : state) {
        const double cpuBefore = tarnel.CpuSeconds();
        const auto start = Clock::now();
        std::vector<std::string> revisions;
        for (int i = 0; i < 6000; ++i) {
            const fs::path folder =
                root / Numbered("d", i % 10) / Numbered("e", (i % 10) * 100 + i % 97);
            revisions.push_back(Write(folder / Numbered("burst-", i, ".txt"), std::to_string(i)));
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (i + 1)));
        }
        long missing = 0;
        for (const std::string& revision : revisions)
            missing += WaitFor(revision, std::chrono::seconds(30)) ? 0 : 1;
        const std::chrono::duration<double> took = Clock::now() - start;
        state.counters["cpu_share"] = (tarnel.CpuSeconds() - cpuBefore) / took.count();
        state.counters["missing"] = static_cast<double>(missing);
        for (int i = 0; i < 6000; ++i)
            fs::remove(root / Numbered("d", i % 10) / Numbered("e", (i % 10) * 100 + i % 97) /
                       Numbered("burst-", i, ".txt"));
    }
}

// N empty folders, 1,000 in each of N / 1,000 folders, made once.
fs::path FolderTree(long folders) {
    const fs::path root = BenchRoot("tarnel-latency") / Numbered("folders", folders);
    if (fs::exists(root / ".complete"))
        return root;
    fs::remove_all(root);
    for (long i = 0; i < folders; ++i)
        fs::create_directories(root / Numbered("d", i / 1000) / Numbered("e", i));
    std::ofstream(root / ".complete");
    return root;
}

// From /proc: a process's resident size in KiB, and the times its threads were put to
// sleep and woken (voluntary and not), summed over them.
long StatusField(const fs::path& status, const std::string& name) {
    std::ifstream in(status);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(name + ":"))
            return std::stol(line.substr(name.size() + 1));
    return 0;
}
long ResidentKilobytesOf(pid_t pid, const char* field = "VmRSS") {
    return StatusField("/proc/" + std::to_string(pid) + "/status", field);
}
long WakeUps(pid_t pid) {
    long total = 0;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
        total += StatusField(task.path() / "status", "voluntary_ctxt_switches") +
                 StatusField(task.path() / "status", "nonvoluntary_ctxt_switches");
    return total;
}

// The service over 100,000 folders, once it has walked them and sleeps: its wake-ups a
// second over ten seconds, and its resident size beside that of `inotifywait -m -r`.
void BM_ServiceIdle(benchmark::State& state) {
    const fs::path root = FolderTree(100'000);
    const TRunningTarnel service(root, true);
    if (!service.Ready()) {
        state.SkipWithError("the service did not capture the probe");
        return;
    }
    const fs::path log = BenchRoot("tarnel-latency") / "inotifywait.log";
    std::string program = "inotifywait", monitor = "-m", recursive = "-r", path = root.string();
    char* argv[] = {program.data(), monitor.data(), recursive.data(), path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t watcher = 0;
    const int spawned = ::posix_spawnp(&watcher, "inotifywait", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    const auto established = [&] {
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        return text.find("Watches established") != std::string::npos;
    };
    const auto deadline = Clock::now() + std::chrono::seconds(300);
    while (spawned == 0 && !established() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto _ : state) {
        // Whatever the first walk left to finish settles first.
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const long before = WakeUps(service.Pid());
        std::this_thread::sleep_for(std::chrono::seconds(10));
        state.counters["wakeups_per_s"] =
            static_cast<double>(WakeUps(service.Pid()) - before) / 10.0;
    }
    const long ours = ResidentKilobytesOf(service.Pid());
    const long theirs = spawned == 0 ? ResidentKilobytesOf(watcher) : 0;
    state.counters["service_rss_mib"] = static_cast<double>(ours) / 1024.0;
    state.counters["inotifywait_rss_mib"] = static_cast<double>(theirs) / 1024.0;
    if (theirs > 0)
        state.counters["rss_ratio"] = static_cast<double>(ours) / static_cast<double>(theirs);
    // Without the pages of shared libraries, which Qt's are most of.
    const long ourOwn = ResidentKilobytesOf(service.Pid(), "RssAnon");
    const long theirOwn = spawned == 0 ? ResidentKilobytesOf(watcher, "RssAnon") : 0;
    if (theirOwn > 0)
        state.counters["private_ratio"] =
            static_cast<double>(ourOwn) / static_cast<double>(theirOwn);
    if (spawned == 0) {
        ::kill(watcher, SIGTERM);
        ::waitpid(watcher, nullptr, 0);
    }
}

BENCHMARK(BM_FindWalk)->Arg(1000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteToRevision)
    ->ArgNames({"files", "service"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Args({1'000'000, 0})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NewFileEvery10ms)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ServiceIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace tarnel::bench

BENCHMARK_MAIN();
