// Process start-up: a host that only starts the shared library, beside one
// that only makes a libqpdf object and a program that does nothing, each a
// whole process (time, processor time and peak resident memory).
//
// StartBesidePlain runs a host and plain_start, a C program that only starts
// and ends, one after the other in each iteration, and takes their processor
// time (user and kernel, to the microsecond). Reported are the medians of
// both (Host_ms, Plain_ms), their quotient (Ratio, the host's time over the
// plain program's) and their difference (Startup_ms, what starting the
// library adds to a process):
// - StartBesidePlain/initialize: cvrn_start, which calls Qlx_Initialize alone;
// - StartBesidePlain/libqpdf: qpdf_start, which makes a libqpdf object.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../zidive/benchprocess.h"

namespace {

void StartLibrary(benchmark::State& state) {
    PDF::Bench::TimeProcess(state, {CVRN_BENCH_START_HOST});
}

#ifdef CVRN_BENCH_QPDF_START_HOST
void StartLibqpdf(benchmark::State& state) {
    PDF::Bench::TimeProcess(state, {CVRN_BENCH_QPDF_START_HOST});
}
BENCHMARK(StartLibqpdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);
#endif

void StartNothing(benchmark::State& state) {
    PDF::Bench::TimeProcess(state, {"/bin/true"});
}

BENCHMARK(StartLibrary)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);
BENCHMARK(StartNothing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void StartBesidePlain(benchmark::State& state, const std::vector<std::string>& host) {
    const std::vector<std::string> plain = {CVRN_BENCH_PLAIN_START};
    double hostMedian = 0, plainMedian = 0;
    if (!PDF::Bench::MedianSecondsSideBySide(state, host, plain, hostMedian, plainMedian)) return;
    state.counters["Host_ms"] = hostMedian * 1e3;
    state.counters["Plain_ms"] = plainMedian * 1e3;
    state.counters["Ratio"] = plainMedian > 0 ? hostMedian / plainMedian : 0;
    state.counters["Startup_ms"] = (hostMedian - plainMedian) * 1e3;
}

void BesidePlain(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()->Iterations(301)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(StartBesidePlain, initialize, {CVRN_BENCH_START_HOST})->Apply(BesidePlain);
#ifdef CVRN_BENCH_QPDF_START_HOST
BENCHMARK_CAPTURE(StartBesidePlain, libqpdf, {CVRN_BENCH_QPDF_START_HOST})->Apply(BesidePlain);
#endif

}  // namespace
