/*
 * Tests CID fonts and the Type 0 fonts that contain them, from small in-memory documents up to
 * whole PDF files. The early tests write font dictionaries as strings, fetch the fonts by object
 * number and compare widths, vertical metrics, glyph maps, encodings and text with values worked
 * out by hand. Two later tests run a Python script that writes PDF files: one compares our answers
 * with those of pdftotext, mutool, pikepdf and pdffonts, the other times the reading of hostile
 * fonts and then checks one answer of each. Both skip when their tools are absent. Fonts read some
 * entries only when asked and keep what they learn, so the order of calls within a test is part of
 * what it checks.
 */
#include "zidive/font/pdfcompositefont.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cmap_fuzz.h"
#include "font_support.h"
#include "probe_support.h"
#include "python_support.h"
#include "zidive/font/pdfcmapencoding.h"
#include "zidive/font/pdffontdescriptor.h"

namespace PDF {
namespace {

using Testing::CFontDocument;

// A document whose objects 3 and up are CID font dictionaries of the given
// entries.
CFontDocument CIDFonts(const std::vector<std::string>& entries) {
    // Numbers count up in entry order, so entry i becomes object i + 3. The tests find the font of
    // a case by that sum or by a counter that starts at 3.
    std::map<int, std::string> objects;
    int number = 3;
    for (const std::string& entry : entries) objects[number++] = "<</Subtype /CIDFontType2 " + entry + ">>";
    return CFontDocument(objects);
}

// Returns the text a map gives for a key. The string takes its length from the returned count, not
// from a terminator, so a key without text yields an empty string, which the identity ToUnicode
// test expects for CID 34.
std::u16string Text(IToUnicode* map, int key) {
    unsigned short units[8] = {};
    const unsigned long length = map->GetUnicodes(static_cast<unsigned short>(key), units, 8);
    return std::u16string(reinterpret_cast<const char16_t*>(units), length);
}

// Turns the library's string of 16-bit units into one that compares with u"" literals. The length
// is passed along, so the result does not depend on a closing zero.
std::u16string Name16(const ZAZ::CBasicString<unsigned short>& name) {
    return std::u16string(reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(name)),
                          name.size());
}

// Each case becomes a font of its own, asked for CIDs inside its ranges and just outside them. A
// CID that no range names gets DW, or 1000 when DW is absent or not a number.
TEST(CIDFont, WidthsFromWAndDW) {
    struct Case {
        const char* entries;
        std::map<int, double> widths;  // CID -> width
    };
    // A range that runs backwards sets nothing. In [1 /x 300 ...] the /x counts as 0, which makes
    // the range 1 to 0, so CID 1 keeps 1000; [20 10 500] likewise leaves CID 15 at the DW of 250.
    // In [65535 [1 2]] the second width wraps round to CID 0. A last number without a width, as
    // the 12 in [10 [5] 12], adds nothing.
    const std::vector<Case> cases = {
        {"/W [1 [500 600] 10 20 700] /DW 900",
         {{1, 500}, {2, 600}, {3, 900}, {10, 700}, {20, 700}, {21, 900}}},
        // Where ranges overlap, the later one holds every CID it names.
        {"/W [5 10 500 8 12 600]", {{7, 500}, {8, 600}, {10, 600}, {12, 600}, {13, 1000}}},
        {"/W [5 20 500 10 12 600]", {{9, 500}, {10, 600}, {12, 600}, {13, 500}, {20, 500}}},
        {"/W [10 20 500 5 12 600]", {{4, 1000}, {5, 600}, {12, 600}, {13, 500}, {20, 500}}},
        {"/W [5 10 500 5 10 500 8 20 500]", {{4, 1000}, {5, 500}, {20, 500}, {21, 1000}}},
        {"/W [1 100 500 50 60 600 40 70 700]",
         {{1, 500}, {39, 500}, {40, 700}, {55, 700}, {70, 700}, {71, 500}, {100, 500}}},
        {"/W [3 [100] 1 5 200 4 [300]]", {{1, 200}, {3, 200}, {4, 300}, {5, 200}}},
        {"/W [20 10 500] /DW 250", {{10, 250}, {15, 250}, {20, 250}}},
        // Missing and mistyped numbers count as 0; inner arrays count their
        // CIDs on in 16 bits.
        {"/W [1 /x 300 3 [null /a 7]]", {{1, 1000}, {3, 0}, {4, 0}, {5, 7}}},
        {"/W [65535 [1 2]]", {{65535, 1}, {0, 2}, {1, 1000}}},
        {"/W [10 [5] 12]", {{10, 5}, {11, 1000}, {12, 1000}}},
        {"/W 5 /DW /x", {{0, 1000}}},
    };
    std::vector<std::string> entries;
    for (const Case& c : cases) entries.push_back(c.entries);
    CFontDocument fixture = CIDFonts(entries);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        CFont* font = fixture.Font(static_cast<int>(i + 3));
        ASSERT_NE(font, nullptr);
        for (const auto& [cid, width] : cases[i].widths)
            EXPECT_EQ(font->GetW0(cid), width) << cases[i].entries << " CID " << cid;
    }
}

// Ranges added by hand lie over those of W, and the dense array that exists once a CID count is
// known must repeat what the ranges said.
TEST(CIDFont, AddedRangesWinAndDenseWidthsFollow) {
    CFontDocument fixture = CIDFonts({"/W [0 9 100] /DW 50"});
    auto* font = dynamic_cast<CCIDFont*>(fixture.Font(3));
    ASSERT_NE(font, nullptr);
    // The 100 comes from W, so the array has been read by the time the ranges below are added on
    // top of it.
    EXPECT_EQ(font->GetW0(5), 100);
    font->AddW0(4, 6, 300);
    // The first CID is above the last, so this is an empty range; CIDs 3 and 7 below still answer
    // 100.
    font->AddW0(7, 3, 1);  // ignored
    EXPECT_EQ(font->GetW0(3), 100);
    EXPECT_EQ(font->GetW0(5), 300);
    EXPECT_EQ(font->GetW0(7), 100);

    // No program and no map: the count is 0 until a Type 0 font sets it.
    EXPECT_EQ(font->GetCIDCount(), 0);
    // The arguments are the old and the new count. Eight CIDs now have dense widths: 0 to 3 hold
    // the 100 of W, 4 to 6 the added 300, and 7 is back to 100.
    font->OnUpdateCIDCount(0, 8);
    const double* widths = font->GetWidths();
    ASSERT_NE(widths, nullptr);
    EXPECT_EQ(std::vector<double>(widths, widths + 8),
              (std::vector<double>{100, 100, 100, 100, 300, 300, 300, 100}));
    // The array grows from 8 to 12 entries and the pointer is asked for again, not reused. CID 9
    // is the last one in W; CID 11 lies past it and takes the DW of 50.
    font->OnUpdateCIDCount(8, 12);
    widths = font->GetWidths();
    EXPECT_EQ(widths[9], 100);
    EXPECT_EQ(widths[11], 50);
    EXPECT_EQ(font->GetW0(11), 50);
    // A CID above the count and a negative one both fall back to DW instead of indexing the dense
    // array.
    EXPECT_EQ(font->GetW0(70000), 50);
    EXPECT_EQ(font->GetW0(-1), 50);
}

