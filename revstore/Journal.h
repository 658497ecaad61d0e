#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// Each history folder's journal says when files of its folder went away, which their
// revisions cannot tell. Its name is hidden and decodes as no revision, so every
// other reader of the store passes it by. It is only ever appended to, one whole line
// at a time; a line cut by a crash is skipped by readers and closed by the next writer.
inline constexpr std::string_view KJournalName = ".tarnel-journal";

struct TJournalRecord {
    // Gone from the folder, moved to another name, or back under its name (moved back
    // in, say) with no newer version than before it went.
    enum class TKind { Gone, Moved, Back };
    TKind Kind = TKind::Gone;
    std::int64_t Moment = 0; // seconds since the epoch, when it was seen gone
    // Seen as it went (the watch saw its folder change); otherwise found gone by a walk,
    // so it went at an unknown moment between its newest version and this one.
    bool Exact = true;
    std::string Name;    // the file's name in the folder
    std::string NewName; // a moved file's new path, from the folder ("../b/x.txt")
    friend bool operator==(const TJournalRecord&, const TJournalRecord&) = default;
};

// One line of the journal and back; a line that does not read as a record is none.
std::string JournalLine(const TJournalRecord& record);
bool ParseJournalLine(std::string_view line, TJournalRecord& record);

// Appends the records to the journal of the history folder open at historyFd, in one
// write; EInOutError when it cannot.
// With mayCreate false, a journal that is not there is not made and nothing is
// written: one that was there when its folder was listed and is gone since went with
// its folder (rm -r), which a journal made anew would keep from being removed.
void AppendJournal(int historyFd, const std::vector<TJournalRecord>& records,
                   bool mayCreate = true);
// The journal's records, in the order they were written; none when there is no journal.
std::vector<TJournalRecord> ReadJournal(int historyFd);

} // namespace tarnel
