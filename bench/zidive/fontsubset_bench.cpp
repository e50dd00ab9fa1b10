// A font cut to a text as the library embeds it (read, subset, prepared for
// PDF, written) by its zidive_subset, beside hb-subset (libharfbuzz-bin) and
// pyftsubset (python3-fonttools), each in a process of its own reading the
// font file. DejaVu Sans and the first font of wqy-zenhei have TrueType
// outlines, whose subsets keep glyph numbers, so hb-subset --retain-gids runs
// beside them too; C059 (a URW Latin font) and the first face of Noto Sans CJK
// (a CID-keyed font with vertical origins) have CFF outlines. The Latin fonts
// are cut to 40, 100 and about 1,000 characters (C059 maps 854, of which the
// largest text holds the 789 outside the private use area), wqy-zenhei to 100
// ideographs, Noto Sans CJK to a 40-character Japanese text and to 1,000
// ideographs. Every subset is written into the benchmark data folder and its
// size given (Output_KB). The ratios of their CPU_s and Output_KB are what to
// watch; for the 40 Japanese characters, 40, 100 and 1,000 ideographs of
// wqy-zenhei and the 40 characters of C059 and DejaVu Sans, BesideHbSubset
// runs the library and hb-subset in turn and gives the ratio of their
// processor times (CPU_vs_hb).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "benchprocess.h"

