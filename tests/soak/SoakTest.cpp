// The promise under load: every content that a file holds, closed, for one second is
// kept as a revision, whatever else happens meanwhile; and no revision holds a content
// that never stood in its file.
//
// Writer processes save, append to files held open, rename, move in and out, delete
// files, and make, rename, move out and remove folders (an rm -r that fails is
// counted, and a second must succeed) at random, and one of them overflows the
// kernel's event queue, while the real watch and capture run, here as in the Control
// Center or in the service program, and the folder list is edited and a folder paused
// and resumed. Every writer logs each step with the system's monotonic clock; at the
// end the logs say which contents stood closed for a second while their folder was
// controlled, and the history folders must hold each of them.
//
// TARNEL_SOAK_SECONDS sets how long the writers run (60 by default), TARNEL_SOAK_SEED
// the seed of their choices (a new one each run by default; the seed is printed). The
// timing of a run is the machine's, so a seed replays the choices, not every
// interleaving.

#include "capture/ChangeNotifier.h"
#include "capture/FolderStore.h"
#include "capture/Notificator.h"
#include "platform/Path.h"
#include "platform/Settings.h"
#include "revstore/History.h"
#include "revstore/Stamp.h"
#include "revstore/StampClock.h"
#include "service/CaptureHost.h"
#include "tests/ServiceFixture.h"
#include "tests/TempTree.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace tarnel {
namespace {

namespace fs = std::filesystem;
using test::TTempTree;

constexpr int KWriters = 3;
constexpr double KStood = 1.0; // seconds a content must stand closed to be kept

// Seconds on the monotonic clock, which every process of the machine shares.
double Now() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// One writer's record: "B <time> <path>" before it touches a path, "E <time> <path>
// <open> <content>" once the path holds a content ("-" for none; open when the file
// is still held open for writing).
class TLog {
public:
    explicit TLog(const std::string& path) : FOut(path) {}
    void Begin(const std::string& path) { FOut << "B " << Stamp() << ' ' << path << '\n'; }
    // A folder renamed or moved out: its history folder went with it; "-" for a
    // folder removed with its history.
    void Renamed(const std::string& from, const std::string& to) {
        FOut << "R " << Stamp() << ' ' << from << ' ' << to << '\n';
    }
    // Something that must not fail failed.
    void Failed(const std::string& path, const std::string& what) {
        FOut << "F " << Stamp() << ' ' << path << ' ' << what << '\n';
    }
    // Something worth counting happened.
    void Noted(const std::string& path, const std::string& what) {
        FOut << "N " << Stamp() << ' ' << path << ' ' << what << '\n';
    }
    void End(const std::string& path, const std::string& content, bool open = false) {
        FOut << "E " << Stamp() << ' ' << path << ' ' << (open ? 1 : 0) << ' '
             << (content.empty() ? "-" : content) << '\n';
    }

private:
    static std::string Stamp() {
        char text[32];
        std::snprintf(text, sizeof text, "%.6f", Now());
        return text;
    }
    std::ofstream FOut;
};

// What one writer process does until its time is up. Its files are its own (their
// names carry its number), so every path has one writer.
class TWriter {
public:
    TWriter(int id, unsigned seed, std::vector<std::string> folders, std::string outside,
            const std::string& log)
        : FId(id), FRandom(seed), FFolders(std::move(folders)), FOutside(std::move(outside)),
          FLog(log) {}

