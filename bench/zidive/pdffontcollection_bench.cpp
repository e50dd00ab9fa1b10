// Starting the installed-font collection on the default font folders, each
// start a process of its own (zidive_fontscan), beside fontconfig on the same
// folders with a configuration and cache folder of the benchmark's own:
// - cold: no cache yet; ours reads every font file and writes the caches,
//   fc-cache -f rebuilds its caches;
// - warm: the caches are there; ours reads them, fc-list reads fontconfig's
//   and lists every font.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "benchprocess.h"

namespace PDF::Bench {
namespace {

namespace fs = std::filesystem;

const fs::path kData = CVRN_BENCH_DATA_DIR;

// HOME for our program and FONTCONFIG_FILE for fontconfig's tools, both in
// the benchmark's folder, inherited by every process started.
void UseBenchSettings() {
    fs::create_directories(kData / "fonthome");
    const fs::path config = kData / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                          << "<dir>/usr/share/fonts</dir><dir>/usr/local/share/fonts</dir>\n"
                          << "<cachedir>" << (kData / "fccache").string() << "</cachedir>\n</fontconfig>\n";
    setenv("HOME", (kData / "fonthome").c_str(), 1);
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
}

std::vector<std::string> Shell(const std::string& command) {
    return {"/bin/sh", "-c", command};
}

void BM_FontCollectionColdStart(benchmark::State& state) {
    UseBenchSettings();
    const std::string cache = (kData / "fonthome" / ".calvorin").string();
    TimeProcess(state, Shell("rm -rf '" + cache + "' && exec " CVRN_BENCH_FONTSCAN));
}

void BM_FontconfigCacheRebuild(benchmark::State& state) {
    UseBenchSettings();
    TimeProcess(state, {"/usr/bin/fc-cache", "-f"});
}

void BM_FontCollectionWarmStart(benchmark::State& state) {
    UseBenchSettings();
    TRun run;
    if (!RunOnce({CVRN_BENCH_FONTSCAN}, run)) return state.SkipWithError("zidive_fontscan failed");
    TimeProcess(state, {CVRN_BENCH_FONTSCAN});
}

void BM_FontconfigList(benchmark::State& state) {
    UseBenchSettings();
    TRun run;
    if (!RunOnce({"/usr/bin/fc-cache"}, run)) return state.SkipWithError("fc-cache failed");
    TimeProcess(state, {"/usr/bin/fc-list"});
}

BENCHMARK(BM_FontCollectionColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FontconfigCacheRebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FontCollectionWarmStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FontconfigList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace PDF::Bench
