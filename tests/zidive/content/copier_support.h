// One-page files for the tests of the content copiers, and reading the
// rewritten content back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"

namespace PDF::Testing {

// The optional-content group 5 0 R, hidden by the default configuration:
// "/Properties<</Hidden 5 0 R>>" names it for content.
inline constexpr const char* kHiddenGroup = "<</Type/OCG/Name(hidden)>>";

// A file whose page (200 × 100 points) has content and the resources
// dictionary text; objects are numbered bodies (5 on), object 5 an
// optional-content group that is off.
inline std::string CopierPageFile(const std::string& content, const std::string& resources,
                                  const std::map<int, std::string>& objects = {}) {
    CPdfBuilder builder;
    builder.Object(1, "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[5 0 R]/D<</OFF[5 0 R]>>>>>>");
    builder.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    builder.Object(
        3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Resources " + resources + "/Contents 4 0 R>>");
    builder.Stream(4, "", content);
    builder.Object(5, kHiddenGroup);
    int size = 6;
    for (const auto& [number, body] : objects) {
        builder.Object(number, body);
        size = std::max(size, number + 1);
    }
    builder.XRefTable("/Size " + std::to_string(size) + "/Root 1 0 R");
    return builder.Text();
}

inline std::string Text(ZAZ::CMemoryStream& stream) {
    stream.Reset();
    return ReadAll(&stream);
}

// The files the copiers are compared on: those of the producers made by
// tests/data/producers (pdflatex, LibreOffice, cairo, ghostscript, groff,
// lualatex), the optional-content files of tests/data/optionalcontent and,
// made into folder, the optional content of make_optional.py; with
// CVRN_PDF_CORPUS set, every manual of texlive-latex-base-doc as well.
inline std::vector<std::filesystem::path> CopierFiles(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(CVRN_TEST_DATA_DIR);
    std::vector<fs::path> files;
    for (const char* subfolder : {"producers", "optionalcontent"}) {
        for (const auto& entry : fs::directory_iterator(data / subfolder)) {
            if (entry.path().extension() == ".pdf") files.push_back(entry.path());
        }
    }
    const fs::path optional = folder / "optional.pdf";
    if (Succeeds(std::string(kPython) + " '" + (data / "copiers" / "make_optional.py").string() + "' '" +
                 optional.string() + "'"))
        files.push_back(optional);
    if (std::getenv("CVRN_PDF_CORPUS") != nullptr) {
        std::istringstream listed(Output("dpkg -L texlive-latex-base-doc 2>/dev/null"));
        for (std::string line; std::getline(listed, line);) {
            if (fs::path(line).extension() == ".pdf" && fs::is_regular_file(line)) files.push_back(line);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline bool HasCopierPeers() {
    return HasPython("pikepdf") && Succeeds("mutool -v") && Succeeds("pdftoppm -v") &&
           Succeeds("qpdf --version");
}

// A folder of its own under the tests' temporary folder, removed with the
// object.
struct CScratch {
    explicit CScratch(const std::string& name)
        : path(std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~CScratch() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// Pages drawn alike: pages compared and those whose pixels differ.
struct CDrawnAlike {
    int compared = 0;
    std::vector<std::string> differing;
};

// Draws every page of source and copy at 72 dpi with mutool and pdftoppm
// and compares the pixels page by page. mutool applies every policy of a
// membership dictionary as AnyOn, so that it draws what the file hides in
// order.pdf, which lists each policy: pdftoppm alone draws that file.
inline CDrawnAlike CompareDrawings(const std::filesystem::path& source, const std::filesystem::path& copy,
                                   const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    CDrawnAlike result;
    const bool policies = source.filename() == "order.pdf";
    for (const char* tool : {"mutool", "pdftoppm"}) {
        if (policies && std::string(tool) == "mutool") continue;
        for (const auto& [file, name] : {std::pair{source, "source"}, std::pair{copy, "copy"}}) {
            const fs::path out = folder / tool / name;
            fs::create_directories(out);
            Succeeds(std::string(tool) == "mutool"
                         ? "mutool draw -q -r 72 -o '" + (out / "p-%d.png").string() + "' '" + file.string() +
                               "'"
                         : "pdftoppm -q -r 72 -png '" + file.string() + "' '" + (out / "p").string() + "'");
        }
        for (const auto& drawn : fs::directory_iterator(folder / tool / "source")) {
            const fs::path other = folder / tool / "copy" / drawn.path().filename();
            if (LoadFile(drawn.path()) != LoadFile(other))
                result.differing.push_back(std::string(tool) + " " + drawn.path().filename().string());
            ++result.compared;
        }
        fs::remove_all(folder / tool);
    }
    return result;
}

// What content_checks.py prints of a file in mode (forms or names).
inline std::string ContentChecks(const std::string& mode, const std::filesystem::path& file) {
    return Output(std::string(kPython) + " '" +
                  (std::filesystem::path(CVRN_TEST_DATA_DIR) / "copiers" / "content_checks.py").string() +
                  "' " + mode + " '" + file.string() + "' 2>&1");
}

}  // namespace PDF::Testing
