// The inner loops of every layer above the object model: looking keys up in
// dictionaries of typical sizes and walking arrays of numbers.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zidive/object/pdfcontainers.h"

namespace {

// Keys as a page or font dictionary holds them.
std::vector<std::string> Keys(int count) {
    static const char* const kCommon[] = {"Type",     "Subtype",  "Parent",         "Resources",
                                          "MediaBox", "CropBox",  "Contents",       "Rotate",
                                          "Annots",   "BaseFont", "FirstChar",      "LastChar",
                                          "Widths",   "Encoding", "FontDescriptor", "ToUnicode"};
    std::vector<std::string> keys;
    // The bound 16 must equal the length of kCommon, which it guards. A count of 256 gives the
    // sixteen names followed by Key16 to Key255, all distinct, so the dictionary gets one entry
    // per key.
    for (int i = 0; i < count; ++i) keys.push_back(i < 16 ? kCommon[i] : "Key" + std::to_string(i));
    return keys;
}

void DictionaryLookup(benchmark::State& state) {
    const std::vector<std::string> keys = Keys(static_cast<int>(state.range(0)));
    PDF::CObjectPtr dictionary = new PDF::CDictionaryObject;
    for (const std::string& key : keys) dictionary->AddEntry(key.c_str(), new PDF::CIntegerObject(1));
    for (auto _ : state) {
        for (const std::string& key : keys) benchmark::DoNotOptimize(dictionary->GetEntry(key.c_str()));
        // No generated key has this name, so each pass also times one lookup that fails.
        benchmark::DoNotOptimize(dictionary->GetEntry("Missing"));
    }
    // The extra one is the failed lookup: with 4 keys, each pass counts as 5 items.
    state.SetItemsProcessed(state.iterations() * (static_cast<long long>(keys.size()) + 1));
}
BENCHMARK(DictionaryLookup)->Arg(4)->Arg(16)->Arg(256);

void DictionaryIteration(benchmark::State& state) {
    const std::vector<std::string> keys = Keys(static_cast<int>(state.range(0)));
    PDF::CObjectPtr dictionary = new PDF::CDictionaryObject;
    for (const std::string& key : keys) dictionary->AddEntry(key.c_str(), new PDF::CIntegerObject(1));
    for (auto _ : state) {
        long long sum = 0;
        // Positions come from the dictionary and are advanced only by GetNext; they are not to be
        // taken for consecutive indexes.
        for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p))
            sum += dictionary->GetValue(p)->GetIntegerValue();
        // Every value is 1, so the sum equals the number of keys. Handing it to DoNotOptimize
        // keeps the compiler from dropping the loop as unused work.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(keys.size()));
}
BENCHMARK(DictionaryIteration)->Arg(16)->Arg(256);

void ArrayIteration(benchmark::State& state) {
    PDF::CObjectPtr array = new PDF::CArrayObject;
    // Multiples of one half are exact in a double: six elements run from 0 to 2.5 and add up to
    // 7.5.
    for (int i = 0; i < state.range(0); ++i) array->Add(new PDF::CRealObject(i * 0.5));
    for (auto _ : state) {
        double sum = 0;
        // Read once per pass, since the loop does not change the array; the timing is thus mostly
        // element access and number conversion.
        const int size = array->GetSize();
        for (int i = 0; i < size; ++i) sum += array->GetAt(i)->GetRealValue();
        benchmark::DoNotOptimize(sum);
    }
    // Items are array elements, so the rates for 6 and 1000 elements can be compared directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ArrayIteration)->Arg(6)->Arg(1000);

}  // namespace
