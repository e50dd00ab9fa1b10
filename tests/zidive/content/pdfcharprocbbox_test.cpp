// Type 3 fonts: their glyph procedures and the box of what those paint.
#include "content/pdfcharprocbbox.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pdfbuilder.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdfsimplefont.h"

namespace PDF {
namespace {

// A numbered object: a dictionary, or a stream's entries with its data.
struct TObject {
    int number;
    // A stream gives only its entries here, without the angle brackets; a plain object gives its
    // whole text, brackets included.
    std::string body;
    std::string data;
};

// A document whose object 3 is a Type 3 font with the glyph procedures given
// (objects 10 and up) and the extra entries (which may name objects 4 to 9),
// a glyph space of thousandths unless they give a FontMatrix.
class CType3Document {
public:
    // Procedures are numbered from 10 in the order given, so the third is object 12. The entries
    // are pasted into the font dictionary as they stand and need a leading space or slash.
    CType3Document(const std::vector<std::pair<std::string, std::string>>& procs, const std::string& entries,
                   const std::vector<TObject>& objects = {}) {
        Testing::CPdfBuilder builder;
        builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
        builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
        std::string charProcs;
        for (std::size_t i = 0; i < procs.size(); ++i) {
            const int number = 10 + static_cast<int>(i);
            charProcs += "/" + procs[i].first + " " + std::to_string(number) + " 0 R ";
            builder.Stream(number, "", procs[i].second);
        }
        // The default is left out when the entries bring their own matrix, so the key never
        // appears twice.
        const std::string matrix =
            entries.find("/FontMatrix") == std::string::npos ? " /FontMatrix [0.001 0 0 0.001 0 0]" : "";
        builder.Object(3, "<</Type /Font /Subtype /Type3" + matrix +
                              (procs.empty() ? std::string() : " /CharProcs <<" + charProcs + ">>") +
                              entries + ">>");
        for (const TObject& object : objects) {
            // Empty data marks a plain object, so an empty stream cannot be made through this
            // list.
            if (object.data.empty())
                builder.Object(object.number, object.body);
            else
                builder.Stream(object.number, object.body, object.data);
        }
        // Size is one above the highest object number: three procedures are objects 10 to 12,
        // giving 13. Without procedures it is 10, which still covers objects 4 to 9.
        builder.XRefTable("/Size " + std::to_string(10 + procs.size()) + " /Root 1 0 R");
        m_text = builder.Text();
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // open is reported and the test runs on.
        EXPECT_TRUE(m_document.Open(Testing::Memory(m_text), CTextString(), false));
    }

