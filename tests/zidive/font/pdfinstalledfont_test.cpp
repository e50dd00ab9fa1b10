/*
 * Builds small fonts, collections and PDF font dictionaries in memory and checks how installed
 * fonts are read, classified, found by name and scored. A TSfntSpec describes a font, MakeFont or
 * MakeCollection turns it into bytes, and Buffered wraps these in a stream for CInstalledFont or
 * CTrueTypeCollection. CFontCharacteristics joins the two sides: a font file yields one through
 * GetCharacteristics, a PDF font fills one through GetFromFont, and GetPenalty measures an
 * installed font against a wanted one. Where a message is expected, the log capture is created
 * before the call that writes it.
 */
#include "zidive/font/pdfinstalledfont.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "font/font_support.h"
#include "font/installed_font_support.h"
#include "hang_bound.h"
#include "pdffile_double.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"

namespace PDF {
namespace {

using Testing::CLogCapture;
using Testing::MakeCollection;
using Testing::MakeFont;
using Testing::TSfntSpec;

// Each call makes a new stream over the bytes, so a test can read the same font several times from
// its start.
ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> Buffered(const std::string& bytes) {
    return new ZAZ::CBufferedInputStream(Testing::Memory(bytes), true, 8192);
}

// Keeps the low byte of each unit, which is enough for the ASCII names used here. A null pointer
// gives an empty string.
std::string Narrow(const unsigned short* text) {
    std::string result;
    for (; text != nullptr && *text != 0; ++text) result += static_cast<char>(*text);
    return result;
}

// The pointer borrows from the string. Called with a literal, the string is a temporary that lives
// until the end of the full expression, so the result may be passed on directly but not stored.
const unsigned short* Units(const std::u16string& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

TEST(InstalledFontTest, ClassifiesTheFontFromItsTables) {
    struct Case {
        const char* what;
        std::function<void(TSfntSpec&)> change;
        std::function<void(const CFontCharacteristics&)> check;
    };
    const Case cases[] = {
        {"metrics truncate toward zero",
         [](TSfntSpec& s) {
             s.unitsPerEm = 2048;
             s.typoAscender = 1854;
             s.typoDescender = -434;
             s.avgWidth = 1100;
         },
         [](const CFontCharacteristics& c) {
             // Values are scaled to 1000 units per em: 1854 * 1000 / 2048 = 905.3 gives 905 and
             // 1100 gives 537. The descender shows the direction of rounding, as -434 gives -211.9
             // and becomes -211, where rounding down would give -212.
             EXPECT_EQ(c.m_ascent, 905);
             EXPECT_EQ(c.m_descent, -211);
             EXPECT_EQ(c.m_avgWidth, 537);
         }},
        {"a 78-byte OS/2 has metrics but no code pages or heights", [](TSfntSpec& s) { s.os2Length = 78; },
         [](const CFontCharacteristics& c) {
             // In the OS/2 layout the code-page words start at byte 78 and the two heights follow
             // them, so a table of this length ends just before all of them. The ascender lies
             // earlier and is still read.
             EXPECT_EQ(c.m_codePages, 0u);
             EXPECT_EQ(c.m_xHeight, 0);
             EXPECT_EQ(c.m_capHeight, 0);
             EXPECT_EQ(c.m_ascent, 800);
         }},
        {"both code-page words",
         [](TSfntSpec& s) {
             s.codePages1 = 0x20001;
             s.codePages2 = 0x80000000;
         },
         [](const CFontCharacteristics& c) {
             // The second word forms the upper half: 0x80000000 there becomes bit 63, while
             // 0x20001 supplies bits 17 and 0.
             EXPECT_EQ(c.m_codePages, 0x8000000000020001u);
             EXPECT_EQ(c.m_xHeight, 500);
             EXPECT_EQ(c.m_capHeight, 700);
         }},
        {"sans serif subclass 5", [](TSfntSpec& s) { s.familyClass = 0x0805; },
         [](const CFontCharacteristics& c) {
             // The high byte of familyClass is the class and the low byte the subclass, so 0x0805
             // is class 8, subclass 5. The next case has the same class with subclass 0 and counts
             // as unclassified.
             EXPECT_FALSE(c.m_serif);
             EXPECT_FALSE(c.m_unclassified);
         }},
        {"sans serif without subclass", [](TSfntSpec& s) { s.familyClass = 0x0800; },
         [](const CFontCharacteristics& c) { EXPECT_TRUE(c.m_unclassified); }},
        {"old-style serif", [](TSfntSpec& s) { s.familyClass = 0x0101; },
         [](const CFontCharacteristics& c) {
             EXPECT_TRUE(c.m_serif);
             EXPECT_TRUE(c.m_oldStyle);
         }},
        {"clarendon subclass 2 is script", [](TSfntSpec& s) { s.familyClass = 0x0302; },
         [](const CFontCharacteristics& c) { EXPECT_TRUE(c.m_serif && c.m_script); }},
        {"freeform serif is unclassified", [](TSfntSpec& s) { s.familyClass = 0x0701; },
         [](const CFontCharacteristics& c) { EXPECT_TRUE(c.m_serif && c.m_unclassified); }},
        {"symbolic", [](TSfntSpec& s) { s.familyClass = 0x0C01; },
         [](const CFontCharacteristics& c) { EXPECT_TRUE(c.m_symbolic); }},
        {"class 9 is unclassified", [](TSfntSpec& s) { s.familyClass = 0x0901; },
         [](const CFontCharacteristics& c) { EXPECT_TRUE(c.m_unclassified); }},
        {"weight 600 is bold", [](TSfntSpec& s) { s.weight = 600; },
         [](const CFontCharacteristics& c) { EXPECT_TRUE(c.m_bold); }},
        {"weight 599 is not", [](TSfntSpec& s) { s.weight = 599; },
         [](const CFontCharacteristics& c) {
             // The bold flag starts at exactly 600; the weight itself is kept as read and not
             // rounded to a hundred.
             EXPECT_FALSE(c.m_bold);
             EXPECT_EQ(c.m_weight, 599);
         }},
        {"italic from head", [](TSfntSpec& s) { s.macStyle = 2; },
         [](const CFontCharacteristics& c) {
             EXPECT_TRUE(c.m_italic);
             // The style bit sets the flag but no angle, unlike a wanted font whose name says
             // italic, which gets -15 in WantedFromPdfFonts.
             EXPECT_EQ(c.m_italicAngle, 0);
         }},
        {"italic from OS/2", [](TSfntSpec& s) { s.fsSelection = 1; },
         [](const CFontCharacteristics& c) { EXPECT_TRUE(c.m_italic); }},
        {"fixed pitch from post", [](TSfntSpec& s) { s.fixedPitch = 1; },
         [](const CFontCharacteristics& c) { EXPECT_TRUE(c.m_fixedPitch); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A new spec for each case, so that one case's changes do not reach the next.
        TSfntSpec spec;
        test.change(spec);
        // The cast selects the constructor that takes a name; another takes the offset of a font
        // in a collection. Null asks for no particular name.
        const CInstalledFont font(Buffered(MakeFont(spec)), static_cast<const unsigned short*>(nullptr));
        ASSERT_TRUE(font.IsUsable());
        test.check(font.GetCharacteristics());
    }
}

TEST(InstalledFontTest, ReadsNamesWithoutSpacesAndKeepsTheSource) {
    TSfntSpec spec;
    spec.family = u"Test Serif";
    spec.style = u"Bold";
    spec.fullName = u"Test Serif Bold";
    spec.postScriptName = u"TestSerif-Bold";
    // Held in memory: the program is the whole stream.
    const std::string bytes = MakeFont(spec);
    const CInstalledFont font(Buffered(bytes), static_cast<const unsigned short*>(nullptr));
    // Family and style keep their spaces; the main name is the PostScript name.
    EXPECT_EQ(Narrow(font.m_family), "Test Serif");
    EXPECT_EQ(Narrow(font.m_style), "Bold");
    EXPECT_EQ(Narrow(font.m_name), "TestSerif-Bold");
    std::vector<std::string> further;
    for (const unsigned short* name : font.m_aFurtherNames) further.push_back(Narrow(name));
    // The further names are spaceless: the full name "Test Serif Bold" gives "TestSerifBold", and
    // family and style joined by a comma give "TestSerif,Bold". Only their presence is checked,
    // not their order.
    EXPECT_NE(std::find(further.begin(), further.end(), "TestSerifBold"), further.end());
    EXPECT_NE(std::find(further.begin(), further.end(), "TestSerif,Bold"), further.end());
    EXPECT_TRUE(font.m_path.empty());
    EXPECT_EQ(std::string(font.m_program.begin(), font.m_program.end()), bytes);
    EXPECT_FALSE(font.m_bSynthesized);
}

// Type 1 fonts are named by their FontName through the program factory; they
// have no family, style or further names and keep the default
// characteristics.
TEST(InstalledFontTest, Type1FontsTakeTheirFontName) {
    const CFontCharacteristics defaults;
    // Both forms must give the same name, and the program is kept byte for byte in the form it was
    // read.
    for (const bool pfb : {true, false}) {
        const std::string bytes = Testing::MakeType1Font("Test-Type1Bold", pfb);
        const CInstalledFont font(Buffered(bytes), static_cast<const unsigned short*>(nullptr));
        EXPECT_EQ(Narrow(font.m_name), "Test-Type1Bold");
        EXPECT_TRUE(font.m_family.empty() && font.m_style.empty());
        EXPECT_EQ(font.m_aFurtherNames.size(), 0);
        EXPECT_EQ(std::memcmp(&font.GetCharacteristics(), &defaults, sizeof defaults), 0);
        EXPECT_EQ(std::string(font.m_program.begin(), font.m_program.end()), bytes);
    }
}

TEST(InstalledFontTest, DamagedFilesGiveUnusableFontsWithTheirMessage) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    TSfntSpec noPost;
    noPost.without = {"post"};
    TSfntSpec noUnits;
    noUnits.unitsPerEm = 0;
    // An sfnt header takes 12 bytes, and a table record holds tag, checksum, offset and length of
    // four bytes each. The length of the first record is therefore at 12 + 12 = 24, where the
    // value below is written.
    std::string pastEnd = MakeFont(TSfntSpec());
    // The first record (OS/2) claims 2 GB.
    Testing::detail::PutAt32(pastEnd, 12 + 12, 0x7FFFFFFF);
    // The truncated font keeps 40 bytes: the header, one record of 16 bytes and 12 bytes of the
    // second. An empty message means that the case makes no claim about the log.
    const Case cases[] = {
        {"missing table", MakeFont(noPost), "is missing required tables."},
        {"table past the end", pastEnd, "is missing required tables."},
        {"no units per em", MakeFont(noUnits), "has invalid head table."},
        {"truncated", MakeFont(TSfntSpec()).substr(0, 40), "is missing required tables."},
        {"empty", std::string(), ""},
        {"not a font", std::string("%!PS-AdobeFont-1.0 nothing else"), ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Has to exist before the font, whose constructor writes the message. One capture per case
        // keeps the count of 1 to that case.
        CLogCapture log;
        const CInstalledFont font(Buffered(test.bytes), static_cast<const unsigned short*>(nullptr));
        EXPECT_FALSE(font.IsUsable());
        EXPECT_TRUE(font.m_name.empty());
        if (*test.message != 0) EXPECT_EQ(log.Count(test.message), 1);
    }
}

// The names differ in little more than punctuation. Both fonts share the family Arial, and
// "Arial-Bold" and "ArialBold" differ by the hyphen alone, so a lookup that dropped hyphens as
// well as spaces could not tell them apart.
std::vector<TSfntSpec> TwoFonts() {
    TSfntSpec first, second;
    first.postScriptName = u"Arial-Bold";
    first.family = u"Arial";
    first.style = u"Bold";
    first.fullName = u"Arial Dash";
    second.postScriptName = u"ArialBold";
    second.family = u"Arial";
    second.style = u"Black";
    second.fullName = u"Arial Joined";
    second.weight = 900;
    return {first, second};
}

TEST(TrueTypeCollectionTest, ListsItsFontsAndFindsThemIgnoringSpacesOnly) {
    const std::string bytes = MakeCollection(TwoFonts());
    const auto stream = Buffered(bytes);
    // CanRead works on the same stream the collection is then read from, so it must leave the
    // stream fit for that.
    EXPECT_TRUE(CTrueTypeCollection::CanRead(stream.Get()));
    const CTrueTypeCollection collection(stream.Get());
    ASSERT_EQ(collection.GetEntries().size(), 2u);
    EXPECT_EQ(collection.GetEntries()[1].index, 1u);
    // The results are compared by address: GetEntry returns a pointer into the collection's own
    // list. Without a name it gives the first entry.
    EXPECT_EQ(collection.GetEntry(nullptr), &collection.GetEntries()[0]);
    // Without its space the name is "ArialBold", the second font's PostScript name. The first
    // font, whose family and style are Arial and Bold, must not be taken for it.
    EXPECT_EQ(collection.GetEntry(Units(u"Arial Bold")), &collection.GetEntries()[1]);
    EXPECT_EQ(collection.GetEntry(Units(u"Arial Joined")), &collection.GetEntries()[1]);
    EXPECT_EQ(collection.GetEntry(Units(u"Arial-Bold")), &collection.GetEntries()[0]);
    CLogCapture log;
    // A family name alone does not identify an entry; the lookup gives null and logs once rather
    // than picking one of the two.
    EXPECT_EQ(collection.GetEntry(Units(u"Arial")), nullptr);
    EXPECT_EQ(log.Count("Font Arial not found in collection."), 1);
    EXPECT_FALSE(CTrueTypeCollection::CanRead(Buffered(MakeFont(TSfntSpec())).Get()));
}

TEST(TrueTypeCollectionTest, InstalledFontChoosesByNameElseTheFirst) {
    const std::string bytes = MakeCollection(TwoFonts());
    const struct {
        const char16_t* name;
        const char* expected;
    } cases[] = {{u"ArialBold", "ArialBold"}, {u"Arial Dash", "Arial-Bold"}, {u"Nothing", "Arial-Bold"}};
    // "Nothing" matches no font, yet the constructor falls back to the first one where GetEntry
    // would return null.
    for (const auto& test : cases) {
        const CInstalledFont font(Buffered(bytes), reinterpret_cast<const unsigned short*>(test.name));
        EXPECT_EQ(Narrow(font.m_name), test.expected);
    }
    const CTrueTypeCollection collection(Buffered(bytes).Get());
    // The offset from the entry opens that font directly, without a lookup by name. Weight 900 is
    // set on the second font alone, which proves the right one was read.
    const CInstalledFont second(Buffered(bytes), collection.GetEntries()[1].offset);
    EXPECT_EQ(second.GetCharacteristics().m_weight, 900);
}

// Counts asserted: the collection's entries, one for a font named 50,000
// times; the time is a hang bound only.
TEST(TrueTypeCollectionTest, HostileHeadersEndAtOnce) {
    // The font count of a collection stands at byte 8, after the tag and the version; the offsets
    // follow from byte 12.
    std::string huge = MakeCollection(TwoFonts());
    Testing::detail::PutAt32(huge, 8, 0x7FFFFFFF);
    std::string empty = MakeCollection({});
    // Every offset points at the same font: its name table is read once.
    std::string repeated = "ttcf";
    const std::string font = MakeFont(TSfntSpec());
    const std::uint32_t count = 50000;
    Testing::detail::Put32(repeated, 0x00010000);
    Testing::detail::Put32(repeated, count);
    // The font comes after the header and all the offsets, at 12 + 4 * 50000 = 200012. Table
    // offsets in a collection count from the start of the file, so Sfnt is given this position
    // too.
    const std::uint32_t fontOffset = 12 + 4 * count;
    for (std::uint32_t i = 0; i < count; ++i) Testing::detail::Put32(repeated, fontOffset);
    repeated += Testing::detail::Sfnt(TSfntSpec(), fontOffset);
    const struct {
        const char* what;
        const std::string& bytes;
        std::size_t entries;
    } cases[] = {{"2^31 fonts", huge, 0}, {"no fonts", empty, 0}, {"one font 50,000 times", repeated, 1}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // Started before both reads, so the bound covers listing the collection and opening a font
        // from it by name.
        const auto start = std::chrono::steady_clock::now();
        const CTrueTypeCollection collection(Buffered(test.bytes).Get());
        EXPECT_EQ(collection.GetEntries().size(), test.entries);
        const CInstalledFont named(Buffered(test.bytes), Units(u"Missing"));
        // The name matches nothing, so a collection with an entry falls back to its first font,
        // and one without entries leaves the font unusable.
        EXPECT_EQ(named.IsUsable(), test.entries != 0);
        EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
    }
}

TEST(InstalledFontTest, PenaltyAddsEachDifference) {
    TSfntSpec spec;
    spec.familyClass = 0x0805;
    spec.weight = 400;
    spec.avgWidth = 500;
    const CInstalledFont font(Buffered(MakeFont(spec)), static_cast<const unsigned short*>(nullptr));
    struct Case {
        const char* what;
        std::function<void(CFontCharacteristics&)> change;
        double penalty;
    };
    // The font: sans serif, weight 400, width 500, ascent 800, descent -200,
    // x-height 500, cap height 700, code page bit 0.
    const auto same = [](CFontCharacteristics& c) {
        // Brings the wanted metrics level with the font's, so that a case calling this first and
        // then changing something measures that change alone. The weight stays at its default of
        // 400, which the font has too.
        c.m_ascent = 800;
        c.m_descent = -200;
        c.m_xHeight = 500;
        c.m_capHeight = 700;
        c.m_avgWidth = 500;
    };
    // The weight costs 30 for each unit of difference: 700 against 400 gives 300 * 30 = 9000. A
    // wanted code page costs 65000 if the font lacks it, as bit 1 does here, and nothing if the
    // font has it, as with bit 0.
    const Case cases[] = {
        {"equal", same, 0},
        {"code page missing", [&](CFontCharacteristics& c) { same(c), c.m_codePages = 2; }, 65000},
        {"code page present", [&](CFontCharacteristics& c) { same(c), c.m_codePages = 1; }, 0},
        {"serif and script wanted", [&](CFontCharacteristics& c) { same(c), c.m_serif = c.m_script = true; },
         18000},
        {"fixed pitch wanted", [&](CFontCharacteristics& c) { same(c), c.m_fixedPitch = true; }, 15000},
        {"italic wanted", [&](CFontCharacteristics& c) { same(c), c.m_italic = true; }, 350},
        {"weight 700", [&](CFontCharacteristics& c) { same(c), c.m_weight = 700; }, 9000},
        {"width and metrics off",
         [](CFontCharacteristics& c) {
             // This case does not call same, so the descent and the heights stay at their defaults
             // and count in the total as well.
             c.m_avgWidth = 600;
             c.m_ascent = 900;
         },
         20},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CFontCharacteristics wanted;
        test.change(wanted);
        EXPECT_DOUBLE_EQ(font.GetPenalty(&wanted), test.penalty);
    }
    TSfntSpec symbol;
    symbol.familyClass = 0x0C01;
    const CInstalledFont symbolic(Buffered(MakeFont(symbol)), static_cast<const unsigned short*>(nullptr));
    CFontCharacteristics wanted;
    same(wanted);
    // The metrics are equal, so the whole penalty comes from the font being symbolic when no
    // symbolic font was wanted.
    EXPECT_DOUBLE_EQ(symbolic.GetPenalty(&wanted), 65000);
}

TEST(FontCharacteristicsTest, WantedFromPdfFonts) {
    struct Case {
        std::string dictionary;
        std::function<void(const CFontCharacteristics&)> check;
    };
    // Left open on purpose: a case appends further keys and then ">>>>", which closes the
    // descriptor and the font around it.
    const std::string descriptor =
        "/FontDescriptor <</Type/FontDescriptor/FontName/F/Flags 32/FontBBox[0 0 1 1]/ItalicAngle 0"
        "/Ascent 700/Descent -300/CapHeight 650/StemV 80";
    const Case cases[] = {
        {"<</Type/Font/Subtype/TrueType/BaseFont/ABCDEF+Arial-BoldItalicMT>>",
         [](const CFontCharacteristics& c) {
             // There is no descriptor, so all of this comes from the name, in which neither the
             // subset prefix "ABCDEF+" nor the ending "MT" may hide the style.
             EXPECT_FALSE(c.m_serif);
             EXPECT_TRUE(c.m_italic);
             EXPECT_EQ(c.m_italicAngle, -15);
             EXPECT_EQ(c.m_weight, 700);
             EXPECT_TRUE(c.m_bold);
             EXPECT_EQ(c.m_codePages, 1u);
         }},
        {"<</Type/Font/Subtype/TrueType/BaseFont/Frutiger-SemiBold>>",
         [](const CFontCharacteristics& c) {
             EXPECT_EQ(c.m_weight, 600);
             EXPECT_TRUE(c.m_bold);
         }},
        {"<</Type/Font/Subtype/TrueType/BaseFont/Frutiger-SemiBold" + descriptor + "/FontWeight 650>>>>",
         [](const CFontCharacteristics& c) {
             // Neither the 600 the name alone gives nor the 650 of the descriptor: the two
             // together yield 700. In the same way ExtraLight, 300 by name, becomes 200 with a
             // FontWeight of 250.
             EXPECT_EQ(c.m_weight, 700);
             EXPECT_EQ(c.m_ascent, 700);
             EXPECT_EQ(c.m_capHeight, 650);
         }},
        {"<</Type/Font/Subtype/TrueType/BaseFont/Univers-ExtraLight>>",
         [](const CFontCharacteristics& c) {
             EXPECT_EQ(c.m_weight, 300);
             EXPECT_FALSE(c.m_bold);
         }},
        {"<</Type/Font/Subtype/TrueType/BaseFont/Univers-ExtraLight" + descriptor + "/FontWeight 250>>>>",
         [](const CFontCharacteristics& c) { EXPECT_EQ(c.m_weight, 200); }},
        {"<</Type/Font/Subtype/TrueType/BaseFont/Nowidths/Encoding/WinAnsiEncoding/FirstChar 32/LastChar 32"
         "/Widths[0]>>",
         [](const CFontCharacteristics& c) {
             EXPECT_TRUE(c.m_fixedPitch);
             // A width of 0 does not count, which leaves the default average of 600.
             EXPECT_EQ(c.m_avgWidth, 600);
         }},
        {"<</Type/Font/Subtype/TrueType/BaseFont/Onlyspace/Encoding/WinAnsiEncoding/FirstChar 32/LastChar 32"
         "/Widths[278]>>",
         [](const CFontCharacteristics& c) {
             EXPECT_TRUE(c.m_fixedPitch);
             // With the space as the only width, that width is the average, and a single width
             // counts as fixed pitch.
             EXPECT_EQ(c.m_avgWidth, 278);
         }},
        {"<</Type/Font/Subtype/TrueType/BaseFont/Letters/Encoding/WinAnsiEncoding/FirstChar 97/LastChar 98"
         "/Widths[500 300]>>",
         [](const CFontCharacteristics& c) {
             EXPECT_FALSE(c.m_fixedPitch);
             // Letters are weighted, 64 for a and 14 for b: (32000 + 4200) / 78 is about 464.1,
             // where a plain mean would give 400.
             EXPECT_DOUBLE_EQ(c.m_avgWidth, (500.0 * 64 + 300.0 * 14) / 78);
         }},
        {"<</Type/Font/Subtype/Type1/BaseFont/CourierStd-Oblique>>",
         [](const CFontCharacteristics& c) {
             // The dictionary has neither widths nor a descriptor, so both properties follow from
             // the name.
             EXPECT_TRUE(c.m_fixedPitch);
             EXPECT_TRUE(c.m_italic);
         }},
        {"<</Type/Font/Subtype/Type0/BaseFont/KozMin/Encoding/UniJIS-UCS2-H/DescendantFonts[<</Type/Font"
         "/Subtype/CIDFontType0/BaseFont/KozMin/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)"
         "/Supplement 4>>>>]>>",
         [](const CFontCharacteristics& c) {
             // Bit 0 is Latin 1 and bit 17 Japanese, numbered as in the OS/2 table so that they
             // can be matched against an installed font's code pages.
             EXPECT_EQ(c.m_codePages, 1u | 1u << 17);
             EXPECT_EQ(c.m_avgWidth, 400);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.dictionary);
        Testing::CFontDocument document({{3, test.dictionary}});
        CFont* font = document.Font(3);
        ASSERT_NE(font, nullptr);
        CFontCharacteristics wanted;
        wanted.GetFromFont(font);
        test.check(wanted);
    }
    CFontCharacteristics untouched;
    // A null font is allowed and changes nothing. The values checked are the defaults that the
    // penalty cases above build on.
    untouched.GetFromFont(nullptr);
    EXPECT_EQ(untouched.m_avgWidth, 600);
    EXPECT_EQ(untouched.m_weight, 400);
}

}  // namespace
}  // namespace PDF
