/*
 * Checks the simple encodings in both directions, from a code to its Unicode value and glyph name
 * and from either of those back to a code, and the glyph list that links names to Unicode values.
 * The tables are reached as static members of CEncoding or by name through CEncoding::Create.
 * Going back, EncodeEx wants an exact match while Encode for a Unicode value also falls back to a
 * plain space or hyphen, so the two can differ for the same character.
 */
#include "zidive/object/pdfencoding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "zidive/object/pdfglyphlist.h"

namespace PDF {
namespace {

// Gives 0 unless the code has exactly one Unicode value. The buffer starts as 0xFFFF, so a count
// of one without a value written shows up as 0xFFFF.
unsigned short UnicodeOf(const CSimpleEncoding& encoding, unsigned short code) {
    unsigned short out[2] = {0xFFFF, 0xFFFF};
    return encoding.GetUnicodes(code, out, 2) == 1 ? out[0] : 0;
}

TEST(Encoding, WinAnsiDecodesFreeCodesAsBulletsAndEncodesSpacesAndHyphens) {
    const CSimpleEncoding& win = CEncoding::m_winansi;
    // Decoding is not reversible for these codes: all seven give the bullet, but the bullet
    // encodes to 149 alone.
    for (unsigned short code : {127, 129, 141, 143, 144, 149, 157})
        EXPECT_EQ(UnicodeOf(win, code), 0x2022) << code;
    EXPECT_EQ(UnicodeOf(win, 160), 0x00A0);
    EXPECT_EQ(UnicodeOf(win, 173), 0x00AD);
    EXPECT_EQ(UnicodeOf(win, 0x80), 0x20AC);
    EXPECT_EQ(UnicodeOf(win, 0x41 + 0x100), 0x0041);  // the low byte counts
    // Without a buffer the call just counts: none for code 20, one for 0x41.
    EXPECT_EQ(win.GetUnicodes(20, nullptr, 0), 0u);
    EXPECT_EQ(win.GetUnicodes(0x41, nullptr, 0), 1u);

    EXPECT_EQ(win.Encode("bullet"), 149);
    EXPECT_EQ(win.EncodeEx(0x2022), 149);
    EXPECT_EQ(win.EncodeEx(0x00A0), 160);
    EXPECT_EQ(win.EncodeEx(0x00AD), 173);
    // The name gives the plain space at 32, while the Unicode value 0x00A0 above gives 160.
    EXPECT_EQ(win.Encode("space"), 32);
    EXPECT_EQ(win.Encode("hyphen"), 45);
    // 0 is the answer for .notdef and for a null name, -1 for a name the encoding lacks. Names of
    // the form uni0041 are not taken apart, so they count as lacking.
    EXPECT_EQ(win.Encode(".notdef"), 0);
    EXPECT_EQ(win.Encode(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(win.Encode("uni0041"), -1);
    EXPECT_EQ(win.EncodeEx(0x0100), -1);
}

TEST(Encoding, PDFDocTableAndFallbacks) {
    const CSimpleEncoding& doc = CEncoding::m_pdfdoc;
    struct Case {
        unsigned short code, unicode;
    };
    // A Unicode value of 0 marks a code that stands for nothing in this encoding; for those the
    // way back is not tried.
    for (const Case& c : {Case{0x18, 0x02D8}, Case{0x1F, 0x02DC}, Case{0x41, 0x41}, Case{0x80, 0x2022},
                          Case{0x8A, 0x2212}, Case{0x93, 0xFB01}, Case{0x9E, 0x017E}, Case{0xA0, 0x20AC},
                          Case{0xE9, 0xE9}, Case{0x7F, 0}, Case{0x9F, 0}, Case{0xAD, 0}, Case{0x09, 0}}) {
        EXPECT_EQ(UnicodeOf(doc, c.code), c.unicode) << c.code;
        if (c.unicode != 0) {
            EXPECT_EQ(doc.EncodeEx(c.unicode), c.code) << c.code;
        }
    }
    EXPECT_EQ(doc.EncodeEx(0x0009), -1);
    EXPECT_EQ(doc.EncodeEx(0x00A0), -1);
    // Code 0xA0 holds the Euro here, so a no-break space has no code of its own and falls back to
    // 0x20, and likewise the soft hyphen to 0x2D. EncodeEx above refuses the same no-break space.
    EXPECT_EQ(doc.Encode(static_cast<unsigned short>(0x00A0)), 0x20);
    EXPECT_EQ(doc.Encode(static_cast<unsigned short>(0x00AD)), 0x2D);
    EXPECT_EQ(doc.Encode(static_cast<unsigned short>(0x4E2D)), -1);
    EXPECT_EQ(doc.Encode("Euro"), 0xA0);
}

TEST(GlyphList, MatchesThePublishedListsInByteOrder) {
    std::ifstream in(CVRN_TEST_DATA_DIR + "/fonttables/agl.txt");
    ASSERT_TRUE(in);
    ASSERT_EQ(g_nGlyphs, 4484);
    EXPECT_STREQ(g_szGlyph[0], "");
    EXPECT_STREQ(g_szGlyph[1], ".notdef");
    // The first two slots, the empty name and .notdef, are not in the file, so its names start at
    // index 2.
    int index = 2;
    std::string name;
    unsigned int unicode = 0;
    while (in >> name >> std::hex >> unicode) {
        ASSERT_LT(index, g_nGlyphs);
        EXPECT_EQ(g_szGlyph[index], name);
        EXPECT_EQ(g_iUnicode[index], unicode) << name;
        ++index;
    }
    // The check in the loop catches a file with too many names, this one a file with too few.
    EXPECT_EQ(index, g_nGlyphs);
    EXPECT_EQ(GlyphListUnicode("a191"), 0x27BE);
    EXPECT_EQ(GlyphListUnicode("dalethatafpatah"), 0x05B2);
    EXPECT_EQ(GlyphListUnicode("uni0041"), 0);
}

TEST(GlyphList, FindsOnlyWholeNames) {
    // A name that is not found has index -1 but Unicode 0, the same as the empty name and .notdef,
    // so only the index tells them apart. Beginnings of listed names such as Aacutes must not
    // match, nor must "A" with a zero byte behind it: the length of the view counts, not a
    // terminator.
    const struct Case {
        std::string_view name;
        int index;
        unsigned short unicode;
    } cases[] = {
        {"", 0, 0},
        {".notdef", 1, 0},
        {"A", 2, 0x0041},
        {"zukatakana", g_nGlyphs - 1, 0x30BA},
        {"Aacut", -1, 0},
        {"Aacutes", -1, 0},
        {"Aacutesmall", 8, 0xF7E1},
        {std::string_view("A\0", 2), -1, 0},
        {"zzz", -1, 0},
        {"!", -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlyphListIndex(c.name), c.index) << c.name;
        EXPECT_EQ(GlyphListUnicode(c.name), c.unicode) << c.name;
    }
}

std::unique_ptr<CEncoding> Predefined(const char* name) {
    // The caller owns what Create returns. With false as the second argument an unknown name gives
    // the standard encoding; with true it gives null, as the next test shows.
    return std::unique_ptr<CEncoding>(CEncoding::Create(name, false));
}

TEST(Encoding, CreateByNameFallsBackToStandard) {
    for (const char* name : {"MacRomanEncoding", "WinAnsiEncoding", "MacExpertEncoding", "SymbolEncoding",
                             "ZapfDingbatsEncoding", "PDFDocEncoding"}) {
        EXPECT_STREQ(Predefined(name)->GetName(), name);
    }
    // Names are compared with their case, so winansiencoding is unknown, and a null name is
    // allowed.
    for (const char* name :
         {"StandardEncoding", "winansiencoding", "Identity-H", static_cast<const char*>(nullptr)})
        EXPECT_STREQ(Predefined(name)->GetName(), "StandardEncoding");
    EXPECT_EQ(CEncoding::Create("Identity-H", true), nullptr);
}

TEST(Encoding, PredefinedTablesDecodeAndEncode) {
    struct Case {
        const char* encoding;
        int code;
        const char* glyph;
        unsigned short unicode;
    };
    for (const Case& c : {
             // Glyph name and Unicode value are separate answers: 0xCA in MacRoman has the glyph
             // "space" but the value 0x00A0. A code without a glyph, such as 0x14 in WinAnsi,
             // gives an empty name and not null.
             Case{"StandardEncoding", 0x27, "quoteright", 0x2019},
             Case{"StandardEncoding", 0xA4, "fraction", 0x2044},
             Case{"StandardEncoding", 0xAE, "fi", 0xFB01},
             Case{"MacRomanEncoding", 0x80, "Adieresis", 0x00C4},
             Case{"MacRomanEncoding", 0xDB, "currency", 0x00A4},
             Case{"MacRomanEncoding", 0xCA, "space", 0x00A0},
             Case{"MacExpertEncoding", 0x21, "exclamsmall", 0xF721},
             Case{"MacExpertEncoding", 0x56, "ff", 0xFB00},
             Case{"SymbolEncoding", 0x61, "alpha", 0x03B1},
             Case{"SymbolEncoding", 0xA0, "Euro", 0x20AC},
             Case{"ZapfDingbatsEncoding", 0x21, "a1", 0x2701},
             Case{"ZapfDingbatsEncoding", 0xFE, "a191", 0x27BE},
             Case{"WinAnsiEncoding", 0x7F, "bullet", 0x2022},
             Case{"WinAnsiEncoding", 0x14, "", 0},
         }) {
        SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.code));
        const auto encoding = Predefined(c.encoding);
        EXPECT_STREQ(encoding->Decode(c.code), c.glyph);
        EXPECT_EQ(encoding->GetUnicode32(static_cast<unsigned short>(c.code)), c.unicode);
        EXPECT_EQ(encoding->Encode(".notdef"), 0);
        EXPECT_EQ(encoding->Encode(static_cast<const char*>(nullptr)), 0);
    }
    // The two spaces of MacRoman part on the way back: the no-break value finds 0xCA, the glyph
    // name finds 0x20.
    EXPECT_EQ(CEncoding::m_macroman.EncodeEx(0x00A0), 0xCA);
    EXPECT_EQ(CEncoding::m_macroman.Encode("space"), 0x20);
}

// A symbolic font's encoding: codes mapped to U+F000 plus the code.
class CSymbolicTestEncoding : public CSimpleEncoding {
public:
    CSymbolicTestEncoding() {
        SetGlyph('A', "A", 0xF041);
        SetGlyph(0xA0, "nbspace", 0xF0A0);
        // Comes after the last SetGlyph, since the table for encoding is made from the glyphs set
        // so far.
        Invert();
    }
    const char* GetName() const override { return "Symbolic"; }
};

TEST(Encoding, EncodeFallsBackToSpacesHyphensAndPrivateUse) {
    const CSymbolicTestEncoding symbolic;
    const auto standard = Predefined("StandardEncoding");
    struct Case {
        const IToUnicode& encoding;
        unsigned short unicode;
        int code;
    };
    // For the symbolic encoding 0x0041 has no direct entry and is found as 0xF000 + 0x41 = 0xF041,
    // which gives 'A'. That step ends with one byte: 0x0100 would lead to 0xF100 and is not tried.
    for (const Case& c : {
             Case{*standard, 0x00A0, 0x20}, Case{*standard, 0x00AD, 0x2D}, Case{*standard, 0x0100, -1},
             Case{CEncoding::m_winansi, 0x00A0, 160}, Case{CEncoding::m_winansi, 0x00AD, 173},
             Case{CEncoding::m_winansi, 0x2022, 149}, Case{symbolic, 0x0041, 'A'},
             Case{symbolic, 0x00A0, 0xA0},                            // no space: through U+F0A0
             Case{symbolic, 0x0042, -1}, Case{symbolic, 0x0100, -1},  // never through U+F100
         }) {
        EXPECT_EQ(c.encoding.Encode(c.unicode), c.code) << std::hex << c.unicode;
    }
}

TEST(Encoding, CIDToUnicodeMapAndUnicodeSubsets) {
    // The question marks show how far the call writes: entry 255 is replaced, entry 256 is not,
    // although the buffer has room for 1000.
    std::vector<wchar_t> map(1000, L'?');
    EXPECT_TRUE(CEncoding::m_winansi.GetCIDToUnicodeMap(map.data(), 1000));
    EXPECT_EQ(map[0x41], L'A');
    EXPECT_EQ(map[255], L'\u00FF');
    EXPECT_EQ(map[256], L'?');

    struct Case {
        const CSimpleEncoding& encoding;
        std::vector<int> bits;
    };
    const auto standard = Predefined("StandardEncoding");
    for (const Case& c : {Case{static_cast<const CSimpleEncoding&>(*standard), {0, 1, 2, 3, 5, 31, 62}},
                          Case{CEncoding::m_winansi, {0, 1, 2, 3, 5, 31, 33, 35}}}) {
        // All bits start set, so the call must overwrite the four words and not just add its own
        // bits.
        unsigned int subsets[4] = {~0u, ~0u, ~0u, ~0u};
        c.encoding.GetUnicodeSubsets(subsets);
        std::vector<int> bits;
        for (int bit = 0; bit < 128; ++bit) {
            if (subsets[bit / 32] & (1u << (bit % 32))) bits.push_back(bit);
        }
        EXPECT_EQ(bits, c.bits) << c.encoding.GetName();
    }
    unsigned int subsets[4] = {};
    // One character can belong to two subsets: this one sets bits 37 and 38, which are bits 5 and
    // 6 of the second word.
    SetUSB(0x2990, 0x2990, subsets);
    EXPECT_EQ(subsets[1], (1u << (37 - 32)) | (1u << (38 - 32)));
}

}  // namespace
}  // namespace PDF
