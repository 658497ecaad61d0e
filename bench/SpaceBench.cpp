// What keeping less costs:
// - a no-change rescan of 100,000 files with and without an ignore file of 20
//   common patterns (none of which matches, so both keep the same files);
// - planning the thinning of 100,000 revisions of 1,000 files against listing their
//   history folders.
#include "bench/BenchSupport.h"
#include "capture/Processor.h"
#include "platform/DirListing.h"
#include "revstore/Thinning.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>

namespace tarnel::bench {
namespace {

namespace fs = std::filesystem;

// 100,000 files in folders of 100, captured once, so that a rescan keeps nothing new.
fs::path CapturedTree() {
    static const fs::path root = [] {
        const fs::path folder = BenchRoot("tarnel-space-bench") / "files";
        // The marker is written last, so a tree left half built by an interrupted run is deleted
        // and made again, while a finished one is reused by later runs.
        if (!fs::exists(folder / ".complete")) {
            fs::remove_all(folder);
            for (int i = 0; i < 100'000; ++i) {
                // File 57123 goes to d57/e571, as the second number runs on across the parent
                // folders.
                const fs::path dir = folder / Numbered("d", i / 1000) / Numbered("e", i / 100);
                if (i % 100 == 0)
                    fs::create_directories(dir);
                std::ofstream(dir / Numbered("file-", i, ".txt")) << "content " << i;
            }
            TProcessor().ProcessFolder(folder.string());
            std::ofstream(folder / ".complete");
        }
        return folder;
    }();
    return root;
}

void BM_Rescan100k(benchmark::State& state) {
    const fs::path root = CapturedTree();
    const fs::path ignore = root / ".tarnelignore";
    // The argument is only tested against zero; the 20 in the registration just states how many
    // patterns are written. The stream closes at the end of this block, before the first scan.
    if (state.range(0) != 0) {
        std::ofstream out(ignore);
        for (const char* pattern :
             {"build/",  "dist/",         "out/",         "target/", "*.o",
              "*.obj",   "node_modules/", "vendor/",      "*.swp",   "*.swo",
              "*~",      "*.bak",         "__pycache__/", "*.pyc",   "cache/",
              "*.cache", "/local/",       "**/tmp/**",    "*.[oa]",  "!keep.o"})
            out << pattern << '\n';
    } else {
        // An ignore file may remain from a run that was cut short; removing one that isn't there
        // is no error.
        fs::remove(ignore);
    }
    TProcessor processor;
    for (auto _ : state)
        processor.ProcessFolder(root.string());
    fs::remove(ignore);
}
BENCHMARK(BM_Rescan100k)
    ->Arg(0)
    ->Arg(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// 1,000 files in 10 folders, 100 revisions each, one a day back from now.
fs::path History() {
    static const fs::path root = [] {
        const fs::path folder = BenchRoot("tarnel-space-bench") / "history";
        if (!fs::exists(folder / ".complete")) {
            fs::remove_all(folder);
            const std::time_t now = std::time(nullptr);
            for (int f = 0; f < 1000; ++f) {
                const fs::path dir = folder / Numbered("d", f / 100);
                fs::create_directories(dir / "__history");
                std::ofstream(dir / Numbered("file-", f, ".txt")) << "now";
                for (int r = 0; r < 100; ++r) {
                    // Revision r lies r days back, and each file is shifted by f seconds more, so
                    // revision 99 of file 999 is 99 days, 16 minutes and 39 seconds old.
                    const std::time_t time = now - static_cast<std::time_t>(r) * 86400 - f;
                    std::tm t{};
                    ::localtime_r(&time, &t);
                    char name[64];
                    // The suffix is the local time packed in DOS form: year since 1980, month,
                    // day, hour, minute and half the seconds. 5 March 2024, 14:30:10 gives
                    // 586573C5.
                    std::snprintf(name, sizeof name, "file-%d.txt.%08X", f,
                                  ((t.tm_year - 80) << 25) | ((t.tm_mon + 1) << 21) |
                                      (t.tm_mday << 16) | (t.tm_hour << 11) | (t.tm_min << 5) |
                                      (t.tm_sec / 2));
                    std::ofstream(dir / "__history" / name) << r;
                }
            }
            std::ofstream(folder / ".complete");
        }
        return folder;
    }();
    return root;
}

void BM_ListHistories(benchmark::State& state) {
    const fs::path root = History();
    TDirListing listing;
    // Each folder holds the histories of 100 files, so one pass reads 10 folders of 10,000 names.
    for (auto _ : state)
        for (int d = 0; d < 10; ++d)
            benchmark::DoNotOptimize(
                listing.ReadPath((root / Numbered("d", d) / "__history").string()));
}
BENCHMARK(BM_ListHistories)->Unit(benchmark::kMillisecond);

void BM_PlanThinning(benchmark::State& state) {
    const fs::path root = History();
    TKeepRule rule;
    rule.Thin = true;
    std::size_t planned = 0;
    // Keeps the count of the last plan, not a sum over iterations; the current time is read anew
    // for each plan.
    for (auto _ : state)
        planned = PlanThinning(root.string(), rule, std::time(nullptr), state.range(0) != 0)
                      .Remove.size();
    state.counters["planned"] = static_cast<double>(planned);
}
// 0: as after a capture; 1: with the bytes the preview of a clean-up shows.
BENCHMARK(BM_PlanThinning)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnel::bench

// Defines main, so it has to stand outside the namespaces.
BENCHMARK_MAIN();
