// Reading the large PDF file (c_api_bench.h) from start to end in reads of 8 KB:
// - CApiStreamRead/duplicate: through a path stream descriptor, the stream
//   adapter over it and one duplicate of the adapter, as a file layer reading
//   a host's stream does;
// - CApiStreamRead/file_stream: through the library's own file stream.
// Both run in the same process on the same file, so the page cache serves
// them alike.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "c_api_bench.h"
#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "radeze/bsefilestream.h"

namespace {

constexpr unsigned long kReadSize = 8192;

// Reads stream to its end; the bytes read.
long long ReadToEnd(ZAZ::IBasicStream<unsigned char>& stream) {
    std::vector<unsigned char> buffer(kReadSize);
    long long total = 0;
    for (long read; (read = stream.Read2(buffer.data(), kReadSize)) > 0;) total += read;
    return total;
}

void CApiStreamRead(benchmark::State& state, bool throughDescriptor) {
    const std::string path = CApi::Bench::LargeFile();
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
