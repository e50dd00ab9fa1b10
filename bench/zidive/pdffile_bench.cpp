// Opening a large PDF file (60,000 objects, 310 MB of streams, made from a
// test file by make_large_pdf.py into the build folder on first use), once
// behind a cross-reference table and once with object streams:
// - PdfFileOpen: opening alone, which reads the cross-reference sections and
//   nothing else;
// - PdfFileOpenLoadAll: opening and loading every object, in this process;
// - PdfFileProcess/...: the same in a process of its own, whose time and peak
//   resident memory (counter PeakRSS_MB, from GNU time) are measured, for the
//   library's zidive_pdfwalk and its peers: qpdf_pdfwalk on qpdf's library
//   (parses every object) and `mutool show -o /dev/null FILE grep` (prints
//   every object on one line).
// - PdfFileObjectsProcess/...: every object of a file of 100,000 small
//   dictionaries spread over 20 interleaved object streams, and of one of
//   30,000 each in an object stream of its own (both made by
//   tests/data/objstm/make_interleaved.py), loaded by zidive_pdfwalk, checked
//   by `qpdf --check` and shown by mutool, each in a process of its own;
// - PdfFileWriteProcess/...: a new file of 60,000 small dictionaries written
//   with and without object streams in a process of its own, by the
//   library's zidive_pdfwrite and by qpdf_pdfwrite on qpdf's library, with
//   the peak resident memory of each.
// - PdfRewriteProcess/...: every object of a file rewritten into a new one
//   with object streams, in a process of its own, by the library's
//   zidive_pdfrewrite, by `mutool clean -gg` and by
//   `qpdf --object-streams=generate`: the pages of five TeX Live manuals
//   joined by `qpdf --empty --pages` (about 147,000 objects), 120,000 small
//   dictionaries in 20 interleaved object streams and 30,000 each in a
//   stream of its own (bench/zidive/pdfrewrite/run_rewrite_bench.py runs
//   the same with the contenders taking turns).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"
#include "largefile.h"
#include "pdfwalk/pdfwalk.h"

