// The document adapter's content interpreter: every page of source3.pdf of
// texlive-latex-base-doc (1,611 pages) interpreted into a receiver that does
// nothing (zidive_interpret), beside mutool trace of the same file written
// to /dev/null, each in a process of its own that also opens the file. Run
// with --benchmark_enable_random_interleaving and read the medians.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

constexpr const char* kSource = "/usr/share/doc/texlive-doc/latex/l3kernel/source3.pdf";

using TCommand = std::vector<std::string>;

void AdapterInterpret(benchmark::State& state, TCommand command) {
    if (!std::filesystem::exists(kSource)) return state.SkipWithError("source3.pdf is not installed");
    command.push_back(kSource);
    PDF::Bench::TimeProcess(state, command);
}

BENCHMARK_CAPTURE(AdapterInterpret, library, TCommand{CVRN_BENCH_INTERPRET})->Apply(PDF::Bench::FiveRuns);
BENCHMARK_CAPTURE(AdapterInterpret, mutool_trace, TCommand{"/usr/bin/mutool", "trace"})
    ->Apply(PDF::Bench::FiveRuns);

}  // namespace
