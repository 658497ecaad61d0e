#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace tarnel::bench {

// Where a benchmark makes its trees: TARNEL_BENCH_DIR, else the temporary folder.
inline std::filesystem::path BenchRoot(const char* name) {
    const char* dir = std::getenv("TARNEL_BENCH_DIR");
    return std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) /
           name;
}

// "prefix<number>"; also keeps GCC 12 from a false -Wrestrict alarm on literal + to_string.
inline std::string Numbered(const char* prefix, long number, const char* suffix = "") {
    std::string name(prefix);
    name += std::to_string(number);
    name += suffix;
    return name;
}

// What the comparisons measure against: `cp -a` of a tree to a place that is not there
// yet, as the shell runs it; false when it failed.
inline bool CopyArchive(const std::filesystem::path& from, const std::filesystem::path& to) {
    const std::string command =
        "cp -a --reflink=auto '" + from.string() + "' '" + to.string() + "'";
    return std::system(command.c_str()) == 0;
}

// A command as the shell runs it, its output thrown away; its status.
inline int RunQuietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Times a command as the shell runs it, run once before to warm the caches; a run
// that fails ends the benchmark with the command as its error.
inline void TimeCommand(benchmark::State& state, const std::string& command) {
    RunQuietly(command);
    for (auto _ : state)
        if (RunQuietly(command) != 0) {
            state.SkipWithError(command.c_str());
            break;
        }
}

// The resident memory of this process now, in KiB.
inline long ResidentKilobytes() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace tarnel::bench
