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

// The names of the copies; empty when they cannot be made.
std::vector<std::string> Copies() {
    static const std::vector<std::string> copies = [] {
        std::vector<std::string> names;
        std::error_code error;
        fs::create_directories(kData, error);
        for (int copy = 0; copy < kCopies; ++copy) {
            const fs::path name = kData / ("form" + std::to_string(copy) + ".pdf");
            if (!fs::exists(name)) fs::create_hard_link(CVRN_BENCH_SOURCE_PDF, name, error);
            if (!fs::exists(name)) return std::vector<std::string>();
            names.push_back(name.string());
        }
        return names;
    }();
    return copies;
}

// command, its word IN replaced by the copies and OUT by the output.
void FormMerge(benchmark::State& state, std::vector<std::string> pattern) {
    const std::vector<std::string> copies = Copies();
    if (copies.empty()) return state.SkipWithError("no input file");
    const fs::path output = kData / "merged.pdf";
    PDF::Bench::TimeProcess(state, PDF::Bench::ExpandCommand(pattern, copies, output.string()));
    std::error_code error;
    state.counters["Output_MB"] = static_cast<double>(fs::file_size(output, error)) / (1024.0 * 1024.0);
}

BENCHMARK_CAPTURE(FormMerge, library, {CVRN_BENCH_MERGE, "--fields", "OUT", "IN"})
    ->Apply(PDF::Bench::FiveRuns);
BENCHMARK_CAPTURE(FormMerge, qpdf, {"/usr/bin/qpdf", "--empty", "--pages", "IN", "--", "OUT"})
    ->Apply(PDF::Bench::FiveRuns);
BENCHMARK_CAPTURE(FormMerge, pdftk, {"/usr/bin/pdftk", "IN", "cat", "output", "OUT"})
    ->Apply(PDF::Bench::FiveRuns);

}  // namespace
