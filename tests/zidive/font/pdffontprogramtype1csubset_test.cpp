#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cffprogram_support.h"
#include "hang_bound.h"
#include "python_support.h"
#include "radeze/bsehashopenssl.h"
#include "subset_support.h"
#include "ttf_support.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramoutline.h"

namespace PDF {
namespace {

using Testing::CreateCFFProgram;
using Testing::MakeCFF;
using Testing::TCFFGlyph;

// .notdef, A, acute, Aacute as an accented character of A (65) and acute
// (194) in the standard encoding, B.
const std::vector<TCFFGlyph> kAccented = {
    {".notdef", "endchar"},
    {"A", "0 0 rmoveto 100 200 rlineto endchar"},
    {"acute", "0 0 rmoveto 10 10 rlineto endchar"},
    {"Aacute", "300 0 65 194 endchar"},
    {"B", "0 0 rmoveto 50 0 rlineto endchar"},
};

std::vector<unsigned char> Set(CFontProgram& program) {
    const unsigned char* set = program.GetGIDSet();
    return std::vector<unsigned char>(set, set + program.OnGetGlyphCount());
}

std::vector<std::string> Names(CFontProgram& program) {
    const char* const* charset = program.OnGetCharset();
    return charset != nullptr ? std::vector<std::string>(charset, charset + program.OnGetGlyphCount())
                              : std::vector<std::string>{};
}

TEST(CFFSubsetTest, AccentedCharactersKeepTheirComponents) {
    const auto program = CreateCFFProgram(MakeCFF(kAccented));
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->OnPrepareSubsetting());
    program->GetGIDSet()[3] = 1;
    ASSERT_TRUE(program->OnPrepareSubsetting());
    EXPECT_EQ(Set(*program), (std::vector<unsigned char>{1, 1, 1, 1, 0}));
    ASSERT_TRUE(program->OnDoSubsetting(2));
    EXPECT_EQ(Names(*program), (std::vector<std::string>{".notdef", "A", "acute", "Aacute"}));
    EXPECT_EQ(Set(*program), (std::vector<unsigned char>{1, 1, 1, 1}));
    EXPECT_FALSE(program->OnDoSubsetting(2));
    // The subset reads back with the accented glyph drawing both parts.
    const auto read = CreateCFFProgram(Testing::WriteProgram(*program));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Names(*read), Names(*program));
    EXPECT_NE(read->OnGetGlyphOutline(3, false), nullptr);
}

// Twenty thousand accented characters whose components come last: each
// finds them in one table of the font's standard codes, so that keeping the
// components and making the font CID-keyed (which draws the components into
// each accented glyph) take time linear in the glyph count. Counts asserted:
// the glyphs kept (every accented one and its two components, not the third
// glyph) and each kept glyph a drawn path; the time is a hang bound only, the
// speed is bench/zidive/hostile_bench.cpp's CFFSubsetManyAccented.
TEST(CFFSubsetTest, ManyAccentedCharactersSubsetInLinearTime) {
    constexpr int kAccentedGlyphs = 20000;
    std::vector<TCFFGlyph> glyphs = {kAccented[0]};
    for (int i = 1; i <= kAccentedGlyphs; ++i)
        glyphs.push_back({"c" + std::to_string(i), kAccented[3].charstring});
    for (const int component : {1, 2, 4}) glyphs.push_back(kAccented[component]);
    const auto program = CreateCFFProgram(MakeCFF(glyphs));
    ASSERT_NE(program, nullptr);
    std::fill_n(program->GetGIDSet() + 1, kAccentedGlyphs, 1);
    // The widths interpret every glyph once, the repair the read leaves to
    // the first use, so that the time measured is the subsetting's alone.
    ASSERT_NE(program->OnGetWidths(), nullptr);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(program->OnPrepareSubsetting());
    const std::vector<unsigned char> set = Set(*program);
    ASSERT_TRUE(program->OnDoSubsetting(1));
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
    EXPECT_EQ(std::count(set.begin(), set.end(), 1), kAccentedGlyphs + 3);
    EXPECT_EQ(std::vector<unsigned char>(set.end() - 3, set.end()), (std::vector<unsigned char>{1, 1, 0}));
    ASSERT_EQ(program->OnGetGlyphCount(), kAccentedGlyphs + 3);
    for (const int gid : {1, kAccentedGlyphs}) {
        const CFontProgram::COutline* outline = program->OnGetGlyphOutline(gid, false);
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(outline->m_eType, CFontProgram::COutline::ePath) << gid;
    }
}

