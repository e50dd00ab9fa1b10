// The large PDF file the C interface's benchmarks read: made by
// make_large_pdf.py into the build folder on first use.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace CApi::Bench {

// The file's path; empty when it cannot be made.
inline std::string LargeFile() {
    const std::filesystem::path path = std::filesystem::path(CVRN_BENCH_DATA_DIR) / "large.pdf";
    static const bool made = [&] {
        if (std::filesystem::exists(path)) return true;
        const std::string command =
            "python3 '" CVRN_BENCH_MAKE_LARGE_PDF "' '" CVRN_BENCH_SOURCE_PDF "' '" CVRN_BENCH_DATA_DIR "'";
        return std::system(command.c_str()) == 0;
    }();
    return made ? path.string() : std::string();
}

}  // namespace CApi::Bench
