// Byte and line reading through buffered streams over memory: the inner loop
// of every parser, which must run at memory speed.
#include <benchmark/benchmark.h>

#include <string>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"

namespace {

using ZAZ::CBufferedInputStream;
using ZAZ::CMemoryInputStream;
using ZAZ::CMemoryStream;
using ZAZ::CObjectPtr;
using ZAZ::IByteStream;

constexpr unsigned long kDataSize = 100ul << 20;

// 100 MB of text lines of varying length, built once.
CMemoryStream* Text() {
    static const CObjectPtr<CMemoryStream> text = [] {
        CObjectPtr<CMemoryStream> memory(new CMemoryStream(0, 8192));
        std::string line;
        for (unsigned long written = 0, n = 0; written < kDataSize; ++n) {
            line.assign(20 + n % 100, static_cast<char>('a' + n % 26));
            line += n % 3 == 0 ? "\r\n" : "\n";
            memory->Write(reinterpret_cast<const unsigned char*>(line.data()), line.size());
            written += line.size();
        }
        return memory;
    }();
    return text;
}

CObjectPtr<CBufferedInputStream> BufferedText() {
    CMemoryStream* text = Text();
    text->Reset();
    return CObjectPtr<CBufferedInputStream>(
        new CBufferedInputStream(CObjectPtr<IByteStream>(text), false, ZAZ::kNeutralBufferSize));
}

template <class TInput>
void ReadBytes(benchmark::State& state, TInput* input) {
    unsigned long sum = 0;
    for (int c; (c = input->ReadChar()) >= 0;) sum += static_cast<unsigned>(c);
    benchmark::DoNotOptimize(sum);
}

void BM_BufferedReadChar(benchmark::State& state) {
    Text();  // built outside the timing
    for (auto _ : state) {
        const auto input = BufferedText();
        ReadBytes(state, input.Get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text()->GetLength()));
}
BENCHMARK(BM_BufferedReadChar)->Unit(benchmark::kMillisecond);

void BM_MemoryInputReadChar(benchmark::State& state) {
    Text();  // built outside the timing
    for (auto _ : state) {
        const CObjectPtr<CMemoryInputStream> input(new CMemoryInputStream(Text(), false));
        ReadBytes(state, input.Get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text()->GetLength()));
}
BENCHMARK(BM_MemoryInputReadChar)->Unit(benchmark::kMillisecond);

void BM_BufferedReadLine(benchmark::State& state) {
    Text();  // built outside the timing
    char line[256];
    for (auto _ : state) {
        const auto input = BufferedText();
        long lines = 0;
        while (input->OnReadLine(line, sizeof line) > 0 || !input->IsAtEnd()) ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text()->GetLength()));
}
BENCHMARK(BM_BufferedReadLine)->Unit(benchmark::kMillisecond);

// The plain copy of the same bytes, as the yardstick of memory speed.
void BM_BufferedReadBlocks(benchmark::State& state) {
    Text();  // built outside the timing
    unsigned char block[ZAZ::kNeutralBufferSize];
    for (auto _ : state) {
        const auto input = BufferedText();
        while (input->Read(block, sizeof block) > 0) benchmark::DoNotOptimize(block[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text()->GetLength()));
}
BENCHMARK(BM_BufferedReadBlocks)->Unit(benchmark::kMillisecond);

}  // namespace