// Without a W2 entry the vector's x is half the horizontal width, so a width of 600 gives 300 and
// the default 1000 gives 500. Its y and the advance come from DW2, or are 880 and -1000 when DW2
// does not supply them.
TEST(CIDFont, VerticalMetricsFromW2AndDW2) {
    struct Case {
        const char* entries;
        int cid;
        TVerticalMetrics metrics;  // first and last unused
    };
    // W2 holds three numbers for each CID: advance, vx and vy. In [5 [-1 2 3 -4 5]] CID 6 gets -4
    // and 5, and its missing third number counts as 0. Where 10 to 20 and 15 to 30 overlap, CID 14
    // keeps the first range and CID 15 takes the later one. The backward range 8 to 7 sets
    // nothing.
    const Case cases[] = {
        {"/W [0 10 600]", 3, {0, 0, -1000, 300, 880}},
        {"/W [0 10 600] /DW2 [900 -900] /W2 [3 [-800 250 880]]", 3, {0, 0, -800, 250, 880}},
        {"/W [0 10 600] /DW2 [900 -900] /W2 [3 [-800 250 880]]", 4, {0, 0, -900, 300, 900}},
        {"/DW2 [null] /W2 [10 20 -500 1 2 15 30 -600 3 4]", 14, {0, 0, -500, 1, 2}},
        {"/DW2 [null] /W2 [10 20 -500 1 2 15 30 -600 3 4]", 15, {0, 0, -600, 3, 4}},
        {"/DW2 [null] /W2 [10 20 -500 1 2 15 30 -600 3 4]", 9, {0, 0, -1000, 500, 880}},
        {"/W2 [5 [-1 2 3 -4 5]]", 6, {0, 0, -4, 5, 0}},
        {"/W2 [8 7 -1 2 3]", 8, {0, 0, -1000, 500, 880}},
    };
    std::vector<std::string> entries;
    for (const Case& c : cases) entries.push_back(c.entries);
    CFontDocument fixture = CIDFonts(entries);
    int number = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entries) + " CID " + std::to_string(c.cid));
        // Cases with the same entries still get separate objects, so none sees what an earlier
        // question left in a font.
        CFont* font = fixture.Font(number++);
        EXPECT_EQ(font->GetW1(c.cid), c.metrics.w1y);
        const TVerticalMetrics* metrics = font->GetW2(c.cid);
        ASSERT_NE(metrics, nullptr);
        EXPECT_EQ(metrics->w1y, c.metrics.w1y);
        EXPECT_EQ(metrics->vx, c.metrics.vx);
        EXPECT_EQ(metrics->vy, c.metrics.vy);
    }
}

// The average runs over the CIDs that W names, and a null width counts as 0 but still as a CID:
// 100 + 0 + 500 + 400 + 400 is 1400, over 5 CIDs 280. An average of 0, or a W that names no CID,
// such as the backward range 5 to 4, gives the default width instead.
TEST(CIDFont, SpaceWidthIsTheAverageOfW) {
    CFontDocument fixture =
        CIDFonts({"/W [1 [100 null 500] 10 11 400]", "/W [1 [0 0]] /DW 700", "/W [5 4 10]"});
    EXPECT_EQ(fixture.Font(3)->GetSpaceWidth(), (100 + 0 + 500 + 2 * 400) / 5.0);
    CFont* zeros = fixture.Font(4);
    EXPECT_EQ(zeros->GetSpaceWidth(), 1000);  // DW is not read yet
    EXPECT_EQ(zeros->GetLegacySpaceWidth(), 1000);
    // Called only for its effect: answering for CID 0, which W does not name, makes the font read
    // DW. The default then changes from 1000 to 700, so this call must stay between the two
    // checks.
    zeros->GetW0(0);
    EXPECT_EQ(zeros->GetLegacySpaceWidth(), 700);
    EXPECT_EQ(fixture.Font(5)->GetSpaceWidth(), 1000);
}

TEST(CIDFont, CIDToGIDMapStreams) {
    // Each byte is 1, so each two-byte entry reads as 0x0101. The 1000 bytes beyond the bound must
    // add no CIDs: the count expected below is 65536.
    const std::string big(CCIDFont::kMaxToGIDMapBytes + 1000, '\x01');
    // The streams contain zero bytes, at which a plain string literal would end, so their lengths
    // are given: 7 for the prefix plus 6 and 3 bytes of map.
    CFontDocument fixture({
        {3, "<</Subtype /CIDFontType2 /CIDToGIDMap 10 0 R>>"},
        {4, "<</Subtype /CIDFontType2 /CIDToGIDMap 11 0 R>>"},
        {5, "<</Subtype /CIDFontType2 /CIDToGIDMap 12 0 R>>"},
        {6, "<</Subtype /CIDFontType2 /CIDToGIDMap /Identity>>"},
        {7, "<</Subtype /CIDFontType2>>"},
        {10, std::string("stream:\x00\x05\x00\x07\xFF\xFF", 13)},
        {11, std::string("stream:\x00\x05\x01", 10)},
        {12, "stream:" + big},
    });
    // Two bytes make one entry, high byte first, so 00 05 00 07 FF FF gives the glyphs 5, 7 and,
    // for 0xFFFF, 0. The odd last byte of 00 05 01 makes no entry, which leaves a count of 1. A
    // map named Identity and an absent one both answer null with a count of 0.
    struct Case {
        int object;
        int count;
        std::vector<unsigned short> start;  // empty: no map
    };
    // Without a program every glyph number below 0xFFFF stands.
    for (const Case& c : {Case{3, 3, {5, 7, 0}}, Case{4, 1, {5}}, Case{5, 65536, {0x0101, 0x0101}},
                          Case{6, 0, {}}, Case{7, 0, {}}}) {
        SCOPED_TRACE(c.object);
        CFont* font = fixture.Font(c.object);
        const unsigned short* map = font->GetToGIDMap();
        EXPECT_EQ(font->GetCIDCount(), c.count);
        if (c.start.empty()) {
            EXPECT_EQ(map, nullptr);
            continue;
        }
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(std::vector<unsigned short>(map, map + c.start.size()), c.start);
    }
    // A grown count keeps the map's entries and gives the new CIDs none.
    CFont* font = fixture.Font(3);
    font->OnUpdateCIDCount(3, 5);
    const unsigned short* map = font->GetToGIDMap();
    // The third entry was 0xFFFF in the stream and stays the 0 it was read as, while the CIDs
    // added by the larger count hold 0xFFFF.
    EXPECT_EQ(std::vector<unsigned short>(map, map + 5),
              (std::vector<unsigned short>{5, 7, 0, 0xFFFF, 0xFFFF}));
}

