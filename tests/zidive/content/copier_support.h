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
#include <optional>
#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "render_support.h"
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
// CVRN_PDF_CORPUS set, the manuals of LaTeX's base of texlive-latex-base-doc
// (its latex/base folder) as well.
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
    const fs::path manuals = "/usr/share/doc/texlive-doc/latex/base";
    if (std::getenv("CVRN_PDF_CORPUS") != nullptr && fs::is_directory(manuals)) {
        for (const auto& entry : fs::directory_iterator(manuals)) {
            if (entry.path().extension() == ".pdf") files.push_back(entry.path());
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

// Pages drawn alike: the page drawings compared, and those whose pixels
// differ, with the number of pixels.
struct CDrawnAlike {
    int compared = 0;
    std::vector<std::string> differing;
};

// Pixels of two drawings that differ; -1 when they differ in size or either
// is missing.
inline long long DifferingPixels(const std::optional<CRaster>& a, const std::optional<CRaster>& b) {
    if (!a || !b || a->width != b->width || a->height != b->height) return -1;
    long long count = 0;
    for (std::size_t i = 0; i < a->rgb.size(); i += 3)
        count += !std::equal(&a->rgb[i], &a->rgb[i] + 3, &b->rgb[i]) ? 1 : 0;
    return count;
}

// Draws every page of source and copy at 72 dpi with the tools (mutool,
// pdftoppm) and compares the pixels page by page.
inline CDrawnAlike CompareDrawings(const std::filesystem::path& source, const std::filesystem::path& copy,
                                   const std::filesystem::path& folder,
                                   const std::vector<std::string>& tools = {"mutool", "pdftoppm"}) {
    namespace fs = std::filesystem;
    CDrawnAlike result;
    for (const std::string& tool : tools) {
        for (const auto& [file, name] : {std::pair{source, "source"}, std::pair{copy, "copy"}}) {
            const fs::path out = folder / tool / name;
            fs::create_directories(out);
            Succeeds(tool == "mutool"
                         ? "mutool draw -q -r 72 -c rgb -o '" + (out / "p-%d.ppm").string() + "' '" +
                               file.string() + "'"
                         : "pdftoppm -q -r 72 '" + file.string() + "' '" + (out / "p").string() + "'");
        }
        for (const auto& drawn : fs::directory_iterator(folder / tool / "source")) {
            const long long differing = DifferingPixels(
                ReadPPM(drawn.path()), ReadPPM(folder / tool / "copy" / drawn.path().filename()));
            ++result.compared;
            if (differing != 0)
                result.differing.push_back(tool + " " + drawn.path().filename().string() + ": " +
                                           std::to_string(differing) + " pixels");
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
