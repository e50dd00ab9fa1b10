// Ten copies of one PDF file merged into a new one, each contender in a
// process of its own, timed with its peak resident memory (counter
// PeakRSS_MB) and the size of what it wrote (Output_MB):
// - Merge/library: zidive_merge, the split/merge copier with identical
//   fonts, images and colour spaces shared (0x200);
// - Merge/qpdf: `qpdf --empty --pages IN0 … IN9 -- OUT`;
// - Merge/mutool: `mutool merge -o OUT IN0 … IN9`.
// The file: make_large_pdf.py's with 1,000 pages (26 MB, each page's image
// its own), made on first use in the build folder with ten links to it under
// names of their own, so that no contender takes them for one file. Each runs three times;
// run with --benchmark_enable_random_interleaving to interleave the
// contenders, and read the medians.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCopies = 10;
constexpr const char* kPages = "1000";

const fs::path kData = CVRN_BENCH_DATA_DIR;

// The names of the ten copies; empty when the file cannot be made.
std::vector<std::string> Copies() {
    const fs::path file = kData / "large.pdf";
    fs::create_directories(kData);
    PDF::Bench::TRun run;
    if (!fs::exists(file) && !PDF::Bench::RunOnce({"/usr/bin/python3", CVRN_BENCH_MAKE_LARGE_PDF,
                                                   CVRN_BENCH_SOURCE_PDF, kData.string(), kPages},
                                                  run))
        return {};
    return PDF::Bench::LinkedCopies(file, kData, "copy", kCopies);
}

// command, its word IN replaced by the copies and OUT by the output.
void Merge(benchmark::State& state, const std::vector<std::string>& pattern) {
    static const std::vector<std::string> copies = Copies();
    PDF::Bench::TimeMerge(state, pattern, copies, kData / "merged.pdf");
}

void Runs(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly()->Unit(
        benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(Merge, library, {CVRN_BENCH_MERGE, "OUT", "IN"})->Apply(Runs);
BENCHMARK_CAPTURE(Merge, qpdf, {"/usr/bin/qpdf", "--empty", "--pages", "IN", "--", "OUT"})->Apply(Runs);
BENCHMARK_CAPTURE(Merge, mutool, {"/usr/bin/mutool", "merge", "-o", "OUT", "IN"})->Apply(Runs);

}  // namespace
