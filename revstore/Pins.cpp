#include "revstore/Pins.h"

#include "platform/FileHandle.h"
#include "platform/FileOps.h"
#include "platform/IOError.h"
#include "platform/Path.h"
#include "revstore/LineEscape.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {

namespace {

constexpr std::string_view KHeader = "tarnel-pins 1\n";

// The next line of the text without its end (LF, or CR LF as an editor may leave);
// false when the text is used up or its last line has no end.
bool NextLine(std::string_view& text, std::string_view& line) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos)
        return false;
    line = text.substr(0, end);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    text.remove_prefix(end + 1);
    return true;
}

} // namespace

TPins ParsePins(std::string_view text, bool& whole) {
    TPins pins;
    std::string_view line;
    whole = NextLine(text, line) && line == KHeader.substr(0, KHeader.size() - 1);
    if (!whole)
        return pins;
    std::string name, note;
    while (!text.empty()) {
        // A line cut short (no line end) may have lost part of its note.
        if (!NextLine(text, line)) {
            whole = false;
            break;
        }
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || !Unescape(line.substr(0, tab), name) || name.empty() ||
            name.find('/') != name.npos || !Unescape(line.substr(tab + 1), note)) {
            whole = false;
            continue;
        }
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

namespace {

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
    // The pins as they are, refusing a file that cannot be read whole.
    TPins Read() const {
        bool whole = true;
        TPins pins = ReadPins(Fd(), &whole);
        if (!whole)
            throw EInOutError(EILSEQ, DamagedPinsText(FPath));
        return pins;
    }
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

TPins ReadPins(int historyFd, bool* whole) {
    bool read = true;
    bool& parsed = whole != nullptr ? *whole : read;
    parsed = true;
    const TFileHandle file(::openat(historyFd, std::string(KPinsName).c_str(),
                                    O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!file && errno == ENOENT)
        return {};
    if (!file || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        parsed = false;
        return {};
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(file.Get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            parsed = false;
            return {};
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return ParsePins(text, parsed);
}

TPins ReadPinsOf(const std::string& historyFolder, bool* whole) {
    if (whole != nullptr)
        *whole = true;
    const TFileHandle folder = OpenFolder(historyFolder);
    return folder ? ReadPins(folder.Get(), whole) : TPins();
}

std::string DamagedPinsText(const std::string& historyFolder) {
    return QCoreApplication::translate(
               "TPins", "The pins file %1 cannot be read whole, so it is left as it is and "
                        "nothing of that folder is cleaned up; mend or remove the file.")
        .arg(QFile::decodeName(JoinPath(historyFolder, KPinsName).c_str()))
        .toStdString();
}

void PinRevision(const std::string& revisionPath, std::string_view note) {
    PinRevisions(std::string(FolderOf(revisionPath)), {std::string(FileNameOf(revisionPath))},
                 note);
}

void PinRevisions(const std::string& historyFolder, const std::vector<std::string>& names,
                  std::string_view note) {
    TPinsLock lock(historyFolder);
    TPins pins = lock.Read();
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
    TPins pins = lock.Read();
    const auto found = pins.find(FileNameOf(revisionPath));
    if (found == pins.end())
        return false;
    pins.erase(found);
    lock.Write(std::move(pins));
    return true;
}

} // namespace tarnel