namespace {

namespace fs = std::filesystem;

void PdfFileOpen(benchmark::State& state) {
    const std::string path = PDF::Bench::LargeFile(state.range(0) != 0);
    if (path.empty()) return state.SkipWithError("the large files could not be made");
    for (auto _ : state) benchmark::DoNotOptimize(PDF::Bench::OpenAndLoadAll(path.c_str(), false));
}

void PdfFileOpenLoadAll(benchmark::State& state) {
    const std::string path = PDF::Bench::LargeFile(state.range(0) != 0);
    if (path.empty()) return state.SkipWithError("the large files could not be made");
    long loaded = 0;
    for (auto _ : state) loaded = PDF::Bench::OpenAndLoadAll(path.c_str(), true);
    state.counters["Objects"] = static_cast<double>(loaded);
}

void PdfFileProcess(benchmark::State& state, const std::vector<std::string>& command) {
    PDF::Bench::TimeOnFile(state, command, PDF::Bench::LargeFile(state.range(0) != 0),
                           "the large files could not be made");
}

// The files of small objects in interleaved object streams, made on first
// use: 100,000 objects in 20 streams, or 30,000 objects each in a stream
// of its own; empty when it cannot be made.
std::string ObjectsFile(bool streamPerObject) {
    const char* counts = streamPerObject ? "30000 30000" : "100000 20";
    const fs::path file =
        fs::path(CVRN_BENCH_DATA_DIR) / (streamPerObject ? "stream-per-object.pdf" : "interleaved.pdf");
    if (fs::exists(file)) return file.string();
    fs::create_directories(CVRN_BENCH_DATA_DIR);
    const std::string command = "python3 '" CVRN_BENCH_MAKE_INTERLEAVED "' '" + file.string() + "' " + counts;
    return std::system(command.c_str()) == 0 ? file.string() : std::string();
}

void PdfFileObjectsProcess(benchmark::State& state, const std::vector<std::string>& command) {
    PDF::Bench::TimeOnFile(state, command, ObjectsFile(state.range(0) != 0),
                           "the file of small objects could not be made");
}

// The objects of the written files.
constexpr const char* kWrittenObjects = "60000";

void PdfFileWriteProcess(benchmark::State& state, const std::string& program) {
    const std::string output = (fs::path(CVRN_BENCH_DATA_DIR) / "written.pdf").string();
    fs::create_directories(CVRN_BENCH_DATA_DIR);
    const std::vector<std::string> command = {program, kWrittenObjects, std::to_string(state.range(0)),
                                              output};
    PDF::Bench::TimeProcess(state, command);
    if (state.error_occurred()) return;
    state.counters["FileSize_MB"] = static_cast<double>(fs::file_size(output)) / (1024.0 * 1024.0);
}

void Settings(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("objstm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(PdfFileOpen)->Apply(Settings);
BENCHMARK(PdfFileOpenLoadAll)->Apply(Settings);
BENCHMARK_CAPTURE(PdfFileProcess, library, {CVRN_BENCH_WALK, "FILE"})
    ->Apply(Settings)
    ->UseManualTime()
    ->Iterations(5);
#ifdef CVRN_BENCH_QPDF_WALK
BENCHMARK_CAPTURE(PdfFileProcess, qpdf, {CVRN_BENCH_QPDF_WALK, "FILE"})
    ->Apply(Settings)
    ->UseManualTime()
    ->Iterations(5);
#endif
BENCHMARK_CAPTURE(PdfFileProcess, mutool, {"mutool", "show", "-o", "/dev/null", "FILE", "grep"})
    ->Apply(Settings)
    ->UseManualTime()
    ->Iterations(5);

void ObjectsSettings(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("streamPerObject")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
}

BENCHMARK_CAPTURE(PdfFileObjectsProcess, library, {CVRN_BENCH_WALK, "FILE"})->Apply(ObjectsSettings);
BENCHMARK_CAPTURE(PdfFileObjectsProcess, qpdf_check, {"qpdf", "--check", "FILE"})->Apply(ObjectsSettings);
BENCHMARK_CAPTURE(PdfFileObjectsProcess, mutool, {"mutool", "show", "-o", "/dev/null", "FILE", "grep"})
    ->Apply(ObjectsSettings);

// The files rewritten, made on first use: 0 the joined manuals, 1 the
// small objects in 20 streams, 2 the objects each in a stream of its own.
std::string RewrittenFile(long long which) {
    if (which == 2) return ObjectsFile(true);
    const fs::path folder(CVRN_BENCH_DATA_DIR);
    if (which == 1)
        return PDF::Bench::MadeOnce(folder / "rewrite-objects.pdf",
                                    {"python3", CVRN_BENCH_MAKE_INTERLEAVED, "FILE", "120000", "20"});
    const std::string manuals = "/usr/share/doc/texlive-doc/latex/";
    std::vector<std::string> maker = {"qpdf", "--empty", "--pages"};
    for (const char* name : {"base/source2e.pdf", "l3kernel/interface3.pdf", "l3kernel/source3.pdf",
                             "hyperref/hyperref.pdf", "koma-script/scrguide-en.pdf"})
        maker.push_back(manuals + name);
    maker.insert(maker.end(), {"--", "FILE"});
    return PDF::Bench::MadeOnce(folder / "manuals.pdf", maker);
}

void PdfRewriteProcess(benchmark::State& state, std::vector<std::string> command) {
    const std::string output = (fs::path(CVRN_BENCH_DATA_DIR) / "rewritten.pdf").string();
    std::replace(command.begin(), command.end(), std::string("OUT"), output);
    PDF::Bench::TimeOnFile(state, command, RewrittenFile(state.range(0)), "the file could not be made");
    if (!state.error_occurred())
        state.counters["FileSize_MB"] = static_cast<double>(fs::file_size(output)) / (1024.0 * 1024.0);
}

void RewriteSettings(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("file")
        ->DenseRange(0, 2)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
}

BENCHMARK_CAPTURE(PdfRewriteProcess, library, {CVRN_BENCH_REWRITE, "FILE", "OUT"})->Apply(RewriteSettings);
BENCHMARK_CAPTURE(PdfRewriteProcess, mutool, {"mutool", "clean", "-gg", "FILE", "OUT"})
    ->Apply(RewriteSettings);
BENCHMARK_CAPTURE(PdfRewriteProcess, qpdf, {"qpdf", "--object-streams=generate", "FILE", "OUT"})
    ->Apply(RewriteSettings);

BENCHMARK_CAPTURE(PdfFileWriteProcess, library, CVRN_BENCH_WRITE)
    ->Apply(Settings)
    ->UseManualTime()
    ->Iterations(5);
#ifdef CVRN_BENCH_QPDF_WRITE
BENCHMARK_CAPTURE(PdfFileWriteProcess, qpdf, CVRN_BENCH_QPDF_WRITE)
    ->Apply(Settings)
    ->UseManualTime()
    ->Iterations(5);
#endif

}  // namespace
