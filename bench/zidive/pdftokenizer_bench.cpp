// Tokenizer throughput: a page's content stream as the content parsers read
// it, and the search for the end of binary stream data as the file parser
// does it when a stream's length is wrong.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "file/pdftokenizer.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"

namespace {

// About `size` bytes of text, graphics and image operators with the mix of
// numbers, names, strings and operators that typical pages have.
std::string ContentStream(std::size_t size) {
    static const char* const kPieces[] = {
        "BT /F1 11.5 Tf 1 0 0 1 72 712.25 Tm [(Hello, )-250(world)] TJ 0 -13.8 Td (A line of text.) Tj ET\n",
        "q 0.5 0 0 0.5 36 36 cm /Im1 Do Q\n",
        "0.2 0.4 0.6 rg 10 10 200.5 100 re f 1 w 0 0 m 612 792 l S\n",
        "/GS0 gs /P <</MCID 3>> BDC <4142434445> Tj EMC\n",
        "123.456 -78.9 45 67 89.01 2.5 c h W n\n",
    };
    std::string content;
    for (std::size_t i = 0; content.size() < size; ++i) content += kPieces[i % std::size(kPieces)];
    return content;
}

ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> Input(const std::string& bytes) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory =
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(memory.Get()), false);
}

void TokenizeContent(benchmark::State& state) {
    const std::string content = ContentStream(static_cast<std::size_t>(state.range(0)));
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input = Input(content);
    PDF::CScanner scanner(input, nullptr, 0);
    long long tokens = 0;
    for (auto _ : state) {
        scanner.SetBegin();
        while (scanner.GetToken()) ++tokens;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(content.size()));
    state.SetItemsProcessed(tokens);
}
BENCHMARK(TokenizeContent)->Arg(64 << 10)->Arg(8 << 20);

void FindEndOfStream(benchmark::State& state) {
    std::string data(static_cast<std::size_t>(state.range(0)), '\0');
    std::mt19937 random(7);
    for (char& byte : data) byte = static_cast<char>(random());
    data += "\nendstream\nendobj\n";
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input = Input(data);
    PDF::CScanner scanner(input, nullptr, 0);
    for (auto _ : state) {
        scanner.SetBegin();
        benchmark::DoNotOptimize(scanner.ScanToEndOfStream());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(data.size()));
}
BENCHMARK(FindEndOfStream)->Arg(8 << 20);

}  // namespace
