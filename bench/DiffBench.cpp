// The aligned diff of the History View's compare mode: two 100,000-line texts with
// 1,000 scattered changed lines, against git's own diff of the same files as a
// process, and against dtl on the same lines; the memory it takes at its peak; and
// painting one screen of the diff of two 8 MiB texts.
#include "bench/BenchSupport.h"
#include "historyview/DiffFrm.h"
#include "preview/AlignedDiff.h"
#include "preview/TextDiff.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QWidget>

#include <dtl/dtl.hpp>

#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace tarnel;

// Source-like lines: most unique, some repeated (blank lines, closing braces).
std::string Line(int number, int variant) {
    switch (number % 7) {
    case 3:
        return "\n";
    case 5:
        return "    }\n";
    default:
        return "    value_" + std::to_string(number) + " = compute(" + std::to_string(number * 31) +
               (variant ? ", changed" : ", input") + ");\n";
    }
}

// Two texts of `lines` lines; `changes` lines of the second, spread evenly and away
// from the repeated ones, read differently.
std::pair<std::string, std::string> Texts(int lines, int changes) {
    std::string left, right;
    const int step = lines / changes;
    for (int i = 0; i < lines; ++i) {
        left += Line(i, 0);
        const bool changed = i % step == step / 2 && i % 7 != 3 && i % 7 != 5;
        right += Line(i, changed ? 1 : 0);
    }
    return {left, right};
}

struct TFixture {
    std::filesystem::path Left, Right;
    std::string LeftText, RightText;
};

const TFixture& Fixture() {
    static const TFixture fixture = [] {
        TFixture made;
        const std::filesystem::path root = bench::BenchRoot("tarnel-diff-bench");
        std::filesystem::create_directories(root);
        std::tie(made.LeftText, made.RightText) = Texts(100000, 1000);
        made.Left = root / "left.txt";
        made.Right = root / "right.txt";
        std::ofstream(made.Left, std::ios::binary) << made.LeftText;
        std::ofstream(made.Right, std::ios::binary) << made.RightText;
        return made;
    }();
    return fixture;
}

void AlignFiles(const TFixture& fixture) {
    const TDiffSource left = ReadDiffSource(QString::fromStdString(fixture.Left), 64 << 20);
    const TDiffSource right = ReadDiffSource(QString::fromStdString(fixture.Right), 64 << 20);
    std::optional<TAlignedDiff> diff = AlignTexts(left, right);
    if (!diff || diff->Summary.Changes == 0)
        throw std::runtime_error("no changes found");
    benchmark::DoNotOptimize(diff->Rows.data());
}

// Reading both files, decoding them, the line diff and the aligned rows.
void BM_AlignedDiff(benchmark::State& state) {
    const TFixture& fixture = Fixture();
    for (auto _ : state)
        AlignFiles(fixture);
}
BENCHMARK(BM_AlignedDiff)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GitDiffHistogram(benchmark::State& state) {
    const TFixture& fixture = Fixture();
    const std::string left = fixture.Left.string(), right = fixture.Right.string();
    std::vector<std::string> words{"git", "diff", "--no-index", "--histogram", left, right};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        if (posix_spawnp(&child, "git", &actions, nullptr, argv.data(), environ) != 0)
            state.SkipWithError("git cannot be started");
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) // 1: the files differ
            state.SkipWithError("git diff failed");
    }
}
BENCHMARK(BM_GitDiffHistogram)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::string_view> LinesOf(const std::string& text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.data() + start, end - start);
        start = end + 1;
    }
    return lines;
}

// Two texts of which every line was rewritten.
const std::pair<std::string, std::string>& Rewritten() {
    static const auto texts = [] {
        std::pair<std::string, std::string> made;
        for (int i = 0; i < 20000; ++i) {
            made.first += "old " + std::to_string(i) + "\n";
            made.second += "new " + std::to_string(i) + "\n";
        }
        return made;
    }();
    return texts;
}

const std::pair<std::string, std::string>& EngineTexts(const benchmark::State& state) {
    static const std::pair<std::string, std::string> scattered{Fixture().LeftText,
                                                               Fixture().RightText};
    return state.range(0) == 0 ? scattered : Rewritten();
}

// The engines alone, on the same lines: libgit2's (patience) and dtl's (Wu's O(NP)
// on the lines as strings). 0: the 1,000 scattered changes; 1: 20,000 lines all
// rewritten.
void BM_EngineLibgit2(benchmark::State& state) {
    const auto& [left, right] = EngineTexts(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(DiffHunks(left, right).size());
}
BENCHMARK(BM_EngineLibgit2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineDtl(benchmark::State& state) {
    const auto& [leftText, rightText] = EngineTexts(state);
    const std::vector<std::string_view> left = LinesOf(leftText);
    const std::vector<std::string_view> right = LinesOf(rightText);
    for (auto _ : state) {
        dtl::Diff<std::string_view, std::vector<std::string_view>> diff(left, right);
        diff.onHuge();
        diff.compose();
        benchmark::DoNotOptimize(diff.getEditDistance());
    }
}
BENCHMARK(BM_EngineDtl)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The peak memory of one aligned diff, over the two files' size: measured in a child
// process, whose peak starts where this process stands.
void BM_AlignedDiffPeakMemory(benchmark::State& state) {
    const TFixture& fixture = Fixture();
    double ratio = 0;
    for (auto _ : state) {
        int pipe[2];
        if (::pipe(pipe) != 0)
            state.SkipWithError("no pipe");
        const pid_t child = ::fork();
        if (child == 0) {
            const long before = bench::ResidentKilobytes();
            AlignFiles(fixture);
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            const long grown = usage.ru_maxrss - before;
            if (::write(pipe[1], &grown, sizeof grown) != sizeof grown)
                ::_exit(1);
            ::_exit(0);
        }
        ::close(pipe[1]);
        long grown = 0;
        if (::read(pipe[0], &grown, sizeof grown) != sizeof grown)
            state.SkipWithError("the child did not report");
        ::close(pipe[0]);
        ::waitpid(child, nullptr, 0);
        ratio = grown * 1024.0 /
                static_cast<double>(fixture.LeftText.size() + fixture.RightText.size());
    }
    state.counters["peak_over_texts"] = ratio;
}
BENCHMARK(BM_AlignedDiffPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// One screen of the diff of two 8 MiB texts, at a new place each time, each place
// with changed pairs whose words are found as they are painted.
void BM_PaintOneScreen(benchmark::State& state) {
    std::string left, right;
    std::tie(left, right) = Texts(260000, 6500);
    left.resize(std::min<std::size_t>(left.size(), 8 << 20));
    right.resize(std::min<std::size_t>(right.size(), 8 << 20));
    std::optional<TAlignedDiff> diff =
        AlignTexts({QByteArray::fromStdString(left)}, {QByteArray::fromStdString(right)});
    QWidget leftParent, rightParent;
    TDiffFrame frame(std::move(*diff), 0, &leftParent, &rightParent);
    TDiffPaneFrame* pane = frame.Pane(1);
    pane->resize(900, 700);
    QImage screen(pane->viewport()->size(), QImage::Format_RGB32);
    QRandomGenerator random(3);
    const int rows = static_cast<int>(frame.Diff().Rows.size());
    for (auto _ : state) {
        pane->verticalScrollBar()->setValue(static_cast<int>(random.bounded(rows)));
        pane->viewport()->render(&screen);
    }
    state.counters["rows"] = rows;
    state.counters["bytes"] = static_cast<double>(left.size());
}
BENCHMARK(BM_PaintOneScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
