// Four pages to a sheet, at half size, of the largest manual of
// texlive-latex-base-doc, each contender in a process of its own, timed with
// its peak resident memory (counter PeakRSS_MB) and the size of what it
// wrote (Output_MB):
// - NUp/groups_library: zidive_nup copies each page as a group of the
//   assembly layer and paints it into a quarter of a sheet;
// - NUp/overlay_pikepdf: pikepdf_nup.py makes each page a form XObject
//   (Page.as_form_xobject) and lays it over a quarter of a sheet
//   (Page.add_overlay).
// Five runs each; read the medians.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchprocess.h"

namespace {

namespace fs = std::filesystem;

std::string LargestManual() {
    const fs::path folder = "/usr/share/doc/texlive-doc/latex/base";
    std::string largest;
    std::uintmax_t size = 0;
    if (!fs::exists(folder)) return largest;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".pdf" && entry.is_regular_file() && entry.file_size() > size) {
            size = entry.file_size();
            largest = entry.path().string();
        }
    return largest;
}

void NUp(benchmark::State& state, std::vector<std::string> command) {
    const fs::path output = fs::path(CVRN_BENCH_DATA_DIR) / "nup.pdf";
    fs::create_directories(output.parent_path());
    for (std::string& word : command)
        if (word == "OUT") word = output.string();
    const std::string manual = LargestManual();
    PDF::Bench::TimeOnFile(state, command, manual, "no manual of texlive-latex-base-doc");
    std::error_code error;
    state.counters["Output_MB"] = static_cast<double>(fs::file_size(output, error)) / (1024.0 * 1024.0);
}

using TCommand = std::vector<std::string>;

BENCHMARK_CAPTURE(NUp, groups_library, TCommand{CVRN_BENCH_NUP, "OUT", "FILE"})->Apply(PDF::Bench::FiveRuns);
BENCHMARK_CAPTURE(NUp, overlay_pikepdf, TCommand{"/usr/bin/python3", CVRN_BENCH_PIKEPDF_NUP, "OUT", "FILE"})
    ->Apply(PDF::Bench::FiveRuns);

}  // namespace
