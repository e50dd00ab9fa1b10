// The whole process of a C host that copies a small file's pages, beside
// `qpdf --empty --pages IN -- OUT` in the same run: each iteration runs the
// host and qpdf once each, one after the other, and takes their processor
// time (user and kernel, to the microsecond). Reported are the medians of
// both (Host_ms, Qpdf_ms) and their quotient (Ratio, the host's time over
// qpdf's; below 1 the host is faster):
// - PageCopyHost/copy: capi_copy with the default options, the page list
//   copied and appended;
// - PageCopyHost/initialize: cvrn_start, a host that only starts the library,
//   which is what every host pays before its first call.
// Files (argument file): the small files of the file tests, 10-16 kB each.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array kFiles = {"cairo.pdf", "latex.pdf", "objstm.pdf", "qdf.pdf"};

void PageCopyHost(benchmark::State& state, std::vector<std::string> host) {
    const std::string input = (fs::path(CVRN_BENCH_PDF_FILES) / kFiles[state.range(0)]).string();
    const std::string output = (fs::path(CVRN_BENCH_DATA_DIR) / "pagecopy-host.pdf").string();
    fs::create_directories(CVRN_BENCH_DATA_DIR);
    const std::vector<std::string> qpdf = {"/usr/bin/qpdf", "--empty", "--pages", input, "--", output};
    for (std::string& word : host) {
        if (word == "IN") word = input;
        if (word == "OUT") word = output;
    }
    double hostMedian = 0, qpdfMedian = 0;
    if (!PDF::Bench::MedianSecondsSideBySide(state, host, qpdf, hostMedian, qpdfMedian)) return;
    state.counters["Host_ms"] = hostMedian * 1e3;
    state.counters["Qpdf_ms"] = qpdfMedian * 1e3;
    state.counters["Ratio"] = qpdfMedian > 0 ? hostMedian / qpdfMedian : 0;
}

void Files(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("file")->DenseRange(0, static_cast<int>(kFiles.size()) - 1);
    benchmark->UseManualTime()->Iterations(101)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(PageCopyHost, copy, {CVRN_BENCH_CAPI_COPY, "default", "OUT", "IN"})->Apply(Files);
BENCHMARK_CAPTURE(PageCopyHost, initialize, {CVRN_BENCH_START_HOST})->Apply(Files);

}  // namespace
