// Decoding a large JPEG 2000 image strip by strip through the filter, against
// the kit decoding the whole image in one pass. Between reads the filter holds
// one strip, the codestream and the decoder it keeps for a single-tile image
// (a few times the codestream), while the one-pass decode holds every sample
// as a 32-bit integer.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "radeze/bsefilterjpx.h"
#include "radeze/bsememorystream.h"
#include "radeze/jp2kit.h"

namespace {

using ZAZ::CJPXDecodeFilter;
using ZAZ::CJPXEncodeFilter;
using ZAZ::CJPXParameters;
using ZAZ::CMemoryStream;
using ZAZ::CObjectPtr;

// A generated image is encoded once by File, then decoded in two ways: BM_JPXDecodeFilterStrips
// pulls bytes from the filter and samples the heap between reads, while BM_JP2KitWholeImage lets
// the kit pull its input through ReadMemory and push samples out through StoreWhole. Both rows
// count decoded bytes, 2048 * 2048 * 3 = 12582912 per pass. The side length also fixes the row
// stride in StoreWhole, so encoder, buffers and callback must agree on it.
constexpr int kSide = 2048;

// A lossless RGB file of smooth gradients with some texture.
const std::vector<unsigned char>& File() {
    static const std::vector<unsigned char> file = [] {
        CJPXParameters p;
        p.m_width = p.m_height = kSide;
        p.m_components = 3;
        p.m_bitsPerComponent = 8;
        p.m_colorSpace = CJPXParameters::kRGB;
        std::vector<unsigned char> samples(std::size_t(kSide) * kSide * 3);
        // i / 3 is the pixel, from which column and row follow; each adds an eighth of itself.
        // Pixel 16400 is column 16 of row 8 and gets 2 + 1 = 3 before the last term. The cast
        // keeps the low byte of the sum.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<unsigned char>((i / 3 % kSide) / 8 + (i / 3 / kSide) / 8 +
                                                    (i * 2654435761u >> 29));
        const CObjectPtr<CMemoryStream> target(new CMemoryStream());
        {
            const CObjectPtr<CJPXEncodeFilter> filter(new CJPXEncodeFilter(target, &p, nullptr));
            filter->Write(samples.data(), static_cast<unsigned long>(samples.size()));
        }
        std::vector<unsigned char> bytes(static_cast<std::size_t>(target->GetLength()));
        // Writing has left the position at the end, so the stream goes back to the start before it
        // is read.
        target->Seek(0);
        target->Read(bytes.data(), static_cast<unsigned long>(bytes.size()));
        return bytes;
    }();
    return file;
}

// Bytes in use on the heap now.
std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void BM_JPXDecodeFilterStrips(benchmark::State& state) {
    const std::vector<unsigned char>& file = File();
    std::vector<unsigned char> buffer(65536);
    std::size_t peak = 0;
    for (auto _ : state) {
        // Taken after the read buffer exists but before the filter does, so the difference leaves
        // the buffer out and takes in the filter and its source stream.
        const std::size_t before = HeapInUse();
        const CObjectPtr<CJPXDecodeFilter> filter(new CJPXDecodeFilter(
            new CMemoryStream(file.data(), static_cast<unsigned long>(file.size())), nullptr, nullptr));
        std::size_t total = 0;
        while (unsigned long n = filter->Read(buffer.data(), static_cast<unsigned long>(buffer.size()))) {
            total += n;
            // Measured after each read returns: memory that a read takes and frees again does not
            // show. The peak runs over all iterations.
            peak = std::max(peak, HeapInUse() - before);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kSide) * kSide * 3);
    state.counters["codestream_bytes"] = static_cast<double>(file.size());
    state.counters["heap_between_reads"] = static_cast<double>(peak);
}
BENCHMARK(BM_JPXDecodeFilterStrips)->Unit(benchmark::kMillisecond);

unsigned long ReadMemory(unsigned char* buffer, unsigned long offset, unsigned long count, long parameter) {
    const auto* file = reinterpret_cast<const std::vector<unsigned char>*>(parameter);
    // This test comes first because the subtraction below would wrap for an offset past the end.
    // With 100 bytes, offset 90 and count 20 give 10 bytes; offset 100 gives 0.
    if (offset >= file->size()) return 0;
    const unsigned long n = std::min<unsigned long>(count, file->size() - offset);
    std::memcpy(buffer, file->data() + offset, n);
    return n;
}

// Receives a run of samples of one component and spreads them into interleaved RGB, three bytes
// apart. Component 2 of row 1 from x = 4 starts at (2048 + 4) * 3 + 2 = 6158. There is no bounds
// check, so the image must have the dimensions set by kSide.
long StoreWhole(unsigned char* samples, short component, unsigned long row, unsigned long x,
                unsigned long count, long parameter) {
    auto* image = reinterpret_cast<std::vector<unsigned char>*>(parameter);
    unsigned char* p = image->data() + (std::size_t(row) * kSide + x) * 3 + component;
    for (unsigned long j = 0; j < count; ++j, p += 3) *p = samples[j];
    return 0;
}

void BM_JP2KitWholeImage(benchmark::State& state) {
    const std::vector<unsigned char>& file = File();
    std::vector<unsigned char> image(std::size_t(kSide) * kSide * 3);
    for (auto _ : state) {
        ZAZ::JP2_Decomp_Handle kit = nullptr;
        ZAZ::JP2_Decompress_Start(&kit, nullptr, nullptr, nullptr, nullptr, ReadMemory,
                                  reinterpret_cast<long>(&file));
        // The callback and its parameter are set before the decode that uses them. Both travel as
        // long, which must be wide enough for a pointer, as on 64-bit Linux.
        ZAZ::JP2_Decompress_SetProp(kit, ZAZ::JP2_Prop_Output_Callback, reinterpret_cast<long>(StoreWhole));
        ZAZ::JP2_Decompress_SetProp(kit, ZAZ::JP2_Prop_Output_Parameter, reinterpret_cast<long>(&image));
        ZAZ::JP2_Decompress_Image(kit);
        ZAZ::JP2_Decompress_End(kit);
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kSide) * kSide * 3);
}
BENCHMARK(BM_JP2KitWholeImage)->Unit(benchmark::kMillisecond);

}  // namespace
