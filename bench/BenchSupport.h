#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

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

} // namespace tarnel::bench
