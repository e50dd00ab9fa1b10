/*
 * Checks how character codes become glyph names and text and how names and text lead back to
 * codes, for named encodings, Differences dictionaries and the defaults of a font. It also checks
 * the compiled tables behind them: standard fonts, code pages, predefined CMaps, CID collections
 * and the map from Unicode to glyph names. Small helpers build the PDF objects in memory and pass
 * them to CEncoding::Create. Other tests compare whole tables with outside sources, namely text
 * read by pdftotext and the files of poppler-data, and skip when poppler-data is not installed.
 * Tables that load on first use are also requested from eight threads at once.
 */
#include "zidive/font/pdffontencoding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pdfencoding_fuzz.h"
#include "pdffile_double.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfglyphlist.h"

namespace PDF {
namespace {

// A font of a kind and base font name, with the base answers otherwise.
using CTestFont = Fuzzing::CFuzzFont;

CObjectPtr Name(const char* text) {
    return CObjectPtr(new CNameObject(text));
}

// An encoding dictionary with Differences made of integers (as numbers) and
// names (as texts starting with "/").
CObjectPtr Differences(std::initializer_list<std::string> elements, const char* baseEncoding = nullptr) {
    // The first character decides the kind of an element: "/a" becomes the name a and "32" the
    // integer 32. Any other text would make std::stoll throw.
    CObjectPtr array = new CArrayObject();
    for (const std::string& element : elements) {
        if (element[0] == '/')
            array->Add(Name(element.c_str() + 1));
        else
            array->Add(CIntegerObject::Shared(std::stoll(element)));
    }
    CObjectPtr dictionary = new CDictionaryObject();
    dictionary->AddEntry("Differences", array);
    if (baseEncoding != nullptr) dictionary->AddEntry("BaseEncoding", Name(baseEncoding));
    return dictionary;
}

// Takes ownership of the encoding that Create returns. The result is null when the entry describes
// no encoding, so tests of such entries compare it with nullptr.
std::unique_ptr<CEncoding> FromEntry(const CObjectPtr& entry, CFont* font = nullptr) {
    return std::unique_ptr<CEncoding>(CEncoding::Create(entry, font, false));
}

// Room for two units lets a longer text show itself: a code that gives two units yields 0 here,
// just like a code without text.
unsigned short UnicodeOf(const CEncoding& encoding, int code) {
    unsigned short units[2] = {};
    return encoding.GetUnicodes(static_cast<unsigned short>(code), units, 2) == 1 ? units[0] : 0;
}

TEST(DifferenceEncoding, NamesReplaceTheBaseAndEncodeToTheirOwnCodes) {
    // A number sets the next code and each name takes one code and moves on, so a goes to 32, b to
    // 33 and, after the 40, c to 40.
    const auto encoding = FromEntry(Differences({"32", "/a", "/b", "40", "/c"}, "WinAnsiEncoding"));
    ASSERT_NE(encoding, nullptr);
    EXPECT_STREQ(encoding->GetName(), "DifferenceEncoding");
    EXPECT_STREQ(encoding->Decode(32), "a");
    EXPECT_STREQ(encoding->Decode(33), "b");
    EXPECT_STREQ(encoding->Decode(40), "c");
    // Code 97 keeps its name from the base, so a now has two codes. Encode and EncodeEx below have
    // to prefer 32, the one from Differences.
    EXPECT_STREQ(encoding->Decode(97), "a");
    EXPECT_EQ(encoding->Encode("a"), 32);
    EXPECT_EQ(encoding->EncodeEx(0x61), 32);
    EXPECT_EQ(encoding->Encode("bullet"), 127);  // the base's codes stay
    EXPECT_EQ(UnicodeOf(*encoding, 0x80), 0x20AC);
}

TEST(DifferenceEncoding, CodesOutsideTheByteAndOtherElementsAreSkipped) {
    const auto standard = std::unique_ptr<CEncoding>(CEncoding::Create("StandardEncoding", false));
    struct Case {
        std::initializer_list<std::string> elements;
        int changed;  // the only code that differs from StandardEncoding, or -1
    };
    // In the first case a and b fall on 300 and 301, beyond the byte, and change nothing. In the
    // second a falls on -1 and is dropped, and the 5 then places b. In the third no number comes
    // first, so counting starts at 0 and x and y take codes 0 and 1.
    for (const Case& c :
         {Case{{"300", "/a", "/b"}, -1}, Case{{"-1", "/a", "5", "/b"}, 5}, Case{{"/x", "/y"}, 1}}) {
        const auto encoding = FromEntry(Differences(c.elements, "StandardEncoding"));
        for (int code = 0; code < 256; ++code) {
            // The case without a leading number changes code 0 as well as code 1, so both are left
            // out of the comparison.
            if (code == c.changed || (code == 0 && c.changed == 1)) continue;
            EXPECT_STREQ(encoding->Decode(code), standard->Decode(code)) << code;
        }
    }
}

// Keeps texts of several units whole, such as "fi" or a surrogate pair, where UnicodeOf would
// answer 0.
std::u16string TextOf(const CEncoding& encoding, int code) {
    unsigned short units[8] = {};
    const unsigned long length = encoding.GetUnicodes(static_cast<unsigned short>(code), units, 8);
    return std::u16string(reinterpret_cast<const char16_t*>(units), length);
}

TEST(DifferenceEncoding, ANameThatSpellsNoTextLosesOnlyItsOwn) {
    // The names from 65 on take codes 65 to 68, and the 70 starts a second run that ends with .sc
    // at 82. Code 69 lies between the runs and keeps its name from StandardEncoding.
    const CObjectPtr dictionary =
        Differences({"65", "/A", "/zero.os", "/ff", "/notinthelist", "70", "/uniFB01", "/u1D400",
                     "/uni00660069", "/u0041", "/uni0041", "/unifb01", "/uniD800", "/u110000", "/uni004",
                     "/u12", "/u1234567", "/uni0041.sc", "/.sc"},
                    "StandardEncoding");
    CTestFont type3(CFont::kType3, u"F1");
    CTestFont type1(CFont::kType1, u"F2");
    CTestFont trueType(CFont::kTrueType, u"MyFont", dictionary);
    // The three kinds of font have to give the same texts for the same dictionary, so each check
    // below runs once per kind.
    for (CTestFont* font : {&type3, &type1, &trueType}) {
        const auto encoding = FromEntry(dictionary, font);
        EXPECT_EQ(TextOf(*encoding, 65), u"A");
        // A name is read up to its first period.
        EXPECT_EQ(TextOf(*encoding, 66), u"0");  // zero.os
        EXPECT_EQ(TextOf(*encoding, 81), u"A");  // uni0041.sc
        EXPECT_EQ(TextOf(*encoding, 82), u"");   // .sc
        // The name ff stands for the single ligature character, not for two letters.
        EXPECT_EQ(TextOf(*encoding, 67), u"\uFB00");
        EXPECT_EQ(TextOf(*encoding, 68), u"");   // notinthelist
        EXPECT_EQ(TextOf(*encoding, 69), u"E");  // not a Differences code
        EXPECT_EQ(TextOf(*encoding, 70), u"\uFB01");
        // A "u" name may have more than four digits. This value lies above U+FFFF, so its text is
        // two UTF-16 units.
        EXPECT_EQ(TextOf(*encoding, 71), u"\U0001D400");
        // Eight digits after "uni" are read as two groups of four: 0066 is f and 0069 is i.
        EXPECT_EQ(TextOf(*encoding, 72), u"fi");
        EXPECT_EQ(TextOf(*encoding, 73), u"A");
        EXPECT_EQ(TextOf(*encoding, 74), u"A");
        // Lower-case digits, surrogates, values beyond Unicode and wrong
        // lengths spell nothing.
        for (int code = 75; code <= 80; ++code) EXPECT_EQ(TextOf(*encoding, code), u"") << code;
        EXPECT_EQ(encoding->EncodeEx(0xFB01), 70);
        // This map has one value per code, so code 71 holds 0x1D400 in one piece here, while
        // GetUnicodes gives it as two units.
        wchar_t values[256] = {};
        ASSERT_TRUE(encoding->GetCIDToUnicodeMap(values, 256));
        EXPECT_EQ(values[71], static_cast<wchar_t>(0x1D400));
        EXPECT_EQ(values[70], static_cast<wchar_t>(0xFB01));
    }
    // Two units asked, one given: cut, as every map cuts.
    unsigned short unit = 0;
    EXPECT_EQ(FromEntry(dictionary, &type1)->GetUnicodes(72, &unit, 1), 1u);
    EXPECT_EQ(unit, u'f');
}

TEST(DifferenceEncoding, ABaseEncodingOtherThanANameCountsAsAbsent) {
    // The encoding dictionary is object 4, whose BaseEncoding refers to 4.
    auto file = std::make_unique<Testing::CFakeFile>();
    // The lambda asks for object 4 while object 4 is itself being made, which is how the circular
    // reference arises. It captures the pointer by reference, so the file has to exist whenever
    // the object is fetched.
    file->Add(4, 100, [&file] {
        CObjectPtr dictionary = Differences({"65", "/B"});
        dictionary->AddEntry("BaseEncoding", file->GetObject(4, 0));
        return dictionary;
    });
    // The subset tag before the plus sign has to be ignored for the font to count as Symbol. Its
    // own encoding then fills the codes that Differences leaves alone, so 97 is alpha and not a.
    CTestFont symbol(CFont::kType1, u"ABCDEF+Symbol");
    const auto encoding = FromEntry(file->GetObject(4, 0), &symbol);
    ASSERT_NE(encoding, nullptr);
    EXPECT_STREQ(encoding->Decode(65), "B");
    EXPECT_STREQ(encoding->Decode(97), "alpha");  // the font's own default
}

TEST(DifferenceEncoding, BuiltInCodeOverANamedBase) {
    // In both halves of this test the codes are added first, then Finish is called, and only then
    // are names and codes looked up.
    CDifferenceEncoding encoding("MacRomanEncoding");
    encoding.AddCode(65, "Alpha");
    encoding.AddCode(66, "notinthelist");
    encoding.Finish();
    EXPECT_STREQ(encoding.Decode(65), "Alpha");
    EXPECT_EQ(UnicodeOf(encoding, 65), 0x0391);
    // The added name replaces the B that the base has at 66 even though it has no Unicode value,
    // so the code loses its text rather than falling back to the base.
    EXPECT_EQ(UnicodeOf(encoding, 66), 0);
    EXPECT_STREQ(encoding.Decode(0x80), "Adieresis");
    EXPECT_EQ(encoding.Encode("Alpha"), 65);

    // With a null base, a code that was not added decodes to an empty string and not to null, and
    // the one added code is the only one EncodeEx can find.
    CDifferenceEncoding baseless(nullptr);
    baseless.AddCode(1, "a");
    baseless.Finish();
    EXPECT_STREQ(baseless.Decode(2), "");
    EXPECT_EQ(baseless.EncodeEx(0x61), 1);
}

TEST(FontEncoding, DefaultEncodingOfAFont) {
    struct Case {
        int type;
        const char16_t* baseFont;
        const char* name;
    };
    // A subset tag has six letters, so "ABCDE+Symbol" with five is not taken for Symbol, and
    // neither is the lower-case "symbol". A TrueType font gets the intrinsic encoding even when it
    // is named Symbol.
    for (const Case& c : {Case{CFont::kType1, u"Helvetica", "StandardEncoding"},
                          Case{CFont::kType1, u"ABCDEF+SymbolMT", "SymbolEncoding"},
                          Case{CFont::kType1, u"ZapfDingbats", "ZapfDingbatsEncoding"},
                          Case{CFont::kType1, u"ABCDE+Symbol", "StandardEncoding"},
                          Case{CFont::kType1, u"symbol", "StandardEncoding"},
                          Case{CFont::kTrueType, u"Symbol", "IntrinsicEncoding"}}) {
        CTestFont font(c.type, c.baseFont);
        EXPECT_STREQ(std::unique_ptr<CEncoding>(CEncoding::Create(&font))->GetName(), c.name);
    }
    // The cast selects the overload that takes a font. Without a font the default is
    // StandardEncoding.
    EXPECT_STREQ(std::unique_ptr<CEncoding>(CEncoding::Create(static_cast<CFont*>(nullptr)))->GetName(),
                 "StandardEncoding");
}

TEST(FontEncoding, EncodingEntries) {
    EXPECT_EQ(FromEntry(CObjectPtr()), nullptr);
    // An entry that is neither a name nor a dictionary gives no encoding, just like a missing one.
    EXPECT_EQ(FromEntry(CIntegerObject::Shared(3)), nullptr);
    EXPECT_STREQ(FromEntry(Name("MacExpertEncoding"))->GetName(), "MacExpertEncoding");
    // An empty Differences array gives null when the last argument is true. With false, which
    // FromEntry passes, it gives an encoding whose code 65 is still A.
    EXPECT_EQ(CEncoding::Create(Differences({}), nullptr, true), nullptr);
    EXPECT_STREQ(FromEntry(Differences({}))->Decode(65), "A");
}

TEST(IntrinsicEncoding, TrueTypeFontsTakeOnlyTheSymbolicStandardEncodings) {
    CTestFont dingbats(CFont::kTrueType, u"ZapfDingbats");
    CTestFont arial(CFont::kTrueType, u"Arial");
    CTestFont type1(CFont::kType1, u"Unknown");
    // None of the three fonts is given a font program. The TrueType font named ZapfDingbats takes
    // its codes from that standard encoding, Arial keeps nothing but .notdef at code 0, and the
    // Type 1 font has not even that.
    const CIntrinsicEncoding fromDingbats(&dingbats), fromArial(&arial), withoutProgram(&type1);
    EXPECT_STREQ(fromDingbats.Decode(0x21), "a1");
    EXPECT_EQ(UnicodeOf(fromDingbats, 0x21), 0x2701);
    EXPECT_STREQ(fromArial.Decode(0), ".notdef");
    EXPECT_STREQ(fromArial.Decode(65), "");
    EXPECT_FALSE(fromArial.HasUnicodes());
    EXPECT_STREQ(withoutProgram.Decode(0), "");
    EXPECT_STREQ(fromDingbats.GetName(), "IntrinsicEncoding");
}

TEST(StandardFonts, SynonymsAndRecords) {
    // Each name has to be strictly less than the next, so the table is both sorted by UTF-16 units
    // and free of duplicates.
    for (int i = 1; i < g_nStandardFontSynonyms; ++i) {
        EXPECT_LT(std::u16string_view(g_StandardFontSynonym[i - 1].m_name), g_StandardFontSynonym[i].m_name);
    }
    const CStandardFont& symbol = g_StandardFont[8];
    EXPECT_EQ(std::u16string_view(symbol.m_name), u"Symbol");
    EXPECT_EQ(symbol.m_flags, 4u);
    EXPECT_EQ(symbol.m_encoding, g_szSymbolEncoding);
    const auto find = [](const char16_t* name) {
        return FindStandardFont(
            ZAZ::CBasicString<unsigned short>(reinterpret_cast<const unsigned short*>(name)));
    };
    // Comparing addresses shows that a synonym leads to the record of the standard font itself.
    // The subset tag is dropped first, case matters, and a tag with nothing after it finds no
    // font.
    EXPECT_EQ(find(u"ABCDEF+TimesNewRomanPS-BoldItalicMT"), &g_StandardFont[10]);
    EXPECT_EQ(find(u"Arial,Bold"), &g_StandardFont[5]);
    EXPECT_EQ(find(u"arial"), nullptr);
    EXPECT_EQ(find(u"ABCDEF+"), nullptr);
}

std::string Utf8(const CEncoding& encoding, int code) {
    std::string text;
    // The body runs at most once, since the loop's step sets the value to 0. A code without a
    // Unicode value skips it and gives an empty string.
    for (unsigned int unicode = encoding.GetUnicode32(static_cast<unsigned short>(code)); unicode != 0;
         unicode = 0) {
        if (unicode < 0x80) {
            text += static_cast<char>(unicode);
        } else if (unicode < 0x800) {
            text += static_cast<char>(0xC0 | (unicode >> 6));
            text += static_cast<char>(0x80 | (unicode & 0x3F));
        } else {
            // Three bytes carry values up to 0xFFFF. For example, 0x20AC becomes E2 82 AC.
            text += static_cast<char>(0xE0 | (unicode >> 12));
            text += static_cast<char>(0x80 | ((unicode >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (unicode & 0x3F));
        }
    }
    return text;
}

// The ways the reader is known to differ: it spells ligatures out, shows a
// no-break space as a space (a word break here) and a soft hyphen as a
// hyphen, and reads MacRomanEncoding as Mac OS Roman with its mathematical
// signs and the Apple logo, which the PDF encoding leaves free.
//
// Where it knows no Unicode value for a glyph name (or has no name for a
// code) the reader falls back to the code read as Latin-1; it reads "uniXXXX"
// names, which the glyph list does not hold; and its ZapfDingbats encoding
// leaves the ornaments at 0x80 to 0x8D free, its Symbol encoding the euro.
bool KnownDifference(bool macRoman, int code, const std::string& ours, const std::string& theirs) {
    // The code read as a Latin-1 character and written in UTF-8, since both texts to compare are
    // UTF-8. For example, code 0xE9 becomes C3 A9.
    const std::string latin1 = code < 0x80 ? std::string(1, static_cast<char>(code))
                                           : std::string{static_cast<char>(0xC0 | (code >> 6)),
                                                         static_cast<char>(0x80 | (code & 0x3F))};
    if (theirs == latin1 || (ours.empty() && theirs == "\u0416")) return true;
    // UTF-8 strings sort in the order of their code points, so comparing them as strings tests the
    // range. The 14 codes from 0x80 to 0x8D face the 14 characters from U+2768 to U+2775.
    if (code >= 0x80 && code <= 0x8D && theirs.empty() && ours >= "\u2768" && ours <= "\u2775") return true;
    if (code == 0xA0 && theirs.empty() && ours == "\u20AC") return true;
    // The keys are the text found here and the values what the reader shows. The no-break space
    // maps to an empty string because the word in probe.txt ends where that space would stand.
    static const std::map<std::string, std::string> kSpelledOut = {
        {"\uFB00", "ff"},  {"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB03", "ffi"},
        {"\uFB04", "ffl"}, {"\u00A0", ""},   {"\u00AD", "-"}};
    const auto spelled = kSpelledOut.find(ours);
    if (spelled != kSpelledOut.end() && spelled->second == theirs) return true;
    static const std::set<int> kMacOSRomanOnly = {0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9,
                                                  0xBA, 0xBD, 0xC3, 0xC5, 0xC6, 0xD7, 0xF0};
    // These codes are excused only while they have no text here. If one of them gained a wrong
    // text, it would be reported.
    return macRoman && ours.empty() && kMacOSRomanOnly.count(code) != 0;
}

// probe.txt is what pdftotext reads from probe.pdf (tests/data/fonttables),
// one page per encoding: words "cXX=" and the text of code XX.
TEST(FontEncoding, DecodesLikeAnIndependentReader) {
    std::ifstream in(CVRN_TEST_DATA_DIR + "/fonttables/probe.txt");
    ASSERT_TRUE(in);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    struct Page {
        int type;
        const char16_t* baseFont;
        const char* encoding;
    };
    const Page pages[] = {
        {CFont::kType1, u"Helvetica", nullptr},           {CFont::kType1, u"Helvetica", "MacRomanEncoding"},
        {CFont::kType1, u"Helvetica", "WinAnsiEncoding"}, {CFont::kType1, u"Helvetica", "MacExpertEncoding"},
        {CFont::kType1, u"Helvetica", "PDFDocEncoding"},  {CFont::kType1, u"Symbol", nullptr},
        {CFont::kType1, u"ZapfDingbats", nullptr}};
    std::vector<std::string> differences;
    std::size_t pageStart = 0;
    // Pages 0 to 6 show the seven encodings as they are, and pages 7 to 13 the same seven with
    // Differences on top, so page % 7 picks the encoding for both halves.
    for (int page = 0; page < 14; ++page) {
        // The reader knows no PDFDocEncoding for fonts.
        const bool skipped = page % 7 == 4;
        const std::size_t pageEnd = text.find('\f', pageStart);
        ASSERT_NE(pageEnd, std::string::npos);
        std::istringstream words(text.substr(pageStart, pageEnd - pageStart));
        // Moved on for skipped pages as well, or every page after them would be compared with the
        // wrong text.
        pageStart = pageEnd + 1;
        const Page& probe = pages[page % 7];
        CTestFont font(probe.type, probe.baseFont);
        std::unique_ptr<CEncoding> encoding;
        if (page < 7) {
            // A page without a named encoding tests the default that its base font brings, such as
            // the one of Symbol.
            encoding.reset(probe.encoding != nullptr ? CEncoding::Create(probe.encoding, false)
                                                     : CEncoding::Create(&font));
        } else {
            // The names fall on codes 65, 66 and 67, and the last one on 200.
            encoding = FromEntry(
                Differences({"65", "/Alpha", "/uni0416", "/bullet", "200", "/a1"}, probe.encoding), &font);
        }
        int seen = 0;
        for (std::string word; !skipped && words >> word;) {
            ASSERT_EQ(word.substr(0, 1), "c");
            // In a word like "c41=A" the two digits give code 65 and the text starts at position
            // 4. For a word like "cA0=" that position is the end of the string, where substr gives
            // an empty text and does not throw.
            const int code = std::stoi(word.substr(1, 2), nullptr, 16);
            const std::string expected = word.substr(4);
            const std::string ours = Utf8(*encoding, code);
            const bool macRoman =
                probe.encoding != nullptr && std::string_view(probe.encoding) == "MacRomanEncoding";
            if (ours != expected && !KnownDifference(macRoman, code, ours, expected))
                differences.push_back(std::to_string(page) + " " + word + " " + ours);
            ++seen;
        }
        // The exact count keeps a page that was cut short from passing on the few words it has.
        EXPECT_EQ(seen, skipped ? 0 : 223) << page;
    }
    // The differences are collected and reported at the end, so one run shows them for all pages.
    for (const std::string& difference : differences) ADD_FAILURE() << difference;
}

TEST(FontTables, CodePagesSymbolsAndDecompositions) {
    struct Case {
        const unsigned short* table;
        int code;
        const char* glyph;
    };
    // The tables hold an index into g_szGlyph for each code, not a character. A code that the
    // table leaves free leads to the empty name.
    for (const Case& c :
         {Case{g_iCP1251, 0xC0, "Acyrillic"}, Case{g_iCP1250, 0x8A, "Scaron"}, Case{g_iCP1253, 0xC1, "Alpha"},
          Case{g_iCP874, 0xA1, "kokaithai"}, Case{g_iCP1253, 0xAA, ""}, Case{g_iCP1257, 0x1F, ""},
          Case{g_iStdSymbolsEncoding, 32, "space"}, Case{g_iStdSymbolsEncoding, 55, "arrowupdn"},
          Case{g_iStdSymbolsEncoding, 56, ""}}) {
        EXPECT_STREQ(g_szGlyph[c.table[c.code]], c.glyph) << c.code;
    }
    // Only decompositions into a single character count, such as the ohm sign into Omega, and the
    // value may lie above 0xFFFF. Everything else answers 0.
    EXPECT_EQ(GetCanonicalDecomposition(0x2126), 0x03A9);
    EXPECT_EQ(GetCanonicalDecomposition(0x0340), 0x0300);
    EXPECT_EQ(GetCanonicalDecomposition(0x2F800), 0x4E3D);
    EXPECT_EQ(GetCanonicalDecomposition(0x41), 0);
    EXPECT_EQ(GetCanonicalDecomposition(0x00C5), 0);  // two characters
}

// The range of sorted ranges that holds value, or null.
const CCodeRange* FindRange(const CCodeRange* ranges, int count, unsigned int value) {
    const CCodeRange* end = ranges + count;
    // Finds the first range that starts after the value, so the one before it is the only range
    // that can hold it. This needs ranges that are sorted and do not overlap.
    const CCodeRange* after = std::upper_bound(
        ranges, end, value, [](unsigned int key, const CCodeRange& range) { return key < range.m_first; });
    // With the ranges 10 to 20 and 30 to 40, the value 25 leads to the first range, which ends at
    // 20, so the answer is null. The test against ranges keeps after[-1] from reading before the
    // array.
    return after != ranges && value <= after[-1].m_last ? after - 1 : nullptr;
}

// The CID a predefined CMap gives a code of one or two bytes, through the
// CMap it uses; -1 when none.
int CIDOf(const CStandardCMap& cmap, unsigned int code, int length) {
    // Codes of one and two bytes are kept in separate tables, because 0x20 and 0x0020 are
    // different codes with the same number.
    const CCodeRange* ranges = length == 1 ? cmap.m_cid1 : cmap.m_cid2;
    const int count = length == 1 ? cmap.m_nCid1 : cmap.m_nCid2;
    // The CMap's own ranges are searched first, so they override those of the CMap it uses. The
    // CID grows with the code: in a range that starts at 0x8140 with CID 633, code 0x8143 gives
    // 636.
    if (const CCodeRange* range = FindRange(ranges, count, code))
        return range->m_cid + static_cast<int>(code - range->m_first);
    // Follows the chain of used CMaps with the same code and length until a range holds the code
    // or a CMap names no other.
    const CStandardCMap* used = cmap.m_usecmap != nullptr ? GetCMap(cmap.m_usecmap) : nullptr;
    return used != nullptr ? CIDOf(*used, code, length) : -1;
}

// A file that cannot be opened gives an empty string, which the caller has to check for.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PredefinedCMaps, NamesAndTheBuiltInIdentities) {
    // A null name and a name in the wrong case both find nothing.
    EXPECT_EQ(GetCMap(nullptr), nullptr);
    EXPECT_EQ(GetCMap("identity-h"), nullptr);
    const CStandardCMap* identity = GetCMap("Identity-V");
    ASSERT_NE(identity, nullptr);
    EXPECT_TRUE(identity->m_vertical);
    EXPECT_EQ(CIDOf(*identity, 0xFFFF, 2), 0xFFFF);
    const CStandardCMap* ethk = GetCMap("ETHK-B5-V");
    ASSERT_NE(ethk, nullptr);
    EXPECT_STREQ(ethk->m_usecmap, "ETHK-B5-H");
    EXPECT_STREQ(ethk->m_ordering, "CNS1");
    for (int i = 0; i < g_nStandardCMaps; ++i) {
        // Strictly ascending names, so no CMap is listed twice.
        if (i > 0) EXPECT_LT(std::string_view(g_StandardCMap[i - 1].m_name), g_StandardCMap[i].m_name);
        // The identities are answered by the built-in records.
        if (std::string_view(g_StandardCMap[i].m_ordering) != "Identity")
            EXPECT_EQ(GetCMap(g_StandardCMap[i].m_name), &g_StandardCMap[i]);
    }
}

TEST(PredefinedCMaps, LoadedOnceUnderConcurrentFirstUse) {
    std::vector<std::thread> threads;
    std::vector<const CStandardCMap*> found(8);
    // Each thread writes only its own element of a vector that already has its full size, and the
    // results are read after all threads have joined, so no lock is needed.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&found, i] { found[i] = GetCMap("UniJIS-UCS2-H"); });
    for (std::thread& thread : threads) thread.join();
    ASSERT_NE(found[0], nullptr);
    for (const CStandardCMap* cmap : found) EXPECT_EQ(cmap, found[0]);
    // The first use of a CMap has to load the collections completely too, not just the CMap that
    // was asked for.
    EXPECT_EQ(g_cjk.m_nOrderings, g_nOrderings);
}

// Every code of one or two bytes in poppler-data's CMap files has the same CID
// in the compiled tables.
TEST(PredefinedCMaps, MatchThePublishedFiles) {
    const std::string folder = "/usr/share/poppler/cMap/Adobe-";
    if (!std::ifstream(folder + "Japan1/H")) GTEST_SKIP() << "poppler-data is not installed";
    for (const CStandardCMap& cmap : g_StandardCMap) {
        const bool identity = std::string_view(cmap.m_ordering) == "Identity";
        // The files of the identity CMaps lie directly in the cMap folder, the others in a folder
        // per collection.
        const std::string text = ReadFile(identity ? "/usr/share/poppler/cMap/" + std::string(cmap.m_name)
                                                   : folder + cmap.m_ordering + "/" + cmap.m_name);
        ASSERT_FALSE(text.empty()) << cmap.m_name;
        long codes = 0;
        for (const char* kind : {"cidrange", "cidchar"}) {
            const std::string begin = std::string("begin") + kind, end = std::string("end") + kind;
            // Each pass ends with the position at the block's end keyword, from where the search
            // for the next block goes on.
            for (std::size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at)) {
                std::istringstream block(
                    text.substr(at + begin.size(), text.find(end, at) - at - begin.size()));
                at = text.find(end, at);
                for (std::string first, last; block >> first;) {
                    // A cidrange entry has a first code, a last code and a CID. A cidchar entry
                    // has one code and a CID, and is treated as a range of one.
                    if (kind == std::string("cidrange"))
                        block >> last;
                    else
                        last = first;
                    int cid = 0;
                    block >> cid;
                    // The length comes from the digits between the angle brackets: "<8140>" has 6
                    // characters, and (6 - 2) / 2 gives 2 bytes. Leading zeros therefore count.
                    const int length = static_cast<int>(first.size() - 2) / 2;
                    // The CID has already been read at this point, so skipping a longer code
                    // leaves the stream at the start of the next entry.
                    if (length > 2) continue;
                    const unsigned int low = std::stoul(first.substr(1, first.size() - 2), nullptr, 16);
                    const unsigned int high = std::stoul(last.substr(1, last.size() - 2), nullptr, 16);
                    for (unsigned int code = low; code <= high; ++code, ++codes) {
                        ASSERT_EQ(CIDOf(cmap, code, length), cid + static_cast<int>(code - low))
                            << cmap.m_name << " " << std::hex << code;
                    }
                }
            }
        }
        // A CMap that builds on another may add no short codes of its own, so only one that stands
        // alone must have some.
        if (cmap.m_usecmap == nullptr) EXPECT_GT(codes, 0) << cmap.m_name;
    }
}

// Every CID of the four collections has the Unicode value of poppler-data's
// cidToUnicode file.
TEST(PredefinedCMaps, CollectionsMatchThePublishedFiles) {
    const std::string folder = "/usr/share/poppler/cidToUnicode/Adobe-";
    if (!std::ifstream(folder + "Japan1")) GTEST_SKIP() << "poppler-data is not installed";
    // The test reads the fields of g_cjk directly rather than through GetCMap, so it has to load
    // them first.
    g_cjk.Load();
    ASSERT_EQ(g_cjk.m_nOrderings, 4);
    for (int i = 0; i < g_cjk.m_nOrderings; ++i) {
        const COrdering& ordering = g_cjk.m_orderings[i];
        std::ifstream in(folder + ordering.m_ordering);
        unsigned int cid = 0, checked = 0;
        // The position of a line is the CID, starting with 0 on the first line, and its content is
        // the Unicode value in hexadecimal, with 0 for none.
        for (std::string line; std::getline(in, line); ++cid) {
            const unsigned int expected = std::stoul(line, nullptr, 16);
            unsigned int actual = 0;
            if (const CCodeRange* range = FindRange(ordering.m_ranges, ordering.m_nRanges, cid))
                actual = range->m_cid + (cid - range->m_first);
            // For these ranges m_cid is an offset into m_text, where a surrogate pair stands. The
            // pair D840 DC0B gives 0x10000 + (0x40 << 10) + 0x0B = 0x2000B, which replaces any
            // value found above.
            if (const CCodeRange* string = FindRange(ordering.m_strings, ordering.m_nStrings, cid)) {
                const unsigned short* pair = ordering.m_text + string->m_cid;
                actual = 0x10000 + ((pair[0] - 0xD800u) << 10) + (pair[1] - 0xDC00u);
            }
            ASSERT_EQ(actual, expected) << ordering.m_ordering << " " << cid;
            checked += expected != 0;
        }
        // Counts only CIDs that have a Unicode value, so an empty or very short file cannot pass.
        EXPECT_GT(checked, 10000u) << ordering.m_ordering;
    }
}

TEST(UnicodeToGlyphMap, ShortestNamesBuiltOnceUnderConcurrentFirstUse) {
    std::vector<std::thread> threads;
    std::vector<const CUnicodeToGlyphMap*> loaded(8);
    // Load returns the global map itself, so equal addresses show that all threads got the one
    // map. Each thread writes to its own element.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&loaded, i] { loaded[i] = &g_unicodetoglyphmap.Load(); });
    for (std::thread& thread : threads) thread.join();
    for (const CUnicodeToGlyphMap* map : loaded) EXPECT_EQ(map, &g_unicodetoglyphmap);
    struct Case {
        unsigned short unicode;
        const char* glyph;
    };
    for (const Case& c : {Case{0x0020, "space"}, Case{0x00A0, "nbspace"}, Case{0x0000, ""},
                          Case{0x2701, "a1"}, Case{0x0041, "A"}}) {
        EXPECT_STREQ(g_unicodetoglyphmap.GetGlyphName(c.unicode), c.glyph) << c.unicode;
    }
    // A character without a glyph name gives null, whereas U+0000 gives an empty name, so the two
    // answers have to be told apart.
    EXPECT_EQ(g_unicodetoglyphmap.GetGlyphName(0x4E00), nullptr);
}

}  // namespace
}  // namespace PDF
