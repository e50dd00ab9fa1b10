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
#include "gtl/gtlformfieldcopier.h"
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

// ---- What travels with the group

// Paints group on a new page of assembly's output with matrix.
ZAZ::CObjectPtr<CPage> PaintedOnPage(CAssembly& assembly, CGroup& group, const CTransformMatrix& matrix) {
    const ZAZ::CObjectPtr<CPage> page = assembly.Output()->CreatePage(CRect(0, 0, 600, 600));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
    const ZAZ::CObjectPtr<CContentGenerator> generator(new CContentGenerator(page, stream.Get(), false));
    generator->CTM(matrix);
    const bool painted = generator->PaintGroup(group);
    return generator->EndStream() && painted ? page : nullptr;
}

std::string Subtypes(const CPage& page) {
    const CObjectPtr annotations = Entry(CObjectPtr(page.GetCorePage()), "Annots");
    std::string subtypes;
    for (int index = 0; IsArray(annotations) && index < annotations->GetSize(); ++index)
        subtypes +=
            std::string(subtypes.empty() ? "" : " ") + NameOf(Entry(annotations->GetAt(index), "Subtype"));
    return subtypes;
}

// Links and other annotations come under their bits, popups only with
// their parent, a reply's target once, and a signed signature's widget
// never; all arrive on the page the group is painted on.
TEST(GtlGroupCopyTest, AnnotationsTravelUnderTheirBits) {
    const std::vector<std::string> objects = {
        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>",
        "<< /Type /Annot /Subtype /Square /Rect [20 0 30 10] /Popup 12 0 R >>",
        "<< /Type /Annot /Subtype /Popup /Rect [40 0 50 10] /Parent 11 0 R >>",
        "<< /Type /Annot /Subtype /Text /Rect [60 0 70 10] /IRT 11 0 R >>",
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T (s) /V << /Type /Sig >> /Rect [80 0 90 10] >>",
        "<< /Type /Annot /Rect [100 0 110 10] >>"};
    const std::string file = File("/Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R]", objects);
    const struct {
        unsigned flags;
        const char* subtypes;
    } cases[] = {
        {0x1, "Link"},
        {0x2, "Square Popup Text"},
        {0x1 | 0x2 | 0x4000, "Link Square Popup Text"},
        {0, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.flags);
        CAssembly assembly;
        const ZAZ::CObjectPtr<CGroup> group = CopyFirstPage(assembly, file, test.flags);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->HasInteractiveContent(), test.flags != 0);
        const ZAZ::CObjectPtr<CPage> page = PaintedOnPage(assembly, *group, CTransformMatrix());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Subtypes(*page), test.subtypes);
        EXPECT_FALSE(assembly.Close().empty());
    }
}

// A group painted into a group and that onto a page brings its
// annotations with both matrices, the inner one first.
TEST(GtlGroupCopyTest, NestedGroupsPlaceWithTheProductOfTheirMatrices) {
    CAssembly assembly;
    const ZAZ::CObjectPtr<CGroup> inner = CopyFirstPage(
        assembly, File("/Annots [10 0 R]", {"<< /Type /Annot /Subtype /Square /Rect [10 20 30 40] >>"}), 0x2);
    ASSERT_NE(inner, nullptr);
    const ZAZ::CObjectPtr<CGroup> outer = assembly.Output()->CreateGroup(CRect(0, 0, 600, 600), true, true);
    {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream());
        const ZAZ::CObjectPtr<CContentGenerator> generator(new CContentGenerator(outer, stream.Get(), false));
        generator->CTM(CTransformMatrix(2, 0, 0, 2, 0, 0));
        ASSERT_TRUE(generator->PaintGroup(*inner));
        ASSERT_TRUE(generator->EndStream());
    }
    EXPECT_FALSE(outer->CanPaintGroup(*inner));
    const ZAZ::CObjectPtr<CPage> page =
        PaintedOnPage(assembly, *outer, CTransformMatrix(1, 0, 0, 1, 100, 50));
    ASSERT_NE(page, nullptr);
    const CObjectPtr annotations = Entry(CObjectPtr(page->GetCorePage()), "Annots");
    ASSERT_TRUE(IsArray(annotations));
    ASSERT_EQ(annotations->GetSize(), 1);
    EXPECT_EQ(Numbers(Entry(annotations->GetAt(0), "Rect")), "120 90 160 130");
}

