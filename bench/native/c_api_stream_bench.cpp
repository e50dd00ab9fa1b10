// Reading a large PDF file (made by make_large_pdf.py into the build folder on
// first use) from start to end in reads of 8 KB:
// - CApiStreamRead/duplicate: through a path stream descriptor, the stream
//   adapter over it and one duplicate of the adapter, as a file layer reading
//   a host's stream does;
// - CApiStreamRead/file_stream: through the library's own file stream.
// Both run in the same process on the same file, so the page cache serves
// them alike.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "radeze/bsefilestream.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned long kReadSize = 8192;

// The large file, made on first use; empty when it cannot be made.
std::string LargeFile() {
    const fs::path path = fs::path(CVRN_BENCH_DATA_DIR) / "large.pdf";
    static const bool made = [&] {
        if (fs::exists(path)) return true;
        const std::string command =
            "python3 '" CVRN_BENCH_MAKE_LARGE_PDF "' '" CVRN_BENCH_SOURCE_PDF "' '" CVRN_BENCH_DATA_DIR "'";
        return std::system(command.c_str()) == 0;
    }();
    return made ? path.string() : std::string();
}

// Reads stream to its end; the bytes read.
long long ReadToEnd(ZAZ::IBasicStream<unsigned char>& stream) {
    std::vector<unsigned char> buffer(kReadSize);
    long long total = 0;
    for (long read; (read = stream.Read2(buffer.data(), kReadSize)) > 0;) total += read;
    return total;
}

void CApiStreamRead(benchmark::State& state, bool throughDescriptor) {
    const std::string path = LargeFile();
    if (path.empty()) return state.SkipWithError("the large file could not be made");
    long long bytes = 0;
    for (auto _ : state) {
        if (throughDescriptor) {
            TQlxSys_StreamDescriptor descriptor;
            if (!QlxSys_PathStreamDescriptor_CreateA(&descriptor, path.c_str(), true))
                return state.SkipWithError("the file could not be opened");
            {
                ZAZ::CObjectPtr<CCAPIStreamAdapter> adapter(new CCAPIStreamAdapter(&descriptor));
                ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> duplicate(adapter->Duplicate());
                bytes = ReadToEnd(*duplicate);
            }
            QlxSys_PathStreamDescriptor_Close(&descriptor);
        } else {
            ZAZ::CObjectPtr<ZAZ::CFileStream> file(
                new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
            bytes = ReadToEnd(*file);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

BENCHMARK_CAPTURE(CApiStreamRead, duplicate, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CApiStreamRead, file_stream, false)->Unit(benchmark::kMillisecond);

}  // namespace
