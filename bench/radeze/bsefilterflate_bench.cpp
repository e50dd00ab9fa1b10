// Flate decoding and encoding through the filters, against zlib called
// directly with the same buffer sizes and settings: the filters should add
// next to nothing to zlib's own cost.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "radeze/bsefilterflate.h"
#include "radeze/bsememorystream.h"

namespace {

using ZAZ::CFlateDecodeFilter;
using ZAZ::CFlateEncodeFilter;
using ZAZ::CMemoryStream;
using ZAZ::CObjectPtr;

// Two pairs of benchmarks push the same 4 MiB through a filter and through bare zlib, once
// decoding and once encoding. Plain builds the text and Compressed derives the decoder input from
// it; both keep their result for the whole process. Every row counts uncompressed bytes, so the
// rates compare directly. The size must stay a multiple of kChunk, since the encoders step through
// it in whole chunks: 4194304 / 8192 = 512.
constexpr size_t kDataSize = 4u << 20;
constexpr unsigned long kChunk = 8192;

// Content-stream-like text with some noise, as PDF streams mostly are.
const std::vector<unsigned char>& Plain() {
    static const std::vector<unsigned char> plain = [] {
        std::vector<unsigned char> bytes;
        // The fixed seed yields the same text in every run, which keeps results comparable.
        std::mt19937 generator(1);
        while (bytes.size() < kDataSize) {
            const std::string line = std::to_string(generator() % 600) + " " +
                                     std::to_string(generator() % 800) + " Td (" +
                                     std::to_string(generator()) + ") Tj\n";
            bytes.insert(bytes.end(), line.begin(), line.end());
        }
        // The last line usually runs past the target, so it is cut to reach the exact size the
        // encoding loops rely on.
        bytes.resize(kDataSize);
        return bytes;
    }();
    return plain;
}

const std::vector<unsigned char>& Compressed() {
    static const std::vector<unsigned char> compressed = [] {
        // The worst-case size goes in; compress2 replaces it with the real length, to which the
        // buffer is then cut.
        uLongf size = compressBound(kDataSize);
        std::vector<unsigned char> bytes(size);
        compress2(bytes.data(), &size, Plain().data(), kDataSize, Z_DEFAULT_COMPRESSION);
        bytes.resize(size);
        return bytes;
    }();
    return compressed;
}

void BM_FlateFilterDecode(benchmark::State& state) {
    const CObjectPtr<CMemoryStream> source(new CMemoryStream(0, kChunk));
    source->Write(Compressed().data(), static_cast<unsigned long>(Compressed().size()));
    std::vector<unsigned char> chunk(kChunk);
    for (auto _ : state) {
        // The previous pass has read the source to its end, so it is rewound; the decoder is made
        // anew because it carries the state of one stream.
        source->Reset();
        const CObjectPtr<CFlateDecodeFilter> decoder(new CFlateDecodeFilter(source, nullptr, false));
        size_t total = 0;
        while (const unsigned long got = decoder->Read(chunk.data(), kChunk)) total += got;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}
BENCHMARK(BM_FlateFilterDecode)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
    std::vector<unsigned char> chunk(kChunk);
    for (auto _ : state) {
        // Zeroed allocator fields make zlib use its default allocator.
        z_stream zlib{};
        inflateInit(&zlib);
        zlib.next_in = const_cast<Bytef*>(Compressed().data());
        zlib.avail_in = static_cast<uInt>(Compressed().size());
        size_t total = 0;
        int result = Z_OK;
        // Any result but Z_OK ends the loop, normally Z_STREAM_END. All input is offered at once,
        // while the output chunk is reused and its contents dropped.
        while (result == Z_OK) {
            zlib.next_out = chunk.data();
            zlib.avail_out = kChunk;
            result = inflate(&zlib, Z_SYNC_FLUSH);
            total += kChunk - zlib.avail_out;
        }
        inflateEnd(&zlib);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

void BM_FlateFilterEncode(benchmark::State& state) {
    for (auto _ : state) {
        const CObjectPtr<CMemoryStream> target(new CMemoryStream(0, kChunk));
        {
            // The encoder's block ends before the length is read, so data it writes on release is
            // included.
            const CObjectPtr<CFlateEncodeFilter> encoder(new CFlateEncodeFilter(target, nullptr));
            for (size_t at = 0; at < kDataSize; at += kChunk) encoder->Write(Plain().data() + at, kChunk);
        }
        benchmark::DoNotOptimize(target->GetLength());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}
BENCHMARK(BM_FlateFilterEncode)->Unit(benchmark::kMillisecond);

void BM_ZlibDeflate(benchmark::State& state) {
    std::vector<unsigned char> out(kChunk);
    for (auto _ : state) {
        z_stream zlib{};
        deflateInit2(&zlib, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY);
        size_t total = 0;
        // The bound is inclusive: 512 passes feed data, and one more at kDataSize feeds nothing
        // but finishes the stream.
        for (size_t at = 0; at <= kDataSize; at += kChunk) {
            const bool last = at == kDataSize;
            zlib.next_in = const_cast<Bytef*>(Plain().data() + at);
            zlib.avail_in = last ? 0 : kChunk;
            // A full output chunk may mean that more is pending, so deflate is called again until
            // it leaves room; only then is the input used up and may next_in move on.
            do {
                zlib.next_out = out.data();
                zlib.avail_out = kChunk;
                deflate(&zlib, last ? Z_FINISH : Z_NO_FLUSH);
                total += kChunk - zlib.avail_out;
            } while (zlib.avail_out == 0);
        }
        deflateEnd(&zlib);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDataSize));
}
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond);

}  // namespace
