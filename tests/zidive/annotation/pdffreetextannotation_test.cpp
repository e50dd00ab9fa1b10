// The free-text annotation model: the two forms of the DA, alignment,
// rectangle differences, rotation and rich text, loaded and stored.
#include "zidive/annotation/pdffreetextannotation.h"

#include <gtest/gtest.h>

#include <string>

#include "annotation_support.h"
#include "drawing_support.h"
#include "object/pdfvalueaccess.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffonttables.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Text;

// Gives a dash for a missing entry, the text of a string, the numbers of an array separated by
// spaces, and otherwise an integer. Array numbers are rounded, so [1 2 3 4] reads "1 2 3 4" and a
// difference below one half can go unnoticed.
std::string Entries(const CObjectPtr& dictionary, const char* key) {
    const CObjectPtr value = Entry(dictionary, key);
    if (value == nullptr) return "-";
    if (value->IsString()) return Text(value->GetStringValue());
    std::string text;
    if (value->IsArray())
        for (int i = 0; i < value->GetSize(); ++i)
            text += (i > 0 ? " " : "") + std::to_string(std::lround(value->GetAt(i)->GetRealValue()));
    else
        text = std::to_string(value->GetIntegerValue());
    return text;
}

// Stores into the annotation's own document and returns the resulting dictionary for Entries to
// read.
CObjectPtr Stored(CAnnotation& annotation) {
    return CObjectPtr(annotation.Store(annotation.GetDocument()));
}

std::string FreeText(const std::string& entries) {
    return "<</Type /Annot /Subtype /FreeText /Rect [10 10 110 60] " + entries + ">>";
}

// The tests pick these by position, and the table in LoadsItsEntries runs parallel to them, so new
// entries belong at the end. The first DA has the font before the colour, the second the colour
// before the font, the third a CMYK colour with size 0 and rich text, and the last has no entries
// of its own.
const char* const kFiles[] = {
    "/DA (/TiRo 10 Tf 0 0 1 rg) /Q 7 /RD [1 2 3 4] /Rotate 450",
    "/DA (0.5 g /Cour 8 Tf) /Q -3 /Rotate 45",
    "/DA (0 0 0 1 k /HeBo 0 Tf) /RC (<body><p>Hi</p></body>) /DS (font-size:9pt)",
    "",
};

// The first body becomes object 4, so the four annotations are referred to as 4 0 R to 7 0 R in
// the order of kFiles.
std::string File() {
    std::string annots = "[";
    std::vector<Testing::TFileObject> objects;
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
        annots += std::to_string(4 + i) + " 0 R ";
        objects.push_back(Body(FreeText(kFiles[i])));
    }
    return Testing::AnnotatedFile(annots + "]", objects);
}

