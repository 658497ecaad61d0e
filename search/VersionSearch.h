#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringMatcher>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnel {

// What to look for, as grep takes it: a literal text or a regular expression (PCRE2),
// in any letter case, as a whole word.
struct TSearchPattern {
    QString Text;
    bool Regex = false;
    bool IgnoreCase = false;
    bool Word = false;
};

// A regular expression that does not compile; its text says why.
class ESearchPattern : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Finds a pattern in lines of text: a literal one by a fast substring search, the
// others by a regular expression compiled once (with JIT).
class TTextMatcher {
public:
    explicit TTextMatcher(const TSearchPattern& pattern);
    bool Matches(QStringView line) const;
    // How often the pattern stands in the text, each occurrence counted once.
    qsizetype Count(QStringView text) const;
    // False when a file of these bytes cannot match, found without decoding them: an
    // ASCII literal reads the same in every 8-bit encoding the previews know, so bytes
    // without it (and without a byte-order mark or RTF's escapes) hold no match.
    bool MayMatch(std::string_view bytes) const;

private:
    bool FLiteral;
    std::optional<std::string> FAsciiBytes; // the literal, where the bytes tell
    QStringMatcher FMatcher;
    QRegularExpression FRegex;
};

// A version's text as the previews read it: its encoding found the same way, an RTF
// document as its plain text. None for a binary file (a NUL byte in its first 8 KiB
// and no byte-order mark) unless asText; std::runtime_error when it cannot be read.
std::optional<QString> VersionText(const std::string& path, bool asText = false);
// The same of bytes read already.
std::optional<QString> TextOf(const QByteArray& bytes, bool asText = false);

} // namespace tarnel
