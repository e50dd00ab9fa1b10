#include "zidive/font/pdfsimplefont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_support.h"
#include "zidive/font/pdffontdescriptor.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::CFontDocument;
using Testing::Dict;
using Testing::Name;
using Testing::Number;

CObjectPtr Widths(std::initializer_list<double> widths) {
    CObjectPtr array = new CArrayObject();
    for (double width : widths) array->Add(Number(width));
    return array;
}

TEST(SimpleFont, Widths) {
    CFontDocument fixture;
    struct Case {
        const char* name;
        CObjectPtr dictionary;
        std::vector<std::pair<int, double>> widths;
    };
    const Case cases[] = {
        {"Widths with FirstChar, LastChar and MissingWidth",
         Dict({{"Subtype", Name("Type1")},
               {"BaseFont", Name("MyFont")},
               {"FirstChar", Number(65)},
               {"LastChar", Number(70)},
               {"Widths", Widths({500, 600})},
               {"FontDescriptor", Dict({{"MissingWidth", Number(250)}})}}),
         {{65, 500}, {66, 600}, {67, 250}, {70, 250}, {71, 250}, {0, 250}}},
        {"Helvetica by its metrics",
         Dict({{"Subtype", Name("Type1")},
               {"BaseFont", Name("Helvetica")},
               {"Encoding", Name("WinAnsiEncoding")}}),
         {{65, 667}, {32, 278}, {20, 278}, {0x95, 350}}},
        {"a synonym of Helvetica-Bold",
         Dict({{"Subtype", Name("TrueType")}, {"BaseFont", Name("Arial,Bold")}}),
         {{65, 722}}},
        {"a Widths array wins over the metrics",
         Dict({{"Subtype", Name("TrueType")}, {"BaseFont", Name("Arial,Bold")}, {"Widths", Widths({100})}}),
         {{0, 100}, {65, 0}}},
        {"the nearest standard font by glyph name",
         Dict({{"Subtype", Name("Type1")},
               {"BaseFont", Name("Garamond")},
               {"Encoding", Name("WinAnsiEncoding")},
               {"FontDescriptor", Dict({{"Flags", Number(2)}})}}),
         {{65, 722}, {20, 0}, {300, 0}}},
        {"Encoding nullptr as none: the font's own StandardEncoding",
         Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")}, {"Encoding", Name("nullptr")}}),
         {{0x27, 222}, {0x60, 222}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFont* font = fixture.Font(c.dictionary);
        ASSERT_NE(font, nullptr);
        for (const auto& [code, width] : c.widths) EXPECT_EQ(font->GetW0(code), width) << code;
    }
}

TEST(SimpleFont, EncodingsAndToUnicodeMaps) {
    CFontDocument fixture({{3, "stream:1 beginbfchar <41> <0058> endbfchar"}});
    CFont* unknownName = fixture.Font(
        Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("F")}, {"Encoding", Name("Nothing")}}));
    EXPECT_STREQ(unknownName->GetEncoding()->GetName(), "StandardEncoding");

    CFont* plain = fixture.Font(Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")}}));
    EXPECT_EQ(plain->GetToUnicode(), static_cast<IToUnicode*>(plain->GetEncoding()));
    CToUnicode* created = plain->CreateToUnicode();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(plain->GetToUnicode(), static_cast<IToUnicode*>(created));

    CFont* mapped = fixture.Font(Dict(
        {{"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")}, {"ToUnicode", fixture.Object(3)}}));
    unsigned short unit = 0;
    EXPECT_EQ(mapped->GetToUnicode()->GetUnicodes(0x41, &unit, 1), 1u);
    EXPECT_EQ(unit, u'X');
    EXPECT_EQ(mapped->CreateToUnicode(), mapped->GetToUnicode());
}

TEST(SimpleFont, SpaceWidths) {
    CFontDocument fixture;
    // An encoding without the glyph "space".
    const auto noSpace = [] { return Dict({{"Differences", Array({Number(32), Name("a")})}}); };
    struct Case {
        const char* name;
        CObjectPtr dictionary;
        double spaceWidth;
        double legacySpaceWidth;
    };
    const Case cases[] = {
        {"the average of Widths, or code 32",
         Dict({{"Subtype", Name("Type1")},
               {"FirstChar", Number(31)},
               {"Widths", Widths({0, 500, 700})},
               {"Encoding", noSpace()}}),
         600, 500},
        {"a fixed-pitch font",
         Dict({{"Subtype", Name("Type1")},
               {"FontDescriptor", Dict({{"Flags", Number(1)}})},
               {"Encoding", noSpace()},
               {"Widths", Widths({})}}),
         600, 600},
        {"a proportional font",
         Dict({{"Subtype", Name("Type1")}, {"Encoding", noSpace()}, {"Widths", Widths({})}}), 278, 278},
        {"the glyph space", Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")}}), 278, 278},
        {"MissingWidth",
         Dict({{"Subtype", Name("Type1")},
               {"FontDescriptor", Dict({{"MissingWidth", Number(333)}})},
               {"Encoding", noSpace()},
               {"Widths", Widths({})}}),
         333, 333},
        {"a Type 3 glyph space of a hundredth",
         Dict(
             {{"Subtype", Name("Type3")},
              {"FontMatrix", Array({Number(0.01), Number(0), Number(0), Number(0.01), Number(0), Number(0)})},
              {"Encoding", noSpace()},
              {"Widths", Widths({})}}),
         27.8, 27.8},
        {"a Type 3 font matrix of a = 0",
         Dict({{"Subtype", Name("Type3")},
               {"FontMatrix", Array({Number(0), Number(0), Number(0), Number(0.01), Number(0), Number(0)})},
               {"Encoding", noSpace()},
               {"Widths", Widths({})}}),
         278, 278},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFont* font = fixture.Font(c.dictionary);
        ASSERT_NE(font, nullptr);
        EXPECT_DOUBLE_EQ(font->GetSpaceWidth(), c.spaceWidth);
        EXPECT_DOUBLE_EQ(font->GetLegacySpaceWidth(), c.legacySpaceWidth);
    }
}

}  // namespace
}  // namespace PDF
