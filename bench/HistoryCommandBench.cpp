// `tarnel-history log` of a file with 10,000 revisions in a history folder of
// 100,000 entries, against `ls -f` of that folder, both as processes in the same run.
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnel::bench {
namespace {

namespace fs = std::filesystem;

constexpr int KEntries = 100'000;
constexpr int KRevisions = 10'000;

// report.txt has every tenth entry; its revisions have the sizes an edited file has.
const fs::path& Fixture() {
    static const fs::path root = [] {
        const fs::path folder = BenchRoot("tarnel-history-command-bench");
        const fs::path history = folder / "__history";
        if (!fs::exists(history / "zz-complete")) {
            fs::remove_all(folder);
            fs::create_directories(history);
            for (int i = 0; i < KEntries; ++i) {
                const bool ours = i % (KEntries / KRevisions) == 0;
                // Stamps two seconds apart from 2026-01-01 00:00:00, packed as the
                // store packs them.
                const unsigned seconds = static_cast<unsigned>(i) * 2;
                const unsigned stamp = (46U << 25) | (1U << 21) | ((1 + seconds / 86400) << 16) |
                                       ((seconds / 3600 % 24) << 11) | ((seconds / 60 % 60) << 5) |
                                       (seconds % 60 / 2);
                const std::string plain =
                    ours ? std::string("report.txt") : Numbered("other", i % 997, ".txt");
                char name[64];
                std::snprintf(name, sizeof name, "%s.%08X", plain.c_str(), stamp);
                const std::string content(static_cast<std::size_t>(100 + i % 1000), 'x');
                if (std::FILE* file = std::fopen((history / name).c_str(), "wb")) {
                    std::fwrite(content.data(), 1, content.size(), file);
                    std::fclose(file);
                }
            }
            // Of the same size and bytes as one revision in a hundred: those get read.
            std::FILE* file = std::fopen((folder / "report.txt").c_str(), "wb");
            std::fputs(std::string(200, 'x').c_str(), file);
            std::fclose(file);
            std::fclose(std::fopen((history / "zz-complete").c_str(), "wb"));
        }
        return folder;
    }();
    return root;
}

// Runs a program to the end with its output thrown away.
void RunQuietly(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

void BM_LsF(benchmark::State& state) {
    const std::string history = (Fixture() / "__history").string();
    for (auto _ : state)
        RunQuietly({"ls", "-f", history});
}
// Medians of five: a busy moment of the machine moves one run, not the figure.
BENCHMARK(BM_LsF)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_HistoryLog(benchmark::State& state) {
    const std::string file = (Fixture() / "report.txt").string();
    for (auto _ : state)
        RunQuietly({TARNEL_HISTORY_PROGRAM, "log", file});
}
BENCHMARK(BM_HistoryLog)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace tarnel::bench

BENCHMARK_MAIN();
