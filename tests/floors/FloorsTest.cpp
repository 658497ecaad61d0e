#include "tests/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using tarnel::test::TTempTree;

namespace {

// Each folder with the folders its sources may include, from lines "folder: a b c".
using TFloors = std::map<std::string, std::set<std::string>>;

TFloors ParseFloors(const std::string& text) {
    TFloors floors;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream allowed(line.substr(colon + 1));
        auto& into = floors[line.substr(0, colon)];
        for (std::string folder; allowed >> folder;)
            into.insert(folder);
    }
    return floors;
}

// The folder of the table an included path lies in (the longest that fits); empty
// for one the table does not know (Qt's, the generated).
std::string FolderOf(const std::string& included, const TFloors& floors) {
    std::string best;
    for (const auto& [folder, allowed] : floors)
        if (included.starts_with(folder + "/") && folder.size() > best.size())
            best = folder;
    return best;
}

// Every include of a source in a folder of the table that its floor does not allow,
// as "source: included".
std::vector<std::string> IncludeViolations(const fs::path& root, const TFloors& floors) {
    std::vector<std::string> found;
    for (const auto& [folder, allowed] : floors) {
        if (!fs::is_directory(root / folder))
            continue;
        for (const auto& entry : fs::directory_iterator(root / folder)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                if (!line.starts_with("#include \""))
                    continue;
                const std::string included = line.substr(10, line.find('"', 10) - 10);
                const std::string into = FolderOf(included, floors);
                if (!into.empty() && !allowed.contains(into))
                    found.push_back(fs::relative(entry.path(), root).string() + ": " + included);
            }
        }
    }
    return found;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// The check itself: an include up a floor or across front ends is found, one down or
// within the folder is not, and platform/gui is told from platform.
TEST(FloorsTest, FindsIncludesAboveTheirFloor) {
    const TFloors floors = ParseFloors("platform: platform\n"
                                       "platform/gui: platform/gui platform\n"
                                       "capture: capture platform\n"
                                       "historyview: historyview platform platform/gui capture\n"
                                       "cli: cli platform capture\n");
    TTempTree tree;
    tree.Write("platform/Path.cpp", "#include \"platform/Path.h\"\n#include \"capture/X.h\"\n");
    tree.Write("platform/Path.h", "#include <QString>\n#include \"platform/gui/Shell.h\"\n");
    tree.Write("capture/X.cpp", "#include \"platform/Path.h\"\n#include \"ui_X.h\"\n");
    tree.Write("historyview/MainFrm.cpp",
               "#include \"platform/gui/Shell.h\"\n#include \"cli/Commands.h\"\n");
    tree.Write("cli/Commands.cpp", "#include \"capture/X.h\"\n");
    std::vector<std::string> found = IncludeViolations(tree.Root(), floors);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"historyview/MainFrm.cpp: cli/Commands.h",
                                               "platform/Path.cpp: capture/X.h",
                                               "platform/Path.h: platform/gui/Shell.h"}));
}

TEST(FloorsTest, EverySourceIncludesOnlyWhatItsFloorLinks) {
    const TFloors floors = ParseFloors(ReadAll(TARNEL_FLOORS_FILE));
    ASSERT_TRUE(floors.contains("platform") && floors.contains("cli")) << TARNEL_FLOORS_FILE;
    EXPECT_EQ(IncludeViolations(TARNEL_SOURCE_DIR, floors), std::vector<std::string>{});
}
