// Appending to strings, the library's string against std::string doing the
// same work in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "radeze/bsestring.h"

namespace {

using String = ZAZ::CBasicString<char>;
using WString = ZAZ::CBasicString<unsigned short>;

// Each templated loop builds a string from empty in every iteration, so the growth of its buffer
// is part of the cost. The named functions below only choose the string type, which gives the
// library's string and its standard peer identical source code. Copying a short string is measured
// alone, without a peer.
template <typename S, typename Unit>
void AppendUnits(benchmark::State& state) {
    const auto count = static_cast<unsigned long>(state.range(0));
    for (auto _ : state) {
        S s;
        for (unsigned long i = 0; i < count; ++i) s += static_cast<Unit>('a' + i % 26);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <typename S>
void AppendWords(benchmark::State& state) {
    const auto count = static_cast<unsigned long>(state.range(0));
    for (auto _ : state) {
        S s;
        // Each append adds five characters but counts as one item, so the rate is in words.
        for (unsigned long i = 0; i < count; ++i) s += "word ";
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StringAppendUnit(benchmark::State& state) {
    AppendUnits<String, char>(state);
}
void BM_StdStringAppendUnit(benchmark::State& state) {
    AppendUnits<std::string, char>(state);
}
void BM_WStringAppendUnit(benchmark::State& state) {
    // Paired with std::u16string below, as both hold 16-bit units.
    AppendUnits<WString, unsigned short>(state);
}
void BM_StdU16StringAppendUnit(benchmark::State& state) {
    AppendUnits<std::u16string, char16_t>(state);
}
void BM_StringAppendText(benchmark::State& state) {
    AppendWords<String>(state);
}
void BM_StdStringAppendText(benchmark::State& state) {
    AppendWords<std::string>(state);
}

void BM_StringCopyShort(benchmark::State& state) {
    const String source("short");
    for (auto _ : state) {
        String copy(source);
        benchmark::DoNotOptimize(copy);
    }
}

}  // namespace

// Range steps by a factor of 8 and adds the upper limit: 8, 64, 512, 4096, 32768, 65536.
BENCHMARK(BM_StringAppendUnit)->Range(8, 1 << 16);
BENCHMARK(BM_StdStringAppendUnit)->Range(8, 1 << 16);
BENCHMARK(BM_WStringAppendUnit)->Range(8, 1 << 16);
BENCHMARK(BM_StdU16StringAppendUnit)->Range(8, 1 << 16);
// The limit is lower as items are words: 16384 of them make 81920 characters.
BENCHMARK(BM_StringAppendText)->Range(8, 1 << 14);
BENCHMARK(BM_StdStringAppendText)->Range(8, 1 << 14);
BENCHMARK(BM_StringCopyShort);
