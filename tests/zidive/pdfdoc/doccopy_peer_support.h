// Whole documents copied by the format-neutral copier from one adapter
// document into a new one, against peers (qpdf, poppler-utils,
// python3-pikepdf): qpdf accepts each copy, pdftoppm draws each of its pages
// like its source's page, pikepdf reads the same boxes, rotation and Info, and
// tests/data/pdfdoc/copies.py finds the same pdfimages and pdffonts rows and
// pdftotext text, stored bytes and samples of the images kept, no more than
// 1.5 times the objects, and a font, pattern or function used many times held
// once.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cvrndoc/docdriver.h"
#include "pdfdoc_support.h"
#include "python_support.h"
#include "radeze/bseerror.h"
#include "tool_support.h"

namespace PDFDOC::CopyPeers {

namespace fs = std::filesystem;

// Of the largest sample value, averaged over a page.
inline constexpr double kMaxMeanDifference = 0.01;

// Pages (0: all of the file) whose copy is drawn otherwise for reasons
// outside the copier.
struct TKnownDifference {
    const char* file;
    std::size_t page;
    const char* reason;
};
inline constexpr TKnownDifference kKnownDifferences[] = {
    {"pagechecks/balance.pdf", 0,
     "poppler draws nothing after a Q with nothing saved; the copy leaves it out"},
    {"pdfdoc/meshes.pdf", 2, "the adapter has no shading for a mesh with a Function"},
    {"pdfdoc/meshes.pdf", 5, "the adapter has no shading for a mesh with a Function"},
    {"pdfdoc/patterns.pdf", 12, "the adapter makes no pattern of PaintType 3"},
    {"pagechecks/transparency.pdf", 45,
     "the document model carries no SMaskInData: a JPX image's own alpha is not used in the copy"},
};

inline const char* KnownDifference(const fs::path& name, std::size_t page) {
    for (const TKnownDifference& known : kKnownDifferences)
        if (name.string().ends_with(known.file) && (known.page == 0 || known.page == page))
            return known.reason;
    return nullptr;
}

// What copies.py compare finds in the copy of a file for reasons outside
// the copier: the file, the line's start, and why.
inline constexpr const char* kUnlistedWidths =
    "the font factory gives a simple font without Widths the widths the adapter reads, which differ from "
    "the built-in metrics poppler uses for the source, so words break elsewhere";
inline constexpr const char* kUnusedFonts = "fonts in resources that no content shows are not copied";
inline constexpr const char* kAppearances =
    "the fonts and text of annotation appearances, which a page copy leaves to the document layer";
inline constexpr const char* kMissingFont =
    "text names a font its resources lack; the adapter reads it in Helvetica, which the copy then holds";

struct TKnownLine {
    const char* file;
    const char* start;
    const char* reason;
};
inline constexpr TKnownLine kKnownComparisons[] = {
    {"pdfdoc/images.pdf", "raw /ASCIIHexDecode",
     "the document model has no compression for ASCIIHex or RunLength: their samples pass unfiltered"},
    {"pdfdoc/content.pdf", "image only in",
     "the adapter hands inline images on decoded and without compression, so inline DCT and CCITT data "
     "arrive unfiltered, with the same samples"},
    {"images/images.pdf", "image only in source: 1 image 7 5 devn",
     "the DeviceN image's tint transform has one input for two colorants, which the adapter reads as no "
     "function: the image is dropped with its report"},
    {"fonts.pdf painted", "text differs", kUnlistedWidths},
    {"guessed/names.pdf", "text differs", kUnlistedWidths},
    {"pdfdoc/fonts.pdf", "font only in source", kUnusedFonts},
    {"pdfdoc/resources.pdf", "font only in source", kUnusedFonts},
    {"doctraverse/resources.pdf", "font only in source", kUnusedFonts},
    {"transparency/rows.pdf", "font only in source", kUnusedFonts},
    {"splmrgforms/", "font only in source", kAppearances},
    {"splmrgforms/", "text differs", kAppearances},
    {"updates/", "font only in copy", kMissingFont},
    {"updates/", "text differs", kMissingFont},
    {"filters/xref_stream.pdf", "font only in copy", kMissingFont},
    {"filters/xref_stream.pdf", "text differs", kMissingFont},
};

inline const char* KnownComparison(const fs::path& name, const std::string& line) {
    for (const TKnownLine& known : kKnownComparisons)
        if (name.string().find(known.file) != std::string::npos && line.rfind(known.start, 0) == 0)
            return known.reason;
    return nullptr;
}

// Lines of readings (of every file for an empty file) that the adapter
// reads otherwise than pikepdf, left out of the comparison.
inline constexpr TKnownDifference kKnownReadings[] = {
    {"", 0, "info /Trapped"},           // a name, which Info entries read as empty text
    {"pdffiles/", 0, "info /Subject"},  // bytes that are no text, read as empty text
    {"capi/boxes.pdf", 0, "page 8 "},   // an empty media box, read as the default
};

inline std::vector<std::string> Comparable(const fs::path& name, const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        const bool known =
            std::any_of(std::begin(kKnownReadings), std::end(kKnownReadings), [&](const auto& known) {
                return name.string().find(known.file) != std::string::npos &&
                       line.rfind(known.reason, 0) == 0;
            });
        if (!known) kept.push_back(line);
    }
    return kept;
}

