// 10 Mpixels of CMYK converted to RGB through the engine's cached transform,
// beside a plain Little CMS transform on the same two profiles with the same
// intent and flags, row by row in both. Then 4 Mpixels of CMYK converted to
// BGRA, as pages are copied, by the engine's precalculated transform, by the
// same transform evaluated exactly and by one precalculated at a higher
// resolution; each reports its largest difference in levels from the
// evaluation in double precision (clipped to the 8-bit range).
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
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

constexpr int kBGRARows = 4000;

// The engine's profiles as Little CMS handles.
cmsHPROFILE CMYKHandle(DOC::Clcms& engine) {
    return static_cast<DOC::ClcmsProfile*>(engine.GetCMYKProfile())->GetHandle();
}
cmsHPROFILE RGBHandle(DOC::Clcms& engine) {
    return static_cast<DOC::ClcmsProfile*>(engine.GetRGBProfile())->GetHandle();
}

// The largest difference of the BGRA pixels from the double-precision
// evaluation of the same conversion.
double LargestDifference(DOC::Clcms& engine, const unsigned char* cmyk, const unsigned char* bgra,
                         int pixels) {
    cmsHTRANSFORM exact =
        cmsCreateTransform(CMYKHandle(engine), TYPE_CMYK_DBL, RGBHandle(engine), TYPE_RGB_DBL,
                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
    double largest = 0;
    for (int i = 0; i < pixels; ++i) {
        double inks[4];
        double rgb[3];
        for (int k = 0; k < 4; ++k) inks[k] = cmyk[4 * i + k] * 100.0 / 255;
        cmsDoTransform(exact, inks, rgb, 1);
        for (int c = 0; c < 3; ++c)
            largest =
                std::max(largest, std::fabs(bgra[4 * i + 2 - c] - std::clamp(rgb[c] * 255, 0.0, 255.0)));
    }
    cmsDeleteTransform(exact);
    return largest;
}

// Converts 4 Mpixels row by row through `convert(source, target, count)`.
template <class TConvert>
void ConvertToBGRA(benchmark::State& state, DOC::Clcms& engine, TConvert convert) {
    const std::vector<unsigned char>& source = CMYKPixels();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kRowPixels) * kBGRARows * 4);
    for (auto _ : state) {
        for (int r = 0; r < kBGRARows; ++r) {
            const std::size_t offset = static_cast<std::size_t>(r) * kRowPixels * 4;
            convert(source.data() + offset, pixels.data() + offset, kRowPixels);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kRowPixels * kBGRARows);
    state.counters["largest_difference"] =
        LargestDifference(engine, source.data(), pixels.data(), kRowPixels * kBGRARows);
}

void BM_EngineCMYKtoBGRA(benchmark::State& state) {
    DOC::Clcms engine(nullptr, nullptr);
    DOC::CColorTransform* transform = engine.GetCMYKtoBGRATransform();
    ConvertToBGRA(state, engine, [transform](const unsigned char* from, unsigned char* to, int count) {
        transform->TransformColor(from, to, count);
    });
}
BENCHMARK(BM_EngineCMYKtoBGRA)->Unit(benchmark::kMillisecond);

void BM_ExactCMYKtoBGRA(benchmark::State& state) {
    DOC::Clcms engine(nullptr, nullptr);
    const std::unique_ptr<DOC::CColorTransform> transform(
        engine.CreateTransform(engine.GetCMYKProfile(), engine.GetRGBProfile(), DOC::CCMS::eFormatCMYK,
                               DOC::CCMS::eFormatBGRA, DOC::CCMS::eRelativeColorimetric, true, false));
    ConvertToBGRA(state, engine, [&transform](const unsigned char* from, unsigned char* to, int count) {
        transform->TransformColor(from, to, count);
    });
}
BENCHMARK(BM_ExactCMYKtoBGRA)->Unit(benchmark::kMillisecond);

void BM_HighResolutionCMYKtoBGRA(benchmark::State& state) {
    DOC::Clcms engine(nullptr, nullptr);
    cmsHTRANSFORM transform = cmsCreateTransform(CMYKHandle(engine), TYPE_CMYK_8, RGBHandle(engine),
                                                 TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_HIGHRESPRECALC);
    ConvertToBGRA(state, engine, [transform](const unsigned char* from, unsigned char* to, int count) {
        cmsDoTransform(transform, from, to, static_cast<cmsUInt32Number>(count));
    });
    cmsDeleteTransform(transform);
}
BENCHMARK(BM_HighResolutionCMYKtoBGRA)->Unit(benchmark::kMillisecond);

}  // namespace
