// A large PDF (largefile.h's large.pdf, 310 MB) served by the loopback test
// server (tests/data/http/range_server.py), once in one run:
// - HttpRangeOpenPages: a connection's GET with a file cache and 64 KB
//   blocks gives a range stream; the document is opened from it and its pages
//   counted. Counter Fetched_MB: what the range requests brought.
// - HttpRangeCurlWhole: `curl -s -o /dev/null` of the whole file from the
//   same server, the peer that downloads before anything can be read.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "benchprocess.h"
#include "largefile.h"
#include "peerprocess.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsehttpconnection.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfstring.h"

namespace {

namespace fs = std::filesystem;

constexpr long long kBlockSize = 65536;

// The server of the large file's folder, started once; its address of the
// file, empty when it cannot start.
std::string LargeFileUrl() {
    static std::unique_ptr<ZAZ::Testing::CPeer> s_server;
    static const std::string s_url = []() -> std::string {
        const std::string path = PDF::Bench::LargeFile(false);
        if (path.empty()) return {};
        const fs::path folder = fs::path(path).parent_path();
        s_server = std::make_unique<ZAZ::Testing::CPeer>(std::vector<std::string>{
            "python3", CVRN_BENCH_RANGE_SERVER, folder.string(), (folder / "range-server.log").string()});
        const int port = std::atoi(s_server->ReadLine().c_str());
        if (port <= 0) return {};
        return "http://127.0.0.1:" + std::to_string(port) + "/files/large.pdf";
    }();
    return s_url;
}

void HttpRangeOpenPages(benchmark::State& state) {
    const std::string url = LargeFileUrl();
    if (url.empty()) return state.SkipWithError("the server of the large file could not start");
    const std::string cache = (fs::path(CVRN_BENCH_DATA_DIR) / "range-cache.bin").string();
    long long fetched = 0;
    for (auto _ : state) {
        ZAZ::CHttpPersistentConnection connection(nullptr, 20);
        const ZAZ::CObjectPtr<ZAZ::IByteStream> stream = connection.GET(
            ZAZ::CUri(url.c_str()), nullptr,
            new ZAZ::CFileStream(cache.c_str(), ZAZ::CFileStream::eWrite, nullptr), kBlockSize);
        if (!stream) return state.SkipWithError("GET failed");
        PDF::CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        if (!document.Open(stream, PDF::CTextString(), false)) return state.SkipWithError("open failed");
        benchmark::DoNotOptimize(document.GetPageCount());
        const auto* ranged = dynamic_cast<const ZAZ::CHttpRangeRequestStream*>(stream.Get());
        fetched = ranged ? ranged->GetLoadedBlockCount() * kBlockSize : stream->GetLength();
    }
    state.counters["Fetched_MB"] = static_cast<double>(fetched) / 1e6;
}

void HttpRangeCurlWhole(benchmark::State& state) {
    const std::string url = LargeFileUrl();
    if (url.empty()) return state.SkipWithError("the server of the large file could not start");
    PDF::Bench::TimeProcess(state, {"curl", "-s", "-o", "/dev/null", url});
    state.counters["Fetched_MB"] = static_cast<double>(fs::file_size(PDF::Bench::LargeFile(false))) / 1e6;
}

BENCHMARK(HttpRangeOpenPages)->Unit(benchmark::kMillisecond);
BENCHMARK(HttpRangeCurlWhole)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