// Keeps the messages of what the copier reports.
class CMessages : public ZAZ::IErrorContext {
public:
    void OnReportError(ZAZ::CContextError* error) override {
        unsigned short buffer[256];
        std::string message;
        if (error->FormatMessage(buffer, 256) > 0)
            for (const unsigned short* unit = buffer; *unit != 0; ++unit) message += static_cast<char>(*unit);
        m_messages.push_back(message);
        delete error;
    }
    void OnReport(TPDFErrorCode code, va_list) override { m_messages.push_back(std::to_string(code)); }
    ZAZ::CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnAddContextInfo(ZAZ::CContextError*) override {}

    std::vector<std::string> m_messages;
};

// A new document holding the copy of the document of bytes; empty when the
// source does not open or the copy throws.
inline std::string CopyDocument(const std::string& bytes, ZAZ::IErrorContext* context) {
    try {
        const ZAZ::CObjectPtr<CDocument> source = Testing::OpenBytes(bytes);
        Testing::CNewDocument target;
        DOC::CDriver driver(context);
        driver.CopyDocument(*source, *target.document);
        return target.Close();
    } catch (const ZAZ::CError&) {
        return "";
    } catch (const ZAZ::CError*) {
        return "";
    }
}

// The drawings of file's pages at 36 dpi, in page order, without their
// annotations, which the copier leaves to the document layer.
inline std::vector<fs::path> Draw(const fs::path& file, const fs::path& prefix) {
    PDF::Testing::Succeeds("timeout 20 pdftoppm -r 36 -gray -hide-annotations '" + file.string() + "' '" +
                           prefix.string() + "' >/dev/null 2>&1");
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(prefix.parent_path()))
        if (entry.path().filename().string().rfind(prefix.filename().string() + "-", 0) == 0)
            pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The mean absolute difference of two drawings as a share of 255; 1 when
// their sizes differ.
inline double Difference(const fs::path& a, const fs::path& b) {
    int wa = 0, ha = 0, wb = 0, hb = 0;
    const std::vector<unsigned char> first = PDF::Testing::GraySamples(a, wa, ha),
                                     second = PDF::Testing::GraySamples(b, wb, hb);
    if (wa != wb || ha != hb || first.size() != second.size() || first.empty()) return 1;
    double sum = 0;
    for (std::size_t i = 0; i < first.size(); ++i) sum += std::abs(first[i] - second[i]);
    return sum / (255.0 * first.size());
}

// What copies.py reads of each file: its Info and page lines, and its
// object counts.
struct TReading {
    std::vector<std::string> lines;
    std::string objects;
};

// What copies.py compare finds lost or gained in each copy, by source, and
// the copy's objects against the source's.
struct TComparison {
    std::vector<std::string> lines;
    int sourceObjects = 0, copyObjects = 0;
};

