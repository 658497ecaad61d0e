// Loading one file's history from a crowded history folder, against the bare
// listing of that folder; and the "same as the working copy" marks for 10,000
// revisions of a 100 KB file, against reading those files once.
#include "bench/BenchSupport.h"
#include "history/HistoryLoad.h"
#include "historyview/MainFrm.h"
#include "historyview/VersionFilter.h"
#include "platform/DirListing.h"
#include "platform/FileOps.h"
#include "platform/Settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTreeWidget>

#include <cstdio>
#include <dirent.h>
#include <fstream>

namespace {

using namespace tarnel;
namespace fs = std::filesystem;

constexpr int KEntries = 100'000;
constexpr int KRevisions = 10'000;

// The history folder: 10,000 revisions of report.txt among 100,000 entries.
const fs::path& HistoryTree() {
    // The tree outlives the process and is reused by later runs. The "ready" file is written last,
    // so a build that was cut short lacks it and starts over. After a change to the constants or
    // the naming, the old folder has to be deleted by hand, or it is used as it stands.
    static const fs::path root = [] {
        const fs::path dir = bench::BenchRoot("tarnel-history-bench");
        const fs::path history = dir / "__history";
        if (!fs::exists(dir / "ready")) {
            fs::remove_all(dir);
            fs::create_directories(history);
            std::ofstream(dir / "report.txt") << "working";
            for (int i = 0; i < KEntries; ++i) {
                // Stamps of 2010..2040, two seconds apart within a day, all valid.
                const unsigned date = ((30u + static_cast<unsigned>(i % 30)) << 9) | (1u << 5) | 1u;
                // Time of day in units of two seconds, 43,200 to a day; it moves on once the
                // thirty years have each had an entry. The pair of year and time is therefore
                // different for every i here, and no revision overwrites another.
                const unsigned time = static_cast<unsigned>(i / 30 % 43200);
                // An hour is 1800 units and a minute 30. For i = 99990 the year is 2010 and the
                // time 3333 units, which is 01:51:06, so the name is report.txt.3C210E63.
                const unsigned stamp =
                    (date << 16) | ((time / 1800) << 11) | ((time / 30 % 60) << 5) | (time % 30);
                char name[64];
                // Every tenth entry belongs to report.txt; the other nine in ten carry names of
                // their own, which a reader of its history has to pass over.
                if (i % (KEntries / KRevisions) == 0)
                    std::snprintf(name, sizeof name, "report.txt.%08X", stamp);
                else
                    std::snprintf(name, sizeof name, "other%d.txt.%08X", i, stamp);
                std::ofstream(history / name) << 'x';
            }
            std::ofstream(dir / "ready") << "";
        }
        return dir;
    }();
    return root;
}

void BM_BareListing(benchmark::State& state) {
    const std::string history = (HistoryTree() / "__history").string();
    for (auto _ : state) {
        DIR* dir = ::opendir(history.c_str());
        long count = 0;
        // Counting the names gives the loop a result to keep; "." and ".." are left out.
        while (const dirent* entry = ::readdir(dir))
            count += entry->d_name[0] != '.';
        ::closedir(dir);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_BareListing)->Unit(benchmark::kMillisecond);

void BM_ReadHistory(benchmark::State& state) {
    const std::string file = (HistoryTree() / "report.txt").string();
    const TDateTimeText texts;
    for (auto _ : state) {
        // A new history each time, so that no pass starts from the entries of the one before; the
        // texts are made once, off the clock.
        THistory history;
        ReadHistory(file, texts, history);
        benchmark::DoNotOptimize(history.Entries.data());
    }
}
BENCHMARK(BM_ReadHistory)->Unit(benchmark::kMillisecond);

void BM_LoadHistory(benchmark::State& state) {
    const QString file = QString::fromStdString((HistoryTree() / "report.txt").string());
    const fs::path settingsDir = bench::BenchRoot("tarnel-history-bench-settings");
    // Both settings files are paths in a folder of the benchmark's own, apart from the history
    // tree.
    TSettingsStore settings(QString::fromStdString((settingsDir / "u.ini").string()),
                            QString::fromStdString((settingsDir / "m.ini").string()));
    // The form's lists are Qt widgets, so a QApplication must exist before this line.
    view::TMainForm form(settings, {});
    long grown = 0;
    for (auto _ : state) {
        const long before = bench::ResidentKilobytes();
        form.LoadHistory(file);
        state.PauseTiming();
        // The largest growth is kept, not the last: a later load can reuse memory the earlier one
        // gave up, and would then show little or none.
        grown = std::max(grown, bench::ResidentKilobytes() - before);
        // Each list must hold 10,001 rows, one more than the revisions; a load that fell short
        // would otherwise pass for a fast one.
        if (form.LeftList->topLevelItemCount() != KRevisions + 1 ||
            form.RightList->topLevelItemCount() != KRevisions + 1)
            state.SkipWithError("the lists do not hold every revision");
        state.ResumeTiming();
    }
    state.counters["list_MB"] = static_cast<double>(grown) / 1024.0;
}
BENCHMARK(BM_LoadHistory)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// 10,000 revisions of a 100 KB file, all of its size (the case that reads them all);
// every tenth is the working copy's bytes, the others differ in their last byte.
const std::vector<std::string>& SameSizeRevisions() {
    // The working copy comes first in the list, then the revisions in order. The list is built in
    // every process, while the files, about 1 GB in all, are written only if the "ready" file is
    // absent.
    static const std::vector<std::string> paths = [] {
        const fs::path dir = bench::BenchRoot("tarnel-marks-bench");
        const fs::path history = dir / "__history";
        const std::string content(100 * 1000, 'm');
        std::vector<std::string> all{(dir / "doc.bin").string()};
        // Asked once, before the loop, so that all files of a run are treated alike: all written
        // or all reused.
        const bool ready = fs::exists(dir / "ready");
        if (!ready) {
            fs::remove_all(dir);
            fs::create_directories(history);
            std::ofstream(dir / "doc.bin", std::ios::binary) << content;
        }
        for (int i = 0; i < 10'000; ++i) {
            const fs::path revision = history / bench::Numbered("doc.bin.", 0x5A000000 + i);
            if (!ready) {
                std::string bytes = content;
                // With the sizes equal and the first 99,999 bytes the same, neither the size nor
                // an early byte tells the files apart. Revisions 0, 10, 20 and so on, 1,000 in
                // all, keep the working copy's bytes.
                if (i % 10 != 0)
                    bytes.back() = 'n';
                std::ofstream(revision, std::ios::binary) << bytes;
            }
            all.push_back(revision.string());
        }
        // Comes after the loop, so the mark stands for a full set of files; on a reused set it is
        // just written again.
        std::ofstream(dir / "ready") << "";
        return all;
    }();
    return paths;
}

void BM_ReadRevisionsOnce(benchmark::State& state) {
    const auto& paths = SameSizeRevisions();
    // One pass reads 10,001 files, the working copy included. Nothing empties the system's file
    // cache between passes, here or in BM_MarkEntries, so both can be served from memory.
    for (auto _ : state)
        for (const std::string& path : paths)
            benchmark::DoNotOptimize(tarnel::ReadRegularFile(path));
}
BENCHMARK(BM_ReadRevisionsOnce)->Unit(benchmark::kMillisecond);

// 1,000 versions of a 1 MB text file; one holds the text searched for.
const std::vector<std::string>& FilterVersions() {
    static const std::vector<std::string> paths = [] {
        const fs::path folder = bench::BenchRoot("tarnel-filter-bench");
        std::vector<std::string> made;
        std::string text;
        for (int line = 0; text.size() < 1'000'000; ++line)
            text += "line " + std::to_string(line) + " of a long report about the plans\n";
        fs::create_directories(folder / "__history");
        for (int i = 0; i < 1000; ++i) {
            const fs::path path =
                folder / "__history" / bench::Numbered("report.txt.", 0x5A000000 + 2 * i);
            if (!fs::exists(path)) {
                std::ofstream out(path, std::ios::binary);
                out << text << "version " << i << '\n';
                if (i == 500)
                    out << "the budget paragraph\n";
            }
            made.push_back(path.string());
        }
        return made;
    }();
    return paths;
}

// From the text typed to the lists' answer, with the versions' pages in the cache.
void BM_FilterVersions(benchmark::State& state) {
    QWidget parent;
    view::TVersionFilter filter(&parent);
    filter.SetVersions(FilterVersions());
    std::size_t found = 0;
    QEventLoop loop;
    QObject::connect(&filter, &view::TVersionFilter::Found,
                     [&](const std::optional<std::set<int>>& numbers) {
                         if (numbers) {
                             found = numbers->size();
                             loop.quit();
                         }
                     });
    const auto search = [&] {
        filter.SearchEdit->clear();
        filter.SearchEdit->setText(QStringLiteral("Budget Paragraph"));
        loop.exec();
    };
    search(); // warm
    for (auto _ : state)
        search();
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FilterVersions)->Unit(benchmark::kMillisecond);

void BM_MarkEntries(benchmark::State& state) {
    const auto& paths = SameSizeRevisions();
    std::size_t same = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counter shows the matches of one pass and not a sum that
        // grows with the iterations.
        same = 0;
        for (const tarnel::TEntryMark& mark : tarnel::MarkEntries(paths))
            same += mark.Same ? 1 : 0;
    }
    state.counters["same"] = static_cast<double>(same);
}
BENCHMARK(BM_MarkEntries)->Unit(benchmark::kMillisecond);

} // namespace
