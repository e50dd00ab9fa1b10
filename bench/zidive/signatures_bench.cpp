// The signature fields of a file of 200 signatures, each in an incremental
// update of its own (tests/data/signatures/make_signed.py --many, signed by
// openssl on first use into the build folder), each contender in a process of
// its own, timed with its peak resident memory (counter PeakRSS_MB):
// - Signatures/load_library: zidive_signatures opens the file, lists the
//   fields and reads every field's name, signer and signing date;
// - Signatures/pdfsig: pdfsig -nocert shows the same for every field (and the
//   digests it checks, which the library does not compute).
// Five runs each; read the medians.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSignatures = "200";

std::string SignaturesFile() {
    static const std::string path = PDF::Bench::MadeOnce(
        fs::path(CVRN_BENCH_DATA_DIR) / "signatures" / "many.pdf",
        {"/usr/bin/python3", CVRN_BENCH_MAKE_SIGNED, (fs::path(CVRN_BENCH_DATA_DIR) / "signatures").string(),
         "--many", kSignatures});
    return path;
}

void Signatures(benchmark::State& state, const std::vector<std::string>& command) {
    PDF::Bench::TimeOnFile(state, command, SignaturesFile(), "the signed file could not be made");
}

using TCommand = std::vector<std::string>;

BENCHMARK_CAPTURE(Signatures, load_library, TCommand{CVRN_BENCH_SIGNATURES, "FILE"})
    ->Apply(PDF::Bench::FiveRuns);
BENCHMARK_CAPTURE(Signatures, pdfsig, TCommand{"/usr/bin/pdfsig", "-nocert", "FILE"})
    ->Apply(PDF::Bench::FiveRuns);

}  // namespace
