#include "capture/IgnoreRules.h"

#include "platform/FileHandle.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnel {

namespace {

// Whether c is of the POSIX class named (as in "[:digit:]"); nothing for a name that
// is none, which makes the pattern match nothing.
std::optional<bool> InNamedClass(std::string_view name, char c) {
    // The ctype functions accept only unsigned char values or EOF, and a plain char can be
    // negative for bytes above 127.
    const auto u = static_cast<unsigned char>(c);
    static const std::pair<std::string_view, int (*)(int)> classes[] = {
        {"alnum", std::isalnum}, {"alpha", std::isalpha}, {"blank", std::isblank},
        {"cntrl", std::iscntrl}, {"digit", std::isdigit}, {"graph", std::isgraph},
        {"lower", std::islower}, {"print", std::isprint}, {"punct", std::ispunct},
        {"space", std::isspace}, {"upper", std::isupper}, {"xdigit", std::isxdigit}};
    for (const auto& [known, test] : classes)
        if (name == known)
            return test(u) != 0;
    return std::nullopt;
}

// A bracket expression at pattern[at] ("[" already seen at at - 1) against c; moves
// at past it. `terminated` is false for an unclosed one, or one naming no class:
// then the whole pattern matches nothing, as with git.
bool MatchClass(std::string_view pattern, std::size_t& at, char c, bool& terminated) {
    std::size_t i = at;
    const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negated)
        ++i;
    bool matched = false;
    // A "]" directly after the opening or the negation is a member, not the end: "[]a]" matches
    // "]" or "a".
    bool first = true;
    while (i < pattern.size() && (first || pattern[i] != ']')) {
        first = false;
        if (pattern.substr(i).starts_with("[:")) {
            const std::size_t end = pattern.find(":]", i + 2);
            const std::optional<bool> in =
                end == std::string_view::npos ? std::nullopt
                                              : InNamedClass(pattern.substr(i + 2, end - i - 2), c);
            if (!in) {
                terminated = false;
                return false;
            }
            matched |= *in;
            i = end + 2;
            continue;
        }
        char low = pattern[i];
        if (low == '\\' && i + 1 < pattern.size())
            low = pattern[++i];
        char high = low;
        // A "-" just before the closing bracket is no range, so "[a-]" matches "a" or "-". An
        // escaped upper end takes one more step, which keeps i on the last byte of the range for
        // the increment below.
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            high = pattern[i + 2];
            if (high == '\\' && i + 3 < pattern.size())
                high = pattern[++i + 2];
            i += 2;
        }
        matched |= low <= c && c <= high;
        ++i;
    }
    terminated = i < pattern.size();
    if (terminated)
        at = i + 1;
    return matched != negated;
}

// How a match ended. Past a plain mismatch, git's two aborts keep the search from
// trying every way the stars could split the text: once the text ran out, a star
// further on (with less text left) cannot do better, and once a single star met a
// "/", only a "**" further out can take the text on.
enum class TWild { Match, NoMatch, AbortAll, AbortToDoubleStar };

TWild Wild(std::string_view p, std::string_view t) {
    std::size_t pi = 0, ti = 0;
    while (pi < p.size()) {
        const char c = p[pi];
        if (ti >= t.size() && c != '*')
            return TWild::AbortAll;
        if (c == '*') {
            const bool twice = pi + 1 < p.size() && p[pi + 1] == '*';
            const bool wholePart =
                twice && (pi == 0 || p[pi - 1] == '/') && (pi + 2 == p.size() || p[pi + 2] == '/');
            if (wholePart) {
                if (pi + 2 == p.size())
                    return TWild::Match; // "dir/**": everything inside
                const std::string_view rest = p.substr(pi + 3);
                const std::string_view tail = t.substr(ti);
                for (std::size_t k = 0; k <= tail.size(); ++k) {
                    if (k > 0 && tail[k - 1] != '/')
                        continue;
                    const TWild found = Wild(rest, tail.substr(k));
                    if (found == TWild::Match || found == TWild::AbortAll)
                        return found;
                }
                return TWild::AbortAll;
            }
            while (pi < p.size() && p[pi] == '*')
                ++pi;
            const std::string_view rest = p.substr(pi);
            for (std::size_t k = ti;; ++k) {
                const TWild found = Wild(rest, t.substr(k));
                if (found != TWild::NoMatch)
                    return found;
                if (k >= t.size())
                    return TWild::AbortAll;
                if (t[k] == '/')
                    return TWild::AbortToDoubleStar;
            }
        }
        if (c == '?') {
            if (t[ti] == '/')
                return TWild::NoMatch;
            ++pi;
            ++ti;
            continue;
        }
        if (c == '[') {
            std::size_t at = pi + 1;
            bool terminated = false;
            const bool matched = MatchClass(p, at, t[ti], terminated);
            if (!terminated || !matched || t[ti] == '/')
                return TWild::NoMatch; // an unclosed bracket matches nothing at all
            pi = at;
            ++ti;
            continue;
        }
        if (c == '\\' && pi + 1 == p.size())
            return TWild::NoMatch; // a lone backslash at the end: nothing either
        char literal = c;
        if (c == '\\')
            literal = p[++pi];
        if (literal != t[ti])
            return TWild::NoMatch;
        ++pi;
        ++ti;
    }
    return ti == t.size() ? TWild::Match : TWild::NoMatch;
}