TEST(CFFSubsetTest, KeptGlyphsAreNumberedAnew) {
    const auto program = CreateCFFProgram(MakeCFF(kAccented));
    ASSERT_NE(program, nullptr);
    const double* widths = program->OnGetWidths();
    ASSERT_NE(widths, nullptr);
    program->GetGIDSet()[4] = 1;
    ASSERT_TRUE(program->OnPrepareSubsetting());
    ASSERT_TRUE(program->OnDoSubsetting(2));
    EXPECT_EQ(program->OnGetGlyphCount(), 2);
    EXPECT_EQ(Names(*program), (std::vector<std::string>{".notdef", "B"}));
    EXPECT_TRUE(program->OnHasGlyphOutline(1));
}

// Mode 1 makes a name-keyed font CID-keyed (CID = old glyph number), unless
// a simple font's mode comes with it.
TEST(CFFSubsetTest, CIDFontModeConvertsNameKeyedFonts) {
    const struct {
        int mode;
        bool subset, cid;
    } cases[] = {{1, true, true}, {2, true, false}, {3, false, false}, {5, false, false}};
    for (const auto& c : cases) {
        const auto program = CreateCFFProgram(MakeCFF(kAccented));
        ASSERT_NE(program, nullptr);
        program->GetGIDSet()[4] = 1;
        program->OnPrepareSubsetting();
        EXPECT_EQ(program->OnDoSubsetting(c.mode), c.subset) << c.mode;
        EXPECT_EQ(program->OnIsCID(), c.cid) << c.mode;
        if (!c.cid) continue;
        const unsigned short* cids = program->OnGetGIDToCIDMap();
        ASSERT_NE(cids, nullptr);
        EXPECT_EQ(std::vector<unsigned short>(cids, cids + 2), (std::vector<unsigned short>{0, 4}));
        EXPECT_NE(CreateCFFProgram(Testing::WriteProgram(*program)), nullptr);
    }
}

TEST(CFFSubsetTest, CIDKeyedSubsetsKeepCIDsAndClearUnusedFontDicts) {
    const auto program = CreateCFFProgram(MakeCFF({{"", "endchar", 0, 0},
                                                   {"", "0 0 rmoveto 5 5 rlineto endchar", 5, 1},
                                                   {"", "0 0 rmoveto 9 9 rlineto endchar", 9, 2}},
                                                  true, 3, [](CFF::CCFF&, CFF::CDictionary& top) {
                                                      for (int fd = 0; fd < 3; ++fd)
                                                          top.m_apFDArray[fd]->m_dStdVW = 10 + fd;
                                                  }));
    ASSERT_NE(program, nullptr);
    program->GetGIDSet()[2] = 1;
    ASSERT_TRUE(program->OnPrepareSubsetting());
    EXPECT_EQ(Set(*program), (std::vector<unsigned char>{1, 0, 1}));
    ASSERT_TRUE(program->OnDoSubsetting(1));
    const unsigned short* cids = program->OnGetGIDToCIDMap();
    ASSERT_NE(cids, nullptr);
    EXPECT_EQ(std::vector<unsigned short>(cids, cids + 2), (std::vector<unsigned short>{0, 9}));
    const CFF::CDictionary& top = *program->Dictionary();
    ASSERT_EQ(top.m_nFDArray, 3);
    EXPECT_EQ(top.m_pFDSelect[1], 2);
    EXPECT_EQ((std::vector<double>{top.m_apFDArray[0]->m_dStdVW, top.m_apFDArray[1]->m_dStdVW,
                                   top.m_apFDArray[2]->m_dStdVW}),
              (std::vector<double>{10, 0, 12}));
}

