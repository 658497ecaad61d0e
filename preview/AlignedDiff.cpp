#include "preview/AlignedDiff.h"

#include "platform/IOError.h"
#include "platform/PathText.h"
#include "preview/PlainText.h"
#include "preview/RtfReader.h"
#include "preview/TextDiff.h"

#include <QFile>
#include <QTextDocument>

#include <algorithm>
#include <stdexcept>

namespace tarnel {

namespace {

bool Stopped(const std::function<bool()>& stop) {
    return stop && stop();
}

qsizetype MarkLength(const QByteArray& bytes) {
    // The four-byte marks first: UTF-32 LE starts as UTF-16 LE does.
    static const std::array<QByteArrayView, 5> marks{
        QByteArrayView("\xFF\xFE\0\0", 4), QByteArrayView("\0\0\xFE\xFF", 4),
        QByteArrayView("\xEF\xBB\xBF", 3), QByteArrayView("\xFF\xFE", 2),
        QByteArrayView("\xFE\xFF", 2)};
    for (const QByteArrayView mark : marks)
        if (bytes.startsWith(mark))
            return mark.size();
    return 0;
}

// CR LF has to go first: replacing a lone CR before it would make two line feeds out of one line
// end.
QByteArray WithLineFeeds(QByteArray bytes) {
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    // One last line feed is dropped, so "a\n" equals "a", while "a\n\n" still differs from it.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return bytes;
}

// Two files whose text is the same: which of their bytes make the difference.
TSameness SamenessOf(const TDiffSource& left, const TDiffSource& right) {
    if (left.Bytes == right.Bytes)
        return TSameness::Identical;
    // An RTF file's bytes are markup, so the tests below on marks and line ends would say nothing
    // about its text.
    if (left.Rich || right.Rich)
        return TSameness::Formatting;
    const qsizetype leftMark = MarkLength(left.Bytes), rightMark = MarkLength(right.Bytes);
    const QByteArray leftBody = left.Bytes.sliced(leftMark),
                     rightBody = right.Bytes.sliced(rightMark);
    if (leftBody == rightBody)
        return TSameness::ByteOrderMark;
    // "a\r\nb" and "a\nb\n" both become "a\nb" here. The mark lengths then tell whether line ends
    // alone make the difference.
    if (WithLineFeeds(leftBody) == WithLineFeeds(rightBody))
        return leftMark == rightMark ? TSameness::LineEnds : TSameness::LineEndsAndMark;
    // What is left is the same text in other bytes, such as an e acute kept as E9 in Windows-1252
    // and as C3 A9 in UTF-8.
    return TSameness::Encoding;
}

// The engine compares '\n'-ended lines of bytes.
QByteArray EngineText(const TTextLines& lines) {
    // Each line gets a line feed, the last one too, so a missing last line end gives no hunk. Line
    // numbers in the hunks thus match the indexes of TTextLines.
    QByteArray text;
    for (int i = 0; i < lines.Count(); ++i) {
        text += lines.Line(i).toUtf8();
        text += '\n';
    }
    return text;
}

// A negative start stays -1 in each row, which makes that side filler. A count of zero adds
// nothing, so BuildRows can call this without testing the lengths first.
void AddRows(std::vector<TDiffRow>& rows, int left, int right, int count, TRowKind kind) {
    for (int i = 0; i < count; ++i)
        rows.push_back({{left < 0 ? -1 : left + i, right < 0 ? -1 : right + i}, kind});
}

// Equal lines side by side; in a run of changes as many lines as both sides have
// are paired, and the longer side's rest stands beside filler.
void BuildRows(TAlignedDiff& diff, const std::vector<TDiffHunk>& hunks) {
    // The next line not yet in a row, on each side. Hunk starts are used as indexes from 0, and
    // the hunks must come in ascending order.
    int left = 0, right = 0;
    auto& rows = diff.Rows;
    // Each line needs a row, so the longer side's count is the least number of rows there can be.
    rows.reserve(static_cast<std::size_t>(std::max(diff.Sides[0].Count(), diff.Sides[1].Count())));
    for (const TDiffHunk& hunk : hunks) {
        // Between two hunks both sides have the same number of lines, so the distance on the left
        // serves for both.
        AddRows(rows, left, right, hunk.OldStart - left, TRowKind::Same);
        // Taken before the hunk's own rows are added, so it is the index of the first of them.
        diff.Blocks.push_back(static_cast<int>(rows.size()));
        // With OldStart 4, OldCount 3, NewStart 4 and NewCount 1, one line is paired: the rows are
        // (4, 4) Changed, then (5, -1) and (6, -1) Removed. The next equal lines start at 7 and 5.
        const int paired = std::min(hunk.OldCount, hunk.NewCount);
        AddRows(rows, hunk.OldStart, hunk.NewStart, paired, TRowKind::Changed);
        AddRows(rows, hunk.OldStart + paired, -1, hunk.OldCount - paired, TRowKind::Removed);
        AddRows(rows, -1, hunk.NewStart + paired, hunk.NewCount - paired, TRowKind::Added);
        left = hunk.OldStart + hunk.OldCount;
        right = hunk.NewStart + hunk.NewCount;
        // A Changed row counts on both sides: its old line as removed, its new line as added.
        diff.Summary.Removed += hunk.OldCount;
        diff.Summary.Added += hunk.NewCount;
    }
    // The equal lines after the last hunk, or the whole text when there is no hunk.
    AddRows(rows, left, right, diff.Sides[0].Count() - left, TRowKind::Same);
    diff.Summary.Changes = static_cast<int>(hunks.size());
}

// Combining marks count as part of a word, so an accent stored as its own character doesn't split
// the word it stands in.
bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.isMark();
}

// Words, runs of blanks, and every other character alone, each as one line of bytes;
// the start of each token in characters, and one past the end.
QByteArray Tokens(QStringView line, std::vector<qsizetype>& starts) {
    // "a = b1" gives the lines "a", " ", "=", " ", "b1" and the starts 0, 1, 2, 3, 4, 6. The input
    // must hold no line feed: one inside a token would add a line for the engine and shift the
    // later tokens against `starts`.
    QByteArray text;
    qsizetype i = 0;
    while (i < line.size()) {
        starts.push_back(i);
        const QChar c = line[i];
        // A token has at least one character. A surrogate pair is taken as a whole, since half of
        // it cannot be written as UTF-8.
        qsizetype end = i + 1;
        if (IsWordChar(c))
            while (end < line.size() && IsWordChar(line[end]))
                ++end;
        else if (c.isSpace())
            while (end < line.size() && line[end].isSpace())
                ++end;
        else if (c.isHighSurrogate() && end < line.size() && line[end].isLowSurrogate())
            ++end;
        text += line.sliced(i, end - i).toUtf8();
        text += '\n';
        i = end;
    }
    // The extra entry lets AddRange look up the end of the last token like that of the others.
    starts.push_back(line.size());
    return text;
}

// Turns a run of tokens, as a hunk counts them, into a range of characters by way of the starts
// from Tokens.
void AddRange(std::vector<TCharRange>& ranges, const std::vector<qsizetype>& starts, int first,
              int count) {
    // A pure insertion has no tokens on the old side, and a pure removal none on the new side.
    if (count == 0)
        return;
    const auto begin = starts[static_cast<std::size_t>(first)];
    const auto end = starts[static_cast<std::size_t>(first + count)];
    // Neighbouring runs of words read as one mark.
    if (!ranges.empty() && ranges.back().Start + ranges.back().Length == begin)
        ranges.back().Length += end - begin;
    else
        ranges.push_back({begin, end - begin});
}

} // namespace

