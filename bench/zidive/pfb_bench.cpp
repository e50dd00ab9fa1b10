// Reading the Type 1 fonts of fonts-urw-base35 and interpreting every glyph,
// beside FreeType opening the same files and loading every glyph unscaled,
// as its ftbench (freetype2-demos) measures it: test "New_Face & load
// glyph(s)" with -s 0 -f 1 on the preloaded file. Both report the time per
// glyph (items); their ratio is the comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ftbench.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfbcharstring.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFontFolder = "/usr/share/fonts/type1/urw-base35";

struct TFontFile {
    std::string path;
    std::vector<unsigned char> bytes;
};

const std::vector<TFontFile>& FontFiles() {
    static const std::vector<TFontFile> files = [] {
        std::vector<TFontFile> found;
        if (!fs::is_directory(kFontFolder)) return found;
        for (const auto& entry : fs::directory_iterator(kFontFolder)) {
            if (entry.path().extension() != ".t1") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            found.push_back({entry.path().string(), {std::istreambuf_iterator<char>(in), {}}});
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
        return found;
    }();
    return files;
}

void Type1ReadInterpretAllGlyphs(benchmark::State& state) {
    const std::vector<TFontFile>& files = FontFiles();
    if (files.empty()) return state.SkipWithError("fonts-urw-base35 is not installed");
    long long glyphs = 0;
    for (auto _ : state) {
        for (const TFontFile& file : files) {
            PFB::CPFB font;
            const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(new ZAZ::CBufferedInputStream(
                ZAZ::CObjectPtr<ZAZ::IByteStream>(
                    new ZAZ::CMemoryStream(file.bytes.data(), static_cast<unsigned long>(file.bytes.size()))),
                false));
            if (!font.Read(input, false)) return state.SkipWithError(("cannot read " + file.path).c_str());
            PFB::CType1CharStringParser parser(font);
            for (int glyph = 0; glyph < font.m_nGlyphs; ++glyph) {
                parser.m_nStack = 0;
                parser.m_dCurX = parser.m_dCurY = 0;
                benchmark::DoNotOptimize(
                    parser.Parse(font.m_apCharStrings[glyph],
                                 static_cast<std::uint64_t>(font.m_anCharStringLengths[glyph])));
            }
            glyphs += font.m_nGlyphs;
        }
    }
    state.SetItemsProcessed(glyphs);
}
BENCHMARK(Type1ReadInterpretAllGlyphs)->Unit(benchmark::kMillisecond);

// Manual time: the sum over the fonts of ftbench's time for opening each and
// loading all its glyphs once, without ftbench's start.
void FtbenchNewFaceLoadGlyphs(benchmark::State& state) {
    const std::vector<TFontFile>& files = FontFiles();
    if (files.empty()) return state.SkipWithError("fonts-urw-base35 is not installed");
    constexpr int kRounds = 10;
    long long glyphs = 0;
    for (auto _ : state) {
        double seconds = 0;
        for (const TFontFile& file : files) {
            double microseconds = 0;
            long long loaded = 0;
            if (!PDF::Bench::Ftbench(file.path, kRounds, microseconds, loaded))
                return state.SkipWithError("ftbench (freetype2-demos) failed");
            seconds += microseconds * 1e-6 * static_cast<double>(loaded) / kRounds;
            glyphs += loaded / kRounds;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(glyphs);
}
BENCHMARK(FtbenchNewFaceLoadGlyphs)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
