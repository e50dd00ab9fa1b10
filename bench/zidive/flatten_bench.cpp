// Flattening 100,000 annotations (1,000 pages of 100 squares with
// appearances, the annotation benchmark's file), each contender in a process
// of its own, timed with its peak resident memory (counter PeakRSS_MB):
// - Flatten/copy_flatten_library: zidive_flatten copies every page with
//   annotations, form fields and links drawn into the content and writes
//   the output;
// - Flatten/flatten_qpdf: qpdf --flatten-annotations=all writes the same.
// Five runs each; read the medians.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

namespace fs = std::filesystem;

std::string AnnotationsFile() {
    static const std::string path =
        PDF::Bench::MadeOnce(fs::path(CVRN_BENCH_DATA_DIR) / "annotations.pdf",
                             {"/usr/bin/python3", CVRN_BENCH_ANNOTS_SCRIPT, "many", "100000", "FILE"});
    return path;
}

void Flatten(benchmark::State& state, std::vector<std::string> command) {
    for (std::string& word : command)
        if (word == "OUT") word = (fs::path(CVRN_BENCH_DATA_DIR) / "flattened.pdf").string();
    PDF::Bench::TimeOnFile(state, command, AnnotationsFile(), "the file of annotations could not be made");
}

using TCommand = std::vector<std::string>;

BENCHMARK_CAPTURE(Flatten, copy_flatten_library, TCommand{CVRN_BENCH_FLATTEN, "FILE", "OUT"})
    ->Apply(PDF::Bench::FiveRuns);
BENCHMARK_CAPTURE(Flatten, flatten_qpdf,
                  TCommand{"/usr/bin/qpdf", "--flatten-annotations=all", "FILE", "OUT"})
    ->Apply(PDF::Bench::FiveRuns);

}  // namespace
