#include "search/VersionSearch.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

// The look at the bytes never passes by a file whose text matches: for each pattern
// and text (bytes as stored), the bytes may match whenever the decoded text does.
TEST(VersionSearchTest, BytesNeverHideAMatch) {
    struct TCase {
        const char* Pattern;
        bool IgnoreCase;
        std::string Bytes;
        bool Matches;
    };
    const std::vector<TCase> cases{
        {"budget", false, "the budget\n", true},
        {"budget", false, "the Budget\n", false},
        {"budget", true, "the BUDGET\n", true},
        {"kelvin", true,
         "3 \xE2\x84\xAA"
         "elvin\n",
         true}, // the Kelvin sign folds to k
        {"size", true,
         "\xC5\xBF"
         "ize\n",
         true},                                    // the long s folds to s
        {"caf\xC3\xA9", false, "caf\xE9\n", true}, // Windows-1252
        {"budget", false,
         std::string("\xFF\xFE"
                     "b\0u\0d\0g\0e\0t\0",
                     14),
         true},
        {"budget plan", false, "{\\rtf1 budget \\b plan\\b0 .}", true},
        {"absent", true, "nothing here\n", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pattern);
        const TTextMatcher matcher({QString::fromUtf8(c.Pattern), false, c.IgnoreCase, false});
        const std::optional<QString> text = TextOf(QByteArray::fromStdString(c.Bytes));
        ASSERT_TRUE(text);
        EXPECT_EQ(matcher.Matches(*text), c.Matches);
        if (c.Matches) {
            EXPECT_TRUE(matcher.MayMatch(c.Bytes));
        }
    }
    // Counting for log -S: each occurrence once.
    EXPECT_EQ(TTextMatcher({QStringLiteral("aa"), false, false, false}).Count(u"aaaa aa"), 3);
    EXPECT_EQ(TTextMatcher({QStringLiteral("a+"), true, false, false}).Count(u"aaa b a"), 2);
    EXPECT_THROW(TTextMatcher({QStringLiteral("("), true, false, false}), ESearchPattern);
}

} // namespace
} // namespace tarnel
