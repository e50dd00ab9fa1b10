/*
 * Checks the CPFB font model from two sides: dictionaries passed to Copy, and whole font files,
 * assembled in memory or written by a Python script, passed to ReadFont. The helpers at the top
 * build PDF objects held by CObjectPtr, so that a nested call mirrors the nesting of a font
 * dictionary. Results are read straight from the model's members. EXPECT_EQ on two char pointers
 * compares addresses, which is how the shared names s_szNotdef and s_szEmpty are told from pooled
 * copies; EXPECT_STREQ compares text. Several tests load one model more than once, so their later
 * steps also depend on earlier data giving way. Damaged and heavy input is checked through the
 * captured log and a time bound as well.
 */
#include "zidive/fontfile/pfb.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "hang_bound.h"
#include "pfb_fuzz.h"
#include "pfb_support.h"
#include "python_support.h"
#include "ttf_support.h"
#include "zidive/fontfile/pfbcharstring.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

namespace PFB {
namespace {

using PDF::CObjectPtr;
using Testing::CFontProgram;
using Testing::CharString;
using Testing::GlyphIndex;
using Testing::ReadFont;
using Testing::TBytes;
using TTF::Testing::CLogCapture;

CObjectPtr Int(int value) {
    return new PDF::CIntegerObject(value);
}
CObjectPtr Real(double value) {
    return new PDF::CRealObject(value);
}
CObjectPtr Name(const char* name) {
    return new PDF::CNameObject(name);
}
CObjectPtr String(const TBytes& bytes) {
    return new PDF::CStringObject(bytes.data(), static_cast<int>(bytes.size()));
}
CObjectPtr Array(std::initializer_list<CObjectPtr> elements) {
    CObjectPtr array = new PDF::CArrayObject;
    for (const CObjectPtr& element : elements) array->Add(element);
    return array;
}
CObjectPtr Dict(std::initializer_list<std::pair<const char*, CObjectPtr>> entries) {
    CObjectPtr dict = new PDF::CDictionaryObject;
    for (const auto& [key, value] : entries) dict->AddEntry(key, value);
    return dict;
}
// Element i holds first + i. With first left at 0 a value equals its index, so a test can tell
// which element ended up in a slot: m_aBlueValues[13] must be 13.
CObjectPtr Reals(int count, double first = 0) {
    CObjectPtr array = new PDF::CArrayObject;
    for (int i = 0; i < count; ++i) array->Add(Real(first + i));
    return array;
}

TEST(Type1ModelTest, NewModelHoldsTheDefaults) {
    const CPFB font;
    // Compares addresses: an unused code points at the shared empty name, neither at null nor at a
    // copy of "".
    for (char* name : font.m_aszEncoding) EXPECT_EQ(name, CPFB::s_szEmpty);
    EXPECT_EQ(font.m_iFontType, 1);
    const double matrix[6] = {0.001, 0, 0, 0.001, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(font.m_aFontMatrix[i], matrix[i]);
    EXPECT_EQ(font.m_dUnderlinePosition, -100);
    EXPECT_EQ(font.m_dUnderlineThickness, 50);
    EXPECT_EQ(font.m_dBlueScale, 0.039625);
    EXPECT_EQ(font.m_iBlueShift, 7);
    EXPECT_EQ(font.m_iBlueFuzz, 1);
    EXPECT_EQ(font.m_iLenIV, 4);
    EXPECT_EQ(font.m_dExpansionFactor, 0.06);
    EXPECT_EQ(font.m_iCIDCount, 8720);
    EXPECT_EQ(font.m_nGlyphs, 0);
    EXPECT_EQ(font.m_szFontName, nullptr);
    EXPECT_FALSE(font.IsMultipleMaster());
}

// The pointer comparisons are the point here: a shared name must come back as the one static
// string, whatever buffer it was passed in, and must not enter the pool of the font.
TEST(Type1ModelTest, DupSharesNotdefAndTheEmptyName) {
    CPFB font;
    EXPECT_EQ(font.Dup(CPFB::s_szNotdef), CPFB::s_szNotdef);
    // The temporary string has an address of its own, so the match has to be made on the text.
    EXPECT_EQ(font.Dup(std::string(".notdef").c_str()), CPFB::s_szNotdef);
    EXPECT_EQ(font.Dup(""), CPFB::s_szEmpty);
    // The cast picks the const char* overload, since a bare nullptr could fit more than one. Null
    // stays null and is kept apart from "", which gives the shared empty name.
    EXPECT_EQ(font.Dup(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(font.Dup(PDF::CString()), nullptr);
    EXPECT_EQ(font.Dup(PDF::CString(".notdef")), CPFB::s_szNotdef);
    // None of the calls so far stored anything; the two below are the first to take places in the
    // pool.
    EXPECT_EQ(font.m_nStrings, 0);
    const char* copy = font.Dup("Alpha");
    EXPECT_STREQ(copy, "Alpha");
    EXPECT_STREQ(font.Dup(PDF::CString("Beta")), "Beta");
    EXPECT_EQ(font.m_nStrings, 2);
    // Many names stay cheap: the pool grows geometrically.
    for (int i = 0; i < 100000; ++i) font.Dup("glyph");
    // Two names from above and 100000 equal ones: repeated text is stored again each time, not
    // looked up.
    EXPECT_EQ(font.m_nStrings, 100002);
    // The first entry must still be readable after the pool has been enlarged many times.
    EXPECT_STREQ(font.m_aszStrings[0], "Alpha");
}

TEST(Type1ModelTest, SetNameAndClear) {
    CPFB font;
    // A null family name leaves m_szFamilyName null, while the font name also serves as the full
    // name, as the same pointer. m_szCIDFontName stays null as long as the font has no registry.
    font.SetName(nullptr, "NewName");
    EXPECT_STREQ(font.m_szFontName, "NewName");
    EXPECT_EQ(font.m_szFullName, font.m_szFontName);
    EXPECT_EQ(font.m_szFamilyName, nullptr);
    EXPECT_EQ(font.m_szCIDFontName, nullptr);
    // Setting a registry is what makes the next SetName fill m_szCIDFontName too, again with the
    // pointer of the font name rather than a second copy.
    font.m_szRegistry = font.Dup("Adobe");
    font.SetName("Family", "CIDName");
    EXPECT_EQ(font.m_szCIDFontName, font.m_szFontName);
    EXPECT_STREQ(font.m_szFamilyName, "Family");

    // A Blend dictionary together with two design positions on one axis is enough to make the
    // model a multiple-master font, which gives Clear some masters to drop.
    font.Copy(Dict({{"Blend", Dict({})},
                    {"FontInfo", Dict({{"BlendDesignPositions", Array({Array({Int(0)}), Array({Int(1)})})},
                                       {"BlendAxisTypes", Array({Name("Weight")})}})}}));
    EXPECT_TRUE(font.IsMultipleMaster());
    font.m_nFDArray = 2;
    // The font takes over this array, so it comes from new[] and the test does not delete it. The
    // string pooled in the second sub-model gives that sub-model something of its own to release.
    font.m_aFDArray = new CPFB[2];
    font.m_aFDArray[1].Dup("owned by a sub-model");
    font.m_bHex = true;
    font.Clear();
    // The second call finds a model already emptied and must not release anything twice.
    font.Clear();
    EXPECT_FALSE(font.IsMultipleMaster());
    EXPECT_EQ(font.m_aFDArray, nullptr);
    EXPECT_EQ(font.m_nStrings, 0);
    // m_bHex lies outside what Clear resets, so a caller can set it before the model is cleared
    // and still find it afterwards.
    EXPECT_TRUE(font.m_bHex);
}

TEST(Type1CopyTest, FontEntriesAndEncoding) {
    CPFB font;
    CObjectPtr encoding = new PDF::CArrayObject;
    // 300 elements are more than the 256 codes of an encoding, so the surplus has to be dropped.
    // Even indices hold .notdef and odd ones x, except index 1, whose integer is not a name and
    // must leave the code at the empty name.
    for (int i = 0; i < 300; ++i) encoding->Add(i == 1 ? Int(5) : Name(i % 2 ? "x" : ".notdef"));
    font.Copy(Dict({{"FontName", Name("Test")},
                    {"Encoding", encoding},
                    {"FontMatrix", Array({Real(0.002), Int(0), Int(0), Real(0.002)})},
                    {"FontBBox", Name("none")},
                    {"PaintType", Int(2)},
                    {"FID", Int(9)}}));
    EXPECT_STREQ(font.m_szFontName, "Test");
    EXPECT_EQ(font.m_aszEncoding[0], CPFB::s_szNotdef);
    EXPECT_EQ(font.m_aszEncoding[1], CPFB::s_szEmpty);
    EXPECT_STREQ(font.m_aszEncoding[3], "x");
    EXPECT_EQ(font.m_aszEncoding[254], CPFB::s_szNotdef);
    // The matrix was given four elements only; the two missing ones read as 0. The FontBBox is a
    // name instead of an array and gives zeros as well.
    EXPECT_EQ(font.m_aFontMatrix[3], 0.002);
    EXPECT_EQ(font.m_aFontMatrix[4], 0);
    EXPECT_EQ(font.m_aFontBBox[2], 0);
    EXPECT_EQ(font.m_iPaintType, 2);
    // The dictionary has no FontType, so the default of 1 stays, although PaintType next to it was
    // set to 2.
    EXPECT_EQ(font.m_iFontType, 1);
    EXPECT_EQ(font.m_iFID, 9);
    // Underline values: 0 inside a FontInfo without them, the defaults without FontInfo.
    EXPECT_EQ(font.m_dUnderlinePosition, -100);
    // The second Copy works on the same model. An empty FontInfo is enough to turn the underline
    // position from -100 to 0, and an encoding of one name replaces that of 300.
    font.Copy(Dict({{"FontInfo", Dict({})}, {"Encoding", Array({Name("a")})}}));
    EXPECT_EQ(font.m_dUnderlinePosition, 0);
    EXPECT_STREQ(font.m_aszEncoding[0], "a");
    EXPECT_EQ(font.m_aszEncoding[1], CPFB::s_szEmpty);
}

// Three arrays are longer than their fixed room: 20 blue values are cut to 14, 11 other blues to
// 10 and 13 stem snaps to 12. The counts must be cut along with the values, since later code loops
// up to them.
TEST(Type1CopyTest, PrivateArraysStopAtTheirCapacities) {
    CPFB font;
    font.Copy(Dict({{"UniqueID", Int(7)},
                    {"Private", Dict({{"BlueValues", Reals(20)},
                                      {"OtherBlues", Reals(11)},
                                      {"StemSnapH", Reals(13)},
                                      {"FamilyBlues", Reals(4)},
                                      {"StdHW", Array({Int(31)})},
                                      {"StdVW", Int(5)},
                                      {"BlueShift", Int(3)}})}}));
    EXPECT_EQ(font.m_nBlueValues, 14);
    // Reals(20) holds 0 to 19, so 13 in the last slot shows that the first 14 values were kept and
    // the tail was dropped.
    EXPECT_EQ(font.m_aBlueValues[13], 13);
    EXPECT_EQ(font.m_nOtherBlues, 10);
    EXPECT_EQ(font.m_nStemSnapH, 12);
    EXPECT_EQ(font.m_nFamilyBlues, 4);
    // StdHW and StdVW are read as arrays of one number: [31] gives 31, while the bare integer 5 is
    // ignored and leaves 0.
    EXPECT_EQ(font.m_dStdHW, 31);
    EXPECT_EQ(font.m_dStdVW, 0);
    EXPECT_EQ(font.m_iBlueShift, 3);
    EXPECT_EQ(font.m_iUniqueID, 7);
    EXPECT_EQ(font.m_dBlueScale, 0.039625);
    // The UniqueID inside Private wins over that of the font dictionary, here 8 over 7; in the
    // first Copy, without one in Private, the outer 7 was taken.
    font.Copy(Dict({{"UniqueID", Int(7)}, {"Private", Dict({{"UniqueID", Int(8)}})}}));
    EXPECT_EQ(font.m_iUniqueID, 8);
}

TEST(Type1CopyTest, CharStringsAreDecryptedInFileOrderWithNotdefFirst) {
    const TBytes a = CharString("0 500 hsbw endchar");
    const CFontProgram program;
    CPFB font;
    // .notdef stands second in the dictionary but must become glyph 0. The others keep their
    // order, so A moves to 1 and B to 2.
    font.Copy(
        Dict({{"CharStrings", Dict({{"A", String(program.Encrypted(a))},
                                    {".notdef", String(program.Encrypted(CharString("0 0 hsbw endchar")))},
                                    {"B", String({1, 2, 3})}})}}));
    ASSERT_EQ(font.m_nGlyphs, 3);
    EXPECT_EQ(font.m_aszGlyphNames[0], CPFB::s_szNotdef);
    EXPECT_STREQ(font.m_aszGlyphNames[1], "A");
    EXPECT_STREQ(font.m_aszGlyphNames[2], "B");
    // The length is asserted before the bytes are compared, since the next line reads a.size()
    // bytes from the stored pointer.
    ASSERT_EQ(font.m_anCharStringLengths[1], static_cast<std::int64_t>(a.size()));
    EXPECT_EQ(TBytes(font.m_apCharStrings[1], font.m_apCharStrings[1] + a.size()), a);
    // Not longer than lenIV: nothing stored.
    EXPECT_EQ(font.m_apCharStrings[2], nullptr);
    EXPECT_EQ(font.m_anCharStringLengths[2], 0);

    // Without .notdef one is added; with lenIV -1 the bytes stay as they are.
    font.Copy(Dict({{"Private", Dict({{"lenIV", Int(-1)}, {"Subrs", Array({String({11}), Int(3)})}})},
                    {"CharStrings", Dict({{"A", String(a)}, {"B", String(a)}, {"C", String({})}})}}));
    // Three glyphs were given and .notdef is added in front, which makes four; the glyphs of the
    // first Copy are gone.
    ASSERT_EQ(font.m_nGlyphs, 4);
    EXPECT_EQ(font.m_aszGlyphNames[0], CPFB::s_szNotdef);
    EXPECT_EQ(font.m_anCharStringLengths[0], 1);
    // The added .notdef is a single byte, 14, the endchar operator.
    EXPECT_EQ(font.m_apCharStrings[0][0], 14);
    EXPECT_EQ(TBytes(font.m_apCharStrings[2], font.m_apCharStrings[2] + a.size()), a);
    EXPECT_EQ(font.m_anCharStringLengths[3], 0);
    // A Subrs element that is not a string, here the integer 3, still takes its number with length
    // 0. Skipping it would shift the numbers of the subroutines behind it.
    ASSERT_EQ(font.m_nSubrs, 2);
    EXPECT_EQ(font.m_anSubrLengths[0], 1);
    EXPECT_EQ(font.m_anSubrLengths[1], 0);
}

// The number of axes comes from BlendAxisTypes (two names) and the number of masters from
// BlendDesignPositions (three positions). The other arrays are laid out by these two counts.
TEST(Type1CopyTest, MultipleMasterData) {
    CPFB font;
    const CObjectPtr info = Dict(
        {{"BlendAxisTypes", Array({Name("Weight"), Name("Width")})},
         {"BlendDesignPositions",
          Array({Array({Int(0), Int(0)}), Array({Int(1), Int(0)}), Array({Int(0), Int(1)})})},
         {"BlendDesignMap",
          Array({Array({Array({Int(100), Int(0)}), Array({Int(900), Int(1)}), Array({Int(1000), Int(2)})}),
                 Array({Array({Int(300), Int(0)})})})}});
    font.Copy(Dict(
        {{"FontBBox", Array({Int(-10), Int(-20), Int(900), Int(800)})},
         {"DesignVector", Array({Int(400), Int(500)})},
         {"FontInfo", info},
         {"Private", Dict({{"BlueValues", Reals(4)}, {"ForceBoldThreshold", Real(0.5)}})},
         {"Blend", Dict({{"Private", Dict({{"BlueScale", Array({Real(0.1), Real(0.2)})},
                                           {"StemSnapV", Array({Array({Int(1), Int(2), Int(3)})})}})}})}}));
    ASSERT_TRUE(font.IsMultipleMaster());
    EXPECT_EQ(font.m_nAxes, 2);
    EXPECT_EQ(font.m_nMasters, 3);
    EXPECT_STREQ(font.m_aszBlendAxisTypes[1], "Width");
    // Positions lie master by master, at master * axes + axis. Index 2 is master 1 on the first
    // axis and index 5 is master 2 on the second.
    EXPECT_EQ(font.m_aBlendDesignPositions[1 * 2 + 0], 1);
    EXPECT_EQ(font.m_aBlendDesignPositions[2 * 2 + 1], 1);
    // Each axis takes four numbers, two pairs of design and blend coordinate. The third pair of
    // the first axis (1000, 2) is dropped, and the second axis, given a single pair, is filled up
    // with zeros.
    const double map[8] = {100, 0, 900, 1, 300, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(font.m_aBlendDesignMap[i], map[i]) << i;
    EXPECT_EQ(font.m_aDesignVector[1], 500);
    EXPECT_EQ(font.m_dForceBoldThreshold, 0.5);
    // No WeightVector was given, so the weights exist but are all 0.
    for (int m = 0; m < 3; ++m) EXPECT_EQ(font.m_aWeightVector[m], 0);
    // Without a blended FontBBox a master takes the font's; a blended
    // array gives a master its own values, others the font's own.
    EXPECT_EQ(font.m_aMasters[2].m_aFontBBox[3], 800);
    EXPECT_EQ(font.m_aMasters[1].m_dBlueScale, 0.2);
    // The BlueScale array covers masters 0 and 1 only; master 2 falls back to the value of the
    // font, here the default.
    EXPECT_EQ(font.m_aMasters[2].m_dBlueScale, 0.039625);
    // An array entry is blended element by element: the outer index is the position in StemSnapV,
    // the inner one the master. [[1 2 3]] thus gives every master one value, and 2 to master 1.
    EXPECT_EQ(font.m_aMasters[1].m_nStemSnapV, 1);
    EXPECT_EQ(font.m_aMasters[1].m_aStemSnapV[0], 2);
    EXPECT_EQ(font.m_aMasters[0].m_nBlueValues, 4);
    EXPECT_EQ(font.m_aMasters[0].m_aBlueValues[3], 3);

    // More masters or axes than the format allows are refused.
    CLogCapture log;
    CObjectPtr positions = new PDF::CArrayObject;
    // 17 positions, one more than the 16 masters allowed. The font must then drop its blend data
    // altogether rather than keep the first 16.
    for (int m = 0; m < 17; ++m) positions->Add(Array({Int(0)}));
    font.Copy(Dict({{"Blend", Dict({})},
                    {"FontInfo", Dict({{"BlendAxisTypes", Array({Name("Weight")})},
                                       {"BlendDesignPositions", positions}})}}));
    EXPECT_FALSE(font.IsMultipleMaster());
    EXPECT_EQ(log.Count("Too many masters (17)"), 1);
}

// Reading whole files.

CFontProgram TwoGlyphProgram() {
    // Besides .notdef and A there is a third glyph, broken, whose rlineto finds an empty stack
    // after hsbw has used both numbers. It gives the check made on reading something to empty. A
    // calls subroutine 0, so its outline is complete only with the Subrs.
    CFontProgram program;
    program.glyphs = {{".notdef", CharString("0 250 hsbw endchar")},
                      {"A", CharString("20 600 hsbw 0 0 rmoveto 0 callsubr 500 hlineto closepath endchar")},
                      {"broken", CharString("20 600 hsbw rlineto endchar")}};
    program.subrs = {CharString("10 20 rlineto return")};
    return program;
}

TEST(Type1ReadTest, PfbAndPfaGiveTheSameFontAndTheirSegmentLengths) {
    const CFontProgram program = TwoGlyphProgram();
    const TBytes pfb = program.Pfb();
    const TBytes pfa = program.Pfa();
    // The expected lengths are worked out from the parts of the program, not read back from the
    // file. The 4 added to the private text are the lead bytes that eexec encryption puts in
    // front.
    const std::size_t clear = program.ClearText().size();
    const std::size_t encrypted = program.PrivateText().size() + 4;
    const struct {
        const char* form;
        TBytes file;
        long long length1, length2, length3;
        bool hex;
    } cases[] = {
        {"pfb", pfb, static_cast<long long>(clear), static_cast<long long>(encrypted),
         static_cast<long long>(CFontProgram::Trailer().size()), false},
        // The hexadecimal lines end with a line feed before the zeros.
        {"pfa", pfa, static_cast<long long>(clear),
         static_cast<long long>(2 * encrypted + (encrypted + 31) / 32 - 1),
         static_cast<long long>(pfa.size() - clear - (2 * encrypted + (encrypted + 31) / 32 - 1)), true},
        {"binary pfa", program.Pfa(false), static_cast<long long>(clear), static_cast<long long>(encrypted),
         static_cast<long long>(CFontProgram::Trailer().size() + 1), false},
    };
    // One expectation for all three forms: only the segment lengths and m_bHex may differ, while
    // names, encoding, glyphs and subroutines must be the same. For the hexadecimal form, 100
    // encrypted bytes would take 200 digits and 4 line feeds, of which the last counts to the
    // third length: 203.
    for (const auto& c : cases) {
        CPFB font;
        ASSERT_TRUE(ReadFont(font, c.file)) << c.form;
        EXPECT_EQ(font.m_nLength1, c.length1) << c.form;
        EXPECT_EQ(font.m_nLength2, c.length2) << c.form;
        EXPECT_EQ(font.m_nLength3, c.length3) << c.form;
        EXPECT_EQ(font.m_bHex, c.hex) << c.form;
        EXPECT_STREQ(font.m_szFontName, "TestFont") << c.form;
        EXPECT_STREQ(font.m_szFullName, "Test Font") << c.form;
        EXPECT_STREQ(font.m_aszEncoding[65], "A") << c.form;
        EXPECT_EQ(font.m_aszEncoding[0], CPFB::s_szNotdef) << c.form;
        EXPECT_EQ(font.m_nBlueValues, 4) << c.form;
        ASSERT_EQ(font.m_nGlyphs, 3) << c.form;
        ASSERT_EQ(font.m_nSubrs, 1) << c.form;
        const int a = GlyphIndex(font, "A");
        // The stored charstring must equal the plain bytes the program was made from, so both
        // layers of encryption have been undone.
        EXPECT_EQ(TBytes(font.m_apCharStrings[a], font.m_apCharStrings[a] + font.m_anCharStringLengths[a]),
                  program.glyphs[1].second)
            << c.form;
        // The check empties the glyph whose own charstring fails.
        EXPECT_EQ(font.m_anCharStringLengths[GlyphIndex(font, "broken")], 0) << c.form;
    }
}

// A glyph calling a subroutine the font lacks is emptied; the font stays,
// as its peers read it.
TEST(Type1ReadTest, CheckEmptiesTheGlyphCallingAMissingSubroutine) {
    CFontProgram program = TwoGlyphProgram();
    // This becomes subroutine 1. It exists but calls the missing 7, so for B the failure lies one
    // level down: it is logged, and B is kept.
    program.subrs.push_back(CharString("7 callsubr return"));
    program.glyphs.push_back({"B", CharString("0 500 hsbw 1 callsubr endchar")});
    CLogCapture log;
    CPFB font;
    EXPECT_TRUE(ReadFont(font, program.Pfb()));
    EXPECT_EQ(log.Count("Invalid subr no. 7"), 1);
    EXPECT_GT(font.m_anCharStringLengths[GlyphIndex(font, "B")], 0);
    // C names the missing subroutine 2 itself, so its own charstring fails and is emptied, while
    // B, read again beside it, stays.
    program.glyphs.push_back({"C", CharString("0 500 hsbw 2 callsubr endchar")});
    ASSERT_TRUE(ReadFont(font, program.Pfb()));
    EXPECT_EQ(font.m_anCharStringLengths[GlyphIndex(font, "C")], 0);
    EXPECT_GT(font.m_anCharStringLengths[GlyphIndex(font, "B")], 0);
    // With the check switched off nothing is interpreted on reading, and even C keeps its bytes.
    ASSERT_TRUE(ReadFont(font, program.Pfb(), false));
    EXPECT_GT(font.m_anCharStringLengths[GlyphIndex(font, "C")], 0);
}

TEST(Type1ReadTest, DamagedFilesAreRefusedOrBounded) {
    CLogCapture log;
    CPFB font;
    // The text breaks off one letter before the end of the word eexec, so the search for it runs
    // into the end of the file.
    const TBytes noEexec = {'%', '!', 'P', 'S', ' ', 'e', 'e', 'x', 'e'};
    EXPECT_FALSE(ReadFont(font, noEexec));
    EXPECT_EQ(log.Count("EOF encountered."), 1);

    TBytes negative = TwoGlyphProgram().Pfb();
    // Bytes 2 to 5 of a PFB segment header hold its length, least significant byte first; four
    // times 0xFF reads as -1.
    negative[2] = negative[3] = negative[4] = negative[5] = 0xFF;
    EXPECT_FALSE(ReadFont(font, negative));
    EXPECT_EQ(log.Count("Invalid segment length -1."), 1);

    // A segment length beyond the file ends with the file.
    TBytes huge = TwoGlyphProgram().Pfb();
    // The second segment header follows the 6 header bytes and the text of the first segment.
    const std::size_t second = 6 + TwoGlyphProgram().ClearText().size();
    huge[second + 2] = huge[second + 3] = huge[second + 4] = 0xFF;
    // With 0x7F as the highest byte the length is 2147483647, the largest positive one. Adding it
    // to a file position in 32 bits would overflow.
    huge[second + 5] = 0x7F;
    EXPECT_TRUE(ReadFont(font, huge));
    EXPECT_EQ(font.m_nLength2, static_cast<long long>(huge.size() - second - 6));

    // A string length beyond the program reads what is there.
    CFontProgram program = TwoGlyphProgram();
    // The string swallows the rest of the private part, CharStrings included, so the font is
    // refused, but without reading past the end of the data.
    program.privateEntries = "/Huge 2147483647 RD ";
    EXPECT_FALSE(ReadFont(font, program.Pfb()));
    program.privateEntries = "/Negative -5 RD x ND\n";
    EXPECT_FALSE(ReadFont(font, program.Pfb()));
    EXPECT_EQ(log.Count("Invalid string length -5"), 1);
    EXPECT_FALSE(font.Read(nullptr, true));
}

// Every glyph is interpreted as the font is read: accented characters
// whose accent the font lacks cost one search of the names for the whole
// font, not one each (40,000 such took over a minute under the sanitizers).
TEST(Type1ReadTest, AccentedCharactersWithoutTheirAccentReadInLinearTime) {
    CFontProgram program;
    program.glyphs = {{".notdef", CharString("0 250 hsbw endchar")},
                      {"A", CharString("20 600 hsbw 0 0 rmoveto 500 hlineto closepath endchar")}};
    // Code 65 finds A, while 194 (acute) is in none of these glyphs. A search of 40000 names for
    // each of 40000 glyphs would make 1.6 billion comparisons.
    for (int i = 0; i < 40000; ++i)
        program.glyphs.emplace_back("g" + std::to_string(i),
                                    CharString("10 600 hsbw 30 100 100 65 194 seac"));
    const TBytes pfb = program.Pfb();
    // The clock starts after the file has been built, so that only the reading counts.
    const auto start = std::chrono::steady_clock::now();
    CPFB font;
    ASSERT_TRUE(ReadFont(font, pfb));
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
    // A missing accent is no error of the charstring: the glyph keeps its bytes.
    EXPECT_GT(font.m_anCharStringLengths[GlyphIndex(font, "g39999")], 0);
}

// The fonts of tests/data/pfb/make_hostile.py end at once, under the
// sanitizers, with the glyphs that break the bounds emptied or the font
// refused.
TEST(Type1ReadTest, HostileFontsEndWithinBounds) {
    if (!PDF::Testing::HasPython("struct")) GTEST_SKIP() << "no Python";
    // The process id keeps test processes running at the same time out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cvrn-hostile-pfb-" + std::to_string(getpid()));
    // The script runs as if started from a command line, with the folder as its one argument.
    PDF::Testing::RunPython("import runpy, sys\nsys.argv = ['', '" + folder.string() +
                            "']\nrunpy.run_path('" +
                            (std::filesystem::path(CVRN_TEST_DATA_DIR) / "pfb" / "make_hostile.py").string() +
                            "', run_name='__main__')\n");
    // read is the expected result of ReadFont; glyphKept tells whether glyph A still has a
    // charstring afterwards and has a meaning only where read is true.
    const struct {
        const char* file;
        bool read;
        bool glyphKept;
    } cases[] = {
        {"lone-callsubr.pfb", true, false},
        {"rlineto-on-empty-stack.pfb", true, false},
        {"negative-othersubr-count.pfb", true, false},
        {"seac-codes-out-of-range.pfb", true, false},
        {"flex-ended-after-two-points.pfb", true, false},
        {"self-calling-subr.pfb", true, false},
        {"seac-naming-itself.pfb", true, true},
        {"blend-beyond-the-stack.pfb", true, false},
        {"blend-of-40-masters.pfb", false, false},
        {"long-private-arrays.pfb", true, true},
        {"rd-length-2147483647.pfb", false, false},
        {"rd-length-negative.pfb", false, false},
        {"negative-segment-length.pfb", false, false},
        {"segment-length-beyond-the-file.pfb", true, true},
        {"pfa-without-eexec.pfa", false, false},
        {"pfa-binary-eexec.pfa", true, true},
        {"lenIV-minus-one.pfb", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::ifstream in(folder / c.file, std::ios::binary);
        const TBytes file{std::istreambuf_iterator<char>(in), {}};
        // A file the script did not write would read as empty and be refused, which would pass for
        // the expected result in the rows with read false.
        ASSERT_FALSE(file.empty());
        const auto start = std::chrono::steady_clock::now();
        CPFB font;
        EXPECT_EQ(ReadFont(font, file), c.read);
        // The same bytes also go through the entry point of the fuzzer, which must return 0 for
        // refused fonts too.
        EXPECT_EQ(Fuzzing::FuzzType1Reading(file.data(), file.size()), 0);
        // A bound far above the time taken, which sanitizers and a busy machine
        // stretch: it fails a runaway, not a slow run.
        EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
        if (!c.read) continue;
        const int a = GlyphIndex(font, "A");
        ASSERT_GE(a, 0);
        EXPECT_EQ(font.m_anCharStringLengths[a] > 0, c.glyphKept);
        // The count is checked for each font that was read, as an array longer than its room must
        // not leave a count beyond it.
        EXPECT_LE(font.m_nOtherBlues, CPFB::kMaxOtherBlues);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace PFB
