/*
 * Builds fonts from small dictionaries and checks what CFont derives from them: the class and type
 * chosen, sharing, names, the nearest standard font, the symbolic state and the CID set. A fixture
 * document hands out the fonts, either for an object number or for a dictionary made on the spot.
 * Several tests are tables whose rows differ in one entry, so that the rows together show which
 * entry wins over another.
 */
#include "zidive/font/pdffont.h"

#include <gtest/gtest.h>

#include <string>

#include "font_support.h"
#include "zidive/font/pdfcompositefont.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/font/pdfsimplefont.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::Ascii;
using Testing::CFontDocument;
using Testing::Dict;
using Testing::Name;
using Testing::Number;

// Font programs as their first bytes.
const std::string kTrueTypeProgram = std::string("\0\1\0\0\0\0", 6);
// The explicit length is needed because a plain C string would end at the first zero byte.
const std::string kCFFProgram = std::string("\1\0\4\2", 4);
const std::string kType1Program = "%!PS-AdobeFont-1.0: X";

TEST(Font, TheSubtypeAndTheEmbeddedProgramChooseTheKind) {
    // Objects 3 to 13 are the fonts asked for; those from 20 on are their descriptors and
    // programs. Object 20 names both a FontFile3 and a FontFile, so the fonts that use it also
    // show which of the two is taken.
    CFontDocument fixture({
        {3, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>"},
        {4, "<</Subtype /TrueType /BaseFont /A /FontDescriptor 20 0 R>>"},
        {5, "<</Subtype /Type3 /FontDescriptor 21 0 R>>"},
        {6, "<</Subtype /Type1 /DescendantFonts [7 0 R]>>"},
        {7, "<</Subtype /CIDFontType2 /BaseFont /B>>"},
        {8, "<</BaseFont /Helvetica>>"},
        {9, "<</Subtype /Foo>>"},
        {10, "<</Subtype /MMType1 /FontDescriptor 22 0 R>>"},
        {11, "<</Subtype /TrueType /FontDescriptor <</FontFile 31 0 R>> >>"},
        {12, "7"},
        {13, "<</Subtype /CIDFontType2 /FontDescriptor 20 0 R>>"},
        {20, "<</Type /FontDescriptor /FontFile3 30 0 R /FontFile 31 0 R>>"},
        {21, "<</FontFile2 32 0 R>>"},
        {22, "<</FontFile 33 0 R>>"},
        {30, "stream:" + kCFFProgram},
        {31, "stream:" + kType1Program},
        {32, "stream:" + kTrueTypeProgram},
        {33, "stream:not a font"},
    });
    struct Case {
        int object;
        int type;  // 99: no font
    };
    // A recognised program outweighs the Subtype: object 4 says TrueType but comes out as CFF, and
    // object 11 as Type 1. Object 10 has an unreadable program and falls back to its Subtype.
    // DescendantFonts make object 6 a Type 0 font although it says Type1. An unknown Subtype (9)
    // or an object that is no dictionary (12) gives no font.
    for (const Case& c :
         {Case{3, CFont::kType1}, Case{4, CFont::kCFF}, Case{5, CFont::kTrueType}, Case{6, CFont::kTrueType},
          Case{7, CFont::kTrueType}, Case{8, CFont::kType1}, Case{9, 99}, Case{10, CFont::kType1},
          Case{11, CFont::kType1}, Case{12, 99}, Case{13, CFont::kCFF}}) {
        SCOPED_TRACE(c.object);
        CFont* font = fixture.Font(c.object);
        if (c.type == 99) {
            EXPECT_EQ(font, nullptr);
            continue;
        }
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetType(), c.type);
        // A second request has to return the same font, not an equal new one.
        EXPECT_EQ(fixture.Font(c.object), font);
    }
    // GetType cannot tell these apart: objects 4 and 13 both report CFF, and 6 and 7 both report
    // TrueType. The class shows which are composite or CID fonts.
    EXPECT_NE(dynamic_cast<CType1CFont*>(fixture.Font(4)), nullptr);
    EXPECT_NE(dynamic_cast<CType0Font*>(fixture.Font(6)), nullptr);
    EXPECT_NE(dynamic_cast<CCIDType2Font*>(fixture.Font(7)), nullptr);
    EXPECT_NE(dynamic_cast<CCIDType0CFont*>(fixture.Font(13)), nullptr);
}

TEST(Font, UnknownSubtypesAreLogged) {
    Testing::CLogCapture log;
    CFontDocument fixture;
    EXPECT_NE(fixture.Font(Dict({{"BaseFont", Name("Helvetica")}})), nullptr);
    EXPECT_EQ(fixture.Font(Dict({{"Subtype", Name("Foo")}})), nullptr);
    // The shorter text counts both messages: a missing Subtype is logged although a font is made,
    // while Foo is logged and refused.
    EXPECT_EQ(log.Count("Unimplemented font type "), 2);
    EXPECT_EQ(log.Count("Unimplemented font type Foo"), 1);
}

