// The document adapter's content generator painting 10^6 filled squares, a
// colour change every ten, and 10^5 text fragments in text objects of
// twenty, the two fonts taking turns, through Append into a memory stream,
// beside pikepdf.unparse_content_stream writing the same operators
// (pdfdoc/pikepdf_paths.py, pdfdoc/pikepdf_text.py, python3-pikepdf) in the
// same run. Each side times its writing alone: the library from the first
// Append to the stream ended, pikepdf from its operator list to its bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "pdfdoc/pdfdocgenerator.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdoc.h"
#include "zidive/pdfdoc/pdfdocfont.h"
#include "zidive/pdfdoc/pdfdocpath.h"

namespace PDFDOC {
namespace {

// Compares writing page content through CContentGenerator with a Python script doing the same job,
// once for filled paths and once for text. On the library side a benchmark prepares the document,
// paint and fonts untimed, then passes TimeAppending a callback that appends the operators; the
// generated content ends up in a CCountingContent, which keeps only its length. On the other side
// RunPeer starts the script and takes over the time and size it prints. Both sides report through
// manual time and the bytes counter, so the sizes can be compared along with the speeds.
constexpr int kPaints = 1000000;
constexpr int kColorEvery = 10;
constexpr int kFragments = 100000;
// Must divide kFragments evenly: the text loop always fills a whole object, so a remainder would
// make the library write more fragments than the script is asked for. Here it gives 5,000 objects.
constexpr int kFragmentsPerObject = 20;

// A content owner that only counts what it is given.
class CCountingContent : public ZAZ::CObject, public IContent {
public:
    // The resources start as an empty dictionary. GetResources hands out the address of this
    // member, so the pointer is good only while the content lives.
    CCountingContent() : m_resources(new PDF::CDictionaryObject()) {}
    bool OnIsValid() const override { return true; }
    PDF::CResources* GetResources(bool) override { return &m_resources; }
    PDF::CByteStreamPtr GetStream() override { return nullptr; }
    ZAZ::CTransformMatrix GetMatrix() const override { return ZAZ::CTransformMatrix(); }
    // Only the length is kept, not the stream, so the size stays readable after the stream is
    // gone. Without this call it stays 0.
    bool SetContent(PDF::IByteStream* content) override {
        m_nBytes = static_cast<double>(content->GetLength());
        return true;
    }
    bool IsColored() const override { return true; }
    bool IsKnockout() const override { return false; }
    void SetContextDependency(CGraphicsState::TParam) override {}

