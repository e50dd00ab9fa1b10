// The whole process of a C host that copies a small file's pages, beside a
// peer in the same run, `qpdf --empty --pages IN -- OUT` or
// `mutool merge -o OUT IN`: each iteration runs the host and the peer once
// each, one after the other, and takes their processor time (user and
// kernel, to the microsecond). Reported are the medians of both (Host_ms,
// Peer_ms) and their quotient (Ratio, the host's time over the peer's; below
// 1 the host is faster):
// - PageCopyHost/copy, copy_mutool: capi_copy with the default options, the
//   page list copied and appended;
// - PageCopyHost/initialize, initialize_mutool: cvrn_start, a host that only
//   starts the library, which is what every host pays before its first call.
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

const std::vector<std::string> kQpdf = {"/usr/bin/qpdf", "--empty", "--pages", "IN", "--", "OUT"};
const std::vector<std::string> kMutool = {"/usr/bin/mutool", "merge", "-o", "OUT", "IN"};

void PageCopyHost(benchmark::State& state, const std::vector<std::string>& host,
                  const std::vector<std::string>& peer) {
    const std::string input = (fs::path(CVRN_BENCH_PDF_FILES) / kFiles[state.range(0)]).string();
    const std::string output = (fs::path(CVRN_BENCH_DATA_DIR) / "pagecopy-host.pdf").string();
    fs::create_directories(CVRN_BENCH_DATA_DIR);
    double hostMedian = 0, peerMedian = 0;
    if (!PDF::Bench::MedianSecondsSideBySide(state, PDF::Bench::ExpandCommand(host, {input}, output),
                                             PDF::Bench::ExpandCommand(peer, {input}, output), hostMedian,
                                             peerMedian))
        return;
    state.counters["Host_ms"] = hostMedian * 1e3;
    state.counters["Peer_ms"] = peerMedian * 1e3;
    state.counters["Ratio"] = peerMedian > 0 ? hostMedian / peerMedian : 0;
}

void Files(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("file")->DenseRange(0, static_cast<int>(kFiles.size()) - 1);
    benchmark->UseManualTime()->Iterations(101)->Unit(benchmark::kMillisecond);
}

const std::vector<std::string> kCopyHost = {CVRN_BENCH_CAPI_COPY, "default", "OUT", "IN"};
const std::vector<std::string> kStartHost = {CVRN_BENCH_START_HOST};

BENCHMARK_CAPTURE(PageCopyHost, copy, kCopyHost, kQpdf)->Apply(Files);
BENCHMARK_CAPTURE(PageCopyHost, copy_mutool, kCopyHost, kMutool)->Apply(Files);
BENCHMARK_CAPTURE(PageCopyHost, initialize, kStartHost, kQpdf)->Apply(Files);
BENCHMARK_CAPTURE(PageCopyHost, initialize_mutool, kStartHost, kMutool)->Apply(Files);

}  // namespace