// Decompressed, the stream would hold 2097152 entries of two bytes, yet the count must stop at
// 65536, the number of CIDs that 16 bits can name.
TEST(CIDFont, CompressedCIDToGIDMapsReadOnlyTheirBound) {
    CFontDocument fixture({{3, "<</Subtype /CIDFontType2 /CIDToGIDMap 4 0 R>>"}});
    const CObjectPtr stream = fixture.document.GetFile()->CreateObject(0, 0, 0);
    // 4 MB of zeros, a few kilobytes compressed.
    stream->Encode(Testing::Memory(std::string(4 << 20, '\0')), "FlateDecode", nullptr);
    CObjectPtr font = fixture.Object(3);
    // The stream is put into the dictionary before the font is made from it, so the font meets the
    // compressed map when it first reads the entry.
    font->AddEntry("CIDToGIDMap", stream);
    CFont* cidFont = fixture.Font(font);
    ASSERT_NE(cidFont->GetToGIDMap(), nullptr);
    EXPECT_EQ(cidFont->GetCIDCount(), 65536);
    EXPECT_EQ(cidFont->GetToGIDMap()[65535], 0);
}

// ---------------------------------------------------------------- Type 0

TEST(Type0Font, DescendantsAndTheirAnswers) {
    // Objects 3 and 4 are a proper pair. The other Type 0 fonts have no usable descendant: 5 names
    // a Type 1 font, 7 names itself, and 8 has a number where the array belongs.
    CFontDocument fixture({
        {3, "<</Subtype /Type0 /DescendantFonts [4 0 R] /Encoding /Identity-H>>"},
        {4, "<</Subtype /CIDFontType2 /BaseFont /Desc /W [1 [500]] /DW 900 /FontDescriptor <</Flags 1>> >>"},
        {5, "<</Subtype /Type0 /BaseFont /Mine /DescendantFonts [6 0 R]>>"},
        {6, "<</Subtype /Type1 /BaseFont /Helvetica>>"},
        {7, "<</Subtype /Type0 /DescendantFonts [7 0 R]>>"},
        {8, "<</Subtype /Type0 /DescendantFonts 9>>"},
        {9, "<</Subtype /CIDFontType0 /BaseFont /Other>>"},
    });
    CFont* type0 = fixture.Font(3);
    auto* composite = dynamic_cast<CType0Font*>(type0);
    ASSERT_NE(composite, nullptr);
    EXPECT_TRUE(type0->IsCID());
    EXPECT_FALSE(type0->IsDescendant());
    // The descendant is the same object that the document returns for number 4, not a second font
    // made from the same dictionary, so a CID count set through one is seen through the other.
    EXPECT_EQ(composite->GetDescendant(), fixture.Font(4));
    EXPECT_TRUE(fixture.Font(4)->IsDescendant());
    // The kind, widths, vertical metrics and descriptor are the descendant's. Object 3 has no W of
    // its own, so CID 1 answers 500 from object 4, and the vx of CID 2 is half of its 900.
    EXPECT_EQ(type0->GetType(), CFont::kTrueType);
    EXPECT_EQ(type0->GetW0(1), 500);
    EXPECT_EQ(type0->GetW0(2), 900);
    EXPECT_EQ(type0->GetW1(2), -1000);
    EXPECT_EQ(type0->GetW2(2)->vx, 450);
    EXPECT_EQ(Testing::Ascii(type0->GetBaseFont()), "Desc");
    EXPECT_EQ(type0->GetFontDescriptor(), fixture.Font(4)->GetFontDescriptor());
    // Encoding and ToUnicode belong to the Type 0 font; a descendant answers null for both.
    EXPECT_EQ(fixture.Font(4)->GetEncoding(), nullptr);
    EXPECT_EQ(fixture.Font(4)->GetToUnicode(), nullptr);
    EXPECT_EQ(fixture.Font(9)->GetType(), CFont::kCIDType0);

    // Identity-H names every CID: the count comes from the encoding and the
    // descendant takes it.
    EXPECT_EQ(type0->GetCIDCount(), 65536);
    EXPECT_EQ(fixture.Font(4)->GetCIDCount(), 65536);
    const double* widths = type0->GetWidths();
    ASSERT_NE(widths, nullptr);
    EXPECT_EQ(widths[1], 500);
    EXPECT_EQ(widths[65535], 900);

    // Without a descendant the questions it would answer yield 0 or null, and the self-reference
    // of object 7 ends there too. An encoding is still present, although none of the three names
    // one.
    for (const int number : {5, 7, 8}) {
        SCOPED_TRACE(number);
        auto* orphan = dynamic_cast<CType0Font*>(fixture.Font(number));
        ASSERT_NE(orphan, nullptr);
        EXPECT_EQ(orphan->GetDescendant(), nullptr);
        EXPECT_EQ(orphan->GetW0(1), 0);
        EXPECT_EQ(orphan->GetW2(1), nullptr);
        EXPECT_EQ(orphan->GetType(), 0);
        EXPECT_EQ(orphan->GetWidths(), nullptr);
        EXPECT_EQ(orphan->GetToGIDMap(), nullptr);
        EXPECT_NE(orphan->GetEncoding(), nullptr);
    }
    EXPECT_EQ(Testing::Ascii(fixture.Font(5)->GetBaseFont()), "Mine");
}

