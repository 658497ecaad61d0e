#include "revstore/Journal.h"

#include "platform/FileHandle.h"
#include "platform/IOError.h"
#include "revstore/LineEscape.h"

#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {

namespace {

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

} // namespace

std::string JournalLine(const TJournalRecord& record) {
    const bool moved = record.Kind == TJournalRecord::TKind::Moved;
    std::string line = moved                                        ? "moved\t"
                       : record.Kind == TJournalRecord::TKind::Back ? "back\t"
                                                                    : "gone\t";
    line += std::to_string(record.Moment);
    line += record.Exact ? "\t1\t" : "\t0\t";
    AppendEscaped(line, record.Name);
    if (moved) {
        line += '\t';
        AppendEscaped(line, record.NewName);
    }
    line += '\n';
    return line;
}

bool ParseJournalLine(std::string_view line, TJournalRecord& record) {
    const std::vector<std::string_view> fields = Fields(line);
    const bool moved = fields[0] == "moved";
    const bool back = fields[0] == "back";
    if ((!moved && !back && fields[0] != "gone") || fields.size() != (moved ? 5U : 4U) ||
        (fields[2] != "0" && fields[2] != "1"))
        return false;
    const std::string_view moment = fields[1];
    const auto [end, error] =
        std::from_chars(moment.data(), moment.data() + moment.size(), record.Moment);
    if (error != std::errc() || end != moment.data() + moment.size())
        return false;
    record.Kind = moved  ? TJournalRecord::TKind::Moved
                  : back ? TJournalRecord::TKind::Back
                         : TJournalRecord::TKind::Gone;
    record.Exact = fields[2] == "1";
    record.NewName.clear();
    return Unescape(fields[3], record.Name) && !record.Name.empty() &&
           (!moved || (Unescape(fields[4], record.NewName) && !record.NewName.empty()));
}

void AppendJournal(int historyFd, const std::vector<TJournalRecord>& records, bool mayCreate) {
    if (records.empty())
        return;
    const int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | (mayCreate ? O_CREAT : 0);
    const TFileHandle journal(::openat(historyFd, std::string(KJournalName).c_str(), flags, 0644));
    if (!journal && !mayCreate && errno == ENOENT)
        return;
    if (!journal)
        ThrowLastError();
    std::string text;
    // A line a crash cut short is closed, so the first new record stands on its own.
    struct stat st {};
    char last = '\n';
    if (::fstat(journal.Get(), &st) == 0 && st.st_size > 0 &&
        ::pread(journal.Get(), &last, 1, st.st_size - 1) == 1 && last != '\n')
        text += '\n';
    for (const TJournalRecord& record : records)
        text += JournalLine(record);
    // One write of whole lines: a reader sees them all, or a cut last one.
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t got = ::write(journal.Get(), text.data() + written, text.size() - written);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ThrowLastError();
        written += static_cast<std::size_t>(got);
    }
}

std::vector<TJournalRecord> ReadJournal(int historyFd) {
    std::vector<TJournalRecord> records;
    const TFileHandle journal(::openat(historyFd, std::string(KJournalName).c_str(),
                                       O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!journal || ::fstat(journal.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return records;
    std::string text;
    char buffer[64 * 1024];
    ssize_t got = 0;
    while ((got = ::read(journal.Get(), buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            text.append(buffer, static_cast<std::size_t>(got));
    std::string_view rest = text;
    TJournalRecord record;
    // Only lines with their line end: the last may be cut.
    for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        if (ParseJournalLine(rest.substr(0, end), record))
            records.push_back(record);
        rest.remove_prefix(end + 1);
    }
    return records;
}

} // namespace tarnel
