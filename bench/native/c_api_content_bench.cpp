// 100,000 filled and stroked paths (a move, a line, a curve and a close
// each) on one Letter page of a new document written into memory, in one
// run:
// - CApiContentPaths/c_interface: each path built with a path handle and
//   its generator and painted with QlxPdfContent_ContentGenerator_PaintPath,
//   as a C host does;
// - CApiContentPaths/content_generator: each path built as a PDF::CPath and
//   painted with cvrn::ContentGenerator::paintPath, the work beneath the
//   interface (the document, page, fill and stroke are made through the
//   interface in both);
// - CApiContentPaths/mutool_create: mutool create, in a process of its own,
//   from a page file of the same operators, written once into the benchmark
//   folder, compressing its streams as the library does.
// The counter bytes is the size of the file written.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../zidive/benchprocess.h"
#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_content.h"
#include "calvorin_gantrel_paths.h"
#include "calvorin_gantrel_strokes.h"
#include "zidive/content/pdfpath.h"
#include "zidive/gtl/gtlpaint.h"

namespace {

constexpr int kPaths = 100000;
constexpr int kColumns = 60;
constexpr int kRows = 78;

// The corner of path i: a grid over the page, each cell painted again
// every kColumns * kRows paths.
double X(int i) {
    return 6.25 + (i % kColumns) * 10;
}
double Y(int i) {
    return 6.25 + (i / kColumns % kRows) * 10;
}

// The points of path i, relative to its corner: the line's end, then the
// curve's two controls and its end.
constexpr double kShape[][2] = {{6, 0}, {8, 2}, {5, 7}, {0, 6}};

// A document in memory with one page, a gray fill and a stroke of width 1.5.
struct Page {
    Page() {
        QlxSys_MemoryStreamDescriptor_Create(&memory);
        document = QlxPdf_Document_Create(&memory, nullptr, nullptr);
        const TQlxGeomReal_Size size = {612, 792};
        page = QlxPdf_Page_Create(document, &size);
        content = QlxPdf_Page_GetContent(page);
        TQlxPdfContent_ColorSpace* gray = QlxPdfContent_ColorSpace_CreateProcessColorSpace(document, 1);
        const double light = 0.5, dark = 0.2;
        TQlxPdfContent_Paint* fillPaint = QlxPdfContent_Paint_Create(document, gray, &light, 1, nullptr);
        TQlxPdfContent_Paint* strokePaint = QlxPdfContent_Paint_Create(document, gray, &dark, 1, nullptr);
        fill = QlxPdfContent_Fill_New(fillPaint);
        stroke = QlxPdfContent_Stroke_New(strokePaint, 1.5);
        for (void* handle :
             {static_cast<void*>(gray), static_cast<void*>(fillPaint), static_cast<void*>(strokePaint)})
            Qlx_Release(handle);
    }
    // Appends the page and writes the document; the size written, or 0.
    double Finish() {
        TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
        const bool added = QlxPdf_PageList_Add(pages, page);
        Qlx_Release(pages);
        for (void* handle : {static_cast<void*>(fill), static_cast<void*>(stroke),
                             static_cast<void*>(content), static_cast<void*>(page)})
            Qlx_Release(handle);
        const bool closed = QlxPdf_Document_Close(document);
        const int64_t length = QlxSys_StreamDescriptor_GetLength(&memory);
        QlxSys_MemoryStreamDescriptor_Close(&memory);
        return added && closed ? static_cast<double>(length) : 0;
    }

