// Every object of a file rewritten into a new one with object streams, by the
// library's zidive_pdfrewrite beside `mutool clean -gg` in the same run: each
// iteration runs both once, one after the other, and takes their processor
// time (user and kernel, to the microsecond). Reported are the medians
// (Library_ms, Mutool_ms), their quotient Ratio (mutool's time over the
// library's: above 1 the library is faster), the peak resident memory of a
// run of each under GNU time (Library_MB, Mutool_MB) and the sizes written
// (LibraryOut_MB, MutoolOut_MB). The library's output must pass
// `qpdf --check`, or the benchmark fails.
// Files (argument file), made by scripts in the build folder on first use:
// 0 the pages of five TeX Live manuals joined by `qpdf --empty --pages`
//   (about 147,000 objects, 41 MB);
// 1 30,000 small dictionaries, each in an object stream of its own, and
// 2 120,000 of them in 20 interleaved object streams (both made by
//   tests/data/objstm/make_interleaved.py);
// 3 the first 100 pages of the LaTeX3 interface reference (interface3.pdf)
//   kept by qpdf with the document's outline and names, without object
//   streams;
// 4 30,000 streams whose lengths each name the next stream
//   (make_length_chain.py).
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

namespace fs = std::filesystem;

const std::string kManuals = "/usr/share/doc/texlive-doc/latex/";

// The maker of each file, FILE standing for it.
std::vector<std::string> Maker(long long which) {
    switch (which) {
        case 0: {
            std::vector<std::string> maker = {"/usr/bin/qpdf", "--empty", "--pages"};
            for (const char* name : {"base/source2e.pdf", "l3kernel/interface3.pdf", "l3kernel/source3.pdf",
                                     "hyperref/hyperref.pdf", "koma-script/scrguide-en.pdf"})
                maker.push_back(kManuals + name);
            maker.insert(maker.end(), {"--", "FILE"});
            return maker;
        }
        case 1:
            return {"/usr/bin/python3", CVRN_BENCH_MAKE_INTERLEAVED, "FILE", "30000", "30000"};
        case 2:
            return {"/usr/bin/python3", CVRN_BENCH_MAKE_INTERLEAVED, "FILE", "120000", "20"};
        case 3:
            // Without object streams: mutool refuses the null objects qpdf
            // leaves in them for the pages dropped.
            return {"/usr/bin/qpdf",
                    "--object-streams=disable",
                    kManuals + "l3kernel/interface3.pdf",
                    "--pages",
                    ".",
                    "1-100",
                    "--",
                    "FILE"};
        default:
            return {"/usr/bin/python3", CVRN_BENCH_MAKE_LENGTH_CHAIN, "FILE", "30000"};
    }
}

constexpr std::array kNames = {"rewrite-manuals.pdf", "rewrite-streams.pdf", "rewrite-objects.pdf",
                               "rewrite-interface100.pdf", "rewrite-length-chain.pdf"};

// The peak resident memory of one run of command, in MB; negative when it
// fails.
double PeakMB(const std::vector<std::string>& command) {
    PDF::Bench::TRun run;
    return PDF::Bench::RunOnce(command, run) ? static_cast<double>(run.peakKB) / 1024.0 : -1;
}

double SizeMB(const std::string& path) {
    std::error_code error;
    return static_cast<double>(fs::file_size(path, error)) / (1024.0 * 1024.0);
}

void RewriteBesideMutool(benchmark::State& state) {
    const fs::path folder(CVRN_BENCH_DATA_DIR);
    const std::string input = PDF::Bench::MadeOnce(folder / kNames[state.range(0)], Maker(state.range(0)));
    if (input.empty()) return state.SkipWithError("the file could not be made");
    const std::string libraryOut = (folder / "rewritten-library.pdf").string();
    const std::string mutoolOut = (folder / "rewritten-mutool.pdf").string();
    const std::vector<std::string> library = {CVRN_BENCH_REWRITE, input, libraryOut};
    const std::vector<std::string> mutool = {"/usr/bin/mutool", "clean", "-gg", input, mutoolOut};
    double libraryMedian = 0, mutoolMedian = 0;
    if (!PDF::Bench::MedianSecondsSideBySide(state, library, mutool, libraryMedian, mutoolMedian)) return;
    if (!PDF::Bench::Spawn({"/usr/bin/qpdf", "--check", libraryOut}))
        return state.SkipWithError("the library's output fails qpdf --check");
    state.counters["Library_ms"] = libraryMedian * 1e3;
    state.counters["Mutool_ms"] = mutoolMedian * 1e3;
    state.counters["Ratio"] = libraryMedian > 0 ? mutoolMedian / libraryMedian : 0;
    state.counters["Library_MB"] = PeakMB(library);
    state.counters["Mutool_MB"] = PeakMB(mutool);
    state.counters["LibraryOut_MB"] = SizeMB(libraryOut);
    state.counters["MutoolOut_MB"] = SizeMB(mutoolOut);
}

BENCHMARK(RewriteBesideMutool)
    ->ArgName("file")
    ->DenseRange(0, static_cast<int>(kNames.size()) - 1)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

}  // namespace
