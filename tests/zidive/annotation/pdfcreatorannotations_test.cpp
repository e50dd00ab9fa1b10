/*
 * Annotations are put on pages through the creator's interface and checked twice, on the live
 * objects and on the written bytes. The tests that build a new document add a page to the page
 * tree first and only then annotate it, either through its companion or by page number in the
 * one-call highlight. Before writing they mark the creator as modified, and the bytes are then
 * reopened by the library or handed to qpdf or pikepdf. The last test opens a hand-built file
 * instead, to reach a page that refuses the annotation. The PDF/A test skips itself when its
 * profile or pikepdf is absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "document/pdfbtree.h"
#include "document_support.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "python_support.h"
#include "render_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// The array is converted by CRect's assignment, so the box is made empty first and assigned
// afterwards. The highlight test uses it to turn a form's BBox entry into something Corners can
// print.
CRect BoxOf(const CObjectPtr& array) {
    CRect box;
    box = array;
    return box;
}

// Every subtype name, and one the model does not know, made with and
// without an appearance, put on a page and written: each keeps its subtype,
// rectangle and normal appearance.
TEST(CreatorAnnotationsTest, EverySubtypeKeepsItsRectAndAppearance) {
    Testing::CNewDocument document;
    CCreator& creator = document.creator;
    CObjectPtr page = creator.GetPageTree()->CreatePage();
    page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 600, 600)));
    ASSERT_GT(creator.GetPageTree()->AddPage(page, -1), 0);
    CPage_new* companion = creator.GetPageNew(page);
    ASSERT_NE(companion, nullptr);
    const std::vector<const char*> names = {
        "Text",        "Link",      "FreeText",       "Line",     "Square",    "Circle",  "Polygon",
        "PolyLine",    "Highlight", "Underline",      "Squiggly", "StrikeOut", "Stamp",   "Caret",
        "Ink",         "Popup",     "FileAttachment", "Sound",    "Movie",     "Widget",  "Screen",
        "PrinterMark", "TrapNet",   "Watermark",      "3D",       "Redact",    "Invented"};
    // One form serves as the normal appearance of all the annotations that get one, so the written
    // annotations can share it.
    const CObjectPtr appearance = creator.CreateForm(CRect(0, 0, 10, 10));
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Boxes are 8 wide at steps of 10, so the left edge tells which annotation was read back:
        // index 3 gives 30 to 38, and the last, index 26, gives 260 to 268, still on the page.
        // These are whole numbers, which is why exact comparison of doubles works below.
        CRect rect(10.0 * i, 20, 10.0 * i + 8, 28);
        // Even indices get an appearance and odd ones a null pointer. The check on the reread file
        // repeats the same parity test, so the two must change together.
        const bool withAppearance = i % 2 == 0;
        const ZAZ::CObjectPtr<CAnnotation> annotation(
            creator.CreateAnnotation(names[i], rect, withAppearance ? appearance : CObjectPtr()));
        ASSERT_NE(annotation, nullptr) << names[i];
        EXPECT_STREQ(static_cast<const char*>(annotation->GetSubtype()), names[i]);
        EXPECT_EQ(annotation->GetRect().left, 10.0 * i);
        EXPECT_EQ(annotation->GetAppearance(eAnnotAPNormal, nullptr) != nullptr, withAppearance) << names[i];
        EXPECT_TRUE(companion->AddAnnot(annotation)) << names[i];
    }
    creator.SetModified(true);
    const std::string written = document.Written();
    // The cast gives the null pointer the type of an error context, which selects that
    // constructor.
    CDocument reread(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(reread.Open(Testing::Memory(written), CTextString(), false));
    const CObjectPtr annots = reread.GetPage(1)->GetEntry("Annots");
    // This has to be an assertion that stops the test, since the loop below indexes the array by
    // the length of names.
    ASSERT_EQ(annots->GetSize(), static_cast<int>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const CObjectPtr annotation = annots.GetProxy()[static_cast<int>(i)];
        EXPECT_STREQ(NameOf(Entry(annotation, "Subtype")), names[i]);
        // Element 0 of Rect is the left edge, the one coordinate that differs between the
        // annotations.
        EXPECT_EQ(Entry(annotation, "Rect").GetProxy()[0]->GetRealValue(), 10.0 * i);
        EXPECT_EQ(Entry(Entry(annotation, "AP"), "N") != nullptr, i % 2 == 0) << names[i];
    }
}

// A highlight in one call: placed from the page as shown (here turned a
// quarter clockwise, so the shown 400 by 200 page is the 200 by 400 media box
// on its side and its top edge the box's left one), with the rectangle as its one quadrilateral and an
// appearance that fills its box in the colour, multiplied.
TEST(CreatorAnnotationsTest, HighlightsInOneCall) {
    Testing::CNewDocument document;
    CCreator& creator = document.creator;
    for (const int rotate : {0, 90}) {
        CObjectPtr page = creator.GetPageTree()->CreatePage();
        page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 200, 400)));
        page->AddEntry("Rotate", CObjectPtr(new CIntegerObject(rotate)));
        // Index -1 appends, so the unturned page becomes number 1 and the one turned by 90 number
        // 2. The table of cases below relies on that order.
        ASSERT_GT(creator.GetPageTree()->AddPage(page, -1), 0);
    }
    CRect rect(10, 20, 50, 30);
    CColor yellow;
    yellow.CreateRgbColor(1, 1, 0);
    // Page numbers start at 1 and there are two pages, so 0, -1 and 3 all name no page and the
    // call must return null.
    for (const int number : {0, -1, 3})
        EXPECT_EQ(creator.CreateAnnotationHighlight(number, rect, yellow, 4, CString(), CString()), nullptr);
    // On the turned page a shown point (x, y) lands at (200 - y, x) in the media box. The shown
    // corners (10, 20) and (50, 30) become (180, 10) and (170, 50), which in ordered form is 170
    // 10 180 50.
    const struct {
        int page;
        const char* rect;
    } cases[] = {{1, "10 20 50 30"}, {2, "170 10 180 50"}};
    for (const auto& c : cases) {
        CHighlightAnnotation* highlight =
            creator.CreateAnnotationHighlight(c.page, rect, yellow, 4, CString("note"), CString("me"));
        ASSERT_NE(highlight, nullptr) << c.page;
        EXPECT_EQ(Testing::Corners(highlight->GetRect()), c.rect);
        EXPECT_EQ(highlight->GetPage(), creator.GetPageNew(creator.GetPage(c.page)));
        // The call puts the highlight on the page itself, without a separate AddAnnot. The count
        // is exactly 1 because each case uses a page of its own.
        EXPECT_EQ(highlight->GetPage()->GetAnnotCount(), 1);
        EXPECT_EQ(highlight->GetFlags(), 4);
        EXPECT_EQ(highlight->GetColor(), yellow);
        EXPECT_EQ(highlight->GetTextLabel(), CString("me"));
        const CRect placed = highlight->GetRect();
        // The corners go top left, top right, bottom left, bottom right, and not around the
        // outline. For the turned page that is 170 50, 180 50, 170 10, 180 10.
        const std::vector<double> quad = {placed.left, placed.top,    placed.right, placed.top,
                                          placed.left, placed.bottom, placed.right, placed.bottom};
        EXPECT_EQ(highlight->GetHeldQuadPoints(), quad);
        const CObjectPtr form = highlight->GetAppearance(eAnnotAPNormal, nullptr);
        ASSERT_NE(form, nullptr);
        // Width and height as the content stream should print them: "40 10" on page 1, and "10 40"
        // on page 2, where the sides are swapped.
        const std::string box = std::to_string(std::lround(placed.right - placed.left)) + " " +
                                std::to_string(std::lround(placed.top - placed.bottom));
        // The form has its own coordinates starting at the origin, so its box carries the size of
        // the placed rectangle but not its position.
        EXPECT_EQ(Testing::Corners(BoxOf(Entry(form, "BBox"))), "0 0 " + box);
        EXPECT_TRUE(NameIs(Entry(form, "Filter"), "FlateDecode"));
        std::string content = Testing::ReadAll(form->GetDecodedStream().Get());
        // Line breaks become spaces so that the searches below match whether operators are split
        // over lines or not.
        std::replace(content.begin(), content.end(), '\n', ' ');
        EXPECT_NE(content.find("1 1 0 rg"), std::string::npos) << content;
        // Only the start of the path is compared. On page 1 the text sought is "0 0 m 40 0 l 40
        // 10", with the width cut from box at its first space.
        EXPECT_NE(content.find("0 0 m " + box.substr(0, box.find(' ')) + " 0 l " + box), std::string::npos)
            << content;
        const CObjectPtr states = Entry(Entry(form, "Resources"), "ExtGState");
        ASSERT_TRUE(IsDictionary(states));
        // The first graphics state is taken by position, so the test does not depend on the
        // resource name it was given.
        EXPECT_TRUE(NameIs(Entry(states->GetValue(states->GetBegin()), "BM"), "Multiply"));
    }
    creator.SetModified(true);
    EXPECT_TRUE(Testing::QpdfAccepts(document.Written()));
}

// Sets the count and the raw components directly, so the number of values alone decides the kind
// of colour: one for gray, three for RGB, four for CMYK. The list must not be longer than
// m_components.
CColor Components(std::initializer_list<double> values) {
    CColor color;
    color.m_count = static_cast<int>(values.size());
    int index = 0;
    for (const double value : values) color.m_components[index++] = value;
    return color;
}

// The rules a PDF/A validator applies to a highlight's appearance, read by
// pikepdf: each fill colour has as many components as its space, a device
// space only where the output intent's family allows it (gray always), and
// in PDF/A-1 no blend mode but Normal, no constant alpha but 1 and no soft
// mask. One line per fault; argv: file, part, intent family (RGB or CMYK).
constexpr const char* kPdfAScript = R"py(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
part, intent = int(sys.argv[2]), sys.argv[3]
COUNTS = {'/DeviceGray': 1, '/DeviceRGB': 3, '/DeviceCMYK': 4}
def components(space):
    if isinstance(space, pikepdf.Name):
        return COUNTS.get(str(space), 0), str(space)
    family = str(space[0])
    if family == '/ICCBased':
        return int(space[1].N), family
    if family == '/CalRGB' or family == '/Lab':
        return 3, family
    if family == '/CalGray':
        return 1, family
    return 0, family
faults = []
for number, page in enumerate(pdf.pages, 1):
    for annot in page.obj.get('/Annots', []):
        form = annot.AP.N
        resources = form.get('/Resources', pikepdf.Dictionary())
        for name, state in resources.get('/ExtGState', {}).items():
            if part == 1:
                if str(state.get('/BM', '/Normal')) not in ('/Normal', '/Compatible'):
                    faults.append('%d: BM %s' % (number, state.BM))
                for key in ('/CA', '/ca'):
                    if float(state.get(key, 1)) != 1:
                        faults.append('%d: %s' % (number, key))
                if str(state.get('/SMask', '/None')) != '/None':
                    faults.append('%d: SMask' % number)
        count, family = 0, None
        fills = 0
        allowed = {'/DeviceGray': True, '/DeviceRGB': intent == 'RGB', '/DeviceCMYK': intent == 'CMYK'}
        shorthand = {'g': '/DeviceGray', 'rg': '/DeviceRGB', 'k': '/DeviceCMYK'}
        for operands, operator in pikepdf.parse_content_stream(form):
            op = str(operator)
            if op == 'cs':
                name = operands[0]
                space = resources.get('/ColorSpace', {}).get(str(name), name)
                count, family = components(space)
            elif op in shorthand:
                family = shorthand[op]
                count = COUNTS[family]
            if op in ('cs',) or op in shorthand:
                if not allowed.get(family, True):
                    faults.append('%d: %s under a %s intent' % (number, family, intent))
            if op in ('scn', 'sc') or op in shorthand:
                fills += 1
                if len(operands) != count:
                    faults.append('%d: %d components in %s' % (number, len(operands), family))
        if fills != 1:
            faults.append('%d: %d fills' % (number, fills))
for fault in faults:
    print(fault)
)py";

// Gray, RGB and CMYK highlights in one call, in PDF/A-1b and PDF/A-2b
// documents of an sRGB intent: each colour in a space of its component
// count the document may use, blended with Multiply only where the part
// allows it.
TEST(CreatorAnnotationsTest, HighlightsInEveryColourKeepTheirPdfAPart) {
    const std::string profile = "/usr/share/color/icc/ghostscript/srgb.icc";
    if (!std::filesystem::exists(profile) || !Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "needs the ICC profiles and pikepdf";
    const CColor colours[] = {Components({0.5}), Components({1, 1, 0}), Components({0, 0, 1, 0})};
    for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b}) {
        SCOPED_TRACE(compliance);
        Testing::CNewDocument document(compliance);
        CCreator& creator = document.creator;
        ASSERT_NE(creator.SetOutputIntent(profile.c_str()), nullptr);
        for (CColor colour : colours) {
            CObjectPtr page = creator.GetPageTree()->CreatePage();
            page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 200, 200)));
            ASSERT_GT(creator.GetPageTree()->AddPage(page, -1), 0);
            // The page was just appended, so the page count is also its number.
            const int number = creator.GetPageTree()->GetPageCount();
            CRect rect(20, 20, 120, 40);
            CHighlightAnnotation* highlight =
                creator.CreateAnnotationHighlight(number, rect, colour, 4, CString(), CString());
            ASSERT_NE(highlight, nullptr) << colour.m_count;
            const CObjectPtr states =
                Entry(Entry(highlight->GetAppearance(eAnnotAPNormal, nullptr), "Resources"), "ExtGState");
            // In PDF/A-1b the form must carry no ExtGState at all, as Multiply is not allowed
            // there, while in PDF/A-2b the entry must be present for each of the three colours.
            EXPECT_EQ(states != nullptr, compliance == ePDFA2b) << colour.m_count;
        }
        creator.SetModified(true);
        const std::string bytes = document.Written();
        EXPECT_TRUE(Testing::QpdfAccepts(bytes));
        // The process id in the name keeps test processes that run side by side from overwriting
        // each other's file.
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("cvrn-highlight-" + std::to_string(getpid()) + ".pdf");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Python opens the file.
        std::ofstream(path, std::ios::binary) << bytes;
        // The script prints one line per fault, so empty output is the passing result. RGB names
        // the family of the sRGB profile set as output intent above.
        EXPECT_EQ(Testing::RunPython(
                      kPdfAScript, "'" + path.string() + "' " + (compliance == ePDFA1b ? "1" : "2") + " RGB"),
                  "");
        std::filesystem::remove(path);
    }
}

// A page the document has no companion for (a page dictionary written
// straight into its Kids, of no object number) takes no annotation: the
// highlight is not handed out.
TEST(CreatorAnnotationsTest, AHighlightThePageRefusesGivesNoHandle) {
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    // The page is a direct dictionary inside Kids and not a reference, which is what leaves it
    // without an object number.
    builder.Object(2, "<</Type/Pages/Kids[<</Type/Page/MediaBox[0 0 200 200]>>]/Count 1>>");
    builder.XRefTable("/Size 3/Root 1 0 R");
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(document.Open(Testing::Memory(builder.Text()), CTextString(), false));
    // The page still counts as page 1, so the null result below comes from the refused annotation
    // and not from a page number out of range.
    ASSERT_EQ(document.GetPageCount(), 1);
    CRect rect(10, 10, 50, 20);
    CColor yellow;
    yellow.CreateRgbColor(1, 1, 0);
    EXPECT_EQ(document.CreateAnnotationHighlight(1, rect, yellow, 4, CString(), CString()), nullptr);
}

}  // namespace
}  // namespace PDF
