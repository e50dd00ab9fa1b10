// The elliptic integral of the second kind: the closed form the Linux build
// uses beside the integration of the macOS build, over a quarter turn and
// over arguments outside the domain, which the integration answers without
// integrating.
#include <benchmark/benchmark.h>

#include <limits>
#include <numbers>

#include "radeze/bsemath.h"

namespace {

using ZAZ::Math::CEllipse;

void BM_ClosedFormQuarterTurn(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(CEllipse::ellint_2(0.6, std::numbers::pi / 2));
}
BENCHMARK(BM_ClosedFormQuarterTurn);

void BM_IntegratedQuarterTurn(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(CEllipse::IntegrateSecondKind(0.6, std::numbers::pi / 2));
}
BENCHMARK(BM_IntegratedQuarterTurn);

// |k| > 1, no number and an infinite angle: each should cost a few
// comparisons, not the 2^20 intervals of a full halving.
void BM_IntegratedOutsideTheDomain(benchmark::State& state) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CEllipse::IntegrateSecondKind(1.5, 1));
        benchmark::DoNotOptimize(
            CEllipse::IntegrateSecondKind(0.5, std::numeric_limits<double>::quiet_NaN()));
        benchmark::DoNotOptimize(CEllipse::IntegrateSecondKind(0.5, kInfinity));
    }
}
BENCHMARK(BM_IntegratedOutsideTheDomain);

}  // namespace
