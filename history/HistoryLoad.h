#pragma once

#include "revstore/Stamp.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnel {

// Date-times as the default locale writes them: the short date, then the long time
// unless it is exactly midnight. Formats are read from the locale once.
class TDateTimeText {
public:
    explicit TDateTimeText(const QLocale& locale = QLocale());

    QString Text(const TStampTime& time) const;
    // The date and time format Text() writes, for a field that edits such a time.
    QString Format() const { return FDateFormat + QLatin1Char(' ') + FTimeFormat; }
    // The time a Text() stands for, read back in the same locale: a date alone is its
    // midnight, a time without seconds its last second. None when it is no such text.
    std::optional<TStampTime> Read(const QString& text) const;
    // Compares at the precision the text shows: -1, 0 or 1.
    int Compare(const TStampTime& a, const TStampTime& b) const;

private:
    QLocale FLocale;
    QString FDateFormat;
    QString FTimeFormat;
    bool FShowsSeconds;
};

// What a row of the history lists stands for.
enum class THistoryRowKind { WorkingCopy, Revision };

// One row of the history lists: the working copy or a revision.
struct THistoryEntry {
    QString Caption;
    int DataNumber;
    THistoryRowKind Kind;
    TStampTime Time;
    bool Pinned = false; // kept for ever, with the note
    QString Note;
    unsigned Sequence = 0; // among revisions of one stamp, the order they were written in
};

struct THistory {
    // Ordered: the working copy first, then the revisions newest first.
    std::vector<THistoryEntry> Entries;
    // Indexed by data number: the working copy's path, then the revisions' paths in
    // the order the history folder listed them.
    std::vector<std::string> RevisionPaths;
    // The file is gone: the first entry stands for it, with the time it was last seen.
    bool Deleted = false;
};

enum class THistoryStatus { NoFile, NoHistory, Loaded };

// Reads the working copy and its revisions; of a deleted file, its revisions. A revision whose
// stamp does not decode is left out; the working copy shows its real local time.
THistoryStatus ReadHistory(const std::string& path, const TDateTimeText& texts, THistory& history);

// The order of the lists: the working copy ahead of everything, then the later
// date-time ahead, at the precision the captions show.
int CompareEntries(const THistoryEntry& first, const THistoryEntry& second,
                   const TDateTimeText& texts);

// What a history entry is beside the working copy.
struct TEntryMark {
    std::size_t Index; // in the paths given
    std::uint64_t Size;
    bool Same; // a revision with the working copy's bytes
};

// The size of each entry (paths[0] is the working copy, which may be gone) and whether
// a revision's bytes are the working copy's. Sizes are compared first; the working copy
// is read once, each revision of its size once. Entries that cannot be read are left
// out; stop ends the work early.
std::vector<TEntryMark> MarkEntries(const std::vector<std::string>& paths,
                                    const std::function<bool()>& stop = {});

} // namespace tarnel
