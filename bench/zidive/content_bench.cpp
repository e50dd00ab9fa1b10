// Content parsing: every page of a real document (source3.pdf of
// texlive-latex-base-doc, 1,611 pages, 1.3 million operators) parsed operator by
// operator, each contender in a process of its own that also opens the file:
// the library's zidive_content and qpdf_content on qpdf's library
// (QPDFObjectHandle::parseContentStream through the page helper). Run with
// --benchmark_enable_random_interleaving and read the medians.
//
// Content parsing with fonts: every page of the manuals of
// texlive-latex-base-doc (the PDF files of its latex/base folder), the
// library's parser resolving each font Tf selects, beside pikepdf's
// parse_content_stream (pikepdf_parse.py), each in a process of its own.
//
// Text fragments: every run that Tj and TJ show in the same document
// decoded into glyphs placed on their pages (zidive_textfragments), beside
// mutool draw -F stext, which places the characters of every page of it.
//
// Content writing: the same operators, read first, written again by the
// content generator (zidive_contentwrite) and by pikepdf.unparse_content_stream
// (pikepdf_unparse.py); each contender times its writing alone, which is the
// manual time here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

constexpr const char* kSource = "/usr/share/doc/texlive-doc/latex/l3kernel/source3.pdf";

void ContentParse(benchmark::State& state, std::vector<std::string> command) {
    if (!std::filesystem::exists(kSource)) return state.SkipWithError("source3.pdf is not installed");
    command.push_back(kSource);
    PDF::Bench::TimeProcess(state, command);
}

void Runs(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly()->Unit(
        benchmark::kMillisecond);
}

using TCommand = std::vector<std::string>;

constexpr const char* kManuals = "/usr/share/doc/texlive-doc/latex/base";

void ManualsParse(benchmark::State& state, std::vector<std::string> command) {
    std::vector<std::string> manuals;
    if (std::filesystem::is_directory(kManuals)) {
        for (const auto& entry : std::filesystem::directory_iterator(kManuals))
            if (entry.path().extension() == ".pdf") manuals.push_back(entry.path().string());
    }
    if (manuals.empty()) return state.SkipWithError("texlive-latex-base-doc is not installed");
    std::sort(manuals.begin(), manuals.end());
    command.insert(command.end(), manuals.begin(), manuals.end());
    state.counters["files"] = static_cast<double>(manuals.size());
    PDF::Bench::TimeProcess(state, command);
}

// Runs command with FILE; its report "seconds operators bytes" gives the
// iteration's time and the counters.
void ContentWrite(benchmark::State& state, std::vector<std::string> command) {
    if (!std::filesystem::exists(kSource)) return state.SkipWithError("source3.pdf is not installed");
    std::string line;
    for (const std::string& word : command) line += "'" + word + "' ";
    line += kSource;
    double operators = 0, bytes = 0;
    for (auto _ : state) {
        FILE* pipe = popen(line.c_str(), "r");
        double seconds = -1;
        if (pipe == nullptr || std::fscanf(pipe, "%lf %lf %lf", &seconds, &operators, &bytes) != 3)
            seconds = -1;
        if (pipe != nullptr && pclose(pipe) != 0) seconds = -1;
        if (seconds < 0) return state.SkipWithError((command[0] + " failed").c_str());
        state.SetIterationTime(seconds);
    }
    state.counters["operators"] = operators;
    state.counters["bytes"] = bytes;
}

BENCHMARK_CAPTURE(ContentParse, library, TCommand{CVRN_BENCH_CONTENT})->Apply(Runs);
BENCHMARK_CAPTURE(ManualsParse, library, TCommand{CVRN_BENCH_CONTENT})->Apply(Runs);
BENCHMARK_CAPTURE(ManualsParse, pikepdf, TCommand{"/usr/bin/python3", CVRN_BENCH_PIKEPDF_PARSE})->Apply(Runs);
BENCHMARK_CAPTURE(ContentParse, fragments_library, TCommand{CVRN_BENCH_TEXT_FRAGMENTS})->Apply(Runs);
BENCHMARK_CAPTURE(ContentParse, fragments_mutool,
                  TCommand{"/usr/bin/mutool", "draw", "-q", "-F", "stext", "-o", "/dev/null"})
    ->Apply(Runs);
BENCHMARK_CAPTURE(ContentWrite, library, TCommand{CVRN_BENCH_CONTENT_WRITE})->Apply(Runs);
BENCHMARK_CAPTURE(ContentWrite, pikepdf, TCommand{"/usr/bin/python3", CVRN_BENCH_PIKEPDF_UNPARSE})
    ->Apply(Runs);
#ifdef CVRN_BENCH_QPDF_CONTENT
BENCHMARK_CAPTURE(ContentParse, qpdf, TCommand{CVRN_BENCH_QPDF_CONTENT})->Apply(Runs);
#endif

}  // namespace
