// The document's form cache asked for one form XObject under 10^4 and 10^5
// different fill colours, as a page that paints one form under ever new
// colours asks for it before the form's content has been read: each colour
// makes an adapter of its own; asked again under each, the form finds the
// one made for it. The time per lookup (per_lookup) must stay about the same
// for both counts; a walk over the adapters made so far would make it grow
// with the count.
#include <benchmark/benchmark.h>

#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdoc.h"
#include "zidive/pdfdoc/pdfdocform.h"

namespace PDFDOC {
namespace {

// Asks for the form under each of colors fill colours: the first round
// makes an adapter for each, a second round finds each again.
void AskUnderEveryColor(CDocument& document, const PDF::CObjectPtr& form, CGraphicsState& paint, int colors) {
    for (int i = 0; i < colors; ++i) {
        paint.SetFillColor(nullptr)->m_components[0] = static_cast<double>(i) / colors;
        benchmark::DoNotOptimize(document.CreateForm(form, &document, nullptr, paint, false, nullptr));
    }
}

// state.range(1): 0 times the round that makes the adapters, 1 the round
// that finds them.
void BM_CreateFormUnderManyFillColors(benchmark::State& state) {
    const int colors = static_cast<int>(state.range(0));
    const bool finding = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        ZAZ::CObjectPtr<PDF::IByteStream> output = new ZAZ::CMemoryStream();
        ZAZ::CObjectPtr<CDocument> document = CDocument::Create(output, nullptr);
        const PDF::CObjectPtr form = document->GetFile()->CreateObject(0, 0, PDF::kNoObjectStream);
        form->SetValueObject(PDF::CObjectPtr(new PDF::CDictionaryObject()));
        CGraphicsState paint(document.Get());
        if (finding) AskUnderEveryColor(*document, form, paint, colors);
        state.ResumeTiming();
        AskUnderEveryColor(*document, form, paint, colors);
        // The adapters go with the document, outside the time.
        state.PauseTiming();
        document = nullptr;
        state.ResumeTiming();
    }
    state.counters["per_lookup"] = benchmark::Counter(
        colors, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateFormUnderManyFillColors)
    ->ArgNames({"colors", "found"})
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace PDFDOC
