// PDF functions converting image samples: a 10-Mpixel image in a DeviceN
// space of four colourants whose tint transform onto DeviceRGB is a sampled
// function of 16^4 grid points, converted row by row by the buffer form,
// beside `mutool draw` rendering a page that shows the same image at one
// device pixel per sample (which also decodes the page and writes the
// pixels: a peer doing the whole job, not the conversion alone).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchprocess.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdffunction.h"
#include "zidive/file/pdffile.h"

namespace PDF {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 2500;
constexpr int kInputs = 4;
constexpr int kGrid = 16;
constexpr int kOutputs = 3;

const char kFunctionEntries[] =
    "/FunctionType 0 /Domain [0 1 0 1 0 1 0 1] /Range [0 1 0 1 0 1] /Size [16 16 16 16] /BitsPerSample 8";

std::string GridSamples() {
    std::string samples(static_cast<std::size_t>(kGrid) * kGrid * kGrid * kGrid * kOutputs, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>((i * 2654435761u) >> 24);
    return samples;
}

// Pixel x of row y: smooth runs of every colourant, as a scan would give.
unsigned char Sample(int x, int y, int component) {
    return static_cast<unsigned char>((x * (component + 1) + y * (4 - component)) / 7);
}

std::string ImageRows() {
    std::string rows(static_cast<std::size_t>(kWidth) * kHeight * kInputs, '\0');
    std::size_t i = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < kInputs; ++c) rows[i++] = static_cast<char>(Sample(x, y, c));
    return rows;
}

// A one-page file showing the image, the tint transform as object 5.
std::string PageFile() {
    const std::string samples = GridSamples(), image = ImageRows();
    const std::string w = std::to_string(kWidth), h = std::to_string(kHeight);
    const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im Do Q";
    const std::string objects[] = {
        "<</Type /Catalog /Pages 2 0 R>>",
        "<</Type /Pages /Kids [3 0 R] /Count 1>>",
        "<</Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
            "] /Resources <</XObject <</Im 4 0 R>>>> /Contents 6 0 R>>",
        "<</Type /XObject /Subtype /Image /Width " + w + " /Height " + h +
            " /BitsPerComponent 8 /ColorSpace [/DeviceN [/A /B /C /D] /DeviceRGB 5 0 R] /Length " +
            std::to_string(image.size()) + ">>\nstream\n" + image + "\nendstream",
        std::string("<<") + kFunctionEntries + " /Length " + std::to_string(samples.size()) + ">>\nstream\n" +
            samples + "\nendstream",
        "<</Length " + std::to_string(content.size()) + ">>\nstream\n" + content + "\nendstream",
    };
    std::string text = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(text.size());
        text += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = text.size();
    text += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f\r\n";
    for (const std::size_t offset : offsets) {
        const std::string digits = std::to_string(offset);
        text += std::string(10 - digits.size(), '0') + digits + " 00000 n\r\n";
    }
    return text + "trailer\n<</Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R>>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

// The page file in the benchmark data folder, written once.
std::string PagePath() {
    const std::filesystem::path path = std::filesystem::path(CVRN_BENCH_DATA_DIR) / "devicen-10mpixel.pdf";
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << PageFile();
    }
    return path.string();
}

// The tint transform read from the page file, and the image's rows
// converted by its buffer form.
void SampledDeviceNToRGB(benchmark::State& state) {
    const std::string text = PageFile(), image = ImageRows();
    const CByteStreamPtr input(new ZAZ::CMemoryStream(text.data(), static_cast<unsigned long>(text.size())));
    CFile file(nullptr);
    if (!file.Open(input, false)) return state.SkipWithError("page file not opened");
    const std::unique_ptr<CFunction> function(CFunction::Create(file.GetObject(5, 0)));
    if (function == nullptr) return state.SkipWithError("no tint transform");
    const double sourceRanges[] = {0, 1, 0, 1, 0, 1, 0, 1}, destinationRanges[] = {0, 1, 0, 1, 0, 1};
    std::vector<unsigned char> row(static_cast<std::size_t>(kWidth) * kOutputs);
    const auto* pixels = reinterpret_cast<const unsigned char*>(image.data());
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y)
            function->DoFunction(pixels + static_cast<std::size_t>(y) * kWidth * kInputs,
                                 {sourceRanges, std::size(sourceRanges)}, row.data(),
                                 {destinationRanges, std::size(destinationRanges)}, kWidth);
        benchmark::DoNotOptimize(row.data());
    }
    state.counters["Mpixels"] = kWidth * kHeight / 1e6;
}

void MutoolDraw(benchmark::State& state) {
    const std::string output = (std::filesystem::path(CVRN_BENCH_DATA_DIR) / "devicen-10mpixel.pnm").string();
    Bench::TimeProcess(state, {"/usr/bin/mutool", "draw", "-q", "-r", "72", "-o", output, PagePath()});
}

BENCHMARK(SampledDeviceNToRGB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MutoolDraw)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace PDF