    CFont* Font() { return CFont::Create(&m_document, m_document.GetFile()->GetObject(3, 0)); }

private:
    // Declared before m_document and therefore destroyed after it.
    std::string m_text;
    CDocument m_document{static_cast<ZAZ::IErrorContext*>(nullptr)};
};

TEST(Type3Font, MeasuresWhatItsProceduresPaint) {
    const std::string xobjects = " /Resources <</XObject <</Im 4 0 R /Fm 5 0 R>> /Font <</F 6 0 R>>>>";
    // The form's box 0..10 becomes 5..25 under its matrix, then 105..125 across after the shift by
    // 100. In the font, A and B are each 500 wide, 5 units at size 10, and the ascent and descent
    // give 7 up and 2 down. Text at (20, 30) thus spans 20..30 by 28..37.
    const std::vector<TObject> objects = {
        {4, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
         "x"},
        // Its content paints much less than its box.
        {5, "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [2 0 0 2 5 5]", "1 1 1 1 re f"},
        {6,
         "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 66 /Widths [500 500] "
         "/FontDescriptor 7 0 R>>",
         ""},
        {7, "<</Type /FontDescriptor /FontName /Helvetica /Flags 32 /Ascent 700 /Descent -200>>", ""},
    };
    struct Case {
        const char* name;
        std::string proc;
        CRect box;
        bool result;
    };
    const Case cases[] = {
        {"a stroked horizontal line on the baseline, d1 ignored", "100 0 0 0 50 50 d1 2 w 10 0 m 90 0 l S",
         CRect(0, -1, 91, 1), true},
        {"a zero-height filled rectangle", "10 10 80 0 re f", CRect(0, 0, 0, 0), false},
        {"a path ended without painting", "10 10 80 80 re n", CRect(0, 0, 0, 0), false},
        {"a fill above the baseline keeps the origin", "10 100 20 20 re f", CRect(0, 0, 30, 120), true},
        {"a curve's control points under a matrix", "2 0 0 2 0 0 cm 0 0 m 10 20 20 20 30 0 c f",
         CRect(0, 0, 60, 40), true},
        {"an image XObject under a matrix", "q 100 0 0 50 10 20 cm /Im Do Q", CRect(0, 0, 110, 70), true},
        {"an inline image", "q 10 0 0 10 -5 -5 cm BI /W 1 /H 1 /BPC 8 /CS /G ID x EI Q", CRect(-5, -5, 5, 5),
         true},
        {"a form's box, not its content", "1 0 0 1 100 0 cm /Fm Do", CRect(0, 0, 125, 25), true},
        {"text in a nested font", "BT /F 10 Tf 20 30 Td (AB) Tj ET", CRect(0, 0, 30, 37), true},
        {"stroked text", "2 w BT 1 Tr /F 10 Tf 20 30 Td (AB) Tj ET", CRect(0, 0, 31, 38), true},
        {"text below the baseline", "BT /F 10 Tf -5 -10 Td (A) Tj ET", CRect(-5, -12, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CType3Document document({{"a", c.proc}}, xobjects, objects);
        CFont* font = document.Font();
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetType(), CFont::kType3);
        CRect box;
        // The box is compared even where false is expected: when nothing is painted it must come
        // back as all zeros.
        EXPECT_EQ(font->GetCharProcsBBox(box), c.result);
        EXPECT_DOUBLE_EQ(box.left, c.box.left);
        EXPECT_DOUBLE_EQ(box.bottom, c.box.bottom);
        EXPECT_DOUBLE_EQ(box.right, c.box.right);
        EXPECT_DOUBLE_EQ(box.top, c.box.top);
    }
}

TEST(Type3Font, UnitesTheBoxesOfAllProcedures) {
    // The first two fills span 10..30 both ways and -30..-20 by -5..5, which unite to -30 -5 30
    // 30. The third procedure does not parse as content; it must add nothing and not turn the
    // result false.
    CType3Document document(
        {{"a", "10 10 20 20 re f"}, {"b", "-30 -5 10 10 re f"}, {"c", "not content ] >>"}}, "");
    CRect box;
    EXPECT_TRUE(document.Font()->GetCharProcsBBox(box));
    EXPECT_EQ(box.left, -30);
    EXPECT_EQ(box.bottom, -5);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.top, 30);
}

TEST(Type3Font, WithoutCharProcsHasAnEmptyBox) {
    CType3Document document({}, " /FontBBox [0 0 500 500]");
    // Starts out non-empty so that the zeros below prove the call resets it. They also show that
    // the 500-unit FontBBox is not used in place of missing procedures.
    CRect box(1, 1, 2, 2);
    EXPECT_FALSE(document.Font()->GetCharProcsBBox(box));
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(document.Font()->GetCharProc("a"), nullptr);
}

TEST(Type3Font, HandsOutEachProcedureDecodedOnce) {
    CType3Document document({{"a", "0 0 m 1 1 l S"}}, "");
    // One font object is kept for the whole test, since the pointer comparisons are about streams
    // held by the same font.
    CFont* font = document.Font();
    IByteStream* first = font->GetCharProc("a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(font->GetCharProc("a"), first);
    EXPECT_EQ(font->GetCharProc("b"), nullptr);
    // A null name is answered like an unknown one, with null.
    EXPECT_EQ(font->GetCharProc(nullptr), nullptr);
    // Measuring reads the procedures it stored before.
    CRect box;
    EXPECT_TRUE(font->GetCharProcsBBox(box));
    // Measuring must not replace the stored stream, so a pointer handed out earlier still matches.
    EXPECT_EQ(font->GetCharProc("a"), first);
}

TEST(Type3Font, ScalesByTheFontMatrix) {
    struct Case {
        const char* matrix;
        double scale;
    };
    // The scale is the matrix's first entry, sign included. When that is zero or as tiny as 1e-12,
    // 0.001 is expected instead; the fourth entry is not consulted, as 0.01 and 1 there change
    // nothing.
    const Case cases[] = {{"[0.01 0 0 0.01 0 0]", 0.01},
                          {"[0 0 0 0.01 0 0]", 0.001},
                          {"[0.000000000001 0 0 1 0 0]", 0.001},
                          {"[-0.002 0 0 0.002 0 0]", -0.002}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matrix);
        // No procedures are needed, as the scale comes from the matrix alone.
        CType3Document document({}, std::string(" /FontMatrix ") + c.matrix);
        EXPECT_DOUBLE_EQ(document.Font()->GetScale(), c.scale);
    }
}

}  // namespace
}  // namespace PDF