TEST(Type0Font, ADescendantIsACIDFontByItsPlace) {
    // Keys of a Type 0 font in the descendant, as some producers write them.
    CFontDocument fixture({
        {3, "<</Subtype /Type0 /DescendantFonts [4 0 R] /Encoding /Identity-H>>"},
        {4, "<</Subtype /CIDFontType2 /DescendantFonts [4 0 R] /Encoding /Identity-H /W [1 [500]]>>"},
    });
    // Object 4 carries the keys of a Type 0 font and even names itself as descendant. Its place in
    // the array decides: it must become a CID font whose W is read, with 1000 for CIDs that W
    // leaves out.
    auto* type0 = dynamic_cast<CType0Font*>(fixture.Font(3));
    ASSERT_NE(type0, nullptr);
    EXPECT_NE(dynamic_cast<CCIDType2Font*>(type0->GetDescendant()), nullptr);
    EXPECT_EQ(type0->GetW0(1), 500);
    EXPECT_EQ(type0->GetW0(2), 1000);
}

TEST(Type0Font, ADescendantThatCannotBeMadeIsSoughtOnce) {
    // Starts before the fixture, so messages logged while the fonts are made count as well.
    Testing::CLogCapture log;
    CFontDocument fixture({{3, "<</Subtype /Type0 /DescendantFonts [<</Subtype /Foo>>]>>"}});
    CFont* type0 = fixture.Font(3);
    ASSERT_NE(type0, nullptr);
    // Each question needs the descendant. One log line after a thousand questions shows that a
    // failed attempt is remembered and not repeated.
    for (int cid = 0; cid < 1000; ++cid) EXPECT_EQ(type0->GetW0(cid), 0);
    EXPECT_EQ(log.Count("Unimplemented font type Foo"), 1);
}

// Covers three sources of an encoding: none given, which yields Identity-H, a predefined name, and
// an embedded CMap stream.
TEST(Type0Font, EncodingsTakeTheDescendantsOrdering) {
    CFontDocument fixture({
        {3, "<</Subtype /Type0 /DescendantFonts [4 0 R]>>"},
        {4, "<</Subtype /CIDFontType0 /CIDSystemInfo <</Registry (Adobe) /Ordering (Japan1)>> >>"},
        {5,
         "<</Subtype /Type0 /Encoding /UniGB-UCS2-V /DescendantFonts [6 0 R] "
         "/CIDSystemInfo <</Ordering (Korea1)>> >>"},
        {6, "<</Subtype /CIDFontType0>>"},
        {7, "<</Subtype /Type0 /Encoding 8 0 R /DescendantFonts [6 0 R]>>"},
        {8,
         "stream:/CMapName /Mine def 1 begincodespacerange <00> <FF> endcodespacerange "
         "1 begincidrange <20> <7E> 1 endcidrange"},
    });
    CEncoding* identity = fixture.Font(3)->GetEncoding();
    EXPECT_STREQ(identity->GetName(), "Identity-H");
    // Object 3 states no ordering itself; Japan1 comes from the CIDSystemInfo of its descendant.
    EXPECT_STREQ(identity->GetOrdering(), "Japan1");
    CEncoding* vertical = fixture.Font(5)->GetEncoding();
    EXPECT_STREQ(vertical->GetName(), "UniGB-UCS2-V");
    EXPECT_TRUE(vertical->IsVertical());
    // The descendant of object 5 has no CIDSystemInfo, so the ordering is the one written in the
    // Type 0 font, whatever collection the name of the CMap suggests.
    EXPECT_STREQ(vertical->GetOrdering(), "Korea1");
    CEncoding* embedded = fixture.Font(7)->GetEncoding();
    EXPECT_STREQ(embedded->GetName(), "Mine");
    // The range starts at code 0x20 with CID 1, so code 0x41 lies 0x21 further on and gets CID
    // 0x22.
    EXPECT_EQ(embedded->GetCID1(0x41), 0x22);
}

TEST(Type0Font, BaseFontNamesDecodeThroughTheCMap) {
    struct Case {
        std::string entries;
        const char16_t* name;
    };
    // The first name is valid UTF-8 and is read as such: C3 A9 is U+00E9. When one code of a name
    // fails, the whole name falls back to WinAnsiEncoding, not just that code. In 83 41 83 the
    // last byte has no second byte, so the pair before it, which alone would be a katakana letter,
    // also becomes two characters.
    const Case cases[] = {
        {"/BaseFont /Caf\xC3\xA9 /Encoding /Identity-H", u"Caf\u00E9"},
        // Shift-JIS of Japan1's katakana, through a Japan1 CMap.
        {"/BaseFont /\x83\x41\x83\x43 /Encoding /90ms-RKSJ-H", u"\u30A2\u30A4"},
        {"/BaseFont /\x83\x41\x41 /Encoding /90ms-RKSJ-H", u"\u30A2A"},
        // A code without CID, and one whose CID has no text: the name's
        // bytes through WinAnsiEncoding.
        {"/BaseFont /\x83\x41\x83 /Encoding /90ms-RKSJ-H", u"\u0192A\u0192"},
        {"/BaseFont /\xE9 /Encoding /Identity-H", u"\u00E9"},
    };
    std::map<int, std::string> objects;
    int number = 3;
    for (const Case& c : cases) objects[number++] = "<</Subtype /Type0 " + c.entries + ">>";
    CFontDocument fixture(objects);
    number = 3;
    for (const Case& c : cases) EXPECT_EQ(Name16(fixture.Font(number++)->GetBaseFont()), c.name) << c.entries;
}