    void Run(double until) {
        while (Now() < until) {
            // Halfway through a minute; in a longer run after a minute, then every two.
            if (FId == 0 && Now() > until - FRunSeconds + FNextBurst) {
                Burst();
                FNextBurst += 120;
            }
            const int pick = Uniform(0, 99);
            if (pick < 45 || FFiles.empty())
                Save(FFiles.empty() || pick < 10 ? NewPath() : AnyFile());
            else if (pick < 55)
                AppendHeldOpen(AnyFile());
            else if (pick < 63)
                Rename(AnyFile(), NewPath());
            else if (pick < 68)
                MoveOut(AnyFile());
            else if (pick < 74 && !FOut.empty())
                MoveIn();
            else if (pick < 80)
                Delete(AnyFile());
            else if (pick < 85)
                NewFolder();
            else if (pick < 88)
                FolderMovedIn();
            else if (pick < 91)
                RenameFolder();
            else if (pick < 93)
                RemoveFolder(true);
            else if (pick < 95)
                RemoveFolder(false);
            Pause();
        }
    }
    void SetRunSeconds(double seconds) {
        FRunSeconds = seconds;
        FNextBurst = std::min(seconds / 2, 60.0);
    }

private:
    int Uniform(int low, int high) { return std::uniform_int_distribution(low, high)(FRandom); }
    // Mostly soon (a second save within the stamp's two seconds), sometimes later.
    void Pause() {
        const int ms = Uniform(0, 3) == 0 ? Uniform(800, 2500) : Uniform(20, 600);
        ::usleep(static_cast<useconds_t>(ms) * 1000);
    }
    std::string Content() {
        std::string content = "w" + std::to_string(FId) + "." + std::to_string(++FSequence) + ".";
        content.append(static_cast<std::size_t>(Uniform(0, 200)), 'x');
        return content;
    }
    std::string NewPath() {
        const std::string& folder =
            FFolders[static_cast<std::size_t>(Uniform(0, static_cast<int>(FFolders.size()) - 1))];
        return folder + "/w" + std::to_string(FId) + "-" + std::to_string(++FNames) + ".txt";
    }
    std::string AnyOwnFolder() {
        return FOwn[static_cast<std::size_t>(Uniform(0, static_cast<int>(FOwn.size()) - 1))];
    }
    std::vector<std::string> FilesBelow(const std::string& folder) const {
        std::vector<std::string> files;
        for (const auto& [path, content] : FFiles)
            if (IsAtOrBelow(path, folder))
                files.push_back(path);
        return files;
    }
    std::string AnyFile() {
        auto it = FFiles.begin();
        std::advance(it, Uniform(0, static_cast<int>(FFiles.size()) - 1));
        return it->first;
    }

