// The watcher against bare references:
// - arming watches over 10,000 directories (a wide and a narrow tree) against a plain
//   loop of inotify_add_watch over the same directories;
// - the time from a write to its revision on disk in a tree of 100,000 files, beside
//   the capture's own walk of that tree;
// - wake-ups while idle (context switches of the process over one second);
// - reports for one editor-style save with and without the quiet period;
// - the main thread's longest stall while a folder of 40,000 files is added;
// - a burst of 10,000 new files in 100 directories: all captured, listings per directory.
#include "capture/ChangeNotifier.h"
#include "capture/Notificator.h"
#include "capture/Processor.h"
#include "revstore/History.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using tarnel::bench::BenchRoot;

// Runs the event loop until the condition holds (or the time-out, in seconds, passes).
void RunUntil(const std::function<bool()>& done, int seconds = 120) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
using tarnel::bench::Numbered;

// 10,000 directories (with a file in each, as real trees have) in one of two shapes:
// wide (0), 100 under each of 100, where most are leaves; or narrow (1), two under
// each, where half of them must be listed.
const std::vector<std::string>& DirectoryTree(int shape) {
    static std::vector<std::string> trees[2];
    std::vector<std::string>& dirs = trees[shape];
    if (!dirs.empty())
        return dirs;
    const fs::path root = BenchRoot("tarnel-watch-bench") / Numbered("dirs", shape);
    fs::remove_all(root);
    fs::create_directories(root);
    dirs.push_back(root.string());
    for (std::size_t i = 0; dirs.size() < 10'001; ++i) {
        const int children = shape == 0 ? (i == 0 ? 100 : 99) : 2;
        for (int j = 0; j < children && dirs.size() < 10'001; ++j) {
            const fs::path child = fs::path(dirs[i]) / Numbered("d", j);
            fs::create_directory(child);
            std::ofstream(child / "f.txt") << "x";
            dirs.push_back(child.string());
        }
    }
    return dirs;
}

// 100,000 files in folders of 100, captured once.
fs::path FileTree() {
    static fs::path root;
    if (!root.empty())
        return root;
    root = BenchRoot("tarnel-watch-bench") / "files";
    fs::remove_all(root);
    for (int i = 0; i < 100'000; ++i) {
        const fs::path folder = root / Numbered("d", i / 1000) / Numbered("e", i / 100);
        if (i % 100 == 0)
            fs::create_directories(folder);
        std::ofstream(folder / Numbered("file-", i, ".txt")) << "content " << i;
    }
    tarnel::TProcessor().ProcessFolder(root.string());
    return root;
}

constexpr std::uint32_t KMask = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// One arming of the tree by a bare loop of inotify_add_watch, optionally with one stat
// of each directory; its time in seconds.
double ArmBare(const std::vector<std::string>& dirs, bool withStat) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::inotify_init1(IN_CLOEXEC);
    struct stat st {};
    for (const auto& dir : dirs) {
        benchmark::DoNotOptimize(::inotify_add_watch(fd, dir.c_str(), KMask));
        if (withStat)
            benchmark::DoNotOptimize(::stat(dir.c_str(), &st));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ::close(fd);
    return took.count();
}

// One arming of the tree by the change notifier; its time in seconds.
double ArmNotifier(const std::vector<std::string>& dirs, std::size_t& watches) {
    const auto start = std::chrono::steady_clock::now();
    tarnel::TChangeNotifier notifier(tarnel::IsHistoryFolderName);
    notifier.AddWatch(dirs.front());
    notifier.SetActive(true);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    watches = notifier.KernelWatchCount();
    return took.count();
}

