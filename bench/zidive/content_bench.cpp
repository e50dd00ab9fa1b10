// Content parsing: every page of a real document (source3.pdf of
// texlive-latex-base-doc, 1,611 pages, 1.3 million operators) parsed operator by
// operator, each contender in a process of its own that also opens the file:
// the library's zidive_content and qpdf_content on qpdf's library
// (QPDFObjectHandle::parseContentStream through the page helper). Run with
// --benchmark_enable_random_interleaving and read the medians.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

constexpr const char* kSource = "/usr/share/doc/texlive-doc/latex/l3kernel/source3.pdf";

void ContentParse(benchmark::State& state, std::vector<std::string> command) {
    if (!std::filesystem::exists(kSource)) return state.SkipWithError("source3.pdf is not installed");
    command.push_back(kSource);
    PDF::Bench::TimeProcess(state, command);
}

void Runs(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly()->Unit(
        benchmark::kMillisecond);
}

using TCommand = std::vector<std::string>;

BENCHMARK_CAPTURE(ContentParse, library, TCommand{CVRN_BENCH_CONTENT})->Apply(Runs);
#ifdef CVRN_BENCH_QPDF_CONTENT
BENCHMARK_CAPTURE(ContentParse, qpdf, TCommand{CVRN_BENCH_QPDF_CONTENT})->Apply(Runs);
#endif

}  // namespace