TEST(Font, EqualDirectDictionariesShareOneFont) {
    CFontDocument fixture;
    // Each call makes a new dictionary, so a match below can only come from equal content and not
    // from the same pointer.
    const auto make = [](const char* baseFont) {
        return Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name(baseFont)}});
    };
    CFont* first = fixture.Font(make("Courier"));
    EXPECT_EQ(fixture.Font(make("Courier")), first);
    EXPECT_NE(fixture.Font(make("Times-Roman")), first);
    // Three requests, two fonts: the second Courier added nothing.
    EXPECT_EQ(fixture.document.GetFontObjects().fonts.size(), 2u);
    fixture.document.Close();
    EXPECT_TRUE(fixture.document.GetFontObjects().fonts.empty());
}

TEST(Font, RawAndDecodedBaseFontNames) {
    CFontDocument fixture;
    struct Case {
        CObjectPtr dictionary;
        const char16_t* name;
    };
    // Name stands in when BaseFont is missing, and an empty name counts as missing, so two empty
    // ones end in Unknown. Bytes that form valid UTF-8 are read as such first, as with the two
    // bytes that give a single accented letter.
    const Case cases[] = {
        {Dict({{"Subtype", Name("Type3")}, {"Name", Name("F1")}}), u"F1"},
        {Dict({{"Subtype", Name("Type3")}}), u"Unknown"},
        {Dict({{"BaseFont", Name("")}, {"Name", Name("")}, {"Encoding", Name("X")}}), u"Unknown"},
        {Dict({{"BaseFont", Name("Caf\xC3\xA9")}}), u"Caf\u00E9"},
        // Not UTF-8 nor text of the locale: WinAnsiEncoding, or MacRoman
        // when the font says so; PDFDocEncoding when a byte has no
        // WinAnsiEncoding value.
        {Dict({{"BaseFont", Name("\xE9t\xE9")}}), u"\u00E9t\u00E9"},
        {Dict({{"BaseFont", Name("\x8E")}, {"Encoding", Name("MacRomanEncoding")}}), u"\u00E9"},
        {Dict({{"BaseFont", Name("\x18\xE9")}}), u"\u02D8\u00E9"},
    };
    for (const Case& c : cases) {
        CFont* font = fixture.Font(c.dictionary);
        ASSERT_NE(font, nullptr);
        const auto& name = font->GetBaseFont();
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(name)),
                                 name.size()),
                  c.name);
    }
}

TEST(Font, FontNamesWithoutSubsetTags) {
    CFontDocument fixture;
    const auto font = [&](const char* name) {
        return fixture.Font(Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name(name)}}));
    };
    struct Case {
        const char* baseFont;
        unsigned long size;
        const char* pdfName;
    };
    // Six capitals and a plus are a subset tag; AB+ is not and stays. The size includes the
    // terminating zero, so 4 leaves Abc. An escape is written whole or not at all: A#20 needs 5
    // bytes, so with 4 the space is dropped and B still follows, while with 5 no room is left for
    // B.
    for (const Case& c : {Case{"ABCDEF+Times New Roman", 64, "Times#20New#20Roman"}, Case{"AB+", 64, "AB+"},
                          Case{"Abcdef", 4, "Abc"}, Case{"A B", 4, "AB"}, Case{"A B", 5, "A#20"}}) {
        char buffer[64];
        font(c.baseFont)->GetFontName(buffer, c.size);
        EXPECT_STREQ(buffer, c.pdfName) << c.baseFont << " " << c.size;
    }
    char utf8[64];
    // One tag is removed, and the second stays as part of the name; UpdateBaseFont, tested below,
    // drops them all.
    font("ABCDEF+GHIJKL+Name")->GetFontNameUTF8(utf8, sizeof utf8);
    EXPECT_STREQ(utf8, "GHIJKL+Name");
    // A buffer that is too small gives an empty string here, where GetFontName shortens the name.
    font("ABCDEF+GHIJKL+Name")->GetFontNameUTF8(utf8, 4);
    EXPECT_STREQ(utf8, "");
}

TEST(Font, NearestStandardFonts) {
    CFontDocument fixture;
    struct Case {
        const char* baseFont;
        int flags;
        const char16_t* standard;
    };
    // Family and style come from the name where it says something, otherwise from the descriptor
    // flags: 2 is serif, and 0x41 is fixed pitch (1) plus italic (0x40). MyFont without flags ends
    // at Helvetica. Symbol keeps its single face even with the italic flag.
    for (const Case& c :
         {Case{"Arial,BoldItalic", 0, u"Helvetica-BoldOblique"},
          Case{"CourierNewPS-ItalicMT", 0, u"Courier-Oblique"}, Case{"Garamond-Semibold", 2, u"Times-Bold"},
          Case{"MyFont", 0x41, u"Courier-Oblique"}, Case{"Symbol", 0x40, u"Symbol"},
          Case{"Times-Semibold", 0, u"Times-Bold"}, Case{"MyFont", 0, u"Helvetica"},
          Case{"ZapfDingbats", 0, u"ZapfDingbats"}}) {
        CFont* font = fixture.Font(Dict({{"Subtype", Name("Type1")},
                                         {"BaseFont", Name(c.baseFont)},
                                         {"FontDescriptor", Dict({{"Flags", Number(c.flags)}})}}));
        EXPECT_EQ(std::u16string_view(font->GetNearestStandardFont()->m_name), c.standard) << c.baseFont;
    }
}

