// A large CJK font (fonts-wqy-zenhei) read with the integrity check, every
// glyph loaded and the font written back, beside FreeType loading every
// glyph unscaled (libfreetype-dev, linked into this program only) and
// hb-subset (libharfbuzz-bin) writing a subset that keeps every glyph. The
// ratios of their times are what to watch.
//
// Outlines/...: every glyph outline of a font drawn through the font program
// (read from memory, each glyph's outline asked for once) beside FreeType
// opening the same bytes and loading every glyph unscaled, on DejaVu Sans
// (fonts-dejavu-core), Droid Sans Fallback (fonts-droid-fallback), Liberation
// Sans (fonts-liberation2), FreeSerif (fonts-freefont-ttf), the first face of
// WenQuanYi Zen Hei, and on two fonts of CFF outlines: C059
// (fonts-urw-base35) and the first face of Noto Sans CJK (fonts-noto-cjk).
// Counter Heap_MB is the heap the contender still holds once all glyphs are
// loaded, before it is closed. OutlinesBesideFreeType runs both in one
// benchmark, interleaved, and records FreeType's processor time over the
// library's as Ratio.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramoutline.h"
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

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Opens the font program on the bytes and asks for every glyph's outline
// once; the glyphs drawn, or -1 when the font does not read. onOutline, when
// given, sees each outline before the program is closed.
template <typename TOnOutline>
int DrawProgramGlyphs(const std::vector<unsigned char>& bytes, double* heap, TOnOutline onOutline) {
    const double before = HeapMegabytes();
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
    const std::unique_ptr<PDF::CFontProgram> program(PDF::CFontProgram::Create(stream, nullptr, false));
    if (program == nullptr) return -1;
    const int count = program->OnGetGlyphCount();
    for (int glyph = 0; glyph < count; ++glyph) onOutline(program->OnGetGlyphOutline(glyph, false));
    if (heap != nullptr) *heap = HeapMegabytes() - before;
    return count;
}

int DrawProgramGlyphs(const std::vector<unsigned char>& bytes, double* heap = nullptr) {
    return DrawProgramGlyphs(bytes, heap,
                             [](PDF::CFontProgram::COutline* outline) { benchmark::DoNotOptimize(outline); });
}

// FNV-1a over every outline's kind, value, points, point types, stems and
// components, folded to 32 bits so that a counter holds it exactly: the
// same digest before and after a change of the outline code shows the same
// outlines.
class COutlineDigest {
public:
    void Add(const PDF::CFontProgram::COutline* outline) {
        if (outline == nullptr) return Feed(std::uint64_t{0xFF});
        Feed(static_cast<std::uint64_t>(outline->m_eType));
        Feed(outline->m_dValue);
        if (const auto* path = dynamic_cast<const PDF::CFontProgram::CPath*>(outline)) {
            Feed(static_cast<std::uint64_t>(path->m_nPoints));
            for (std::int32_t i = 0; i < path->m_nPoints; ++i) {
                const auto at = static_cast<std::size_t>(i);
                Feed(path->m_aPoints[at].x);
                Feed(path->m_aPoints[at].y);
                Feed(std::uint64_t{path->m_aTypes[at]});
            }
        } else if (const auto* compound = dynamic_cast<const PDF::CFontProgram::CCompound*>(outline)) {
            for (const PDF::CFontProgram::CCompound::CComponent& component : compound->m_aComponents) {
                Feed(static_cast<std::uint64_t>(component.glyph));
                for (const double value : {component.matrix.a, component.matrix.b, component.matrix.c,
                                           component.matrix.d, component.matrix.e, component.matrix.f})
                    Feed(value);
            }
        }
    }
    double Value() const { return static_cast<double>((m_nHash ^ (m_nHash >> 32)) & 0xFFFFFFFFu); }

private:
    void Feed(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Feed(bits);
    }
    void Feed(std::uint64_t value) {
        for (int byte = 0; byte < 8; ++byte, value >>= 8)
            m_nHash = (m_nHash ^ (value & 0xFF)) * 0x100000001B3ULL;
    }
    std::uint64_t m_nHash = 0xCBF29CE484222325ULL;
};

void OutlinesProgram(benchmark::State& state, const char* path) {
    const std::vector<unsigned char>& bytes = FileBytes(path);
    if (bytes.empty()) return state.SkipWithError("the font is not installed");
    long long glyphs = 0;
    double heap = 0;
    for (auto _ : state) {
        const int count = DrawProgramGlyphs(bytes, &heap);
        if (count < 0) return state.SkipWithError("the font does not read");
        glyphs += count;
    }
    state.counters["Heap_MB"] = heap;
    state.SetItemsProcessed(glyphs);
}

