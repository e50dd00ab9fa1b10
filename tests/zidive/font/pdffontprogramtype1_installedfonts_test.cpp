// Every glyph of the Type 1 fonts of fonts-urw-base35 and fonts-lmodern
// drawn as fontTools draws it, and their subsets merged, linted and loaded
// as their sources. Built into the program of the comparisons over
// installed fonts (tests/CMakeLists.txt), which runs optimised.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "file_shares.h"
#include "pfb_support.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "tool_support.h"
#include "type1_program_support.h"
#include "zidive/font/pdffontprogramoutline.h"
#include "zidive/font/pdffontprogramtype1.h"

namespace PDF {
namespace {

using Testing::CharStringOf;
using Testing::Digest;
using Testing::Names;
using Testing::Read;
using Testing::Subset;

// The Type 1 fonts of fonts-urw-base35 and fonts-lmodern, sorted; empty
// when neither is installed.
std::vector<std::string> InstalledFonts() {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const char* folder :
         {"/usr/share/fonts/type1/urw-base35", "/usr/share/texmf/fonts/type1/public/lm"}) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".t1" || entry.path().extension() == ".pfb")
                files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// An outline as dump_glyphs.py writes one: "M", "L", "C" with their points,
// "Z" for a closed contour, "E" for one left open, accented characters
// drawn from their components.
void AddDrawing(CFontProgram& program, const CFontProgram::COutline* outline, double dx, double dy, int depth,
                std::vector<std::string>& parts) {
    const auto point = [dx, dy](const CFontProgram::CPoint& p) {
        char text[64];
        std::snprintf(text, sizeof text, " %.3f %.3f", p.x + dx, p.y + dy);
        return std::string(text);
    };
    if (const auto* compound = dynamic_cast<const CFontProgram::CCompound*>(outline)) {
        for (const auto& component : compound->m_aComponents)
            if (depth < 2)
                AddDrawing(program, program.OnGetGlyphOutline(component.glyph, false),
                           dx + component.matrix.e, dy + component.matrix.f, depth + 1, parts);
        return;
    }
    const auto* path = dynamic_cast<const CFontProgram::CPath*>(outline);
    bool open = false;
    for (int i = 0; path != nullptr && i < path->m_nPoints; ++i) {
        const unsigned char type = path->m_aTypes[i] & ~CFontProgram::CPath::kClose;
        if (type == CFontProgram::CPath::kMoveTo) {
            if (open) parts.push_back("E");
            parts.push_back("M" + point(path->m_aPoints[i]));
            open = true;
        } else if (type == CFontProgram::CPath::kLineTo) {
            parts.push_back("L" + point(path->m_aPoints[i]));
        } else if (i + 2 < path->m_nPoints) {
            parts.push_back("C" + point(path->m_aPoints[i]) + point(path->m_aPoints[i + 1]) +
                            point(path->m_aPoints[i + 2]));
            i += 2;
        }
        if ((path->m_aTypes[i] & CFontProgram::CPath::kClose) != 0 && open) {
            parts.push_back("Z");
            open = false;
        }
    }
    if (open) parts.push_back("E");
}

// Every glyph of the Type 1 fonts of fonts-urw-base35 and fonts-lmodern has
// the outline fontTools' T1CharString.draw gives (tests/data/pfb/
// dump_glyphs.py), accented characters decomposed.
TEST(Type1ProgramTest, InstalledFontsDrawAsFontTools) {
    const std::vector<std::string> files = InstalledFonts();
    if (files.empty() || !Testing::HasPython("fontTools.t1Lib")) GTEST_SKIP() << "no fonts or no fontTools";
    std::string command = std::string(Testing::kPython) + " '" + CVRN_TEST_DATA_DIR + "/pfb/dump_glyphs.py'";
    for (const std::string& file : files) command += " '" + file + "'";
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::unique_ptr<CFontProgramType1> program;
    std::map<std::string, int> glyphsByName;
    int fonts = 0, glyphs = 0, differing = 0;
    std::string path, line;
    for (char buffer[1 << 16]; std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr;) {
        line += buffer;
        if (line.back() != '\n') continue;
        line.pop_back();
        if (line.rfind("font ", 0) == 0) {
            path = line.substr(5);
            program = Read(Testing::LoadFile(path));
            ASSERT_NE(program, nullptr) << path;
            glyphsByName.clear();
            for (int gid = program->OnGetGlyphCount() - 1; gid >= 0; --gid)
                glyphsByName[program->m_pfb.m_aszGlyphNames[gid]] = gid;
            ++fonts;
        } else if (program != nullptr) {
            // name, charstring, width, then the drawing
            std::istringstream words(line);
            std::string name, charstring, width;
            words >> name >> charstring >> width;
            std::string expected;
            std::getline(words >> std::ws, expected);
            std::vector<std::string> parts;
            const auto found = glyphsByName.find(name);
            if (found != glyphsByName.end())
                AddDrawing(*program, program->OnGetGlyphOutline(found->second, false), 0, 0, 0, parts);
            std::string drawn;
            for (const std::string& part : parts) drawn += (drawn.empty() ? "" : ";") + part;
            ++glyphs;
            if (drawn != expected && ++differing <= 10)
                ADD_FAILURE() << path << " " << name << ":\n" << drawn << "\n" << expected;
        }
        line.clear();
    }
    EXPECT_EQ(fonts, static_cast<int>(files.size()));
    EXPECT_EQ(differing, 0) << "of " << glyphs << " glyphs";
    std::printf("%d fonts, %d glyphs compared\n", fonts, glyphs);
}

// Leaves a glyph empty, as other producers' subsets leave the glyphs they
// do not use.
void Blank(CFontProgramType1& program, int gid) {
    auto* endchar = static_cast<unsigned char*>(std::malloc(1));
    ASSERT_NE(endchar, nullptr);
    *endchar = 14;
    std::free(program.m_pfb.m_apCharStrings[gid]);
    program.m_pfb.m_apCharStrings[gid] = endchar;
    program.m_pfb.m_anCharStringLengths[gid] = 1;
}

void WriteFontFile(CFontProgramType1& program, const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
        new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eWrite, nullptr));
    EXPECT_TRUE(program.Write(stream, nullptr, true, false)) << path;
}

