// Pages of an input copied as groups of the output: the form's box, matrix,
// content and transparency group, the annotations that travel with it, and
// their placement on the pages the group is painted on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cvrndoc/doclcms.h"
#include "gtl/gtl_support.h"
#include "gtl/gtlcontentgenerator.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "zidive/file/pdfcompliance.h"

namespace PDF::GTL {
namespace {

using PDF::Testing::CPdfBuilder;
using Testing::CAssembly;
using Testing::Decoded;

// A one-page file (catalog 1, pages 2, page 3 with pageEntries, US Letter
// unless they give a media box) with objects numbered from 10 on.
std::string File(const std::string& pageEntries, const std::vector<std::string>& objects = {}) {
    CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    const char* media = pageEntries.find("/MediaBox") == std::string::npos ? "/MediaBox [0 0 612 792] " : "";
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R " + std::string(media) + pageEntries + " >>");
    int number = 10;
    for (const std::string& body : objects) pdf.Object(number++, body);
    pdf.XRefTable("/Size " + std::to_string(number) + " /Root 1 0 R");
    return pdf.Text();
}

std::string Stream(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

ZAZ::CObjectPtr<CGroup> CopyFirstPage(CAssembly& assembly, const std::string& bytes, unsigned flags) {
    CInputDocument* input = assembly.AddInput(bytes);
    if (input == nullptr) return nullptr;
    CPage page(input->GetPage(1), input, eContentClosed);
    return assembly.Output()->CopyGroup(page, flags);
}

std::string Numbers(const CObjectPtr& array) {
    std::string text;
    for (int index = 0; IsArray(array) && index < array->GetSize(); ++index) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%g", index > 0 ? " " : "",
                      array->GetAt(index)->GetRealValue());
        text += number;
    }
    return text;
}

// The form holds the page as displayed: its crop box, the matrix that turns
// it upright at the origin, its content (joined when in parts) and a
// transparency group when the page has none.
TEST(GtlGroupCopyTest, TheFormHoldsThePageAsDisplayed) {
    const std::string hex = "71 30 20 30 20 31 20 72 67 20 51>";  // "q0 0 1 rg Q" in ASCIIHex
    const struct {
        const char* name;
        std::string page;
        std::vector<std::string> objects;
        const char* bbox;
        const char* matrix;
        const char* filter;
        std::string content;
    } cases[] = {
        {"rotated",
         "/MediaBox [0 0 700 900] /Rotate 90 /CropBox [10 20 610 820] /Contents 10 0 R",
         {Stream("", "0 g")},
         "10 20 610 820",
         "0 -1 1 0 -20 610",
         "",
         "0 g"},
        {"upright", "/Contents 10 0 R", {Stream("", "0 g")}, "0 0 612 792", "", "", "0 g"},
        {"one encoded stream",
         "/Contents 10 0 R",
         {Stream("/Filter /ASCIIHexDecode", hex)},
         "0 0 612 792",
         "",
         "ASCIIHexDecode",
         "q0 0 1 rg Q"},
        {"three streams",
         "/Contents [10 0 R 11 0 R 12 0 R]",
         {Stream("", "q"), Stream("/Filter /ASCIIHexDecode", "30 20 67>"), Stream("", "Q")},
         "0 0 612 792",
         "",
         "FlateDecode",
         "q 0 g Q"},
        {"no content", "", {}, "0 0 612 792", "", "", " "},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CAssembly assembly;
        const ZAZ::CObjectPtr<CGroup> group = CopyFirstPage(assembly, File(test.page, test.objects), 0);
        ASSERT_NE(group, nullptr);
        const CObjectPtr& form = group->GetGroupObject();
        EXPECT_FALSE(form->IsLocked());
        EXPECT_EQ(group->GetContentState(), eContentClosed);
        EXPECT_TRUE(NameIs(Entry(form, "Subtype"), "Form"));
        EXPECT_EQ(Numbers(Entry(form, "BBox")), test.bbox);
        EXPECT_EQ(Numbers(Entry(form, "Matrix")), test.matrix);
        const char* filter = NameOf(Entry(form, "Filter"));
        EXPECT_STREQ(filter != nullptr ? filter : "", test.filter);
        EXPECT_EQ(Decoded(form), test.content);
        EXPECT_TRUE(NameIs(Entry(Entry(form, "Group"), "S"), "Transparency"));
        CRect box;
        group->GetBBox(box);
        EXPECT_EQ(box.left, 0);
        EXPECT_EQ(box.bottom, 0);
        EXPECT_FALSE(assembly.Close().empty());
    }
}

// Where the output may not hold transparency groups, a form gets none; a
// PDF/A-2 output without intent of its own gives a transparent page's form
// a group over the input's output profile.
TEST(GtlGroupCopyTest, TheFormsGroupFollowsTheOutputsConformance) {
    const std::unique_ptr<DOC::ClcmsProfile> srgb(DOC::ClcmsProfile::CreatesRGBProfile());
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> saved(new ZAZ::CMemoryStream());
    ASSERT_TRUE(srgb != nullptr && srgb->Save(saved.Get()));
    saved->Reset();
    const std::string profile = Testing::ReadAll(saved.Get());
    // A page painting at half opacity in a file that claims PDF/A part
    // (none for 0) and has an sRGB output intent.
    const auto file = [&profile](int part) {
        const std::string xmp =
            "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
            "rdf:about=\"\" "
            "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"><pdfaid:part>" +
            std::to_string(part) +
            "</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance></rdf:Description></rdf:RDF></x:xmpmeta>"
            "<?xpacket end=\"w\"?>";
        CPdfBuilder pdf;
        pdf.Object(1, std::string("<< /Type /Catalog /Pages 2 0 R /OutputIntents [12 0 R] ") +
                          (part > 0 ? "/Metadata 14 0 R >>" : ">>"));
        pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.Object(3,
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 10 0 R "
                   "/Resources << /ExtGState << /A 11 0 R >> >> >>");
        pdf.Object(10, Stream("", "/A gs 0 0 10 10 re f"));
        pdf.Object(11, "<< /ca 0.5 >>");
        pdf.Object(12,
                   "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB) "
                   "/DestOutputProfile 13 0 R >>");
        pdf.Object(13, Stream("/N 3", profile));
        pdf.Object(14, Stream("/Type /Metadata /Subtype /XML", xmp));
        pdf.XRefTable("/Size 15 /Root 1 0 R");
        return pdf.Text();
    };
    const struct {
        TPDFCompliance compliance;
        int part;
        const char* group;
    } cases[] = {{ePDFA1b, 1, ""}, {ePDFA2b, 2, "Transparency ICCBased"}, {0, 0, "Transparency"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.compliance);
        CAssembly assembly(test.compliance);
        const ZAZ::CObjectPtr<CGroup> group = CopyFirstPage(assembly, file(test.part), 0);
        ASSERT_NE(group, nullptr);
        const CObjectPtr attributes = Entry(group->GetGroupObject(), "Group");
        std::string shown = attributes != nullptr ? NameOf(Entry(attributes, "S")) : "";
        if (const CObjectPtr space = Entry(attributes, "CS"); space != nullptr) {
            shown += std::string(" ") + NameOf(space->GetAt(0));
            EXPECT_EQ(Decoded(space->GetAt(1)), profile);
        }
        EXPECT_EQ(shown, test.group);
    }
}

}  // namespace
}  // namespace PDF::GTL
