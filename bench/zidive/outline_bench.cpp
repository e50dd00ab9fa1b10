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
    static const std::string path =
        PDF::Bench::MadeOnce(fs::path(CVRN_BENCH_DATA_DIR) / "outline.pdf",
                             {"/usr/bin/python3", CVRN_BENCH_NAVIGATION_SCRIPT, "big", "FILE", kItems});
    return path;
}

void Outline(benchmark::State& state, const std::vector<std::string>& command) {
    PDF::Bench::TimeOnFile(state, command, OutlineFile(), "the outline file could not be made");
}

using TCommand = std::vector<std::string>;

BENCHMARK_CAPTURE(Outline, walk_library, TCommand{CVRN_BENCH_OUTLINE, "FILE"})->Apply(PDF::Bench::FiveRuns);
BENCHMARK_CAPTURE(Outline, walk_pikepdf,
                  TCommand{"/usr/bin/python3", CVRN_BENCH_NAVIGATION_SCRIPT, "walk", "FILE"})
    ->Apply(PDF::Bench::FiveRuns);

}  // namespace
