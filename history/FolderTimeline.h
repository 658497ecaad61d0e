#pragma once

#include "revstore/Stamp.h"
#include "revstore/StampClock.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

class TDirListing;

// A moment in local time, as stamps count it: seconds of the local calendar and clock
// (1970-01-01 00:00:00 is 0), never converted between time zones.
using TMoment = std::int64_t;
TMoment MomentOf(const TStampTime& time);
TStampTime TimeOf(TMoment moment);
// The moment of a file time or a journal's (seconds since the epoch), in local time.
TMoment LocalMoment(std::int64_t utcSeconds);

// Every file that has or had a version in a folder's tree, read once: its revisions,
// its working copy, and what the journals say of when it went. Any number of moments
// are then answered without reading the disk again.
class TFolderTimeline {
public:
    // One version of a file: a revision, or the working copy (written at its
    // last-write time).
    struct TVersion {
        TMoment Time = 0;
        // The revision's name in the history folder; empty for the working copy.
        std::string_view Revision;
        // From when it is the file's version: its time, or the moment a move brought it
        // (a file keeps its time when it is renamed).
        TMoment Since = std::numeric_limits<TMoment>::min();
        // The file (by its place in Files()) a move brought it from, if one did.
        std::size_t CameFrom = std::numeric_limits<std::size_t>::max();
        // Among revisions of one stamp, the order they were written in.
        unsigned Sequence = 0;
    };
    // When a file went (moved away too) or came (back, or moved in).
    struct TEvent {
        TMoment Time = 0;
        bool Went = true;
        bool Exact = true; // false: it went at an unknown moment before this one
    };
    struct TFile {
        std::string Path;               // from the folder
        std::vector<TVersion> Versions; // oldest first
        std::vector<TEvent> Events;     // oldest first
        bool Exists = false;            // a working copy is there now
        std::uint64_t Size = 0;         // the working copy's
        std::int64_t MTimeNs = 0;       // its last-write time, in nanoseconds
        TMoment Stamp = 0; // that time as its revision's name holds it (an even second)
    };

    enum class TState { Unchanged, Changed, Deleted, Added };
    // A file as it was at a moment, and what became of it since.
    struct TAt {
        const TFile* File = nullptr;
        const TVersion* Version = nullptr; // none for a file added since
        TState State = TState::Unchanged;
        // It went at a moment nobody saw, which may be before this one: its newest
        // version is known, not when it went.
        bool Uncertain = false;
    };

    // Reads the tree below folder (EInOutError when it is no folder that can be read),
    // but for the folder at leftOut (a mount point this process serves).
    explicit TFolderTimeline(std::string folder, std::string leftOut = {});
    // The versions hold views of names the timeline keeps.
    TFolderTimeline(const TFolderTimeline&) = delete;
    TFolderTimeline& operator=(const TFolderTimeline&) = delete;

    const std::string& Folder() const { return FFolder; }
    const std::vector<TFile>& Files() const { return FFiles; }
    // The folder at a moment: every file that existed then with its version, and the
    // files added since; by path. Nothing is read from the disk, so a moment that moves
    // is answered at once: a revision is the working copy's version when it has the
    // working copy's stamp. With byBytes, a version that seems changed is compared with
    // the working copy as SameVersion does (one put back by a restore has a time of its
    // own).
    std::vector<TAt> At(TMoment moment, bool byBytes = false) const;
    // The working copy's version of a file that exists.
    static const TVersion& WorkingCopy(const TFile& file);
    static bool IsNewestOfStamp(const TFile& file, const TVersion& version);
    // The version a file had at a moment, none when it did not exist then.
    const TVersion* VersionAt(const TFile& file, TMoment moment, bool* uncertain = nullptr) const;

    // What changed between two moments, by path.
    struct TChange {
        const TFile* File = nullptr;
        TState State = TState::Changed; // Changed, Deleted or Added
        const TVersion* Before = nullptr;
        const TVersion* After = nullptr;
    };
    std::vector<TChange> Changes(TMoment since, TMoment until) const;
    // When each revision was written, oldest first (one entry a revision).
    std::vector<TMoment> RevisionTimes() const;
    // Every moment at which something changed (a version written, a file went or
    // came), oldest first, each once.
    std::vector<TMoment> ChangeMoments() const;

    // Where a version's bytes are; its size (a revision is looked at when asked).
    std::string PathOf(const TFile& file, const TVersion& version) const;
    std::uint64_t SizeOf(const TFile& file, const TVersion& version) const;
    // Whether two versions of a file hold the same bytes: sizes first, then times (a
    // revision keeps its source's time to the nanosecond), then the bytes.
    bool SameVersion(const TFile& file, const TVersion& a, const TVersion& b) const;

private:
    void ReadFolder(int dirFd, const TDirListing& listing, const std::string& path);
    void AddMoves();
    void BringVersion(std::size_t to, std::size_t from, TMoment moment);
    struct TFileStatus {
        std::uint64_t Size = 0;
        std::int64_t MTimeNs = 0;
        bool Known = false;
    };
    TFileStatus StatusOf(const TFile& file, const TVersion& version) const;

    std::string_view KeepName(std::string_view name);

    std::string FFolder;
    std::vector<TFile> FFiles;
    std::vector<std::unique_ptr<char[]>> FNames;
    std::size_t FNameUsed = 0;
    std::size_t FNameSize = 0;
    TStampClock FClock; // one for the whole read
    // Moves the journals name: from the folder of the file that went, its new path.
    struct TMove {
        std::string To;
        TMoment Time;
        std::size_t From; // the file that went
    };
    std::vector<TMove> FMoves;
};

} // namespace tarnel
