// The large PDF files of the file benchmarks: make_large_pdf.py's
// large.pdf (60,000 objects, 310 MB of streams) and its object-stream form,
// made from a test file into the build folder on first use.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace PDF::Bench {

// The path of one of the two; empty when they cannot be made.
inline std::string LargeFile(bool objectStreams) {
    namespace fs = std::filesystem;
    static const bool made = [] {
        const fs::path folder = CVRN_BENCH_DATA_DIR;
        if (fs::exists(folder / "large.pdf") && fs::exists(folder / "large-objstm.pdf")) return true;
        const std::string command =
            "python3 '" CVRN_BENCH_MAKE_LARGE_PDF "' '" CVRN_BENCH_SOURCE_PDF "' '" + folder.string() + "'";
        return std::system(command.c_str()) == 0;
    }();
    if (!made) return {};
    return (fs::path(CVRN_BENCH_DATA_DIR) / (objectStreams ? "large-objstm.pdf" : "large.pdf")).string();
}

}  // namespace PDF::Bench