// The repairing read leaves the glyphs to the operations that use them. Of
// a CID-keyed font of 65,535 glyphs, each running some 64,500 operators
// (together 4 billion, far past what a font may run), a subset of three
// interprets those three: a kept glyph that does not interpret is emptied, a
// dropped one is never looked at, and the subset reads back. Writing the
// whole font interprets its glyphs and stops at the font's budget.
TEST(CFFSubsetTest, RepairingReadInterpretsOnlyTheGlyphsASubsetKeeps) {
    constexpr int kGlyphs = 65535;
    const Testing::TCFFBytes bytes =
        MakeCFF({{"", "endchar", 0, 0}}, true, 1, [](CFF::CCFF& cff, CFF::CDictionary& top) {
            // Global subroutine 0 calls subroutine 1 64 times, which runs 250
            // operators; a glyph calls subroutine 0 four times.
            std::string calls, operators;
            for (int i = 0; i < 64; ++i) calls += "-106 callgsubr ";
            for (int i = 0; i < 250; ++i) operators += "dotsection ";
            CFF::Testing::SetCharstrings(cff.m_globalSubrIndex, {calls + "return", operators + "return"});
            std::vector<CFF::Testing::TBytes> glyphs(
                kGlyphs, CFF::Testing::Charstring(
                             "-107 callgsubr -107 callgsubr -107 callgsubr -107 callgsubr endchar"));
            glyphs[0] = CFF::Testing::Charstring("endchar");
            glyphs[7] = glyphs[8] = CFF::Testing::Charstring("callsubr endchar");
            CFF::Testing::SetBytes(top.m_charStrings, glyphs);
            std::free(top.m_pCharset);
            std::free(top.m_pFDSelect);
            top.m_pCharset = static_cast<unsigned short*>(std::calloc(kGlyphs, sizeof(unsigned short)));
            top.m_pFDSelect = static_cast<unsigned char*>(std::calloc(kGlyphs, 1));
            for (int gid = 0; gid < kGlyphs; ++gid) top.m_pCharset[gid] = static_cast<unsigned short>(gid);
        });
    const TTF::Testing::CLogCapture log;
    const auto program = CreateCFFProgram(bytes);
    ASSERT_NE(program, nullptr);
    for (const int gid : {5, 7, 9}) program->GetGIDSet()[gid] = 1;
    ASSERT_TRUE(program->OnPrepareSubsetting());
    ASSERT_TRUE(program->OnDoSubsetting(1));
    EXPECT_EQ(log.Count("Glyph 7 cannot be interpreted"), 1);
    EXPECT_EQ(log.Count("Glyph 8 cannot be interpreted"), 0);
    EXPECT_EQ(log.Count("Too many operators"), 0);
    const auto read = CreateCFFProgram(Testing::WriteProgram(*program));
    ASSERT_NE(read, nullptr);
    const unsigned short* cids = read->OnGetGIDToCIDMap();
    ASSERT_NE(cids, nullptr);
    EXPECT_EQ(std::vector<unsigned short>(cids, cids + 4), (std::vector<unsigned short>{0, 5, 7, 9}));
    const CFF::CData& emptied = read->Dictionary()->m_charStrings.Entry(2);
    EXPECT_EQ(std::vector<unsigned char>(emptied.m_pData, emptied.m_pData + emptied.m_nLength),
              std::vector<unsigned char>{14});

    const auto whole = CreateCFFProgram(bytes);
    ASSERT_NE(whole, nullptr);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(memory, false));
    EXPECT_FALSE(whole->OnWrite(output));
    EXPECT_EQ(whole->OnGetWidths(), nullptr);
    EXPECT_EQ(log.Count("Too many operators"), 1);
}

// A name-keyed font's subset interprets the glyphs it keeps and the
// components of their accented characters alone: 300 dropped glyphs of some
// 64,500 operators each (together past the font's budget) and a broken
// dropped one are never looked at, a broken kept one is emptied. Writing the
// whole font still stops at the budget.
TEST(CFFSubsetTest, NameKeyedSubsetsInterpretOnlyTheGlyphsTheyKeep) {
    std::vector<TCFFGlyph> glyphs = kAccented;
    glyphs[4].charstring = "callsubr endchar";
    glyphs.push_back({"C", "callsubr endchar"});
    for (int i = 0; i < 300; ++i)
        glyphs.push_back(
            {"h" + std::to_string(i), "-107 callsubr -107 callsubr -107 callsubr -107 callsubr endchar"});
    const Testing::TCFFBytes bytes = MakeCFF(glyphs, false, 1, [](CFF::CCFF&, CFF::CDictionary& top) {
        // Subroutine 0 calls subroutine 1 64 times, which runs 250 operators.
        std::string calls, operators;
        for (int i = 0; i < 64; ++i) calls += "-106 callsubr ";
        for (int i = 0; i < 250; ++i) operators += "dotsection ";
        CFF::Testing::SetCharstrings(top.m_subrs, {calls + "return", operators + "return"});
    });
    const TTF::Testing::CLogCapture log;
    const auto program = CreateCFFProgram(bytes);
    ASSERT_NE(program, nullptr);
    for (const int gid : {3, 4}) program->GetGIDSet()[gid] = 1;
    ASSERT_TRUE(program->OnPrepareSubsetting());
    ASSERT_TRUE(program->OnDoSubsetting(2));
    EXPECT_EQ(Names(*program), (std::vector<std::string>{".notdef", "A", "acute", "Aacute", "B"}));
    EXPECT_EQ(log.Count("Glyph 4 cannot be interpreted"), 1);
    EXPECT_EQ(log.Count("Glyph 5 cannot be interpreted"), 0);
    EXPECT_EQ(log.Count("Too many operators"), 0);
    const auto read = CreateCFFProgram(Testing::WriteProgram(*program));
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read->OnGetGlyphOutline(3, false), nullptr);

    const auto whole = CreateCFFProgram(bytes);
    ASSERT_NE(whole, nullptr);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(memory, false));
    EXPECT_FALSE(whole->OnWrite(output));
    EXPECT_EQ(log.Count("Too many operators"), 1);
}

