// The whole-file checks of a page copy: a file copied by some copier and
// compared with its source by qpdf's check, pdftotext, pdffonts, pdfinfo's
// boxes and pdftoppm's drawings, and copied once more without page content.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_file_list.h"
#include "pdfcopy/copier_support.h"
#include "python_support.h"
#include "tool_support.h"
#include "zidive/pdfcopy/pdfcopyoption.h"

namespace PDF::Testing {

// The copy of source's bytes with every page, under the copy-flags word
// given; nullopt for bytes that are no document with pages, empty when the
// copy fails.
using TPageCopy = std::function<std::optional<std::string>(const std::string& bytes, unsigned flags)>;

// A scratch folder of one file's checks, removed at their end.
struct CFolder {
    CFolder() { std::filesystem::create_directories(path); }
    ~CFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-pages-all-" + std::to_string(getpid()));
};

// The pages first to last of path (all pages when last is 0) drawn at 72 dpi
// in gray by pdftoppm, in page order.
inline std::vector<std::filesystem::path> Draw(const std::string& path, const std::filesystem::path& folder,
                                               const char* prefix, int first = 1, int last = 0) {
    std::vector<std::filesystem::path> pages;
    const std::string range =
        " -f " + std::to_string(first) + (last > 0 ? " -l " + std::to_string(last) : std::string());
    // The host word copies no annotations: they are not drawn.
    if (!Testing::Succeeds("pdftoppm -r 72 -gray -hide-annotations" + range + " '" + path + "' '" +
                           (folder / prefix).string() + "'"))
        return pages;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(std::string(prefix) + "-", 0) == 0)
            pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The share of pixels of two binary PGM files more than 16 levels apart, in
// thousandths; 1000 when they differ in size or cannot be read.
inline int ApartPerMille(const std::filesystem::path& one, const std::filesystem::path& two) {
    const std::string a = ReadFileBytes(one), b = ReadFileBytes(two);
    if (a.size() != b.size() || a.empty()) return 1000;
    std::size_t apart = 0;
    // The headers are alike for alike sizes; a difference there counts too.
    // Plain pointers: the drawings of a manual are a gigabyte of pixels, and
    // the unoptimised test build calls the string's operator[] for each.
    const auto* pixelOfA = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pixelOfB = reinterpret_cast<const unsigned char*>(b.data());
    for (const unsigned char* end = pixelOfA + a.size(); pixelOfA != end; ++pixelOfA, ++pixelOfB)
        apart += (*pixelOfA > *pixelOfB ? *pixelOfA - *pixelOfB : *pixelOfB - *pixelOfA) > 16;
    return static_cast<int>(apart * 1000 / a.size());
}

inline int FontCount(const std::string& path) {
    const std::string listed = Testing::Output("pdffonts '" + path + "' 2>/dev/null");
    return static_cast<int>(std::count(listed.begin(), listed.end(), '\n'));
}

// The boxes and rotations pdfinfo lists, a rotation that is no quarter turn
// given as 0, as the copy reads it.
inline std::string Boxes(const std::string& path) {
    std::istringstream listed(Testing::Output("pdfinfo -box -f 1 -l 100000 '" + path + "' 2>/dev/null"));
    std::string boxes;
    for (std::string line; std::getline(listed, line);) {
        if (line.rfind("Page ", 0) != 0) continue;
        if (const std::size_t at = line.find("rot:"); at != std::string::npos) {
            const int rotation = std::atoi(line.c_str() + at + 4);
            line = line.substr(0, at) + "rot: " + std::to_string(rotation % 90 != 0 ? 0 : rotation);
        } else if (line.find("Box:") == std::string::npos && line.find("size:") == std::string::npos) {
            continue;
        }
        boxes += line + "\n";
    }
    return boxes;
}

// The errors and warnings qpdf --check reports.
inline int QpdfErrors(const std::string& path) {
    const std::string found =
        Testing::Output("qpdf --check '" + path + "' 2>&1 | grep -c -E '^(WARNING|ERROR|qpdf: [^o])'");
    return std::atoi(found.c_str());
}

inline int PageCount(const std::string& path) {
    const std::string info = Testing::Output("pdfinfo '" + path + "' 2>/dev/null");
    const std::size_t at = info.find("\nPages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 7);
}

// A thousand-page manual drawn whole takes a gigabyte of pixels per file, and
// several such checks run at once; pages are drawn and compared a batch at a
// time so that a full scratch disk cannot cut the last pages short.
inline constexpr int kPagesDrawnAtOnce = 40;

// Each page of out drawn as its page of in, within 5 thousandths of pixels.
inline void ExpectDrawnAlike(const std::string& out, const std::string& in,
                             const std::filesystem::path& folder) {
    const int pages = PageCount(in);
    ASSERT_EQ(PageCount(out), pages);
    for (int first = 1; first <= pages; first += kPagesDrawnAtOnce) {
        const int last = std::min(pages, first + kPagesDrawnAtOnce - 1);
        const auto drawn = Draw(out, folder, "out", first, last),
                   expected = Draw(in, folder, "in", first, last);
        ASSERT_EQ(drawn.size(), static_cast<std::size_t>(last - first + 1))
            << "pages " << first << "-" << last;
        ASSERT_EQ(expected.size(), drawn.size()) << "pages " << first << "-" << last;
        for (std::size_t page = 0; page < drawn.size(); ++page) {
            EXPECT_LE(ApartPerMille(drawn[page], expected[page]), 5) << "page " << first + page;
            std::filesystem::remove(drawn[page]);
            std::filesystem::remove(expected[page]);
        }
    }
}

inline constexpr const char* kContentsScript = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
print(sum('/Contents' in page.obj for page in pdf.pages))
)";

// Copies every page of source with flags, closes the copy and compares it
// with the source by the five tools; with eSkipPageContent added, no page
// has content.
inline void ExpectCopiedAsItIs(const std::filesystem::path& source, unsigned flags, const TPageCopy& copy) {
    SCOPED_TRACE(source.string());
    const CFolder folder;
    const std::string bytes = ReadFileBytes(source);
    const std::optional<std::string> made = copy(bytes, flags);
    if (!made) return;  // not a document this copies
    const std::string& copied = *made;
    ASSERT_FALSE(copied.empty());
    const std::string in = source.string(), out = (folder.path / "copy.pdf").string();
    std::ofstream(out, std::ios::binary) << copied;
    EXPECT_LE(QpdfErrors(out), QpdfErrors(in));
    EXPECT_EQ(Testing::Output("pdftotext -q '" + out + "' -"),
              Testing::Output("pdftotext -q '" + in + "' -"));
    EXPECT_LE(FontCount(out), FontCount(in));
    EXPECT_EQ(Boxes(out), Boxes(in));
    ExpectDrawnAlike(out, in, folder.path);
    const std::optional<std::string> bare = copy(bytes, flags | eSkipPageContent);
    ASSERT_TRUE(bare && !bare->empty());
    std::ofstream(out, std::ios::binary) << *bare;
    EXPECT_EQ(Testing::RunPython(kContentsScript, "'" + out + "'"), "0\n");
}

inline bool HasWholeFileTools() {
    return Testing::HasPython("pikepdf") && Testing::Succeeds("pdftoppm -v") &&
           Testing::Succeeds("qpdf --version");
}

// The PDF files of folder and below, but the kept fuzz inputs and the forms.
inline std::vector<std::filesystem::path> PdfFilesUnder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files = PdfFilesIn(folder);
    // The forms draw text in the widgets the host word leaves out; the
    // form-field tests compare their copies.
    std::erase_if(files, [](const std::filesystem::path& path) {
        return path.parent_path().filename() == "splmrgforms";
    });
    return files;
}

}  // namespace PDF::Testing