    // In place, or through a hidden temporary renamed over it, as editors do.
    void Save(const std::string& path) {
        const std::string content = Content();
        FLog.Begin(path);
        if (Uniform(0, 1) == 0) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        } else {
            const std::string temporary =
                std::string(FolderOf(path)) + "/.w" + std::to_string(FId) + "-temporary";
            std::ofstream(temporary, std::ios::binary | std::ios::trunc) << content;
            fs::rename(temporary, path);
        }
        FLog.End(path, content);
        FFiles[path] = content;
    }
    void AppendHeldOpen(const std::string& path) {
        std::string content = FFiles[path];
        FLog.Begin(path);
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0)
            return;
        const int lines = Uniform(2, 6);
        for (int i = 0; i < lines; ++i) {
            const std::string line = "|a" + std::to_string(++FSequence);
            if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                break;
            content += line;
            FLog.End(path, content, true);
            ::usleep(static_cast<useconds_t>(Uniform(50, 500)) * 1000);
        }
        FLog.Begin(path);
        ::close(fd);
        FLog.End(path, content);
        FFiles[path] = content;
    }
    void Rename(const std::string& from, const std::string& to) {
        FLog.Begin(from);
        FLog.Begin(to);
        fs::rename(from, to);
        FLog.End(from, {});
        FLog.End(to, FFiles[from]);
        FFiles[to] = FFiles[from];
        FFiles.erase(from);
    }
    void MoveOut(const std::string& path) {
        const std::string out =
            FOutside + "/w" + std::to_string(FId) + "-" + std::to_string(++FNames) + ".txt";
        FLog.Begin(path);
        fs::rename(path, out);
        FLog.End(path, {});
        FOut[out] = FFiles[path];
        FFiles.erase(path);
    }
    void MoveIn() {
        const auto it = FOut.begin();
        const std::string to = NewPath();
        FLog.Begin(to);
        fs::rename(it->first, to);
        FLog.End(to, it->second);
        FFiles[to] = it->second;
        FOut.erase(it);
    }
    void Delete(const std::string& path) {
        FLog.Begin(path);
        fs::remove(path);
        FLog.End(path, {});
        FFiles.erase(path);
    }
    void NewFolder() {
        const std::string folder = std::string(FolderOf(NewPath())) + "/d" + std::to_string(FId) +
                                   "-" + std::to_string(++FNames);
        fs::create_directory(folder);
        FFolders.push_back(folder);
        FOwn.push_back(folder);
        Save(folder + "/first.txt");
    }
    // One of its own folders renamed within the tree: every file in it and below goes
    // with it, keeping its time.
    void RenameFolder() {
        if (FOwn.empty())
            return;
        const std::string from = AnyOwnFolder();
        const std::string to = std::string(FolderOf(from)) + "/r" + std::to_string(FId) + "-" +
                               std::to_string(++FNames);
        const auto moved = [&](const std::string& path) { return IsAtOrBelow(path, from); };
        const auto renamed = [&](const std::string& path) { return to + path.substr(from.size()); };
        const std::vector<std::string> files = FilesBelow(from);
        for (const std::string& file : files) {
            FLog.Begin(file);
            FLog.Begin(renamed(file));
        }
        fs::rename(from, to);
        FLog.Renamed(from, to);
        for (const std::string& file : files) {
            FLog.End(file, {});
            FLog.End(renamed(file), FFiles[file]);
            FFiles[renamed(file)] = FFiles[file];
            FFiles.erase(file);
        }
        for (std::vector<std::string>* list : {&FFolders, &FOwn})
            for (std::string& folder : *list)
                if (moved(folder))
                    folder = renamed(folder);
    }
    // One of its own folders removed with rm -r, or moved out of the tree, with all
    // that is in it and below.
    void RemoveFolder(bool remove) {
        if (FOwn.empty())
            return;
        const std::string from = AnyOwnFolder();
        const std::string to =
            remove ? std::string("-")
                   : FOutside + "/o" + std::to_string(FId) + "-" + std::to_string(++FNames);
        const auto inside = [&](const std::string& path) { return IsAtOrBelow(path, from); };
        const std::vector<std::string> files = FilesBelow(from);
        for (const std::string& file : files)
            FLog.Begin(file);
        if (remove) {
            // rm can still meet a capture's new entry in a window the capture cannot
            // see (rm preempted between listing a folder and emptying it): counted,
            // and a second rm must succeed.
            const std::string command = "rm -rf '" + from + "' 2>&1";
            if (std::system(command.c_str()) != 0) {
                FLog.Noted(from, "rm-r-twice");
                if (std::system(command.c_str()) != 0)
                    FLog.Failed(from, "rm-r");
            }
        } else {
            fs::rename(from, to);
        }
        FLog.Renamed(from, to);
        for (const std::string& file : files) {
            FLog.End(file, {});
            FFiles.erase(file);
        }
        for (std::vector<std::string>* list : {&FFolders, &FOwn})
            std::erase_if(*list, inside);
    }
    // A folder with files made outside and moved in whole.
    void FolderMovedIn() {
        const std::string name = "m" + std::to_string(FId) + "-" + std::to_string(++FNames);
        const std::string made = FOutside + "/" + name;
        fs::create_directory(made);
        std::map<std::string, std::string> files;
        for (int i = Uniform(1, 3); i > 0; --i)
            files["f" + std::to_string(i) + ".txt"] = Content();
        for (const auto& [file, content] : files)
            std::ofstream(made + "/" + file, std::ios::binary) << content;
        const std::string to = std::string(FolderOf(NewPath())) + "/" + name;
        for (const auto& [file, content] : files)
            FLog.Begin(to + "/" + file);
        fs::rename(made, to);
        for (const auto& [file, content] : files) {
            FLog.End(to + "/" + file, content);
            FFiles[to + "/" + file] = content;
        }
        FFolders.push_back(to);
        FOwn.push_back(to);
    }
    // More events than the kernel's queue holds: folders made faster than the watch
    // can watch them, and two files' times set in turn (the kernel merges only
    // repeats); then a folder made and written at once, while events are being lost.
    void Burst() {
        // The last burst's folders go first: every one of them costs a watch, and the
        // system has a few hundred thousand for all of its user's programs.
        std::error_code error;
        if (!FLastBurst.empty() && (fs::remove_all(FLastBurst, error), error))
            FLog.Failed(FLastBurst, "remove");
        const std::string a = NewPath(), b = NewPath();
        Save(a);
        Save(b);
        const std::string many = std::string(FolderOf(a)) + "/burst" + std::to_string(FId);
        fs::create_directory(many);
        FLastBurst = many;
        for (int i = 0; i < 20'000; ++i)
            ::mkdir((many + "/" + std::to_string(i)).c_str(), 0755);
        const std::time_t now = std::time(nullptr);
        // A few hundred thousand events in a long run; the minute's run has 100,000.
        const int touches = FRunSeconds >= 600 ? 300'000 : 100'000;
        for (int i = 0; i < touches; ++i) {
            const timespec times[2] = {{0, UTIME_OMIT}, {now - touches + i, 0}};
            ::utimensat(AT_FDCWD, (i % 2 ? a : b).c_str(), times, 0);
        }
        NewFolder();
    }

    int FId;
    std::mt19937 FRandom;
    std::vector<std::string> FFolders;
    std::vector<std::string> FOwn; // the folders it made, which it may rename
    std::string FLastBurst;        // the folder of the last burst's folders
    std::string FOutside;
    TLog FLog;
    std::map<std::string, std::string> FFiles; // path: its content
    std::map<std::string, std::string> FOut;   // moved out, to come back
    int FSequence = 0;
    int FNames = 0;
    double FRunSeconds = 60;
    double FNextBurst = 30; // seconds into the run
};

