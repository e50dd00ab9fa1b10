/*
 * Converts small fonts built in memory between Type 1, CFF and CID-keyed CFF and compares the
 * resulting charstrings, metrics and dictionary fields with values worked out by hand. Glyphs are
 * spelled as charstring text that helpers encode, so they are compared byte for byte. ConvertToCID
 * rewrites its font in place, so whatever needs the name-keyed form, a copy of its bytes or a
 * saved file, comes before that call. The last test takes its fonts from a Python script instead
 * and has another one judge the CFF files saved in a temporary folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cff_support.h"
#include "hang_bound.h"
#include "pfb_support.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"
#include "tool_support.h"
#include "ttf_support.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/cfftables.h"
#include "zidive/fontfile/otf.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfm.h"

namespace CFF {
namespace {

using PFB::Testing::CFontProgram;
using PFB::Testing::CharString;
using Testing::Charstring;
using Testing::SetCharstrings;
using Testing::TBytes;
using Testing::WrittenCFF;
using TTF::Testing::CLogCapture;

// The code of A in the standard encoding, not a glyph index: StandardEncoding[kA] turns it into
// the string ID a charset holds.
constexpr int kA = 65;

// Copies the bytes, so a glyph taken before a conversion can still be compared after the font's
// charstrings were replaced.
TBytes Bytes(const CData& data) {
    return TBytes(data.m_pData, data.m_pData + data.m_nLength);
}

// A Type 1 font whose .notdef is not its first glyph.
CFontProgram Type1Program() {
    CFontProgram program;
    // Entries 0 to 3 are the ones Type 1 fonts conventionally keep for flex and hint replacement;
    // no glyph below calls them.
    program.subrs = {CharString("3 0 callothersubr pop pop setcurrentpoint return"),
                     CharString("0 1 callothersubr return"), CharString("0 2 callothersubr return"),
                     CharString("return")};
    program.glyphs = {{"A", CharString("20 600 hsbw 10 20 rmoveto 100 0 rlineto closepath endchar")},
                      {".notdef", CharString("0 250 hsbw endchar")},
                      {"Aacute", CharString("20 600 hsbw 0 0 0 65 194 seac")}};
    return program;
}

TEST(CFFConvertTest, Type1FontsBecomeCFFFontsThatWriteAndReadBack) {
    PFB::CPFB type1;
    ASSERT_TRUE(PFB::Testing::ReadFont(type1, Type1Program().Pfb()));
    CCFF cff;
    ASSERT_TRUE(cff.ConvertFromType1(type1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cff.m_nameIndex.Entry(0).m_pData)), "TestFont");
    const CDictionary& font = *cff.m_apFonts[0];
    // No Notice: string ID 0 and no string for it.
    EXPECT_EQ(font.m_nNotice, 0);
    EXPECT_STREQ(cff.GetString(font.m_nFullName), "Test Font");
    // The full name is the one string the font has to bring itself: .notdef, A and Aacute are
    // among CFF's standard strings.
    EXPECT_EQ(cff.m_stringIndex.m_nCount, 1);
    EXPECT_TRUE(font.m_bFontMatrix);
    EXPECT_EQ(font.m_nBlueValues, 4);
    EXPECT_EQ(font.m_aBlueValues[3], 720);
    ASSERT_EQ(font.m_charStrings.m_nCount, 3);
    EXPECT_EQ(font.m_pCharset[1], StandardEncoding[kA]);
    EXPECT_EQ(font.m_aEncoding[kA], StandardEncoding[kA]);
    // .notdef moves first; widths of 600 take no operand.
    EXPECT_EQ(Bytes(font.m_charStrings.Entry(0)), Charstring("-350 endchar"));
    // Type 2 has no operator for the side bearing, so it goes into the first move: 20 + 10 = 30.
    // The closepath is dropped, as a path closes by itself there.
    EXPECT_EQ(Bytes(font.m_charStrings.Entry(1)), Charstring("30 20 rmoveto 100 hlineto endchar"));
    // The accent's offset counts from the glyph origin: side bearing 20 + adx 0 - asb 0 = 20, then
    // ady 0 and the codes of A and acute.
    EXPECT_EQ(Bytes(font.m_charStrings.Entry(2)), Charstring("20 0 65 194 endchar"));

    bool written = false;
    const TBytes bytes = Testing::WriteCFF(cff, written);
    ASSERT_TRUE(written);
    CCFF back;
    ASSERT_TRUE(Testing::ReadCFF(back, bytes, true));
    EXPECT_EQ(back.GetDictionary(0)->m_charStrings.m_nCount, 3);
}

TEST(CFFConvertTest, CIDKeyedAndMultipleMasterType1FontsAreRefused) {
    PFB::CPFB type1;
    ASSERT_TRUE(PFB::Testing::ReadFont(type1, Type1Program().Pfb()));
    // The registry alone makes this otherwise convertible font count as CID-keyed. The refusal
    // comes before a glyph is added, as the empty index shows.
    type1.m_szRegistry = type1.Dup("Adobe");
    CCFF cff;
    CDictionary dict(&cff);
    EXPECT_FALSE(dict.ConvertFromType1(type1));
    EXPECT_EQ(dict.m_charStrings.m_nCount, 0);
}

// A name-keyed font: .notdef, A (twice), acute and Aacute as an accented
// endchar.
struct TNameKeyed {
    CCFF cff;
    CDictionary* top = new CDictionary(&cff);

    TNameKeyed() {
        cff.m_apFonts[0] = top;
        Testing::SetBytes(cff.m_nameIndex, {TBytes{'N', 'a', 'm', 'e'}});
        // A charstring without a width operand has the advance 500; one with an operand has 100
        // plus that operand. Glyph 2's 300 therefore means 400, and the 400 that leads glyph 4's
        // five operands means 500.
        top->m_dDefaultWidthX = 500;
        top->m_dNominalWidthX = 100;
        SetCharstrings(top->m_charStrings,
                       {"endchar", "10 20 hstem 0 0 rmoveto 100 200 rlineto endchar", "300 endchar",
                        "0 0 rmoveto 50 hlineto endchar", "400 100 0 65 194 endchar"});
        // One string ID per charstring, in glyph order. A stands twice so that a test can see
        // which of two equal names decides the width.
        const unsigned short sids[] = {0, StandardEncoding[kA], StandardEncoding[kA], StandardEncoding[0xC2],
                                       static_cast<unsigned short>(cff.PutString("Aacute"))};
        top->m_pCharset = static_cast<unsigned short*>(std::malloc(sizeof sids));
        std::memcpy(top->m_pCharset, sids, sizeof sids);
        top->m_aEncoding[kA] = StandardEncoding[kA];
        top->m_aEncoding[0xC2] = StandardEncoding[0xC2];
        top->m_dItalicAngle = -12.5;
        const double bbox[] = {0, -200, 1000, 800};
        std::memcpy(top->m_aFontBBox, bbox, sizeof bbox);
        // Held as absolute positions, not as the differences a CFF file stores: element 2 is the
        // x-height the metrics report.
        const double blues[] = {-20, 0, 450, 460};
        std::memcpy(top->m_aBlueValues, blues, sizeof blues);
        top->m_nBlueValues = 4;
        SetCharstrings(top->m_subrs, {"return"});
    }
};

TEST(CFFConvertTest, CFFFontsBecomeType1ModelsWithTheirMetrics) {
    TNameKeyed source;
    PFB::CPFB type1;
    PFM::CPFM metrics;
    ASSERT_TRUE(source.top->ConvertToType1(type1, metrics));
    EXPECT_STREQ(metrics.szFace, "Name");
    EXPECT_STREQ(type1.m_szFontName, "Name");
    ASSERT_EQ(type1.m_nGlyphs, 5);
    EXPECT_STREQ(type1.m_aszGlyphNames[0], ".notdef");
    EXPECT_STREQ(type1.m_aszGlyphNames[4], "Aacute");
    EXPECT_STREQ(type1.m_aszEncoding[kA], "A");
    EXPECT_STREQ(type1.m_aszEncoding[kA + 1], ".notdef");
    // Two glyphs named A: the later one's width.
    EXPECT_EQ(metrics.widths[kA], 400);
    EXPECT_EQ(metrics.widths[0xC2], 500);
    EXPECT_EQ(metrics.widths[kA + 1], PFM::CPFM().widths[kA + 1]);
    EXPECT_EQ(metrics.dfAscent, 800);
    // The box reaches from -200 to 800, 1000 in all, which leaves no internal leading.
    EXPECT_EQ(metrics.dfInternalLeading, 0);
    EXPECT_EQ(metrics.dfItalic, -12);
    EXPECT_EQ(metrics.etmXHeight, 450);
    // The cap height comes from element 6 of the blue values, which this font does not set.
    EXPECT_EQ(metrics.etmCapHeight, 0);
    // Without a width operand hsbw gets the default 500. The move by 0 0 shrinks to hmoveto, and
    // the closepath that Type 2 leaves out is added.
    EXPECT_EQ(TBytes(type1.m_apCharStrings[1], type1.m_apCharStrings[1] + type1.m_anCharStringLengths[1]),
              CharString("0 500 hsbw 10 20 hstem 0 hmoveto 100 200 rlineto closepath endchar"));
    EXPECT_EQ(TBytes(type1.m_apCharStrings[4], type1.m_apCharStrings[4] + type1.m_anCharStringLengths[4]),
              CharString("0 500 hsbw 0 100 0 65 194 seac"));
}

// Reals of a hostile font beyond 32 bits are held at the limits of the
// metrics' fields, a real that is no number counts as 0.
TEST(CFFConvertTest, MetricsOfRealsBeyond32BitsAreHeldAtTheirLimits) {
    TNameKeyed source;
    CDictionary& top = *source.top;
    top.m_aFontBBox[1] = -7e9;
    top.m_aFontBBox[3] = 7e9;
    top.m_dItalicAngle = -1e300;
    top.m_aBlueValues[2] = std::nan("");
    top.m_aBlueValues[6] = 3e9;
    // Both are set because A's width comes from the later glyph 2, which has an operand: 1e12 +
    // 300. Casting such a double to int unclamped is undefined in C++.
    top.m_dNominalWidthX = top.m_dDefaultWidthX = 1e12;
    PFB::CPFB type1;
    PFM::CPFM metrics;
    ASSERT_TRUE(top.ConvertToType1(type1, metrics));
    EXPECT_EQ(metrics.dfAscent, INT32_MAX);
    EXPECT_EQ(metrics.dfInternalLeading, INT32_MAX);
    EXPECT_EQ(metrics.dfItalic, INT32_MIN);
    EXPECT_EQ(metrics.etmXHeight, 0);
    EXPECT_EQ(metrics.etmCapHeight, INT32_MAX);
    EXPECT_EQ(metrics.widths[kA], INT32_MAX);
}

TEST(CFFConvertTest, NameKeyedFontsBecomeIdentityCIDFonts) {
    TNameKeyed source;
    CDictionary& font = *source.top;
    // Taken now, because ConvertToCID changes this same dictionary.
    const TBytes plainA = Bytes(font.m_charStrings.Entry(1));
    ASSERT_TRUE(source.cff.ConvertToCID(nullptr));
    ASSERT_TRUE(font.IsCIDKeyed());
    EXPECT_STREQ(source.cff.GetString(font.m_nRegistry), "Adobe");
    EXPECT_STREQ(source.cff.GetString(font.m_nOrdering), "Identity");
    EXPECT_EQ(font.m_nSupplement, 1);
    EXPECT_EQ(font.m_nCIDCount, 5);
    for (int g = 0; g < 5; ++g) {
        EXPECT_EQ(font.m_pCharset[g], g);
        EXPECT_EQ(font.m_pFDSelect[g], 0);
    }
    ASSERT_EQ(font.m_nFDArray, 1);
    const CDictionary& fd = *font.m_apFDArray[0];
    EXPECT_EQ(fd.m_dDefaultWidthX, 500);
    EXPECT_EQ(fd.m_dItalicAngle, -12.5);
    EXPECT_EQ(fd.m_subrs.m_nCount, 1);
    // Glyphs without an accented endchar keep their bytes.
    EXPECT_EQ(Bytes(font.m_charStrings.Entry(1)), plainA);
    // A ends at 100, 200 and the accent's origin is at adx 100, ady 0, so a move by 0 -200 leads
    // there before acute's own move of 0. The operand 400 still gives the advance 100 + 400 = 500.
    EXPECT_EQ(
        Bytes(font.m_charStrings.Entry(4)),
        Charstring("400 10 20 hstem 0 hmoveto 100 200 rlineto 0 -200 rmoveto 0 hmoveto 50 hlineto endchar"));

    // A second conversion leaves the CID-keyed font as it is.
    const int strings = source.cff.m_stringIndex.m_nCount;
    EXPECT_TRUE(source.cff.ConvertToCID(nullptr));
    EXPECT_EQ(source.cff.m_stringIndex.m_nCount, strings);

    bool written = false;
    const TBytes bytes = Testing::WriteCFF(source.cff, written);
    ASSERT_TRUE(written);
    EXPECT_FALSE(fd.IsCIDKeyed());
    CCFF back;
    ASSERT_TRUE(Testing::ReadCFF(back, bytes, false));
    const CDictionary& read = *back.GetDictionary(0);
    EXPECT_TRUE(read.IsCIDKeyed());
    // The Font DICT is written with its Private DICT.
    ASSERT_EQ(read.m_nFDArray, 1);
    EXPECT_EQ(read.m_apFDArray[0]->m_dDefaultWidthX, 500);
}

namespace fs = std::filesystem;

// Finds the accented form of endchar.
class CSeacFinder : public CType2Parser {
public:
    using CType2Parser::CType2Parser;
    // Notes the call without passing it to the base class, so the components play no part in the
    // answer. The flag is not reset, so each query needs a new finder.
    void OnSeac(double, double, double, int, int) override { m_bFound = true; }
    bool m_bFound = false;
};

bool Accented(CDictionary* font, int glyph) {
    CSeacFinder finder(font);
    finder.Parse(glyph);
    return finder.m_bFound;
}

// Glyph C of the fonts of tests/data/cff/make_hostile.py.
constexpr int kHostileGlyph = 4;

// The Type 1 font of a case converted to CFF and that made CID-keyed, both
// written into folder; the number of glyphs the Type 1 conversion reported.
int ConvertHostileType1(const fs::path& folder, const std::string& name, bool& accented) {
    CLogCapture log;
    PFB::CPFB type1;
    // EXPECT and not ASSERT in this function, since ASSERT returns without a value and needs a
    // void function.
    EXPECT_TRUE(PFB::Testing::ReadFont(type1, PDF::Testing::LoadFile(folder / (name + ".pfb")), false));
    CCFF cff;
    EXPECT_TRUE(cff.ConvertFromType1(type1));
    // Saved before ConvertToCID, which turns the same cff into the CID-keyed font.
    PDF::Testing::SaveFile(folder / (name + "-from-type1.cff"), WrittenCFF(cff));
    EXPECT_TRUE(cff.ConvertToCID(nullptr));
    PDF::Testing::SaveFile(folder / (name + "-from-type1-cid.cff"), WrittenCFF(cff));
    accented = Accented(cff.m_apFonts[0], kHostileGlyph);
    return log.Count("does not convert to Type 2");
}

// The CFF font of a case converted to Type 1, which must read back, and made
// CID-keyed into folder.
void ConvertHostileCFF(const fs::path& folder, const std::string& name, bool& accented) {
    CCFF cff;
    // A failure here returns with accented untouched; the caller has preset it to the wrong
    // answer, so its own check fails too.
    ASSERT_TRUE(Testing::ReadCFF(cff, PDF::Testing::LoadFile(folder / (name + ".cff")), false));
    PFB::CPFB type1;
    PFM::CPFM metrics;
    EXPECT_TRUE(cff.m_apFonts[0]->ConvertToType1(type1, metrics));
    PFB::CPFB back;
    EXPECT_TRUE(PFB::Testing::ReadFont(back, PFB::Testing::WritePfb(type1), false));
    EXPECT_TRUE(cff.ConvertToCID(nullptr));
    PDF::Testing::SaveFile(folder / (name + "-cid.cff"), WrittenCFF(cff));
    accented = Accented(cff.m_apFonts[0], kHostileGlyph);
}

// The hostile fonts of tests/data/cff/make_hostile.py convert every way
// under the sanitizers, at once: a glyph the Type 1 conversion cannot write
// is reported, an accented character whose components are accented or name
// it stays accented, and every CFF font made passes ots-sanitize.
TEST(CFFConvertTest, HostileFontsConvertToValidFonts) {
    if (!PDF::Testing::HasPython("fontTools.fontBuilder") ||
        !PDF::Testing::Succeeds("ots-sanitize --version"))
        GTEST_SKIP() << "needs python3-fonttools and opentype-sanitizer";
    const fs::path folder = fs::temp_directory_path() / ("cvrn-cffhostile-" + std::to_string(getpid()));
    // The script gets its folder through sys.argv, set by hand here, and run_name '__main__' makes
    // it act as if started from the command line. The cases below load their fonts from that
    // folder.
    PDF::Testing::RunPython(
        "import runpy, sys\nsys.argv = ['', '" + folder.string() + "']\nrunpy.run_path('" +
        (fs::path(CVRN_TEST_DATA_DIR) / "cff" / "make_hostile.py").string() + "', run_name='__main__')\n");
    // type1Failures counts glyphs that cannot be written as Type 2: 40000, for one, is beyond the
    // 32767 a Type 2 number reaches. accented tells whether the glyph still ends in an accented
    // endchar after ConvertToCID.
    const struct {
        const char* name;
        int type1Failures;
        bool accented;
    } cases[] = {
        {"seac-naming-itself", 0, true},     {"seac-in-component", 0, true}, {"coordinate-40000", 1, false},
        {"uninterpretable-glyph", 1, false}, {"accented-stems", 0, false},
    };
    std::string sanitize = "--sanitize";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        bool accented = !c.accented;
        EXPECT_EQ(ConvertHostileType1(folder, c.name, accented), c.type1Failures);
        EXPECT_EQ(accented, c.accented);
        accented = !c.accented;
        ConvertHostileCFF(folder, c.name, accented);
        EXPECT_EQ(accented, c.accented);
        // A bound far above the time taken, which sanitizers and a busy
        // machine stretch: it fails a runaway, not a slow run.
        EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
        for (const char* made : {"-from-type1.cff", "-from-type1-cid.cff", ".cff", "-cid.cff"})
            sanitize += " '" + (folder / (c.name + std::string(made))).string() + "'";
    }
    std::ifstream file(CVRN_TEST_DATA_DIR + "/cff/conversions.py");
    const std::string script(std::istreambuf_iterator<char>(file), {});
    std::istringstream report(PDF::Testing::RunPython(script, sanitize));
    std::map<std::string, int> ots;
    for (std::string line; std::getline(report, line);) {
        // The first two characters are cut off before the path. Since C++17 the left side of >> is
        // evaluated first, so path is filled before it names the map entry that takes the result.
        std::istringstream words(line.substr(2));
        std::string path;
        words >> path >> ots[fs::path(path).filename().string()];
    }
    // Has to come before the lookups below: operator[] makes an entry of 0 for an unknown name,
    // and 0 reads as a pass. Five cases with four files give 20.
    ASSERT_EQ(ots.size(), 4 * std::size(cases));
    for (const auto& c : cases) {
        const std::string name = c.name;
        EXPECT_EQ(ots[name + "-from-type1.cff"], 0) << name;
        EXPECT_EQ(ots[name + "-from-type1-cid.cff"], 0) << name;
        // Glyphs without an accented endchar keep their bytes: the CID-keyed
        // font is as valid as its source, whose uninterpretable glyph
        // ots-sanitize refuses.
        EXPECT_EQ(ots[name + "-cid.cff"], ots[name + ".cff"]) << name;
        EXPECT_EQ(ots[name + ".cff"] != 0, name == "uninterpretable-glyph") << name;
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace CFF
