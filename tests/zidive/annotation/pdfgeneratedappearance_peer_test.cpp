// Appearances generated for links and for free texts of generated rich
// text, as Debian's tools see them: the links' borders drawn where the
// generator puts them by pdftoppm (mutool draws no link appearance); the rich text's
// paragraph read back by pikepdf and its text found by both renderers'
// text output; every file clean for qpdf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "annotation_support.h"
#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "python_support.h"
#include "render_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdffreetextannotation.h"
#include "zidive/annotation/pdflinkannotation.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;

// The text's units, each below 128 as one byte.
std::string Ascii(const CTextString& text) {
    std::string out;
    for (const unsigned short* unit = text; unit != nullptr && *unit != 0; ++unit)
        out += static_cast<char>(*unit < 128 ? *unit : '?');
    return out;
}

std::string Content(const CObjectPtr& form) {
    std::string content = Testing::ReadAll(form->GetDecodedStream().Get());
    std::replace(content.begin(), content.end(), '\n', ' ');
    return content;
}

// Links 4 to 7: a blue border 2 wide, one of width 0, an underline under
// one quadrilateral and a colour of two components.
std::string Links() {
    return Testing::AnnotatedFile(
        "[4 0 R 5 0 R 6 0 R 7 0 R]",
        {Body("<</Type /Annot /Subtype /Link /Rect [50 50 150 70] /C [0 0 1] /BS <</W 2>>>>"),
         Body("<</Type /Annot /Subtype /Link /Rect [50 100 150 120] /C [0 0 1] /BS <</W 0>>>>"),
         Body("<</Type /Annot /Subtype /Link /Rect [50 150 150 170] /C [1 0 0] /BS <</W 2 /S /U>>"
              " /QuadPoints [60 155 140 155 140 165 60 165]>>"),
         Body("<</Type /Annot /Subtype /Link /Rect [50 200 150 220] /C [0 0] /BS <</W 2>>>>")});
}

TEST(GeneratedAppearancePeers, LinksDrawTheirBorderInTheirColour) {
    CAnnotatedDocument file(Links());
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.Count(), 4);
    for (int index = 0; index < 4; ++index)
        EXPECT_TRUE(file.Annot(index)->CreateAppearance(eAnnotAPNormal, nullptr, false)) << index;
    // The box's rectangle, half the line inside it.
    const CObjectPtr border = file.Annot(0)->GetAppearance(eAnnotAPNormal, nullptr);
    ASSERT_NE(border, nullptr);
    EXPECT_NE(Content(border).find("1 1 98 18 re"), std::string::npos) << Content(border);
    EXPECT_EQ(file.Annot(1)->GetAppearance(eAnnotAPNormal, nullptr), nullptr);
    // The underline: the quadrilateral's first edge in the box.
    const CObjectPtr underline = file.Annot(2)->GetAppearance(eAnnotAPNormal, nullptr);
    ASSERT_NE(underline, nullptr);
    EXPECT_NE(Content(underline).find("10 5 m 90 5 l"), std::string::npos) << Content(underline);
    EXPECT_EQ(Content(underline).find(" re"), std::string::npos) << Content(underline);
    EXPECT_EQ(file.Annot(3)->GetAppearance(eAnnotAPNormal, nullptr), nullptr);
    for (int index = 0; index < 4; ++index) file.Annot(index)->Store(nullptr);
    const std::string written = file.Written();
    EXPECT_TRUE(Testing::QpdfAccepts(written));

    if (!Testing::HasRenderer(Testing::TRenderer::eMutool) ||
        !Testing::HasRenderer(Testing::TRenderer::ePoppler))
        GTEST_SKIP() << "needs mupdf-tools and poppler-utils";
    // mutool (1.21) draws no link appearance, whatever the flags: it only
    // has to draw the page. pdftoppm draws the left edge of the blue border
    // (x 50 to 52, the page 300 high), the inside of the box left blank and
    // the red underline.
    ASSERT_TRUE(Testing::Render(Testing::TRenderer::eMutool, written).has_value());
    const auto poppler = Testing::Render(Testing::TRenderer::ePoppler, written);
    ASSERT_TRUE(poppler.has_value());
    const unsigned char* edge = poppler->At(50, 300 - 60);
    EXPECT_TRUE(edge[2] > 180 && edge[0] < 100) << int(edge[0]) << " " << int(edge[2]);
    EXPECT_EQ(poppler->At(100, 300 - 60)[0], 255);
    const unsigned char* under = poppler->At(100, 300 - 155);
    EXPECT_TRUE(under[0] > 180 && under[2] < 100) << int(under[0]) << " " << int(under[2]);
    // The link of width 0 draws nothing.
    EXPECT_EQ(poppler->At(100, 300 - 101)[2], 255);
}

// The free text's RC and DS as pikepdf reads them.
constexpr const char* kRichTextScript = R"py(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
annot = pdf.pages[0].Annots[0]
print(str(annot.RC))
print(str(annot.DS))
)py";

