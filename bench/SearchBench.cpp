// `tarnel-history grep -F` over 100,000 versions (about 1 GB of text) in history
// folders, against `grep -rF` over the same history folders, and `rg -F` where ripgrep
// is installed; each as a process, in the same run, the page cache warm.
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace tarnel::bench {
namespace {

namespace fs = std::filesystem;

constexpr int KFiles = 1000;
constexpr int KRevisions = 100; // of each file: 100,000 versions

// Texts of about 10 KiB, each revision a little different; "the budget paragraph"
// stands in one revision of one file in a hundred.
const fs::path& Fixture() {
    static const fs::path root = [] {
        const fs::path folder = BenchRoot("tarnel-search-bench");
        if (fs::exists(folder / ".complete"))
            return folder;
        fs::remove_all(folder);
        std::string base;
        for (int line = 0; base.size() < 10'000; ++line)
            base += "line " + std::to_string(line) + " of an ordinary text about plans\n";
        for (int f = 0; f < KFiles; ++f) {
            const fs::path dir = folder / Numbered("d", f / 100);
            fs::create_directories(dir / "__history");
            for (int r = 0; r < KRevisions; ++r) {
                // Stamps a minute apart from 2026-01-01, packed as the store packs them.
                const int minutes = r * 60 + f % 60;
                const unsigned stamp = (46U << 25) | (1U << 21) | ((1U + minutes / 1440) << 16) |
                                       ((minutes / 60 % 24) << 11) | ((minutes % 60) << 5);
                char name[64];
                std::snprintf(name, sizeof name, "file-%d.txt.%08X", f, stamp);
                std::ofstream out(dir / "__history" / name, std::ios::binary);
                out << base << "revision " << r << " of file " << f << '\n';
                if (f % 100 == 0 && r == 50)
                    out << "the budget paragraph\n";
            }
        }
        std::ofstream(folder / ".complete");
        return folder;
    }();
    return root;
}

// 0: grep -rF; 1: tarnel-history grep -F; 2: rg -F (skipped without ripgrep).
void BM_SearchEveryVersion(benchmark::State& state) {
    const fs::path root = Fixture();
    const std::string quoted = "'" + root.string() + "'";
    const std::string command =
        state.range(0) == 0 ? "grep -rF 'the budget paragraph' " + quoted
        : state.range(0) == 1
            ? std::string(TARNEL_HISTORY_PROGRAM) + " grep -F 'the budget paragraph' " + quoted
            : "rg -F --no-ignore --hidden 'the budget paragraph' " + quoted;
    if (state.range(0) == 2 && RunQuietly("command -v rg") != 0) {
        state.SkipWithError("ripgrep is not installed");
        return;
    }
    TimeCommand(state, command);
}
BENCHMARK(BM_SearchEveryVersion)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnel::bench

BENCHMARK_MAIN();
