// Every CMap of poppler-data cut into tokens by the PostScript scanner, from
// memory, beside ghostscript's token operator doing the same over the files
// (each of its runs less a run over no file, its start-up). The ratio of the
// two times is what to watch.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "benchprocess.h"
#include "radeze/bsememorystream.h"
#include "zidive/fontfile/psscanner.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCMapFolder = "/usr/share/poppler/cMap";

// A missing folder sets error and yields no entries, so the result is empty and both benchmarks
// skip instead of throwing. Sorting is needed because directory order is unspecified.
std::vector<fs::path> CMapPaths() {
    std::vector<fs::path> paths;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(kCMapFolder, error))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Read once, on the first call, and kept until the program ends. PSTokenizeCMaps calls this before
// its loop, so disk reads stay out of the measured time.
const std::vector<std::string>& CMaps() {
    static const std::vector<std::string> programs = [] {
        std::vector<std::string> read;
        for (const fs::path& path : CMapPaths()) {
            std::ifstream file(path, std::ios::binary);
            read.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return read;
    }();
    return programs;
}

void PSTokenizeCMaps(benchmark::State& state) {
    const std::vector<std::string>& programs = CMaps();
    if (programs.empty()) return state.SkipWithError("poppler-data is not installed");
    long long bytes = 0, tokens = 0;
    for (auto _ : state) {
        for (const std::string& program : programs) {
            const auto scanner = std::make_unique<PS::CScanner>(
                new ZAZ::CMemoryStream(program.data(), static_cast<unsigned long>(program.size())));
            while (scanner->GetToken()) ++tokens;
            // Summed over all iterations, so the total is passed on below without multiplying by
            // the iteration count.
            bytes += static_cast<long long>(program.size());
        }
    }
    state.SetBytesProcessed(bytes);
    // Divided by the iterations when reported: the counter shows the tokens of one pass over the
    // CMaps.
    state.counters["tokens"] =
        benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kAvgIterations);
}
BENCHMARK(PSTokenizeCMaps)->Unit(benchmark::kMillisecond);

// gs reads the paths from a list file and takes every token of each file.
std::vector<std::string> GhostscriptTokenLoop(const fs::path& list) {
    // For each line, readline leaves the text and true; at the end of the list it leaves false,
    // and the rest is popped and the loop left. An empty line is dropped, any other is opened as a
    // file, and token runs until it returns false. A path must fit the 4096-byte buffer. The
    // list's own path stands in a PostScript string, so it must hold no backslash or unbalanced
    // parenthesis.
    return {
        "gs",
        "-q",
        "-dNODISPLAY",
        "-dNOSAFER",
        "-dBATCH",
        "-dNOPAUSE",
        "-c",
        "/paths (" + list.string() +
            ") (r) file def /p 4096 string def "
            "{ paths p readline not { pop exit } if dup length 0 eq { pop } "
            "{ (r) file /f exch def { f token { pop } { exit } ifelse } loop f closefile } ifelse } loop"};
}

// The stream is closed on return, so the list is complete before ghostscript opens it. No paths
// give an empty file.
fs::path WriteList(const std::string& name, const std::vector<fs::path>& paths) {
    fs::create_directories(CVRN_BENCH_DATA_DIR);
    const fs::path list = fs::path(CVRN_BENCH_DATA_DIR) / name;
    std::ofstream out(list);
    // The newline is needed after the last path too: readline returns false for a line cut off by
    // the end of the file, and that path would be skipped.
    for (const fs::path& path : paths) out << path.string() << '\n';
    return list;
}

void PSTokenizeCMapsGhostscript(benchmark::State& state) {
    const std::vector<fs::path> paths = CMapPaths();
    if (paths.empty()) return state.SkipWithError("poppler-data is not installed");
    const std::vector<std::string> full = GhostscriptTokenLoop(WriteList("cmaps.lst", paths));
    // The same program over an empty list, so its time is that of starting up alone.
    const std::vector<std::string> empty = GhostscriptTokenLoop(WriteList("no-cmaps.lst", {}));
    PDF::Bench::TRun run, startUp;
    for (auto _ : state) {
        if (!PDF::Bench::RunOnce(empty, startUp) || !PDF::Bench::RunOnce(full, run))
            return state.SkipWithError("ghostscript failed");
        // With 0.30 s for the run and 0.05 s for the start-up, 0.25 s is recorded. Timing noise
        // can make the difference negative, hence the floor of 0.
        state.SetIterationTime(std::max(run.cpuSeconds - startUp.cpuSeconds, 0.0));
    }
    long long bytes = 0;
    for (const fs::path& path : paths) bytes += static_cast<long long>(fs::file_size(path));
    // Here bytes holds the size of one pass, so it is multiplied, unlike the running sum in
    // PSTokenizeCMaps.
    state.SetBytesProcessed(bytes * state.iterations());
}
// Manual time makes the SetIterationTime value the one reported. Each iteration starts ghostscript
// twice, and the fixed count bounds that to six runs.
BENCHMARK(PSTokenizeCMapsGhostscript)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
