// Splitting a tagged document whose one structure element holds a kid per
// page into single pages with the logical structure (every page its own
// range into one output, the element staying open across the ranges), at
// 2,000, 8,000 and 32,000 kids; the complexity fit should read O(N). The
// files are made by tests/data/splmrg/make.py on first use into the build
// folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "radeze/bsememorystream.h"
#include "splmrg_driver.h"

namespace {

namespace fs = std::filesystem;

std::string FlatFile(int kids) {
    const fs::path directory = fs::path(CVRN_BENCH_DATA_DIR) / ("flat-" + std::to_string(kids));
    const fs::path file = directory / "flat.pdf";
    if (fs::exists(file)) return file.string();
    fs::create_directories(directory);
    const std::string command = "FLAT_PAGES=" + std::to_string(kids) + " /usr/bin/python3 '" +
                                CVRN_BENCH_SPLMRG_SCRIPT + "' hostile '" + directory.string() + "'";
    return std::system(command.c_str()) == 0 ? file.string() : std::string();
}

void FlatElementSplit(benchmark::State& state) {
    const std::string path = FlatFile(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("make.py could not make the file");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (auto _ : state) {
        const PDF::CByteStreamPtr source(new ZAZ::CMemoryStream(
            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size())));
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> written(new ZAZ::CMemoryStream());
        ZAZ::CObjectPtr<PDF::CSplMrgOutputDocument> output(
            new PDF::CSplMrgOutputDocument(new ZAZ::CErrorContextPlug(nullptr)));
        ZAZ::CObjectPtr<PDF::CSplMrgInputDocument> input(
            new PDF::CSplMrgInputDocument(new ZAZ::CErrorContextPlug(nullptr)));
        if (!output->PDF::CDocument::Create(written.Get(), {}, {}, -1, 128, nullptr, nullptr, {}, false) ||
            !input->Open(source.Get(), nullptr, PDF::CTextString(), false, false)) {
            state.SkipWithError("the documents do not open");
            return;
        }
        {
            PDF::Fuzzing::CPageCopyDriver driver(input.Get(), output.Get(),
                                                 static_cast<unsigned>(state.range(1)));
            for (int page = 1; page <= input->GetPageCount(); ++page) driver.CopyRange(page, page);
        }
        input->Close();
        output->Close();
        benchmark::DoNotOptimize(written.Get());
    }
    state.SetComplexityN(state.range(0));
}
// The second argument is the copy-flags word: the split without the
// structure is the reference.
BENCHMARK(FlatElementSplit)
    ->ArgsProduct({{2000, 8000, 32000}, {PDF::CSplMrgCopier::kCopyLogicalStructure}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(FlatElementSplit)
    ->ArgsProduct({{2000, 8000, 32000}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
