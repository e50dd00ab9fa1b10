// 10 Mpixels of CMYK converted to RGB through the engine's cached transform,
// beside a plain Little CMS transform on the same two profiles with the same
// intent and flags, row by row in both.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <memory>
#include <random>
#include <vector>

#include "cvrndoc/doclcms.h"

namespace {

constexpr int kRowPixels = 1000;
constexpr int kRows = 10000;

const std::vector<unsigned char>& CMYKPixels() {
    static const std::vector<unsigned char> pixels = [] {
        std::vector<unsigned char> data(static_cast<std::size_t>(kRowPixels) * kRows * 4);
        std::mt19937 random(10);
        for (unsigned char& v : data) v = static_cast<unsigned char>(random());
        return data;
    }();
    return pixels;
}

void SetCounters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kRowPixels * kRows);
}

void BM_EngineCMYKtoRGB(benchmark::State& state) {
    DOC::Clcms engine(nullptr, nullptr);
    DOC::CColorTransform* transform = engine.GetCMYKtoRGBTransform();
    const std::vector<unsigned char>& source = CMYKPixels();
    std::vector<unsigned char> row(kRowPixels * 3);
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r) {
            transform->TransformColor(source.data() + static_cast<std::size_t>(r) * kRowPixels * 4,
                                      row.data(), kRowPixels);
        }
        benchmark::DoNotOptimize(row.data());
    }
    SetCounters(state);
}
BENCHMARK(BM_EngineCMYKtoRGB)->Unit(benchmark::kMillisecond);

void BM_PlainLittleCMS(benchmark::State& state) {
    // The engine's own profiles, so that both sides convert the same way.
    DOC::Clcms engine(nullptr, nullptr);
    auto* cmyk = static_cast<DOC::ClcmsProfile*>(engine.GetCMYKProfile());
    auto* rgb = static_cast<DOC::ClcmsProfile*>(engine.GetRGBProfile());
    cmsHTRANSFORM transform =
        cmsCreateTransform(cmyk->GetHandle(), TYPE_CMYK_8, rgb->GetHandle(), TYPE_RGB_8,
                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
    const std::vector<unsigned char>& source = CMYKPixels();
    std::vector<unsigned char> row(kRowPixels * 3);
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r) {
            cmsDoTransform(transform, source.data() + static_cast<std::size_t>(r) * kRowPixels * 4,
                           row.data(), kRowPixels);
        }
        benchmark::DoNotOptimize(row.data());
    }
    cmsDeleteTransform(transform);
    SetCounters(state);
}
BENCHMARK(BM_PlainLittleCMS)->Unit(benchmark::kMillisecond);

}  // namespace
