#include "zidive/font/pdffontdescriptor.h"

#include <gtest/gtest.h>

#include "font_support.h"

namespace PDF {
namespace {

using Testing::CFontDocument;
using Testing::Dict;
using Testing::Name;
using Testing::Number;

CObjectPtr SimpleFont(const CObjectPtr& descriptor, const char* encoding = nullptr) {
    CObjectPtr font =
        Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("F")}, {"FontDescriptor", descriptor}});
    if (encoding != nullptr) font->AddEntry("Encoding", Name(encoding));
    return font;
}

TEST(FontDescriptor, TheFontFileOfADescriptor) {
    CFontDocument fixture({
        {3, "<</Flags 4 /FontFile 10 0 R /FontFile2 11 0 R>>"},
        {4, "<</FontFile2 <</Length 0>> >>"},
        {5, "<</FontFile3 <</Subtype /Type1C>> /FontFile <</Length 0>> >>"},
        {10, "stream:x"},
        {11, "stream:y"},
    });
    CFontDescriptor* both = fixture.Font(SimpleFont(fixture.Object(3)))->GetFontDescriptor();
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->GetFontFileType(), 1);
    CFontFile* fontFile = both->GetFontFile(nullptr);
    ASSERT_NE(fontFile, nullptr);
    EXPECT_EQ((*fontFile)->GetObjNumber(), 10);
    EXPECT_EQ(both->GetFontProgram(nullptr), nullptr);  // no kind of program is read yet
    EXPECT_EQ(both->GetFlags(), 4);

    EXPECT_EQ(fixture.Font(SimpleFont(fixture.Object(4)))->GetFontFile(), nullptr);
    CFontFile* direct = fixture.Font(SimpleFont(fixture.Object(5)))->GetFontFile();
    ASSERT_NE(direct, nullptr);
    EXPECT_TRUE((*direct)->GetEntry("Subtype")->NameIs("Type1C"));
}

TEST(FontDescriptor, SharingByKindAndEncoding) {
    CFontDocument fixture({{3, "<</Flags 32 /FontFile 10 0 R>>"}, {10, "stream:x"}});
    const CObjectPtr descriptor = fixture.Object(3);
    CFont* winAnsi = fixture.Font(SimpleFont(descriptor, "WinAnsiEncoding"));
    CFont* macRoman = fixture.Font(SimpleFont(descriptor, "MacRomanEncoding"));
    CFont* alsoWinAnsi = fixture.Font(Dict({{"Subtype", Name("Type1")},
                                            {"BaseFont", Name("G")},
                                            {"FontDescriptor", descriptor},
                                            {"Encoding", Name("WinAnsiEncoding")}}));
    EXPECT_NE(winAnsi->GetFontDescriptor(), macRoman->GetFontDescriptor());
    EXPECT_EQ(winAnsi->GetFontDescriptor(), alsoWinAnsi->GetFontDescriptor());
    EXPECT_NE(winAnsi->GetFontFile(), macRoman->GetFontFile());
    EXPECT_EQ(winAnsi->GetFontFile(), alsoWinAnsi->GetFontFile());
    EXPECT_EQ(CFontDescriptor::Create(&fixture.document, nullptr, descriptor),
              CFontDescriptor::Create(&fixture.document, nullptr, descriptor));
}

// Font files without number are told apart by their content, so that fonts
// of one kind and encoding do not take each other's program.
TEST(FontDescriptor, DirectFontFilesByContent) {
    CFontDocument fixture;
    const auto font = [&](const char* subtype, const char* fontName) {
        return fixture.Font(SimpleFont(
            Dict({{"FontName", Name(fontName)}, {"FontFile3", Dict({{"Subtype", Name(subtype)}})}})));
    };
    CFontFile* first = font("Type1C", "A")->GetFontFile();
    EXPECT_NE(font("OpenType", "B")->GetFontFile(), first);
    EXPECT_EQ(font("Type1C", "C")->GetFontFile(), first);
}

TEST(FontDescriptor, GettersOfMissingEntries) {
    CFontDocument fixture;
    CFontDescriptor empty(&fixture.document, CObjectPtr());
    CRect box(1, 2, 3, 4);
    empty.GetFontBBox(box);
    EXPECT_EQ(empty.GetFlags(), 0);
    EXPECT_EQ(empty.GetAscent(), 0);
    EXPECT_EQ(empty.GetMissingWidth(), 0);
    EXPECT_EQ(empty.GetCharSet().GetLength(), 0);
    EXPECT_EQ(empty.GetFontFileType(), 0);
    EXPECT_EQ(empty.GetFontFile(nullptr), nullptr);

    CFontDescriptor full(
        &fixture.document,
        Dict({{"Ascent", Number(718)}, {"ItalicAngle", Number(-12.5)}, {"StemV", Number(88)}}));
    EXPECT_EQ(full.GetAscent(), 718);
    EXPECT_EQ(full.GetItalicAngle(), -12.5);
    EXPECT_EQ(full.GetStemV(), 88);
}

}  // namespace
}  // namespace PDF
