// The appearance generator's operations that the annotation and form
// appearances hand work to, one test each: an appearance drawn with the
// operation becomes a note's normal appearance (or the icon is made), the
// file is saved as an update and read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "annotation/pdfapgenerator.h"
#include "annotation_support.h"
#include "object/pdfvalueaccess.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;

// Note 4 and file attachment 5; the form's default resources name TiRo.
std::string File() {
    // The form's default resources map TiRo to object 6, which lets the tests of default
    // appearances resolve the font by name. Neither annotation has an appearance yet, so whatever
    // a check finds was put there by its operation.
    Testing::CPdfBuilder builder;
    builder.Object(1,
                   "<</Type /Catalog /Pages 2 0 R /AcroForm <</Fields [] /DR <</Font <</TiRo 6 0 R>>>>>>>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R]>>");
    builder.Object(4, "<</Type /Annot /Subtype /Text /Rect [10 10 110 50]>>");
    builder.Object(5, "<</Type /Annot /Subtype /FileAttachment /Rect [40 10 50 30] /Name /Graph>>");
    builder.Object(6, "<</Type /Font /Subtype /Type1 /BaseFont /Times-Roman>>");
    // The size is one more than the highest object number, 6.
    builder.XRefTable("/Size 7 /Root 1 0 R");
    return builder.Text();
}

// The note is the first entry of Annots. The cast gives null for another type, which the test
// asserts against before using it.
CTextAnnotation* Note(CAnnotatedDocument& file) {
    return dynamic_cast<CTextAnnotation*>(file.Annot(0));
}

CFileAttachmentAnnotation* Attachment(CAnnotatedDocument& file) {
    return dynamic_cast<CFileAttachmentAnnotation*>(file.Annot(1));
}

// Each byte becomes one unit, which holds for the ASCII texts used here. The closing zero is
// needed because the generator gets a bare pointer without a length.
std::vector<unsigned short> Utf16(const std::string& text) {
    std::vector<unsigned short> units(text.begin(), text.end());
    units.push_back(0);
    return units;
}

const CRect kBox(0, 0, 100, 40);

// A form of kBox drawn by draw becomes the note's normal appearance.
void DrawNote(CAnnotatedDocument& file, const std::function<void(CAPGenerator&)>& draw) {
    CObjectPtr form = file.document.CreateForm(kBox);
    const CObjectPtr resources(new CDictionaryObject());
    form->AddEntry("Resources", resources);
    {
        const CByteStreamPtr encoder = form->GetEncodeFilter("FlateDecode", CObjectPtr());
        // The generator works with the plain encoder pointer, so the encoder is declared first and
        // outlives it. The resources are the same object the form already holds; fonts and states
        // used while drawing end up there.
        CAPGenerator generator(&file.document, resources, encoder.Get(), false);
        draw(generator);
        // The stream has to be ended before the form is handed to the note.
        generator.EndStream();
    }
    Note(file)->SetAppearance(eAnnotAPNormal, nullptr, form);
}

CObjectPtr Normal(CAnnotation* annotation) {
    return annotation->GetAppearance(eAnnotAPNormal, nullptr);
}

// A missing appearance gives an empty string, so a check fails on its text search and not on a
// null pointer.
std::string Content(CAnnotation* annotation) {
    const CObjectPtr normal = Normal(annotation);
    return normal != nullptr ? Testing::ReadAll(normal->GetDecodedStream().Get()) : "";
}

// The BaseFont of every font of the note's appearance.
std::string Fonts(CAnnotation* annotation) {
    const CObjectPtr fonts = Entry(Entry(Normal(annotation), "Resources"), "Font");
    std::string names;
    // A drawing without text has no font dictionary.
    if (fonts == nullptr) return names;
    for (int i = fonts->GetBegin(); i != fonts->GetEnd(); i = fonts->GetNext(i))
        names += std::string(names.empty() ? "" : " ") + NameOf(Entry(fonts->GetValue(i), "BaseFont"));
    return names;
}

bool Holds(const std::string& content, const char* text) {
    return content.find(text) != std::string::npos;
}

// One operation: change runs on the freshly built file, check on the file read back after saving,
// so check must look everything up again and cannot use pointers from change.
struct THandOver {
    const char* name;
    std::function<void(CAnnotatedDocument&)> change;
    std::function<void(CAnnotatedDocument&)> check;
};

class APGeneratorHandOver : public ::testing::TestWithParam<THandOver> {};

