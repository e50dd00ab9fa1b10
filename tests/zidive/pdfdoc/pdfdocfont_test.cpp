// The font adapters over font dictionaries made by the tests: metrics from
// descriptors and from the standard fonts (the nearest one for other names),
// widths and vertical metrics from the font layer's resolved tables, even
// where W and W2 ranges overlap, ToUnicode entries, program formats and
// CID-to-glyph maps (the fonts of the test data beside the tools in
// pdfdocfont_corpus_test.cpp).
#include "zidive/pdfdoc/pdfdocfont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "font/font_support.h"
#include "pdfdocadapters_fuzz.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "radeze/bseerror.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/font/pdfcompositefont.h"
#include "zidive/font/pdfsimplefont.h"

namespace PDFDOC {
namespace {

using PDF::Testing::CFontDocument;
using PDF::Testing::CLogCapture;

// GetMetrics throws this code for a font with neither a BaseFont nor a descriptor, as the end of
// the standard font test expects.
constexpr TPDFErrorCode kUnknownFatalError = 0x8030FFFF;

// Wraps a font of a test document in its adapter. The resources are a function-local static: they
// are made at the first call, shared by the adapters of this file and still there at the end of a
// test, however long it keeps an adapter.
ZAZ::CObjectPtr<DOC::IFont> Adapt(PDF::CFont* font) {
    static CResources resources;
    EXPECT_NE(font, nullptr);
    return Fuzzing::AdaptFont(font, resources);
}

// Boxes are compared as text in the order left, bottom, right, top, which is also the order of a
// FontBBox array. std::to_string writes six decimals, so both sides of a comparison have to come
// from here: -10 reads "-10.000000".
std::string BoxText(const ZAZ::CRect& box) {
    return std::to_string(box.left) + " " + std::to_string(box.bottom) + " " + std::to_string(box.right) +
           " " + std::to_string(box.top);
}

// Keeps the low byte of each unit, so it suits ASCII text. A family name with an accented letter
// is compared unit by unit instead, as DescriptorMetrics does with 0xE9.
std::string Narrow(const ZAZ::CBasicString<unsigned short>& text) {
    std::string narrow;
    for (unsigned long i = 0; i < text.size(); ++i) narrow += static_cast<char>(text[i]);
    return narrow;
}

// "kind first count" per range.
template <class T>
std::string RangesText(const DOC::CGlyphMetrics<T>& table) {
    // The second number is a count, not the last code: a W entry of 10 20 700 covers 11 CIDs and
    // reads "c 10 11". The values are left out and have to be checked through the table's index
    // operator.
    std::string text;
    for (const auto& range : table.GetRanges()) {
        if (!text.empty()) text += ", ";
        text += (range.m_eKind == range.eConstant ? "c " : "e ") + std::to_string(range.m_nFirst) + " " +
                std::to_string(range.m_nCount);
    }
    return text;
}

DOC::CGlyphMetrics<double> Widths(DOC::IFont& font) {
    DOC::CGlyphMetrics<double> widths;
    font.GetGlyphWidths(widths);
    return widths;
}

// The cast to a reference throws std::bad_cast for a font that is not CID-keyed, so this is for
// Type0 fonts; a simple font would end the test with an exception.
DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric> Vertical(DOC::IFont& font) {
    DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric> metrics;
    dynamic_cast<DOC::ICidKeyedFont&>(font).GetVerticalGlyphMetrics(metrics);
    return metrics;
}

// The first and last codes get edge, the odd codes between them inside and the even ones outside.
// With 32, 126, 250, 600, 500 that gives 500 at 32, 250 at 33, 600 at 34 and 500 at 126. The array
// has last - first + 1 numbers, as FirstChar and LastChar demand.
std::string WidthsArray(int first, int last, double inside, double outside, double edge) {
    std::string widths = "[";
    for (int code = first; code <= last; ++code)
        widths += " " + std::to_string(code == first || code == last ? edge : (code % 2 ? inside : outside));
    return widths + "]";
}

TEST(AdapterFont, SimpleFontsGiveOneRangeFromTheFirstToTheLastDifferingWidth) {
    CFontDocument file({
        // Every width is the missing width.
        {3, "<</Type /Font /Subtype /Type1 /BaseFont /A /FirstChar 0 /LastChar 255 /Widths " +
                WidthsArray(0, 255, 250, 250, 250) + " /FontDescriptor 4 0 R>>"},
        {4, "<</Type /FontDescriptor /FontName /A /Flags 32 /MissingWidth 250>>"},
        // Only 32 and 126 differ; some codes between happen to match.
        {5, "<</Type /Font /Subtype /Type1 /BaseFont /A /FirstChar 32 /LastChar 126 /Widths " +
                WidthsArray(32, 126, 250, 600, 500) + " /FontDescriptor 4 0 R>>"},
        // Without descriptor the default is 0; a NaN differs from it.
        {6, "<</Type /Font /Subtype /TrueType /BaseFont /B /FirstChar 65 /LastChar 66 /Widths [0 700]>>"},
    });
    const auto all = Widths(*Adapt(file.Font(3)));
    EXPECT_EQ(all.GetDefault(), 250);
    // The model's tables hold no empty range: the default alone says it.
    EXPECT_EQ(RangesText(all), "");

    const auto some = Widths(*Adapt(file.Font(5)));
    EXPECT_EQ(some.GetDefault(), 250);
    // The range runs from 32 to 126, so 126 - 32 + 1 = 95 codes. Only the ends are trimmed: 33 has
    // the default width 250 and still lies inside, because a simple font's table may hold no more
    // than one range.
    EXPECT_EQ(RangesText(some), "e 32 95");
    EXPECT_EQ(some[32], 500);
    EXPECT_EQ(some[33], 250);
    EXPECT_EQ(some[34], 600);
    EXPECT_EQ(some[126], 500);
    // Code 127 lies past the range and falls back to the default.
    EXPECT_EQ(some[127], 250);

    const auto bare = Widths(*Adapt(file.Font(6)));
    EXPECT_EQ(bare.GetDefault(), 0);
    // Code 65 has width 0, the same as the default, so the range starts at 66 and holds one width.
    EXPECT_EQ(RangesText(bare), "e 66 1");
}

const char kCidSystemInfo[] = "/CIDSystemInfo <</Registry (Adobe) /Ordering (Japan1) /Supplement 6>>";

// The argument is the object number of the CIDFont. Identity-H takes two-byte codes as CIDs
// unchanged, so the tests can speak of CIDs without a CMap of their own.
std::string Type0(int descendant) {
    return "<</Type /Font /Subtype /Type0 /BaseFont /C /Encoding /Identity-H /DescendantFonts [" +
           std::to_string(descendant) + " 0 R]>>";
}

// The entries are raw dictionary text put in before the closing brackets; with an empty string the
// font is left to the defaults for widths and vertical metrics.
std::string CidFont(const char* subtype, const std::string& entries) {
    return std::string("<</Type /Font /Subtype /") + subtype + " /BaseFont /C " + kCidSystemInfo + " " +
           entries + ">>";
}

// W2 lists the displacement, then x, then y of the origin: CID 5 has -1000 500 880 and CID 6 has
// -900 400 800. CVerticalGlyphMetric keeps that order. DW2 has the other order, y before
// displacement, and no x, so [900 -1100] becomes {-1100, 0, 900}.
TEST(AdapterFont, CidFontsGiveTheWidthsAndVerticalMetricsOfTheirDescendant) {
    CFontDocument file({
        {3, Type0(4)},
        {4, CidFont("CIDFontType2", "/W [1 [500 600] 10 20 700] /W2 [5 [-1000 500 880 -900 400 800]]")},
        {5, Type0(6)},
        {6, CidFont("CIDFontType0", "/DW 900 /DW2 [900 -1100] /W2 [30 40 -500 250 700]")},
        {7, "<</Type /Font /Subtype /Type0 /BaseFont /C /Encoding /Identity-H>>"},
    });
    const auto font = Adapt(file.Font(3));
    const auto widths = Widths(*font);
    EXPECT_EQ(widths.GetDefault(), 1000);
    // The list form 1 [500 600] arrives as a constant range of one CID for each width, not as an
    // explicit range; a change in how the ranges are built shows here even when the widths stay
    // right.
    EXPECT_EQ(RangesText(widths), "c 1 1, c 2 1, c 10 11");
    EXPECT_EQ(widths[2], 600);
    EXPECT_EQ(widths[15], 700);
    const auto vertical = Vertical(*font);
    EXPECT_EQ(vertical.GetDefault(), (DOC::CVerticalGlyphMetric{-1000, 0, 880}));
    EXPECT_EQ(vertical[5], (DOC::CVerticalGlyphMetric{-1000, 500, 880}));
    EXPECT_EQ(vertical[6], (DOC::CVerticalGlyphMetric{-900, 400, 800}));

    const auto type0 = Adapt(file.Font(5));
    EXPECT_EQ(Widths(*type0).GetDefault(), 900);
    const auto fromType0 = Vertical(*type0);
    EXPECT_EQ(fromType0.GetDefault(), (DOC::CVerticalGlyphMetric{-1100, 0, 900}));
    EXPECT_EQ(RangesText(fromType0), "c 30 11");
    EXPECT_EQ(fromType0[35], (DOC::CVerticalGlyphMetric{-500, 250, 700}));

    // A Type0 font without DescendantFonts still gets an adapter, which answers with the default
    // metrics of the PDF format: width 1000, displacement -1000, origin at 880.
    const auto alone = Adapt(file.Font(7));
    EXPECT_EQ(Vertical(*alone).GetDefault(), (DOC::CVerticalGlyphMetric{-1000, 0, 880}));
    EXPECT_EQ(RangesText(Vertical(*alone)), "");
    EXPECT_EQ(Widths(*alone).GetDefault(), 1000);
}

// Overlapping ranges: the later one holds the CIDs it names, as the font
// layer shows them, whatever order the table would have put them in.
TEST(AdapterFont, OverlappingRangesGiveTheWidthsOfTheFont) {
    // Read from left to right, 10 to 30 start at 500, 10 to 12 and 20 to 25 are replaced, then 10
    // 30 800 covers them all again and 28 ends at 900. CIDs 40 to 42 get 1 2 3, of which 41 50 4
    // leaves only the 1 at CID 40.
    const std::string w = "/W [10 30 500 10 [600 610 620] 20 25 700 10 30 800 28 [900] 40 [1 2 3] 41 50 4]";
    const std::string w2 = "/W2 [10 30 -900 1 2 12 [-800 3 4] 20 25 -700 5 6]";
    // A result that hangs on how ranges with the same first CID happen to be ordered could be
    // right in a single run, so the comparison is repeated with a new document each time.
    for (int run = 0; run < 100; ++run) {
        CFontDocument file({{3, Type0(4)}, {4, CidFont("CIDFontType2", w + " " + w2)}});
        PDF::CFont* pdfFont = file.Font(3);
        const auto font = Adapt(pdfFont);
        const auto widths = Widths(*font);
        const auto vertical = Vertical(*font);
        // The font layer's own answers are the reference. CIDs 0 to 63 take in the ranges, the gap
        // from 31 to 39 and the CIDs past 50, where the defaults must show. ASSERT ends the test
        // at the first difference instead of reporting thousands.
        for (int cid = 0; cid < 64; ++cid) {
            ASSERT_EQ(widths[cid], pdfFont->GetW0(cid)) << "run " << run << " CID " << cid;
            const PDF::TVerticalMetrics* expected = pdfFont->GetW2(cid);
            // The x of the origin is not compared here; the full metrics of CIDs 12 and 22 are
            // checked after the loop.
            ASSERT_EQ(vertical[cid].m_dDisplacement, expected->w1y) << cid;
            ASSERT_EQ(vertical[cid].m_dY, expected->vy) << cid;
        }
        ASSERT_EQ(widths[11], 800);
        ASSERT_EQ(widths[28], 900);
        ASSERT_EQ(widths[42], 4);
        ASSERT_EQ(vertical[12], (DOC::CVerticalGlyphMetric{-800, 3, 4}));
        ASSERT_EQ(vertical[22], (DOC::CVerticalGlyphMetric{-700, 5, 6}));
    }
}

// One BaseFont and the metrics expected for it. The last field says whether the font must be
// reported once in the log as taking the metrics of a standard font.
struct CMetricsCase {
    const char* font;
    const char* family;
    int weight;
    double ascent;
    double descent;
    double stemV;
    bool logged;
};

// The alias names and the comma styles are recognised without a message. The lookup is
// case-sensitive and keeps subset prefixes: helvetica-bold and ABCDEF+Helvetica are no standard
// names and get the regular weight 400, while Verdana-BoldItalic still leads to the bold one.
TEST(AdapterFont, FontsWithoutDescriptorTakeTheMetricsOfAStandardFont) {
    const CMetricsCase cases[] = {
        {"Helvetica-Bold", "Helvetica", 700, 718, -207, 140, false},
        {"Helvetica,Bold", "Helvetica", 700, 718, -207, 140, false},
        {"Arial,Bold", "Helvetica", 700, 718, -207, 140, false},
        {"Times-Roman", "Times", 400, 683, -217, 84, false},
        {"CourierNewPS-BoldMT", "Courier", 700, 629, -157, 106, false},
        // Names of no standard font: the nearest one.
        {"helvetica-bold", "Helvetica", 400, 718, -207, 88, true},
        {"Verdana", "Helvetica", 400, 718, -207, 88, true},
        {"Verdana-BoldItalic", "Helvetica", 700, 718, -207, 140, true},
        {"ABCDEF+Helvetica", "Helvetica", 400, 718, -207, 88, true},
    };
    for (const CMetricsCase& c : cases) {
        CFontDocument file(
            {{3, std::string("<</Type /Font /Subtype /TrueType /BaseFont /") + c.font + ">>"}});
        const auto font = Adapt(file.Font(3));
        // The capture starts after the adapter is made, so that it counts what GetMetrics logs.
        CLogCapture log;
        DOC::CFontMetrics metrics;
        // A leading left over from the caller must be overwritten with 0, not kept.
        metrics.m_dLeading = 5;
        font->GetMetrics(metrics);
        EXPECT_EQ(Narrow(metrics.m_family), c.family) << c.font;
        EXPECT_EQ(metrics.m_nWeight, c.weight) << c.font;
        EXPECT_EQ(metrics.m_dAscent, c.ascent) << c.font;
        EXPECT_EQ(metrics.m_dDescent, c.descent) << c.font;
        EXPECT_EQ(metrics.m_dStemV, c.stemV) << c.font;
        EXPECT_EQ(metrics.m_dLeading, 0) << c.font;
        EXPECT_TRUE(metrics.m_stretch.empty()) << c.font;
        // The message names the family, so the three counts are added: the sum is 1 for a logged
        // case, whichever family was taken, and 0 for the others.
        EXPECT_EQ(log.Count("without descriptor takes the metrics of Helvetica") +
                      log.Count("without descriptor takes the metrics of Times") +
                      log.Count("without descriptor takes the metrics of Courier"),
                  c.logged ? 1 : 0)
            << c.font;
    }

    CFontDocument nameless({{3, "<</Type /Font /Subtype /Type1>>"}});
    const auto font = Adapt(nameless.Font(3));
    CLogCapture log;
    DOC::CFontMetrics metrics;
    metrics.m_nWeight = 123;
    // Errors are thrown as pointers, so the handler catches a const pointer. The weight 123 set
    // before the call must survive: a failing GetMetrics leaves the caller's structure alone.
    try {
        font->GetMetrics(metrics);
        ADD_FAILURE() << "no error";
    } catch (const ZAZ::CError* error) {
        EXPECT_EQ(error->GetErrorCode(), kUnknownFatalError);
        EXPECT_TRUE(error->GetProperties().empty());
    }
    EXPECT_EQ(metrics.m_nWeight, 123);
}

TEST(AdapterFont, DescriptorMetrics) {
    CFontDocument file({
        {3, "<</Type /Font /Subtype /Type1 /BaseFont /Symbol /FontDescriptor 4 0 R>>"},
        {4,
         "<</Type /FontDescriptor /FontName /Symbol /Flags 0 /FontFamily (F\\351e) /FontStretch /Condensed "
         "/FontWeight 650.9 /FontBBox [-10 -20 1000 900] /ItalicAngle -12.5 /Ascent 800 /Descent -200 "
         "/Leading 50 /CapHeight 700 /XHeight 500 /StemH 30 /AvgWidth 450 /MaxWidth 1100>>"},
        {5,
         "<</Type /Font /Subtype /TrueType /BaseFont /X /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R>>"},
        {6, "<</Type /FontDescriptor /FontName /X /Flags 36>>"},
    });
    // The symbolic bit is the font's: the Symbol font is symbolic, a
    // TrueType font over WinAnsiEncoding is not.
    const auto font = Adapt(file.Font(3));
    DOC::CFontMetrics metrics;
    font->GetMetrics(metrics);
    EXPECT_EQ(metrics.m_family.size(), 3u);
    // The octal escape 351 in the FontFamily string is the single byte 0xE9, so the name has three
    // characters.
    EXPECT_EQ(metrics.m_family[1], 0xE9);
    EXPECT_EQ(Narrow(metrics.m_stretch), "Condensed");
    // The weight is cut to an integer, not rounded: 650.9 gives 650.
    EXPECT_EQ(metrics.m_nWeight, 650);
    // The descriptor says 0, so the 4 can only come from the font itself.
    EXPECT_EQ(metrics.m_eFlags, 4);
    EXPECT_EQ(BoxText(metrics.m_boundingBox), BoxText(ZAZ::CRect(-10, -20, 1000, 900)));
    EXPECT_EQ(metrics.m_dItalicAngle, -12.5);
    EXPECT_EQ(metrics.m_dLeading, 50);
    EXPECT_EQ(metrics.m_dXHeight, 500);
    // The descriptor has a StemH but no StemV, and the missing entry reads as 0.
    EXPECT_EQ(metrics.m_dStemV, 0);
    EXPECT_EQ(metrics.m_dMaximumWidth, 1100);
    EXPECT_EQ(dynamic_cast<DOC::ISimpleFont&>(*font).GetType(), 1);

    const auto bare = Adapt(file.Font(5));
    // The structure still holds the values of the Symbol font. The checks below therefore also
    // show that entries missing from this descriptor are reset, not left at their old values.
    bare->GetMetrics(metrics);
    // Of the descriptor's 36 = 32 + 4 the 4 is dropped.
    EXPECT_EQ(metrics.m_eFlags, 32);
    EXPECT_EQ(dynamic_cast<DOC::ISimpleFont&>(*bare).GetType(), 0);
    EXPECT_TRUE(metrics.m_family.empty());
    EXPECT_EQ(metrics.m_nWeight, 0);
    EXPECT_EQ(BoxText(metrics.m_boundingBox), BoxText(ZAZ::CRect()));
    EXPECT_EQ(metrics.m_dAscent, 0);
}

TEST(AdapterFont, ToUnicodeEntries) {
    CFontDocument file({
        {3, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 4 0 R>>"},
        {4, "stream:/CIDInit /ProcSet findresource begin begincmap endcmap end"},
        {5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode /Identity-H>>"},
        {6, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 7>>"},
    });
    const auto map = Adapt(file.Font(3))->GetToUnicode();
    ASSERT_NE(map, nullptr);
    CLogCapture log;
    EXPECT_EQ(Adapt(file.Font(5))->GetToUnicode(), nullptr);
    EXPECT_EQ(Adapt(file.Font(6))->GetToUnicode(), nullptr);
    // Two fonts give no map, but there is one message: Identity-H names a predefined CMap, while
    // the number 7 is passed over without this message.
    EXPECT_EQ(log.Count("TODO: Predefined ToUnicode entry not yet supported."), 1);
}

// The format follows the font's Subtype when there is no program. Object 9 of the third case does
// not exist, and a reference to a missing object counts as null, so that font is not embedded
// either. A CIDFontType0 descendant without a program gives eNone.
TEST(AdapterFont, FormatsOfFontsWithoutProgram) {
    const std::pair<std::string, DOC::IStreamFont::TFormat> cases[] = {
        {"<</Type /Font /Subtype /TrueType /BaseFont /Arial>>", DOC::IStreamFont::eTrueType},
        {"<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>", DOC::IStreamFont::eType1},
        {"<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor <</FontFile 9 0 R>>>>",
         DOC::IStreamFont::eType1},
    };
    for (const auto& [dictionary, format] : cases) {
        CFontDocument file({{3, dictionary}});
        const auto font = Adapt(file.Font(3));
        EXPECT_EQ(dynamic_cast<DOC::IStreamFont&>(*font).GetFontFileFormat(), format) << dictionary;
        EXPECT_FALSE(font->IsEmbedded()) << dictionary;
        EXPECT_EQ(dynamic_cast<DOC::IStreamFont&>(*font).GetFontFile(), nullptr) << dictionary;
    }
    CFontDocument file({{3, Type0(4)}, {4, CidFont("CIDFontType0", "")}});
    const auto font = Adapt(file.Font(3));
    EXPECT_EQ(dynamic_cast<DOC::IStreamFont&>(*font).GetFontFileFormat(), DOC::IStreamFont::eNone);
}

TEST(AdapterFont, CidToGlyphMapsOfCidFontType2Descendants) {
    std::string map;
    // Each CID takes two bytes, high byte first; the glyphs are 0, 3, 1, 4, 2, 0. The braces build
    // the string from a list of characters, which keeps the zero bytes.
    for (int cid = 0; cid < 6; ++cid) map += std::string{'\0', static_cast<char>(cid * 3 % 5)};
    CFontDocument file({
        {3, Type0(4)},
        {4, CidFont("CIDFontType2", "/CIDToGIDMap 5 0 R")},
        {5, "stream:" + map},
        {6, Type0(7)},
        {7, CidFont("CIDFontType0", "/CIDToGIDMap 5 0 R")},
        {8, Type0(9)},
        {9, CidFont("CIDFontType2", "")},
    });
    const auto adapter = Adapt(file.Font(3));
    auto& font = dynamic_cast<DOC::ICidKeyedFont&>(*adapter);
    // The result is the number of CIDs in the map, 12 bytes / 2 = 6, whatever room the slice has.
    // An empty slice thus asks for the size; a slice of three gets the first three glyphs and the
    // fourth element keeps its 99.
    EXPECT_EQ(font.GetCidToGidMap(ZAZ::CSlice<unsigned short>()), 6);
    std::vector<unsigned short> glyphs(4, 99);
    EXPECT_EQ(font.GetCidToGidMap(ZAZ::CSlice<unsigned short>(glyphs.data(), 3)), 6);
    EXPECT_EQ(glyphs, (std::vector<unsigned short>{0, 3, 1, 99}));
    DOC::CCidSystemInfo info;
    font.GetCidSystemInfo(info);
    EXPECT_EQ(info.m_registry + info.m_ordering + std::to_string(info.m_nSupplement), "AdobeJapan16");

    // Font 6 has a map, but its descendant is a CIDFontType0, where the entry has no meaning; font
    // 8 has a CIDFontType2 without one. Both give -1, which is distinct from a map of no entries.
    for (const int number : {6, 8}) {
        const auto other = Adapt(file.Font(number));
        EXPECT_EQ(dynamic_cast<DOC::ICidKeyedFont&>(*other).GetCidToGidMap({}), -1) << number;
    }
    CFontDocument bare({{3, "<</Type /Font /Subtype /Type0 /BaseFont /C /Encoding /Identity-H>>"}});
    const auto aloneAdapter = Adapt(bare.Font(3));
    auto& alone = dynamic_cast<DOC::ICidKeyedFont&>(*aloneAdapter);
    // The structure still holds Adobe, Japan1 and 6 from the first font. Without a descendant both
    // strings must come back empty and the supplement 0, which joined reads "0".
    alone.GetCidSystemInfo(info);
    EXPECT_EQ(info.m_registry + info.m_ordering + std::to_string(info.m_nSupplement), "0");
    EXPECT_EQ(alone.GetCidToGidMap({}), -1);
}

}  // namespace
}  // namespace PDFDOC
