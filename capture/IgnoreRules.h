#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// What the user asks not to keep: ".tarnelignore" files in the syntax of ".gitignore"
// (patterns, "dir/", "/anchored", "**", "!negation", "#" comments), each applying to
// its folder and below. An ignored file is not captured; an ignored folder is neither
// walked nor watched, so nothing below it comes back in.
inline constexpr std::string_view KIgnoreFileName = ".tarnelignore";

// The patterns of one ignore file, compiled once.
class TIgnoreFile {
public:
    explicit TIgnoreFile(std::string_view text);

    // The verdict of the last pattern that matches an entry: true ignored, false taken
    // back in ("!"), none when no pattern matches. `relative` is the entry's path from
    // the file's folder, `name` its last part.
    std::optional<bool> Match(std::string_view relative, std::string_view name, bool folder) const;
    bool Empty() const { return FPatterns.empty(); }
    // Whether a pattern needs the relative path (the name alone will do otherwise).
    bool Anchored() const { return FAnchored; }

private:
    // The common forms are matched without the general glob matcher.
    enum class TForm : std::uint8_t { Literal, Suffix, Prefix, Glob };
    struct TPattern {
        std::string Glob;
        std::string Fixed; // the literal part of the common forms
        TForm Form = TForm::Glob;
        bool Negated = false;
        bool FolderOnly = false;
        bool Anchored = false; // matched against the whole relative path
        bool Matches(std::string_view text) const;
    };
    std::vector<TPattern> FPatterns;
    bool FAnchored = false;
};

// The ignore file of the folder open at dirFd; none when it has none.
std::shared_ptr<const TIgnoreFile> ReadIgnoreFile(int dirFd);

// The ignore files that apply in one folder of a tree, outermost first: those of the
// folder and of every folder above it up to the tree's top.
class TIgnoreRules {
public:
    // The rules for a subfolder's entries, before its own file is added.
    TIgnoreRules Enter(std::string_view name) const;
    // These rules and then the folder's own file (none adds nothing).
    TIgnoreRules With(std::shared_ptr<const TIgnoreFile> file) const;
    // Whether an entry of this folder is ignored: the last pattern that matches, the
    // deepest file's last, decides.
    bool Ignored(std::string_view name, bool folder) const;
    bool Empty() const { return FLevels.empty(); }

private:
    struct TLevel {
        std::shared_ptr<const TIgnoreFile> File;
        std::string Prefix; // this folder's path from the file's folder, with a "/"
    };
    std::vector<TLevel> FLevels;
};

// Glob matching as git's: "*", "?" and "[...]" stop at "/", "**" as a whole part of
// the path matches any number of folders.
bool WildMatch(std::string_view pattern, std::string_view text);

} // namespace tarnel
