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

// Regular expressions as PCRE2 reads them: matches and counts, whole words, any
// letter case; a lone surrogate matches nothing; a pattern that backtracks past
// PCRE2's limits is an error, never "no match"; one that does not compile says why.
TEST(VersionSearchTest, RegularExpressionsAndTheirLimits) {
    const auto regex = [](const char* text, bool ignoreCase = false, bool word = false) {
        return TTextMatcher({QString::fromUtf8(text), true, ignoreCase, word});
    };
    EXPECT_TRUE(regex("bud+get").Matches(u"the buddget"));
    EXPECT_FALSE(regex("^budget").Matches(u"the budget"));
    EXPECT_TRUE(regex("BUDGET", true).Matches(u"the budget"));
    EXPECT_TRUE(regex("\\bé\\w+").Matches(u"un été"));
    EXPECT_FALSE(regex("get", false, true).Matches(u"budget"));
    EXPECT_EQ(regex("a").Count(u"banana"), 3);
    EXPECT_EQ(regex("x*").Count(u"ab\U0001F600"), 4); // empty matches, a pair as one
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    EXPECT_FALSE(regex("c").Matches(lone));
    const QString backtracks = QString(40, QLatin1Char('a')) + QLatin1Char('!');
    EXPECT_THROW(regex("(a+)+$").Matches(backtracks), ESearchLimit);
    EXPECT_THROW(regex("(a+)+$").Count(backtracks), ESearchLimit);
    EXPECT_THROW(regex("(unclosed"), ESearchPattern);
}

} // namespace
} // namespace tarnel
