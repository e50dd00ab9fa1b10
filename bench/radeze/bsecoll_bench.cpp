// Insert and lookup costs of the library's hash map, with the standard
// unordered map doing the same work as the peer.
//
// Filling a fresh map of 100000 keys is dominated by first-touch page faults:
// its row and slot arrays are large blocks that the C heap maps and unmaps
// for every fill, while the peer's small nodes reuse heap pages. Run with
// MALLOC_MMAP_THRESHOLD_ raised to compare the maps' own work.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "radeze/bsecoll.h"

namespace {

// Keys shaped like PDF names and object numbers: short, with common prefixes.
std::vector<std::string> MakeKeys(std::size_t count) {
    std::vector<std::string> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) keys.push_back("/Font" + std::to_string(i * 7919 % 1000003));
    return keys;
}

void BasicMapInsert(benchmark::State& state) {
    const auto keys = MakeKeys(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        ZAZ::CBasicMap map;
        for (const std::string& key : keys) map.AddEntry(key.data(), key.size() + 1, nullptr);
        benchmark::DoNotOptimize(map.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BasicMapLookup(benchmark::State& state) {
    const auto keys = MakeKeys(static_cast<std::size_t>(state.range(0)));
    ZAZ::CBasicMap map;
    for (const std::string& key : keys) map.AddEntry(key.data(), key.size() + 1, nullptr);
    for (auto _ : state) {
        for (const std::string& key : keys)
            benchmark::DoNotOptimize(map.GetIndex(key.data(), key.size() + 1));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BasicMapLookupAbsent(benchmark::State& state) {
    const auto keys = MakeKeys(static_cast<std::size_t>(state.range(0)));
    ZAZ::CBasicMap map;
    for (const std::string& key : keys) map.AddEntry(key.data(), key.size() + 1, nullptr);
    std::vector<std::string> absent;
    for (const std::string& key : keys) absent.push_back(key + "x");
    for (auto _ : state) {
        for (const std::string& key : absent)
            benchmark::DoNotOptimize(map.GetIndex(key.data(), key.size() + 1));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ValueKeyMapLookup(benchmark::State& state) {
    ZAZ::CValueKeyPtrMap<int, int*> map;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) map.AddEntry(i, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(map.GetIndex(i));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void UnorderedMapInsert(benchmark::State& state) {
    const auto keys = MakeKeys(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<std::string, void*> map;
        for (const std::string& key : keys) map.emplace(key, nullptr);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void UnorderedMapLookup(benchmark::State& state) {
    const auto keys = MakeKeys(static_cast<std::size_t>(state.range(0)));
    std::unordered_map<std::string, void*> map;
    for (const std::string& key : keys) map.emplace(key, nullptr);
    for (auto _ : state) {
        for (const std::string& key : keys) benchmark::DoNotOptimize(map.find(key));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BasicMapInsert)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(UnorderedMapInsert)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BasicMapLookup)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BasicMapLookupAbsent)->Arg(1000)->Arg(100000);
BENCHMARK(UnorderedMapLookup)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(ValueKeyMapLookup)->Arg(1000)->Arg(100000);

}  // namespace
