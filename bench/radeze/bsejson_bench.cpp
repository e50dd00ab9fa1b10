// JSON read and written again: 50 MB of generated text from a file, read by
// the library into a tree and written in its layout to /dev/null, beside
// jq -c . doing the same job as a process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "radeze/bsefilestream.h"
#include "radeze/bsejson.h"
#include "radeze/bsetextstream.h"

namespace {

using namespace ZAZ;

constexpr std::size_t kTextBytes = 50u << 20;

// Records of names, texts with escapes and non-ASCII letters, numbers and
// small nested lists, written once per process.
const std::string& TextPath() {
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "cvrn-json-bench.json").string();
        std::ofstream out(file, std::ios::binary);
        out << "[";
        std::size_t written = 1;
        for (unsigned n = 0; written < kTextBytes; ++n) {
            std::string record = n == 0 ? "" : ",";
            record += "{\"id\":" + std::to_string(n) + ",\"name\":\"caf\xC3\xA9 \\\"" +
                      std::to_string(n * 7) + "\\\"\",\"score\":" + std::to_string(n * 0.37) +
                      ",\"tags\":[\"a\",\"b\",true,null]," + "\"where\":{\"x\":-" + std::to_string(n % 1000) +
                      ".5,\"y\":1e-3}}";
            out << record;
            written += record.size();
        }
        out << "]";
        return file;
    }();
    return path;
}

void BM_JsonReadWrite(benchmark::State& state) {
    const std::string& path = TextPath();
    for (auto _ : state) {
        const CObjectPtr<CFileStream> file(new CFileStream(path.c_str(), CFileStream::eRead, nullptr));
        const CObjectPtr<CTextInputStream> reader(new CTextInputStream(file, CTextStream::eUTF8));
        const JSON::CValue tree = JSON::CValue::Read(reader);
        const CObjectPtr<CFileStream> sink(new CFileStream("/dev/null", CFileStream::eWrite, nullptr));
        const CObjectPtr<CTextOutputStream> writer(
            new CTextOutputStream(sink, CTextStream::eUTF8, false, CTextStream::eLF));
        tree.Write(writer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_JsonReadWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_JsonReadWrite_Jq(benchmark::State& state) {
    const std::string command = "jq -c . '" + TextPath() + "' > /dev/null";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) return state.SkipWithError("jq failed");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_JsonReadWrite_Jq)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
