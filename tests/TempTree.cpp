#include "tests/TempTree.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tarnel::test {

namespace {

// Whether every user may enter the folder and each folder above it.
bool EveryoneEnters(const fs::path& folder) {
    // The root folder is its own parent, which ends the loop: for /tmp/x the folders checked are
    // /tmp/x, /tmp and /.
    for (fs::path at = folder;; at = at.parent_path()) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            return false;
        if (at == at.parent_path())
            return true;
    }
}

fs::path BaseFor(TTempTree::TReach reach) {
    const fs::path temporary = fs::temp_directory_path();
    if (reach == TTempTree::TReach::Owner)
        return temporary;
    for (const fs::path& base :
         {temporary, fs::path("/tmp"), fs::path("/var/tmp"), fs::path("/dev/shm"), fs::path("/")})
        if (EveryoneEnters(base) && ::access(base.c_str(), W_OK) == 0)
            return base;
    throw std::runtime_error("no folder every user can enter");
}

} // namespace

TTempTree::TTempTree(TReach reach) {
    // mkdtemp replaces the X's in place, so the buffer must be writable and afterwards holds the
    // real name.
    std::string pattern = (BaseFor(reach) / "tarnel-tree-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    FRoot = pattern;
    // mkdtemp makes the folder with mode 0700; this widens it to 0755.
    if (reach == TReach::Everyone)
        fs::permissions(FRoot, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
}

TTempTree::~TTempTree() {
    // Errors are collected here because a destructor must not throw. A folder gets its permissions
    // before the iterator's next step enters it; links are skipped, as the change would reach
    // their targets.
    std::error_code ignored;
    // Read-only files and folders made by a test must not stop the clean-up.
    for (auto it = fs::recursive_directory_iterator(FRoot, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (!it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(FRoot, ignored);
}

std::string TTempTree::Path(const std::string& relative) const {
    // Joining an empty name would leave a trailing slash on the root.
    return relative.empty() ? FRoot.string() : (FRoot / relative).string();
}

std::string TTempTree::Write(const std::string& relative, const std::string& content) {
    const fs::path path = FRoot / relative;
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path.string();
}

std::string TTempTree::Write(const std::string& relative, const std::string& content,
                             std::time_t mtime) {
    const std::string path = Write(relative, content);
    // Set last, since writing the content would renew the time.
    SetMTime(path, mtime);
    return path;
}

std::string TTempTree::Folder(const std::string& relative) {
    fs::create_directories(FRoot / relative);
    return Path(relative);
}

std::string TTempTree::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void TTempTree::SetMTime(const std::string& path, std::time_t mtime) {
    // The access time is left alone, and a link is stamped itself, not its target.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {mtime, 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("utimensat failed: " + path);
}

std::vector<std::string> TTempTree::Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TTimeZone::TTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    // Tells an unset TZ from an empty one, so that the destructor can restore either.
    FHadOld = old != nullptr;
    FOld = old ? old : "";
    ::setenv("TZ", zone, 1);
    ::tzset();
}

TTimeZone::~TTimeZone() {
    if (FHadOld)
        ::setenv("TZ", FOld.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

std::time_t Utc(int year, int month, int day, int hour, int minute, int second) {
    struct tm fields {};
    // tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2. timegm ignores
    // TZ, so a live TTimeZone does not alter the result.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return ::timegm(&fields);
}

} // namespace tarnel::test

namespace tarnel::test {

namespace {
bool Run(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}
} // namespace

TMount TMount::SmallDisk(const std::string& folder, int kilobytes) {
    std::filesystem::create_directories(folder);
    return {folder, Run("mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k tmpfs " +
                        Quoted(folder))};
}

TMount TMount::ReadOnly(const std::string& folder) {
    // Only a mount point can be remounted, so the folder is first bound onto itself.
    const bool bound = Run("mount --bind " + Quoted(folder) + " " + Quoted(folder));
    TMount mount(folder, bound);
    // On failure the local mount still has FOk set, so its destructor removes the writable bind on
    // the way out.
    if (bound && !Run("mount -o remount,bind,ro " + Quoted(folder)))
        return {folder, false};
    return mount;
}

TMount TMount::Image(const std::string& folder, const std::string& type, int megabytes) {
    std::filesystem::create_directories(folder);
    const std::string image = folder + ".img";
    const bool made = Run("truncate -s " + std::to_string(megabytes) + "M " + Quoted(image) +
                          " && mkfs." + type + " -q " + Quoted(image) + " >/dev/null 2>&1");
    return {folder,
            made && Run("mount -o loop " + Quoted(image) + " " + Quoted(folder) + " 2>/dev/null")};
}

TMount::TMount(TMount&& other) noexcept : FFolder(std::move(other.FFolder)), FOk(other.FOk) {
    // The moved-from object must not unmount what the new one now owns.
    other.FOk = false;
}

TMount::~TMount() {
    if (FOk)
        Run("umount " + Quoted(FFolder));
}

} // namespace tarnel::test
