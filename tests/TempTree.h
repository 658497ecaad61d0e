#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace tarnel::test {

// A temporary folder tree for one test, removed with everything in it at the end.
class TTempTree {
public:
    // Who can reach the tree: its owner (made in the temporary folder), or every user
    // (for a test that reads it as another user; made where every folder above can be
    // entered by all, as a private temporary folder would stop them).
    enum class TReach { Owner, Everyone };
    explicit TTempTree(TReach reach = TReach::Owner);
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

namespace tarnel::test {

// A mount over a test folder for the lifetime of the object: a small tmpfs (to fill
// a disk) or a read-only bind of the folder itself (to refuse writes even to root).
// Ok() is false where mounting is not allowed; tests then skip.
class TMount {
public:
    static TMount SmallDisk(const std::string& folder, int kilobytes);
    static TMount ReadOnly(const std::string& folder);
    // A file system of the type ("btrfs", "ext4") made in a sparse image beside the
    // folder and mounted there through a loop device.
    static TMount Image(const std::string& folder, const std::string& type, int megabytes);
    TMount(TMount&& other) noexcept;
    ~TMount();

    bool Ok() const { return FOk; }

private:
    TMount(std::string folder, bool ok) : FFolder(std::move(folder)), FOk(ok) {}
    std::string FFolder;
    bool FOk;
};

} // namespace tarnel::test

#include <QString>
#include <ostream>

// How GoogleTest prints a text in a failure: as the text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
