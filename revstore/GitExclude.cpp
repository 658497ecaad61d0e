#include "revstore/GitExclude.h"

#include "platform/FileHandle.h"
#include "revstore/History.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarnel {

namespace {

constexpr int KMaxDepth = 256;
constexpr std::size_t KMaxRead = std::size_t{1} << 20;

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while (text.size() < KMaxRead && (got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

// The first line of a small regular file, without its line end; empty when there is none.
std::string FirstLine(int dirFd, const char* name) {
    const TFileHandle file(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    std::string text = ReadAll(file.Get());
    text.erase(std::min(text.find_first_of("\r\n"), text.size()));
    return text;
}

TFileHandle OpenDirectory(int dirFd, const std::string& path) {
    return TFileHandle(::openat(dirFd, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The repository folder of the work tree whose top is dirFd, when ".git" is there: the
// folder itself, or where a ".git" file points (a linked work tree keeps its excludes
// in the repository it belongs to).
TFileHandle GitFolderAt(int dirFd) {
    struct stat st {};
    if (::fstatat(dirFd, ".git", &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return OpenDirectory(dirFd, ".git");
    constexpr std::string_view KPointer = "gitdir: ";
    const std::string pointer = S_ISREG(st.st_mode) ? FirstLine(dirFd, ".git") : std::string();
    if (!pointer.starts_with(KPointer))
        return {};
    TFileHandle gitFolder = OpenDirectory(dirFd, pointer.substr(KPointer.size()));
    if (!gitFolder)
        return {};
    if (const std::string common = FirstLine(gitFolder.Get(), "commondir"); !common.empty())
        if (TFileHandle shared = OpenDirectory(gitFolder.Get(), common))
            return shared;
    return gitFolder;
}

// Appends to info/exclude the lines it does not hold yet.
void AddExcludes(int gitFd) {
    if (::mkdirat(gitFd, "info", 0755) != 0 && errno != EEXIST)
        return;
    const TFileHandle info = OpenDirectory(gitFd, "info");
    const TFileHandle file(info ? ::openat(info.Get(), "exclude",
                                           O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                                           0644)
                                : -1);
    if (!file)
        return;
    const std::string text = ReadAll(file.Get());
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.emplace_back(text.data() + at, end - at);
        at = end + 1;
    }
    const std::string folderLine = std::string(KHistoryFolderName) + "/";
    std::string addition;
    for (const std::string_view wanted :
         {std::string_view(folderLine), std::string_view(".hidden")})
        if (std::find(lines.begin(), lines.end(), wanted) == lines.end())
            addition.append(wanted).append("\n");
    if (addition.empty())
        return;
    addition.insert(0, "# Tarnel's history folders, and the lists that hide them\n");
    if (!text.empty() && text.back() != '\n')
        addition.insert(0, "\n");
    [[maybe_unused]] const ssize_t written = ::write(file.Get(), addition.data(), addition.size());
}

} // namespace

void ExcludeHistoryFromGit(int dirFd) {
    struct stat start {};
    if (::fstat(dirFd, &start) != 0)
        return;
    TFileHandle level(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; level && depth < KMaxDepth; ++depth) {
        if (const TFileHandle git = GitFolderAt(level.Get())) {
            AddExcludes(git.Get());
            return;
        }
        // Up to the file system's root or edge, as git looks.
        TFileHandle parent = OpenDirectory(level.Get(), "..");
        struct stat here {
        }, above{};
        if (!parent || ::fstat(level.Get(), &here) != 0 || ::fstat(parent.Get(), &above) != 0 ||
            above.st_dev != start.st_dev || above.st_ino == here.st_ino)
            return;
        level = std::move(parent);
    }
}

} // namespace tarnel