TEST(Type0Font, SpaceWidths) {
    CFontDocument fixture({
        {3, "<</Subtype /Type0 /Encoding /Identity-H /DescendantFonts [10 0 R] /ToUnicode 20 0 R>>"},
        {4, "<</Subtype /Type0 /Encoding /Identity-H /DescendantFonts [11 0 R]>>"},
        {5, "<</Subtype /Type0 /Encoding /Identity-V /DescendantFonts [12 0 R]>>"},
        {6, "<</Subtype /Type0 /Encoding /Identity-H /DescendantFonts [12 0 R]>>"},
        {7, "<</Subtype /Type0 /Encoding /Identity-H /DescendantFonts [13 0 R]>>"},
        {8, "<</Subtype /Type0 /Encoding /Identity-H /DescendantFonts [14 0 R]>>"},
        {10, "<</Subtype /CIDFontType2 /W [3 [250] 4 [700]]>>"},
        {11, "<</Subtype /CIDFontType2 /W [1 [300 500]] /DW 0>>"},
        {12, "<</Subtype /CIDFontType2 /W [1 [0]] /DW 0>>"},
        {13, "<</Subtype /CIDFontType2 /W [1 [0]] /DW 0 /FontDescriptor <</Flags 1>> >>"},
        {14,
         "<</Subtype /CIDFontType2 /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> "
         "/W [1 [300 500]]>>"},
        {20,
         "stream:1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfchar <0003> <0020> "
         "endbfchar"},
    });
    // In object 3 the ToUnicode map gives code 3 a space, and W gives CID 3 the width 250. Objects
    // 4 and 8 average 300 and 500 to 400. The widths of object 12 are all 0, so its average cannot
    // serve: under Identity-V the answer is 1000, under Identity-H 278. Object 13 differs by the
    // fixed-pitch flag in its descriptor, which makes it 600.
    struct Case {
        int object;
        double width;
    };
    // The space of the ToUnicode map, the descendant's average width, a
    // vertical advance, a fixed-pitch or a proportional space. The identity
    // collection names no character: CID 32 (of the default width 1000) is
    // no space.
    for (const Case& c :
         {Case{3, 250}, Case{4, 400}, Case{5, 1000}, Case{6, 278}, Case{7, 600}, Case{8, 400}}) {
        EXPECT_EQ(fixture.Font(c.object)->GetSpaceWidth(), c.width) << c.object;
        // Both answers agree here, in contrast to the CID font above whose W holds only zeros,
        // where they part once DW has been read.
        EXPECT_EQ(fixture.Font(c.object)->GetLegacySpaceWidth(), c.width) << c.object;
    }
}

// With an identity ToUnicode a CID's text is the character code that the encoding maps to it, so
// the CMap is read backwards. In object 8 codes 0x20 to 0x7E start at CID 1, which makes CID 33
// code 0x40; code 0x41 would be CID 34, but the second range moves it to 500.
TEST(Type0Font, IdentityToUnicodeGivesEachCIDItsCode) {
    CFontDocument fixture({
        {3, "<</Subtype /Type0 /Encoding /Identity-H /ToUnicode /Identity-H /DescendantFonts [9 0 R]>>"},
        {4, "<</Subtype /Type0 /Encoding /90ms-RKSJ-H /ToUnicode /Identity-H /DescendantFonts [9 0 R]>>"},
        {5, "<</Subtype /Type0 /Encoding 8 0 R /ToUnicode /Identity /DescendantFonts [9 0 R]>>"},
        {8,
         "stream:1 begincodespacerange <00> <FF> endcodespacerange "
         "2 begincidrange <20> <7E> 1 <41> <42> 500 endcidrange"},
        {9, "<</Subtype /CIDFontType2>>"},
    });
    struct Case {
        int object;
        int cid;
        std::u16string text;
    };
    // The CIDs of the 90ms-RKSJ-H cases are asked of the encoding, so the test goes from code to
    // CID and back without depending on the numbers of the collection.
    CEncoding* rksj = fixture.Font(4)->GetEncoding();
    for (const Case& c : {Case{3, 0x4E00, u"\u4E00"}, Case{3, 0x20, u" "}, Case{4, rksj->GetCID1(0x41), u"A"},
                          Case{4, rksj->GetCID2(0x8140), u"\u8140"},
                          // Later entries win: CID 500 is code 0x41, and
                          // CID 34 has no code left.
                          Case{5, 1, u" "}, Case{5, 500, u"A"}, Case{5, 33, u"@"}, Case{5, 34, u""}}) {
        IToUnicode* map = fixture.Font(c.object)->GetToUnicode();
        // A font without a ToUnicode entry answers with its encoding; here a map of its own is
        // expected. The cast makes both sides pointers to the same base, so that they can be
        // compared.
        EXPECT_NE(map, static_cast<IToUnicode*>(fixture.Font(c.object)->GetEncoding()));
        EXPECT_EQ(Text(map, c.cid), c.text) << c.object << " CID " << c.cid;
    }
}

// ------------------------------------------------------ probes against peers

// The probe pages of tests/data/fonts/type0.py.
constexpr double kProbeSize = 8;
// Distance between the places of successive codes on a probe page. This, the font size and the x
// origin must match the layout that type0.py writes, because the expected positions are computed
// from them.
constexpr double kProbeStep = 20;
constexpr double kProbeX0 = 200;
// Largest difference in page units that still counts as agreement between our numbers and the
// peers'.
constexpr double kTolerance = 0.01;

// One line of the script's listing. The path names the page that is opened; source and object tell
// which font it shows and serve only to label failures. The vertical flag picks mutool over
// pdftotext as the peer, and map means that a .map file lies beside the page.
struct TProbe {
    std::string path;
    std::string source;
    int object = 0;
    bool vertical = false;
    bool map = false;
    std::vector<unsigned short> codes;
};

// Reads six fields separated by white space, the last a comma-separated list in hexadecimal:
// "p.pdf s.pdf 7 V map 0041,3042" is a vertical probe of object 7 with a map and the codes 0x41
// and 0x3042. Lines with fewer fields are passed over, so other output of the script does no harm.
std::vector<TProbe> ReadProbes(const std::string& listing) {
    std::vector<TProbe> probes;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        TProbe probe;
        std::string wmode, map, codes;
        if (!(fields >> probe.path >> probe.source >> probe.object >> wmode >> map >> codes)) continue;
        probe.vertical = wmode == "V";
        probe.map = map == "map";
        std::istringstream list(codes);
        for (std::string code; std::getline(list, code, ',');)
            probe.codes.push_back(static_cast<unsigned short>(std::stoul(code, nullptr, 16)));
        probes.push_back(probe);
    }
    return probes;
}

