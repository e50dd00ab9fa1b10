// A whole document visited, each contender in a process of its own, timed
// with its peak resident memory (counter PeakRSS_MB):
// - Traverse/library: zidive_doctraverse, the document traverser's visit of
//   every page, its content, resources, annotations and the outline;
// - Traverse/qpdf_check: `qpdf --check IN`, which reads every object and
//   parses every page's content.
// Files (argument file): 0, the large file of the file benchmarks
// (make_large_pdf.py, made on first use in the build folder); 1, the
// largest manual of texlive-latex-base-doc, source2e.pdf. Each runs three
// times; read the medians.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"
#include "largefile.h"

namespace {

constexpr const char* kManual = "/usr/share/doc/texlive-doc/latex/base/source2e.pdf";

void Traverse(benchmark::State& state, std::vector<std::string> command) {
    std::filesystem::create_directories(CVRN_BENCH_DATA_DIR);
    const std::string input = state.range(0) == 0 ? PDF::Bench::LargeFile(false) : std::string(kManual);
    if (input.empty() || !std::filesystem::exists(input)) return state.SkipWithError("no input file");
    for (std::string& word : command)
        if (word == "IN") word = input;
    PDF::Bench::TimeProcess(state, command);
}

void Runs(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("file")->Arg(0)->Arg(1);
    benchmark->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly()->Unit(
        benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(Traverse, library, {CVRN_BENCH_DOC_TRAVERSE, "IN"})->Apply(Runs);
// qpdf exits with 3 for warnings, which TimeProcess counts as a failure.
BENCHMARK_CAPTURE(Traverse, qpdf_check,
                  {"/bin/sh", "-c", "qpdf --check \"$0\" >/dev/null; test $? -ne 2", "IN"})
    ->Apply(Runs);

}  // namespace
