// Content rewritten within its document, operator by operator: the normal
// forms of the operators, the optional content left out, and what is
// reported and written of faulty content.
#include "content/pdfsimplecontentcopier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "copier_support.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {
namespace {

constexpr TPDFErrorCode kStackUnderflow = 0x80410321;
constexpr TPDFErrorCode kUnknownXObject = 0x8041050F;

const char* const kResources =
    "<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>/Properties<</Hidden 5 0 R>>"
    "/ExtGState<</G<</LW 4/Font[<</Type/Font/Subtype/Type1/BaseFont/Courier>> 9]>>>>"
    "/XObject<</X 6 0 R>>>>";

struct CRewritten {
    std::string text;
    std::vector<TPDFErrorCode> codes;
};

CRewritten Rewrite(const std::string& content) {
    Testing::CRecordingHandler handler;
    CDocument document(&handler);
    EXPECT_TRUE(document.Open(
        Testing::Memory(Testing::CopierPageFile(content, kResources,
                                                {{6,
                                                  "<</Type/XObject/Subtype/Form/BBox[0 0 9 9]/OC 5 0 "
                                                  "R/Length 13>>\nstream\n0 0 m 1 1 l S\nendstream"}})),
        CTextString(), false));
    CPage page = document.GetPage(1);
    const CByteStreamPtr source = page.GetContent();
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    {
        CSimpleContentCopier copier(&document, source.Get(), CRect(0, 0, 200, 100), 0, output.Get());
        CParserContext context(&document, page.GetResources());
        copier.ParseContent(&context, false);
    }
    return {Testing::Text(*output), handler.m_codes};
}

bool Has(const std::vector<TPDFErrorCode>& codes, TPDFErrorCode code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

TEST(SimpleContentCopier, WritesEachOperatorInItsNormalForm) {
    struct Case {
        const char* content;
        const char* written;
    };
    const Case cases[] = {
        // Device colours in their general form.
        {"0.5 g 1 0 0 RG 0 0 1 0 k",
         "/DeviceGray cs\n0.5 scn\n/DeviceRGB CS\n1 0 0 SCN\n/DeviceCMYK cs\n0 0 1 0 scn\n"},
        // An identity cm is left out.
        {"1 0 0 1 0 0 cm 2 0 0 2 5 5 cm", "2 0 0 2 5 5 cm\n"},
        // A close before the stroke is folded into it; v stays v.
        {"0 0 m 10 10 l h S 0 0 m 1 1 2 2 v W* n", "0 0 m\n10 10 l\ns\n0 0 m\n1 1 2 2 v\nW*\nn\n"},
        // A W before its path is written with the path's painting.
        {"W 5 5 10 10 re n 0 0 9 9 re f", "5 5 10 10 re\nW\nn\n0 0 9 9 re\nf\n"},
        // The text operators that the parser takes apart.
        {"BT /F1 12 Tf 1 2 TD 3 TL T* (a) ' 1 2 (b) \" 50 Tz ET",
         "BT\n/F1 12 Tf\n-2 TL\n1 2 Td\n3 TL\n0 -3 Td\n0 -3 Td\n(a) Tj\n1 Tw\n2 Tc\n0 -3 Td\n(b) Tj\n50 "
         "Tz\nET\n"},
        // The graphics-state dictionary alone: its line width and font are
        // its own.
        {"/G gs 2 J 1 j [3 1] 0 d", "/G gs\n2 J\n1 j\n[3 1 ] 0 d\n"},
        // Hidden optional content: painting ends the path, text, images
        // and XObjects are left out, state and marked content remain.
        {"/OC /Hidden BDC 0 0 10 10 re f 2 w BT /F1 12 Tf (hi) Tj ET /X Do EMC /X Do",
         "/OC /Hidden BDC\n0 0 10 10 re\nn\n2 w\nBT\n/F1 12 Tf\nET\nEMC\n/X Do\n"},
        // The end of the content closes nothing.
        {"BT /F1 12 Tf (a) Tj", "BT\n/F1 12 Tf\n(a) Tj\n"},
        {"0 0 m 5 5 l", "0 0 m\n5 5 l\n"},
        // Type 3 metrics.
        {"500 0 d0 500 0 0 0 400 700 d1", "500 0 d0\n500 0 0 0 400 700 d1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(Rewrite(c.content).text, c.written);
    }
}

TEST(SimpleContentCopier, FaultsAreReportedAndTheOperatorWritten) {
    const CRewritten restore = Rewrite("Q 0 0 5 5 re f");
    EXPECT_EQ(restore.text, "Q\n0 0 5 5 re\nf\n");
    EXPECT_TRUE(Has(restore.codes, kStackUnderflow));

    const CRewritten unknown = Rewrite("/Missing Do");
    EXPECT_EQ(unknown.text, "/Missing Do\n");
    EXPECT_TRUE(Has(unknown.codes, kUnknownXObject));
}

}  // namespace
}  // namespace PDF
