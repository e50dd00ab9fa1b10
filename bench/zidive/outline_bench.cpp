// The outline model at 100,000 items (10,000 level-one items of nine
// children each, every one with an explicit destination), each contender in
// a process of its own, timed with its peak resident memory (counter
// PeakRSS_MB):
// - Outline/walk_library: zidive_outline opens the file and walks the whole
//   outline, reading each item's title, open count and destination page;
// - Outline/walk_pikepdf: pikepdf opens the file and walks open_outline()'s
//   tree, reading each title (tests/data/navigation/navigation.py walk).
// The file is made by pikepdf on first use into the build folder. Five runs
// each; read the medians.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kItems = "100000";

std::string OutlineFile() {
    static const std::string path = [] {
        const fs::path file = fs::path(CVRN_BENCH_DATA_DIR) / "outline.pdf";
        if (fs::exists(file)) return file.string();
        fs::create_directories(CVRN_BENCH_DATA_DIR);
        PDF::Bench::TRun run;
        if (!PDF::Bench::RunOnce(
                {"/usr/bin/python3", CVRN_BENCH_NAVIGATION_SCRIPT, "big", file.string(), kItems}, run))
            return std::string();
        return file.string();
    }();
    return path;
}

void Outline(benchmark::State& state, std::vector<std::string> command) {
    const std::string path = OutlineFile();
    if (path.empty()) return state.SkipWithError("the outline file could not be made");
    for (std::string& word : command)
        if (word == "FILE") word = path;
    PDF::Bench::TimeProcess(state, command);
}

void Runs(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly()->Unit(
        benchmark::kMillisecond);
}

using TCommand = std::vector<std::string>;

BENCHMARK_CAPTURE(Outline, walk_library, TCommand{CVRN_BENCH_OUTLINE, "FILE"})->Apply(Runs);
BENCHMARK_CAPTURE(Outline, walk_pikepdf,
                  TCommand{"/usr/bin/python3", CVRN_BENCH_NAVIGATION_SCRIPT, "walk", "FILE"})
    ->Apply(Runs);

}  // namespace
