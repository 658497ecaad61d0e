#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tarnel {

// The lines of a decoded text; a last line end adds no empty line.
class TTextLines {
public:
    TTextLines() = default;
    explicit TTextLines(QString text);

    int Count() const { return static_cast<int>(FStarts.size()) - 1; }
    QStringView Line(int index) const;
    // The length of the longest line, in characters.
    qsizetype Longest() const { return FLongest; }

private:
    QString FText;
    // Where each line starts, and one past the end of the last.
    std::vector<qsizetype> FStarts{0};
    qsizetype FLongest = 0;
};

// How one row of the aligned diff pairs the two sides' lines.
enum class TRowKind : std::uint8_t { Same, Changed, Removed, Added };

struct TDiffRow {
    // The line shown on each side (0 left, 1 right), or -1 for a filler band.
    std::array<std::int32_t, 2> Line{-1, -1};
    TRowKind Kind = TRowKind::Same;
};

// Why two texts show no changed line, or that they do.
enum class TSameness {
    Different,
    Identical,       // byte for byte
    LineEnds,        // CR LF, LF, CR or the last line end
    ByteOrderMark,   // one has a byte-order mark
    LineEndsAndMark, // both of these
    Encoding,        // the same characters in other bytes
    Formatting,      // rich text with the same text
};

struct TDiffSummary {
    TSameness Sameness = TSameness::Identical;
    int Changes = 0; // runs of changed lines
    int Added = 0;
    int Removed = 0;
};

// One side's input: the file's bytes, and whether it is an RTF document to compare
// by its text.
struct TDiffSource {
    QByteArray Bytes;
    bool Rich = false;
    bool Cut = false; // only the file's beginning
};

// The first `maxBytes` of a file, cut between characters; std::runtime_error with
// the reason when it cannot be read. An RTF document is compared by its text.
TDiffSource ReadDiffSource(const QString& path, qint64 maxBytes);

// Two texts' lines paired row by row, with a filler where a side has no line, and
// the first row of every run of changes.
struct TAlignedDiff {
    std::array<TTextLines, 2> Sides;
    std::vector<TDiffRow> Rows;
    std::vector<int> Blocks;
    TDiffSummary Summary;
};

// The aligned diff of two files' text; nothing when `stop` says so before the end.
// Plain files are decoded as the text preview decodes them. std::runtime_error when
// the diff engine fails.
std::optional<TAlignedDiff> AlignTexts(const TDiffSource& left, const TDiffSource& right,
                                       const std::function<bool()>& stop = {});

// The text of an RTF document, or of a plain file.
QString TextOf(const TDiffSource& source);

// What differs inside a changed pair of lines: for each side, the ranges of
// characters (start, length) of the words that are not in the other; none for lines
// longer than KWordDiffLimit.
struct TCharRange {
    qsizetype Start = 0;
    qsizetype Length = 0;
    bool operator==(const TCharRange&) const = default;
};
inline constexpr qsizetype KWordDiffLimit = 10000;
std::array<std::vector<TCharRange>, 2> ChangedWords(QStringView left, QStringView right);

} // namespace tarnel
