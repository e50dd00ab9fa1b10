// The text of extracted content as a C host reads it: fragments, glyphs
// and their removal, text parameters, paints and the fonts behind them, on
// pages written by the tests.
#include "calvorin_gantrel_textfragments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "pdf_test_file.h"

namespace {

using pdf_test::PdfFile;

// A font program is not needed: widths and metrics come from the font
// dictionary and its descriptor.
const std::string kDescriptor =
    "<< /Type /FontDescriptor /FontName /Plain /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle -12 "
    "/Ascent 700 /Descent -200 /CapHeight 650 /StemV 80 /FontWeight 700 %LEADING% >>";

// Refers to its descriptor as object 6, so it works only in a file laid out as Page does it.
std::string SimpleFont(const std::string& baseName) {
    std::string widths;
    // Gives 91 widths, one for each code from 32 to 122, in thousandths of the font size. At size
    // 10 an i is 2.5 wide and any other glyph 5; the positions expected below are built on these
    // numbers.
    for (int code = 32; code <= 122; ++code) widths += code == 'i' ? "250 " : "500 ";
    return "<< /Type /Font /Subtype /Type1 /BaseFont /" + baseName +
           " /FirstChar 32 /LastChar 122 /Widths [" + widths +
           "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>";
}

// The entries follow the digits of the length directly, so they have to begin with a space or a
// slash. The length counts the data alone, without the line break before endstream.
std::string Stream(const std::string& data, const std::string& entries = "") {
    return "<< /Length " + std::to_string(data.size()) + entries + " >>\nstream\n" + data + "\nendstream";
}

// Object 8 of a page: a ToUnicode map that shows code 1 as fi.
const std::string kToUnicode = Stream(
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
    "1 begincodespacerange <00> <FF> endcodespacerange "
    "1 beginbfchar <01> <00660069> endbfchar endcmap CMapName currentdict "
    "/CMap defineresource pop end end");

// One page of 200 x 200 showing content in font F1 (object 4), with F2
// (object 7, when given) beside it and object 8 for F2 to use.
std::string Page(const std::string& content, const std::string& baseName = "ABCDEF+Plain",
                 const std::string& f2 = "", const std::string& leading = "",
                 const std::string& object8 = kToUnicode) {
    std::string descriptor = kDescriptor;
    // Replaces the nine characters of the placeholder, so that a font without leading has no such
    // key at all, rather than one with the value 0.
    descriptor.replace(descriptor.find("%LEADING%"), 9, leading);
    // The place in this list is the object number, counted from 1, and the references in the
    // strings rely on it; an object put in between would shift the fonts, the content and the
    // descriptor.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 4 0 R" +
            std::string(f2.empty() ? "" : " /F2 7 0 R") + " >> >> /Contents 5 0 R >>",
        SimpleFont(baseName),
        Stream(content),
        descriptor,
    };
    // Without a second font a null object takes number 7, so that the last one is still object 8.
    objects.push_back(f2.empty() ? "null" : f2);
    objects.push_back(object8);
    return PdfFile(objects);
}

// A Type 0 font over Identity-H (or -V), with the ToUnicode map of object
// 8 when asked, which reads single bytes: its decoders split a run
// differently.
std::string CidFont(const char* cmap, bool toUnicode) {
    // Identity-H and Identity-V read two bytes for each code, while the codespace of kToUnicode is
    // one byte, <00> to <FF>. The string <0001> is therefore one code to the font and two to the
    // map.
    return std::string("<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /") + cmap +
           (toUnicode ? " /ToUnicode 8 0 R" : "") +
           " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid "
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R "
           "/DW 1000 >>] >>";
}

// A Type 3 font of one square glyph, 100 units wide, under the font matrix
// 0.01.
const std::string kType3 =
    "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] "
    "/CharProcs << /sq 8 0 R >> /Encoding << /Differences [97 /sq] >> /FirstChar 97 /LastChar 97 "
    "/Widths [100] /FontDescriptor 6 0 R /Resources << >> >>";