TEST(FreeTextAnnotation, LoadsItsEntries) {
    CAnnotatedDocument file(File());
    ASSERT_TRUE(file.opened);
    // Values out of range are brought into it on loading: Q 7 becomes 2 and Q -3 becomes 0, Rotate
    // 450 becomes 90 and Rotate 45 becomes 0. The component count follows the colour operator: rg
    // gives 3, g gives 1 and k gives 4. Without a DA the size is 12, the colour has one component
    // and there is no font.
    const struct {
        const char* font;
        double size;
        int components;
        int quadding;
        std::string rd;
        int rotate;
        const char* rc;
    } cases[] = {
        {"TiRo", 10, 3, 2, "1 2 3 4", 90, ""},
        {"Cour", 8, 1, 0, "0 0 0 0", 0, ""},
        {"HeBo", 0, 4, 0, "0 0 0 0", 0, "<body><p>Hi</p></body>"},
        {"", 12, 1, 0, "0 0 0 0", 0, ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(kFiles[i]);
        auto* annotation = dynamic_cast<CFreeTextAnnotation*>(file.Annot(static_cast<int>(i)));
        ASSERT_NE(annotation, nullptr);
        EXPECT_EQ(annotation->GetType(), CAnnotation::eFreeText);
        // Correcting Q or Rotate while loading does not count as a change; a file that is only
        // read must not look modified.
        EXPECT_FALSE(annotation->IsModified());
        EXPECT_EQ(annotation->GetQuadding(), cases[i].quadding);
        EXPECT_EQ(annotation->GetRotate(), cases[i].rotate);
        EXPECT_EQ(Text(annotation->GetRawRichText()), cases[i].rc);
        EXPECT_EQ(Testing::Corners(annotation->GetRectDiff()), cases[i].rd);
        // Without a DA nothing is pending and nothing decoded.
        const CStandardFont* font = annotation->GetFont();
        EXPECT_EQ(std::string(font != nullptr ? font->m_tag : ""), cases[i].font);
        EXPECT_EQ(annotation->GetFontSize(), cases[i].size);
        EXPECT_EQ(annotation->GetFontColor().m_count, cases[i].components);
    }
}

TEST(FreeTextAnnotation, LoadedDaIsWrittenBackAsReadAfterAnUnrelatedChange) {
    CAnnotatedDocument file(File());
    ASSERT_TRUE(file.opened);
    // Only the first three have a DA; the fourth is checked on its own below.
    for (int i = 0; i < 3; ++i) {
        auto* annotation = dynamic_cast<CFreeTextAnnotation*>(file.Annot(i));
        ASSERT_NE(annotation, nullptr);
        // Taken from the dictionary and not through a font getter, as decoding would make Store
        // write the DA in its own order.
        const std::string before = Entries(CObjectPtr(annotation->GetObject()), "DA");
        annotation->SetSubject(CString("changed"));
        // Makes sure that Store has a change to write, so that an equal DA is not merely the
        // result of nothing having been stored.
        ASSERT_TRUE(annotation->IsModified());
        EXPECT_EQ(Entries(Stored(*annotation), "DA"), before);
    }
    // No DA stays no DA; Q only where it was.
    auto* bare = dynamic_cast<CFreeTextAnnotation*>(file.Annot(3));
    bare->SetSubject(CString("changed"));
    EXPECT_EQ(Entries(Stored(*bare), "DA"), "-");
    EXPECT_EQ(Entries(Stored(*bare), "Q"), "-");
}

TEST(FreeTextAnnotation, DaFollowsTheDecodedValues) {
    CAnnotatedDocument file(File());
    ASSERT_TRUE(file.opened);
    auto* loaded = dynamic_cast<CFreeTextAnnotation*>(file.Annot(0));
    // Decoding rebuilds the DA in its own order.
    EXPECT_EQ(loaded->GetFontSize(), 10);
    // Once decoded, the loaded string is given up and stays empty until Store builds a new one
    // from font, size and colour. Merely asking for the size is thus enough to change the bytes
    // written: the file's "/TiRo 10 Tf 0 0 1 rg" comes back with the colour first.
    EXPECT_EQ(Text(loaded->GetDA()), "");
    EXPECT_EQ(Entries(Stored(*loaded), "DA"), "0 0 1 rg /TiRo 10 Tf");
    // A setter after the DA was built reaches it.
    loaded->SetFontSize(9);
    EXPECT_EQ(Entries(Stored(*loaded), "DA"), "0 0 1 rg /TiRo 9 Tf");
    auto* second = dynamic_cast<CFreeTextAnnotation*>(file.Annot(1));
    // The setter runs on a DA not yet decoded. Font and size must be taken from it first, or Cour
    // and 8 would be lost; only 0.5 g is replaced.
    second->SetFontColor(Testing::Rgb(1, 0, 0));
    EXPECT_EQ(Entries(Stored(*second), "DA"), "1 0 0 rg /Cour 8 Tf");

    // Both full font names and the short tags are accepted, and the DA holds the tag: Arial,Bold
    // is written as HeBo. An unknown name answers false and leaves the defaults, Helv at 12 in
    // black.
    const struct {
        const char16_t* name;
        bool result;
        const char* da;
    } fonts[] = {
        {u"Arial,Bold", true, "0 g /HeBo 12 Tf"},
        {u"TiRo", true, "0 g /TiRo 12 Tf"},
        {u"Times-Italic", true, "0 g /TiIt 12 Tf"},
        {u"NoSuchFont", false, "0 g /Helv 12 Tf"},
    };
    for (const auto& c : fonts) {
        CFreeTextAnnotation annotation;
        EXPECT_EQ(annotation.SetFont(reinterpret_cast<const unsigned short*>(c.name)), c.result);
        EXPECT_EQ(Entries(CObjectPtr(annotation.Store(&file.document)), "DA"), c.da);
    }
    CFreeTextAnnotation fresh;
    fresh.SetFontColor(Testing::Rgb(1, 0, 0));
    fresh.SetFontSize(9);
    const CObjectPtr stored(fresh.Store(&file.document));
    EXPECT_EQ(Entries(stored, "DA"), "1 0 0 rg /Helv 9 Tf");
    // Entries that were never set are left out instead of being written with default values.
    for (const char* key : {"Q", "RD", "Rotate", "RC"}) EXPECT_EQ(Entries(stored, key), "-") << key;
}

TEST(FreeTextAnnotation, RichTextKeepsItsInsetsAndTheFileQAndDa) {
    CAnnotatedDocument file(File());
    ASSERT_TRUE(file.opened);
    auto* annotation = dynamic_cast<CFreeTextAnnotation*>(file.Annot(0));
    annotation->SetRichText(CString("<body><p>Rich <span>text</span></p></body>"));
    // SetRichText also replaces the plain contents with the text between the tags.
    EXPECT_EQ(Text(annotation->GetContents()), "Rich text");
    annotation->SetQuadding(CAnnotation::eQuaddingCentered);
    const CObjectPtr stored = Stored(*annotation);
    EXPECT_EQ(Entries(stored, "RD"), "1 2 3 4");
    // With rich text present the new alignment does not reach the dictionary, and the file's 7
    // stays, not even brought down to 2. Without rich text SetQuadding does write Q.
    EXPECT_EQ(Entries(stored, "Q"), "7");
    EXPECT_EQ(Entries(stored, "DA"), "/TiRo 10 Tf 0 0 1 rg");
    EXPECT_EQ(Entries(stored, "RC"), "<body><p>Rich <span>text</span></p></body>");
}

TEST(FreeTextAnnotation, LongRichTextIsAStreamFromPdf15On) {
    // The markup adds 20 characters, so this is 40020 long, and the short text below is 80 + 20 =
    // 100.
    const std::string body = "<body><p>" + std::string(40000, 'x') + "</p></body>";
    const struct {
        int minor;
        std::size_t length;
        bool stream;
    } cases[] = {{7, body.size(), true}, {4, body.size(), false}, {7, 100, false}};
    for (const auto& c : cases) {
        CAnnotatedDocument file(File());
        ASSERT_TRUE(file.opened);
        // Has to come before Store, as the version decides the form of the RC: the same long text
        // is a stream at 1.7 and a string at 1.4.
        file.document.GetFile()->SetVersion(ZAZ::CMajorMinorVersion(1, c.minor));
        auto* annotation = dynamic_cast<CFreeTextAnnotation*>(file.Annot(3));
        const std::string text =
            c.length == body.size() ? body : "<body><p>" + std::string(80, 'y') + "</p></body>";
        annotation->SetRichText(CString(text.c_str()));
        const CObjectPtr rc = Entry(Stored(*annotation), "RC");
        ASSERT_NE(rc, nullptr);
        EXPECT_EQ(rc->IsStream(), c.stream);
        if (c.stream) {
            EXPECT_TRUE(NameIs(Entry(rc, "Filter"), "FlateDecode"));
            // The stream is compressed, so it is compared after decoding.
            EXPECT_EQ(Testing::ReadAll(rc->GetDecodedStream().Get()), text);
        }
    }
}

TEST(FreeTextAnnotation, SetContentsAlwaysDropsTheRichTextAndAppearances) {
    CAnnotatedDocument file(File());
    ASSERT_TRUE(file.opened);
    auto* annotation = dynamic_cast<CFreeTextAnnotation*>(file.Annot(2));
    // The annotation is loaded without an appearance; it needs one here for its removal to be
    // seen.
    annotation->SetAppearance(eAnnotAPNormal, nullptr, file.document.CreateForm(CRect(0, 0, 10, 10)));
    // Sets the very text it already has. An equal text is no reason to keep RC, DS or the
    // appearance.
    annotation->SetContents(annotation->GetContents());
    EXPECT_EQ(Text(annotation->GetRawRichText()), "");
    EXPECT_EQ(Text(annotation->GetDefaultStyle()), "");
    EXPECT_EQ(annotation->GetAppearance(eAnnotAPNormal, nullptr), nullptr);
    const CObjectPtr stored = Stored(*annotation);
    EXPECT_EQ(Entries(stored, "RC"), "-");
    EXPECT_EQ(Entries(stored, "DS"), "-");
}

// A dash means that the normal appearance has no Matrix entry.
std::string MatrixOf(CAnnotation& annotation) {
    return Entries(annotation.GetAppearance(eAnnotAPNormal, nullptr), "Matrix");
}

TEST(FreeTextAnnotation, RotationTurnsTheAppearanceAndIsRemovedAtZero) {
    CAnnotatedDocument file(File());
    ASSERT_TRUE(file.opened);
    auto* annotation = dynamic_cast<CFreeTextAnnotation*>(file.Annot(3));
    annotation->SetAppearance(eAnnotAPNormal, nullptr, file.document.CreateForm(CRect(0, 0, 10, 10)));
    // Not a multiple of 90, so the angle stays 0.
    annotation->SetRotate(45);
    EXPECT_EQ(annotation->GetRotate(), 0);
    annotation->SetRotate(90);
    // The matrix of a quarter turn, with cosine 0 and sine 1. It is put on the existing appearance
    // at once, before any Store.
    EXPECT_EQ(MatrixOf(*annotation), "0 1 -1 0 0 0");
    EXPECT_EQ(Entries(Stored(*annotation), "Rotate"), "90");
    annotation->SetRotate(0);
    // At zero the entry is removed, not replaced by an identity matrix.
    EXPECT_EQ(MatrixOf(*annotation), "-");
    EXPECT_EQ(Entries(Stored(*annotation), "Rotate"), "-");
    // A loaded Rotate goes too.
    auto* turned = dynamic_cast<CFreeTextAnnotation*>(file.Annot(0));
    // Comes down to 0, so the Rotate loaded as 450 and kept as 90 is deleted from the dictionary.
    turned->SetRotate(-360);
    EXPECT_EQ(Entries(Stored(*turned), "Rotate"), "-");
}

TEST(FreeTextAnnotation, TransformsAddQuarterTurns) {
    // Takes (x, y) to (-y, x). The rectangle 10 20 110 70 thus spans -70 to -20 across and 10 to
    // 110 upwards, and width and height change places.
    const ZAZ::CTransformMatrix quarter(0, 1, -1, 0, 0, 0);
    CFreeTextAnnotation annotation;
    annotation.SetRect(CRect(10, 20, 110, 70));
    // The text turns with the matrix.
    EXPECT_TRUE(annotation.Transform(quarter));
    EXPECT_EQ(annotation.GetRotate(), 90);
    EXPECT_EQ(Testing::Corners(annotation.GetRect()), "-70 10 -20 110");
    EXPECT_TRUE(annotation.Transform(quarter));
    EXPECT_EQ(annotation.GetRotate(), 180);
    // Skew, another angle and an invalid matrix change nothing.
    for (const ZAZ::CTransformMatrix& bad : {ZAZ::CTransformMatrix(1, 0, 0.5, 1, 0, 0),
                                             ZAZ::CTransformMatrix(0.7071, 0.7071, -0.7071, 0.7071, 0, 0),
                                             ZAZ::CTransformMatrix(0, 0, 0, 0, 0, 0)}) {
        // The matrices are a skew, a turn by 45 degrees and one with determinant 0. Each is
        // refused with false, and the 180 degrees reached so far remain.
        EXPECT_FALSE(annotation.Transform(bad));
        EXPECT_EQ(annotation.GetRotate(), 180);
    }
}

}  // namespace
}  // namespace PDF
