// The annotation model at 100,000 annotations (1,000 pages of 100 squares
// with contents, name, colour, border and appearance), each contender in a
// process of its own, timed with its peak resident memory (counter
// PeakRSS_MB):
// - Annotations/load_store_library: zidive_annots opens the file, loads
//   every annotation into its object, marks it changed and stores it back
//   into its dictionary;
// - Annotations/read_rewrite_pikepdf: pikepdf opens the file, reads every
//   annotation dictionary and sets each of its entries again
//   (tests/data/annotation/annots.py rewrite).
// Neither writes the file. The file is made by pikepdf on first use into the
// build folder. Five runs each; read the medians.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAnnotations = "100000";

std::string AnnotationsFile() {
    static const std::string path =
        PDF::Bench::MadeOnce(fs::path(CVRN_BENCH_DATA_DIR) / "annotations.pdf",
                             {"/usr/bin/python3", CVRN_BENCH_ANNOTS_SCRIPT, "many", kAnnotations, "FILE"});
    return path;
}

void Annotations(benchmark::State& state, const std::vector<std::string>& command) {
    PDF::Bench::TimeOnFile(state, command, AnnotationsFile(), "the file of annotations could not be made");
}

using TCommand = std::vector<std::string>;

BENCHMARK_CAPTURE(Annotations, load_store_library, TCommand{CVRN_BENCH_ANNOTS, "FILE"})
    ->Apply(PDF::Bench::FiveRuns);
BENCHMARK_CAPTURE(Annotations, read_rewrite_pikepdf,
                  TCommand{"/usr/bin/python3", CVRN_BENCH_ANNOTS_SCRIPT, "rewrite", "FILE"})
    ->Apply(PDF::Bench::FiveRuns);

}  // namespace
