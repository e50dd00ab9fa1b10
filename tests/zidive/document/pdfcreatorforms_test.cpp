/*
 * Makes forms, OPI and alternate image dictionaries and outlines with a creator and checks what it
 * produced. Small helpers turn a dictionary into its list of keys, a stream into its decoded text
 * and a finished document into a temporary file. The dictionary tests compare key lists, so a
 * missing, extra or misplaced entry fails them. The rendering and outline tests save the document
 * and let outside tools read it; they are skipped where those tools are not installed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/pdfcontentgeneratorex.h"
#include "document/pdfbtree.h"
#include "document_support.h"
#include "object/pdfvalueaccess.h"
#include "python_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfoutline.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// Walks the dictionary by position from GetBegin to GetEnd, so the keys come in its own order.
// Comparing the result with a vector checks that order as well as which entries exist.
std::vector<std::string> Keys(const CObjectPtr& dictionary) {
    std::vector<std::string> keys;
    for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p))
        keys.emplace_back(dictionary->GetKey(p));
    return keys;
}

std::string Content(const CObjectPtr& stream) {
    return Testing::ReadAll(stream->GetDecodedStream());
}

// The process id in the name keeps test processes running at the same time apart. The stream is a
// temporary, so the file is flushed and closed at the end of its statement, before another program
// gets the path. The caller removes the file.
std::string SavedPath(Testing::CNewDocument& document, const char* name) {
    const std::string path = ::testing::TempDir() + name + std::to_string(getpid()) + ".pdf";
    std::ofstream(path, std::ios::binary) << document.Written();
    return path;
}

TEST(CreatorFormsTest, AnUntouchedFormHoldsOneSpace) {
    Testing::CNewDocument document;
    const CObjectPtr form = document.creator.CreateForm(CRect(0, 0, 20, 10));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Keys(form), (std::vector<std::string>{"Type", "Subtype", "FormType", "BBox"}));
    EXPECT_EQ(Content(form), " ");
    EXPECT_EQ(form->GetEntry("Filter"), nullptr);
}

// A form drawn by the content generator and painted twice on a page.
TEST(CreatorFormsTest, ADrawnFormRenders) {
    if (!Testing::Succeeds("command -v pdftoppm >/dev/null && command -v qpdf >/dev/null"))
        GTEST_SKIP() << "needs poppler-utils and qpdf";
    Testing::CNewDocument document;
    CCreator& creator = document.creator;
    const CObjectPtr form = creator.CreateForm(CRect(0, 0, 50, 50));
    // One dictionary serves twice: the generator holds it while drawing and the form gets it as
    // Resources afterwards, so whatever the generator records in it reaches the form.
    const CObjectPtr formResources(new CDictionaryObject());
    {
        // The generator and the encoding stream live only in this block, so both are released
        // before the form goes on a page and the document is written.
        const CByteStreamPtr content = form->GetEncodeFilter("FlateDecode", CObjectPtr());
        CContentGeneratorEx generator(&creator, formResources, content);
        CColor blue;
        blue.m_count = 3;
        blue.m_components[2] = 1;
        generator.SetFillColorSpace(creator.CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
        generator.SetFillColor(blue, CObjectPtr());
        generator.Rectangle(0, 0, 50, 50);
        generator.FillPath();
        generator.EndStream();
    }
    form->AddEntry("Resources", formResources);
    CObjectPtr page = creator.GetPageTree()->CreatePage();
    page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 200, 100)));
    const CObjectPtr xobjects(new CDictionaryObject());
    xobjects->AddEntry("F", form);
    const CObjectPtr resources(new CDictionaryObject());
    resources->AddEntry("XObject", xobjects);
    page->AddEntry("Resources", resources);
    const CObjectPtr contents = creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
    // Each painting sits between q and Q so that its shift ends with it. The squares cover 10 to
    // 60 and 120 to 170 across; without the first Q the shifts would add up and the second square
    // would start at 130, 20.
    contents->Encode(Testing::Memory("q 1 0 0 1 10 10 cm /F Do Q q 1 0 0 1 120 10 cm /F Do Q"), nullptr,
                     CObjectPtr());
    page->AddEntry("Contents", contents);
    ASSERT_GT(creator.GetPageTree()->AddPage(page, -1), 0);
    creator.SetModified(true);
    const std::string path = SavedPath(document, "drawn-form-");
    EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + path + "' >/dev/null"));
    // At 72 dots per inch a point is a pixel, so the image is 200 by 100. PPM rows run from the
    // top down, hence the flip in at(): for (35, 35) the row is 100 - 1 - 35 = 64 and the offset 3
    // * (64 * 200 + 35) = 38505. The first two probes are the middles of the squares; (90, 35)
    // lies in the gap and must stay white.
    const std::string probes = R"(
import re, subprocess, sys
data = subprocess.run(['pdftoppm', '-r', '72', sys.argv[1]], capture_output=True, check=True).stdout
header = re.match(rb'P6\s+(\d+)\s+(\d+)\s+\d+\s', data)
width, height = int(header.group(1)), int(header.group(2))
pixels = data[header.end():]
def at(x, y):
    offset = 3 * ((height - 1 - y) * width + x)
    return tuple(pixels[offset:offset + 3])
print(at(35, 35), at(145, 35), at(90, 35))
)";
    EXPECT_EQ(Testing::RunPython(probes, "'" + path + "'"), "(0, 0, 255) (0, 0, 255) (255, 255, 255)\n");
    std::filesystem::remove(path);
}

TEST(CreatorFormsTest, OutsideContentHasTheEntriesInOrder) {
    Testing::CNewDocument document;
    CCreator& creator = document.creator;
    CRect box(0, 0, 100, 50);
    const CObjectPtr fileSpec(new CStringObject(CTextString("other.pdf")));

    const CObjectPtr reference = creator.CreateReferenceForm(box, fileSpec, 3);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(Keys(reference), (std::vector<std::string>{"Type", "Subtype", "FormType", "BBox", "Ref"}));
    EXPECT_EQ(Keys(Entry(reference, "Ref")), (std::vector<std::string>{"F", "Page"}));
    EXPECT_EQ(IntegerOf(Entry(Entry(reference, "Ref"), "Page")), 3);
    EXPECT_EQ(Content(reference), " ");

    // The last argument picks the shape of the result. With true the Subtype is Form and a
    // Subtype2 entry is added; with false the Subtype itself is PS. Level1 is missing in the
    // second round because null is passed for it.
    for (const bool asForm : {true, false}) {
        const CObjectPtr level1(new CStringObject(CTextString("old")));
        const CObjectPtr postScript = creator.CreatePostScriptForm(box, Testing::Memory("0 0 moveto"),
                                                                   asForm ? level1 : CObjectPtr(), asForm);
        ASSERT_NE(postScript, nullptr);
        const std::vector<std::string> keys =
            asForm ? std::vector<std::string>{"Type", "Subtype", "Subtype2", "FormType",
                                              "BBox", "Level1",  "Filter"}
                   : std::vector<std::string>{"Type", "Subtype", "FormType", "BBox", "Filter"};
        EXPECT_EQ(Keys(postScript), keys) << asForm;
        EXPECT_STREQ(NameOf(Entry(postScript, "Subtype")), asForm ? "Form" : "PS");
        EXPECT_EQ(Content(postScript), "0 0 moveto");
        EXPECT_STREQ(NameOf(Entry(postScript, "Filter")), "FlateDecode");
    }

    const CObjectPtr parameters(new CDictionaryObject());
    // The filter name goes to FFilter and the parameters to FDecodeParms, which is written even
    // though the dictionary is empty. With null for both, as in the second call, neither entry
    // appears.
    const CObjectPtr external = creator.CreateFormFromFile(box, fileSpec, "DCTDecode", parameters);
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(Keys(external), (std::vector<std::string>{"Type", "Subtype", "FormType", "BBox", "F", "FFilter",
                                                        "FDecodeParms"}));
    EXPECT_EQ(Keys(creator.CreateFormFromFile(box, fileSpec, nullptr, CObjectPtr())),
              (std::vector<std::string>{"Type", "Subtype", "FormType", "BBox", "F"}));

    // The ten numbers split into two for Size, 100 and 50, and eight for Position. Both sit one
    // level down, in the dictionary under the 1.3 key.
    const CObjectPtr opi = creator.CreateOPI("big.tif", 100, 50, 0, 0, 1, 0, 1, 1, 0, 1);
    ASSERT_NE(opi, nullptr);
    EXPECT_EQ(Keys(opi), (std::vector<std::string>{"1.3"}));
    const CObjectPtr opi13 = Entry(opi, "1.3");
    EXPECT_EQ(Keys(opi13), (std::vector<std::string>{"Type", "Version", "F", "Size", "Position"}));
    EXPECT_EQ(IntegerOf(Entry(opi13, "Size").GetProxy()[0]), 100);
    EXPECT_EQ(IntegerOf(Entry(opi13, "Size").GetProxy()[1]), 50);
    EXPECT_EQ(Entry(opi13, "Position")->GetSize(), 8);

    const CObjectPtr image(new CDictionaryObject());
    // A false flag leaves DefaultForPrinting out instead of writing it as false, and a null last
    // argument leaves OC out.
    EXPECT_EQ(Keys(creator.CreateAlternate(true, image, image)),
              (std::vector<std::string>{"Image", "DefaultForPrinting", "OC"}));
    EXPECT_EQ(Keys(creator.CreateAlternate(false, image, CObjectPtr())), (std::vector<std::string>{"Image"}));
}

// PDF/A holds no content from outside the file: each maker refuses with one
// report and writes nothing.
TEST(CreatorFormsTest, PdfaDocumentsRefuseOutsideContent) {
    Testing::CRecordingHandler reports;
    CCreator creator(&reports);
    creator.SetCompliance(0x1701);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
    ASSERT_TRUE(
        creator.Create(output.Get(), CTextString(), CTextString(), -1, 128, "", "", CString(), false));
    CRect box(0, 0, 10, 10);
    const CObjectPtr fileSpec(new CStringObject(CTextString("x.pdf")));
    EXPECT_EQ(creator.CreateReferenceForm(box, fileSpec, 1), nullptr);
    EXPECT_EQ(creator.CreatePostScriptForm(box, Testing::Memory("x"), CObjectPtr(), true), nullptr);
    EXPECT_EQ(creator.CreateFormFromFile(box, fileSpec, nullptr, CObjectPtr()), nullptr);
    EXPECT_EQ(creator.CreateOPI("x", 1, 1, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(creator.CreateAlternate(false, CObjectPtr(new CDictionaryObject()), CObjectPtr()), nullptr);
    // Five refused calls must give five equal codes and nothing more, so a second report from one
    // maker, or one from Create, would fail here.
    EXPECT_EQ(reports.m_codes, std::vector<TPDFErrorCode>(5, 0x83410542u));
    EXPECT_NE(creator.CreateForm(box), nullptr);
}

// Items with and without destinations, three deep, stored as the catalog's
// outline and read back by pikepdf; an opened document's loaded outline is
// the one CreateOutlines gives.
TEST(CreatorOutlinesTest, ItemsReadBackInOrderWithTheirDestinations) {
    if (!Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs python3-pikepdf";
    Testing::CNewDocument document;
    CCreator& creator = document.creator;
    std::vector<CObjectPtr> pages;
    for (int i = 0; i < 3; ++i) {
        CObjectPtr page = creator.GetPageTree()->CreatePage();
        page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 100, 100)));
        ASSERT_GT(creator.GetPageTree()->AddPage(page, -1), 0);
        pages.push_back(page);
    }
    // The page object itself is the first element, so the saved destination refers to the page and
    // the Python listing can find it by object number.
    auto fit = [](const CObjectPtr& page) {
        const CObjectPtr destination(new CArrayObject());
        destination->Add(page);
        destination->Add(CObjectPtr(new CNameObject("Fit")));
        return destination;
    };
    COutline* outline = creator.CreateOutlines();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(creator.CreateOutlines(), outline);
    // The first argument is the parent: the outline for a top-level item, an item to nest beneath
    // it. Three and Four point at pages 2 and 1, so a listing that merely numbered pages in item
    // order would not pass.
    COutlineItem* one = creator.AddOutlineItem(outline, CTextString("One"), fit(pages[0]));
    COutlineItem* two = creator.AddOutlineItem(one, CTextString("Two"), CObjectPtr());
    creator.AddOutlineItem(two, CTextString("Three"), fit(pages[2]));
    creator.AddOutlineItem(outline, CTextString("Four"), fit(pages[1]));
    ZAZ::CObjectPtr<COutlineItem> loose;
    loose.Attach(creator.CreateOutlineItem(CTextString("Loose"), CObjectPtr()));
    EXPECT_EQ(loose->GetDestination(), nullptr);
    creator.GetCatalog()->AddEntry("Outlines", CObjectPtr(outline->Store(&creator)));
    creator.SetModified(true);
    const std::string path = SavedPath(document, "outline-");
    const std::string listing = R"(
import pikepdf, sys
pdf = pikepdf.open(sys.argv[1])
pages = {p.objgen: i for i, p in enumerate(pdf.pages)}
def walk(items, depth):
    for item in items:
        d = item.destination
        page = pages.get(d[0].objgen) if d is not None else None
        print(depth, item.title, page)
        walk(item.children, depth + 1)
with pdf.open_outline() as outline:
    walk(outline.root, 0)
)";
    EXPECT_EQ(Testing::RunPython(listing, "'" + path + "'"), "0 One 0\n1 Two None\n2 Three 2\n0 Four 1\n");

    CCreator reopened(nullptr);
    std::ifstream saved(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(saved)), {});
    ASSERT_TRUE(reopened.Open(Testing::Memory(bytes), CTextString(), false));
    // The loaded outline is fetched first, so CreateOutlines has an existing one to return. Only
    // One and Four are direct children, hence 2; Two and Three sit deeper.
    COutline* loaded = reopened.GetOutlines();
    EXPECT_EQ(reopened.CreateOutlines(), loaded);
    EXPECT_EQ(loaded->GetChildren().GetSize(), 2);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace PDF
