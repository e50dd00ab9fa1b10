// Content rewritten operator by operator: every page of the 500-page pdflatex
// document (latex500.h) rewritten by the simple content copier
// (content/zidive_simplecopy.cpp), beside qpdf normalising the content of
// the same file (--normalize-content=y --qdf), each in a process of its own
// that opens the file, in the same run. qpdf also writes the whole file out;
// the copier keeps its pages in memory.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"
#include "latex500.h"

namespace PDF::Bench {
namespace {

void CopyContent(benchmark::State& state, const std::string& contender) {
    const std::filesystem::path pdf = LatexFile();
    if (pdf.empty()) return state.SkipWithError("needs pdflatex");
    if (contender == "library") return TimeProcess(state, {CVRN_BENCH_SIMPLE_COPY, pdf.string()});
    const std::string output = (std::filesystem::path(CVRN_BENCH_DATA_DIR) / "normalized.pdf").string();
    TimeProcess(state, {"qpdf", "--normalize-content=y", "--qdf", pdf.string(), output});
}

#define CVRN_COPY_BENCH(name, contender)            \
    BENCHMARK_CAPTURE(CopyContent, name, contender) \
        ->UseManualTime()                           \
        ->Iterations(1)                             \
        ->Repetitions(5)                            \
        ->ReportAggregatesOnly()                    \
        ->Unit(benchmark::kMillisecond)

CVRN_COPY_BENCH(latex500_simple_copier, "library");
CVRN_COPY_BENCH(latex500_qpdf_normalize, "qpdf");

}  // namespace
}  // namespace PDF::Bench
