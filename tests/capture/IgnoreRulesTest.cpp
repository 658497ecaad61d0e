#include "capture/IgnoreRules.h"
#include "platform/FileHandle.h"
#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <map>
#include <set>

namespace tarnel {
namespace {

namespace fs = std::filesystem;
using test::TTempTree;

TEST(IgnoreRulesTest, WildMatchAsGitHasIt) {
    const struct {
        const char* Pattern;
        const char* Text;
        bool Match;
    } cases[] = {
        {"*.o", "a.o", true},
        {"*.o", "dir/a.o", false},
        {"a?c", "abc", true},
        {"a?c", "a/c", false},
        {"[a-c]x", "bx", true},
        {"[!a-c]x", "bx", false},
        {"[]]", "]", true},
        {"**/foo", "foo", true},
        {"**/foo", "a/b/foo", true},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**", "a/x/y", true},
        {"a/**", "a", false},
        {"a**b", "axb", true},
        {"a**b", "a/b", false},
        {"\\*x", "*x", true},
        {"\\*x", "ax", false},
        {"[a", "[a", false},
        {"*", "", true},
        {"foo*bar", "foobazbar", true},
        // Many stars that cannot match answer at once, not after every way of
        // splitting the text between them.
        {"*a*a*a*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"**/*a*a*a*a*a*a*a*a*a*a*b", "x/y/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"*a*a*b", "x/aab", false},
        {"[[:digit:]]x", "1x", true},
        {"[[:digit:]]x", "ax", false},
        {"[![:space:]]", "a", true},
        {"[[:nope:]]", "a", false},
        {"a\\", "a\\", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildMatch(c.Pattern, c.Text), c.Match) << c.Pattern << " " << c.Text;
}

// Whether a path of the tree is ignored, as the walk decides: a folder on the way
// that is ignored takes everything below it.
bool Ignored(const std::string& root, const std::string& relative) {
    const TFileHandle top = OpenFolder(root);
    TIgnoreRules rules = TIgnoreRules().With(ReadIgnoreFile(top.Get()));
    std::string folder = root;
    std::size_t start = 0;
    // For src/sub/b.gen: src and sub pass, and each adds its own patterns. Then *.gen from src
    // would ignore the file, but !*.gen from src/sub is nearer and takes it back, so the answer is
    // false.
    for (;;) {
        const std::size_t slash = relative.find('/', start);
        // Without a further slash the length is huge, and substr cuts it to the rest of the path.
        const std::string name = relative.substr(start, slash - start);
        // A name with a slash after it must be a folder; for the last one the disk is asked,
        // because patterns such as build/ apply to folders only.
        const bool isFolder = slash != std::string::npos || fs::is_directory(root + "/" + relative);
        if (rules.Ignored(name, isFolder))
            return true;
        if (slash == std::string::npos)
            return false;
        folder += "/" + name;
        const TFileHandle dir = OpenFolder(folder);
        // Enter comes first, so that the patterns read here are anchored at this folder: /local/
        // in src means src/local, not src/x/local.
        rules = rules.Enter(name).With(ReadIgnoreFile(dir.Get()));
        start = slash + 1;
    }
}

// The same tree and patterns as git sees them: every path gets git's answer.
TEST(IgnoreRulesTest, SameAnswersAsGitCheckIgnore) {
    TTempTree tree;
    // Keys are folders, with "" for the root. No expected answers stand here, since git supplies
    // them. After C++ escapes, the bs line holds two backslashes and a space, and the lone line
    // ends in one backslash.
    const std::map<std::string, std::string> ignoreFiles{
        {"", "# build outputs\n"
             "build/\n"
             "*.o\n"
             "!keep.o\n"
             "/top-only.txt\n"
             "docs/**/*.tmp\n"
             "**/cache\n"
             "node_modules\n"
             "*.sw[op]\n"
             "\\#hash.txt\n"
             "trailing.txt   \n"
             "logs/*\n"
             "!logs/important.log\n"
             "a?c.txt\n"
             "[0-9]*.dat\n"
             "report[[:digit:]].csv\n"
             "tab.txt\t\n"
             "bs\\\\ \n"
             "lone\\\n"
             "open[ab\n"},
        {"src", "*.gen\n"
                "!main.o\n"
                "/local/\n"
                "sub/deep.txt\n"},
        {"src/sub", "!*.gen\n"
                    "ignored-here\n"},
    };
    // Many names come in pairs, one that a pattern should hit and a near miss, such as file.swp
    // and file.swx for *.sw[op].
    const std::vector<std::string> files{"a.o",
                                         "keep.o",
                                         "top-only.txt",
                                         "src/top-only.txt",
                                         "build/x/a.c",
                                         "src/build/y.c",
                                         "docs/a.tmp",
                                         "docs/x/y/b.tmp",
                                         "docs/b.txt",
                                         "cache/c.txt",
                                         "src/x/cache/d.txt",
                                         "node_modules/m/index.js",
                                         "src/node_modules",
                                         "file.swp",
                                         "file.swx",
                                         "#hash.txt",
                                         "trailing.txt",
                                         "logs/a.log",
                                         "logs/important.log",
                                         "abc.txt",
                                         "a/c.txt",
                                         "7up.dat",
                                         "up7.dat",
                                         "report1.csv",
                                         "reportx.csv",
                                         "tab.txt",
                                         "tab.txt\t",
                                         "bs\\",
                                         "lone",
                                         "lone\\",
                                         "open[ab",
                                         "opena",
                                         "src/a.gen",
                                         "src/main.o",
                                         "src/other.o",
                                         "src/local/l.txt",
                                         "src/x/local/l.txt",
                                         "src/sub/deep.txt",
                                         "src/sub/b.gen",
                                         "src/sub/ignored-here",
                                         "src/sub/x/ignored-here/f.txt",
                                         "plain.txt"};
    for (const std::string& file : files)
        tree.Write(file, "x");
    for (const auto& [folder, text] : ignoreFiles) {
        const std::string prefix = folder.empty() ? "" : folder + "/";
        tree.Write(prefix + ".tarnelignore", text);
        tree.Write(prefix + ".gitignore", text);
    }
    // Folders are collected along with files, so git is asked about both. This is done before git
    // init, which keeps the .git folder out of the set.
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(tree.Root())) {
        const std::string relative = fs::relative(entry.path(), tree.Root()).string();
        // Leaves out the ignore files themselves but keeps ignored-here, whose name also contains
        // "ignore".
        if (relative.find("ignore") == std::string::npos ||
            relative.find("ignored-here") != std::string::npos)
            paths.insert(relative);
    }
    QProcess git;
    git.setWorkingDirectory(QString::fromStdString(tree.Path()));
    git.start(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q")});
    ASSERT_TRUE(git.waitForFinished());
    // NUL-separated both ways: names with a tab or a backslash go and come unquoted.
    git.start(QStringLiteral("git"), {QStringLiteral("check-ignore"), QStringLiteral("--no-index"),
                                      QStringLiteral("-z"), QStringLiteral("--stdin")});
    ASSERT_TRUE(git.waitForStarted());
    // The extra byte is the string's own terminating zero, which serves as the separator.
    for (const std::string& path : paths)
        git.write(path.c_str(), static_cast<qint64>(path.size() + 1));
    // Git reads paths until its input ends; left open, the wait below would time out.
    git.closeWriteChannel();
    ASSERT_TRUE(git.waitForFinished());
    std::set<std::string> byGit;
    // Only ignored paths are printed, each followed by a zero byte, so the split leaves an empty
    // last piece to skip.
    for (const QByteArray& line : git.readAllStandardOutput().split('\0'))
        if (!line.isEmpty())
            byGit.insert(line.toStdString());
    // An empty answer means that git failed, not that the rules differ, so the test stops before
    // comparing.
    ASSERT_FALSE(byGit.empty());
    for (const std::string& path : paths)
        EXPECT_EQ(Ignored(tree.Path(), path), byGit.contains(path)) << path;
}

} // namespace
} // namespace tarnel
