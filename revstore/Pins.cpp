#include "revstore/Pins.h"

#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/LineEscape.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {

namespace {

constexpr std::string_view KHeader = "tarnel-pins 1\n";

TPins ParsePins(std::string_view text) {
    TPins pins;
    if (!text.starts_with(KHeader))
        return pins;
    text.remove_prefix(KHeader.size());
    std::string name, note;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t tab = line.find('\t');
        // A line cut short (no line end) may have lost part of its note.
        if (tab == std::string_view::npos || end == std::string_view::npos ||
            !Unescape(line.substr(0, tab), name) || name.empty() || name.find('/') != name.npos ||
            !Unescape(line.substr(tab + 1), note))
            continue;
        pins[name] = note;
    }
    return pins;
}

std::string PinsText(const TPins& pins) {
    std::string text(KHeader);
    for (const auto& [name, note] : pins) {
        AppendEscaped(text, name);
        text += '\t';
        AppendEscaped(text, note);
        text += '\n';
    }
    return text;
}

// The history folder held locked while its pins are read and replaced.
class TPinsLock {
public:
    explicit TPinsLock(const std::string& historyFolder)
        : FPath(historyFolder), FFolder(OpenFolder(historyFolder)) {
        if (!FFolder)
            ThrowLastError();
        while (::flock(FFolder.Get(), LOCK_EX) != 0)
            if (errno != EINTR)
                ThrowLastError();
    }
    int Fd() const { return FFolder.Get(); }
    void Write(TPins pins) {
        std::erase_if(pins, [this](const auto& pin) {
            return ::faccessat(Fd(), pin.first.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0;
        });
        const std::string path = JoinPath(FPath, KPinsName);
        if (!pins.empty())
            WriteWholeFile(path, PinsText(pins));
        else if (::unlinkat(Fd(), std::string(KPinsName).c_str(), 0) != 0 && errno != ENOENT)
            ThrowLastError();
    }

private:
    std::string FPath;
    TFileHandle FFolder; // its lock goes with it
};

} // namespace

TPins ReadPins(int historyFd) {
    const TFileHandle file(::openat(historyFd, std::string(KPinsName).c_str(),
                                    O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!file || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(file.Get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return ParsePins(text);
}

TPins ReadPinsOf(const std::string& historyFolder) {
    const TFileHandle folder = OpenFolder(historyFolder);
    return folder ? ReadPins(folder.Get()) : TPins();
}

void PinRevision(const std::string& revisionPath, std::string_view note) {
    PinRevisions(std::string(FolderOf(revisionPath)), {std::string(FileNameOf(revisionPath))},
                 note);
}

void PinRevisions(const std::string& historyFolder, const std::vector<std::string>& names,
                  std::string_view note) {
    TPinsLock lock(historyFolder);
    TPins pins = ReadPins(lock.Fd());
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(lock.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            ThrowLastError();
        if (!S_ISREG(st.st_mode))
            throw EInOutError(EINVAL);
        pins[name] = std::string(note);
    }
    lock.Write(std::move(pins));
}

bool UnpinRevision(const std::string& revisionPath) {
    TPinsLock lock{std::string(FolderOf(revisionPath))};
    TPins pins = ReadPins(lock.Fd());
    const auto found = pins.find(FileNameOf(revisionPath));
    if (found == pins.end())
        return false;
    pins.erase(found);
    lock.Write(std::move(pins));
    return true;
}

} // namespace tarnel
