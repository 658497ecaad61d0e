#include "platform/Programs.h"

#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace tarnel {
namespace {

using test::TTempTree;

// An installation, a build tree and a folder on the PATH; the programs are found
// from where this one is, the PATH last, and only as runnable files.
TEST(ProgramsTest, FindsTheProgramsOfItsOwnInstallationFirst) {
    TTempTree tree;
    const auto program = [&tree](const std::string& relative, mode_t mode = 0755) {
        const std::string path = tree.Write(relative, "#!/bin/sh\n");
        ::chmod(path.c_str(), mode);
        return path;
    };
    const std::string installed = program("usr/bin/tarnel");
    program("usr/bin/tarnel-history");
    program("usr/libexec/tarnel/tarnel-capture");
    program("usr/bin/tarnelview", 0644); // not runnable
    const std::string built = program("build/controlcenter/tarnel");
    program("build/historyview/tarnelview");
    program("build/cli/tarnel-history");
    tree.Folder("build/service/tarnel-capture"); // a folder is no program
    program("path/tarnelview");
    program("path/tarnel-capture");
    // A relative entry of the PATH would mean wherever this program was started: one
    // that names a program from here is passed by.
    program("relative/tarnelview");
    program("relative/tarnel-capture");
    const std::filesystem::path started = std::filesystem::current_path();
    std::filesystem::current_path(tree.Root());
    const std::string path = "relative:" + tree.Path("empty") + ":" + tree.Path("path");
    const struct {
        std::string Self;
        std::string_view Name;
        std::string SearchPath;
        std::string Found;
    } cases[] = {
        {installed, KHistoryProgram, path, tree.Path("usr/bin/tarnel-history")},
        {installed, KCaptureProgram, path, tree.Path("usr/libexec/tarnel/tarnel-capture")},
        {installed, KHistoryViewProgram, path, tree.Path("path/tarnelview")},
        {installed, KHistoryViewProgram, "", ""},
        {built, KHistoryViewProgram, path, tree.Path("build/historyview/tarnelview")},
        {built, KHistoryProgram, "", tree.Path("build/cli/tarnel-history")},
        {built, KCaptureProgram, path, tree.Path("path/tarnel-capture")},
        {built, KCaptureProgram, "", ""},
        {"", KHistoryProgram, tree.Path("usr/bin"), tree.Path("usr/bin/tarnel-history")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindProgramFrom(c.Name, c.Self, c.SearchPath), c.Found)
            << c.Self << " " << c.Name << " " << c.SearchPath;
    std::filesystem::current_path(started);
}

} // namespace
} // namespace tarnel
