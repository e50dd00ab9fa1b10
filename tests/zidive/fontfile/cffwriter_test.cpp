/*
 * Builds small CFF fonts in memory, writes them through the CFF writer, and checks both the bytes
 * and what a second reading yields. NameKeyed assembles the source font, which a test reads into a
 * CCFF and then changes through its public fields before writing. RoundTrip serves the tests that
 * expect success, while the refusal cases call the writer directly. The glyphs draw through a
 * local subroutine that calls a global one, so SetGlobalSubrs has to follow the reading wherever a
 * glyph is to be interpreted.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cff_support.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "ttf_support.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/cfftables.h"
#include "zidive/fontfile/otf.h"

namespace CFF {
namespace {

using Testing::Assemble;
using Testing::Charstring;
using Testing::Dict;
using Testing::Index;
using Testing::ReadCFF;
using Testing::TBytes;
using Testing::WriteCFF;
using TTF::Testing::CLogCapture;

// NameKeyed's DICT operands repeat these offsets as literals, so both must change together. Subrs
// counts from the Private DICT, hence 1200 + 100 = 1300.
constexpr int kPrivate = 1200, kSubrs = 1300, kCharset = 1500, kCharStrings = 3000;

// A name-keyed font of the glyphs given with SIDs 400, 401, ... after
// .notdef, local and global subroutines and custom strings.
TBytes NameKeyed(const TBytes& header, int glyphs) {
    // Format 0: one format byte, then a two-byte SID, high byte first, for the glyphs after
    // .notdef. With 300 glyphs it takes 1 + 2 * 299 = 599 bytes, ending before the charstrings at
    // 3000.
    TBytes charset = {0};
    for (int g = 1; g < glyphs; ++g)
        charset.insert(charset.end(),
                       {static_cast<unsigned char>((g + 399) >> 8), static_cast<unsigned char>(g + 399)});
    std::vector<TBytes> charstrings = {Charstring("endchar")};
    // The leading 300 is the width, a difference from nominalWidthX. Operand -107 calls subroutine
    // 0, because the Type 2 bias for small indexes is 107.
    for (int g = 1; g < glyphs; ++g)
        charstrings.push_back(Charstring("300 10 20 rmoveto -107 callsubr endchar"));
    // In "5 1200 Private", 5 is the encoded size of the Private DICT: 100 takes one byte, 200
    // takes two, and the two operators one each. The custom strings start at SID 391, after the
    // 391 standard ones.
    return Assemble(
        header, {"Test"},
        {Dict("391 Notice 392 FullName -10 -20 1000 900 FontBBox 1500 charset 3000 CharStrings 5 1200 "
              "Private")},
        {"Copyright", "Test Font"},
        {{kCharset, charset},
         {kPrivate, Dict("100 Subrs 200 nominalWidthX")},
         {kSubrs, Index({Charstring("30 0 rlineto -107 callgsubr return")})},
         {kCharStrings, Index(charstrings)}});
}

// Reads what was written and writes it again: the same bytes.
TBytes RoundTrip(CCFF& cff) {
    bool written = false;
    // Writing also sets the offset fields in cff's dictionaries. Callers use them afterwards to
    // find structures in the returned bytes, which the second writing, from another CCFF, leaves
    // valid.
    const TBytes bytes = WriteCFF(cff, written);
    EXPECT_TRUE(written);
    CCFF again;
    EXPECT_TRUE(ReadCFF(again, bytes, true));
    EXPECT_EQ(WriteCFF(again, written), bytes);
    return bytes;
}

void SetGlobalSubrs(CCFF& cff) {
    Testing::SetCharstrings(cff.m_globalSubrIndex, {"0 30 rlineto return"});
}

TEST(CFFWriterTest, WrittenFontsReadBackTheSame) {
    CCFF cff;
    // A header of five bytes is written with four.
    ASSERT_TRUE(ReadCFF(cff, NameKeyed({1, 0, 5, 1, 0}, 4), false));
    SetGlobalSubrs(cff);
    CDictionary& font = *cff.m_apFonts[0];
    // Glyph g has SID 399 + g, so glyph 2 gets codes 65 and 97, glyph 1 gets 66 and glyph 3 gets
    // 67.
    font.m_aEncoding[65] = font.m_aEncoding[97] = 401;
    font.m_aEncoding[66] = 400;
    font.m_aEncoding[67] = 402;
    const TBytes bytes = RoundTrip(cff);
    ASSERT_GE(bytes.size(), 4U);
    EXPECT_EQ(bytes[2], 4);

    CCFF again;
    ASSERT_TRUE(ReadCFF(again, bytes, true));
    const CDictionary& read = *again.m_apFonts[0];
    EXPECT_STREQ(again.GetString(read.m_nFullName), "Test Font");
    EXPECT_EQ(read.m_aFontBBox[3], 900);
    EXPECT_EQ(read.m_dNominalWidthX, 200);
    EXPECT_EQ(read.m_charStrings.m_nCount, 4);
    EXPECT_EQ(read.m_subrs.m_nCount, 1);
    for (int g = 1; g < 4; ++g) EXPECT_EQ(read.m_pCharset[g], 399 + g);
    EXPECT_EQ(read.m_aEncoding[65], 401);
    EXPECT_EQ(read.m_aEncoding[97], 401);
    EXPECT_EQ(read.m_aEncoding[66], 400);
    EXPECT_EQ(read.m_aEncoding[67], 402);
    // Codes of strings no glyph has are not kept.
    EXPECT_EQ(
        std::count_if(std::begin(read.m_aEncoding), std::end(read.m_aEncoding), [](int sid) { return sid; }),
        4);
    // Glyphs draw the same through the subroutines written.
    CType2Parser parser(const_cast<CDictionary*>(&read));
    // Width is 300 + 200 = 500. The move to (10, 20), the local line (30, 0) and the global line
    // (0, 30) end at (40, 50), so a lost subroutine shows in the end point.
    parser.Parse(1);
    EXPECT_EQ(parser.m_nError, 0);
    EXPECT_EQ(parser.m_dWidth, 500);
    EXPECT_EQ(parser.m_dX, 40);
    EXPECT_EQ(parser.m_dY, 50);
}

// Glyphs without a code that lie before encoded ones are written with a code
// the later glyph takes back, never with a free code of their own.
TEST(CFFWriterTest, UnencodedGlyphsBetweenEncodedOnesStayUnencoded) {
    CCFF cff;
    ASSERT_TRUE(ReadCFF(cff, NameKeyed({1, 0, 4, 1}, 4), false));
    SetGlobalSubrs(cff);
    CDictionary& font = *cff.m_apFonts[0];
    // The font was read with an encoding already filled in; clearing it leaves glyph 1 (SID 400)
    // without a code, ahead of encoded glyphs 2 and 3.
    std::fill(std::begin(font.m_aEncoding), std::end(font.m_aEncoding), 0);
    font.m_aEncoding[66] = 401;
    font.m_aEncoding[67] = 402;
    bool written = false;
    const TBytes bytes = WriteCFF(cff, written);
    ASSERT_TRUE(written);

    CCFF again;
    ASSERT_TRUE(ReadCFF(again, bytes, true));
    const CDictionary& read = *again.m_apFonts[0];
    // An encoding table assigns codes by glyph position, so glyph 1 needs an entry to let 2 and 3
    // have theirs. Going through all 256 codes would reveal SID 400 left on any of them.
    for (int code = 0; code < 256; ++code) {
        const unsigned short expected = code == 66 ? 401 : code == 67 ? 402 : 0;
        EXPECT_EQ(read.m_aEncoding[code], expected) << "code " << code;
    }
}

TEST(CFFWriterTest, EncodingsTakeTheirShortestForm) {
    struct TCase {
        std::string name;
        int glyphs;
        std::vector<std::pair<int, int>> codes;  // code, glyph (0: unmapped)
        bool expert;
        // 0 and 1 are the offsets CFF reserves for the predefined standard and expert encodings;
        // -1 here expects a table of the font's own.
        long long offset;
        TBytes encoding;
    };
    // In the last case, 0x80 is format 0 with the supplement flag. Two codes follow, 66 for glyph
    // 1 and 65 for glyph 2, then one supplement: code 97 with SID 1 * 256 + 145 = 401.
    const TCase cases[] = {
        {"standard", 4, {}, false, 0, {}},
        {"expert", 4, {}, true, 1, {}},
        {"expert but 255", 4, {{255, 2}}, true, -1, {}},
        {"one glyph", 1, {{65, 0}}, false, -1, {0, 0}},
        // Glyph 2 by codes 65 and 97: 97 is a supplement.
        {"two codes", 4, {{65, 2}, {97, 2}, {66, 1}}, false, -1, {0x80, 2, 66, 65, 1, 97, 1, 145}},
    };
    for (const TCase& c : cases) {
        CCFF cff;
        ASSERT_TRUE(ReadCFF(cff, NameKeyed({1, 0, 4, 1}, c.glyphs), false));
        SetGlobalSubrs(cff);
        CDictionary& font = *cff.m_apFonts[0];
        if (c.expert) std::copy_n(ExpertEncoding, 256, font.m_aEncoding);
        // Cases listing codes start from an empty table, except the expert ones, which change
        // single codes of the predefined encoding so that it no longer matches.
        if (!c.codes.empty() && !c.expert) std::fill_n(font.m_aEncoding, 256, 0);
        // Glyph 0 stands for SID 1, which no glyph here has. The encoding then differs from the
        // standard one yet has no code to write, giving the bytes {0, 0}.
        for (const auto& [code, glyph] : c.codes)
            font.m_aEncoding[code] = glyph == 0 ? 1 : font.m_pCharset[glyph];
        const TBytes bytes = RoundTrip(cff);
        if (c.offset >= 0) {
            EXPECT_EQ(font.m_nEncodingOffset, c.offset) << c.name;
            continue;
        }
        ASSERT_GT(font.m_nEncodingOffset, 1) << c.name;
        if (c.encoding.empty()) continue;
        EXPECT_EQ(TBytes(bytes.begin() + font.m_nEncodingOffset,
                         bytes.begin() + font.m_nEncodingOffset + static_cast<long long>(c.encoding.size())),
                  c.encoding)
            << c.name;
        // The charset follows: a lone .notdef is the format byte alone.
        if (c.glyphs == 1) {
            EXPECT_EQ(font.m_nCharsetOffset, font.m_nEncodingOffset + 2);
        }
    }
}

TEST(CFFWriterTest, CIDFontsWriteTheirFDSelect) {
    for (const int fonts : {1, 2}) {
        CCFF cff;
        ASSERT_TRUE(ReadCFF(cff, NameKeyed({1, 0, 4, 1}, 3), false));
        CDictionary& font = *cff.m_apFonts[0];
        font.m_nRegistry = static_cast<unsigned short>(cff.PutString("Adobe"));
        font.m_nOrdering = static_cast<unsigned short>(cff.PutString("Identity"));
        font.m_apFDArray = static_cast<CDictionary**>(std::malloc(sizeof(CDictionary*) * fonts));
        // One byte per glyph, zeroed, so glyphs 0 and 1 use the first font DICT; glyph 2 is
        // pointed at the last one below.
        font.m_pFDSelect = static_cast<unsigned char*>(std::calloc(3, 1));
        font.m_nFDArray = fonts;
        for (int j = 0; j < fonts; ++j) {
            CDictionary& fd = *(font.m_apFDArray[j] = new CDictionary(&cff));
            fd.m_dNominalWidthX = 100 * j;
            // In a CID font, local subroutines come from the font DICT the glyph selects, so both
            // need the one the charstrings call.
            Testing::SetCharstrings(fd.m_subrs, {"30 0 rlineto -107 callgsubr return"});
        }
        font.m_pFDSelect[2] = static_cast<unsigned char>(fonts - 1);
        SetGlobalSubrs(cff);
        const TBytes bytes = RoundTrip(cff);
        // One font DICT gives format 3: one range from glyph 0 with DICT 0, closed by the glyph
        // count 3. Two give format 0, a DICT index per glyph.
        const TBytes expected = fonts == 1 ? TBytes({3, 0, 1, 0, 0, 0, 0, 3}) : TBytes({0, 0, 0, 1});
        EXPECT_EQ(TBytes(bytes.begin() + font.m_nFDSelectOffset,
                         bytes.begin() + font.m_nFDSelectOffset + static_cast<long long>(expected.size())),
                  expected)
            << fonts;

        CCFF again;
        ASSERT_TRUE(ReadCFF(again, bytes, true));
        CType2Parser parser(again.m_apFonts[0]);
        parser.Parse(2);
        // The nominal width must come from the selected font DICT: 300 + 0 with one, 300 + 100
        // with two. The top DICT's 200 would give 500.
        EXPECT_EQ(parser.m_dWidth, 300 + 100 * (fonts - 1));
        EXPECT_EQ(parser.m_dY, 50);
    }
}

TEST(CFFWriterTest, RefusesWhatItCannotWrite) {
    CLogCapture log;
    struct TCase {
        std::string name;
        void (*change)(CCFF&);
        const char* message;
    };
    const TCase cases[] = {
        {"no glyphs", [](CCFF& cff) { cff.m_apFonts[0]->m_charStrings.Alloc(0); }, "has no glyphs"},
        {"no font for a name", [](CCFF& cff) { cff.m_nameIndex.Alloc(2); }, "has no glyphs"},
        {"no names", [](CCFF& cff) { cff.m_nameIndex.Alloc(0); }, "Invalid number of fonts"},
        // 256 codes of a glyph beyond the 255 of the code array.
        {"256 supplements",
         [](CCFF& cff) {
             // Glyph 299 lies past what a one-byte code count reaches, so all its 256 codes need
             // supplements, whose count is a byte too. The index requires the 300 glyphs read
             // below.
             std::fill_n(cff.m_apFonts[0]->m_aEncoding, 256, cff.m_apFonts[0]->m_pCharset[299]);
         },
         "Too many supplemental encodings"},
        {"DICT value without a form", [](CCFF& cff) { cff.m_apFonts[0]->m_dItalicAngle = NAN; },
         "has no written form"},
    };
    for (const TCase& c : cases) {
        CCFF cff;
        ASSERT_TRUE(ReadCFF(cff, NameKeyed({1, 0, 4, 1}, 300), false));
        c.change(cff);
        // Cleared after reading and changing the font, so that the count covers messages from the
        // writing alone.
        log.m_messages.clear();
        // Starts as true so that the check fails if the writer never reports a result.
        bool written = true;
        const TBytes bytes = WriteCFF(cff, written);
        EXPECT_FALSE(written) << c.name;
        EXPECT_TRUE(bytes.empty()) << c.name;
        EXPECT_EQ(log.Count(c.message), 1) << c.name;
    }

    // A stream already holding bytes puts no structure where its offset says.
    CCFF cff;
    ASSERT_TRUE(ReadCFF(cff, NameKeyed({1, 0, 4, 1}, 2), false));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output = new ZAZ::CBufferedOutputStream(memory, true);
    output->WriteChar(0);
    log.m_messages.clear();
    EXPECT_FALSE(cff.Write(output));
    EXPECT_EQ(log.Count("Positioning error."), 1);
}

}  // namespace
}  // namespace CFF
