// Capture against bare references over the same trees:
// - a rescan with nothing changed against a plain walk that makes the same system
//   calls (one listing per folder, one stat per file, one existence test per name);
// - a first capture against `cp -a --reflink=auto` of the same files;
// - a capture of 10,000 changed files with "only when the content changed" on against
//   the same capture with it off.
// Trees hold files in folders of 100, under TARNEL_BENCH_DIR or the temporary folder.
#include "capture/Processor.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using tarnel::bench::BenchRoot;
using tarnel::bench::CopyArchive;
using tarnel::bench::Numbered;

constexpr int KFilesPerFolder = 100;

// A tree of `files` files of 1 to 4 KiB, made once per size and kept for the run.
fs::path Tree(int files) {
    // Google Benchmark can call one benchmark function several times while it settles on an
    // iteration count, so a tree is remembered by size instead of rebuilt. The four benchmarks
    // share these trees, with whatever history the previous one left in them.
    static std::map<int, fs::path> made;
    if (auto it = made.find(files); it != made.end())
        return it->second;
    const fs::path root = BenchRoot("tarnel-bench") / Numbered("tree-", files);
    // Left-overs of an earlier run go first, so a tree starts the run without any history.
    fs::remove_all(root);
    const std::string block(4096, 'x');
    for (int i = 0; i < files; ++i) {
        // For i = 1234 the file is d1/e12/file-1234.txt: the e number counts through the whole
        // tree, not from zero in each d folder.
        const fs::path folder =
            root / Numbered("d", i / KFilesPerFolder / 10) / Numbered("e", i / KFilesPerFolder);
        if (i % KFilesPerFolder == 0)
            fs::create_directories(folder);
        // The length stays within the 4096-byte block, from 1024 to 4095: i = 100 gives 1024 +
        // 3700 % 3072 = 1652.
        std::ofstream(folder / Numbered("file-", i, ".txt"), std::ios::binary)
            .write(block.data(), 1024 + (i * 37) % 3072);
    }
    made[files] = root;
    return root;
}

void RemoveHistory(const fs::path& root) {
    // Paths are gathered before anything is deleted, because removing folders under a running
    // recursive iterator would upset the walk. A match inside a folder already deleted does no
    // harm: remove_all returns 0 for a missing path.
    std::vector<fs::path> doomed;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename() == "__history" || entry.path().filename() == ".hidden")
            doomed.push_back(entry.path());
    for (const auto& path : doomed)
        fs::remove_all(path);
}

