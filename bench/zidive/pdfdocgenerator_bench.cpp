// The document adapter's content generator painting 10^6 filled squares, a
// colour change every ten, through Append into a memory stream, beside
// pikepdf.unparse_content_stream writing the same operators
// (pdfdoc/pikepdf_paths.py, python3-pikepdf) in the same run. Each side
// times its writing alone: the library from the first Append to the stream
// ended, pikepdf from its operator list to its bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "pdfdoc/pdfdocgenerator.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdoc.h"
#include "zidive/pdfdoc/pdfdocpath.h"

namespace PDFDOC {
namespace {

constexpr int kPaints = 1000000;
constexpr int kColorEvery = 10;

// A content owner that only counts what it is given.
class CCountingContent : public ZAZ::CObject, public IContent {
public:
    CCountingContent() : m_resources(new PDF::CDictionaryObject()) {}
    bool OnIsValid() const override { return true; }
    PDF::CResources* GetResources(bool) override { return &m_resources; }
    PDF::CByteStreamPtr GetStream() override { return nullptr; }
    ZAZ::CTransformMatrix GetMatrix() const override { return ZAZ::CTransformMatrix(); }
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

ZAZ::CObjectPtr<CPath> Square(double x, double y) {
    ZAZ::CPath vertices;
    const double corners[][2] = {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}};
    for (int i = 0; i < 4; ++i) {
        ZAZ::CVertex vertex;
        vertex.x = corners[i][0];
        vertex.y = corners[i][1];
        vertex.type = i == 0   ? ZAZ::CVertex::eMoveTo
                      : i == 3 ? ZAZ::CVertex::eLineTo | ZAZ::CVertex::eClose
                               : ZAZ::CVertex::eLineTo;
        vertices.Add(vertex);
    }
    return new CPath(vertices);
}

void PathPaints(benchmark::State& state, bool library) {
    double bytes = 0;
    for (auto _ : state) {
        if (!library) {
            const std::string command =
                std::string("/usr/bin/python3 '") + CVRN_BENCH_PIKEPDF_PATHS + "' " + std::to_string(kPaints);
            FILE* pipe = popen(command.c_str(), "r");
            double seconds = -1, operators = 0;
            if (pipe == nullptr || std::fscanf(pipe, "%lf %lf %lf", &seconds, &operators, &bytes) != 3)
                seconds = -1;
            if (pipe != nullptr && pclose(pipe) != 0) seconds = -1;
            if (seconds < 0) return state.SkipWithError("pikepdf_paths.py failed (python3-pikepdf?)");
            state.SetIterationTime(seconds);
            continue;
        }
        ZAZ::CObjectPtr<PDF::IByteStream> output = new ZAZ::CMemoryStream();
        const ZAZ::CObjectPtr<CDocument> document = CDocument::Create(output, nullptr);
        const ZAZ::CObjectPtr<CCountingContent> content = new CCountingContent();
        DOC::CPaint paint;
        paint.m_pColorSpace = document->CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
        paint.m_color.m_count = 3;
        const auto start = std::chrono::steady_clock::now();
        {
            ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > stream =
                new ZAZ::CMemoryStream(0, CContentGenerator::kStreamBlockSize);
            const ZAZ::CObjectPtr<CContentGenerator> generator =
                new CContentGenerator(document.Get(), content.Get(), nullptr, stream.Get());
            for (int i = 0; i < kPaints; ++i) {
                if (i % kColorEvery == 0) {
                    paint.m_color.m_components[0] = (i / kColorEvery) % 2;
                    paint.m_color.m_components[1] = 0.5;
                    paint.m_color.m_components[2] = 0.25;
                }
                auto params = std::make_unique<DOC::CPaintPathParams>(Square(i % 500, i % 700).Get());
                params->m_fill.m_paint = paint;
                generator->Append(DOC::COperator(std::move(params)));
            }
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bytes = content->m_nBytes;
    }
    state.counters["bytes"] = bytes;
}

BENCHMARK_CAPTURE(PathPaints, library, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);
// pikepdf takes about a hundred times as long: one run.
BENCHMARK_CAPTURE(PathPaints, pikepdf, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace PDFDOC
