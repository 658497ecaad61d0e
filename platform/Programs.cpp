#include "platform/Programs.h"

#include "platform/Path.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarnel {

namespace {

// The build tree's folder of each program.
std::string_view BuildFolderOf(std::string_view name) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 4> KFolders{{
        {KControlCenterProgram, "controlcenter"},
        {KHistoryViewProgram, "historyview"},
        {KHistoryProgram, "cli"},
        {KCaptureProgram, "service"},
    }};
    for (const auto& [program, folder] : KFolders)
        if (program == name)
            return folder;
    return {};
}

bool IsProgram(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string Normalized(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
}

} // namespace

std::string FindProgramFrom(std::string_view name, std::string_view self,
                            std::string_view searchPath) {
    if (self.starts_with('/')) {
        const std::string folder(FolderOf(self));
        std::vector<std::string> places{JoinPath(folder, name),
                                        JoinPath(folder + "/../libexec/tarnel", name)};
        if (const std::string_view build = BuildFolderOf(name); !build.empty())
            places.push_back(JoinPath(folder + "/../" + std::string(build), name));
        for (const std::string& place : places)
            if (IsProgram(place))
                return Normalized(place);
    }
    for (std::size_t start = 0; start <= searchPath.size();) {
        const std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
        const std::string_view entry = searchPath.substr(start, end - start);
        // Only absolute entries: an empty or relative one would mean wherever this
        // program was started.
        if (entry.starts_with('/')) {
            const std::string place = JoinPath(entry, name);
            if (IsProgram(place))
                return place;
        }
        start = end + 1;
    }
    return {};
}

std::string FindProgram(std::string_view name) {
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    const char* path = std::getenv("PATH");
    return FindProgramFrom(name, error ? std::string() : self, path != nullptr ? path : "");
}

} // namespace tarnel
