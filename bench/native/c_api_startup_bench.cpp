// Process start-up: a host that only starts the shared library, beside one
// that only makes a libqpdf object and a program that does nothing, each a
// whole process (time, processor time and peak resident memory).
#include <benchmark/benchmark.h>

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

}  // namespace