// Trailing blanks go unless escaped with a backslash, as git has it: a tab stays, a
// backslash escapes the character after it (another backslash too), and a line ending
// in a lone backslash keeps what it has. The CR of a line end written elsewhere goes.
std::string_view TrimEnd(std::string_view line) {
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    // Start of the current run of unescaped blanks, npos outside one. For "a b" with two blanks
    // after it, the value goes 1, npos, 3, and the first three bytes are kept.
    std::size_t blanks = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ') {
            blanks = std::min(blanks, i);
            continue;
        }
        if (line[i] == '\\' && ++i == line.size())
            return line;
        blanks = std::string_view::npos;
    }
    return line.substr(0, blanks);
}

bool HasSpecials(std::string_view text) {
    return text.find_first_of("*?[\\") != std::string_view::npos;
}

} // namespace

bool WildMatch(std::string_view pattern, std::string_view text) {
    return Wild(pattern, text) == TWild::Match;
}

TIgnoreFile::TIgnoreFile(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = TrimEnd(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        TPattern pattern;
        if (line.front() == '!') {
            pattern.Negated = true;
            line.remove_prefix(1);
        } else if (line.starts_with("\\!") || line.starts_with("\\#")) {
            line.remove_prefix(1);
        }
        // The order matters: the closing "/" goes before the search for a slash, the leading one
        // after it. So "build/" still matches by name at any depth, while "/build" is anchored to
        // the file's folder.
        if (!line.empty() && line.back() == '/') {
            pattern.FolderOnly = true;
            line.remove_suffix(1);
        }
        pattern.Anchored = line.find('/') != std::string_view::npos;
        if (!line.empty() && line.front() == '/')
            line.remove_prefix(1);
        if (line.empty())
            continue;
        // Copied, since line only views the caller's text.
        pattern.Glob = line;
        // A name pattern of a common form: "name", "*.ext", "prefix*".
        if (!pattern.Anchored && !HasSpecials(line)) {
            pattern.Form = TForm::Literal;
        } else if (!pattern.Anchored && line.size() > 1 && line.front() == '*' &&
                   !HasSpecials(line.substr(1))) {
            pattern.Form = TForm::Suffix;
            pattern.Fixed = line.substr(1);
        } else if (!pattern.Anchored && line.size() > 1 && line.back() == '*' &&
                   !HasSpecials(line.substr(0, line.size() - 1))) {
            pattern.Form = TForm::Prefix;
            pattern.Fixed = line.substr(0, line.size() - 1);
        }
        FAnchored |= pattern.Anchored;
        FPatterns.push_back(std::move(pattern));
    }
}

std::optional<bool> TIgnoreFile::Match(std::string_view relative, std::string_view name,
                                       bool folder) const {
    // Going backwards, the first match is the last in the file: after "*.log" and "!keep.log",
    // "keep.log" gives false and "a.log" true. No match stays distinct from false, so that an
    // outer file's verdict can stand.
    for (auto it = FPatterns.rbegin(); it != FPatterns.rend(); ++it) {
        if (it->FolderOnly && !folder)
            continue;
        if (it->Matches(it->Anchored ? relative : name))
            return !it->Negated;
    }
    return std::nullopt;
}

bool TIgnoreFile::TPattern::Matches(std::string_view text) const {
    switch (Form) {
    case TForm::Literal:
        return text == Glob;
    case TForm::Suffix:
        return text.ends_with(Fixed);
    case TForm::Prefix:
        return text.starts_with(Fixed);
    case TForm::Glob:
        break;
    }
    return WildMatch(Glob, text);
}

std::shared_ptr<const TIgnoreFile> ReadIgnoreFile(int dirFd) {
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO, before fstat can turn it
    // down; O_NOFOLLOW makes it fail on a symbolic link.
    const TFileHandle file(
        ::openat(dirFd, KIgnoreFileName.data(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    // A regular file only, and a sane size: a FIFO or a device is never read.
    if (!file || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 1 << 20)
        return nullptr;
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    const ssize_t got = ::read(file.Get(), text.data(), text.size());
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    auto rules = std::make_shared<const TIgnoreFile>(text);
    // A file with only comments, or a failed read, counts as no file, so With adds no level for
    // it.
    return rules->Empty() ? nullptr : rules;
}

TIgnoreRules TIgnoreRules::Enter(std::string_view name) const {
    TIgnoreRules inner;
    inner.FLevels.reserve(FLevels.size() + 1);
    // A file's prefix starts empty and grows by one part per step: "src/", then "src/lib/". The
    // parsed files are shared, not copied.
    for (const TLevel& level : FLevels)
        inner.FLevels.push_back({level.File, level.Prefix + std::string(name) + '/'});
    return inner;
}

TIgnoreRules TIgnoreRules::With(std::shared_ptr<const TIgnoreFile> file) const {
    // Works on a copy, so the rules passed down from above stay usable for sibling folders.
    TIgnoreRules rules = *this;
    if (file)
        rules.FLevels.push_back({std::move(file), {}});
    return rules;
}

bool TIgnoreRules::Ignored(std::string_view name, bool folder) const {
    bool ignored = false;
    std::string relative;
    for (const TLevel& level : FLevels) {
        if (level.File->Anchored())
            relative.assign(level.Prefix).append(name);
        // A deeper file overrides only when it has a verdict, so its "!a.o" takes back what an
        // outer "*.o" ignored.
        if (const std::optional<bool> verdict = level.File->Match(relative, name, folder))
            ignored = *verdict;
    }
    return ignored;
}

} // namespace tarnel