// The installed fonts in shares that the test shards run side by side.
class Type1ProgramInstalledFonts : public ::testing::TestWithParam<Testing::TShare> {};

// Two subsets of every Type 1 font of fonts-urw-base35 and fonts-lmodern:
// the glyphs at even numbers, and those at odd numbers and every third, each
// with what its accented characters need. Glyphs both keep have the same
// fingerprint, and so do the fonts. The second merged into the first, in
// which the glyphs the second keeps were left empty, gives the union of
// both, every glyph with the source's charstring. The second subset and the
// merged font, written as PFB files, load in FreeType with every glyph as
// the source's, and t1lint finds nothing in them it does not find in the
// source.
TEST_P(Type1ProgramInstalledFonts, InstalledFontSubsetsMergeLintAndLoadAsTheirSources) {
    namespace fs = std::filesystem;
    const std::vector<std::string> files = Testing::ShareOf(InstalledFonts(), GetParam());
    if (files.empty() || !Testing::Succeeds("t1lint --version") || !Testing::HasPython("freetype"))
        GTEST_SKIP() << "no fonts, no t1lint or no python3-freetype";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-type1-subsets-" + std::to_string(::getpid()));
    std::vector<fs::path> sources;
    std::map<std::string, std::vector<fs::path>> written;
    std::string pairs;
    int merged = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const PFB::Testing::TBytes bytes = Testing::LoadFile(file);
        const auto source = Read(bytes), first = Read(bytes), second = Read(bytes);
        ASSERT_TRUE(source != nullptr && first != nullptr && second != nullptr);
        Subset(*first, [](int gid) { return gid % 2 == 0; });
        Subset(*second, [](int gid) { return gid % 2 == 1 || gid % 3 == 0; });
        EXPECT_EQ(Digest(*first, -1), Digest(*second, -1));
        const std::vector<std::string> firstNames = Names(*first), secondNames = Names(*second);
        std::set<std::string> union_(firstNames.begin(), firstNames.end());
        union_.insert(secondNames.begin(), secondNames.end());
        for (int gid = 0; gid < first->OnGetGlyphCount(); ++gid) {
            const std::string& name = firstNames[static_cast<std::size_t>(gid)];
            const int other = PFB::Testing::GlyphIndex(second->m_pfb, name);
            if (other < 0) continue;
            EXPECT_EQ(Digest(*first, gid), Digest(*second, other)) << name;
            if (name != ".notdef") Blank(*first, gid);
        }
        ASSERT_EQ(first->OnMerge(second.get(), 0), 1);
        const std::vector<std::string> names = Names(*first);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), union_);
        for (int gid = 0; gid < first->OnGetGlyphCount(); ++gid) {
            const std::string& name = names[static_cast<std::size_t>(gid)];
            EXPECT_EQ(CharStringOf(*first, gid),
                      CharStringOf(*source, PFB::Testing::GlyphIndex(source->m_pfb, name)))
                << name;
        }
        merged += first->OnGetGlyphCount();
        sources.emplace_back(file);
        for (const auto& [kind, program] :
             {std::pair{"second", second.get()}, std::pair{"merged", first.get()}}) {
            written[kind].push_back(folder / kind / fs::path(file).filename());
            WriteFontFile(*program, written[kind].back());
            pairs += " '" + file + "' '" + written[kind].back().string() + "'";
        }
    }
    const std::vector<std::set<std::string>> expected = PFB::Testing::LintMessages(sources);
    ASSERT_EQ(expected.size(), sources.size());
    for (const auto& [kind, paths] : written) PFB::Testing::ExpectNoLintMessagesOfTheirOwn(paths, expected);
    const PFB::Testing::TFreeTypeVerdicts verdicts = PFB::Testing::CompareInFreeType(" --kept" + pairs);
    EXPECT_EQ(verdicts.same, static_cast<int>(2 * sources.size()));
    fs::remove_all(folder);
    std::printf("%d fonts: %d glyphs merged, %d kept glyphs loaded by FreeType as in the source\n",
                static_cast<int>(sources.size()), merged, verdicts.glyphs);
}

INSTANTIATE_TEST_SUITE_P(Installed, Type1ProgramInstalledFonts, ::testing::ValuesIn(Testing::Shares(6)),
                         Testing::ShareName);

}  // namespace
}  // namespace PDF
