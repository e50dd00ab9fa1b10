// Merges through the page-range copy for the outline and named-destination
// tests, and the readers of tests/data/splmrgoutline.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "copier_support.h"
#include "python_support.h"
#include "splmrg_support.h"
#include "tool_support.h"

namespace PDF::Testing {

using TRanges = std::vector<std::pair<int, int>>;

inline std::filesystem::path OutlineData(const char* name) {
    return std::filesystem::path(CVRN_TEST_DATA_DIR) / "splmrgoutline" / name;
}

inline std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

inline std::string OutlineFile() {
    return ReadFileBytes(OutlineData("outline.pdf"));
}

// Bytes written where the tools can read them, removed afterwards.
class CSavedFile {
public:
    CSavedFile(const std::string& bytes, const std::string& tag)
        : m_path(std::filesystem::temp_directory_path() /
                 ("cvrn-outline-" + tag + "-" + std::to_string(getpid()) + ".pdf")) {
        std::ofstream(m_path, std::ios::binary) << bytes;
    }
    ~CSavedFile() { std::filesystem::remove(m_path); }
    CSavedFile(const CSavedFile&) = delete;
    CSavedFile& operator=(const CSavedFile&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// What readoutline.py prints of a file.
inline std::string ReadOutline(const std::filesystem::path& path) {
    return Output(std::string(kPython) + " " + Quoted(OutlineData("readoutline.py")) + " " + Quoted(path) +
                  " 2>&1");
}

inline bool QpdfIsClean(const std::filesystem::path& path) {
    return Succeeds("qpdf --check " + Quoted(path));
}

// Each input's ranges copied in order into a new output by a copier of its
// own with flags; the output's bytes, empty when a range fails.
inline std::string MergeInputs(const std::vector<std::pair<std::string, TRanges>>& inputs, unsigned flags) {
    CMerge merge;
    for (const auto& [bytes, ranges] : inputs) {
        CSplMrgInputDocument* input = merge.AddInput(bytes);
        if (input == nullptr) return std::string();
        CSplMrgCopier copier(input, merge.Output(), flags);
        for (const auto& [first, last] : ranges)
            if (!copier.CopyPages(first, last)) return std::string();
    }
    return merge.Close();
}

}  // namespace PDF::Testing
