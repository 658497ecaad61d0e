#include "platform/HiddenFile.h"

#include "platform/FileHandle.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace tarnel {

namespace {

constexpr std::size_t KHiddenFileLimit = 1024 * 1024;

// Opens the folder's ".hidden" without blocking (a FIFO of that name waits for
// a peer otherwise), and only when it is a regular file.
TFileHandle OpenHiddenFile(int dirFd, int flags) {
    TFileHandle file(
        ::openat(dirFd, ".hidden", flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644));
    struct stat st {};
    // The type is checked on the open descriptor, so the file checked is the file used.
    if (file && (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)))
        file.Reset();
    return file;
}

} // namespace

std::string ReadHiddenFile(int dirFd) {
    const TFileHandle fd = OpenHiddenFile(dirFd, O_RDONLY);
    std::string data;
    if (!fd)
        return data;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd.Get(), buffer, sizeof buffer)) > 0 && data.size() < KHiddenFileLimit)
        data.append(buffer, static_cast<std::size_t>(got));
    return data;
}

// For "a\r\n\nb" the line ends are found at 2, 3 and 5, which gives "a", an empty line that is
// dropped, and "b".
std::vector<std::string_view> HiddenLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void HideInFolder(int folderFd, const char* name) {
    const std::string text = ReadHiddenFile(folderFd);
    const std::string_view line(name);
    for (const std::string_view present : HiddenLines(text))
        if (present == line)
            return;
    const TFileHandle file = OpenHiddenFile(folderFd, O_WRONLY | O_CREAT | O_APPEND);
    if (!file)
        return;
    // After a last line "a" without a line end, adding "b" writes "\nb\n", so the two names stay
    // apart.
    std::string addition = (text.empty() || text.back() == '\n') ? "" : "\n";
    addition.append(line).append("\n");
    [[maybe_unused]] const ssize_t written = ::write(file.Get(), addition.data(), addition.size());
}

void UnhideInFolder(int folderFd, const char* name) {
    const std::string text = ReadHiddenFile(folderFd);
    const std::vector<std::string_view> lines = HiddenLines(text);
    if (!lines.empty() && std::all_of(lines.begin(), lines.end(),
                                      [&](std::string_view line) { return line == name; }))
        ::unlinkat(folderFd, ".hidden", 0);
}

} // namespace tarnel