// The first Tf's size is scaled, written with six decimals; a string
// without a size and a font name before Tf stays as it is.
TEST(GtlGroupCopyTest, DefaultAppearancesScaleTheirFirstFontSize) {
    const struct {
        const char* da;
        double factor;
        const char* scaled;
    } cases[] = {
        {"/Helv 12 Tf 0 g", 2, "/Helv 24.000000 Tf 0 g"},
        {"0 g /Helv 10 Tf", 2, "0 g /Helv 20.000000 Tf"},
        {"/F1 9 Tf /F2 8 Tf", 0.5, "/F1 4.500000 Tf /F2 8 Tf"},
        {"0 g", 2, "0 g"},
        {"12 Tf", 2, "12 Tf"},
        {"Tf", 2, "Tf"},
        {"", 3, ""},
        {"/Helv 1e300 Tf", 10, nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.da);
        const CObjectPtr copy = CDACopier(test.factor).Copy(CString(test.da));
        ASSERT_NE(copy, nullptr);
        const std::string_view scaled = copy->GetStringValue().ToStringView();
        if (test.scaled != nullptr) {
            EXPECT_EQ(scaled, test.scaled);
        } else {
            // A size too wide for a short buffer is still written whole.
            EXPECT_EQ(scaled.substr(0, 7), "/Helv 1");
            EXPECT_EQ(scaled.substr(scaled.size() - 10), ".000000 Tf");
        }
    }
}

// The structure that tags the page's content is redirected to the form:
// its marked content becomes a reference into the form's stream, and the
// element lands on the page the group is painted on.
TEST(GtlGroupCopyTest, StructureFollowsTheFormToItsPage) {
    CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 20 0 R /MarkInfo << /Marked true >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3,
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 10 0 R /StructParents 0 >>");
    pdf.Object(10, Stream("", "/P << /MCID 0 >> BDC 0 0 10 10 re f EMC"));
    pdf.Object(20, "<< /Type /StructTreeRoot /K 21 0 R /ParentTree 22 0 R /ParentTreeNextKey 1 >>");
    pdf.Object(21, "<< /Type /StructElem /S /P /P 20 0 R /Pg 3 0 R /K 0 >>");
    pdf.Object(22, "<< /Nums [0 [21 0 R]] >>");
    pdf.XRefTable("/Size 23 /Root 1 0 R");
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(pdf.Text());
    ASSERT_NE(input, nullptr);
    CPage source(input->GetPage(1), input, eContentClosed);
    const ZAZ::CObjectPtr<CGroup> group = assembly.Output()->CopyGroup(source, 0x10);
    ASSERT_NE(group, nullptr);
    const CObjectPtr& form = group->GetGroupObject();
    EXPECT_TRUE(IsInteger(Entry(form, "StructParents")));
    EXPECT_TRUE(group->HasInteractiveContent());
    const ZAZ::CObjectPtr<CPage> page = PaintedOnPage(assembly, *group, CTransformMatrix());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->CanPaintGroup(*group));
    ASSERT_TRUE(assembly.Output()->AppendPage(*page));
    const std::string bytes = assembly.Close();
    CDocument written(static_cast<ZAZ::IErrorContext*>(nullptr));
    const CByteStreamPtr stream = Testing::Memory(bytes);
    ASSERT_TRUE(written.Open(stream.Get(), CTextString(), false));
    const CObjectPtr kids = Entry(Entry(written.GetCatalog(), "StructTreeRoot"), "K");
    const CObjectPtr element = IsArray(kids) ? kids->GetAt(0) : kids;
    const CObjectPtr pages = Entry(Entry(written.GetCatalog(), "Pages"), "Kids");
    const CObjectPtr writtenPage = IsArray(pages) ? pages->GetAt(0) : CObjectPtr();
    ASSERT_NE(writtenPage, nullptr);
    EXPECT_EQ(Entry(element, "Pg")->GetObjNumber(), writtenPage->GetObjNumber());
    const CObjectPtr content = Entry(element, "K");
    const CObjectPtr item = IsArray(content) ? content->GetAt(0) : content;
    EXPECT_TRUE(NameIs(Entry(item, "Type"), "MCR"));
    EXPECT_EQ(IntegerOf(Entry(item, "MCID")), 0);
    const CObjectPtr xobjects = Entry(Entry(writtenPage, "Resources"), "XObject");
    ASSERT_TRUE(IsDictionary(xobjects));
    EXPECT_EQ(Entry(item, "Stm")->GetObjNumber(), xobjects->GetValue(xobjects->GetBegin())->GetObjNumber());
}

// Flattened annotations do not travel: their appearances are painted right
// after the group, in its space.
TEST(GtlGroupCopyTest, FlattenedAppearancesAreCarriedAsXObjects) {
    const std::string file =
        File("/Annots [10 0 R 11 0 R]",
             {"<< /Type /Annot /Subtype /Square /Rect [10 20 30 40] /AP << /N 12 0 R >> >>",
              "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>",
              Stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 0 20 20 re f")});
    CAssembly assembly;
    const ZAZ::CObjectPtr<CGroup> group = CopyFirstPage(assembly, file, 0x40 | 0x2 | 0x1);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetXObjects().size(), 1u);
    EXPECT_TRUE(NameIs(Entry(group->GetXObjects()[0].xobject, "Subtype"), "Form"));
    const ZAZ::CObjectPtr<CPage> page = PaintedOnPage(assembly, *group, CTransformMatrix());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Subtypes(*page), "Link");
    EXPECT_FALSE(assembly.Close().empty());
}
}  // namespace
}  // namespace PDF::GTL
