// New content through the assembly layer against mutool create: 1,000 pages,
// each with twelve lines of text in DejaVu Sans (embedded) and thirty
// filled, stroked and curved paths, written as one PDF file. The library
// works in this process into memory; mutool create reads one page file per
// page, written once into the benchmark folder, and writes the file there.
// The counter bytes is the size of the file written.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchprocess.h"
#include "gtl/gtlcontentgenerator.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/gtl/gtlcopier.h"
#include "zidive/gtl/gtltext.h"

namespace PDF::Bench {
namespace {

constexpr int kPages = 1000;
constexpr int kLines = 12;
// Twenty squares 28 units apart start at x = 20, so the last spans 552 to 572 and stays on the
// 612-unit page.
constexpr int kSquares = 20;
constexpr int kCurves = 10;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// MutoolPages spells this text out again in its own literal; change both together or the two
// contenders no longer write the same lines.
constexpr const char16_t kLine[] = u"The quick brown fox jumps over the lazy dog 0123456789";

// A file that cannot be opened yields an empty string, which is how GtlContentPages notices a
// missing font.
std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The paint is made against the given output, and each benchmark iteration has an output of its
// own. Gray is a single component, from 0 for black to 1 for white.
DOC::CFillParams Fill(GTL::COutputDocument& output, double gray) {
    DOC::CFillParams fill;
    DOC::CColor color;
    color.m_count = 1;
    color.m_components[0] = gray;
    GTL::CPaint paint;
    paint.SetDeviceColor(&output, color, 1);
    fill.m_paint = paint;
    return fill;
}

// Coordinates, grays and line width must match the operators MutoolPages writes, since the
// comparison rests on both sides drawing the same page.
void DrawPage(GTL::COutputDocument& output, GTL::CContentGenerator& g, CFont* font, int page) {
    g.SetFillParams(Fill(output, 0.5));
    for (int i = 0; i < kSquares; ++i) {
        // The bottom edge runs from 40 to 46 with the page number, so neighbouring pages differ in
        // content: page 8 draws at 41.
        g.Rectangle(20 + 28 * i, 40 + page % 7, 20, 20);
        g.FillPath();
    }
    GTL::CStrokeParams stroke;
    stroke.m_paint = Fill(output, 0.2).m_paint;
    stroke.m_shape.m_dLineWidth = 1.5;
    g.SetStrokeParams(stroke);
    for (int i = 0; i < kCurves; ++i) {
        g.Move(20 + 50 * i, 100);
        // Two control points, then the end point: the first curve leaves (20, 100), bends by (40,
        // 160) and (50, 60), and ends at (60, 120).
        g.Curve(40 + 50 * i, 160, 50 + 50 * i, 60, 60 + 50 * i, 120);
        g.StrokePath();
    }
    const ZAZ::CObjectPtr<GTL::CText> text(new GTL::CText());
    const ZAZ::CPoint start(40, 700);
    GTL::CTextGenerator lines(text, font, 10, &start);
    // Only a pointer is passed, so the literal's terminating zero has to mark the end of the text.
    for (int i = 0; i < kLines; ++i) lines.ShowLine(reinterpret_cast<const unsigned short*>(kLine));
    g.PaintText(*text, false);
}

void GtlContentPages(benchmark::State& state) {
    // Read before the loop, so disk access stays out of the timing, while creating the font from
    // these bytes is timed in each iteration.
    const std::string fontBytes = ReadFile(kFont);
    if (fontBytes.empty()) return state.SkipWithError("fonts-dejavu-core is not installed");
    double bytes = 0;
    for (auto _ : state) {
        // Declared before the output so that it is destroyed after it.
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> written(new ZAZ::CMemoryStream());
        ZAZ::CObjectPtr<GTL::COutputDocument> output(
            new GTL::COutputDocument(new ZAZ::CErrorContextPlug(nullptr), false));
        if (!output->PDF::CDocument::Create(written.Get(), {}, {}, -1, 128, nullptr, nullptr, {}, false))
            return state.SkipWithError("no output");
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> fontStream(
            new ZAZ::CMemoryStream(fontBytes.data(), static_cast<unsigned long>(fontBytes.size())));
        CFont* font = output->CreateFont(fontStream.Get(), nullptr, true);
        for (int page = 0; page < kPages; ++page) {
            const ZAZ::CObjectPtr<GTL::CPage> created = output->CreatePage(CRect(0, 0, 612, 792));
            const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
            {
                // The inner block releases the generator, its stream already ended, before the
                // page is appended.
                const ZAZ::CObjectPtr<GTL::CContentGenerator> generator(
                    new GTL::CContentGenerator(created, stream.Get(), false));
                DrawPage(*output, *generator, font, page);
                generator->EndStream();
            }
            output->AppendPage(*created);
        }
        if (!output->Close()) return state.SkipWithError("the output could not be closed");
        // Taken after Close, because a PDF file's closing parts are written last; the counter
        // keeps the final iteration's size.
        bytes = static_cast<double>(written->GetLength());
    }
    state.counters["bytes"] = bytes;
}

// The same operators as page files of mutool create, made once.
std::vector<std::string> MutoolPages(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (int page = 0; page < kPages; ++page) {
        const std::filesystem::path file = folder / ("page" + std::to_string(page) + ".txt");
        files.push_back(file.string());
        // Page files from an earlier run are kept as they are, so a change to the drawing or its
        // constants takes effect only once the folder is emptied.
        if (std::filesystem::exists(file)) continue;
        std::ofstream out(file);
        out << "%%MediaBox 0 0 612 792\n%%Font F1 " << kFont << "\n0.5 g\n";
        for (int i = 0; i < kSquares; ++i) out << 20 + 28 * i << " " << 40 + page % 7 << " 20 20 re f\n";
        out << "0.2 G 1.5 w\n";
        for (int i = 0; i < kCurves; ++i)
            out << 20 + 50 * i << " 100 m " << 40 + 50 * i << " 160 " << 50 + 50 * i << " 60 " << 60 + 50 * i
                << " 120 c S\n";
        // The leading of 12 makes each T* step down 12 units, placing the lines at 700, 688 and so
        // on to 568.
        out << "BT /F1 10 Tf 12 TL 40 700 Td\n";
        for (int i = 0; i < kLines; ++i)
            out << "(The quick brown fox jumps over the lazy dog 0123456789) Tj T*\n";
        out << "ET\n";
    }
    return files;
}

void MutoolCreatePages(benchmark::State& state) {
    if (!std::filesystem::exists(kFont)) return state.SkipWithError("fonts-dejavu-core is not installed");
    const std::filesystem::path folder = std::filesystem::path(CVRN_BENCH_DATA_DIR) / "gtlcontent";
    const std::filesystem::path output = folder / "mutool.pdf";
    std::vector<std::string> command = {"/usr/bin/mutool", "create", "-O", "compress", "-o", output.string()};
    // The page files are written here, before TimeProcess starts, and so are not timed.
    for (const std::string& page : MutoolPages(folder)) command.push_back(page);
    TimeProcess(state, command);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(output));
}

BENCHMARK(GtlContentPages)->Unit(benchmark::kMillisecond)->Iterations(3);
// Manual time is needed because the work happens in a child process, which this process's own CPU
// time would not show.
BENCHMARK(MutoolCreatePages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace PDF::Bench
