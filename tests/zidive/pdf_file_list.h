// The PDF files the comparisons over the test data and the manuals read, in
// a fixed order, so that a share of them is the same at every run.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace PDF::Testing {

// The PDF files of folder and below, sorted, but the kept fuzz inputs (the
// replays of the fuzz regression tests run those).
inline std::vector<std::filesystem::path> PdfFilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() == ".pdf" && path.string().find("/fuzz/") == std::string::npos)
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace PDF::Testing