// A content a path held, from when it came to when the path was next touched.
struct TStood {
    std::string Content;
    double From;
    double To;
    bool Open;
};

// The logs read back: every content each path held, in order.
// Folders renamed in the run, in order: where each went.
using TRenames = std::vector<std::pair<std::string, std::string>>;

// Where the revisions of a path are at the end: a folder renamed took its history
// folder along.
// Empty for one removed with its history.
std::string HistoryPathOf(std::string path, const TRenames& renames) {
    for (const auto& [from, to] : renames)
        if (path.starts_with(from + "/")) {
            if (to == "-")
                return {};
            path = to + path.substr(from.size());
        }
    return path;
}

std::map<std::string, std::vector<TStood>> ReadLogs(const std::vector<std::string>& logs,
                                                    double end, TRenames& renames,
                                                    std::vector<std::string>& failures,
                                                    std::map<std::string, int>& notes) {
    std::vector<std::tuple<double, std::string, std::string>> renamed;
    struct TLine {
        double Time;
        bool Begin;
        bool Open;
        std::string Content;
    };
    std::map<std::string, std::vector<TLine>> byPath;
    for (const std::string& log : logs) {
        std::ifstream in(log);
        std::string kind, path, content;
        double time = 0;
        int open = 0;
        while (in >> kind >> time >> path) {
            if (kind == "R" || kind == "F" || kind == "N") {
                in >> content;
                if (kind == "R")
                    renamed.emplace_back(time, path, content);
                else if (kind == "F")
                    failures.push_back(content + " failed: " + path);
                else
                    ++notes[content];
                continue;
            }
            if (kind == "E")
                in >> open >> content;
            byPath[path].push_back({time, kind == "B", open != 0, content});
        }
    }
    std::sort(renamed.begin(), renamed.end());
    for (auto& [time, from, to] : renamed)
        renames.emplace_back(std::move(from), std::move(to));
    std::map<std::string, std::vector<TStood>> stood;
    for (auto& [path, lines] : byPath) {
        std::stable_sort(lines.begin(), lines.end(),
                         [](const TLine& a, const TLine& b) { return a.Time < b.Time; });
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].Begin || lines[i].Content == "-")
                continue;
            const double to = i + 1 < lines.size() ? lines[i + 1].Time : end;
            stood[path].push_back({lines[i].Content, lines[i].Time, to, lines[i].Open});
        }
    }
    return stood;
}

