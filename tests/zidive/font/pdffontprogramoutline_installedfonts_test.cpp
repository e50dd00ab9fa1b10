// Every glyph of the installed fonts with CFF outlines drawn as fontTools
// draws it, and its cubics turned into quadratic pieces that stay near them.
// Built into the program of the comparisons over installed fonts
// (tests/CMakeLists.txt), which runs optimised.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file_shares.h"
#include "fontfile/cff_support.h"
#include "outline_support.h"
#include "python_support.h"
#include "quadratic_deviation.h"
#include "zidive/font/pdffontprogramoutline.h"

namespace PDF {
namespace {

using CPath = CFontProgram::CPath;
using CPoint = CFontProgram::CPoint;
using Testing::CQuadraticDeviation;

// A path as fonttools_cff.py's outline_text writes a drawing: a moveto
// starts a contour only when a segment follows, only a contour with
// segments is closed.
std::string Type2Text(const CFontProgram::COutline* outline) {
    std::string text;
    const auto add = [&text](const char* kind, const CPoint* points, int count) {
        text += kind;
        for (int i = 0; i < count; ++i) {
            char number[64];
            std::snprintf(number, sizeof number, " %.3f %.3f", points[i].x, points[i].y);
            text += number;
        }
        text += ";";
    };
    const auto* path = dynamic_cast<const CPath*>(outline);
    const CPoint* pending = nullptr;
    bool drawn = false;
    for (int i = 0; path != nullptr && i < path->m_nPoints; ++i) {
        const unsigned char type = path->m_aTypes[static_cast<std::size_t>(i)] & ~CPath::kClose;
        const CPoint* point = &path->m_aPoints[static_cast<std::size_t>(i)];
        if (type == CPath::kMoveTo) {
            pending = point;
            drawn = false;
        } else {
            if (pending != nullptr) add("M", pending, 1);
            pending = nullptr;
            drawn = true;
            add(type == CPath::kLineTo ? "L" : "C", point, type == CPath::kLineTo ? 1 : 3);
            if (type == CPath::kCurve) i += 2;
        }
        if ((path->m_aTypes[static_cast<std::size_t>(i)] & CPath::kClose) != 0) {
            if (drawn) text += "Z;";
            pending = nullptr;
            drawn = false;
        }
    }
    return text;
}

// The installed fonts in shares that the test shards run side by side.
class OutlineInstalledFonts : public ::testing::TestWithParam<Testing::TShare> {};

// Every glyph of the installed OpenType fonts with CFF outlines (one Noto
// Sans CJK face) has the outline fontTools' T2CharString.draw gives.
TEST_P(OutlineInstalledFonts, Type2OutlinesOfInstalledFontsMatchFontTools) {
    namespace fs = std::filesystem;
    const std::vector<fs::path> fonts = Testing::ShareOf(CFF::Testing::InstalledCFFFonts(true), GetParam());
    if (fonts.empty() || !Testing::HasPython("fontTools.pens.recordingPen"))
        GTEST_SKIP() << "needs python3-fonttools and OpenType fonts with CFF outlines";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-t2outlines-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::istringstream reference(CFF::Testing::FontToolsOutlines(fonts, folder));
    CFF::CCFF cff;
    std::unique_ptr<CType2CharstringToOutlineConverter> converter;
    std::string name;
    int fontsRead = 0, glyphs = 0, differing = 0;
    for (std::string line; std::getline(reference, line);) {
        if (line.rfind("F ", 0) == 0) {
            name = line.substr(2);
            std::ifstream in(name, std::ios::binary);
            EXPECT_TRUE(CFF::Testing::ReadCFF(
                cff, CFF::Testing::TBytes{std::istreambuf_iterator<char>(in), {}}, true))
                << name;
            converter = std::make_unique<CType2CharstringToOutlineConverter>(cff.m_apFonts[0], true);
            ++fontsRead;
            continue;
        }
        std::istringstream words(line.substr(2));
        int glyph = 0;
        double width = 0;
        std::uint32_t crc = 0;
        words >> glyph >> width >> crc;
        const std::string text = Type2Text(converter->Parse(glyph).get());
        ++glyphs;
        if (Testing::Crc32(text) != crc && ++differing <= 10)
            ADD_FAILURE() << name << " glyph " << glyph << ": " << text;
    }
    EXPECT_EQ(fontsRead, static_cast<int>(fonts.size()));
    EXPECT_EQ(differing, 0) << "of " << glyphs << " glyphs";
    std::printf("%d fonts, %d glyphs compared\n", fontsRead, glyphs);
    converter.reset();
    fs::remove_all(folder);
}

// Every cubic of the installed OpenType fonts with CFF outlines (one Noto
// Sans CJK face, all of 1000 units per em) becomes quadratic pieces that
// stay close to it; the test prints the largest distance.
TEST_P(OutlineInstalledFonts, QuadraticPiecesStayNearTheCubicsOfInstalledFonts) {
    const auto fonts = Testing::ShareOf(CFF::Testing::InstalledCFFFonts(true), GetParam());
    if (fonts.empty()) GTEST_SKIP() << "needs OpenType fonts with CFF outlines";
    double worst = 0;
    std::string where;
    long long cubics = 0;
    for (const auto& font : fonts) {
        std::ifstream in(font, std::ios::binary);
        const CFF::Testing::TBytes file{std::istreambuf_iterator<char>(in), {}};
        TTF::CTTF sfnt;
        const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
            new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(
                                              file.data(), static_cast<unsigned long>(file.size()))),
                                          true);
        ASSERT_TRUE(sfnt.Read(input, nullptr, false)) << font;
        const TTF::CTable* table = sfnt.GetTable(TTF::MakeTag('C', 'F', 'F', ' '));
        ASSERT_NE(table, nullptr) << font;
        CFF::CCFF cff;
        ASSERT_TRUE(CFF::Testing::ReadCFF(cff, {table->m_pData, table->m_pData + table->m_nLength}, true))
            << font;
        CType2CharstringToOutlineConverter converter(cff.m_apFonts[0], false);
        for (int glyph = 0; glyph < cff.m_apFonts[0]->m_charStrings.m_nCount; ++glyph) {
            const auto outline = converter.Parse(glyph);
            const auto* path = dynamic_cast<const CPath*>(outline.get());
            for (int i = 1; path != nullptr && i + 2 < path->m_nPoints; ++i) {
                const auto at = static_cast<std::size_t>(i);
                if ((path->m_aTypes[at] & ~CPath::kClose) != CPath::kCurve) continue;
                const CPoint cubic[4] = {path->m_aPoints[at - 1], path->m_aPoints[at],
                                         path->m_aPoints[at + 1], path->m_aPoints[at + 2]};
                ++cubics;
                if (const double deviation = CQuadraticDeviation(cubic).Measure(worst); deviation > worst) {
                    worst = deviation;
                    where = font.filename().string() + " glyph " + std::to_string(glyph);
                }
                i += 2;
            }
        }
    }
    std::printf("%zu fonts, %lld cubics: the quadratic pieces stray at most %.3f units (%s)\n", fonts.size(),
                cubics, worst, where.c_str());
    // At most three pieces without an error measure: a long stroke that
    // ends in a tight hook strays about a hundredth of the em.
    EXPECT_LT(worst, 15.0) << where;
}

INSTANTIATE_TEST_SUITE_P(Installed, OutlineInstalledFonts, ::testing::ValuesIn(Testing::Shares(8)),
                         Testing::ShareName);

}  // namespace
}  // namespace PDF
