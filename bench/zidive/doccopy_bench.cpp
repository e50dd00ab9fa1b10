// Whole documents copied: the LaTeX3 sources (source3.pdf, Debian package
// texlive-latex-base-doc) copied page by page by the format-neutral copier,
// which reads every page's content and resources and writes them anew,
// beside qpdf copying the same pages object by object, each in a process of
// its own, in the same run. The counter Output_MB is the size of what each
// wrote.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "benchprocess.h"

namespace PDF::Bench {
namespace {

constexpr const char* kSource3 = "/usr/share/doc/texlive-doc/latex/l3kernel/source3.pdf";

void CopyDocument(benchmark::State& state, const std::string& contender) {
    if (!std::filesystem::exists(kSource3)) return state.SkipWithError("needs texlive-latex-base-doc");
    std::filesystem::create_directories(CVRN_BENCH_DATA_DIR);
    const std::string output =
        (std::filesystem::path(CVRN_BENCH_DATA_DIR) / ("source3-" + contender + ".pdf")).string();
    if (contender == "library")
        TimeProcess(state, {CVRN_BENCH_DOC_COPY, kSource3, output});
    else
        TimeProcess(state, {"qpdf", "--empty", "--pages", kSource3, "--", output});
    state.counters["Output_MB"] = static_cast<double>(std::filesystem::file_size(output)) / (1 << 20);
}

BENCHMARK_CAPTURE(CopyDocument, source3_doc_copier, std::string("library"))->Apply(FiveRuns);
BENCHMARK_CAPTURE(CopyDocument, source3_qpdf_pages, std::string("qpdf"))->Apply(FiveRuns);

}  // namespace
}  // namespace PDF::Bench