    TQlxSys_StreamDescriptor memory;
    TQlxPdf_Document* document;
    TQlxPdf_Page* page;
    TQlxPdfContent_Content* content;
    TQlxPdfContent_Fill* fill;
    TQlxPdfContent_Stroke* stroke;
};

TQlxGeomReal_Point At(int i, int point) {
    return {X(i) + kShape[point][0], Y(i) + kShape[point][1]};
}

bool PaintThroughInterface(Page& page) {
    TQlxPdfContent_ContentGenerator* g = QlxPdfContent_ContentGenerator_New(page.content, false);
    bool painted = g != nullptr;
    for (int i = 0; i < kPaths && painted; ++i) {
        TQlxPdfContent_Path* path = QlxPdfContent_Path_New();
        TQlxPdfContent_PathGenerator* builder = QlxPdfContent_PathGenerator_New(path);
        const TQlxGeomReal_Point corner = {X(i), Y(i)}, line = At(i, 0), c1 = At(i, 1), c2 = At(i, 2),
                                 end = At(i, 3);
        QlxPdfContent_PathGenerator_MoveTo(builder, &corner);
        QlxPdfContent_PathGenerator_LineTo(builder, &line);
        QlxPdfContent_PathGenerator_BezierTo(builder, &c1, &c2, &end);
        QlxPdfContent_PathGenerator_CloseSubpath(builder);
        QlxPdfContent_PathGenerator_Close(builder);
        painted = QlxPdfContent_ContentGenerator_PaintPath(g, path, page.fill, page.stroke);
        Qlx_Release(path);
    }
    return QlxPdfContent_ContentGenerator_Close(g) && painted;
}

bool PaintThroughHelper(Page& page) {
    const std::unique_ptr<cvrn::ContentGenerator> g = cvrn::ContentGenerator::open(
        *page.content->m_pContent, false, page.content->m_pTagger, page.document->GetParentTreeTracker());
    DOC::CFillParams fill = page.fill->m_params;
    PDF::GTL::CStrokeParams stroke(page.stroke->m_params);
    for (int i = 0; i < kPaths; ++i) {
        PDF::CPath path(TQlxPdfContent_Path::kInitialPoints);
        const double x = X(i), y = Y(i);
        path.MoveTo(x, y);
        path.LineTo(x + kShape[0][0], y + kShape[0][1]);
        path.CurveTo(x + kShape[1][0], y + kShape[1][1], x + kShape[2][0], y + kShape[2][1], x + kShape[3][0],
                     y + kShape[3][1]);
        path.CloseSubpath();
        if (!g->paintPath(path, &fill, &stroke).ok()) return false;
    }
    return g->end();
}

// The page file of mutool create, made once.
std::string MutoolPage() {
    const std::filesystem::path file =
        std::filesystem::path(CVRN_BENCH_DATA_DIR) / "capicontent" / "page.txt";
    if (std::filesystem::exists(file)) return file.string();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file);
    out << "%%MediaBox 0 0 612 792\n0.5 g 0.2 G 1.5 w\n";
    for (int i = 0; i < kPaths; ++i) {
        const double x = X(i), y = Y(i);
        out << x << ' ' << y << " m " << x + kShape[0][0] << ' ' << y + kShape[0][1] << " l";
        for (int point = 1; point < 4; ++point)
            out << ' ' << x + kShape[point][0] << ' ' << y + kShape[point][1];
        out << " c b\n";
    }
    return out ? file.string() : std::string();
}

void CApiContentPaths(benchmark::State& state, const char* contender) {
    const std::string which = contender;
    if (which == "mutool_create") {
        const std::string page = MutoolPage();
        if (page.empty()) return state.SkipWithError("the page file could not be written");
        const std::filesystem::path output = std::filesystem::path(page).parent_path() / "mutool.pdf";
        PDF::Bench::TimeProcess(state,
                                {"/usr/bin/mutool", "create", "-O", "compress", "-o", output.string(), page});
        state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(output));
        return;
    }
    double bytes = 0;
    for (auto _ : state) {
        Page page;
        if (!(which == "c_interface" ? PaintThroughInterface(page) : PaintThroughHelper(page)))
            return state.SkipWithError("a path was not painted");
        bytes = page.Finish();
        if (bytes == 0) return state.SkipWithError("the document was not written");
    }
    state.counters["bytes"] = bytes;
}

BENCHMARK_CAPTURE(CApiContentPaths, c_interface, "c_interface")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CApiContentPaths, content_generator, "content_generator")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CApiContentPaths, mutool_create, "mutool_create")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
