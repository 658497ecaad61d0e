// The history mounted (tarnel-history mount) against the same bytes read directly:
// - a 1 GB version read through versions/ against its revision file, warm (both read
//   once before) and cold (the page cache dropped before each read, where it can be);
// - `ls -lR` and `grep -r` of a 10,000-file moment under at/ against a plain copy of
//   the same files, and their first walk of a fresh mount.
// Needs FUSE (/dev/fuse and fusermount3); says so when it has none.
#include "bench/BenchSupport.h"
#include "capture/Processor.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace tarnel::bench {
namespace {

namespace fs = std::filesystem;

// A folder mounted while the benchmarks run.
class TMounted {
public:
    explicit TMounted(const fs::path& folder) : FPoint(BenchRoot("tarnel-mount-bench") / "mnt") {
        RunQuietly("fusermount3 -uz '" + FPoint.string() + "'");
        fs::create_directories(FPoint);
        FOk = RunQuietly(std::string(TARNEL_HISTORY_PROGRAM) + " mount '" + folder.string() +
                         "' '" + FPoint.string() + "'") == 0;
    }
    ~TMounted() { RunQuietly("fusermount3 -u '" + FPoint.string() + "'"); }
    bool Ok() const { return FOk; }
    const fs::path& Point() const { return FPoint; }

private:
    fs::path FPoint;
    bool FOk = false;
};

// The folder with the 1 GB file, captured once; and its mount.
const fs::path& LargeFolder() {
    static const fs::path folder = [] {
        const fs::path root = BenchRoot("tarnel-mount-bench") / "large";
        if (!fs::exists(root / "__history")) {
            fs::remove_all(root);
            fs::create_directories(root);
            std::ofstream out(root / "big.bin", std::ios::binary);
            std::string block(1 << 20, '\0');
            for (int i = 0; i < 1024; ++i) {
                for (std::size_t j = 0; j < block.size(); j += 512)
                    block[j] = static_cast<char>(i + j / 512);
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
            out.close();
            TProcessor().ProcessFolder(root.string());
        }
        return root;
    }();
    return folder;
}

bool DropCaches() {
    ::sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    return static_cast<bool>(drop.flush());
}

std::uint64_t ReadAll(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto buffer = std::make_unique<char[]>(1 << 20);
    std::uint64_t total = 0;
    for (ssize_t got; (got = ::read(fd, buffer.get(), 1 << 20)) > 0;)
        total += static_cast<std::uint64_t>(got);
    ::close(fd);
    return total;
}

// First: 0 the revision file, 1 through the mount. Second: 0 warm, 1 cold.
void BM_ReadVersion(benchmark::State& state) {
    const fs::path folder = LargeFolder();
    const TMounted mount(folder);
    if (!mount.Ok()) {
        state.SkipWithError("FUSE cannot be used here (/dev/fuse and fusermount3 are needed)");
        return;
    }
    const fs::path revision = fs::directory_iterator(folder / "__history")->path();
    const fs::path version = fs::directory_iterator(mount.Point() / "versions" / "big.bin")->path();
    const fs::path& path = state.range(0) == 0 ? revision : version;
    const bool cold = state.range(1) != 0;
    ReadAll(path);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            if (!DropCaches()) {
                state.SkipWithError("the page cache cannot be dropped here");
                break;
            }
            state.ResumeTiming();
        }
        if (ReadAll(path) != std::uint64_t{1} << 30)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(state.iterations() * (std::int64_t{1} << 30));
}
BENCHMARK(BM_ReadVersion)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// 10,000 text files of 1 to 8 KiB in folders of 100: once captured, once as a plain copy.
std::pair<fs::path, fs::path> Trees() {
    static const std::pair<fs::path, fs::path> trees = [] {
        const fs::path captured = BenchRoot("tarnel-mount-bench") / "captured";
        const fs::path plain = BenchRoot("tarnel-mount-bench") / "plain";
        if (!fs::exists(plain)) {
            fs::remove_all(captured);
            std::string text;
            for (int line = 0; text.size() < 8192; ++line)
                text += "line " + std::to_string(line) + " of some ordinary text in a file\n";
            for (int i = 0; i < 10'000; ++i) {
                const fs::path dir = captured / Numbered("d", i / 1000) / Numbered("e", i / 100);
                if (i % 100 == 0)
                    fs::create_directories(dir);
                std::ofstream(dir / Numbered("file-", i, ".txt"))
                    << text.substr(0, 1024 + static_cast<std::size_t>(i * 37) % 7168);
            }
            TProcessor().ProcessFolder(captured.string());
            CopyArchive(captured, plain);
            std::vector<fs::path> doomed;
            for (const auto& entry : fs::recursive_directory_iterator(plain))
                if (entry.path().filename() == "__history" || entry.path().filename() == ".hidden")
                    doomed.push_back(entry.path());
            for (const fs::path& path : doomed)
                fs::remove_all(path);
        }
        return std::pair(captured, plain);
    }();
    return trees;
}

// First: 0 ls -lR, 1 grep -r. Second: 0 the plain copy, 1 the moment through the mount.
void BM_ToolOverAMoment(benchmark::State& state) {
    const auto [captured, plain] = Trees();
    const TMounted mount(captured);
    if (!mount.Ok()) {
        state.SkipWithError("FUSE cannot be used here (/dev/fuse and fusermount3 are needed)");
        return;
    }
    const fs::path moment =
        mount.Point() / "at" / fs::directory_iterator(mount.Point() / "at")->path().filename();
    const fs::path& tree = state.range(1) == 0 ? plain : moment;
    const std::string command = state.range(0) == 0
                                    ? "ls -lR '" + tree.string() + "'"
                                    : "grep -r 'line 99 of' '" + tree.string() + "'";
    TimeCommand(state, command);
}
BENCHMARK(BM_ToolOverAMoment)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The first walk of a moment on a fresh mount, where the kernel knows nothing of it yet
// (the revisions' bytes are in the page cache, as the plain copy's are above).
// 0 ls -lR, 1 grep -r.
void BM_FirstWalkOfAMoment(benchmark::State& state) {
    const fs::path captured = Trees().first;
    const std::string tool = state.range(0) == 0 ? "ls -lR '" : "grep -r 'line 99 of' '";
    for (auto _ : state) {
        state.PauseTiming();
        auto mount = std::make_unique<TMounted>(captured);
        if (!mount->Ok()) {
            state.SkipWithError("FUSE cannot be used here (/dev/fuse and fusermount3 are needed)");
            break;
        }
        const fs::path moment = mount->Point() / "at" /
                                fs::directory_iterator(mount->Point() / "at")->path().filename();
        state.ResumeTiming();
        if (RunQuietly(tool + moment.string() + "'") != 0)
            state.SkipWithError("the walk failed");
        state.PauseTiming();
        mount.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstWalkOfAMoment)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnel::bench

BENCHMARK_MAIN();