// An opened page, its first text element's text and first fragment.
struct Extracted {
    // Checks nothing on the way, so a page that could not be read shows up as a null fragment,
    // which many of the tests look for first. The element counts from 0 and has to be a text
    // element, because the cast below does not check its kind.
    explicit Extracted(const std::string& file, int element = 0) {
        QlxSys_MemoryStreamDescriptor_Create(&stream);
        QlxSys_StreamDescriptor_Write(&stream, file.data(), file.size());
        document = QlxPdf_Document_OpenA(&stream, nullptr);
        TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, 0);
        TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
        TQlxPdfContent_ContentExtractor* extractor = QlxPdfContent_ContentExtractor_New(content);
        TQlxPdfContent_ContentExtractorIterator* iterator =
            QlxPdfContent_ContentExtractor_GetIterator(extractor);
        // Moves on element + 1 times, as the iterator starts before the first element. Each value
        // is released before the next replaces it; should the content end sooner, the last one
        // reached stays.
        for (int i = 0; i <= element && QlxPdfContent_ContentExtractorIterator_MoveNext(iterator); ++i) {
            Qlx_Release(value);
            value = QlxPdfContent_ContentExtractorIterator_GetValue(iterator);
        }
        text = QlxPdfContent_TextElement_GetText(reinterpret_cast<TQlxPdfContent_TextElement*>(value));
        fragment = QlxPdfContent_Text_Get(text, 0);
        // The text and the fragment remain usable after the handles that led to them are given
        // back. The casts to void pointers put handles of different types into one list.
        for (void* handle :
             {static_cast<void*>(iterator), static_cast<void*>(extractor), static_cast<void*>(content),
              static_cast<void*>(page), static_cast<void*>(pages)})
            Qlx_Release(handle);
    }
    ~Extracted() {
        for (void* handle :
             {static_cast<void*>(fragment), static_cast<void*>(text), static_cast<void*>(value)})
            Qlx_Release(handle);
        // A test that closes the document itself sets the pointer to null, so that it is not
        // closed twice here. The stream goes last, after the document that was opened over it.
        if (document != nullptr) QlxPdf_Document_Close(document);
        QlxSys_MemoryStreamDescriptor_Close(&stream);
    }
    // Reaches past the C interface to the fragment inside the handle, so that a test can see or
    // change what will be painted.
    PDF::Edit::CTextFragment& Core() const {
        return *reinterpret_cast<TQlxPdfContent_TextFragment*>(fragment)->m_pFragment;
    }

    TQlxSys_StreamDescriptor stream;
    TQlxPdf_Document* document = nullptr;
    TQlxPdfContent_ContentElement* value = nullptr;
    TQlxPdfContent_Text* text = nullptr;
    TQlxPdfContent_TextFragment* fragment = nullptr;
};

std::u16string TextOf(TQlxPdfContent_TextFragment* fragment) {
    // The first call asks for the size, the second fills the buffer. The size includes the closing
    // zero, so "ab" gives 3 and the last unit is taken off afterwards.
    const size_t length = QlxPdfContent_TextFragment_GetTextW(fragment, nullptr, 0);
    // A size of 0 means that there is not even a closing zero to take off, so the function has to
    // return before pop_back.
    if (length == 0) return u"";
    std::u16string text(length, u'\0');
    QlxPdfContent_TextFragment_GetTextW(fragment, reinterpret_cast<unsigned short*>(text.data()), length);
    text.pop_back();
    return text;
}

std::u16string TextOf(TQlxPdfContent_Glyph* glyph) {
    // Needs a glyph that can be read, as there is no way out for a size of 0 here: even an empty
    // text has to bring its closing zero.
    const size_t length = QlxPdfContent_Glyph_GetTextW(glyph, nullptr, 0);
    std::u16string text(length, u'\0');
    QlxPdfContent_Glyph_GetTextW(glyph, reinterpret_cast<unsigned short*>(text.data()), length);
    text.pop_back();
    return text;
}