inline std::map<std::string, TComparison> Compare(const std::string& script,
                                                  const std::vector<fs::path>& pairs) {
    std::string arguments = "compare";
    for (const fs::path& file : pairs) arguments += " '" + file.string() + "'";
    std::istringstream output(PDF::Testing::RunPython(Testing::FileBytes(script), arguments));
    std::map<std::string, TComparison> comparisons;
    TComparison* current = nullptr;
    for (std::string line; std::getline(output, line);) {
        if (line.rfind("pair ", 0) == 0)
            current = &comparisons[line.substr(5)];
        else if (current != nullptr && line.rfind("objects ", 0) == 0)
            std::sscanf(line.c_str(), "objects %d %d", &current->sourceObjects, &current->copyObjects);
        else if (current != nullptr)
            current->lines.push_back(line);
    }
    return comparisons;
}

inline std::map<std::string, TReading> Read(const std::string& script, const std::vector<fs::path>& files) {
    std::string arguments = "read";
    for (const fs::path& file : files) arguments += " '" + file.string() + "'";
    std::istringstream output(PDF::Testing::RunPython(Testing::FileBytes(script), arguments));
    std::map<std::string, TReading> readings;
    TReading* current = nullptr;
    for (std::string line; std::getline(output, line);) {
        if (line.rfind("file ", 0) == 0)
            current = &readings[line.substr(5)];
        else if (current != nullptr && line.rfind("objects ", 0) == 0)
            current->objects = line;
        else if (current != nullptr)
            current->lines.push_back(line);
    }
    return readings;
}

inline bool HasPeers() {
    return PDF::Testing::HasPython("pikepdf") && PDF::Testing::Succeeds("pdftoppm -v >/dev/null 2>&1") &&
           PDF::Testing::Succeeds("qpdf --version >/dev/null 2>&1");
}

struct TCopies {
    int files = 0, pages = 0, different = 0, reports = 0;
};

// Copies source (stripped from name) into copy and compares the two; false
// when it was not copied (the source does not open or the copy threw).
inline bool CopyAndCompare(const fs::path& source, const fs::path& name, const fs::path& copy,
                           const fs::path& folder, TCopies& copies) {
    CMessages context;
    const std::string bytes = CopyDocument(Testing::FileBytes(source), &context);
    if (bytes.empty()) return false;
    std::ofstream(copy, std::ios::binary) << bytes;
    ++copies.files;
    copies.reports += static_cast<int>(context.m_messages.size());
    std::string reports;
    for (const std::string& message : context.m_messages) reports += "\n  " + message;
    EXPECT_TRUE(PDF::Testing::Succeeds("qpdf --check '" + copy.string() + "' >/dev/null 2>&1")) << name;
    const std::vector<fs::path> drawn = Draw(source, folder / "s"), copied = Draw(copy, folder / "c");
    EXPECT_EQ(drawn.size(), copied.size()) << name;
    for (std::size_t i = 0; i < std::min(drawn.size(), copied.size()); ++i) {
        ++copies.pages;
        const double difference = Difference(drawn[i], copied[i]);
        if (difference <= kMaxMeanDifference) continue;
        ++copies.different;
        if (const char* reason = KnownDifference(name, i + 1)) {
            std::printf("%s page %zu differs by %.1f %%: %s\n", name.c_str(), i + 1, 100 * difference,
                        reason);
            continue;
        }
        ADD_FAILURE() << name << " page " << i + 1 << " differs by " << 100 * difference << " %" << reports;
    }
    for (const fs::path& page : drawn) fs::remove(page);
    for (const fs::path& page : copied) fs::remove(page);
    return true;
}

class CopyPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasPeers()) GTEST_SKIP() << "poppler-utils, qpdf or python3-pikepdf is not installed";
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    const fs::path m_folder = fs::path(::testing::TempDir()) / ("doccopies-" + std::to_string(getpid()));
    const std::string m_script = Testing::DataPath("pdfdoc/copies.py").string();
};

}  // namespace PDFDOC::CopyPeers
