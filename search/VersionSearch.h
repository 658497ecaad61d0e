#pragma once

#include <QString>
#include <QStringMatcher>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
// A regular expression that needed more work on a text than PCRE2's limits allow
// (catastrophic backtracking): whether it matches there is not known.
class ESearchLimit : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Finds a pattern in lines of text: a literal one by a fast substring search, the
// others by a PCRE2 regular expression compiled once (with JIT where it can); those
// throw ESearchLimit where a text takes them past PCRE2's limits.
class TTextMatcher {
public:
    explicit TTextMatcher(const TSearchPattern& pattern);
    bool Matches(QStringView line) const;
    // How often the pattern stands in the text, each occurrence counted once.
    qsizetype Count(QStringView text) const;
    // False when a file of these bytes cannot match, found without decoding them: an
    // ASCII literal reads the same in every 8-bit encoding the previews know, so bytes
    // without it (and without a byte-order mark or RTF's escapes) hold no match; in
    // any letter case too, as ASCII letters.
    bool MayMatch(std::string_view bytes) const;

private:
    bool FLiteral;
    std::optional<std::string> FAsciiBytes; // the literal, where the bytes tell
    bool FAnyCase = false;
    QStringMatcher FMatcher;
    class TRegex;
    std::shared_ptr<const TRegex> FRegex;
};

// A version's text as the previews read it: its encoding found the same way, an RTF
// document as its plain text. None for a binary file (a NUL byte in its first 8 KiB
// and no byte-order mark) unless asText; std::runtime_error when it cannot be read.
std::optional<QString> VersionText(const std::string& path, bool asText = false);
// The same of bytes read already.
std::optional<QString> TextOf(const QByteArray& bytes, bool asText = false);
// The same text's lines, each handed to `line` with its number from 1 (false from it
// stops), read a piece at a time: a plain file costs its longest line in memory, not
// its size (an RTF document is read whole). False for a binary file unless asText;
// std::runtime_error when it cannot be read.
bool ForEachVersionLine(const std::string& path, bool asText,
                        const std::function<bool(qsizetype number, QStringView line)>& line);

// Runs each(i) once for every i below count, on a few threads (this one among them);
// false when stop, asked before each, said to stop before the end.
bool ForEachOnThreads(std::size_t count, const std::function<void(std::size_t)>& each,
                      const std::function<bool()>& stop = {});

// Which of the files' texts the matcher finds anything in (their indexes, in order),
// read on a few threads, those that cannot match passed by undecoded; none when stop
// said to stop before the end. Files that cannot be read match nothing.
std::optional<std::vector<std::size_t>> FilesContaining(const std::vector<std::string>& paths,
                                                        const TTextMatcher& matcher,
                                                        const std::function<bool()>& stop = {});

} // namespace tarnel