TQlxGeomReal_Point PositionOf(TQlxPdfContent_TextFragment* fragment, int index) {
    TQlxPdfContent_Glyph* glyph = QlxPdfContent_TextFragment_Get(fragment, index);
    // Starts as NaN, which equals nothing and is near to nothing, so a position that could not be
    // read fails whatever comparison it ends up in.
    TQlxGeomReal_Point position = {NAN, NAN};
    QlxPdfContent_Glyph_GetPosition(glyph, &position);
    Qlx_Release(glyph);
    return position;
}

std::string RawOf(TQlxPdfContent_TextFragment* fragment) {
    // The raw bytes come without a closing zero, so the size is used as it is and nothing is taken
    // off.
    std::string raw(QlxPdfContent_TextFragment_GetRawString(fragment, nullptr, 0), '\0');
    QlxPdfContent_TextFragment_GetRawString(fragment, reinterpret_cast<unsigned char*>(raw.data()),
                                            raw.size());
    return raw;
}

// Removing the middle glyph puts its advance (width, character spacing and
// a space's word spacing) in its place, so that the next glyph stays.
TEST(TextFragmentRemoval, LeavesTheOtherGlyphsInPlace) {
    struct Case {
        const char* content;
        const char16_t* left;
        double adjustment;  // in thousandths of the font size
    } const cases[] = {
        {"BT /F1 10 Tf 0.1 Tc 20 50 Td (abc) Tj ET", u"ac", -510},
        {"BT /F1 10 Tf 0.1 Tc 2 Tw 20 50 Td (a c) Tj ET", u"ac", -710},
        {"BT /F1 10 Tf 0.1 Tc 2 Tw 50 Tz 20 50 Td (a c) Tj ET", u"ac", -710},
    };
    // The adjustment for b is its width of 500 plus the spacing of 0.1, which is 10 thousandths of
    // size 10: 510. A space adds the word spacing of 2, another 200: 710. It is negative because a
    // number in a TJ array moves the text back. The scaling of 50 percent applies to widths,
    // spacings and adjustments alike, so the third case expects the same number as the second.
    for (const Case& c : cases) {
        Extracted page(Page(c.content));
        ASSERT_NE(page.fragment, nullptr) << c.content;
        ASSERT_EQ(QlxPdfContent_TextFragment_GetCount(page.fragment), 3) << c.content;
        // Taken before the removal; the same glyph has index 1 afterwards and is compared with
        // this position.
        const TQlxGeomReal_Point third = PositionOf(page.fragment, 2);
        EXPECT_TRUE(QlxPdfContent_TextFragment_Remove(page.fragment, 1)) << c.content;
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);
        EXPECT_EQ(QlxPdfContent_TextFragment_GetCount(page.fragment), 2) << c.content;
        EXPECT_EQ(TextOf(page.fragment), c.left) << c.content;
        EXPECT_EQ(RawOf(page.fragment), "ac") << c.content;
        EXPECT_NEAR(PositionOf(page.fragment, 1).x, third.x, 1e-9) << c.content;
        const DOC::CText& shown = page.Core().GetParams()->m_text;
        // The one string has become two, "a" and "c", and the adjustment stands at index 1,
        // between them.
        ASSERT_EQ(shown.GetCount(), 2) << c.content;
        EXPECT_NEAR(shown.GetAdjustments().at(1), c.adjustment, 1e-9) << c.content;
    }
}

// A removal the text model cannot make (no decoder for the font) is
// refused with code 1 and changes nothing of what is painted.
TEST(TextFragmentRemoval, RefusedWhenNothingCanBeTakenOut) {
    Extracted page(Page("BT /F1 10 Tf 20 50 Td (abc) Tj ET"));
    ASSERT_NE(page.fragment, nullptr);
    DOC::CTextFragmentParams& params = *page.Core().GetParams();
    // Holds a reference of its own, so that the font outlives being taken out of the parameters
    // and can be put back.
    const ZAZ::CObjectPtr<DOC::IFont> font = params.m_pFont;
    params.m_pFont = nullptr;
    EXPECT_FALSE(QlxPdfContent_TextFragment_Remove(page.fragment, 1));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_NOT_SUPPORTED);
    // Put back before the fragment is read again, so the checks below tell what the refused
    // removal left behind and not what a missing font does.
    params.m_pFont = font;
    EXPECT_EQ(QlxPdfContent_TextFragment_GetCount(page.fragment), 3);
    EXPECT_EQ(TextOf(page.fragment), u"abc");
    EXPECT_EQ(RawOf(page.fragment), "abc");
    // A removal that went through would have left two strings and an adjustment, as in the test
    // above.
    EXPECT_EQ(params.m_text.GetCount(), 1);
    EXPECT_TRUE(params.m_text.GetAdjustments().empty());
}