// "ab\ncd" and "ab\ncd\n" both give the starts 0, 3, 6, which makes two lines. An empty text
// leaves the single start 0, so Count() is 0.
TTextLines::TTextLines(QString text) : FText(std::move(text)) {
    // Drops the initial 0 of an empty object, which would otherwise stand as an extra line before
    // the first.
    FStarts.clear();
    qsizetype start = 0;
    const qsizetype size = FText.size();
    while (start < size) {
        FStarts.push_back(start);
        qsizetype end = FText.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = size;
        FLongest = std::max(FLongest, end - start);
        start = end + 1;
    }
    // One past the last line's end, as if it ended with a line feed.
    FStarts.push_back(start);
}

// The index must be from 0 to Count() - 1. The view points into FText, so it holds no longer than
// this object does.
QStringView TTextLines::Line(int index) const {
    const auto i = static_cast<std::size_t>(index);
    // The 1 taken off is the line feed; the constructor counted one for a last line without it
    // too.
    return QStringView(FText).sliced(FStarts[i], FStarts[i + 1] - FStarts[i] - 1);
}

TDiffSource ReadDiffSource(const QString& path, qint64 maxBytes) {
    QFile file;
    if (!OpenForReading(file, path))
        throw std::runtime_error(EInOutError::TextFor(errno));
    TDiffSource source{file.read(maxBytes), false, false};
    if (source.Bytes.size() < std::min(file.size(), maxBytes))
        throw std::runtime_error(file.errorString().toStdString());
    if (file.size() > source.Bytes.size()) {
        source.Cut = true;
        source.Bytes = CutAtCharacter(std::move(source.Bytes));
    }
    source.Rich = TRtfReader::LooksLikeRtf(source.Bytes);
    return source;
}

