// The TrueType outlines of the installed fonts drawn as fontTools draws them.
// Built into the program of the comparisons over installed fonts
// (tests/CMakeLists.txt), which runs optimised.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "file_shares.h"
#include "outline_support.h"
#include "radeze/bsememorystream.h"
#include "ttf_support.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramoutline.h"

namespace PDF {
namespace {

using TBytes = std::vector<unsigned char>;
using CPath = CFontProgram::CPath;
using CCompound = CFontProgram::CCompound;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return std::strcmp(text, "-0.000") == 0 ? "0.000" : text;
}

// An outline as glyf_segments.py writes a drawing: its segments sorted,
// straight ones of no length left out; a compound as its components.
std::string SegmentText(const CFontProgram::COutline* outline) {
    std::vector<std::string> segments;
    const auto add = [&segments](char kind, std::initializer_list<CFontProgram::CPoint> points) {
        std::string text(1, kind);
        for (const auto& p : points) text += " " + Number(p.x) + " " + Number(p.y);
        segments.push_back(text);
    };
    if (const auto* compound = dynamic_cast<const CCompound*>(outline)) {
        std::string text;
        for (const auto& c : compound->m_aComponents) {
            text += (text.empty() ? "K " : ";K ") + std::to_string(c.glyph);
            for (double v : {c.matrix.a, c.matrix.b, c.matrix.c, c.matrix.d, c.matrix.e, c.matrix.f})
                text += " " + Number(v);
        }
        return text;
    }
    const auto* path = dynamic_cast<const CPath*>(outline);
    CFontProgram::CPoint start, current;
    for (int i = 0; path != nullptr && i < path->m_nPoints; ++i) {
        const unsigned char type = path->m_aTypes[i] & ~CPath::kClose;
        const CFontProgram::CPoint p = path->m_aPoints[i];
        if (type == CPath::kMoveTo) {
            start = p;
        } else if (type == CPath::kLineTo) {
            if (p.x != current.x || p.y != current.y) add('L', {current, p});
        } else if (i + 2 < path->m_nPoints) {
            add('C', {current, p, path->m_aPoints[i + 1], path->m_aPoints[i + 2]});
            i += 2;
        }
        current = path->m_aPoints[i];
        if ((path->m_aTypes[i] & CPath::kClose) != 0 && (current.x != start.x || current.y != start.y))
            add('L', {current, start});
    }
    std::sort(segments.begin(), segments.end());
    std::string text;
    for (const std::string& segment : segments) text += (text.empty() ? "" : ";") + segment;
    return text;
}

// The fonts in shares that the test shards run side by side: whole, the
// comparison took a minute on one shard.
class TrueTypeOutlineTest : public ::testing::TestWithParam<Testing::TShare> {};

// Every glyph of the installed TrueType fonts draws as fontTools' glyf
// table draws it: the same segments, implied points midway, composites with
// the same components and placements.
TEST_P(TrueTypeOutlineTest, InstalledFontsDrawAsFontTools) {
    const std::vector<std::string> fonts = Testing::ShareOf(
        TTF::Testing::InstalledTrueTypeFonts({"dejavu", "liberation2", "freefont", "droid"}), GetParam());
    std::string command = "/usr/bin/python3 '" + CVRN_TEST_DATA_DIR + "/fontprogram/glyf_segments.py'";
    for (const std::string& path : fonts) command += " '" + path + "'";
    const std::vector<std::string> lines = TTF::Testing::Lines(TTF::Testing::RunCommand(command));
    if (fonts.empty() || lines.empty()) GTEST_SKIP() << "the font packages or python3-fonttools are missing";

    std::unique_ptr<CFontProgram> program;
    int glyphs = 0, differing = 0, fontsRead = 0;
    std::string name;
    for (const std::string& line : lines) {
        if (line.rfind("F ", 0) == 0) {
            name = line.substr(2);
            std::ifstream in(name, std::ios::binary);
            const TBytes bytes{std::istreambuf_iterator<char>(in), {}};
            const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
                new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
            program.reset(CFontProgram::Create(stream, nullptr, true));
            ASSERT_NE(program, nullptr) << name;
            ++fontsRead;
            continue;
        }
        int gid = 0;
        std::uint32_t crc = 0;
        std::istringstream(line.substr(2)) >> gid >> crc;
        const std::string text = SegmentText(program->OnGetGlyphOutline(gid, false));
        ++glyphs;
        if (Testing::Crc32(text) != crc && ++differing <= 10)
            ADD_FAILURE() << name << " glyph " << gid << ": " << text.substr(0, 300);
    }
    EXPECT_EQ(fontsRead, static_cast<int>(fonts.size()));
    EXPECT_EQ(differing, 0) << "of " << glyphs << " glyphs";
    std::printf("%d fonts, %d glyphs compared\n", fontsRead, glyphs);
}

INSTANTIATE_TEST_SUITE_P(Installed, TrueTypeOutlineTest, ::testing::ValuesIn(Testing::Shares(4)),
                         Testing::ShareName);

}  // namespace
}  // namespace PDF