TEST(TextFragmentGlyphs, PositionsWidthsAndCopies) {
    Extracted page(Page("BT /F1 10 Tf 1 Tc 20 50 Td [(ab) -100 (i)] TJ ET"));
    ASSERT_EQ(QlxPdfContent_TextFragment_GetCount(page.fragment), 3);
    // Two advances of 5 + 1, and the adjustment's 1.
    const TQlxGeomReal_Point third = PositionOf(page.fragment, 2);
    // The sum is 5 + 1 + 5 + 1 + 1 = 13, the adjustment of -100 at size 10 being one unit forward.
    // The position is relative to the fragment's own origin: the 20 and 50 of the Td operator do
    // not appear in it.
    EXPECT_NEAR(third.x, 13, 1e-9);
    EXPECT_EQ(third.y, 0);
    TQlxPdfContent_Glyph* glyph = QlxPdfContent_TextFragment_Get(page.fragment, 2);
    TQlxPdfContent_Glyph* again = QlxPdfContent_TextFragment_Get(page.fragment, 2);
    TQlxPdfContent_Glyph* other = QlxPdfContent_TextFragment_Get(page.fragment, 0);
    // The width of an i at size 10, without the character spacing of 1 that counts in its advance.
    EXPECT_NEAR(QlxPdfContent_Glyph_GetWidth(glyph), 2.5, 1e-9);
    // Two handles for the same glyph are equal and so must have equal hash codes; another glyph of
    // the fragment is not equal to them.
    EXPECT_TRUE(Qlx_Equals(glyph, again));
    EXPECT_EQ(Qlx_GetHashCode(glyph), Qlx_GetHashCode(again));
    EXPECT_FALSE(Qlx_Equals(glyph, other));
    // Out of range before anything else.
    EXPECT_EQ(QlxPdfContent_TextFragment_Get(page.fragment, 3), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_FALSE(QlxPdfContent_TextFragment_Remove(page.fragment, -1));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_FALSE(QlxPdfContent_Glyph_GetPosition(glyph, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);

    // A glyph is a copy: a removal and the document's close leave it.
    EXPECT_TRUE(QlxPdfContent_TextFragment_Remove(page.fragment, 0));
    QlxPdf_Document_Close(page.document);
    // Keeps the destructor of Extracted from closing the document a second time.
    page.document = nullptr;
    EXPECT_EQ(TextOf(glyph), u"i");
    EXPECT_EQ(TextOf(other), u"a");
    EXPECT_NEAR(QlxPdfContent_Glyph_GetWidth(glyph), 2.5, 1e-9);
    // Unlike its glyphs, the fragment needs the open document. Neither answer says so by itself,
    // as a count may be 0 and a rise may be negative; the error code does.
    EXPECT_EQ(QlxPdfContent_TextFragment_GetCount(page.fragment), 0);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
    EXPECT_EQ(QlxPdfContent_TextFragment_GetRise(page.fragment), -1);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
    for (TQlxPdfContent_Glyph* g : {glyph, again, other}) Qlx_Release(g);
}

TEST(TextFragmentGlyphs, LigaturesAndInconsistentRuns) {
    // <01> shows fi through the ToUnicode map of F2 (object 8).
    const std::string ligature =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Lig /FirstChar 1 /LastChar 1 /Widths [550] "
        "/ToUnicode 8 0 R /FontDescriptor 6 0 R >>";
    Extracted fi(Page("BT /F2 10 Tf 20 50 Td <01> Tj ET", "Plain", ligature));
    // One code that stands for two characters is one glyph, with both characters as its text.
    ASSERT_EQ(QlxPdfContent_TextFragment_GetCount(fi.fragment), 1);
    TQlxPdfContent_Glyph* glyph = QlxPdfContent_TextFragment_Get(fi.fragment, 0);
    EXPECT_EQ(TextOf(glyph), u"fi");
    Qlx_Release(glyph);

    // The font reads <00010002> as two codes of two bytes, the map as four codes of one byte. With
    // no common division into glyphs, the count, the getter and the removal report the run as
    // corrupt.
    Extracted split(Page("BT /F2 10 Tf 20 50 Td <00010002> Tj ET", "Plain", CidFont("Identity-H", true)));
    ASSERT_NE(split.fragment, nullptr);
    EXPECT_EQ(QlxPdfContent_TextFragment_GetCount(split.fragment), 0);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_CORRUPT);
    EXPECT_EQ(QlxPdfContent_TextFragment_Get(split.fragment, 0), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_CORRUPT);
    // An index far beyond the run is refused as a bad argument even here, whereas index 0 gets as
    // far as the mismatch.
    EXPECT_EQ(QlxPdfContent_TextFragment_Get(split.fragment, 99), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_FALSE(QlxPdfContent_TextFragment_Remove(split.fragment, 0));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_CORRUPT);
    // The text of the fragment as a whole needs no division into glyphs, so it can still be read,
    // and the success clears the error code.
    EXPECT_FALSE(TextOf(split.fragment).empty());
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);
}

