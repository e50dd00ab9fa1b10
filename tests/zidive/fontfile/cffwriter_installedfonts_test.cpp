#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cff_support.h"
#include "file_shares.h"
#include "python_support.h"
#include "ttf_support.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/otf.h"

namespace CFF {
namespace {

using Testing::ReadCFF;
using Testing::TBytes;
using Testing::WriteCFF;

// The fonts in shares that the test shards run side by side.
class CFFWriterInstalledFonts : public ::testing::TestWithParam<PDF::Testing::TShare> {};

// The CFF tables of the installed fonts (one Noto Sans CJK face), read with
// repair and written, replace the tables of their fonts, which the sfnt
// writer writes again: ots-sanitize takes the fonts, FreeType loads every
// glyph unscaled as from the source, and fontTools reads the same DICT
// values, charstrings, outlines and widths.
TEST_P(CFFWriterInstalledFonts, RewrittenInstalledFontsMatchTheirSources) {
    namespace fs = std::filesystem;
    const std::vector<fs::path> fonts = PDF::Testing::ShareOf(Testing::InstalledCFFFonts(true), GetParam());
    if (fonts.empty() || !PDF::Testing::HasPython("fontTools.pens.recordingPen") ||
        std::system("ots-sanitize --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs python3-fonttools, opentype-sanitizer and OpenType fonts with CFF outlines";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-cffwritten-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ifstream file(CVRN_TEST_DATA_DIR + "/cff/fonttools_cff.py");
    const std::string script(std::istreambuf_iterator<char>(file), {});
    std::string rewritten = "rewritten ";
    for (const fs::path& font : fonts) {
        const std::string out = (folder / font.filename()).string() + ".otf";
        rewritten += "'" + font.string() + "' '" + out + "' ";
        const TBytes source = PDF::Testing::LoadFile(font);
        OTF::COTF otf;
        ASSERT_TRUE(TTF::Testing::ReadFont(otf, source, nullptr, false)) << font;
        CCFF cff;
        ASSERT_TRUE(ReadCFF(cff, TTF::Testing::GetBytes(otf.m_cff), true)) << font;
        bool written = false;
        TTF::Testing::SetBytes(otf.m_cff, WriteCFF(cff, written));
        ASSERT_TRUE(written) << font;
        const TBytes sfnt = TTF::Testing::WriteFont(otf, &written);
        ASSERT_TRUE(written) << font;
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(sfnt.data()), static_cast<std::streamsize>(sfnt.size()));
    }
    std::istringstream report(PDF::Testing::RunPython(script, rewritten));
    int checked = 0, glyphs = 0;
    for (std::string line; std::getline(report, line);) {
        if (line.rfind("D ", 0) == 0) {
            ADD_FAILURE() << line;
            continue;
        }
        std::istringstream words(line.substr(2));
        std::string name;
        int ots = 0, freetype = 0, count = 0, differing = 0;
        words >> name >> ots >> freetype >> count >> differing;
        EXPECT_EQ(ots, 0) << name;
        EXPECT_LE(freetype, 0) << name;
        EXPECT_EQ(differing, 0) << name;
        ++checked;
        glyphs += count;
    }
    EXPECT_EQ(checked, static_cast<int>(fonts.size()));
    std::printf("%d fonts, %d glyphs rewritten\n", checked, glyphs);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Installed, CFFWriterInstalledFonts, ::testing::ValuesIn(PDF::Testing::Shares(8)),
                         PDF::Testing::ShareName);

}  // namespace
}  // namespace CFF