// The reference walk: readdir, fstatat, and one fstatat of the revision name per file.
void BareWalk(int dirFd, long& found) {
    // A second descriptor of the same folder: fdopendir takes it over and closedir closes it,
    // while dirFd stays usable below and remains the caller's to close.
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY);
    DIR* dir = ::fdopendir(listFd);
    // This is -1 in a folder without history; the lookups below then fail and count nothing.
    const int historyFd = ::openat(dirFd, "__history", O_RDONLY | O_DIRECTORY);
    char name[512];
    while (const dirent* ent = ::readdir(dir)) {
        // This also passes over "." and "..", which would make the recursion endless.
        if (ent->d_name[0] == '.')
            continue;
        if (ent->d_type == DT_DIR) {
            if (std::string_view(ent->d_name) == "__history")
                continue;
            const int sub = ::openat(dirFd, ent->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            BareWalk(sub, found);
            ::close(sub);
            continue;
        }
        struct stat st {};
        ::fstatat(dirFd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW);
        struct tm t {};
        ::localtime_r(&st.st_mtime, &t);
        // tm_year counts from 1900, so less 80 it counts from 1980; seconds are halved to fit five
        // bits. A file-7.txt written at 14:30:08 on 2026-03-05, local time, is looked up as
        // file-7.txt.5C6573C4.
        const unsigned stamp = ((t.tm_year - 80) << 25) | ((t.tm_mon + 1) << 21) |
                               (t.tm_mday << 16) | (t.tm_hour << 11) | (t.tm_min << 5) |
                               (t.tm_sec / 2);
        std::snprintf(name, sizeof name, "%s.%02X", ent->d_name, stamp);
        found += ::fstatat(historyFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    ::closedir(dir);
    if (historyFd >= 0)
        ::close(historyFd);
}

void CapturedTree(const fs::path& root) {
    // The first call for a tree captures it, outside the timed loops. RemoveHistory does not clear
    // this flag, so a rescan run after a first-capture benchmark would find the history gone and
    // not restored.
    static std::map<fs::path, bool> captured;
    if (!captured[root])
        tarnel::TProcessor().ProcessFolder(root.string());
    captured[root] = true;
}

void BM_RescanProcessor(benchmark::State& state) {
    const fs::path root = Tree(static_cast<int>(state.range(0)));
    CapturedTree(root);
    tarnel::TProcessor processor;
    for (auto _ : state)
        processor.ProcessFolder(root.string());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RescanBareWalk(benchmark::State& state) {
    const fs::path root = Tree(static_cast<int>(state.range(0)));
    CapturedTree(root);
    long found = 0;
    for (auto _ : state) {
        const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
        BareWalk(fd, found);
        ::close(fd);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FirstCaptureProcessor(benchmark::State& state) {
    const fs::path root = Tree(static_cast<int>(state.range(0)));
    tarnel::TProcessor processor;
    for (auto _ : state) {
        // Deleting the previous capture and flushing it to disk stay off the clock, so that
        // pending writes do not slow the timed part.
        state.PauseTiming();
        RemoveHistory(root);
        ::sync();
        state.ResumeTiming();
        processor.ProcessFolder(root.string());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FirstCaptureCp(benchmark::State& state) {
    const fs::path root = Tree(static_cast<int>(state.range(0)));
    RemoveHistory(root);
    const fs::path copy = BenchRoot("tarnel-bench") / "copy";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(copy);
        ::sync();
        state.ResumeTiming();
        if (!CopyArchive(root, copy))
            state.SkipWithError("cp failed");
    }
    fs::remove_all(copy);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every file of the tree written again with other bytes of the same size, the last one
// changed (so a comparison reads it all), at a time of its own for each round.
void ChangeEveryFile(const fs::path& root, int round) {
    const std::time_t time = 1'800'000'000 + 2 * round;
    const struct timespec times[2] = {{time, 0}, {time, 0}};
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().parent_path().filename() == "__history" ||
            entry.path().filename().string().front() == '.')
            continue;
        const int fd = ::open(entry.path().c_str(), O_WRONLY | O_CLOEXEC);
        const off_t size = ::lseek(fd, 0, SEEK_END);
        const char mark = static_cast<char>('a' + round % 26);
        if (::pwrite(fd, &mark, 1, size - 1) != 1)
            std::perror("pwrite");
        ::futimens(fd, times);
        ::close(fd);
    }
}

// 0: every new time keeps a revision; 1: only changed content does (all of it is).
void BM_ChangedCapture(benchmark::State& state) {
    const fs::path root = Tree(10'000);
    RemoveHistory(root);
    tarnel::TProcessor processor;
    tarnel::TCaptureOptions options;
    options.OnlyChanged = state.range(0) != 0;
    processor.ProcessFolder(root.string(), false, options);
    static int round = 0; // times only ever go forward, from one run to the next
    for (auto _ : state) {
        state.PauseTiming();
        ChangeEveryFile(root, ++round);
        ::sync();
        state.ResumeTiming();
        processor.ProcessFolder(root.string(), false, options);
        if (processor.LastCount().Revisions != 10'000)
            state.SkipWithError("not every change was kept");
    }
    RemoveHistory(root);
    state.SetItemsProcessed(state.iterations() * 10'000);
}

} // namespace

BENCHMARK(BM_ChangedCapture)->Arg(0)->Arg(1)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RescanBareWalk)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RescanProcessor)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstCaptureCp)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstCaptureProcessor)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