TEST(TextFragmentGlyphs, VerticalFontsGoDown) {
    // Made without the ToUnicode map, whose single-byte codes would make the run inconsistent, as
    // in the test before.
    Extracted page(Page("BT /F2 10 Tf 100 150 Td <0001> Tj ET", "Plain", CidFont("Identity-V", false)));
    ASSERT_NE(page.fragment, nullptr);
    EXPECT_EQ(QlxPdfContent_TextFragment_GetWritingMode(page.fragment), 1);
    TQlxPdfContent_Glyph* glyph = QlxPdfContent_TextFragment_Get(page.fragment, 0);
    TQlxGeomReal_Point position = {NAN, NAN};
    ASSERT_TRUE(QlxPdfContent_Glyph_GetPosition(glyph, &position));
    // Relative to the fragment again: the 100 of the Td operator is not part of it.
    EXPECT_EQ(position.x, 0);
    Qlx_Release(glyph);
}

// The text parameters as the content set them, the transform with the text
// matrix, the box from descent to ascent, and the paints of the mode.
TEST(TextFragmentParameters, AsTheContentSetThem) {
    Extracted filled(Page("BT /F1 12 Tf 0.5 Tc 1.5 Tw 80 Tz 3 Ts 2 0 0 2 20 50 Tm (ab) Tj ET"));
    TQlxPdfContent_TextFragment* f = filled.fragment;
    EXPECT_EQ(QlxPdfContent_TextFragment_GetFontSize(f), 12);
    EXPECT_EQ(QlxPdfContent_TextFragment_GetCharacterSpacing(f), 0.5);
    EXPECT_EQ(QlxPdfContent_TextFragment_GetWordSpacing(f), 1.5);
    // The operator takes a percentage, the getter gives a factor: 80 becomes 0.8.
    EXPECT_NEAR(QlxPdfContent_TextFragment_GetHorizontalScaling(f), 0.8, 1e-12);
    EXPECT_EQ(QlxPdfContent_TextFragment_GetRise(f), 3);
    EXPECT_EQ(QlxPdfContent_TextFragment_GetWritingMode(f), 0);
    TQlxGeomReal_AffineTransform m;
    ASSERT_TRUE(QlxPdfContent_TextFragment_GetTransform(f, &m));
    EXPECT_EQ(m.a, 2);
    EXPECT_EQ(m.d, 2);
    EXPECT_EQ(m.e, 20);
    // The rise of 3 is not mixed into the transform: the vertical offset is the 50 of the text
    // matrix.
    EXPECT_EQ(m.f, 50);
    TQlxGeomReal_Rectangle box;
    ASSERT_TRUE(QlxPdfContent_TextFragment_GetBoundingBox(f, &box));
    // The descent of -200 at size 12 is -2.4, and the rise makes it 0.6; the top is 8.4 + 3 =
    // 11.4. The box is in the fragment's own space, so the matrix's factor of 2 is not applied,
    // but the rise is.
    EXPECT_NEAR(box.bottom, -200 * 12 / 1000.0 + 3, 1e-9);
    EXPECT_NEAR(box.top, 700 * 12 / 1000.0 + 3, 1e-9);
    EXPECT_FALSE(QlxPdfContent_TextFragment_GetBoundingBox(f, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);

    TQlxPdfContent_Fill* fill = QlxPdfContent_TextFragment_GetFill(f);
    EXPECT_NE(fill, nullptr);
    // Without a Tr operator text is filled and not stroked. The missing stroke is an answer and
    // not an error, which is why the code has to be success.
    EXPECT_EQ(QlxPdfContent_TextFragment_GetStroke(f), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);
    Qlx_Release(fill);

    // With mode 1 it is the other way round: the text has a stroke, with the width set by the w
    // operator, and no fill.
    Extracted stroked(Page("BT /F1 12 Tf 1 Tr 2 w 20 50 Td (ab) Tj ET"));
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_TextFragment_GetStroke(stroked.fragment);
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(QlxPdfContent_Stroke_GetLineWidth(stroke), 2);
    EXPECT_EQ(QlxPdfContent_TextFragment_GetFill(stroked.fragment), nullptr);
    Qlx_Release(stroke);
}

TEST(ExtractedFonts, MetricsNamesAndWidths) {
    struct Case {
        const char* baseName;
        const char* leading;
        const char16_t* name;
        bool hasLeading;
    } const cases[] = {
        {"ABCDEF+Plain", "", u"Plain", false},
        {"AB+Plain", "/Leading 250", u"AB+Plain", true},
    };
    // A prefix of exactly six capital letters and a plus sign marks a font subset and is left out
    // of the name. "AB+" is too short for one, so it stays.
    for (const Case& c : cases) {
        Extracted page(Page("BT /F1 10 Tf 20 50 Td (ai) Tj ET", c.baseName, "", c.leading));
        TQlxPdfContent_Font* font = QlxPdfContent_TextFragment_GetFont(page.fragment);
        ASSERT_NE(font, nullptr) << c.baseName;
        unsigned short name[32];
        ASSERT_GT(QlxPdfContent_Font_GetBaseFontW(font, name, 32), 0u) << c.baseName;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), c.name);
        int32_t weight = 0;
        EXPECT_TRUE(QlxPdfContent_Font_GetWeight(font, &weight));
        EXPECT_EQ(weight, 700);
        EXPECT_EQ(QlxPdfContent_Font_GetItalicAngle(font), -12);
        // The descriptor gives metrics in thousandths, so 700 is read as 0.7; the italic angle is
        // in degrees and comes back unchanged.
        EXPECT_NEAR(QlxPdfContent_Font_GetAscent(font), 0.7, 1e-12);
        EXPECT_NEAR(QlxPdfContent_Font_GetDescent(font), -0.2, 1e-12);
        EXPECT_NEAR(QlxPdfContent_Font_GetCapHeight(font), 0.65, 1e-12);
        EXPECT_NEAR(QlxPdfContent_Font_GetCharacterWidth(font, 'i'), 0.25, 1e-12);
        double leading = 0;
        // A descriptor without leading gives false together with the success code, so a host can
        // tell a missing value from a failed call.
        EXPECT_EQ(QlxPdfContent_Font_GetLeading(font, &leading), c.hasLeading) << c.baseName;
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);
        if (c.hasLeading) EXPECT_NEAR(leading, 0.25, 1e-12);
        // The descriptor names no font file, so there is no program in the document.
        EXPECT_FALSE(QlxPdfContent_Font_IsEmbedded(font));

        // Fragments sharing the font give equal fonts; a text generator
        // takes none of them.
        TQlxPdfContent_Font* again = QlxPdfContent_TextFragment_GetFont(page.fragment);
        EXPECT_TRUE(Qlx_Equals(font, again));
        EXPECT_EQ(Qlx_GetHashCode(font), Qlx_GetHashCode(again));
        QlxPdf_Document_Close(page.document);
        page.document = nullptr;
        // A font handle outlives the close but its metrics do not: the answer is 0, and the error
        // code tells it from a real ascent of 0. The handles still have to be released.
        EXPECT_EQ(QlxPdfContent_Font_GetAscent(font), 0);
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
        Qlx_Release(again);
        Qlx_Release(font);
    }
}

