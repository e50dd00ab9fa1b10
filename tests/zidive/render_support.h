// Pages made by a creating document for the tests, and what Debian's
// renderers (mupdf-tools, ghostscript, poppler-utils) draw of a file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::Testing {

// Appends a page of width × height points drawn by content, with resources
// (a category and its named entries).
inline void AddDrawnPage(CCreator& creator, double width, double height, const char* category,
                         const std::vector<std::pair<std::string, CObjectPtr>>& resources,
                         const std::string& content) {
    CPage page = creator.CreatePage();
    page.SetMediaBox(CRect(0, 0, width, height));
    const CObjectPtr entries(new CDictionaryObject());
    for (const auto& [name, value] : resources) entries->AddEntry(name.c_str(), value);
    page.CreateResources()->AddEntry(category, entries);
    page.AddContent(Memory(content).Get());
    creator.AddPage(page);
}

// RGB pixels, rows from the top.
struct CRaster {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* At(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

// A binary PPM file (P6, maximum 255); empty when it is none.
inline std::optional<CRaster> ReadPPM(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Header fields, past the comments some writers put between them.
    auto field = [&in](auto& value) {
        while (in >> std::ws && in.peek() == '#') in.ignore(1 << 16, '\n');
        return static_cast<bool>(in >> value);
    };
    std::string magic;
    CRaster raster;
    int maximum = 0;
    if (!field(magic) || !field(raster.width) || !field(raster.height) || !field(maximum) || magic != "P6" ||
        maximum != 255)
        return std::nullopt;
    in.get();
    raster.rgb.resize(static_cast<std::size_t>(raster.width) * raster.height * 3);
    if (!in.read(reinterpret_cast<char*>(raster.rgb.data()), static_cast<std::streamsize>(raster.rgb.size())))
        return std::nullopt;
    return raster;
}

// The pixels of two rasters of one size where some channel differs by more
// than levels.
inline std::size_t PixelsApart(const CRaster& a, const CRaster& b, int levels) {
    std::size_t apart = 0;
    for (std::size_t index = 0; index + 2 < a.rgb.size() && index + 2 < b.rgb.size(); index += 3) {
        bool far = false;
        for (int channel = 0; channel < 3; ++channel)
            far |= std::abs(a.rgb[index + channel] - b.rgb[index + channel]) > levels;
        apart += far;
    }
    return apart;
}

enum class TRenderer { eMutool, eGhostscript, ePoppler };

inline const char* RendererName(TRenderer renderer) {
    return renderer == TRenderer::eMutool        ? "mutool"
           : renderer == TRenderer::eGhostscript ? "gs"
                                                 : "pdftoppm";
}

inline bool HasRenderer(TRenderer renderer) {
    switch (renderer) {
        case TRenderer::eMutool:
            return Succeeds("mutool -v");
        case TRenderer::eGhostscript:
            return Succeeds("gs --version");
        default:
            return Succeeds("pdftoppm -v");
    }
}

// A page of the file (1-based) drawn at dpi dots per inch; empty when the
// renderer fails.
inline std::optional<CRaster> Render(TRenderer renderer, const std::string& bytes, int page = 1,
                                     int dpi = 72) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cvrn-render-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string pdf = (folder / "in.pdf").string(), ppm = (folder / "out.ppm").string();
    std::ofstream(pdf, std::ios::binary) << bytes;
    const std::string number = std::to_string(page), r = std::to_string(dpi);
    std::string command;
    switch (renderer) {
        case TRenderer::eMutool:
            command = "mutool draw -q -r " + r + " -c rgb -o '" + ppm + "' '" + pdf + "' " + number;
            break;
        case TRenderer::eGhostscript:
            command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r" + r + " -dFirstPage=" + number +
                      " -dLastPage=" + number + " -o '" + ppm + "' '" + pdf + "'";
            break;
        default:
            command = "pdftoppm -r " + r + " -f " + number + " -l " + number + " -singlefile '" + pdf +
                      "' '" + (folder / "out").string() + "'";
            break;
    }
    std::optional<CRaster> raster;
    if (Succeeds(command)) raster = ReadPPM(ppm);
    std::filesystem::remove_all(folder);
    return raster;
}

// Whether qpdf finds no fault in the file; true without qpdf.
inline bool QpdfAccepts(const std::string& bytes) {
    if (!Succeeds("qpdf --version")) return true;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-qpdf-" + std::to_string(getpid()) + ".pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    const bool accepted = Succeeds("qpdf --check '" + path.string() + "'");
    std::filesystem::remove(path);
    return accepted;
}

// The share of pixels some channel of which differs by more than 16 levels;
// rasters of different sizes differ whole.
inline double DifferingShare(const CRaster& a, const CRaster& b) {
    if (a.width != b.width || a.height != b.height) return 1.0;
    if (a.rgb.empty()) return 0.0;
    return static_cast<double>(PixelsApart(a, b, 16)) / (static_cast<double>(a.rgb.size()) / 3.0);
}

}  // namespace PDF::Testing