TEST(GeneratedAppearancePeers, AFreeTextOfGeneratedRichTextShowsItsParagraph) {
    if (!Testing::HasPython("pikepdf") || !Testing::Succeeds("mutool -v") ||
        !Testing::Succeeds("pdftotext -v"))
        GTEST_SKIP() << "needs pikepdf, mupdf-tools and poppler-utils";
    Testing::CNewDocument document;
    CCreator& creator = document.creator;
    CObjectPtr page = creator.GetPageTree()->CreatePage();
    page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 300, 300)));
    ASSERT_GT(creator.GetPageTree()->AddPage(page, -1), 0);
    CPage_new* companion = creator.GetPageNew(page);
    ASSERT_NE(companion, nullptr);
    const ZAZ::CObjectPtr<CAnnotation> made(CAnnotation::Create("FreeText"));
    auto* freeText = static_cast<CFreeTextAnnotation*>(made.Get());
    freeText->SetRect(CRect(20, 150, 280, 250));
    freeText->SetContents(CString("Tom & Jerry\nsay <hello>"));
    ASSERT_TRUE(companion->AddAnnot(freeText));
    freeText->GenerateRichtextFromContents();
    const std::string rich = Ascii(freeText->GetRawRichText());
    EXPECT_NE(rich.find("<p>Tom &amp; Jerry&#13;say &lt;hello&gt;</p></body>"), std::string::npos) << rich;
    EXPECT_EQ(Ascii(freeText->GetDefaultStyle()),
              "font-family:Helvetica; font-size:12.000000pt; color:#000000");
    EXPECT_TRUE(freeText->CreateAppearance(eAnnotAPNormal, nullptr, false));
    freeText->Store(nullptr);
    creator.SetModified(true);
    const std::string written = document.Written();
    EXPECT_TRUE(Testing::QpdfAccepts(written));
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-richtext-" + std::to_string(getpid()) + ".pdf");
    std::ofstream(path, std::ios::binary) << written;
    const std::string read = Testing::RunPython(kRichTextScript, "'" + path.string() + "'");
    EXPECT_NE(read.find("xfa:spec=\"2.0.2\""), std::string::npos) << read;
    EXPECT_NE(read.find("font-family:Helvetica"), std::string::npos) << read;
    for (const std::string& command : {"mutool draw -q -F txt -o - '" + path.string() + "' 2>/dev/null",
                                       "pdftotext '" + path.string() + "' -"}) {
        const std::string text = Testing::Output(command);
        EXPECT_NE(text.find("Tom & Jerry"), std::string::npos) << command << "\n" << text;
        EXPECT_NE(text.find("say <hello>"), std::string::npos) << command << "\n" << text;
    }
    std::filesystem::remove(path);
}

// Text beyond the western code pages is shown through a composite font
// that covers it, in a plain document as in PDF/A-2b: pdftotext reads it
// whole, where a simple font showed bullets.
TEST(GeneratedAppearancePeers, AFreeTextBeyondTheWesternCodePagesIsShownWhole) {
    if (!Testing::Succeeds("pdftotext -v") || !Testing::Succeeds("fc-list :lang=zh | grep -q ."))
        GTEST_SKIP() << "needs poppler-utils and a CJK font";
    for (const bool pdfa : {false, true}) {
        SCOPED_TRACE(pdfa);
        Testing::CNewDocument document(pdfa ? std::optional<TPDFCompliance>(ePDFA2b) : std::nullopt);
        CCreator& creator = document.creator;
        CObjectPtr page = creator.GetPageTree()->CreatePage();
        page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 300, 300)));
        ASSERT_GT(creator.GetPageTree()->AddPage(page, -1), 0);
        CPage_new* companion = creator.GetPageNew(page);
        const ZAZ::CObjectPtr<CAnnotation> made(CAnnotation::Create("FreeText"));
        auto* freeText = static_cast<CFreeTextAnnotation*>(made.Get());
        freeText->SetRect(CRect(20, 150, 280, 250));
        freeText->SetContents(CTextString(reinterpret_cast<const unsigned short*>(u"Hello \u4e16\u754c")));
        ASSERT_TRUE(companion->AddAnnot(freeText));
        EXPECT_TRUE(freeText->CreateAppearance(eAnnotAPNormal, nullptr, false));
        const CObjectPtr fonts =
            Entry(Entry(freeText->GetAppearance(eAnnotAPNormal, nullptr), "Resources"), "Font");
        ASSERT_TRUE(IsDictionary(fonts));
        EXPECT_TRUE(NameIs(Entry(fonts->GetValue(fonts->GetBegin()), "Subtype"), "Type0"));
        freeText->Store(nullptr);
        creator.SetModified(true);
        const std::string written = document.Written();
        EXPECT_TRUE(Testing::QpdfAccepts(written));
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("cvrn-cjk-" + std::to_string(getpid()) + ".pdf");
        std::ofstream(path, std::ios::binary) << written;
        const std::string text = Testing::Output("pdftotext '" + path.string() + "' -");
        EXPECT_NE(text.find("Hello \xe4\xb8\x96\xe7\x95\x8c"), std::string::npos) << text;
        std::filesystem::remove(path);
    }
}

}  // namespace
}  // namespace PDF
