// Every element of the 500-page pdflatex document, with the text fragments
// of its text elements and their glyph origins, read by the library
// (elements/zidive_elements.cpp) in a process of its own, beside
// `mutool draw -F stext` and `mutool trace` of the same file in the same
// run.
#include <benchmark/benchmark.h>

#include <string>

#include "benchprocess.h"
#include "latex500.h"

namespace PDF::Bench {
namespace {

void Elements(benchmark::State& state, const std::string& reader) {
    const std::filesystem::path pdf = LatexFile();
    if (pdf.empty()) return state.SkipWithError("needs pdflatex");
    if (reader == "library") return TimeProcess(state, {CVRN_BENCH_ELEMENTS, pdf.string()});
    if (reader == "stext")
        return TimeProcess(state, {"mutool", "draw", "-q", "-F", "stext", "-o", "/dev/null", pdf.string()});
    TimeProcess(state, {"mutool", "trace", pdf.string()});
}

#define CVRN_ELEMENTS_BENCH(name, reader) \
    BENCHMARK_CAPTURE(Elements, name, reader)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond)

CVRN_ELEMENTS_BENCH(latex_library, "library");
CVRN_ELEMENTS_BENCH(latex_mutool_stext, "stext");
CVRN_ELEMENTS_BENCH(latex_mutool_trace, "trace");

}  // namespace
}  // namespace PDF::Bench
