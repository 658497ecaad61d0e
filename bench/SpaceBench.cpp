// What keeping less costs:
// - a no-change rescan of 100,000 files with and without an ignore file of 20
//   common patterns (none of which matches, so both keep the same files);
// - planning the thinning of 100,000 revisions of 1,000 files against listing their
//   history folders, and with 1,000 of them pinned against none;
// - a revision of a 1 GiB file on a loop-mounted btrfs (its time, and the space it adds)
//   against the same on ext4.
// The last needs root and loop devices, and says so when it cannot have them.
#include "bench/BenchSupport.h"
#include "capture/Processor.h"
#include "platform/DirListing.h"
#include "platform/FileHandle.h"
#include "revstore/Pins.h"
#include "revstore/Thinning.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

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

// Pins one revision of every file, among its ten oldest (which the weekly thinning
// partly removes), or takes the pins away.
void PinOnePerFile(const fs::path& root, bool pin) {
    for (int d = 0; d < 10; ++d) {
        const fs::path history = root / Numbered("d", d) / "__history";
        if (!pin) {
            fs::remove(history / std::string(KPinsName));
            continue;
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(history))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> pinned;
        for (std::size_t i = 0; i + 100 <= names.size(); i += 100)
            pinned.push_back(names[i + (i / 100) % 10]);
        PinRevisions(history.string(), pinned, "kept");
    }
}

void BM_PlanThinning(benchmark::State& state) {
    const fs::path root = History();
    const bool pins = state.range(1) != 0;
    PinOnePerFile(root, pins);
    TKeepRule rule;
    rule.Thin = true;
    TThinPlan plan;
    for (auto _ : state)
        plan = PlanThinning(root.string(), rule, std::time(nullptr), state.range(0) != 0);
    PinOnePerFile(root, false);
    state.counters["planned"] = static_cast<double>(plan.Remove.size());
    state.counters["kept_pinned"] = static_cast<double>(plan.KeptPinned);
}
// First: 0 as after a capture, 1 with the bytes the preview of a clean-up shows.
// Second: 0 no pins, 1 a thousand.
BENCHMARK(BM_PlanThinning)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

std::uint64_t UsedBytes(const fs::path& path) {
    const TFileHandle folder = OpenFolder(path.string());
    ::syncfs(folder.Get());
    struct statvfs fs {};
    ::statvfs(path.c_str(), &fs);
    return static_cast<std::uint64_t>(fs.f_blocks - fs.f_bfree) * fs.f_frsize;
}

// A file system of the kind in a sparse image, mounted through a loop device while
// the benchmark runs.
class TLoopDisk {
public:
    TLoopDisk(const std::string& type, int megabytes) : FFolder(BenchRoot("tarnel-loop") / type) {
        fs::create_directories(FFolder);
        const std::string image = FFolder.string() + ".img";
        const std::string make = "truncate -s " + std::to_string(megabytes) + "M '" + image +
                                 "' && mkfs." + type + " -q '" + image + "' >/dev/null 2>&1";
        FMounted =
            std::system(make.c_str()) == 0 &&
            std::system(
                ("mount -o loop '" + image + "' '" + FFolder.string() + "' 2>/dev/null").c_str()) ==
                0;
    }
    ~TLoopDisk() {
        if (FMounted)
            std::system(("umount '" + FFolder.string() + "'").c_str());
        fs::remove(FFolder.string() + ".img");
    }
    bool Mounted() const { return FMounted; }
    const fs::path& Folder() const { return FFolder; }

private:
    fs::path FFolder;
    bool FMounted = false;
};

// 0: btrfs, where the revision shares the file's blocks; 1: ext4, a copy of its own.
void BM_RevisionOfAGigabyte(benchmark::State& state) {
    const std::string type = state.range(0) == 0 ? "btrfs" : "ext4";
    const TLoopDisk disk(type, 6144); // the file and, on ext4, a copy for each round
    if (!disk.Mounted()) {
        state.SkipWithError("no loop device or mkfs here (root and btrfs-progs are needed)");
        return;
    }
    const fs::path file = disk.Folder() / "big.bin";
    {
        std::ofstream out(file, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (int i = 0; i < 1024; ++i) {
            for (std::size_t j = 0; j < block.size(); j += 4096)
                block[j] = static_cast<char>(i + j);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    TProcessor processor;
    std::uint64_t added = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::time_t time = 1'800'000'000 + 2 * ++round;
        fs::last_write_time(file, fs::file_time_type::clock::from_sys(
                                      std::chrono::system_clock::from_time_t(time)));
        const std::uint64_t before = UsedBytes(disk.Folder());
        state.ResumeTiming();
        try {
            processor.ProcessFolder(disk.Folder().string());
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
        state.PauseTiming();
        added = std::max(added, UsedBytes(disk.Folder()) - before);
        state.ResumeTiming();
    }
    state.counters["added_MiB"] = static_cast<double>(added) / (1 << 20);
}
BENCHMARK(BM_RevisionOfAGigabyte)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnel::bench

// Defines main, so it has to stand outside the namespaces.
BENCHMARK_MAIN();
