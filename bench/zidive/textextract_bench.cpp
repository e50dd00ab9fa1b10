// Words with positions for every page of two 500-page files: one pdflatex
// makes of generated paragraphs (Computer Modern Type 1, ligatures, kerns)
// and LibreOffice's writer fixture repeated to 500 pages by qpdf. The
// library (textextract/zidive_textwords.cpp), `mutool draw -F stext` and
// `pdftotext -bbox-layout` each read the file in a process of their own in
// the same run. The whole-page cases read every text run of the writer file
// with a form painted on each page (qpdf's overlay of the writer page, which
// it turns into a form XObject) through the content extractor
// (textextract/zidive_textwords.cpp --forms), beside `mutool draw -F stext`.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "benchprocess.h"
#include "latex500.h"

namespace PDF::Bench {
namespace {

namespace fs = std::filesystem;

constexpr int kPages = kLatexPages;

fs::path Data() {
    const fs::path folder = fs::path(CVRN_BENCH_DATA_DIR) / "textextract";
    fs::create_directories(folder);
    return folder;
}

fs::path WriterFile() {
    const fs::path pdf = Data() / "writer500.pdf";
    if (fs::exists(pdf)) return pdf;
    std::string command = "qpdf --empty --pages";
    for (int i = 0; i < kPages; ++i) command += " '" + std::string(CVRN_BENCH_WRITER_PDF) + "'";
    command += " -- '" + pdf.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return pdf;
}

fs::path WriterFormsFile() {
    const fs::path pdf = Data() / "writer500-forms.pdf";
    if (fs::exists(pdf)) return pdf;
    const fs::path pages = WriterFile();
    if (pages.empty()) return {};
    const std::string command = "qpdf '" + pages.string() + "' --overlay '" + CVRN_BENCH_WRITER_PDF +
                                "' --repeat=1 -- '" + pdf.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return pdf;
}

void PageRuns(benchmark::State& state, const std::string& reader) {
    const fs::path pdf = WriterFormsFile();
    if (pdf.empty()) return state.SkipWithError("needs qpdf");
    if (reader == "library") return TimeProcess(state, {CVRN_BENCH_TEXTWORDS, "--forms", pdf.string()});
    TimeProcess(state, {"mutool", "draw", "-q", "-F", "stext", "-o", "/dev/null", pdf.string()});
}

BENCHMARK_CAPTURE(PageRuns, writer_forms_library, "library")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PageRuns, writer_forms_mutool, "mutool")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void Words(benchmark::State& state, const std::string& reader, fs::path (*file)()) {
    const fs::path pdf = file();
    if (pdf.empty()) return state.SkipWithError("needs pdflatex and qpdf");
    if (reader == "library") return TimeProcess(state, {CVRN_BENCH_TEXTWORDS, pdf.string()});
    if (reader == "mutool")
        return TimeProcess(state, {"mutool", "draw", "-q", "-F", "stext", "-o", "/dev/null", pdf.string()});
    TimeProcess(state, {"pdftotext", "-bbox-layout", pdf.string(), "/dev/null"});
}

#define CVRN_TEXT_BENCH(name, reader, file)      \
    BENCHMARK_CAPTURE(Words, name, reader, file) \
        ->UseManualTime()                        \
        ->Iterations(3)                          \
        ->Unit(benchmark::kMillisecond)

CVRN_TEXT_BENCH(latex_library, "library", LatexFile);
CVRN_TEXT_BENCH(latex_mutool, "mutool", LatexFile);
CVRN_TEXT_BENCH(latex_pdftotext, "pdftotext", LatexFile);
CVRN_TEXT_BENCH(writer_library, "library", WriterFile);
CVRN_TEXT_BENCH(writer_mutool, "mutool", WriterFile);
CVRN_TEXT_BENCH(writer_pdftotext, "pdftotext", WriterFile);

}  // namespace
}  // namespace PDF::Bench
