// A large CJK font (fonts-wqy-zenhei) read with the integrity check, every
// glyph loaded and the font written back, beside FreeType loading every
// glyph unscaled (libfreetype-dev, linked into this program only) and
// hb-subset (libharfbuzz-bin) writing a subset that keeps every glyph. The
// ratios of their times are what to watch.
//
// Outlines/...: every glyph outline of a TrueType font drawn through the font
// program (read from memory, each glyph's outline asked for once) beside
// FreeType opening the same bytes and loading every glyph unscaled, on DejaVu
// Sans (fonts-dejavu-core), Droid Sans Fallback (fonts-droid-fallback), the
// first face of WenQuanYi Zen Hei, and on two fonts of CFF outlines: C059
// (fonts-urw-base35) and the first face of Noto Sans CJK (fonts-noto-cjk). Counter Heap_MB is the heap the
// contender still holds once all glyphs are loaded, before it is closed.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/fontfile/ttf.h"

#ifdef CVRN_BENCH_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

const std::vector<unsigned char>& FontFile() {
    static const std::vector<unsigned char> bytes = [] {
        std::ifstream file(kFontPath, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>());
    }();
    return bytes;
}

bool ReadFont(TTF::CTTF& font, const std::vector<unsigned char>& bytes) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream(bytes.data(), bytes.size()));
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(new ZAZ::CBufferedInputStream(
        ZAZ::CObjectPtr<ZAZ::IByteStream>(static_cast<ZAZ::CMemoryStream*>(memory)), false));
    return font.Read(input, nullptr, true);
}

void SfntReadLoadGlyphsWrite(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = FontFile();
    if (bytes.empty()) return state.SkipWithError("fonts-wqy-zenhei is not installed");
    long long glyphs = 0;
    for (auto _ : state) {
        TTF::CTTF font;
        if (!ReadFont(font, bytes)) return state.SkipWithError("the font does not read");
        for (unsigned glyph = 0; glyph < font.m_maxp.numGlyphs; ++glyph) {
            const auto gid = static_cast<std::uint16_t>(glyph);
            if (font.m_loca.GetLength(font, gid) == 0) continue;
            font.m_glyf.m_nPos = font.m_loca.GetOffset(font, gid);
            benchmark::DoNotOptimize(font.m_glyf.OnLoad(&font));
        }
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, false));
        if (!font.Write(output)) return state.SkipWithError("the font does not write");
        glyphs += font.m_maxp.numGlyphs;
    }
    state.SetItemsProcessed(glyphs);
}
BENCHMARK(SfntReadLoadGlyphsWrite)->Unit(benchmark::kMillisecond);

#ifdef CVRN_BENCH_FREETYPE
void FreeTypeLoadGlyphs(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = FontFile();
    if (bytes.empty()) return state.SkipWithError("fonts-wqy-zenhei is not installed");
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return state.SkipWithError("FreeType does not start");
    long long glyphs = 0;
    for (auto _ : state) {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
            break;
        for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph)
            benchmark::DoNotOptimize(
                FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING));
        glyphs += face->num_glyphs;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    state.SetItemsProcessed(glyphs);
}
BENCHMARK(FreeTypeLoadGlyphs)->Unit(benchmark::kMillisecond);
#endif

// A process per iteration: its start and the file reading count too.
void HbSubsetKeepAllGlyphs(benchmark::State& state) {
    if (FontFile().empty()) return state.SkipWithError("fonts-wqy-zenhei is not installed");
    const std::string command = std::string("hb-subset --font-file=") + kFontPath +
                                " --gids='*' --unicodes='*' --output-file=/dev/null 2>/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            return state.SkipWithError("hb-subset (libharfbuzz-bin) failed");
    }
}
BENCHMARK(HbSubsetKeepAllGlyphs)->Unit(benchmark::kMillisecond);

// The bytes of the font at path, read once; empty when it is missing.
const std::vector<unsigned char>& FileBytes(const char* path) {
    static std::map<std::string, std::vector<unsigned char>> files;
    auto [entry, added] = files.try_emplace(path);
    if (added) {
        std::ifstream file(path, std::ios::binary);
        entry->second.assign(std::istreambuf_iterator<char>(file), {});
    }
    return entry->second;
}

double HeapMegabytes() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

void OutlinesProgram(benchmark::State& state, const char* path) {
    const std::vector<unsigned char>& bytes = FileBytes(path);
    if (bytes.empty()) return state.SkipWithError("the font is not installed");
    long long glyphs = 0;
    double heap = 0;
    for (auto _ : state) {
        const double before = HeapMegabytes();
        const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
            new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
        const std::unique_ptr<PDF::CFontProgram> program(PDF::CFontProgram::Create(stream, nullptr, false));
        if (program == nullptr) return state.SkipWithError("the font does not read");
        const int count = program->OnGetGlyphCount();
        for (int glyph = 0; glyph < count; ++glyph)
            benchmark::DoNotOptimize(program->OnGetGlyphOutline(glyph, false));
        heap = HeapMegabytes() - before;
        glyphs += count;
    }
    state.counters["Heap_MB"] = heap;
    state.SetItemsProcessed(glyphs);
}

#ifdef CVRN_BENCH_FREETYPE
void OutlinesFreeType(benchmark::State& state, const char* path) {
    const std::vector<unsigned char>& bytes = FileBytes(path);
    if (bytes.empty()) return state.SkipWithError("the font is not installed");
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return state.SkipWithError("FreeType does not start");
    long long glyphs = 0;
    double heap = 0;
    for (auto _ : state) {
        const double before = HeapMegabytes();
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
            break;
        for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph)
            benchmark::DoNotOptimize(
                FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING));
        heap = HeapMegabytes() - before;
        glyphs += face->num_glyphs;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    state.counters["Heap_MB"] = heap;
    state.SetItemsProcessed(glyphs);
}
#endif

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDroidFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
constexpr const char* kNotoSansCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* kC059 = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";

BENCHMARK_CAPTURE(OutlinesProgram, dejavu_sans, kDejaVuSans)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OutlinesProgram, droid_fallback, kDroidFallback)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OutlinesProgram, wqy_zenhei, kFontPath)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OutlinesProgram, noto_sans_cjk, kNotoSansCJK)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OutlinesProgram, c059, kC059)->Unit(benchmark::kMillisecond);
#ifdef CVRN_BENCH_FREETYPE
BENCHMARK_CAPTURE(OutlinesFreeType, dejavu_sans, kDejaVuSans)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OutlinesFreeType, droid_fallback, kDroidFallback)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OutlinesFreeType, wqy_zenhei, kFontPath)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OutlinesFreeType, noto_sans_cjk, kNotoSansCJK)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OutlinesFreeType, c059, kC059)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
