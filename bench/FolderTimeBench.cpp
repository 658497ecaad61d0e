// A folder at a moment over a generated history: files in folders of 100, each with ten
// revisions a day apart and its working copy, a tenth of them deleted with a journal
// line. Reading the history against a bare listing of the same folders and history
// folders (one getdents walk); the tree at a moment once the history is read; and a
// restore of every file to its first day against `cp -a` of the bytes it writes; and the
// window's tree at a moving moment.
#include "history/FolderRestore.h"
#include "history/FolderTimeline.h"
#include "historyview/FolderTimeModel.h"
#include "platform/FileHandle.h"
#include "revstore/Journal.h"
#include "revstore/Stamp.h"
#include "revstore/StampClock.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QTreeView>

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using tarnel::bench::BenchRoot;
using tarnel::bench::CopyArchive;
using tarnel::bench::Numbered;

constexpr int KFilesPerFolder = 100;
constexpr int KRevisions = 10;
constexpr std::time_t KFirstDay = 1'797'379'200; // 2026-12-16 00:00 UTC

void WriteFile(const fs::path& path, std::size_t size, std::time_t time) {
    static const std::string block(4096, 'x');
    std::ofstream(path, std::ios::binary).write(block.data(), static_cast<std::streamsize>(size));
    const timespec times[2] = {{time, 0}, {time, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A history of `files` files, made once per size and kept for the run.
fs::path History(int files) {
    static std::map<int, fs::path> made;
    if (auto it = made.find(files); it != made.end())
        return it->second;
    const fs::path root = BenchRoot("tarnel-bench") / Numbered("history-", files);
    fs::remove_all(root);
    tarnel::TStampClock clock;
    for (int i = 0; i < files; ++i) {
        const fs::path folder = root / Numbered("d", i / KFilesPerFolder);
        if (i % KFilesPerFolder == 0)
            fs::create_directories(folder / "__history");
        const std::string name = Numbered("file-", i, ".txt");
        for (int r = 0; r < KRevisions; ++r) {
            const std::time_t time = KFirstDay + r * 86400 + i % 3600;
            WriteFile(folder / "__history" / tarnel::RevisionName(name, *clock.Stamp(time)),
                      256 + (i * 37 + r * 11) % 1024, time);
        }
        if (i % 10 == 9) {
            const tarnel::TFileHandle history = tarnel::OpenFolder((folder / "__history").string());
            tarnel::AppendJournal(history.Get(), {{tarnel::TJournalRecord::TKind::Gone,
                                                   KFirstDay + KRevisions * 86400,
                                                   true,
                                                   name,
                                                   {}}});
            continue;
        }
        const std::time_t last = KFirstDay + (KRevisions - 1) * 86400 + i % 3600;
        WriteFile(folder / name, 256 + (i * 37 + (KRevisions - 1) * 11) % 1024, last);
    }
    made[files] = root;
    return root;
}

// Lists a folder and its subfolders (history folders too) with getdents, as the read does.
void BareListing(int dirFd, long& entries) {
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        ++entries;
        if (entry->d_type == DT_DIR && entry->d_name[0] != '.')
            BareListing(::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                        entries);
    }
    ::closedir(dir);
}

void BM_BareListing(benchmark::State& state) {
    const fs::path root = History(static_cast<int>(state.range(0)));
    long entries = 0;
    for (auto _ : state)
        BareListing(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), entries);
    benchmark::DoNotOptimize(entries);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadHistory(benchmark::State& state) {
    const fs::path root = History(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tarnel::TFolderTimeline(root.string()).Files().size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A moment that moves: each answer from what was read once.
void BM_TreeAtAMoment(benchmark::State& state) {
    const tarnel::TFolderTimeline timeline(History(static_cast<int>(state.range(0))).string());
    const tarnel::TMoment first = tarnel::LocalMoment(KFirstDay);
    int day = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(timeline.At(first + (day++ % KRevisions) * 86400 + 7200).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The window's tree at a moment that moves: the model rebuilt from the history read
// once, and the view drawn. Every version is compared with the working copy the first
// time it seems changed; the later moves find the answer kept.
void BM_WindowAtAMoment(benchmark::State& state) {
    const auto timeline = std::make_shared<const tarnel::TFolderTimeline>(
        History(static_cast<int>(state.range(0))).string());
    const tarnel::TMoment first = tarnel::LocalMoment(KFirstDay);
    tarnel::view::TFolderTimeModel model;
    model.SetTimeline(timeline, first);
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.resize(800, 600);
    view.show();
    view.expand(model.index(0, 0));
    for (int day = 0; day < KRevisions; ++day) // each version compared once
        model.SetMoment(first + day * 86400 + 7200);
    int day = 0;
    for (auto _ : state) {
        model.SetMoment(first + (day++ % KRevisions) * 86400 + 7200);
        view.expand(model.index(0, 0));
        view.viewport()->repaint();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every file of a copy of the history put back to its first day.
void BM_RestoreFolder(benchmark::State& state) {
    const fs::path source = History(static_cast<int>(state.range(0)));
    const fs::path copy = BenchRoot("tarnel-bench") / "restore";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(copy);
        fs::copy(source, copy, fs::copy_options::recursive);
        const tarnel::TFolderTimeline timeline(copy.string());
        const tarnel::TRestorePlan plan =
            tarnel::PlanRestore(timeline, tarnel::LocalMoment(KFirstDay + 7200));
        ::sync();
        state.ResumeTiming();
        tarnel::RestoreInPlace(timeline, plan, false);
        ::sync();
    }
    fs::remove_all(copy);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same bytes copied by cp -a: the versions the restore puts back, and the working
// copies it keeps first (the restore's copy of the history gives them times of their
// own, so each is kept as a new revision), as plain files.
void BM_RestoreCp(benchmark::State& state) {
    const fs::path history = History(static_cast<int>(state.range(0)));
    const fs::path versions = BenchRoot("tarnel-bench") / "restore-versions";
    fs::remove_all(versions);
    const tarnel::TFolderTimeline timeline(history.string());
    for (const auto& at :
         tarnel::PlanRestore(timeline, tarnel::LocalMoment(KFirstDay + 7200)).PutBack) {
        const fs::path target = versions / "put" / at.File->Path;
        const fs::path kept = versions / "kept" / at.File->Path;
        fs::create_directories(target.parent_path());
        fs::create_directories(kept.parent_path());
        fs::copy_file(timeline.PathOf(*at.File, *at.Version), target);
        fs::copy_file(history / at.File->Path, kept);
    }
    const fs::path copy = BenchRoot("tarnel-bench") / "restore-cp";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(copy);
        ::sync();
        state.ResumeTiming();
        if (!CopyArchive(versions, copy))
            state.SkipWithError("cp failed");
        ::sync();
    }
    fs::remove_all(copy);
    fs::remove_all(versions);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_BareListing)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHistory)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeAtAMoment)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowAtAMoment)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreFolder)->Arg(10'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreCp)->Arg(10'000)->Iterations(3)->Unit(benchmark::kMillisecond);