TEST(CFFSubsetTest, DuplicatedGlyphs) {
    const auto program = CreateCFFProgram(
        MakeCFF(kAccented, false, 1, [](CFF::CCFF& cff, CFF::CDictionary&) { cff.PutString("g4.dup0"); }));
    ASSERT_NE(program, nullptr);
    program->OnGetWidths();
    program->OnGetCharset();
    const struct {
        int gid, code;
        const char* name;
        int result;
        const char* newName;
    } cases[] = {
        {4, 0x41, nullptr, 5, "g4.dup1"}, {4, 300, nullptr, 6, "g4.dup2"}, {1, 0x42, "A.alt", 7, "A.alt"},
        {1, 0, "x", 0, nullptr},          {8, 0x43, "x", 0, nullptr},      {-1, 0x43, "x", 0, nullptr},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(program->OnDuplicateGlyph(c.gid, c.code, c.name), c.result) << c.gid << " " << c.code;
        if (c.result == 0) continue;
        EXPECT_EQ(program->OnGetGlyphCount(), c.result + 1);
        EXPECT_EQ(Names(*program)[static_cast<std::size_t>(c.result)], c.newName);
        EXPECT_EQ(program->OnGetWidths()[c.result], program->OnGetWidths()[c.gid]);
        if (c.code < 256) {
            EXPECT_STREQ(program->OnGetEncoding()[c.code], c.newName);
        }
    }

    const auto cid = CreateCFFProgram(MakeCFF({{"", "endchar", 0, 0}, {"", "50 endchar", 5, 1}}, true, 2));
    ASSERT_NE(cid, nullptr);
    EXPECT_EQ(cid->OnDuplicateGlyph(1, 0x10000, nullptr), 0);
    ASSERT_EQ(cid->OnDuplicateGlyph(1, 700, nullptr), 2);
    EXPECT_EQ(cid->OnGetGIDToCIDMap()[2], 700);
    EXPECT_EQ(cid->Dictionary()->m_pFDSelect[2], 1);
    const auto read = CreateCFFProgram(Testing::WriteProgram(*cid));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->OnGetGlyphCount(), 3);
}

