// Text reading line by line and formatted writing: INI files, logs and HTTP
// lines go through these loops.
#include <benchmark/benchmark.h>

#include <string>

#include "radeze/bsememorystream.h"
#include "radeze/bsetextstream.h"

namespace {

using ZAZ::CMemoryStream;
using ZAZ::CObjectPtr;
using ZAZ::CTextInputStream;
using ZAZ::CTextOutputStream;
using ZAZ::CTextStream;

// Times two loops over memory streams, so no disk access enters the figures. The reading benchmark
// goes over one text, built on first use and shared by its iterations, while the writing benchmark
// fills a new stream in each. Both take their byte counts from the streams' real lengths; this
// constant only tells the builder when to stop.
constexpr unsigned long kDataSize = 16ul << 20;

// 16 MB of UTF-8 lines, one in four with a two-byte character, built once.
CMemoryStream* Utf8Text() {
    static const CObjectPtr<CMemoryStream> text = [] {
        CObjectPtr<CMemoryStream> memory(new CMemoryStream(0, 8192));
        std::string line;
        for (unsigned long written = 0, n = 0; written < kDataSize; ++n) {
            // Lines hold 20 to 79 letters before the ending: n = 0 gives 20 letters, the two-byte
            // character and CRLF, 24 bytes in all.
            line.assign(20 + n % 60, static_cast<char>('a' + n % 26));
            if (n % 4 == 0) line += "\xC3\xA4";
            line += n % 3 == 0 ? "\r\n" : "\n";
            memory->Write(reinterpret_cast<const unsigned char*>(line.data()), line.size());
            written += line.size();
        }
        return memory;
    }();
    return text;
}

void BM_TextReadLinesUtf8(benchmark::State& state) {
    CMemoryStream* text = Utf8Text();
    for (auto _ : state) {
        text->Reset();
        CObjectPtr<CTextInputStream> reader(new CTextInputStream(text, CTextStream::eUTF8, false, 0, 8192));
        // An empty line alone does not end the loop; the string must be empty and have had no line
        // end either.
        unsigned long lines = 0;
        while (!(*reader->OnReadLine() == 0 && reader->GetLineEnd() == CTextInputStream::eNoLineEnd)) ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->GetLength()));
}
BENCHMARK(BM_TextReadLinesUtf8)->Unit(benchmark::kMillisecond);

void BM_TextPrintUtf8(benchmark::State& state) {
    constexpr int kLines = 100000;
    int64_t bytes = 0;
    for (auto _ : state) {
        CObjectPtr<CMemoryStream> target(new CMemoryStream(0, 8192));
        {
            CObjectPtr<CTextOutputStream> writer(
                new CTextOutputStream(target, CTextStream::eUTF8, true, CTextStream::eCRLF));
            for (int i = 0; i < kLines; ++i)
                writer->Print("Error 0x%08X in object %d: %s\n", 0x80300040u + i, i,
                              "Unexpected end of stream.");
        }
        // Read after the inner block has released the writer, so that anything written on its
        // destruction counts.
        bytes += target->GetLength();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_TextPrintUtf8)->Unit(benchmark::kMillisecond);

}  // namespace
