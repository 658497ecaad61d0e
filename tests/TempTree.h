#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnel::test {

// A temporary folder tree for one test, removed with everything in it at the end.
class TTempTree {
public:
    TTempTree();
    ~TTempTree();
    TTempTree(const TTempTree&) = delete;
    TTempTree& operator=(const TTempTree&) = delete;

    const std::filesystem::path& Root() const { return FRoot; }
    std::string Path(const std::string& relative = {}) const;

    // Writes a file (making its folders), optionally with a last-write time in UTC.
    std::string Write(const std::string& relative, const std::string& content);
    std::string Write(const std::string& relative, const std::string& content, std::time_t mtime);
    std::string Folder(const std::string& relative);

    static std::string Read(const std::string& path);
    static void SetMTime(const std::string& path, std::time_t mtime);
    // Names in a folder, sorted; empty when it does not exist.
    static std::vector<std::string> Names(const std::string& folder);

private:
    std::filesystem::path FRoot;
};

// Sets TZ for the lifetime of the object.
class TTimeZone {
public:
    explicit TTimeZone(const char* zone);
    ~TTimeZone();

private:
    std::string FOld;
    bool FHadOld;
};

// Seconds since the epoch of a UTC calendar time.
std::time_t Utc(int year, int month, int day, int hour, int minute, int second);

} // namespace tarnel::test