// The SHA-1 of a glyph's fingerprint.
std::string GlyphFingerprint(CFontProgram& program, int gid) {
    ZAZ::CHashSHA1 hash;
    hash.BeginHash();
    EXPECT_TRUE(program.OnComputeGlyphFingerprint(hash, gid, false));
    unsigned char digest[20];
    hash.EndHash(digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// The glyph of a program keyed as glyph gid of source: by CID or name.
int SameGlyph(CFontProgramType1C& program, CFontProgramType1C& source, int gid) {
    const unsigned short key = source.Dictionary()->m_pCharset[gid];
    for (int g = 0; g < program.OnGetGlyphCount(); ++g) {
        const unsigned short other = program.Dictionary()->m_pCharset[g];
        if (program.OnIsCID() ? other == key
                              : std::string(source.OnGetCharset()[gid]) == program.OnGetCharset()[g])
            return g;
    }
    return -1;
}

// Subsets of installed fonts with CFF outlines (name-keyed, made CID-keyed,
// CID-keyed), written without subroutines, and the merge of two overlapping
// subsets of each, put into
// OpenType fonts by fonttools_cff.py: ots-sanitize accepts them and every
// glyph draws in FreeType as the source's glyph does. The same glyph has the
// same fingerprint in both subsets.
TEST(CFFSubsetTest, SubsetsAndMergesOfInstalledFontsDrawAsTheirSources) {
    namespace fs = std::filesystem;
    const std::vector<std::string> fonts = {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                                            "/usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf",
                                            "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"};
    for (const std::string& font : fonts)
        if (!fs::exists(font)) GTEST_SKIP() << "needs " << font;
    if (!Testing::HasPython("freetype") || std::system("ots-sanitize --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs python3-freetype and ots-sanitize";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-cffsubsets-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ifstream file(CVRN_TEST_DATA_DIR + "/cff/fonttools_cff.py");
    const std::string script(std::istreambuf_iterator<char>(file), {});
    std::string extract = "import sys\nfrom fontTools.ttLib import TTFont\n";
    extract += "for path, out in zip(sys.argv[1::2], sys.argv[2::2]):\n";
    extract += "    open(out, 'wb').write(TTFont(path, fontNumber=0).getTableData('CFF '))\n";
    std::string arguments;
    for (std::size_t i = 0; i < fonts.size(); ++i)
        arguments += "'" + fonts[i] + "' '" + (folder / (std::to_string(i) + ".cff")).string() + "' ";
    Testing::RunPython(extract, arguments);

    std::string checks = "subset ";
    int expected = 0;
    const auto check = [&](CFontProgram& program, std::size_t font, const std::string& what) {
        const fs::path cff = folder / (std::to_string(font) + "-" + what + ".cff");
        const Testing::TBytes bytes = Testing::WriteProgram(program);
        std::ofstream(cff, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        checks += "'" + fonts[font] + "' '" + cff.string() + "' '" + cff.string() + ".otf' ";
        ++expected;
    };
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        const Testing::TBytes bytes =
            Testing::ReadFileBytes((folder / (std::to_string(i) + ".cff")).string());
        const auto read = [&bytes] { return CreateCFFProgram(bytes); };
        const auto source = read();
        ASSERT_NE(source, nullptr) << fonts[i];
        const int count = source->OnGetGlyphCount();
        // Two overlapping spreads of 37 glyphs over the font.
        const auto subset = [&](int first, int mode) {
            auto program = read();
            for (int n = 0; n < 37; ++n) program->GetGIDSet()[(first + n * (count / 40)) % count] = 1;
            EXPECT_TRUE(program->OnPrepareSubsetting());
            EXPECT_TRUE(program->OnDoSubsetting(mode));
            return program;
        };
        const int mode = source->OnIsCID() ? 1 : 2;
        const auto one = subset(1, mode);
        const auto two = subset(1 + 2 * (count / 40), mode);
        // Written without the subroutines of the whole font: 37 glyphs of
        // Noto Sans CJK take some 20 KB, not the megabyte of its subroutines.
        const std::size_t written = Testing::WriteProgram(*one).size();
        EXPECT_LT(written, 64u * 1024) << fonts[i];
        std::printf("[ figures  ] %s: 37 glyphs in %zu bytes\n", fonts[i].c_str(), written);
        check(*one, i, "one");
        for (int gid = 1; gid < two->OnGetGlyphCount(); ++gid) {
            const int same = SameGlyph(*one, *two, gid);
            if (same > 0) {
                EXPECT_EQ(GlyphFingerprint(*one, same), GlyphFingerprint(*two, gid)) << fonts[i];
            }
        }
        ASSERT_EQ(one->OnMerge(two.get(), 0), 1) << fonts[i];
        EXPECT_EQ(one->OnGetGlyphCount(), 40) << fonts[i];
        check(*one, i, "merged");
        if (!source->OnIsCID()) check(*subset(5, 1), i, "cid");
    }
    std::istringstream results(Testing::RunPython(script, checks));
    int lines = 0;
    for (std::string line; std::getline(results, line); ++lines) {
        std::istringstream words(line);
        std::string tag, path;
        int ots = -1, glyphs = 0, differing = -1;
        words >> tag >> path >> ots >> glyphs >> differing;
        EXPECT_EQ(ots, 0) << line;
        EXPECT_EQ(differing, 0) << line;
        EXPECT_GT(glyphs, 30) << line;
    }
    EXPECT_EQ(lines, expected);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace PDF
