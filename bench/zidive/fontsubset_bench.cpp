// A TrueType font cut to the glyphs of a 100-character text as a simple font
// embeds it (read, subset, prepared for PDF, written), by the library's
// zidive_subset and by hb-subset (libharfbuzz-bin), each in a process of its
// own reading the font file, on DejaVuSans and on the first font of
// wqy-zenhei; and the first face of Noto Sans CJK (CFF outlines, vertical
// origins) cut to a 40-character text and to 1,000 ideographs as a CID font
// embeds it, beside hb-subset and pyftsubset (python3-fonttools), every
// subset written into the benchmark data folder and its size given
// (Output_KB). The ratio of their CPU_s is what to watch.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

struct TSample {
    const char* font;
    // 100 characters.
    std::u32string text;
};

const TSample kDejaVu = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         U"The quick brown fox jumps over the lazy dog; 0123456789. "
                         U"\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF \u20AC\u00A9\u00AE \u0391\u0392\u0393"
                         U"\u0394 \u0410\u0411\u0412\u0413 fi ffl \u201Cq\u201D! JKLMNOPQR"};
const TSample kZenHei = {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", [] {
                             // The 100 characters from U+4E00 on.
                             std::u32string text;
                             for (char32_t c = 0x4E00; c < 0x4E00 + 100; ++c) text += c;
                             return text;
                         }()};

// 40 characters.
const std::u32string kJapanese =
    U"\u6771\u4EAC\u306E\u7A7A\u306F\u9752\u304F\u3001\u6625\u306E\u98A8\u304C\u685C\u306E\u82B1\u3073\u3089"
    U"\u3092\u904B\u3076\u3002\u65E5\u672C\u8A9E\u3068English 1234\u6587\u5B57\u3002";

// The first face of Noto Sans CJK, its vertical origins kept with the glyphs.
constexpr const char* kNotoSansCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// The 1,000 ideographs from U+4E00 on.
std::u32string Ideographs() {
    std::u32string text;
    for (char32_t c = 0x4E00; c < 0x4E00 + 1000; ++c) text += c;
    return text;
}

std::string HexCodes(const std::u32string& text) {
    std::string codes;
    char code[16];
    for (const char32_t c : text) {
        std::snprintf(code, sizeof code, "%s%X", codes.empty() ? "" : ",", static_cast<unsigned>(c));
        codes += code;
    }
    return codes;
}

void Library(benchmark::State& state, const TSample& sample) {
    if (!std::filesystem::exists(sample.font)) return state.SkipWithError("the font is not installed");
    PDF::Bench::TimeProcess(state, {CVRN_BENCH_FONT_SUBSET, sample.font, "/dev/null", HexCodes(sample.text)});
}

void HbSubset(benchmark::State& state, const TSample& sample) {
    if (!std::filesystem::exists(sample.font)) return state.SkipWithError("the font is not installed");
    PDF::Bench::TimeProcess(state, {"/usr/bin/hb-subset", std::string("--font-file=") + sample.font,
                                    "--unicodes=" + HexCodes(sample.text), "--output-file=/dev/null"});
}

// Runs the command that makes the subset of contender, which it writes into
// the data folder under the name it is given, and gives the subset's size.
template <typename TCommand>
void NotoSubset(benchmark::State& state, const char* contender, const TCommand& command) {
    if (!std::filesystem::exists(kNotoSansCJK)) return state.SkipWithError("fonts-noto-cjk is missing");
    std::filesystem::create_directories(CVRN_BENCH_DATA_DIR);
    const std::string output = std::string(CVRN_BENCH_DATA_DIR) + "/noto-subset-" + contender + ".otf";
    PDF::Bench::TimeProcess(state, command(output));
    state.counters["Output_KB"] = static_cast<double>(std::filesystem::file_size(output)) / 1024;
}

void NotoLibrary(benchmark::State& state, const std::u32string& text) {
    NotoSubset(state, "library", [&text](const std::string& output) {
        return std::vector<std::string>{CVRN_BENCH_FONT_SUBSET, kNotoSansCJK, output, HexCodes(text)};
    });
}

void NotoHbSubset(benchmark::State& state, const std::u32string& text) {
    NotoSubset(state, "hb", [&text](const std::string& output) {
        return std::vector<std::string>{"/usr/bin/hb-subset", std::string("--font-file=") + kNotoSansCJK,
                                        "--unicodes=" + HexCodes(text), "--output-file=" + output};
    });
}

// fontTools' subsetter, as its pyftsubset command runs it.
void NotoPyftsubset(benchmark::State& state, const std::u32string& text) {
    NotoSubset(state, "pyftsubset", [&text](const std::string& output) {
        return std::vector<std::string>{"/usr/bin/python3",       "-m",
                                        "fontTools.subset",       kNotoSansCJK,
                                        "--font-number=0",        "--unicodes=" + HexCodes(text),
                                        "--output-file=" + output};
    });
}

BENCHMARK_CAPTURE(NotoLibrary, Japanese40, kJapanese)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NotoHbSubset, Japanese40, kJapanese)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NotoPyftsubset, Japanese40, kJapanese)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NotoLibrary, Ideographs1000, Ideographs())
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NotoHbSubset, Ideographs1000, Ideographs())
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NotoPyftsubset, Ideographs1000, Ideographs())
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Library, DejaVuSans, kDejaVu)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HbSubset, DejaVuSans, kDejaVu)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Library, WqyZenHei, kZenHei)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HbSubset, WqyZenHei, kZenHei)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