    PDF::CResources m_resources;
    double m_nBytes = 0;
};

// Builds a closed square with sides of 10 from its lower left corner. Square(20, 30) runs through
// (20, 30), (30, 30), (30, 40) and (20, 40).
ZAZ::CObjectPtr<CPath> Square(double x, double y) {
    ZAZ::CPath vertices;
    const double corners[][2] = {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}};
    for (int i = 0; i < 4; ++i) {
        ZAZ::CVertex vertex;
        vertex.x = corners[i][0];
        vertex.y = corners[i][1];
        // The last corner carries the line and the close flag together, so the path needs no fifth
        // vertex back to the start.
        vertex.type = i == 0   ? ZAZ::CVertex::eMoveTo
                      : i == 3 ? ZAZ::CVertex::eLineTo | ZAZ::CVertex::eClose
                               : ZAZ::CVertex::eLineTo;
        vertices.Add(vertex);
    }
    return new CPath(vertices);
}

// The peer's seconds for count operators of script, and the bytes it
// wrote; false when it fails.
bool RunPeer(benchmark::State& state, const char* script, int count, double& bytes) {
    // The quotes keep a script path with spaces in one shell word.
    const std::string command = std::string("/usr/bin/python3 '") + script + "' " + std::to_string(count);
    FILE* pipe = popen(command.c_str(), "r");
    // A negative time marks failure throughout: no pipe, fewer than three numbers printed, or a
    // non-zero exit status. The operator count is read only to reach the byte count behind it.
    double seconds = -1, operators = 0;
    if (pipe == nullptr || std::fscanf(pipe, "%lf %lf %lf", &seconds, &operators, &bytes) != 3) seconds = -1;
    if (pipe != nullptr && pclose(pipe) != 0) seconds = -1;
    if (seconds < 0) return false;
    // The time is the one the script measured itself, so starting Python and importing its modules
    // need not count.
    state.SetIterationTime(seconds);
    return true;
}

// The seconds append takes writing into a new generator of document, from
// its first Append to the stream ended; bytes the content's length.
double TimeAppending(CDocument& document, double& bytes,
                     const std::function<void(CContentGenerator&)>& append) {
    // Declared outside the inner block so that it outlives the generator and its length can still
    // be read.
    const ZAZ::CObjectPtr<CCountingContent> content = new CCountingContent();
    const auto start = std::chrono::steady_clock::now();
    {
        // The block releases the generator and the stream at its end, before the length is read
        // and the clock stopped. Moving the read inside would take the length before the generator
        // is finished.
        ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > stream =
            new ZAZ::CMemoryStream(0, CContentGenerator::kStreamBlockSize);
        const ZAZ::CObjectPtr<CContentGenerator> generator =
            new CContentGenerator(&document, content.Get(), nullptr, stream.Get());
        append(*generator);
    }
    bytes = content->m_nBytes;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One body serves both captures; the flag chooses between the generator and the script.
void PathPaints(benchmark::State& state, bool library) {
    double bytes = 0;
    for (auto _ : state) {
        if (!library) {
            if (!RunPeer(state, CVRN_BENCH_PIKEPDF_PATHS, kPaints, bytes))
                return state.SkipWithError("pikepdf_paths.py failed (python3-pikepdf?)");
            // RunPeer has already set this iteration's time.
            continue;
        }
        // Creating the document and its colour space costs no measured time, since with manual
        // time only the value given to SetIterationTime counts.
        ZAZ::CObjectPtr<PDF::IByteStream> output = new ZAZ::CMemoryStream();
        const ZAZ::CObjectPtr<CDocument> document = CDocument::Create(output, nullptr);
        DOC::CPaint paint;
        paint.m_pColorSpace = document->CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
        paint.m_color.m_count = 3;
        state.SetIterationTime(TimeAppending(*document, bytes, [&](CContentGenerator& generator) {
            for (int i = 0; i < kPaints; ++i) {
                // Red alternates between 0 and 1 from one group to the next: paints 0 to 9 have 0,
                // 10 to 19 have 1. Neighbouring groups therefore always differ, which makes
                // 100,000 distinct colour settings in a row.
                if (i % kColorEvery == 0) {
                    paint.m_color.m_components[0] = (i / kColorEvery) % 2;
                    paint.m_color.m_components[1] = 0.5;
                    paint.m_color.m_components[2] = 0.25;
                }
                // The two remainders spread the squares over the page: paint 1234 lands at (234,
                // 534). Building the path and its parameters happens inside the callback and so is
                // timed too.
                auto params = std::make_unique<DOC::CPaintPathParams>(Square(i % 500, i % 700).Get());
                params->m_fill.m_paint = paint;
                generator.Append(DOC::COperator(std::move(params)));
            }
        }));
    }
    state.counters["bytes"] = bytes;
}

// One iteration already covers a million paints, so repetitions rather than iterations supply the
// statistics, and only the aggregates are printed.
BENCHMARK_CAPTURE(PathPaints, library, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);
// pikepdf takes about a hundred times as long: one run.
BENCHMARK_CAPTURE(PathPaints, pikepdf, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Helvetica or Times of document.
ZAZ::CObjectPtr<DOC::IFont> StandardFont(CDocument& document, bool times) {
    // The names are spelled out as zero-terminated arrays of 16-bit units, the type
    // CreateStandardFont is called with here.
    static const unsigned short kHelvetica[] = {'H', 'e', 'l', 'v', 'e', 't', 'i', 'c', 'a', 0};
    static const unsigned short kTimes[] = {'T', 'i', 'm', 'e', 's', '-', 'R', 'o', 'm', 'a', 'n', 0};
    auto* font = dynamic_cast<PDF::CSimpleFont*>(
        document.CreateStandardFont(times ? kTimes : kHelvetica, "WinAnsiEncoding"));
    // The adapter wraps the document's font as the DOC::IFont that text fragments refer to.
    return new CSimpleFont(font, &document, nullptr);
}

void TextFragments(benchmark::State& state, bool library) {
    double bytes = 0;
    for (auto _ : state) {
        if (!library) {
            if (!RunPeer(state, CVRN_BENCH_PIKEPDF_TEXT, kFragments, bytes))
                return state.SkipWithError("pikepdf_text.py failed (python3-pikepdf?)");
            continue;
        }
        ZAZ::CObjectPtr<PDF::IByteStream> output = new ZAZ::CMemoryStream();
        const ZAZ::CObjectPtr<CDocument> document = CDocument::Create(output, nullptr);
        // Both fonts are made before the timed call and stay alive through it, because the
        // fragments are given plain pointers to them.
        const ZAZ::CObjectPtr<DOC::IFont> fonts[] = {StandardFont(*document, false),
                                                     StandardFont(*document, true)};
        DOC::CPaint black;
        black.m_pColorSpace = document->CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
        black.m_color.m_count = 3;
        static const unsigned char kHello[] = "Hello,", kWorld[] = "benchmark world";
        state.SetIterationTime(TimeAppending(*document, bytes, [&](CContentGenerator& generator) {
            // Each step is one text object. Object 0 uses Helvetica, object 1, starting at
            // fragment 20, Times, and so on, so the font changes between objects but never within
            // one.
            for (int i = 0; i < kFragments; i += kFragmentsPerObject) {
                auto params = std::make_unique<DOC::CPaintTextParams>(false);
                DOC::IFont* font = fonts[(i / kFragmentsPerObject) % 2].Get();
                for (int k = 0; k < kFragmentsPerObject; ++k) {
                    auto fragment = std::make_unique<DOC::CTextFragmentParams>(font, 10);
                    // The lines go down the page 12 units apart, from y = 800 for the first to 800
                    // - 12 * 19 = 572 for the last.
                    fragment->m_textMatrix = ZAZ::CTransformMatrix(1, 0, 0, 1, 20, 800 - 12 * k);
                    fragment->m_fill.m_paint = black;
                    // The - 1 leaves out the terminating zero, so 6 bytes are added here and 15
                    // below.
                    fragment->m_text.Add(kHello, sizeof kHello - 1);
                    fragment->m_text.Add(kWorld, sizeof kWorld - 1, -250);
                    params->m_fragments.push_back(std::move(fragment));
                }
                // The operator takes ownership of the parameters and their fragments, so each
                // object needs a new set.
                generator.Append(DOC::COperator(std::move(params)));
            }
        }));
    }
    state.counters["bytes"] = bytes;
}

BENCHMARK_CAPTURE(TextFragments, library, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);
// A single run without repetitions, so this side reports one time, not a median.
BENCHMARK_CAPTURE(TextFragments, pikepdf, false)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace PDFDOC