TEST(ExtractedFonts, Type3MetricsFollowTheFontMatrix) {
    // Goes in as object 8, which kType3 names as the drawing procedure of its glyph, in place of
    // the ToUnicode map.
    const std::string square = Stream("100 0 0 0 100 100 d1 0 0 100 100 re f");
    Extracted page(Page("BT /F2 10 Tf 20 50 Td (a) Tj ET", "Plain", kType3, "", square));
    ASSERT_NE(page.fragment, nullptr);
    TQlxPdfContent_Font* font = QlxPdfContent_TextFragment_GetFont(page.fragment);
    // The font matrix takes the place of the usual thousandths: 700 times 0.01 is 7, and the width
    // of 100 becomes 1.
    EXPECT_NEAR(QlxPdfContent_Font_GetAscent(font), 7, 1e-12);
    EXPECT_NEAR(QlxPdfContent_Font_GetCharacterWidth(font, 'a'), 1, 1e-12);
    Qlx_Release(font);
}

TEST(ExtractedTexts, FragmentsOfTextElementsOnly) {
    Extracted page(Page("BT /F1 10 Tf 20 50 Td (ab) Tj 0 20 Td (cd) Tj ET"));
    ASSERT_NE(page.text, nullptr);
    // Each Tj operator makes a fragment of its own, and both belong to the one text element.
    EXPECT_EQ(QlxPdfContent_Text_GetCount(page.text), 2);
    EXPECT_EQ(QlxPdfContent_Text_Get(page.text, 2), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_FALSE(QlxPdfContent_Text_Remove(page.text, -1));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    // Two handles over one fragment are not equal.
    TQlxPdfContent_TextFragment* first = QlxPdfContent_Text_Get(page.text, 0);
    // Fragments differ from glyphs and fonts in this, whose separate handles over the same thing
    // are equal.
    EXPECT_FALSE(Qlx_Equals(first, page.fragment));
    EXPECT_TRUE(QlxPdfContent_Text_Remove(page.text, 0));
    EXPECT_EQ(QlxPdfContent_Text_GetCount(page.text), 1);
    // A removed fragment's handle stays readable.
    EXPECT_EQ(TextOf(first), u"ab");
    EXPECT_TRUE(QlxPdfContent_Text_Clear(page.text));
    EXPECT_EQ(QlxPdfContent_Text_GetCount(page.text), 0);
    Qlx_Release(first);

    // A text being generated has no fragments to read.
    TQlxSys_StreamDescriptor memory;
    QlxSys_MemoryStreamDescriptor_Create(&memory);
    TQlxPdf_Document* created = QlxPdf_Document_Create(&memory, nullptr, nullptr);
    TQlxPdfContent_Text* generated = QlxPdfContent_Text_Create(created);
    // The same 0 as for the cleared text above, but with an error code: there the text was empty,
    // here it cannot be read at all.
    EXPECT_EQ(QlxPdfContent_Text_GetCount(generated), 0);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
    EXPECT_EQ(QlxPdfContent_Text_Get(generated, 0), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
    // Released in the reverse order of creation, the memory stream last because the document was
    // created over it.
    Qlx_Release(generated);
    QlxPdf_Document_Close(created);
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

}  // namespace
