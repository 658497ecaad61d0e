#pragma once

#include "platform/FileHandle.h"
#include "platform/Path.h"
#include "revstore/Journal.h"
#include "revstore/Stamp.h"
#include "revstore/StampClock.h"
#include "tests/TempTree.h"

#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tarnel::test {

// Writes a revision of the file at path (from the tree's root) as the capture names
// it, with the content and the last-write time (UTC) given.
inline void WriteRevision(TTempTree& tree, const std::string& path, const std::string& content,
                          std::time_t time) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    tree.Write(folder + "__history/" +
                   RevisionName(path.substr(folder.size()), *TStampClock().Stamp(time)),
               content, time);
}

// Puts the tarnel-history just built first on the PATH, as an installation has it
// beside the programs that start it.
inline void FindHistoryProgram(const std::string& program) {
    const std::string folder = program.substr(0, program.rfind('/'));
    const char* path = std::getenv("PATH");
    const std::string value = folder + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    ::setenv("PATH", value.c_str(), 1);
}

// A history made by `moments` moments of writes, deletions, renames and files made
// again (one change a moment, one minute apart, as the watch sees them), from a
// seeded generator; the working copies are left as the last moment has them.
struct TSimulatedHistory {
    std::time_t Start = 0; // the first moment; moment i is Start + 60 * i
    // Each moment's tree: path from the root, content.
    std::vector<std::map<std::string, std::string>> Trees;
};

inline TSimulatedHistory SimulateHistory(TTempTree& tree, int moments, std::time_t start) {
    struct TWorking {
        std::string Content;
        std::time_t Time;
    };
    TSimulatedHistory history;
    history.Start = start;
    std::map<std::string, TWorking> working;
    const std::vector<std::string> names{"a.txt",   "b.txt",   "c.txt",   "d.txt",    "e.txt",
                                         "s/f.txt", "s/g.txt", "s/h.txt", "s/t/i.txt"};
    const auto revision = [&](const std::string& path, const TWorking& version) {
        WriteRevision(tree, path, version.Content, version.Time);
    };
    const auto journal = [&](const std::string& path, const TJournalRecord& record) {
        const std::size_t slash = path.rfind('/');
        const std::string folder =
            (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + "__history";
        tree.Folder(folder);
        AppendJournal(OpenFolder(tree.Path(folder)).Get(), {record});
    };
    const auto relative = [&](const std::string& from, const std::string& to) {
        const std::size_t slash = from.rfind('/');
        return RelativePath(tree.Path(slash == std::string::npos ? "" : from.substr(0, slash)),
                            tree.Path(to));
    };
    std::mt19937 random(20261216);
    for (int step = 0; step < moments; ++step) {
        const std::time_t time = start + step * 60;
        const std::string& path = names[random() % names.size()];
        const int kind = static_cast<int>(random() % 4);
        const auto it = working.find(path);
        if (it == working.end() || kind == 0) { // written, or made again
            working[path] = {path + " at " + std::to_string(step), time};
            revision(path, working[path]);
        } else if (kind == 1) {
            journal(path, {TJournalRecord::TKind::Gone, time, true,
                           path.substr(path.rfind('/') + 1), ""});
            working.erase(it);
        } else {
            // Renamed to a name that is free now; it keeps its time.
            std::vector<std::string> free;
            for (const std::string& name : names)
                if (!working.contains(name))
                    free.push_back(name);
            if (free.empty())
                break;
            const std::string to = free[random() % free.size()];
            journal(path, {TJournalRecord::TKind::Moved, time, true,
                           path.substr(path.rfind('/') + 1), relative(path, to)});
            working[to] = it->second;
            working.erase(path);
            revision(to, working[to]);
        }
        std::map<std::string, std::string> now;
        for (const auto& [name, version] : working)
            now[name] = version.Content;
        history.Trees.push_back(now);
    }
    for (const auto& [path, version] : working)
        tree.Write(path, version.Content, version.Time);
    return history;
}

} // namespace tarnel::test