TEST_P(APGeneratorHandOver, SurvivesSavingAndReopening) {
    // Declared outside the block so that the bytes outlive the first document. That document is
    // gone before the second opens, so what is checked can come only from the written file.
    std::string written;
    {
        CAnnotatedDocument file(File());
        ASSERT_TRUE(file.opened);
        ASSERT_NE(Note(file), nullptr);
        ASSERT_NE(Attachment(file), nullptr);
        // A fatal assertion inside a change or check leaves only that function, not this test; the
        // steps below still run.
        GetParam().change(file);
        // Storing moves what the annotation objects hold into their dictionaries before the file
        // is written.
        for (int index = 0; index < file.Count(); ++index) file.Annot(index)->Store(nullptr);
        written = file.Written();
    }
    CAnnotatedDocument reopened(written);
    ASSERT_TRUE(reopened.opened);
    GetParam().check(reopened);
}

// Entry 4 of the standard fonts is Helvetica, as the LayoutText check reads back. A size of 0
// leaves the choice of size to the layout.
void Helvetica(CAPGenerator& generator, double size) {
    generator.SetFont(&g_StandardFont[4], nullptr, -1);
    generator.SetFontSize(size);
}

const THandOver kHandOvers[] = {
    {"LayoutText",
     [](CAnnotatedDocument& f) {
         DrawNote(f, [](CAPGenerator& g) {
             Helvetica(g, 0);
             g.LayoutText(kBox, Utf16("Hand over").data(), false, CAnnotation::eQuaddingCentered);
         });
     },
     [](CAnnotatedDocument& f) {
         EXPECT_TRUE(Holds(Content(Note(f)), "(Hand over) Tj")) << Content(Note(f));
         EXPECT_EQ(Fonts(Note(f)), "Helvetica");
     }},
    {"LayoutTextMultiline",
     [](CAnnotatedDocument& f) {
         DrawNote(f, [](CAPGenerator& g) {
             Helvetica(g, 10);
             // The line feed splits the text into two lines, each shown by its own operator.
             g.LayoutText(kBox, Utf16("one\ntwo").data(), true, CAnnotation::eQuaddingLeft);
         });
     },
     [](CAnnotatedDocument& f) {
         const std::string content = Content(Note(f));
         EXPECT_TRUE(Holds(content, "(one) Tj") && Holds(content, "(two) Tj")) << content;
     }},
    {"LayoutCombText",
     [](CAnnotatedDocument& f) {
         DrawNote(f, [](CAPGenerator& g) {
             Helvetica(g, 0);
             // Two characters in four cells: every character is placed alone, so the check finds
             // (a) and (b) and never (ab).
             g.LayoutCombText(kBox, Utf16("ab").data(), 4);
         });
     },
     [](CAnnotatedDocument& f) {
         const std::string content = Content(Note(f));
         EXPECT_TRUE(Holds(content, "(a) Tj") && Holds(content, "(b) Tj")) << content;
         // Four cells over a width of 100 are 25 wide each, and the automatic size of 17.5 is 0.7
         // of that.
         EXPECT_TRUE(Holds(content, "17.5 Tf")) << content;
     }},
    {"LayoutCheck",
     [](CAnnotatedDocument& f) {
         DrawNote(f, [](CAPGenerator& g) {
             // No font is set here: LayoutCheck selects ZapfDingbats itself, where the character 4
             // is the check mark.
             g.SetFontSize(0);
             g.LayoutCheck(kBox, '4');
         });
     },
     [](CAnnotatedDocument& f) {
         EXPECT_TRUE(Holds(Content(Note(f)), "(4) Tj"));
         EXPECT_EQ(Fonts(Note(f)), "ZapfDingbats");
     }},
    {"SetFont",
     [](CAnnotatedDocument& f) {
         DrawNote(f, [](CAPGenerator& g) {
             // No text is drawn; choosing the font alone must enter it in the form's resources.
             ASSERT_NE(g.SetFont(&g_StandardFont[0], Utf16("x").data(), -1), nullptr);
         });
     },
     [](CAnnotatedDocument& f) { EXPECT_EQ(Fonts(Note(f)), "Courier"); }},
    {"drawLineEnding",
     [](CAnnotatedDocument& f) {
         DrawNote(f, [&f](CAPGenerator& g) {
             CColor red;
             red.CreateRgbColor(1, 0, 0);
             // The fill space is set to RGB first so that the three components of the interior
             // colour fit it.
             g.SetFillColorSpace(f.document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
             drawLineEnding(g, ZAZ::CPoint(20, 20), CAnnotation::eLineEndingDiamond, red, 1, 0, false);
         });
     },
     [](CAnnotatedDocument& f) {
         // With line width 1 the corners lie 3 units from the centre at 20 20: below at 17, right
         // at 23, above at 23 and left at 17. The operator b closes, fills and strokes the path.
         EXPECT_TRUE(Holds(Content(Note(f)), "20 17 m\n23 20 l\n20 23 l\n17 20 l\nb")) << Content(Note(f));
     }},
    {"MakeAS",
     [](CAnnotatedDocument& f) {
         DrawNote(f, [](CAPGenerator& g) {
             g.Rectangle(0, 0, 10, 10);
             g.FillPath();
         });
         // The drawing is first installed as it is, then fetched, wrapped and installed again in
         // its wrapped form.
         CObjectPtr icon = Normal(Note(f));
         Note(f)->SetAppearance(eAnnotAPNormal, nullptr, MakeAS(f.document.GetFile(), icon, 0.5));
     },
     [](CAnnotatedDocument& f) {
         const CObjectPtr resources = Entry(Normal(Note(f)), "Resources");
         // The opacity sits in a graphics state of the wrapper, as the constant ca for filling.
         EXPECT_EQ(Entry(Entry(Entry(resources, "ExtGState"), "R0"), "ca")->GetRealValue(), 0.5);
         const CObjectPtr wrapped = Entry(Entry(resources, "XObject"), "MWFOForm");
         EXPECT_TRUE(NameIs(Entry(Entry(wrapped, "Group"), "S"), "Transparency"));
         // The drawing itself is untouched by the wrapping; its operators are exactly those
         // written above.
         EXPECT_EQ(Testing::ReadAll(wrapped->GetDecodedStream().Get()), "0 0 10 10 re\nf\n");
     }},
    {"CDAParser", [](CAnnotatedDocument&) {},
     [](CAnnotatedDocument& f) {
         // The parser finds TiRo through the default resources of the form, whose font object
         // names Times-Roman. The change is empty, as only those resources have to survive the
         // saving.
         CDAParser parser(&f.document, CString("/TiRo 9 Tf 0 0 1 rg"));
         EXPECT_TRUE(parser.Parse());
         EXPECT_EQ(std::u16string(parser.GetStandardFont()->m_name), u"Times-Roman");
         EXPECT_EQ(parser.m_gs.m_dFontSize, 9);
     }},
    {"DefaultAppearance",
     [](CAnnotatedDocument& f) {
         DrawNote(f, [](CAPGenerator& g) {
             // The string sets font, size and colour of the generator, so it has to be applied
             // before the text is laid out.
             ASSERT_TRUE(g.DefaultAppearance(CString("/TiRo 9 Tf 0 0 1 rg"), Utf16("Serif").data()));
             g.LayoutText(kBox, Utf16("Serif").data(), false, CAnnotation::eQuaddingLeft);
         });
     },
     [](CAnnotatedDocument& f) {
         const std::string content = Content(Note(f));
         // The space before 9 Tf keeps a size such as 19 from matching.
         EXPECT_TRUE(Holds(content, "0 0 1 rg") && Holds(content, " 9 Tf") && Holds(content, "(Serif) Tj"))
             << content;
         EXPECT_EQ(Fonts(Note(f)), "Times-Roman");
     }},
    {"NoteIcon",
     [](CAnnotatedDocument& f) { ASSERT_TRUE(Note(f)->CreateAppearance(eAnnotAPNormal, nullptr, false)); },
     [](CAnnotatedDocument& f) {
         CRect box;
         box = Entry(Normal(Note(f)), "BBox");
         EXPECT_EQ(Testing::Corners(box), "0 0 18 20");
         // The upper left corner 10 50 stays and the icon is 18 by 20, so the rectangle 10 10 110
         // 50 becomes 10 30 28 50.
         EXPECT_EQ(Testing::Corners(Note(f)->GetRect()), "10 30 28 50");
         // The file gives the note no colour; making the icon sets one of three components, and it
         // is saved with the note.
         EXPECT_EQ(Note(f)->GetColor().m_count, 3);
     }},
    {"AttachmentIcon",
     [](CAnnotatedDocument& f) {
         ASSERT_TRUE(Attachment(f)->CreateAppearance(eAnnotAPDown, nullptr, false));
     },
     [](CAnnotatedDocument& f) {
         // The down appearance was asked for, yet the icon is found as the normal one.
         EXPECT_TRUE(Holds(Content(Attachment(f)), "0.27 0.24 19.38 19.38 re"));
         // The rectangle can also grow: it was 10 wide, and the icon of 20 by 20 widens it from 40
         // 10 50 30 to 40 10 60 30.
         EXPECT_EQ(Testing::Corners(Attachment(f)->GetRect()), "40 10 60 30");
     }},
};

// The name of each operation becomes part of the test's name, so it has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Operations, APGeneratorHandOver, ::testing::ValuesIn(kHandOvers),
                         [](const ::testing::TestParamInfo<THandOver>& info) { return info.param.name; });

}  // namespace
}  // namespace PDF