// The contents of a file's revisions.
std::set<std::string> RevisionContents(const std::string& path) {
    std::set<std::string> contents;
    const std::string history = HistoryFolderOf(path);
    for (const TRevisionEntry& entry : FindRevisions(path))
        contents.insert(TTempTree::Read(JoinPath(history, entry.Name)));
    return contents;
}

// Where the watch and the capture run: in this process, as in the Control Center, or
// in the service program, which follows the folder list on the disk.
enum class THost { Window, Service };

class SoakTest : public ::testing::TestWithParam<THost> {
protected:
    // When each controlled folder was in the list.
    using TPeriods = std::vector<std::pair<double, double>>;
    // The service reads the list once it has been quiet for a moment.
    static constexpr double KServiceListLag = 0.5;

    void StartCapture(const std::set<std::string>& folders) {
        if (GetParam() == THost::Service) {
            SetFolders(folders);
            FService.Start();
            ASSERT_TRUE(FService.Ready()) << FService.Log().toStdString();
            // What it tells systemd is heard at once, as systemd does: a service
            // whose messages are not taken waits until they are.
            FHearing = std::make_unique<QTimer>();
            QObject::connect(FHearing.get(), &QTimer::timeout, [this] { FService.Messages(); });
            FHearing->start(50);
            return;
        }
        FHost = std::make_unique<TCaptureHost>(FSettings, std::chrono::milliseconds(200));
        FHost->OnEvent = [](const TCaptureEvent& event) {
            if (event.Kind == TCaptureEvent::TKind::WatchError)
                ADD_FAILURE() << "not watched: " << event.Folder << ": " << event.Text;
            if (event.Kind == TCaptureEvent::TKind::Error)
                ADD_FAILURE() << event.Text;
        };
        SetFolders(folders);
        FHost->Start();
        ASSERT_TRUE(QTest::qWaitFor([this] { return FHost->State().Watching; }, 10000));
    }
    void EndCapture() {
        if (GetParam() == THost::Service) {
            EXPECT_EQ(FService.Terminate(), 0);
            const QString log = FService.Log();
            EXPECT_FALSE(log.contains(QStringLiteral("error"), Qt::CaseInsensitive))
                << log.toStdString();
        }
        FHost.reset();
    }
    // The service is given the list as the window writes it: a folder left out is
    // paused in the list.
    void SetFolders(const std::set<std::string>& folders) {
        const double now = Now();
        for (auto& [folder, periods] : FControlled) {
            const bool on = folders.contains(folder);
            const bool wasOn = !periods.empty() && periods.back().second < 0;
            if (on && !wasOn)
                periods.emplace_back(now + (GetParam() == THost::Service ? KServiceListLag : 0),
                                     -1);
            if (!on && wasOn)
                periods.back().second = now;
        }
        std::vector<TFolderEntry> entries;
        for (const auto& [folder, periods] : FControlled)
            entries.push_back(
                {QByteArray::fromStdString(folder), folders.contains(folder) ? 0 : 1});
        if (FHost)
            FHost->SetList(entries);
        else
            WriteFoldersFile(FoldersFilePath(), entries);
        FListed = folders;
    }
    // Whether the content stood closed for KStood within one period of its folder.
    bool MustBeKept(const std::string& path, const TStood& stood, double end) const {
        if (stood.Open)
            return false;
        for (const auto& [folder, periods] : FControlled) {
            if (!IsAtOrBelow(path, folder))
                continue;
            for (auto [from, to] : periods) {
                to = to < 0 ? end : to;
                if (std::min(stood.To, to) - std::max(stood.From, from) >= KStood)
                    return true;
            }
        }
        return false;
    }

