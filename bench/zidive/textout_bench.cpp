// 100,000 lines of mixed Latin text (accented and Central European letters
// among ASCII words, from a fixed seed) shown in DejaVu Sans: by the
// state-tracking generator's ShowText into pages of a creating document
// with the font embedded as Identity-H (textout/zidive_textout.cpp), and by
// cairo's PDF surface (textout/cairo_textout.c, libcairo2-dev), each in a
// process of its own in the same run. The counter Output_MB is the size of
// the file each writes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "benchprocess.h"

namespace PDF::Bench {
namespace {

constexpr int kLines = 100000;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kWords[] = {"the",    "quick", "brown",  "fox",    "jumps",    "over",   "lazy",
                                  "dog",    "Zoë",   "naïve",  "façade", "Ångström", "œuvre",  "Straße",
                                  "Łódź",   "Český", "Kraków", "señor",  "déjà",     "vu",     "Æsop",
                                  "Dvořák", "Győr",  "über",   "café",   "Þór",      "Ħamrun", "Şişli"};

std::filesystem::path Lines() {
    const std::filesystem::path path = std::filesystem::path(CVRN_BENCH_DATA_DIR) / "textout-lines.txt";
    if (std::filesystem::exists(path)) return path;
    std::filesystem::create_directories(path.parent_path());
    std::mt19937 random(20261219);
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> count(6, 14);
    std::ofstream out(path);
    for (int line = 0; line < kLines; ++line) {
        const int words = count(random);
        for (int i = 0; i < words; ++i) out << (i > 0 ? " " : "") << kWords[word(random)];
        out << "\n";
    }
    return path;
}

void ShowLines(benchmark::State& state, const char* program) {
    if (!std::filesystem::exists(kFont)) return state.SkipWithError("needs fonts-dejavu-core");
    const std::filesystem::path out = std::filesystem::path(CVRN_BENCH_DATA_DIR) / "textout.pdf";
    TimeProcess(state, {program, Lines().string(), kFont, out.string()});
    state.counters["Output_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    std::filesystem::remove(out);
}

BENCHMARK_CAPTURE(ShowLines, library, CVRN_BENCH_TEXTOUT)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
#ifdef CVRN_BENCH_CAIRO_TEXTOUT
BENCHMARK_CAPTURE(ShowLines, cairo, CVRN_BENCH_CAIRO_TEXTOUT)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace PDF::Bench
