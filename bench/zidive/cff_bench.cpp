// The CFF font of the first Noto Sans CJK face (fonts-noto-cjk; CID-keyed,
// 65,535 glyphs) read, every glyph interpreted and the font set written back,
// beside FreeType opening the collection's first font and loading every glyph
// unscaled, as its ftbench (freetype2-demos) measures it, and beside
// hb-subset (libharfbuzz-bin) writing a subset of that face keeping every
// glyph, in a process of its own. The first two report the time per glyph
// (items); the ratios of the three times are the comparison.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "benchprocess.h"
#include "ftbench.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/otf.h"

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> InputOf(const unsigned char* bytes, std::size_t size) {
    return new ZAZ::CBufferedInputStream(
        ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(bytes, static_cast<unsigned long>(size))),
        false);
}

// The bytes of the first face's CFF table, empty when the font is missing.
const std::vector<unsigned char>& CFFTable() {
    static const std::vector<unsigned char> table = [] {
        std::ifstream file(kFontPath, std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
        OTF::COTF font;
        if (bytes.empty() || !font.Read(InputOf(bytes.data(), bytes.size()), nullptr, false))
            return std::vector<unsigned char>();
        return std::vector<unsigned char>(font.m_cff.m_pData, font.m_cff.m_pData + font.m_cff.m_nLength);
    }();
    return table;
}

void CFFReadInterpretAllGlyphsWrite(benchmark::State& state) {
    const std::vector<unsigned char>& table = CFFTable();
    if (table.empty()) return state.SkipWithError("fonts-noto-cjk is not installed");
    long long glyphs = 0;
    for (auto _ : state) {
        CFF::CCFF cff;
        if (!cff.Read(InputOf(table.data(), table.size()), false))
            return state.SkipWithError("the font does not read");
        CFF::CDictionary* font = cff.GetDictionary(0);
        CFF::CType2Parser parser(font);
        for (int glyph = 0; glyph < font->m_charStrings.m_nCount; ++glyph) {
            parser.Parse(glyph);
            if (parser.m_nError != 0) return state.SkipWithError("a glyph does not interpret");
        }
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, true));
        if (!cff.Write(output)) return state.SkipWithError("the font does not write");
        glyphs += font->m_charStrings.m_nCount;
    }
    state.SetItemsProcessed(glyphs);
}
BENCHMARK(CFFReadInterpretAllGlyphsWrite)->Unit(benchmark::kMillisecond);

// Manual time: ftbench's time for opening the font and loading all its
// glyphs once, without ftbench's start.
void CFFFtbenchNewFaceLoadGlyphs(benchmark::State& state) {
    if (CFFTable().empty()) return state.SkipWithError("fonts-noto-cjk is not installed");
    constexpr int kRounds = 3;
    long long glyphs = 0;
    for (auto _ : state) {
        double microseconds = 0;
        long long loaded = 0;
        if (!PDF::Bench::Ftbench(kFontPath, kRounds, microseconds, loaded))
            return state.SkipWithError("ftbench (freetype2-demos) failed");
        state.SetIterationTime(microseconds * 1e-6 * static_cast<double>(loaded) / kRounds);
        glyphs += loaded / kRounds;
    }
    state.SetItemsProcessed(glyphs);
}
BENCHMARK(CFFFtbenchNewFaceLoadGlyphs)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole process, its start and the file reading included.
void CFFHbSubsetKeepAllGlyphs(benchmark::State& state) {
    if (CFFTable().empty()) return state.SkipWithError("fonts-noto-cjk is not installed");
    std::filesystem::create_directories(CVRN_BENCH_DATA_DIR);
    PDF::Bench::TimeProcess(state, {"hb-subset", std::string("--font-file=") + kFontPath, "--face-index=0",
                                    "--gids=*", "--unicodes=*", "--output-file=/dev/null"});
}
BENCHMARK(CFFHbSubsetKeepAllGlyphs)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
