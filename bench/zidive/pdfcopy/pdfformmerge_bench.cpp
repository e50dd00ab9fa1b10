// A hyperref form (a text field, a check box, a combo box and a push button)
// merged 100 times into a new file, each contender in a process of its own,
// timed with its peak resident memory (counter PeakRSS_MB) and the size of
// what it wrote (Output_MB):
// - FormMerge/library: `zidive_merge --fields`, the split/merge copier with
//   the form fields, which joins the same-named fields of the copies;
// - FormMerge/qpdf: `qpdf --empty --pages IN0 … IN99 -- OUT`;
// - FormMerge/pdftk: `pdftk IN0 … IN99 cat output OUT`.
// The copies are links to the file under names of their own, made on first
// use in the build folder. Each runs five times; read the medians.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCopies = 100;

const fs::path kData = CVRN_BENCH_DATA_DIR;

// command, its word IN replaced by the copies and OUT by the output.
void FormMerge(benchmark::State& state, const std::vector<std::string>& pattern) {
    static const std::vector<std::string> copies =
        PDF::Bench::LinkedCopies(CVRN_BENCH_SOURCE_PDF, kData, "form", kCopies);
    PDF::Bench::TimeMerge(state, pattern, copies, kData / "merged.pdf");
}

BENCHMARK_CAPTURE(FormMerge, library, {CVRN_BENCH_MERGE, "--fields", "OUT", "IN"})
    ->Apply(PDF::Bench::FiveRuns);
BENCHMARK_CAPTURE(FormMerge, qpdf, {"/usr/bin/qpdf", "--empty", "--pages", "IN", "--", "OUT"})
    ->Apply(PDF::Bench::FiveRuns);
BENCHMARK_CAPTURE(FormMerge, pdftk, {"/usr/bin/pdftk", "IN", "cat", "output", "OUT"})
    ->Apply(PDF::Bench::FiveRuns);

}  // namespace