TEST(Font, SymbolicFonts) {
    CFontDocument fixture;
    struct Case {
        const char* subtype;
        const char* baseFont;
        int flags;  // -1: no descriptor
        const char* encoding;
        bool symbolic;
    };
    // Flag 4 means symbolic and 32 nonsymbolic. The 32 wins over the name Symbol, while with flags
    // 0 that name decides, even behind a subset tag and with an Encoding. An unknown Type 1 font
    // without flags is symbolic until an Encoding is given.
    for (const Case& c : {
             Case{"TrueType", "A", 4, "WinAnsiEncoding", false},  // without a program to ask
             Case{"TrueType", "A", 4, nullptr, true},
             Case{"TrueType", "Symbol", 32, nullptr, false},
             Case{"TrueType", "Arial", -1, nullptr, false},
             Case{"Type1", "ABCDEF+Symbol", 0, "StandardEncoding", true},
             Case{"Type1", "Symbol", 32, nullptr, false},
             Case{"Type1", "Helvetica", 4, nullptr, true},
             Case{"Type1", "MyFont", 0, nullptr, true},
             Case{"Type1", "MyFont", 0, "WinAnsiEncoding", false},
         }) {
        CObjectPtr dictionary = Dict({{"Subtype", Name(c.subtype)}, {"BaseFont", Name(c.baseFont)}});
        // A flags value of 0 still adds a descriptor; only -1 leaves it out, which is a different
        // case for the font.
        if (c.flags >= 0) dictionary->AddEntry("FontDescriptor", Dict({{"Flags", Number(c.flags)}}));
        if (c.encoding != nullptr) dictionary->AddEntry("Encoding", Name(c.encoding));
        EXPECT_EQ(fixture.Font(dictionary)->IsSymbolic(), c.symbolic)
            << c.subtype << " " << c.baseFont << " " << c.flags;
    }
}

TEST(Font, UpdatingTheBaseFontDropsEveryTag) {
    CFontDocument fixture;
    // Kept in a variable so that the test can see the change through its own pointer: the update
    // has to edit this object in place, not replace it.
    const CObjectPtr descriptor = Dict({{"FontName", Name("ABCDEF+GHIJKL+Name")}});
    const CObjectPtr dictionary = Dict({{"Subtype", Name("Type1")},
                                        {"BaseFont", Name("ABCDEF+GHIJKL+Name")},
                                        {"FontDescriptor", descriptor}});
    CFont* font = fixture.Font(dictionary);
    font->UpdateBaseFont();
    // The name held by the font has to change along with both dictionaries.
    EXPECT_EQ(Ascii(font->GetBaseFont()), "Name");
    EXPECT_STREQ(dictionary->GetEntry("BaseFont")->GetName(), "Name");
    EXPECT_STREQ(descriptor->GetEntry("FontName")->GetName(), "Name");
}

TEST(Font, CIDSetsGrowWithTheCount) {
    CFontDocument fixture;
    CFont* font = fixture.Font(Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Courier")}}));
    EXPECT_EQ(font->GetCIDCount(), 256);
    unsigned char* set = font->GetCIDSet();
    // Marks the last entry of the old range, the one a copy that is one short would lose.
    set[255] = 1;
    font->OnUpdateCIDCount(256, 300);
    EXPECT_EQ(font->GetCIDCount(), 300);
    // Fetched again because growing may move the set; the pointer from before the call must not be
    // used any more.
    set = font->GetCIDSet();
    EXPECT_EQ(set[255], 1);
    // Entries added by the growth start at zero.
    EXPECT_EQ(set[299], 0);
    EXPECT_EQ(font->GetToGIDMap(), nullptr);  // no program
}

TEST(Font, MergingNeedsTwoPrograms) {
    CFontDocument fixture;
    // An empty descriptor and, on the next line, none at all are two ways to have no font program;
    // merging fails for both, as does writing.
    CFont* with = fixture.Font(Dict({{"Subtype", Name("Type1")}, {"FontDescriptor", Dict({})}}));
    CFont* without = fixture.Font(Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Courier")}}));
    EXPECT_FALSE(with->MergeFontPrograms(without, 0));
    EXPECT_FALSE(with->MergeFontPrograms(with, 0));
    EXPECT_FALSE(with->Write(Testing::Memory("").Get(), true, false));
}

}  // namespace
}  // namespace PDF