// The CID of a two-byte code, the code split by the encoding as one.
int CIDOfCode(CFont& font, unsigned short code) {
    const auto* encoding = dynamic_cast<CCMapEncoding*>(font.GetEncoding());
    const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
    // GetCID2 takes the code as it is given, so the split is checked first: an encoding that would
    // not read these bytes as one two-byte code gives -1.
    if (encoding == nullptr || encoding->GetCodeSize(bytes, 2) != 2) return -1;
    return encoding->GetCID2(code);
}

// Our text and advance of each code of a horizontal probe against
// pdftotext's; one line for each difference.
std::vector<std::string> CompareWithPoppler(CFont& font, const TProbe& probe) {
    // The result is keyed by the position of a code in the string, which the page step lets the
    // helper tell, so a code that pdftotext leaves out does not shift those after it.
    const std::map<int, Testing::TShown> shown = Testing::PopplerShows(probe.path, kProbeStep);
    std::vector<std::string> differences;
    for (std::size_t i = 0; i < probe.codes.size(); ++i) {
        const int cid = CIDOfCode(font, probe.codes[i]);
        const std::string text = Testing::Utf8Text(font.GetToUnicode(), cid);
        // Width in page units at the probe's font size. With a scale of 0.001, a width of 500
        // becomes 500 * 0.001 * 8 = 4.
        const double width = font.GetW0(cid) * font.GetScale() * kProbeSize;
        // A code that pdftotext does not show agrees only if our text is empty, a space or a
        // no-break space. A code it shows must match in text and, within the tolerance, in width.
        const auto found = shown.find(static_cast<int>(i));
        // Poppler shows no word of white space.
        if (found == shown.end()
                ? text.empty() || text == " " || text == "\u00A0"
                : found->second.text == text && std::fabs(found->second.width - width) <= kTolerance)
            continue;
        std::ostringstream line;
        line << "code " << std::hex << probe.codes[i] << std::dec << " CID " << cid << ": ours '" << text
             << "' " << width;
        if (found != shown.end())
            line << ", pdftotext '" << found->second.text << "' " << found->second.width;
        differences.push_back(line.str());
    }
    return differences;
}

// The glyphs mutool trace shows of a probe page: text and origin.
struct TGlyph {
    std::string text;
    double x;
    double y;
};

