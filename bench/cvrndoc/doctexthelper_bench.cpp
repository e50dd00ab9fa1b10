// The largest CMaps of poppler-data loaded into the code-range table, and
// 10^7 of their codes decoded through it, beside a std::unordered_map filled
// with every code of the same entries and looked up with each code's length
// known in advance. Skipped where poppler-data is not installed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "cvrndoc/doctexthelper.h"
#include "radeze/bsememorystream.h"

namespace {

// At 2 and 4 bytes a code, the decoded strings are 20 and 40 MB long.
constexpr std::size_t kDecodedCodes = 10'000'000;

struct TCmapFile {
    const char* path;
    // Bytes in each code of the file. RandomCodes writes codes and the map lookup cuts them at
    // this length, so it must match the codes in the file; the table is never given it.
    std::size_t codeLength;
};

// The largest file of each code length.
constexpr TCmapFile kFiles[] = {
    {"/usr/share/poppler/cMap/Adobe-CNS1/UniCNS-UCS2-H", 2},
    {"/usr/share/poppler/cMap/Adobe-CNS1/UniCNS-UTF32-H", 4},
};

// A file that cannot be opened gives an empty string, which the benchmarks take as the sign to
// skip.
std::string ReadFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > StreamOf(const std::string& text) {
    return ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >(
        new ZAZ::CMemoryStream(text.data(), static_cast<unsigned long>(text.size())));
}

// Reads the code big-endian: the bytes 4E 00 give 0x4E00. Four bytes fill the result, and the
// length is lost, so 00 41 and 00 00 00 41 give the same number.
std::uint32_t Number(DOC::CBytes code) {
    std::uint32_t number = 0;
    for (const unsigned char byte : code) number = number << 8 | byte;
    return number;
}

// Calls add(code, cid) for every code of the CID ranges of a CMap program.
template <class Add>
void ForEachCode(const std::string& program, Add&& add) {
    DOC::CCmapParser parser(StreamOf(program).Get(), nullptr);
    while (const DOC::CCmapEntry entry = parser.GetNext()) {
        // The parser also returns entries of other kinds, which carry no CID range to expand.
        if (entry.m_eType != DOC::CCmapEntry::eCidRange) continue;
        const std::uint32_t low = Number(entry.m_low), high = Number(entry.m_high);
        // Both ends belong to the range, and CIDs rise with the codes: a range 0x20 to 0x7E
        // starting at CID 1 gives 0x7E the CID 1 + 94 = 95.
        for (std::uint32_t code = low; code <= high; ++code) add(code, entry.m_nCid + (code - low));
    }
}

// Passes each range on whole, in one call, where LoadMap stores its codes one at a time.
void LoadTable(DOC::CCmapDecoder<std::int32_t>& table, const std::string& program) {
    DOC::CCmapParser parser(StreamOf(program).Get(), nullptr);
    while (const DOC::CCmapEntry entry = parser.GetNext()) {
        if (entry.m_eType == DOC::CCmapEntry::eCidRange) {
            table.AddRange(entry.m_low, entry.m_high, entry.m_nCid, true, true);
        }
    }
}

std::unordered_map<std::uint32_t, std::int32_t> LoadMap(const std::string& program) {
    std::unordered_map<std::uint32_t, std::int32_t> map;
    // A code covered by two ranges keeps the CID of the later one.
    ForEachCode(program, [&](std::uint32_t code, std::int32_t cid) { map[code] = cid; });
    return map;
}

// kDecodedCodes codes of the CMap drawn at random, as one byte string.
std::vector<unsigned char> RandomCodes(const std::string& program, std::size_t length) {
    std::vector<std::uint32_t> codes;
    ForEachCode(program, [&](std::uint32_t code, std::int32_t) { codes.push_back(code); });
    // The fixed seed gives both decoding benchmarks the same byte string, in every run.
    std::mt19937 random(7);
    std::vector<unsigned char> bytes;
    bytes.reserve(kDecodedCodes * length);
    for (std::size_t i = 0; i < kDecodedCodes; ++i) {
        const std::uint32_t code = codes[random() % codes.size()];
        // Writes the high byte first, the inverse of Number: 0x4E00 at length 2 becomes 4E, then
        // 00. The test runs before the decrement takes effect, so the unsigned k is never used
        // below 0.
        for (std::size_t k = length; k-- > 0;) bytes.push_back(static_cast<unsigned char>(code >> (8 * k)));
    }
    return bytes;
}

// The file is read before the timed loop; parsing the program and building and destroying the
// table are timed.
void BM_LoadTable(benchmark::State& state) {
    const std::string program = ReadFile(kFiles[state.range(0)].path);
    if (program.empty()) return state.SkipWithError("poppler-data is not installed");
    for (auto _ : state) {
        DOC::CCmapDecoder<std::int32_t> table;
        LoadTable(table, program);
        benchmark::DoNotOptimize(table.GetTableCount());
    }
}

void BM_LoadUnorderedMap(benchmark::State& state) {
    const std::string program = ReadFile(kFiles[state.range(0)].path);
    if (program.empty()) return state.SkipWithError("poppler-data is not installed");
    // Parsing is timed here too, as is freeing the temporary map at the end of each iteration.
    for (auto _ : state) benchmark::DoNotOptimize(LoadMap(program).size());
}

// Loading the table and drawing the codes happen ahead of the loop, so that only decoding is
// timed.
void BM_DecodeTable(benchmark::State& state) {
    const TCmapFile& file = kFiles[state.range(0)];
    const std::string program = ReadFile(file.path);
    if (program.empty()) return state.SkipWithError("poppler-data is not installed");
    DOC::CCmapDecoder<std::int32_t> table;
    LoadTable(table, program);
    const std::vector<unsigned char> bytes = RandomCodes(program, file.codeLength);
    for (auto _ : state) {
        // 64 bits wide, since 10^7 CIDs averaging 1000 already add up to 10^10, beyond 32 bits.
        std::int64_t sum = 0;
        DOC::CBytes rest(bytes.data(), bytes.size());
        while (rest.size() > 0) {
            std::int32_t cid = 0;
            const std::int64_t length = table.Decode(cid, rest);
            // A length of 0 would leave rest unchanged and the loop endless.
            if (length <= 0) return state.SkipWithError("a code the table does not know");
            sum += cid;
            // Drops the code just decoded; the table itself reports where the next one starts.
            rest = DOC::CBytes(rest.data() + length, rest.size() - static_cast<std::size_t>(length));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kDecodedCodes));
}

void BM_DecodeUnorderedMap(benchmark::State& state) {
    const TCmapFile& file = kFiles[state.range(0)];
    const std::string program = ReadFile(file.path);
    if (program.empty()) return state.SkipWithError("poppler-data is not installed");
    const std::unordered_map<std::uint32_t, std::int32_t> map = LoadMap(program);
    const std::vector<unsigned char> bytes = RandomCodes(program, file.codeLength);
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::size_t at = 0; at < bytes.size(); at += file.codeLength) {
            // The result of find is used unchecked, which relies on bytes being drawn from the
            // same ranges that filled the map.
            sum += map.find(Number(DOC::CBytes(bytes.data() + at, file.codeLength)))->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kDecodedCodes));
}

// The arguments 0 and 1 are indices into kFiles, so a file added there needs a higher upper bound
// in these four lines.
BENCHMARK(BM_LoadTable)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUnorderedMap)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTable)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUnorderedMap)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
