// The page tree at 100,000 pages, each contender in a process of its own,
// timed with its peak resident memory (counter PeakRSS_MB):
// - PageTree/fetch_...: a document opened and every page fetched by
//   position, with its boxes and rotation read; by the library's
//   zidive_pages, by qpdf_pages on qpdf's library and by `mutool pages`. The
//   file is made by the library on first use into the build folder, with
//   its tree of 20 kids per node (tree:0), and copied by qpdf into a new
//   file with every page under the root (tree:1).
// - PageTree/walk_library: the same files opened as format-neutral
//   documents, the five boxes and the rotation of every page read through
//   the page extractor, by zidive_pages; beside fetch_mutool, whose `mutool
//   pages` prints the boxes and rotation of every page.
// - PageTree/append_...: a new document with 100,000 pages appended one
//   after the other, by zidive_pages and qpdf_pages. mutool's nearest
//   operation is `mutool merge`, which copies the pages of the file of
//   tree:0 into a new document one after the other.
// mutool's time grows faster than the square of the pages where it adds
// pages or reads them from a node of many kids: merging takes about seven
// minutes here and runs once; reading tree:1 would take far longer and is
// left out. The others run five times; run with
// --benchmark_enable_random_interleaving to interleave the contenders' runs,
// and read the medians.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPages = "100000";

fs::path DataFile(const char* name) {
    return fs::path(CVRN_BENCH_DATA_DIR) / name;
}

// The file of pages with the tree asked for, made on first use; empty when
// it cannot be made.
std::string PagesFile(bool flat) {
    static const bool made = [] {
        const fs::path balanced = DataFile("pages-balanced.pdf"), single = DataFile("pages-flat.pdf");
        if (fs::exists(balanced) && fs::exists(single)) return true;
        fs::create_directories(CVRN_BENCH_DATA_DIR);
        PDF::Bench::TRun run;
        return PDF::Bench::RunOnce({CVRN_BENCH_PAGES, "append", kPages, balanced.string()}, run) &&
               PDF::Bench::RunOnce(
                   {"/usr/bin/qpdf", "--empty", "--pages", balanced.string(), "--", single.string()}, run);
    }();
    if (!made) return {};
    return DataFile(flat ? "pages-flat.pdf" : "pages-balanced.pdf").string();
}

// Runs command with FILE standing for the file of pages of the benchmark's
// tree and OUT for a new file.
void PageTree(benchmark::State& state, std::vector<std::string> command) {
    const std::string path = PagesFile(state.range(0) != 0);
    if (path.empty()) return state.SkipWithError("the file of pages could not be made");
    for (std::string& word : command) {
        if (word == "FILE") word = path;
        if (word == "OUT") word = DataFile("appended.pdf").string();
    }
    PDF::Bench::TimeProcess(state, command);
}

void Runs(benchmark::internal::Benchmark* benchmark, int repetitions) {
    benchmark->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly()
        ->Unit(benchmark::kMillisecond);
}

void BothTrees(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("tree")->Arg(0)->Arg(1);
    Runs(benchmark, 5);
}

void FirstTree(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("tree")->Arg(0);
    Runs(benchmark, 5);
}

void FirstTreeOnce(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("tree")->Arg(0);
    Runs(benchmark, 1);
}

using TCommand = std::vector<std::string>;

BENCHMARK_CAPTURE(PageTree, fetch_library, TCommand{CVRN_BENCH_PAGES, "fetch", "FILE"})->Apply(BothTrees);
BENCHMARK_CAPTURE(PageTree, walk_library, TCommand{CVRN_BENCH_PAGES, "walk", "FILE"})->Apply(BothTrees);
#ifdef CVRN_BENCH_QPDF_PAGES
BENCHMARK_CAPTURE(PageTree, fetch_qpdf, TCommand{CVRN_BENCH_QPDF_PAGES, "fetch", "FILE"})->Apply(BothTrees);
#endif
BENCHMARK_CAPTURE(PageTree, fetch_mutool, TCommand{"/usr/bin/mutool", "pages", "FILE"})->Apply(FirstTree);

BENCHMARK_CAPTURE(PageTree, append_library, TCommand{CVRN_BENCH_PAGES, "append", kPages, "OUT"})
    ->Apply(FirstTree);
#ifdef CVRN_BENCH_QPDF_PAGES
BENCHMARK_CAPTURE(PageTree, append_qpdf, TCommand{CVRN_BENCH_QPDF_PAGES, "append", kPages, "OUT"})
    ->Apply(FirstTree);
#endif
BENCHMARK_CAPTURE(PageTree, append_mutool, TCommand{"/usr/bin/mutool", "merge", "-o", "OUT", "FILE"})
    ->Apply(FirstTreeOnce);

}  // namespace
