#pragma once

#include "platform/DirListing.h"
#include "platform/IOError.h"
#include "platform/PathText.h"
#include "revstore/Pins.h"
#include "revstore/Stamp.h"

#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel::cli {

// A mistake in what the user asked: a file without history, a revision that is not
// there. The command ends with status 1 and the message.
class EUserError : public std::runtime_error {
public:
    // The text in the locale's encoding, as the terminal shows it.
    explicit EUserError(const QString& text) : std::runtime_error(TextToPath(text)) {}
};

// Bytes, and text in the locale's encoding, to standard output.
void Write(std::string_view bytes);
void WriteText(const QString& text);
// The end of one record of a list: a newline, or with -z a NUL, which no path holds.
void EndRecord(bool nul);
// An array or object, indented.
void WriteJson(const QJsonValue& value);
// Writing the output failed (a full disk, a closed pipe): the command fails with the
// system's reason.
class EOutputError : public EInOutError {
public:
    explicit EOutputError(int error);
};
// Flushes and closes standard output once a command has written everything;
// EOutputError when that fails.
void FinishOutput();

// One line of `log`: the working copy (position 0) or a revision (1 the newest).
struct TLogEntry {
    int Position = 0;
    std::string_view Name; // the file's name, or the revision's in the history folder
    TStampTime Time{};
    std::uint64_t Size = 0;
    bool Same = false;     // a revision whose bytes are the working copy's
    bool Exists = true;    // false for the working copy of a deleted file
    unsigned Sequence = 0; // among revisions of one stamp, the order they were written in
};

// The working copy and its revisions, newest first. The entries' names live in the
// log, which therefore stays where it was made.
class THistoryLog {
public:
    // EUserError when the file neither exists nor has revisions.
    explicit THistoryLog(std::string file);
    THistoryLog(const THistoryLog&) = delete;
    THistoryLog& operator=(const THistoryLog&) = delete;

    const std::vector<TLogEntry>& Entries() const noexcept { return FEntries; }
    const TLogEntry& WorkingCopy() const noexcept { return FEntries.front(); }
    std::string PathOf(const TLogEntry& entry) const;
    // The note of a pinned revision; none for an entry that is not pinned.
    const std::string* NoteOf(const TLogEntry& entry) const;

    // The entry a REV names: "0" the working copy, a position in the log, a revision
    // name, its stamp ("34B173CB"), or the start of its date-time in ISO form
    // ("2026-12-10 04:14", the newest that matches). EUserError when none matches.
    const TLogEntry& Find(std::string_view rev) const;

private:
    void ReadRevisions();

    std::string FFile;
    std::string FFolder;
    TDirListing FRevisions; // holds the revisions' names
    TPins FPins;
    std::vector<TLogEntry> FEntries;
};

// "2026-12-10T04:14:22"; with a blank instead of "T" when `separator` says so.
std::string IsoText(const TStampTime& time, char separator = 'T');

// How a moment is written: ISO 8601 with a blank ("2026-12-10 04:14:22"), as the
// History View writes it (the locale's date and time), or as a span ("2 days ago").
// Each is read back as a REV.
enum class TMomentForm { Iso, Local, Relative };
// The form --date names ("iso", "local", "relative"); EUsage for any other.
std::optional<TMomentForm> MomentFormNamed(std::string_view name);
std::string MomentText(const TStampTime& time, TMomentForm form);
// The seconds before now that a relative MomentText ("3 weeks ago", in the language it
// was written in) stands for; none when it is no such text.
std::optional<long long> RelativeSeconds(const QString& text);

} // namespace tarnel::cli