    const test::TTimeZone FZone{"UTC"};
    TTempTree FTree;
    TSettingsStore FSettings;
    std::unique_ptr<TCaptureHost> FHost;
    test::TServiceProcess FService{TARNEL_HISTORY_PROGRAM, FTree.Path("notify.sock")};
    std::unique_ptr<QTimer> FHearing;
    std::map<std::string, TPeriods> FControlled;
    std::set<std::string> FListed;
};

TEST_P(SoakTest, EveryContentClosedForOneSecondIsKept) {
    const int seconds = EnvInt("TARNEL_SOAK_SECONDS", 60);
    // A new seed each run, so that runs differ; a failing one replays.
    const unsigned seed = std::getenv("TARNEL_SOAK_SEED") != nullptr
                              ? static_cast<unsigned>(EnvInt("TARNEL_SOAK_SEED", 0))
                              : std::random_device{}();
    std::printf("soak: %d s, seed %u (TARNEL_SOAK_SEED=%u replays it)\n", seconds, seed, seed);
    std::fflush(stdout);

    const std::vector<std::string> tops{FTree.Folder("f0"), FTree.Folder("f1"), FTree.Folder("f2"),
                                        FTree.Folder("extra")};
    std::vector<std::string> folders = tops;
    for (const std::string& top : tops)
        for (const char* sub : {"/a", "/a/b", "/c"})
            folders.push_back(FTree.Folder(top.substr(FTree.Path().size() + 1) + sub));
    const std::string outside = FTree.Folder("outside");
    FTree.Folder("logs");
    for (const std::string& top : tops)
        FControlled[top];

    // The writers are forked before any thread of the watch runs; they start when told
    // until when to write.
    std::vector<std::string> logs;
    std::vector<pid_t> writers;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    for (int id = 0; id < KWriters; ++id) {
        logs.push_back(FTree.Path("logs/w" + std::to_string(id) + ".log"));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(go[1]);
            double until = 0;
            if (::read(go[0], &until, sizeof until) != sizeof until)
                ::_exit(2);
            try {
                TWriter writer(id, seed + static_cast<unsigned>(id), folders, outside, logs.back());
                writer.SetRunSeconds(seconds);
                writer.Run(until);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "writer %d: %s\n", id, error.what());
                ::_exit(1);
            }
            ::_exit(0);
        }
        writers.push_back(child);
    }
    ::close(go[0]);
    StartCapture({tops[0], tops[1], tops[2]});
    const double start = Now();
    const double until = start + seconds;
    for (int id = 0; id < KWriters; ++id)
        ASSERT_EQ(::write(go[1], &until, sizeof until), static_cast<ssize_t>(sizeof until));
    ::close(go[1]);

    // The list is edited while they write: a folder comes and goes, another is paused
    // and resumed.
    std::mt19937 random(seed);
    while (Now() < until) {
        QTest::qWait(std::uniform_int_distribution(1500, 5000)(random));
        std::set<std::string> next = FListed;
        const std::string& folder = tops[std::uniform_int_distribution(2, 3)(random)];
        if (!next.erase(folder))
            next.insert(folder);
        if (Now() < until)
            SetFolders(next);
    }
    for (const pid_t child : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const double end = Now();

    TRenames renames;
    std::vector<std::string> failures;
    std::map<std::string, int> notes;
    const std::map<std::string, std::vector<TStood>> stood =
        ReadLogs(logs, end, renames, failures, notes);
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
    std::map<std::string, std::set<std::string>> mustKeep;
    std::size_t contents = 0;
    for (const auto& [path, list] : stood)
        for (const TStood& s : list) {
            ++contents;
            if (MustBeKept(path, s, end) && !HistoryPathOf(path, renames).empty())
                mustKeep[path].insert(s.Content);
        }
    // Waits for the captures to catch up, then looks.
    std::map<std::string, std::set<std::string>> missing;
    const auto look = [&] {
        missing.clear();
        for (const auto& [path, wanted] : mustKeep) {
            const std::set<std::string> kept = RevisionContents(HistoryPathOf(path, renames));
            for (const std::string& content : wanted)
                if (!kept.contains(content))
                    missing[path].insert(content);
        }
        return missing.empty();
    };
    const bool caughtUp = QTest::qWaitFor(look, 120'000);
    std::size_t kept = 0;
    for (const auto& [path, wanted] : mustKeep)
        kept += wanted.size();
    std::printf(
        "soak: %zu contents written, %zu stood closed for a second, %s, %s\n", contents, kept,
        FHost ? (std::to_string(TChangeNotifier::OverflowCount()) + " queue overflow(s)").c_str()
              : "in the service",
        caughtUp ? "all kept" : "some lost");
    const auto removed = std::count_if(renames.begin(), renames.end(),
                                       [](const auto& rename) { return rename.second == "-"; });
    std::printf("soak: %td folder(s) removed with rm -r, %d of them needing a second rm\n", removed,
                notes["rm-r-twice"]); // Each loss with what its file held and what its history
                                      // holds, to find why.
    for (const auto& [path, lost] : missing)
        for (const std::string& content : lost) {
            std::ostringstream story;
            for (const TStood& s : stood.at(path))
                story << "\n  " << std::fixed << s.From - start << " to " << s.To - start
                      << (s.Open ? " open: " : ": ") << s.Content.substr(0, 12);
            for (const auto& [folder, periods] : FControlled)
                if (IsAtOrBelow(path, folder))
                    for (const auto& [from, to] : periods)
                        story << "\n  " << folder.substr(FTree.Path().size() + 1) << " in the list "
                              << from - start << " to " << (to < 0 ? end : to) - start;
            const std::string history = HistoryFolderOf(HistoryPathOf(path, renames));
            for (const TRevisionEntry& entry : FindRevisions(HistoryPathOf(path, renames)))
                story << "\n  revision " << entry.Name << ": "
                      << TTempTree::Read(JoinPath(history, entry.Name)).substr(0, 12);
            ADD_FAILURE() << "not kept: " << path << " held \"" << content.substr(0, 12) << "\""
                          << story.str();
        }

    // No revision holds what its file never held, under any name whose history is
    // there now.
    std::map<std::string, std::vector<const TStood*>> heldThere;
    for (const auto& [path, list] : stood)
        for (const TStood& s : list)
            heldThere[HistoryPathOf(path, renames)].push_back(&s);
    for (const auto& entry : fs::recursive_directory_iterator(FTree.Path())) {
        const fs::path& revision = entry.path();
        if (!entry.is_regular_file() || revision.parent_path().filename() != KHistoryFolderName)
            continue;
        const std::string name = revision.filename().string();
        const auto [plain, stamp] = SplitRevisionName(name);
        if (name.front() == '.')
            continue;
        const std::optional<TRevisionStamp> decoded = DecodeRevisionStamp(stamp);
        EXPECT_TRUE(decoded) << revision.string() << " is named as no revision";
        if (!decoded)
            continue;
        // Its name stands in the step of its content's last-write time, which the copy keeps.
        struct stat st {};
        ASSERT_EQ(::stat(revision.c_str(), &st), 0);
        EXPECT_EQ(PackStamp(decoded->Time), TStampClock().Stamp(st.st_mtime))
            << revision.string() << " is named away from its content's time";
        const std::string path = (revision.parent_path().parent_path() / plain).string();
        const std::string content = TTempTree::Read(revision.string());
        const auto it = heldThere.find(path);
        const bool held = it != heldThere.end() &&
                          std::any_of(it->second.begin(), it->second.end(),
                                      [&](const TStood* s) { return s->Content == content; });
        EXPECT_TRUE(held) << revision.string() << " holds \"" << content.substr(0, 40)
                          << "\", which its file never held";
    }
    EXPECT_GT(kept, 0U);
    EndCapture();
}

INSTANTIATE_TEST_SUITE_P(Hosts, SoakTest, ::testing::Values(THost::Window, THost::Service),
                         [](const ::testing::TestParamInfo<THost>& param) {
                             return param.param == THost::Window ? "InTheWindow" : "InTheService";
                         });

} // namespace
} // namespace tarnel