// Keeps the glyphs in the order of the trace, since the comparison pairs them with the codes by
// index. If mutool fails, the list is empty and the count check of the caller reports it.
std::vector<TGlyph> MuPdfGlyphs(const std::string& path) {
    std::vector<TGlyph> glyphs;
    const std::string xml = Testing::Output("mutool trace '" + path + "' 2>/dev/null");
    // The raw string needs its own delimiter because the pattern contains a closing parenthesis
    // followed by a quote, which would end a plain one.
    static const std::regex kGlyph(R"re(<g unicode="([^"]*)" [^>]*x="([-0-9.]+)" y="([-0-9.]+)")re");
    for (auto g = std::sregex_iterator(xml.begin(), xml.end(), kGlyph); g != std::sregex_iterator(); ++g)
        glyphs.push_back({Testing::Unescaped((*g)[1]), std::stod((*g)[2]), std::stod((*g)[3])});
    return glyphs;
}

// Why our text of a glyph differs from mutool's where this library means to
// differ; empty when it does not.
std::string Explanation(const std::string& ours, const std::string& theirs) {
    if (ours == "\u00A0" && theirs == " ") return "no-break space of the collection shown as a space";
    // The collection's own vertical forms (U+FE10 to U+FE19, U+FE30 to
    // U+FE4F), which MuPDF writes as the horizontal characters.
    const auto* bytes = reinterpret_cast<const unsigned char*>(ours.c_str());
    // Tests the UTF-8 bytes: U+FE19 is EF B8 99, U+FE30 is EF B8 B0 and U+FE4F is EF B9 8F. The
    // length is checked first, so the second and third bytes are there when they are read.
    const bool verticalForm = ours.size() == 3 && bytes[0] == 0xEF &&
                              ((bytes[1] == 0xB8 && (bytes[2] <= 0x99 || bytes[2] >= 0xB0)) ||
                               (bytes[1] == 0xB9 && bytes[2] <= 0x8F));
    if (verticalForm && ours != theirs) return "vertical form written as the horizontal character";
    return "";
}

// Our text and glyph origins of a vertical probe's string against mutool's:
// each origin lies (vx, vy) before the pen, which moves on by w1y. Counts the
// explained text differences by reason.
std::vector<std::string> CompareWithMuPdf(CFont& font, const TProbe& probe,
                                          std::map<std::string, int>& explained) {
    const std::vector<TGlyph> glyphs = MuPdfGlyphs(probe.path);
    // Glyphs and codes are paired by index, so with unequal counts each later pair would be wrong;
    // the count alone is reported.
    if (glyphs.size() != probe.codes.size())
        return {"mutool shows " + std::to_string(glyphs.size()) + " glyphs"};
    std::vector<std::string> differences;
    const double scale = font.GetScale() * kProbeSize;
    // The first pen position depends on the number of codes: three codes give 20 * (3 + 2) - 20 =
    // 80.
    double penY = kProbeStep * (static_cast<double>(probe.codes.size()) + 2) - kProbeStep;
    for (std::size_t i = 0; i < probe.codes.size(); ++i) {
        const int cid = CIDOfCode(font, probe.codes[i]);
        const TVerticalMetrics* metrics = font.GetW2(cid);
        const double x = kProbeX0 - metrics->vx * scale;
        const double y = penY - metrics->vy * scale;
        // The pen moves only after this glyph's origin has been computed. The advance is normally
        // negative: -1000 at a scale of 0.001 and size 8 moves it down by 8.
        penY += font.GetW1(cid) * scale;
        const std::string text = Testing::Utf8Text(font.GetToUnicode(), cid);
        const bool placed =
            std::fabs(x - glyphs[i].x) <= kTolerance && std::fabs(y - glyphs[i].y) <= kTolerance;
        if (placed && text == glyphs[i].text) continue;
        // A reason excuses only a difference in text. A glyph at the wrong origin is reported even
        // if its text could be explained.
        if (const std::string reason = Explanation(text, glyphs[i].text); placed && !reason.empty()) {
            ++explained[reason];
            continue;
        }
        std::ostringstream line;
        line << "code " << std::hex << probe.codes[i] << std::dec << " CID " << cid << ": ours '" << text
             << "' at " << x << " " << y << ", mutool '" << glyphs[i].text << "' at " << glyphs[i].x << " "
             << glyphs[i].y;
        differences.push_back(line.str());
    }
    return differences;
}

// Our CID-to-glyph map against the stream pikepdf decoded: one glyph for
// each two bytes, 0xFFFF read as 0 where no program tells the glyph count.
std::vector<std::string> CompareMap(CFont& font, const TProbe& probe) {
    // The map file has the name of the page with its last four characters, the .pdf, replaced.
    const std::string bytes = Testing::FileBytes(probe.path.substr(0, probe.path.size() - 4) + ".map");
    const unsigned short* map = font.GetToGIDMap();
    const int count = font.GetCIDCount();
    if (map == nullptr || count != static_cast<int>(bytes.size() / 2))
        return {"CID count " + std::to_string(count) + ", stream of " + std::to_string(bytes.size()) +
                " bytes"};
    for (int cid = 0; cid < count; ++cid) {
        const unsigned glyph =
            static_cast<unsigned char>(bytes[2 * cid]) << 8 | static_cast<unsigned char>(bytes[2 * cid + 1]);
        if (map[cid] != (glyph == 0xFFFF ? 0 : glyph))
            return {"CID " + std::to_string(cid) + ": ours " + std::to_string(map[cid]) + ", pikepdf " +
                    std::to_string(glyph)};
    }
    return {};
}

// Our name, kind and flags of a numbered Type 0 font as pdffonts writes them.
std::vector<std::string> OurFontRow(CDocument& document, int object) {
    CFont* font = CFont::Create(&document, document.GetFile()->GetObject(object, 0));
    if (font == nullptr) return {};
    const std::string baseFont = Testing::Ascii(font->GetBaseFont());
    // The names are those pdffonts prints. A font of a kind outside these three makes the lookup
    // below throw, which fails the test.
    static const std::map<int, std::string> kKinds = {
        {CFont::kCIDType0, "CID Type 0"}, {CFont::kCFF, "CID Type 0C"}, {CFont::kTrueType, "CID TrueType"}};
    // A subset's name starts with six letters and a plus sign, as in ABCDEF+Name; the length check
    // also asks for at least one character after the plus.
    const bool subset = baseFont.size() > 7 && baseFont[6] == '+';
    // Without a ToUnicode entry the font answers with its encoding, so equal pointers mean "no".
    const bool toUnicode = font->GetToUnicode() != static_cast<IToUnicode*>(font->GetEncoding());
    // The row is compared as a whole with that of pdffonts, so the columns must keep this order:
    // name, kind, embedded, subset, Unicode map.
    return {baseFont, kKinds.at(font->GetType()), font->GetFontFile() != nullptr ? "yes" : "no",
            subset ? "yes" : "no", toUnicode ? "yes" : "no"};
}

// Type 0 fonts that pdftocairo sets in fonts-noto-cjk and fonts-wqy-zenhei
// (Identity-H, CFF and TrueType) and that ghostscript makes with predefined
// CJK CMaps over fonts-wqy-zenhei (UniJIS-UCS2-H and -V, W2, a CIDToGIDMap
// stream), shown code by code: text and advance as pdftotext says, vertical
// glyph origins as mutool traces them, CIDToGIDMaps as pikepdf decodes them,
// and names, kinds and flags as pdffonts lists them.
TEST(Type0Font, ProbePagesAgreeWithPeers) {
    for (const char* tool : {"pdftotext", "pdftocairo", "pdffonts", "ps2pdf", "mutool"}) {
        if (!Testing::Succeeds(std::string("command -v ") + tool + " >/dev/null"))
            GTEST_SKIP() << "needs poppler-utils, ghostscript and mupdf-tools";
    }
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs python3-pikepdf";
    const std::filesystem::path folder = Testing::NewFolder("cvrn-type0-");
    const std::string script = (std::filesystem::path(CVRN_TEST_DATA_DIR) / "fonts" / "type0.py").string();
    // The variable keeps Python from writing compiled files beside the script in the test data
    // folder.
    const std::string python =
        "PYTHONDONTWRITEBYTECODE=1 " + std::string(Testing::kPython) + " '" + script + "' ";
    const std::string source = (folder / "source.pdf").string();
    const std::string cairo = (folder / "cairo.pdf").string();
    const std::string gs = (folder / "gs.pdf").string();
    ASSERT_TRUE(Testing::Succeeds(python + "source '" + source + "'"));
    ASSERT_TRUE(Testing::Succeeds("pdftocairo -pdf '" + source + "' '" + cairo + "'"));
    // Ghostscript finds the CID font through a cidfmap of the folder.
    std::ofstream(folder / "cidfmap") << "/Ryumin-Light << /FileType /TrueType /Path "
                                         "(/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc) /SubfontID 0 "
                                         "/CSI [(Japan1) 6] >> ;\n";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // ps2pdf reads it. The same codes are shown once horizontally and once vertically; among them
    // are 3001 and 3002, punctuation that has vertical forms in Unicode.
    std::ofstream(folder / "gs.ps")
        << "%!PS\n"
           "/JH /UniJIS-UCS2-H [/Ryumin-Light /CIDFont findresource] composefont 24 scalefont setfont\n"
           "72 700 moveto <3042304430466F225B57300130020041004200430020003100320033> show\n"
           "/JV /UniJIS-UCS2-V [/Ryumin-Light /CIDFont findresource] composefont 24 scalefont setfont\n"
           "450 800 moveto <3042304430466F225B57300130020041004200430020003100320033> show\nshowpage\n";
    // The -I option puts the folder on Ghostscript's search path, where it finds the cidfmap
    // written above, and -dNOSAFER lets it open the font file that the cidfmap names. Both files
    // must therefore exist before this call.
    ASSERT_TRUE(Testing::Succeeds("ps2pdf -dNOSAFER '-I" + folder.string() + "' '" +
                                  (folder / "gs.ps").string() + "' '" + gs + "'"));

    const std::vector<TProbe> probes =
        ReadProbes(Testing::Output(python + "probe '" + folder.string() + "' '" + cairo + "' '" + gs + "'"));
    int vertical = 0;
    int maps = 0;
    std::map<std::string, int> explained;
    for (const TProbe& probe : probes) {
        SCOPED_TRACE(std::filesystem::path(probe.source).filename().string() + " " +
                     std::to_string(probe.object));
        const std::string bytes = Testing::FileBytes(probe.path);
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(document.Open(Testing::Memory(bytes), CTextString(), false));
        CFont* font =
            CFont::Create(&document, document.GetPage(1).GetResources().GetProxy()["Font"].GetProxy()["F1"]);
        ASSERT_NE(dynamic_cast<CType0Font*>(font), nullptr);
        for (const std::string& line :
             probe.vertical ? CompareWithMuPdf(*font, probe, explained) : CompareWithPoppler(*font, probe))
            ADD_FAILURE() << line;
        if (probe.map)
            for (const std::string& line : CompareMap(*font, probe)) ADD_FAILURE() << line;
        vertical += probe.vertical ? 1 : 0;
        maps += probe.map ? 1 : 0;
    }
    // These minimums keep the test from passing without comparing anything: an empty listing would
    // skip the loop above and leave no failure.
    EXPECT_GE(probes.size(), 4u);
    EXPECT_GE(vertical, 1);
    EXPECT_GE(maps, 2);
    for (const auto& [reason, count] : explained) std::cout << count << " glyphs: " << reason << "\n";

    for (const std::string& file : {source, cairo, gs}) {
        const std::map<int, std::vector<std::string>> rows = Testing::PopplerFonts(file);
        const std::string bytes = Testing::FileBytes(file);
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(document.Open(Testing::Memory(bytes), CTextString(), false));
        for (const auto& [object, row] : rows) {
            // The second column is the kind, and only composite fonts have one that starts with
            // CID; simple fonts in the same file are left out.
            if (row[1].rfind("CID", 0) == 0) {
                EXPECT_EQ(OurFontRow(document, object), row) << file << " " << object;
            }
        }
    }
    std::filesystem::remove_all(folder);
}

// Hostile Type 0 fonts made by pikepdf, each read whole as the cmap fuzz
// target reads composite fonts, end within bounds with the answers their
// entries call for.
TEST(Type0Font, HostileFontsEndWithinBounds) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs python3-pikepdf";
    const std::filesystem::path folder = Testing::NewFolder("cvrn-hostile-type0-");
    const std::string script =
        (std::filesystem::path(CVRN_TEST_DATA_DIR) / "fonts" / "hostile_type0.py").string();
    std::istringstream names(Testing::Output("PYTHONDONTWRITEBYTECODE=1 " + std::string(Testing::kPython) +
                                             " '" + script + "' '" + folder.string() + "'"));
    // One-byte and two-byte codes are looked up by different calls, so each check must pick the
    // one that fits the code lengths of its CMap. A code that no mapping reaches answers 0xFFFF.
    const auto cid1 = [](CFont& font, unsigned short code) { return font.GetEncoding()->GetCID1(code); };
    const auto cid2 = [](CFont& font, unsigned short code) { return font.GetEncoding()->GetCID2(code); };
    const std::map<std::string, std::function<void(CFont&)>> checks = {
        {"overlapping-w", [](CFont& font) { EXPECT_EQ(font.GetW0(55), 700); }},
        {"single-widths",
         [](CFont& font) {
             // Both expected values here are the last three digits of the CID: 345 for 12345 and
             // 234 for 1234.
             EXPECT_EQ(font.GetW0(12345), 345);
             EXPECT_EQ(font.GetW2(1234)->vx, 234);
         }},
        {"gid-map-bomb", [](CFont& font) { EXPECT_EQ(font.GetCIDCount(), 65536); }},
        {"whole-ranges", [&](CFont& font) { EXPECT_EQ(cid2(font, 0x10), 99 + 0x10); }},
        {"usecmap-loop", [&](CFont& font) { EXPECT_EQ(cid1(font, 5), 6); }},
        // Cut before it reaches the CMap that maps any code.
        {"usecmap-chain", [&](CFont& font) { EXPECT_EQ(cid1(font, 5), 0xFFFF); }},
        {"mixed-codespace",
         [&](CFont& font) {
             const auto* encoding = dynamic_cast<CCMapEncoding*>(font.GetEncoding());
             const unsigned char text[] = {0x41, 0x81, 0x41, 0xA1, 0xA1, 0xA1, 0xE0, 0x00, 0x00, 0x05};
             std::vector<int> sizes;
             // The step reads the size that the body has just added, so the list is never empty at
             // that point. The ten bytes split into 41, 81 41, A1 A1 A1 and E0 00 00 05.
             for (int at = 0; at < 10; at += sizes.back())
                 sizes.push_back(encoding->GetCodeSize(text + at, 10 - at));
             EXPECT_EQ(sizes, (std::vector<int>{1, 2, 3, 4}));
             // The ToUnicode map is asked by CID, not by code, so the code goes through the
             // encoding first.
             EXPECT_EQ(Text(font.GetToUnicode(), cid2(font, 0x8141)), u"\u4E01");
         }},
    };
    int count = 0;
    for (std::string name; names >> name; ++count) {
        SCOPED_TRACE(name);
        const std::string bytes = Testing::FileBytes((folder / (name + ".pdf")).string());
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(document.Open(Testing::Memory(bytes), CTextString(), false));
        // The clock starts after the document is open and stops before the check of the answers,
        // so it measures the making and the reading of the font.
        const auto start = std::chrono::steady_clock::now();
        CFont* font =
            CFont::Create(&document, document.GetPage(1).GetResources().GetProxy()["Font"].GetProxy()["F1"]);
        ASSERT_NE(dynamic_cast<CType0Font*>(font), nullptr);
        // The first 4096 bytes of the PDF file itself serve as the text to decode, so each run
        // reads the same input.
        Fuzzing::ReadComposite(*font, reinterpret_cast<const uint8_t*>(bytes.data()),
                               std::min<size_t>(bytes.size(), 4096));
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        std::cout << name << ": " << elapsed.count() << " s\n";
        // A wide bound: a runaway still fails, a busy machine under the
        // sanitizers does not.
        EXPECT_LT(elapsed.count(), 30);
        // A name without a check throws here, and the count below fails when a check had no file,
        // so the script and the table must be changed together.
        checks.at(name)(*font);
    }
    EXPECT_EQ(count, static_cast<int>(checks.size()));
    // An ASSERT that fails returns before this line, and the generated files then stay on disk.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace PDF
