/*
 * Checks the side-by-side alignment of two texts and the marking of changed words within a line.
 * AlignTexts turns two byte arrays into two decoded sides, a list of rows that pair their lines,
 * the rows where changes begin, and a summary. A table compares these with expected values, while
 * ExpectAligned checks rules that must hold for any result, so a new case gets both checks.
 * ChangedWords works on a single pair of lines and is tested apart from the alignment.
 */
#include "preview/AlignedDiff.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tarnel {
namespace {

// A row as one character: '=' same, '~' changed, '-' removed, '+' added.
std::string RowsText(const TAlignedDiff& diff) {
    std::string text;
    // The kind's number is the index into the four characters, so their order has to follow that
    // of TRowKind.
    for (const TDiffRow& row : diff.Rows)
        text += "=~-+"[static_cast<int>(row.Kind)];
    return text;
}

// Every line of each side stands once, in order; filler only where the kind says;
// paired equal lines read the same.
void ExpectAligned(const TAlignedDiff& diff) {
    // next is the line number expected next on this side. A repeated, skipped or swapped line
    // breaks the comparison in the loop, and lines missing at the end show in the final count.
    for (int side = 0; side < 2; ++side) {
        int next = 0;
        for (const TDiffRow& row : diff.Rows) {
            const std::int32_t line = row.Line[static_cast<std::size_t>(side)];
            // The left side has nothing to show for an added line and the right side nothing for a
            // removed one; there the line number is negative.
            const bool filler = row.Kind == (side == 0 ? TRowKind::Added : TRowKind::Removed);
            EXPECT_EQ(line < 0, filler);
            if (line >= 0) {
                EXPECT_EQ(line, next++);
            }
        }
        EXPECT_EQ(next, diff.Sides[static_cast<std::size_t>(side)].Count());
    }
    for (const TDiffRow& row : diff.Rows)
        if (row.Kind == TRowKind::Same) {
            EXPECT_EQ(diff.Sides[0].Line(row.Line[0]), diff.Sides[1].Line(row.Line[1]));
        }
}

TEST(AlignedDiffTest, CasesAlignAndSummarise) {
    struct TCase {
        const char* Name;
        QByteArray Left;
        QByteArray Right;
        std::string Rows;
        // Tells apart texts that read the same although their bytes differ: by line ends,
        // byte-order mark, both, or encoding. Such pairs have no changed rows.
        TSameness Sameness;
        int Changes, Added, Removed;
        // Row numbers, not line numbers, at which each run of differing rows starts; there are as
        // many as Changes.
        std::vector<int> Blocks;
    };
    // One differing byte in the middle of a very long line must still give a changed row, with the
    // next line paired as equal.
    const QByteArray longLine(100000, 'x');
    QByteArray longChanged = longLine;
    longChanged[50000] = 'y';
    // A changed line counts as both added and removed. In "changed and longer" the rows are =~+=~:
    // two changed and one added give Added 3 and Removed 2, and the runs start at rows 1 and 4. A
    // moved block has no kind of its own: it is removed at row 0 and added again at row 6.
    const TCase cases[] = {
        {"equal", "a\nb\n", "a\nb\n", "==", TSameness::Identical, 0, 0, 0, {}},
        {"both empty", "", "", "", TSameness::Identical, 0, 0, 0, {}},
        {"empty beside text", "", "a\nb\n", "++", TSameness::Different, 1, 2, 0, {0}},
        {"text beside empty", "a\nb", "", "--", TSameness::Different, 1, 0, 2, {0}},
        {"insert at start", "b\nc\n", "a\nb\nc\n", "+==", TSameness::Different, 1, 1, 0, {0}},
        {"insert at end", "a\nb\n", "a\nb\nc\n", "==+", TSameness::Different, 1, 1, 0, {2}},
        {"changed and longer",
         "a\nb\nc\nd\n",
         "a\nB\nB2\nc\nD\n",
         "=~+=~",
         TSameness::Different,
         2,
         3,
         2,
         {1, 4}},
        {"moved block",
         "m1\nm2\na\nb\nc\nd\n",
         "a\nb\nc\nd\nm1\nm2\n",
         "--====++",
         TSameness::Different,
         2,
         2,
         2,
         {0, 6}},
        {"only line ends", "a\r\nb\r\n", "a\nb\n", "==", TSameness::LineEnds, 0, 0, 0, {}},
        {"old Mac line ends", "a\rb", "a\nb\n", "==", TSameness::LineEnds, 0, 0, 0, {}},
        {"last line end", "a\nb", "a\nb\n", "==", TSameness::LineEnds, 0, 0, 0, {}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "a\n",
         "a\n",
         "=",
         TSameness::ByteOrderMark,
         0,
         0,
         0,
         {}},
        {"mark and line ends",
         "\xEF\xBB\xBF"
         "a\r\n",
         "a\n",
         "=",
         TSameness::LineEndsAndMark,
         0,
         0,
         0,
         {}},
        {"encoding", "caf\xE9\n", "caf\xC3\xA9\n", "=", TSameness::Encoding, 0, 0, 0, {}},
        {"long lines",
         longLine + "\nz\n",
         longChanged + "\nz\n",
         "~=",
         TSameness::Different,
         1,
         1,
         1,
         {0}},
        {"blank lines", "\n\n", "\n", "=-", TSameness::Different, 1, 0, 1, {1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TAlignedDiff> diff = AlignTexts({c.Left}, {c.Right});
        // The result is empty when the comparison was stopped, so it has to be checked before it
        // is used.
        ASSERT_TRUE(diff);
        EXPECT_EQ(RowsText(*diff), c.Rows);
        EXPECT_EQ(diff->Summary.Sameness, c.Sameness);
        EXPECT_EQ(diff->Summary.Changes, c.Changes);
        EXPECT_EQ(diff->Summary.Added, c.Added);
        EXPECT_EQ(diff->Summary.Removed, c.Removed);
        EXPECT_EQ(diff->Blocks, c.Blocks);
        ExpectAligned(*diff);
    }
}

TEST(AlignedDiffTest, RichTextComparesItsText) {
    const QByteArray bold = "{\\rtf1\\ansi {\\b Hello} world\\par Second\\par}";
    const QByteArray plain = "{\\rtf1\\ansi Hello world\\par Second\\par}";
    const QByteArray changed = "{\\rtf1\\ansi Hello there\\par Second\\par}";
    // The flag beside the bytes says that they are rich text. The bold markup differs but the
    // words do not, hence Formatting and not Identical.
    std::optional<TAlignedDiff> diff = AlignTexts({bold, true}, {plain, true});
    ASSERT_TRUE(diff);
    EXPECT_EQ(diff->Summary.Sameness, TSameness::Formatting);
    EXPECT_EQ(diff->Sides[0].Line(0), u"Hello world");

    diff = AlignTexts({bold, true}, {changed, true});
    ASSERT_TRUE(diff);
    EXPECT_EQ(RowsText(*diff), "~=");
    // A plain file beside a document compares with its text too.
    diff = AlignTexts({bold, true}, {"Hello world\nSecond\n", false});
    ASSERT_TRUE(diff);
    EXPECT_EQ(diff->Summary.Changes, 0);
}

TEST(AlignedDiffTest, StopEndsWithNothing) {
    // A stopped comparison must give no result at all, since a half-finished one could pass for a
    // real difference.
    EXPECT_FALSE(AlignTexts({"a\n"}, {"b\n"}, [] { return true; }));
}

TEST(AlignedDiffTest, ChangedWordsMarkOnlyWhatDiffers) {
    // Cuts the marked ranges out of the line and joins them with a bar, so that two ranges cannot
    // read as one.
    const auto marked = [](QStringView line, const std::vector<TCharRange>& ranges) {
        QStringList words;
        for (const TCharRange& range : ranges)
            words << line.sliced(range.Start, range.Length).toString();
        return words.join(QLatin1Char('|'));
    };
    struct TCase {
        QString Left, Right, LeftMarks, RightMarks;
    };
    // In the call only ", c" is new, so the left line gets no mark. "Größe 1" shows that ranges
    // count characters, not UTF-8 bytes: the digit stands at 6, where bytes would give 8.
    const TCase cases[] = {
        {u"the quick brown fox"_qs, u"the quick red fox"_qs, u"brown"_qs, u"red"_qs},
        {u"call(a, b);"_qs, u"call(a, b, c);"_qs, u""_qs, u", c"_qs},
        {u"same"_qs, u"same"_qs, u""_qs, u""_qs},
        {u"Größe 1"_qs, u"Größe 2"_qs, u"1"_qs, u"2"_qs},
    };
    for (const TCase& c : cases) {
        const auto ranges = ChangedWords(c.Left, c.Right);
        EXPECT_EQ(marked(c.Left, ranges[0]), c.LeftMarks) << c.Left.toStdString();
        EXPECT_EQ(marked(c.Right, ranges[1]), c.RightMarks) << c.Right.toStdString();
    }
    // Past the limit a line is marked as a whole by its row, not word by word.
    const QString huge(KWordDiffLimit + 1, QLatin1Char('x'));
    const auto none = ChangedWords(huge, QStringLiteral("x"));
    EXPECT_TRUE(none[0].empty() && none[1].empty());
}

} // namespace
} // namespace tarnel