#ifdef CVRN_BENCH_FREETYPE
// Opens the bytes in FreeType and loads every glyph unscaled; the glyphs
// loaded, or -1 when FreeType does not open them.
int LoadFreeTypeGlyphs(FT_Library library, const std::vector<unsigned char>& bytes, double* heap = nullptr) {
    const double before = HeapMegabytes();
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
        return -1;
    for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph)
        benchmark::DoNotOptimize(
            FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING));
    if (heap != nullptr) *heap = HeapMegabytes() - before;
    const auto count = static_cast<int>(face->num_glyphs);
    FT_Done_Face(face);
    return count;
}

void OutlinesFreeType(benchmark::State& state, const char* path) {
    const std::vector<unsigned char>& bytes = FileBytes(path);
    if (bytes.empty()) return state.SkipWithError("the font is not installed");
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return state.SkipWithError("FreeType does not start");
    long long glyphs = 0;
    double heap = 0;
    for (auto _ : state) {
        const int count = LoadFreeTypeGlyphs(library, bytes, &heap);
        if (count < 0) break;
        glyphs += count;
    }
    FT_Done_FreeType(library);
    state.counters["Heap_MB"] = heap;
    state.SetItemsProcessed(glyphs);
}

// Both in one run, interleaved (the first of each iteration alternating),
// each timed in processor time: the benchmark's time is the library's;
// counter FreeType_ms is FreeType's mean, Ratio FreeType's total processor
// time over the library's (1.5 times FreeType's time is 0.67), Digest the
// digest of all outlines the program draws (COutlineDigest).
void OutlinesBesideFreeType(benchmark::State& state, const char* path) {
    const std::vector<unsigned char>& bytes = FileBytes(path);
    if (bytes.empty()) return state.SkipWithError("the font is not installed");
    COutlineDigest digest;
    if (DrawProgramGlyphs(bytes, nullptr, [&digest](auto* outline) { digest.Add(outline); }) < 0)
        return state.SkipWithError("the font does not read");
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return state.SkipWithError("FreeType does not start");
    double programSeconds = 0, freeTypeSeconds = 0;
    long long glyphs = 0, iterations = 0;
    for (auto _ : state) {
        double program = 0, freeType = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool programTurn = (turn == 0) == (iterations % 2 == 0);
            const double start = CpuSeconds();
            const int count = programTurn ? DrawProgramGlyphs(bytes) : LoadFreeTypeGlyphs(library, bytes);
            (programTurn ? program : freeType) = CpuSeconds() - start;
            if (count < 0) {
                FT_Done_FreeType(library);
                return state.SkipWithError("a contender does not read the font");
            }
            if (programTurn) glyphs += count;
        }
        state.SetIterationTime(program);
        programSeconds += program;
        freeTypeSeconds += freeType;
        ++iterations;
    }
    FT_Done_FreeType(library);
    state.counters["FreeType_ms"] =
        iterations != 0 ? 1000 * freeTypeSeconds / static_cast<double>(iterations) : 0;
    state.counters["Ratio"] = programSeconds > 0 ? freeTypeSeconds / programSeconds : 0;
    state.counters["Digest"] = digest.Value();
    state.SetItemsProcessed(glyphs);
}
#endif

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDroidFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
constexpr const char* kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr const char* kFreeSerif = "/usr/share/fonts/truetype/freefont/FreeSerif.ttf";
constexpr const char* kNotoSansCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* kC059 = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";

#define CVRN_OUTLINE_FONTS(X)           \
    X(dejavu_sans, kDejaVuSans)         \
    X(droid_fallback, kDroidFallback)   \
    X(liberation_sans, kLiberationSans) \
    X(freeserif, kFreeSerif)            \
    X(wqy_zenhei, kFontPath)            \
    X(noto_sans_cjk, kNotoSansCJK)      \
    X(c059, kC059)

#define CVRN_OUTLINES(name, path) \
    BENCHMARK_CAPTURE(OutlinesProgram, name, path)->Unit(benchmark::kMillisecond);
CVRN_OUTLINE_FONTS(CVRN_OUTLINES)
#ifdef CVRN_BENCH_FREETYPE
#define CVRN_OUTLINES_FREETYPE(name, path) \
    BENCHMARK_CAPTURE(OutlinesFreeType, name, path)->Unit(benchmark::kMillisecond);
#define CVRN_OUTLINES_BESIDE(name, path) \
    BENCHMARK_CAPTURE(OutlinesBesideFreeType, name, path)->UseManualTime()->Unit(benchmark::kMillisecond);
CVRN_OUTLINE_FONTS(CVRN_OUTLINES_FREETYPE)
CVRN_OUTLINE_FONTS(CVRN_OUTLINES_BESIDE)
#endif

}  // namespace
