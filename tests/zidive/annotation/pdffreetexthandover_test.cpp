// What the assembly layer, the XFDF import and the C interface ask of a
// free-text annotation: each operation on a loaded annotation, the file
// written as an update and opened again, and the entries it changed read
// back. A changed annotation is stored by its caller, as the document's
// write does not store it on its own.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "annotation_support.h"
#include "drawing_support.h"
#include "object/pdfvalueaccess.h"
#include "zidive/annotation/pdffreetextannotation.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Text;

// Has no Q, RD, Rotate or AP, so finding one of these after reopening shows that the operation
// wrote it. The DA and DS are there to be changed or merged.
std::string File() {
    return Testing::AnnotatedFile(
        "[4 0 R]", {Body("<</Type /Annot /Subtype /FreeText /Rect [10 10 210 60] /Contents (Old)"
                         " /DA (/TiRo 10 Tf 0 0 1 rg) /DS (font-size:10pt)>>")});
}

// A missing entry gives a dash. A dictionary is reported only by that word, which is enough for
// AP, where the content is not compared.
std::string Value(const CObjectPtr& dictionary, const char* key) {
    const CObjectPtr value = Entry(dictionary, key);
    if (value == nullptr) return "-";
    if (value->IsString()) return Text(value->GetStringValue());
    if (value->IsArray()) {
        std::string text;
        for (int i = 0; i < value->GetSize(); ++i)
            text += (i > 0 ? " " : "") + std::to_string(std::lround(value->GetAt(i)->GetRealValue()));
        return text;
    }
    if (value->IsDictionary()) return "dictionary";
    return std::to_string(value->GetIntegerValue());
}

TEST(FreeTextHandOver, EachOperationReachesTheFile) {
    // A DA setter changes one part and must carry the others over from the file: SetFontSize(14)
    // on "/TiRo 10 Tf 0 0 1 rg" gives "0 0 1 rg /TiRo 14 Tf". SetRichText is checked through
    // Contents, the plain text it derives.
    const struct {
        const char* operation;
        std::function<void(CFreeTextAnnotation&)> change;
        const char* key;
        const char* written;
    } cases[] = {
        {"SetFont",
         [](CFreeTextAnnotation& a) { a.SetFont(reinterpret_cast<const unsigned short*>(u"Courier")); }, "DA",
         "0 0 1 rg /Cour 10 Tf"},
        {"SetFontSize", [](CFreeTextAnnotation& a) { a.SetFontSize(14); }, "DA", "0 0 1 rg /TiRo 14 Tf"},
        {"SetFontColor", [](CFreeTextAnnotation& a) { a.SetFontColor(Testing::Gray(0.5)); }, "DA",
         "0.5 g /TiRo 10 Tf"},
        {"SetQuadding", [](CFreeTextAnnotation& a) { a.SetQuadding(CAnnotation::eQuaddingRight); }, "Q", "2"},
        {"SetRectDiff", [](CFreeTextAnnotation& a) { a.SetRectDiff(CRect(1, 2, 3, 4)); }, "RD", "1 2 3 4"},
        {"SetRotate", [](CFreeTextAnnotation& a) { a.SetRotate(270); }, "Rotate", "270"},
        {"SetRichText", [](CFreeTextAnnotation& a) { a.SetRichText(CString("<body><p>New</p></body>")); },
         "Contents", "New"},
        {"SetContents", [](CFreeTextAnnotation& a) { a.SetContents(CString("Plain")); }, "Contents", "Plain"},
        {"CreateAppearance",
         [](CFreeTextAnnotation& a) { a.CreateAppearance(eAnnotAPNormal, nullptr, true); }, "AP",
         "dictionary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        // Opened afresh for each row, so that no operation builds on the changes of another.
        CAnnotatedDocument file(File());
        ASSERT_TRUE(file.opened);
        auto* annotation = dynamic_cast<CFreeTextAnnotation*>(file.Annot(0));
        ASSERT_NE(annotation, nullptr);
        c.change(*annotation);
        // Has to come before Written, or the update would lack the change.
        annotation->Store(&file.document);
        CAnnotatedDocument reopened(file.Written());
        ASSERT_TRUE(reopened.opened);
        auto* read = dynamic_cast<CFreeTextAnnotation*>(reopened.Annot(0));
        ASSERT_NE(read, nullptr);
        // Reads the dictionary itself, as getters may correct or decode a value and so hide what
        // is in the file.
        EXPECT_EQ(Value(CObjectPtr(read->GetObject()), c.key), c.written);
    }
}

TEST(FreeTextHandOver, GetRichTextGivesTheStyleMergedIn) {
    CAnnotatedDocument file(File());
    ASSERT_TRUE(file.opened);
    auto* annotation = dynamic_cast<CFreeTextAnnotation*>(file.Annot(0));
    // Replaces the contents but leaves the DS loaded from the file in place, so its font size is
    // still there to be merged when the text is asked for.
    annotation->SetRichText(CString("<body><p>Old</p></body>"));
    EXPECT_EQ(Text(annotation->GetRichText()), "<body style=\"font-size:10pt\"><p>Old</p></body>");
}

}  // namespace
}  // namespace PDF
