// A whole PDF file copied into a new one, each contender in a process of its
// own, timed with its peak resident memory (counter PeakRSS_MB) and the size
// of what it wrote (Output_MB):
// - Copy/library: zidive_copy, the whole-document copier's SaveAs;
// - Copy/queued: zidive_queued_copy, the same SaveAs over the queued object
//   copier, and Copy/queued_context over the context-driven one;
// - Copy/qpdf_rewrite: `qpdf IN OUT`, the peer of the whole-document copy;
// - Copy/splitmerge: zidive_merge, the split/merge copier's page-range copy
//   with the first host's word (0xA00);
// - Copy/assembly: zidive_assemble, the same copy through the output
//   document of the assembly layer, which appends each page;
// - Copy/capi: capi_copy, the same copy through the C interface's page
//   lists, which add the pages to the page tree;
// - Copy/qpdf: `qpdf --empty --pages IN 1-z -- OUT`;
// - Copy/mutool: `mutool merge -o OUT IN`.
// The first host of the C interface beside the peers doing its job:
// - Copy/firsthost_capi: c_api_first_host, which copies every page and appends a
//   page of text in an installed font, a JPEG and an RGBA PNG;
// - Copy/firsthost_peers: peer_first_host.sh, `qpdf --empty --pages IN 1-z --`,
//   `mutool create` of the new page and a qpdf merge of the two.
// Files (argument file): 0, the large file of the file benchmarks
// (make_large_pdf.py, 12,000 pages and 310 MB, made on first use in the build
// folder); 1, the largest manual of texlive-latex-base-doc. Each runs three
// times; run with --benchmark_enable_random_interleaving to interleave the
// contenders, and read the medians.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

namespace fs = std::filesystem;

fs::path DataFile(const char* name) {
    return fs::path(CVRN_BENCH_DATA_DIR) / name;
}

std::string LargeFile() {
    static const bool made = [] {
        if (fs::exists(DataFile("large.pdf"))) return true;
        PDF::Bench::TRun run;
        return PDF::Bench::RunOnce(
            {"/usr/bin/python3", CVRN_BENCH_MAKE_LARGE_PDF, CVRN_BENCH_SOURCE_PDF, CVRN_BENCH_DATA_DIR}, run);
    }();
    return made ? DataFile("large.pdf").string() : std::string();
}

// The largest PDF file the package installs; empty without it.
std::string LargestManual() {
    const fs::path folder = "/usr/share/doc/texlive-doc/latex";
    std::string largest;
    std::uintmax_t size = 0;
    if (!fs::exists(folder)) return largest;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".pdf" || !entry.is_regular_file()) continue;
        if (entry.file_size() > size) {
            size = entry.file_size();
            largest = entry.path().string();
        }
    }
    return largest;
}

// The images of the first host's new page: the JPEG of the tests and an
// RGBA PNG made on first use.
std::string HostPng() {
    static const bool made = [] {
        if (fs::exists(DataFile("rgba.png"))) return true;
        fs::create_directories(CVRN_BENCH_DATA_DIR);
        PDF::Bench::TRun run;
        return PDF::Bench::RunOnce(
            {"/usr/bin/python3", CVRN_BENCH_MAKE_RGBA_PNG, DataFile("rgba.png").string()}, run);
    }();
    return made ? DataFile("rgba.png").string() : std::string();
}

void Copy(benchmark::State& state, std::vector<std::string> command) {
    fs::create_directories(CVRN_BENCH_DATA_DIR);
    const std::string input = state.range(0) == 0 ? LargeFile() : LargestManual();
    if (input.empty()) return state.SkipWithError("no input file");
    const fs::path output = DataFile("copied.pdf");
    for (std::string& word : command) {
        if (word == "IN") word = input;
        if (word == "OUT") word = output.string();
        if (word == "PNG") word = HostPng();
    }
    PDF::Bench::TimeProcess(state, command);
    std::error_code error;
    state.counters["Output_MB"] = static_cast<double>(fs::file_size(output, error)) / (1024.0 * 1024.0);
    state.counters["Input_MB"] = static_cast<double>(fs::file_size(input, error)) / (1024.0 * 1024.0);
}

void Runs(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("file")->Arg(0)->Arg(1);
    benchmark->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly()->Unit(
        benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(Copy, library, {CVRN_BENCH_COPY, "IN", "OUT"})->Apply(Runs);
BENCHMARK_CAPTURE(Copy, queued, {CVRN_BENCH_QUEUED_COPY, "queued", "IN", "OUT"})->Apply(Runs);
BENCHMARK_CAPTURE(Copy, queued_context, {CVRN_BENCH_QUEUED_COPY, "context", "IN", "OUT"})->Apply(Runs);
BENCHMARK_CAPTURE(Copy, qpdf_rewrite, {"/usr/bin/qpdf", "IN", "OUT"})->Apply(Runs);
BENCHMARK_CAPTURE(Copy, splitmerge, {CVRN_BENCH_MERGE, "OUT", "IN"})->Apply(Runs);
BENCHMARK_CAPTURE(Copy, assembly, {CVRN_BENCH_ASSEMBLE, "OUT", "IN"})->Apply(Runs);
BENCHMARK_CAPTURE(Copy, capi, {CVRN_BENCH_CAPI_COPY, "OUT", "IN"})->Apply(Runs);
BENCHMARK_CAPTURE(Copy, qpdf, {"/usr/bin/qpdf", "--empty", "--pages", "IN", "1-z", "--", "OUT"})->Apply(Runs);
BENCHMARK_CAPTURE(Copy, mutool, {"/usr/bin/mutool", "merge", "-o", "OUT", "IN"})->Apply(Runs);

BENCHMARK_CAPTURE(Copy, firsthost_capi, {CVRN_BENCH_FIRST_HOST, "IN", "OUT", CVRN_BENCH_JPEG, "PNG"})
    ->Apply(Runs);
BENCHMARK_CAPTURE(Copy, firsthost_peers,
                  {"/bin/sh", CVRN_BENCH_PEER_FIRST_HOST, "IN", "OUT", CVRN_BENCH_JPEG, "PNG"})
    ->Apply(Runs);

}  // namespace