// An RTF document the reader fails on falls through to plain decoding, so its markup becomes the
// text.
QString TextOf(const TDiffSource& source) {
    if (source.Rich) {
        QTextDocument document;
        if (TRtfReader::Read(source.Bytes, document).Ok)
            return document.toPlainText();
    }
    return DecodePlainText(source.Bytes);
}

std::optional<TAlignedDiff> AlignTexts(const TDiffSource& left, const TDiffSource& right,
                                       const std::function<bool()>& stop) {
    TAlignedDiff diff;
    diff.Sides[0] = TTextLines(TextOf(left));
    // `stop` is asked between the costly steps, not during them, so a step once begun runs to its
    // end.
    if (Stopped(stop))
        return std::nullopt;
    diff.Sides[1] = TTextLines(TextOf(right));
    if (Stopped(stop))
        return std::nullopt;
    std::vector<TDiffHunk> hunks;
    // Equal bytes need no engine: the hunks stay empty, BuildRows makes each row Same, and
    // SamenessOf answers Identical.
    if (left.Bytes != right.Bytes) {
        const QByteArray leftText = EngineText(diff.Sides[0]);
        const QByteArray rightText = EngineText(diff.Sides[1]);
        if (Stopped(stop))
            return std::nullopt;
        hunks = DiffHunks({leftText.data(), static_cast<std::size_t>(leftText.size())},
                          {rightText.data(), static_cast<std::size_t>(rightText.size())});
        if (Stopped(stop))
            return std::nullopt;
    }
    BuildRows(diff, hunks);
    diff.Summary.Sameness = hunks.empty() ? SamenessOf(left, right) : TSameness::Different;
    return diff;
}

std::array<std::vector<TCharRange>, 2> ChangedWords(QStringView left, QStringView right) {
    std::array<std::vector<TCharRange>, 2> ranges;
    // Returns both lists empty, so the caller gets a changed row without marks inside it.
    if (left.size() > KWordDiffLimit || right.size() > KWordDiffLimit)
        return ranges;
    std::vector<qsizetype> leftStarts, rightStarts;
    const QByteArray leftTokens = Tokens(left, leftStarts);
    const QByteArray rightTokens = Tokens(right, rightStarts);
    // Hunk positions count tokens here, not lines. For "a b" and "a c" the hunk covers token 2 on
    // both sides, which becomes the range of start 2 and length 1 in each.
    for (const TDiffHunk& hunk :
         DiffHunks({leftTokens.data(), static_cast<std::size_t>(leftTokens.size())},
                   {rightTokens.data(), static_cast<std::size_t>(rightTokens.size())})) {
        AddRange(ranges[0], leftStarts, hunk.OldStart, hunk.OldCount);
        AddRange(ranges[1], rightStarts, hunk.NewStart, hunk.NewCount);
    }
    return ranges;
}

} // namespace tarnel