void BM_ArmBareInotify(benchmark::State& state) {
    const auto& dirs = DirectoryTree(static_cast<int>(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(ArmBare(dirs, false));
    state.counters["dirs"] = static_cast<double>(dirs.size());
}

// The bare loop plus one stat of each directory: the floor of a single-threaded arming
// that must learn whether a directory has subdirectories.
void BM_ArmBareInotifyAndStat(benchmark::State& state) {
    const auto& dirs = DirectoryTree(static_cast<int>(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(ArmBare(dirs, true));
}

void BM_ArmChangeNotifier(benchmark::State& state) {
    const auto& dirs = DirectoryTree(static_cast<int>(state.range(0)));
    std::size_t watches = 0;
    for (auto _ : state)
        state.SetIterationTime(ArmNotifier(dirs, watches));
    state.counters["dirs"] = static_cast<double>(watches);
}

// The notifier and the bare loop taking turns, so that both see the same load on the
// machine; "ratio" is the notifier's total time over the bare loop's.
void BM_ArmRatio(benchmark::State& state) {
    const auto& dirs = DirectoryTree(static_cast<int>(state.range(0)));
    std::size_t watches = 0;
    double bare = 0, ours = 0;
    for (auto _ : state) {
        bare += ArmBare(dirs, false);
        const double took = ArmNotifier(dirs, watches);
        ours += took;
        state.SetIterationTime(took);
    }
    state.counters["ratio"] = ours / bare;
}

void BM_CaptureWalk100k(benchmark::State& state) {
    const fs::path root = FileTree();
    tarnel::TProcessor processor;
    for (auto _ : state)
        processor.ProcessFolder(root.string());
}

// One write, then the event loop runs until its revision exists.
void BM_WriteToRevision100k(benchmark::State& state) {
    const fs::path root = FileTree();
    tarnel::TNotificator notificator;
    notificator.SetFolders({root.string()});
    RunUntil([&] { return notificator.Settled(); });
    const fs::path file = root / "d57" / "e571" / "file-57123.txt";
    static std::time_t stamp = 1'500'000'000; // new versions across repetitions too
    for (auto _ : state) {
        stamp += 2;
        state.PauseTiming();
        struct tm t {};
        ::localtime_r(&stamp, &t);
        char revision[64];
        std::snprintf(revision, sizeof revision, "file-57123.txt.%02X",
                      ((t.tm_year - 80) << 25) | ((t.tm_mon + 1) << 21) | (t.tm_mday << 16) |
                          (t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
        const fs::path target = file.parent_path() / "__history" / revision;
        state.ResumeTiming();
        { std::ofstream(file) << "version " << stamp; }
        const struct timespec times[2] = {{0, UTIME_OMIT}, {stamp, 0}};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(target)) {
            if (std::chrono::steady_clock::now() > deadline) {
                state.SkipWithError("no revision within 30 s");
                return;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
    }
}

// A folder of 40,000 files of 4 KiB, without history.
fs::path AddedTree() {
    const fs::path root = BenchRoot("tarnel-watch-bench") / "added";
    if (!fs::exists(root / ".complete")) {
        fs::remove_all(root);
        const std::string content(4096, 'a');
        for (int i = 0; i < 40'000; ++i) {
            const fs::path folder = root / Numbered("d", i / 400);
            if (i % 400 == 0)
                fs::create_directories(folder);
            std::ofstream(folder / Numbered("f", i)) << content;
        }
        std::ofstream(root / ".complete");
    }
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_directory())
            fs::remove_all(entry.path() / "__history");
    return root;
}

// The folder is added as the Add command does; a 5 ms timer records how late it fires.
void BM_AddFolderStall40k(benchmark::State& state) {
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path root = AddedTree();
        state.ResumeTiming();
        tarnel::TNotificator notificator;
        auto last = std::chrono::steady_clock::now();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            worst = std::max(worst, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        tick.start(5);
        notificator.SetFolders({root.string()});
        notificator.CaptureFolder(root.string());
        RunUntil([&] { return notificator.Settled() && !notificator.Busy(); });
    }
    state.counters["longest_gap_ms"] = worst;
}

// One copy at a time as `cp -p` makes it (the data written and closed, then the
// source's times set a moment later); the reports it brings, with the quiet period
// given in ms. Each report is a capture, and the two times give two revisions.
void BM_ReportsPerSave(benchmark::State& state) {
    const fs::path root = BenchRoot("tarnel-watch-bench") / "saves";
    fs::remove_all(root);
    fs::create_directories(root);
    tarnel::TChangeNotifier notifier;
    notifier.SetQuietMs(static_cast<int>(state.range(0)));
    int reports = 0, saves = 0;
    notifier.OnChange = [&reports](int, const tarnel::TChangeSet&) { ++reports; };
    notifier.AddWatch(root.string());
    notifier.SetActive(true);
    for (auto _ : state) {
        // Written beside the running event loop, as another program would.
        std::thread writer([&root, save = ++saves] {
            const std::string text = "version " + std::to_string(save) + std::string(65536, 'x');
            const std::string copy = (root / "doc.txt").string();
            const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            benchmark::DoNotOptimize(::write(fd, text.data(), text.size()));
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            const struct timespec times[2] = {{1'500'000'000 + 2 * save, 0},
                                              {1'500'000'000 + 2 * save, 0}};
            ::utimensat(AT_FDCWD, copy.c_str(), times, 0);
        });
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        writer.join();
    }
    state.counters["reports_per_save"] = static_cast<double>(reports) / saves;
}

// 10,000 new files, 100 in each of 100 directories, as fast as they can be written.
void BM_Burst10k(benchmark::State& state) {
    const fs::path root = BenchRoot("tarnel-watch-bench") / "burst";
    std::size_t worstListings = 0, missing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(root);
        for (int d = 0; d < 100; ++d)
            fs::create_directories(root / Numbered("d", d));
        tarnel::TNotificator notificator;
        std::map<std::string, std::size_t> listings;
        std::mutex lock;
        notificator.Processor().OnList = [&](const std::string& folder) {
            const std::lock_guard guard(lock);
            ++listings[folder];
        };
        notificator.SetFolders({root.string()});
        RunUntil([&] { return notificator.Settled(); });
        std::ofstream(root / "first.txt") << "x"; // the first report walks the tree whole
        RunUntil([&] { return fs::exists(root / "__history"); });
        RunUntil([&] { return !notificator.Busy(); });
        {
            const std::lock_guard guard(lock);
            listings.clear();
        }
        state.ResumeTiming();
        for (int i = 0; i < 10'000; ++i)
            std::ofstream(root / Numbered("d", i % 100) / Numbered("f", i)) << "content " << i;
        const auto counted = [&] {
            std::size_t kept = 0;
            for (int d = 0; d < 100; ++d) {
                const fs::path history = root / Numbered("d", d) / "__history";
                if (fs::exists(history))
                    kept += static_cast<std::size_t>(
                        std::distance(fs::directory_iterator(history), fs::directory_iterator()));
            }
            return kept;
        };
        RunUntil([&] { return counted() >= 10'000 && !notificator.Busy(); }, 60);
        missing = 10'000 - std::min<std::size_t>(10'000, counted());
        const std::lock_guard guard(lock);
        for (const auto& [folder, count] : listings)
            worstListings = std::max(worstListings, count);
    }
    state.counters["most_listings_of_a_dir"] = static_cast<double>(worstListings);
    state.counters["missing"] = static_cast<double>(missing);
}

// Exit while a large tree is being armed: how long the program waits for the watch.
void BM_ExitDuringArming(benchmark::State& state) {
    const auto& dirs = DirectoryTree(0);
    for (auto _ : state) {
        auto notificator = std::make_unique<tarnel::TNotificator>();
        notificator->SetFolders({dirs.front()});
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the arming is under way
        const auto start = std::chrono::steady_clock::now();
        notificator.reset();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// Context switches of this process while the watches sit idle for one second.
long ContextSwitches() {
    std::ifstream status("/proc/self/status");
    std::string line;
    long total = 0;
    while (std::getline(status, line))
        if (line.find("ctxt_switches:") != std::string::npos)
            total += std::atol(line.substr(line.find(':') + 1).c_str());
    return total;
}

// Arg 1 adds a controlled folder that is missing: it is waited for without a timer.
void BM_IdleWakeups(benchmark::State& state) {
    const auto& dirs = DirectoryTree(0);
    tarnel::TNotificator notificator;
    std::vector<std::string> folders{dirs.front()};
    if (state.range(0) != 0)
        folders.push_back(dirs.front() + "-missing/folder");
    notificator.SetFolders(folders);
    RunUntil([&] { return notificator.Settled() && !notificator.Busy(); }, 60);
    long switches = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        const long before = ContextSwitches();
        loop.exec();
        switches = ContextSwitches() - before;
    }
    state.counters["wakeups_per_s"] = static_cast<double>(switches);
}

} // namespace

BENCHMARK(BM_ArmBareInotify)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArmBareInotifyAndStat)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArmChangeNotifier)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArmRatio)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureWalk100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteToRevision100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitDuringArming)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleWakeups)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportsPerSave)->Arg(0)->Arg(tarnel::TChangeNotifier::KQuietMs)->Iterations(20);
BENCHMARK(BM_AddFolderStall40k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Burst10k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
