// All text and elements of the largest LaTeX manual (source2e.pdf), read
// once each, in one run:
// - CApiExtractText/c_interface: every page's elements through a content
//   extractor taking every group apart, as a C host does; of each text
//   element every fragment's text, transform and glyph count, and every
//   glyph's text and position;
// - CApiExtractText/mutool_stext: mutool draw -F stext, in a process of its
//   own, writing its characters with their boxes to /dev/null;
// - CApiExtractText/pdftotext: pdftotext -raw, writing the text to
//   /dev/null.
// The counters glyphs and elements are what the interface read.
// CApiExtractOneGlyphShows: the same reading of one page of 10^6 `Tj` of
// one glyph each.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../zidive/benchprocess.h"
#include "calvorin_gantrel_c.h"

namespace {

constexpr const char* kManual = "/usr/share/doc/texlive-doc/latex/base/source2e.pdf";
constexpr int kUngroupAll = 2;
constexpr int kTextElement = 1;

struct TCounts {
    double glyphs = 0;
    double elements = 0;
};

void ReadFragment(TQlxPdfContent_TextFragment* fragment, TCounts& counts) {
    unsigned short units[256];
    if (QlxPdfContent_TextFragment_GetTextW(fragment, nullptr, 0) <= sizeof units / sizeof *units)
        QlxPdfContent_TextFragment_GetTextW(fragment, units, sizeof units / sizeof *units);
    TQlxGeomReal_AffineTransform transform;
    QlxPdfContent_TextFragment_GetTransform(fragment, &transform);
    const int32_t count = QlxPdfContent_TextFragment_GetCount(fragment);
    for (int32_t i = 0; i < count; ++i) {
        TQlxPdfContent_Glyph* glyph = QlxPdfContent_TextFragment_Get(fragment, i);
        TQlxGeomReal_Point position;
        QlxPdfContent_Glyph_GetPosition(glyph, &position);
        QlxPdfContent_Glyph_GetTextW(glyph, units, sizeof units / sizeof *units);
        benchmark::DoNotOptimize(position);
        Qlx_Release(glyph);
    }
    counts.glyphs += count;
}

void ReadPage(TQlxPdf_Page* page, TCounts& counts) {
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentExtractor* extractor = QlxPdfContent_ContentExtractor_New(content);
    QlxPdfContent_ContentExtractor_SetUngrouping(extractor, kUngroupAll);
    TQlxPdfContent_ContentExtractorIterator* iterator = QlxPdfContent_ContentExtractor_GetIterator(extractor);
    while (QlxPdfContent_ContentExtractorIterator_MoveNext(iterator)) {
        TQlxPdfContent_ContentElement* element = QlxPdfContent_ContentExtractorIterator_GetValue(iterator);
        TQlxGeomReal_Rectangle box;
        QlxPdfContent_ContentElement_GetBoundingBox(element, &box);
        ++counts.elements;
        if (QlxPdfContent_ContentElement_GetType(element) == kTextElement) {
            TQlxPdfContent_Text* text =
                QlxPdfContent_TextElement_GetText(reinterpret_cast<TQlxPdfContent_TextElement*>(element));
            const int fragments = QlxPdfContent_Text_GetCount(text);
            for (int i = 0; i < fragments; ++i) {
                TQlxPdfContent_TextFragment* fragment = QlxPdfContent_Text_Get(text, i);
                ReadFragment(fragment, counts);
                Qlx_Release(fragment);
            }
            Qlx_Release(text);
        }
        Qlx_Release(element);
    }
    Qlx_Release(iterator);
    Qlx_Release(extractor);
    Qlx_Release(content);
}

// Every page of the file at path read as ReadPage does; false when it does
// not open.
bool ReadDocument(const char* path, TCounts& counts) {
    TQlxSys_StreamDescriptor input;
    QlxSys_PathStreamDescriptor_CreateA(&input, path, true);
    TQlxPdf_Document* document = QlxPdf_Document_OpenA(&input, nullptr);
    if (document == nullptr) return false;
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    const int count = QlxPdf_PageList_GetCount(pages);
    for (int n = 0; n < count; ++n) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, n);
        ReadPage(page, counts);
        Qlx_Release(page);
    }
    Qlx_Release(pages);
    QlxPdf_Document_Close(document);
    QlxSys_PathStreamDescriptor_Close(&input);
    return true;
}

void CApiExtractText(benchmark::State& state, const char* contender) {
    if (!std::filesystem::exists(kManual)) return state.SkipWithError("source2e.pdf is not installed");
    const std::string which = contender;
    if (which == "mutool_stext")
        return PDF::Bench::TimeProcess(
            state, {"/usr/bin/mutool", "draw", "-q", "-F", "stext", "-o", "/dev/null", kManual});
    if (which == "pdftotext")
        return PDF::Bench::TimeProcess(state, {"/usr/bin/pdftotext", "-q", "-raw", kManual, "/dev/null"});
    TCounts counts;
    for (auto _ : state) {
        counts = TCounts();
        if (!ReadDocument(kManual, counts)) return state.SkipWithError("source2e.pdf does not open");
    }
    state.counters["glyphs"] = counts.glyphs;
    state.counters["elements"] = counts.elements;
}

// A page of 10^6 text-showing operators of one glyph each, in one text
// object, written once into the build folder.
std::string OneGlyphShowsFile() {
    constexpr int kShows = 1000000;
    const std::filesystem::path path = std::filesystem::path(CVRN_BENCH_DATA_DIR) / "one-glyph-shows.pdf";
    if (std::filesystem::exists(path)) return path.string();
    std::string content = "BT /F1 10 Tf 10 700 Td ";
    for (int i = 0; i < kShows; ++i) content += "(a) Tj ";
    content += "ET\n";
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    std::string file = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    file += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        const std::string number = std::to_string(offset);
        file += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    file += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << file;
    return path.string();
}

// The page of 10^6 one-glyph shows read as a host reads the manual's.
void CApiExtractOneGlyphShows(benchmark::State& state) {
    const std::string path = OneGlyphShowsFile();
    TCounts counts;
    for (auto _ : state) {
        counts = TCounts();
        if (!ReadDocument(path.c_str(), counts)) return state.SkipWithError("the file does not open");
    }
    state.counters["glyphs"] = counts.glyphs;
}

}  // namespace

BENCHMARK(CApiExtractOneGlyphShows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(CApiExtractText, c_interface, "c_interface")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(CApiExtractText, mutool_stext, "mutool_stext")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(CApiExtractText, pdftotext, "pdftotext")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
