// Every glyph of the installed fonts with CFF outlines read and drawn as
// fontTools draws it. Built into the program of the comparisons over
// installed fonts (tests/CMakeLists.txt), which runs optimised.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cff_support.h"
#include "file_shares.h"
#include "font/outline_support.h"
#include "python_support.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/cfftables.h"

namespace CFF {
namespace {

using Testing::ReadCFF;
using Testing::TBytes;

// The outline of a glyph as fonttools_cff.py writes it (outline_text).
class COutlineText : public CType2Parser {
public:
    using CType2Parser::CType2Parser;

    void OnMoveTo(double dx, double dy) override {
        m_bStarted = false;
        m_dStartX = m_dX + dx;
        m_dStartY = m_dY + dy;
    }
    void OnLineTo(double dx, double dy) override {
        Start();
        Add("L", {m_dX + dx, m_dY + dy});
    }
    void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override {
        Start();
        const double x1 = m_dX + dx1, y1 = m_dY + dy1, x2 = x1 + dx2, y2 = y1 + dy2;
        Add("C", {x1, y1, x2, y2, x2 + dx3, y2 + dy3});
    }
    void OnClosePath() override {
        if (m_bStarted) m_text += "Z;";
        m_bStarted = false;
    }
    void OnSeac(double, double adx, double ady, int bchar, int achar) override {
        for (const auto& [code, dx, dy] : {std::tuple{bchar, 0.0, 0.0}, std::tuple{achar, adx, ady}}) {
            m_text +=
                std::string("A ") + (code >= 0 && code < 256 ? StandardStrings[StandardEncoding[code]] : "?");
            Add("", {dx, dy});
        }
    }

    std::string m_text;

private:
    // A contour starts at its moveto, or where the point stands.
    void Start() {
        if (m_bStarted) return;
        Add("M", {m_dStartX, m_dStartY});
        m_bStarted = true;
    }
    void Add(const char* name, std::initializer_list<double> values) {
        m_text += name;
        for (double value : values) {
            char number[64];
            std::snprintf(number, sizeof number, " %.3f", value);
            m_text += number;
        }
        m_text += ";";
    }

    bool m_bStarted = false;
    double m_dStartX = 0, m_dStartY = 0;
};

// The fonts in shares that the test shards run side by side.
class CFFReaderInstalledFonts : public ::testing::TestWithParam<PDF::Testing::TShare> {};

// Every glyph of the installed fonts (one Noto Sans CJK face) draws the
// outline fontTools' T2CharString.draw gives, with its width; the fonts read
// with repair.
TEST_P(CFFReaderInstalledFonts, OutlinesOfInstalledFontsMatchFontTools) {
    namespace fs = std::filesystem;
    const std::vector<fs::path> fonts = PDF::Testing::ShareOf(Testing::InstalledCFFFonts(true), GetParam());
    if (fonts.empty() || !PDF::Testing::HasPython("fontTools.pens.recordingPen"))
        GTEST_SKIP() << "needs python3-fonttools and OpenType fonts with CFF outlines";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-cffoutlines-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::istringstream reference(Testing::FontToolsOutlines(fonts, folder));
    CCFF cff;
    std::string name;
    int fontsRead = 0, glyphs = 0, differing = 0;
    for (std::string line; std::getline(reference, line);) {
        if (line.rfind("F ", 0) == 0) {
            name = line.substr(2);
            std::ifstream in(name, std::ios::binary);
            EXPECT_TRUE(ReadCFF(cff, TBytes{std::istreambuf_iterator<char>(in), {}}, true)) << name;
            ++fontsRead;
            continue;
        }
        std::istringstream words(line.substr(2));
        int glyph = 0;
        double width = 0;
        std::uint32_t crc = 0;
        words >> glyph >> width >> crc;
        ASSERT_NE(cff.m_apFonts[0], nullptr) << name;
        COutlineText outline(cff.m_apFonts[0]);
        outline.Parse(glyph);
        ++glyphs;
        if (outline.m_nError == 0 && std::fabs(outline.m_dWidth - width) < 1e-9 &&
            PDF::Testing::Crc32(outline.m_text) == crc)
            continue;
        if (++differing <= 10)
            ADD_FAILURE() << name << " glyph " << glyph << " error " << outline.m_nError << " width "
                          << outline.m_dWidth << " vs " << width << ": " << outline.m_text;
    }
    EXPECT_EQ(fontsRead, static_cast<int>(fonts.size()));
    EXPECT_EQ(differing, 0) << "of " << glyphs << " glyphs";
    std::printf("%d fonts, %d glyphs compared\n", fontsRead, glyphs);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Installed, CFFReaderInstalledFonts, ::testing::ValuesIn(PDF::Testing::Shares(8)),
                         PDF::Testing::ShareName);

}  // namespace
}  // namespace CFF