namespace {

struct TSample {
    // Names the subsets written.
    const char* name;
    const char* font;
    std::u32string text;
};

// 100 characters.
const std::u32string kLatin =
    U"The quick brown fox jumps over the lazy dog; 0123456789. "
    U"\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF \u20AC\u00A9\u00AE \u0391\u0392\u0393"
    U"\u0394 \u0410\u0411\u0412\u0413 fi ffl \u201Cq\u201D! JKLMNOPQR";

// The count ideographs from U+4E00 on.
std::u32string Ideographs(int count) {
    std::u32string text;
    for (char32_t c = 0x4E00; c < 0x4E00 + static_cast<char32_t>(count); ++c) text += c;
    return text;
}

// The first face of Noto Sans CJK, its vertical origins kept with the glyphs.
constexpr const char* kNotoSansCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// The code points of the ranges [first, last], joined.
std::u32string Ranges(std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
    std::u32string text;
    for (const auto& [first, last] : ranges)
        for (char32_t c = first; c <= last; ++c) text += c;
    return text;
}

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kC059Roman = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";
const TSample kDejaVu40 = {"dejavu40", kDejaVuSans, kLatin.substr(0, 40)};
const TSample kDejaVu = {"dejavu", kDejaVuSans, kLatin};
// DejaVu Sans maps 1,000 of these.
const TSample kDejaVu1000 = {"dejavu1000", kDejaVuSans, Ranges({{0x20, 0x455}})};
constexpr const char* kWqyZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
const TSample kZenHei40 = {"zenhei40", kWqyZenHei, Ideographs(40)};
const TSample kZenHei = {"zenhei", kWqyZenHei, Ideographs(100)};
const TSample kZenHei1000 = {"zenhei1000", kWqyZenHei, Ideographs(1000)};
const TSample kC05940 = {"c05940", kC059Roman, kLatin.substr(0, 40)};
const TSample kC059 = {"c059", kC059Roman, kLatin};
const TSample kC059All = {"c059all", kC059Roman,
                          Ranges({{0x20, 0x4FF}, {0x1E00, 0x1EFF}, {0x2000, 0x26FF}, {0xFB00, 0xFB06}})};
// 40 characters.
const TSample kJapanese = {
    "noto40", kNotoSansCJK,
    U"\u6771\u4EAC\u306E\u7A7A\u306F\u9752\u304F\u3001\u6625\u306E\u98A8\u304C\u685C\u306E\u82B1\u3073\u3089"
    U"\u3092\u904B\u3076\u3002\u65E5\u672C\u8A9E\u3068English 1234\u6587\u5B57\u3002"};
const TSample kIdeographs = {"noto1000", kNotoSansCJK, Ideographs(1000)};

std::string HexCodes(const std::u32string& text) {
    std::string codes;
    char code[16];
    for (const char32_t c : text) {
        std::snprintf(code, sizeof code, "%s%X", codes.empty() ? "" : ",", static_cast<unsigned>(c));
        codes += code;
    }
    return codes;
}

// Runs the command that makes the subset of sample by contender, which it
// writes into the data folder under the name it is given, and gives the
// subset's size.
template <typename TCommand>
void Subset(benchmark::State& state, const TSample& sample, const char* contender, const TCommand& command) {
    if (!std::filesystem::exists(sample.font)) return state.SkipWithError("the font is not installed");
    std::filesystem::create_directories(CVRN_BENCH_DATA_DIR);
    const std::string output =
        std::string(CVRN_BENCH_DATA_DIR) + "/subset-" + sample.name + "-" + contender + ".font";
    PDF::Bench::TimeProcess(state, command(output));
    state.counters["Output_KB"] = static_cast<double>(std::filesystem::file_size(output)) / 1024;
}

std::vector<std::string> LibraryCommand(const TSample& sample, const std::string& output) {
    return {CVRN_BENCH_FONT_SUBSET, sample.font, output, HexCodes(sample.text)};
}

std::vector<std::string> HbSubsetCommand(const TSample& sample, const std::string& output) {
    return {"/usr/bin/hb-subset", std::string("--font-file=") + sample.font,
            "--unicodes=" + HexCodes(sample.text), "--output-file=" + output};
}

void Library(benchmark::State& state, const TSample& sample) {
    Subset(state, sample, "library",
           [&sample](const std::string& output) { return LibraryCommand(sample, output); });
}

void HbSubset(benchmark::State& state, const TSample& sample) {
    Subset(state, sample, "hb",
           [&sample](const std::string& output) { return HbSubsetCommand(sample, output); });
}

// The library and hb-subset in turn, a pair of runs per iteration, so that
// both meet the same load; each run's processor time is taken to the
// microsecond, since hb-subset takes a few milliseconds. CPU_vs_hb is the
// library's processor time over hb-subset's, summed over the pairs.
void BesideHbSubset(benchmark::State& state, const TSample& sample) {
    if (!std::filesystem::exists(sample.font)) return state.SkipWithError("the font is not installed");
    std::filesystem::create_directories(CVRN_BENCH_DATA_DIR);
    const std::string stem = std::string(CVRN_BENCH_DATA_DIR) + "/subset-" + sample.name;
    const std::vector<std::string> library = LibraryCommand(sample, stem + "-library.font");
    const std::vector<std::string> peer = HbSubsetCommand(sample, stem + "-hb.font");
    double librarySeconds = 0, peerSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double ours = PDF::Bench::ProcessorSeconds(library);
        const double theirs = PDF::Bench::ProcessorSeconds(peer);
        if (ours < 0 || theirs < 0) return state.SkipWithError("a subsetter failed");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        librarySeconds += ours;
        peerSeconds += theirs;
    }
    state.counters["Library_CPU_ms"] =
        benchmark::Counter(librarySeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["Hb_CPU_ms"] = benchmark::Counter(peerSeconds * 1e3, benchmark::Counter::kAvgIterations);
    if (peerSeconds > 0) state.counters["CPU_vs_hb"] = librarySeconds / peerSeconds;
}

// hb-subset keeping glyph numbers, as the library's TrueType subsets do.
void HbSubsetRetainGids(benchmark::State& state, const TSample& sample) {
    Subset(state, sample, "hb-retain-gids", [&sample](const std::string& output) {
        return std::vector<std::string>{"/usr/bin/hb-subset", "--retain-gids",
                                        std::string("--font-file=") + sample.font,
                                        "--unicodes=" + HexCodes(sample.text), "--output-file=" + output};
    });
}

// fontTools' subsetter, as its pyftsubset command runs it.
void Pyftsubset(benchmark::State& state, const TSample& sample) {
    Subset(state, sample, "pyftsubset", [&sample](const std::string& output) {
        return std::vector<std::string>{"/usr/bin/python3",       "-m",
                                        "fontTools.subset",       sample.font,
                                        "--font-number=0",        "--unicodes=" + HexCodes(sample.text),
                                        "--output-file=" + output};
    });
}

// The contenders of each sample, registered in this order: a sample's runs
// stand together.
struct TContender {
    const char* name;
    void (*run)(benchmark::State&, const TSample&);
    int iterations;
};

void Register(const char* caseName, const TSample& sample, std::initializer_list<TContender> contenders) {
    for (const TContender& contender : contenders) {
        benchmark::RegisterBenchmark((std::string(contender.name) + "/" + caseName).c_str(), contender.run,
                                     sample)
            ->UseManualTime()
            ->Iterations(contender.iterations)
            ->Unit(benchmark::kMillisecond);
    }
}

const TContender kLibrary = {"Library", Library, 10};
const TContender kHbSubset = {"HbSubset", HbSubset, 10};
const TContender kHbSubsetRetainGids = {"HbSubsetRetainGids", HbSubsetRetainGids, 10};
const TContender kPyftsubset = {"Pyftsubset", Pyftsubset, 5};
const TContender kBesideHbSubset = {"BesideHbSubset", BesideHbSubset, 30};

[[maybe_unused]] const bool kRegistered = [] {
    Register("Japanese40", kJapanese, {kLibrary, kHbSubset, kPyftsubset, kBesideHbSubset});
    Register("Ideographs1000", kIdeographs, {kLibrary, kHbSubset, kPyftsubset});
    for (const auto& [caseName, sample] :
         {std::pair{"DejaVuSans40", &kDejaVu40}, std::pair{"DejaVuSans", &kDejaVu},
          std::pair{"DejaVuSans1000", &kDejaVu1000}, std::pair{"WqyZenHei", &kZenHei}})
        Register(caseName, *sample, {kLibrary, kHbSubset, kHbSubsetRetainGids, kPyftsubset});
    for (const auto& [caseName, sample] :
         {std::pair{"WqyZenHei40", &kZenHei40}, std::pair{"WqyZenHei", &kZenHei},
          std::pair{"WqyZenHei1000", &kZenHei1000}})
        Register(caseName, *sample, {kBesideHbSubset});
    for (const auto& [caseName, sample] :
         {std::pair{"C05940", &kC05940}, std::pair{"C059", &kC059}, std::pair{"C059All", &kC059All}})
        Register(caseName, *sample, {kLibrary, kHbSubset, kPyftsubset});
    Register("C05940", kC05940, {kBesideHbSubset});
    Register("DejaVuSans40", kDejaVu40, {kBesideHbSubset});
    return true;
}();

}  // namespace
