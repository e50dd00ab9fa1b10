/*
 * Checks highlight, underline, squiggly and strike-out annotations through three forms of the same
 * data: the flat number list the annotation holds, the corner points handed to callers, and the
 * content stream drawn from them. The helpers turn each form into short text, so an expectation is
 * one string comparison. Tests of setters, transforms and storing work on bare or loaded
 * annotations, while those that need an appearance first attach the annotation to a page of a new
 * document. Most cases sit in tables and get a fresh annotation per row, so no row depends on the
 * one before.
 */
#include "zidive/annotation/pdftextmarkupannotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "pdffile_double.h"
#include "stream_support.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// Carries a rectangle of the ZAZ library over to the PDF one, because Corners prints only the
// latter; the argument order is left, bottom, right, top.
std::string Hull(const ZAZ::CRect& hull) {
    return Testing::Corners(CRect(hull.left, hull.bottom, hull.right, hull.top));
}

// The conversion from a PDF array lives in the assignment operator, so the box is built empty
// first and then assigned.
CRect BoxOf(const CObjectPtr& array) {
    CRect box;
    box = array;
    return box;
}

using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Corners;

using TNumbers = std::vector<double>;

// Six significant digits hide floating-point noise, so 16/3 compares as "5.33333". An empty list
// gives an empty string, which the tables use to mean that no quadrilaterals are held.
std::string Numbers(const TNumbers& numbers) {
    std::string text;
    char number[32];
    for (const double n : numbers) {
        std::snprintf(number, sizeof number, "%.6g", n);
        text += (text.empty() ? "" : " ") + std::string(number);
    }
    return text;
}

// A rectangle as given, not turned upright.
CRect Raw(double left, double bottom, double right, double top) {
    CRect rect;
    // Writing the members one at a time keeps left greater than right when a case asks for it, as
    // Raw(100, 20, 0, 0) does.
    rect.left = left, rect.bottom = bottom, rect.right = right, rect.top = top;
    return rect;
}

// Gives the corners in the order p1 to p4, which is not the order of the held list; the two must
// not be compared with each other directly.
std::string Points(const ZAZ::CQuadPoints& quad) {
    return Numbers({quad.p1.x, quad.p1.y, quad.p2.x, quad.p2.y, quad.p3.x, quad.p3.y, quad.p4.x, quad.p4.y});
}

// Widens byte by byte, which is right for ASCII input only. The closing zero is needed because the
// annotation gets a bare pointer without a length.
std::vector<unsigned short> Utf16(const std::string& text) {
    std::vector<unsigned short> units(text.begin(), text.end());
    units.push_back(0);
    return units;
}

// The cast yields null when the factory makes an object of another class. The factory test asserts
// on that, and the other tests use the result without checking.
ZAZ::CObjectPtr<CTextMarkupAnnotation> Make(const char* subtype) {
    return ZAZ::CObjectPtr<CTextMarkupAnnotation>(
        dynamic_cast<CTextMarkupAnnotation*>(CAnnotation::Create(subtype)));
}

// The decoded content of the normal appearance, spaces for line ends.
std::string Content(CAnnotation& annotation) {
    const CObjectPtr form = annotation.GetAppearance(eAnnotAPNormal, nullptr);
    // "(none)" keeps a missing appearance apart from one whose stream is empty, which gives "".
    // The last test relies on that difference.
    if (form == nullptr) return "(none)";
    std::string text = Testing::ReadAll(form->GetDecodedStream().Get());
    for (char& c : text)
        if (c == '\n') c = ' ';
    // With line ends turned into spaces, one expected piece such as "1.75 m 100 1.75 l S" can span
    // several operators.
    return text;
}

TEST(TextMarkupAnnotation, FactoryMakesTheFourKinds) {
    const struct {
        const char* subtype;
        CAnnotation::TPDFAnnotation type;
    } kinds[] = {{"Highlight", CAnnotation::eHighlight},
                 {"Underline", CAnnotation::eUnderline},
                 {"Squiggly", CAnnotation::eSquiggly},
                 {"StrikeOut", CAnnotation::eStrikeOut}};
    for (const auto& kind : kinds) {
        const ZAZ::CObjectPtr<CTextMarkupAnnotation> annotation = Make(kind.subtype);
        ASSERT_NE(annotation, nullptr) << kind.subtype;
        EXPECT_EQ(annotation->GetType(), kind.type);
        EXPECT_TRUE(annotation->IsTextMarkup());
        EXPECT_TRUE(annotation->IsMarkup());
        EXPECT_STREQ(static_cast<const char*>(annotation->GetSubtype()), kind.subtype);
    }
}

// The setters the assembly layer, the document's highlight and the C
// interface use: from one rectangle, from quadrilaterals and from a list.
TEST(TextMarkupAnnotation, QuadrilateralsFromRectanglesAndLists) {
    const ZAZ::CObjectPtr<CTextMarkupAnnotation> mark = Make("Highlight");
    mark->SetQuadPoints(CRect(10, 20, 110, 40));
    // The held order is upper left, upper right, lower left, lower right, two numbers a corner.
    EXPECT_EQ(Numbers(mark->GetHeldQuadPoints()), "10 40 110 40 10 20 110 20");
    CTextMarkupAnnotation::TQuadPointsBuffer quads;
    mark->GetQuadPoints(quads);
    ASSERT_EQ(quads.size(), 1u);
    // Reading back walks counterclockwise from the lower left: p1 is the third held pair (10, 20),
    // p2 the fourth (110, 20), p3 the second (110, 40) and p4 the first (10, 40).
    EXPECT_EQ(Points(quads[0]), "10 20 110 20 110 40 10 40");
    EXPECT_EQ(Hull(quads[0].hull), "10 20 110 40");

    quads.SetSize(2);
    quads[0] = ZAZ::CQuadPoints(ZAZ::CRect(10, 20, 110, 40));
    quads[1] = ZAZ::CQuadPoints(ZAZ::CRect(5, 50, 60, 70));
    mark->SetQuadPoints(quads);
    EXPECT_EQ(Numbers(mark->GetHeldQuadPoints()), "10 40 110 40 10 20 110 20 5 70 60 70 5 50 60 50");
    // This setter also moves the rectangle to the union of its quadrilaterals: left 5 and top 70
    // come from the second, bottom 20 and right 110 from the first.
    EXPECT_EQ(Corners(mark->GetRect()), "5 20 110 70");
    // Read back, each is the same upright rectangle.
    CTextMarkupAnnotation::TQuadPointsBuffer back;
    mark->GetQuadPoints(back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(Points(back[1]), "5 50 60 50 60 70 5 70");

    // A list is taken as it is, rectangle untouched; an empty buffer only
    // empties the list.
    mark->SetModified(false);
    // Nine numbers are one more than a quadrilateral needs. The list keeps the extra one, but only
    // whole groups of eight are read back, hence one entry below.
    mark->SetQuadPoints(TNumbers{1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_TRUE(mark->IsModified());
    EXPECT_EQ(Numbers(mark->GetHeldQuadPoints()), "1 2 3 4 5 6 7 8 9");
    mark->GetQuadPoints(back);
    EXPECT_EQ(back.size(), 1u);
    mark->SetQuadPoints(CTextMarkupAnnotation::TQuadPointsBuffer());
    EXPECT_TRUE(mark->GetHeldQuadPoints().empty());
    EXPECT_EQ(Corners(mark->GetRect()), "5 20 110 70");

    // Rectangles appended go upper left, upper right, lower left, lower
    // right; one of zeros adds nothing.
    mark->AddQuadPoints(CRect(0, 0, 4, 2));
    mark->AddQuadPoints(CRect::Null);
    mark->AddQuadPoints(CRect(1, 1, 3, 9));
    EXPECT_EQ(Numbers(mark->GetHeldQuadPoints()), "0 2 4 2 0 0 4 0 1 9 3 9 1 1 3 1");
}

// The comma-separated text of the XFDF import.
TEST(TextMarkupAnnotation, QuadrilateralsFromText) {
    // A count that is no multiple of 8 logs this text as well as its own, so the check below
    // subtracts the second count from the first. With "7" each text is counted once, which leaves
    // 0 unreadable pieces.
    const char* const kWrongFormat = "String for quad points has a wrong format.";
    const char* const kNotEight = "The number of contained numbers must be a multiple of 8.";
    // An unreadable or blank piece is held as 0 and keeps its place, so the coordinates after it
    // do not shift: "1,x,3" becomes 1 0 3. A wrong count is reported, yet the numbers are still
    // taken.
    const struct {
        const char* text;
        const char* numbers;
        int wrong;  // pieces that are no number
        bool notEight;
    } cases[] = {
        {"1,2,3,4,5,6,7,8", "1 2 3 4 5 6 7 8", 0, false},
        {" 1, 2 ,3 ,\t4,5,  6 ,7 , 8 ", "1 2 3 4 5 6 7 8", 0, false},
        {"1.5,-2,3e0,4,5,6,7,8", "1.5 -2 3 4 5 6 7 8", 0, false},
        {"1,2,3,4,5,6,7,8,9,10,11,12", "1 2 3 4 5 6 7 8 9 10 11 12", 0, true},
        {"1,x,3,4,5,6,7,8", "1 0 3 4 5 6 7 8", 1, false},
        {"1,2,,4,5,6,7, ", "1 2 0 4 5 6 7 0", 2, false},
        {"7", "7", 0, true},
    };
    for (const auto& c : cases) {
        // A new capture for each row starts the message counts at zero.
        Testing::CLogCapture log;
        const ZAZ::CObjectPtr<CTextMarkupAnnotation> mark = Make("StrikeOut");
        mark->SetRect(CRect(0, 0, 50, 50));
        mark->SetModified(false);
        // The vector is named so that its buffer outlives the call that receives the pointer.
        const std::vector<unsigned short> text = Utf16(c.text);
        mark->SetQuadPoints(text.data());
        EXPECT_EQ(Numbers(mark->GetHeldQuadPoints()), c.numbers) << c.text;
        EXPECT_EQ(log.Count(kWrongFormat) - log.Count(kNotEight), c.wrong) << c.text;
        EXPECT_EQ(log.Count(kNotEight), c.notEight ? 1 : 0) << c.text;
        // The annotation counts as modified even for malformed text, while its rectangle stays as
        // it was, as with the list setter.
        EXPECT_TRUE(mark->IsModified()) << c.text;
        EXPECT_EQ(Corners(mark->GetRect()), "0 0 50 50") << c.text;
    }
}

// Annotations on a page of a new document, so that appearances can be made.
struct CMarkPage {
    CMarkPage() {
        // The page gets its media box and its place in the page tree before the creator is asked
        // for the companion that takes the annotations.
        CObjectPtr page = document.creator.GetPageTree()->CreatePage();
        page->AddEntry("MediaBox", static_cast<CObjectPtr>(CRect(0, 0, 300, 300)));
        document.creator.GetPageTree()->AddPage(page, -1);
        companion = document.creator.GetPageNew(page);
    }
    // Setting the numbers as a plain list leaves the rectangle alone, so a case can pair a
    // rectangle with quadrilaterals that do not fit it. The fixed red is what shows up as "1 0 0
    // RG" or "1 0 0 rg" in the content. Only after AddAnnot can the mark make an appearance.
    ZAZ::CObjectPtr<CTextMarkupAnnotation> Add(const char* subtype, const CRect& rect,
                                               const TNumbers& quads) {
        ZAZ::CObjectPtr<CTextMarkupAnnotation> mark = Make(subtype);
        mark->SetRect(rect);
        mark->SetQuadPoints(quads);
        CColor red;
        red.CreateRgbColor(1, 0, 0);
        mark->SetColor(red);
        companion->AddAnnot(mark.Get());
        return mark;
    }

    Testing::CNewDocument document;
    // A plain pointer that the constructor body fills once the document exists; this struct does
    // not delete it.
    CPage_new* companion = nullptr;
};

TEST(TextMarkupAnnotation, ResizeScalesTheQuadrilaterals) {
    // Points are mapped linearly from the old rectangle [0 0 100 20] to the new one. Doubling both
    // sides takes (100, 20) to (200, 40). The reversed rectangle maps x to 100 - x and y to 20 -
    // y, so (0, 20) lands on (100, 0), while the stored rectangle ends up upright. A target
    // without width or height is refused and leaves both values alone.
    const struct {
        CRect to;
        bool result;
        const char* rect;
        const char* quads;
    } cases[] = {
        {CRect(0, 0, 200, 40), true, "0 0 200 40", "0 40 200 40 0 0 200 0"},
        {CRect(10, 10, 110, 30), true, "10 10 110 30", "10 30 110 30 10 10 110 10"},
        // Used as given, before it is turned upright.
        {Raw(100, 20, 0, 0), true, "0 0 100 20", "100 0 0 0 100 20 0 20"},
        {CRect(0, 0, 100, 20), true, "0 0 100 20", "0 20 100 20 0 0 100 0"},
        {Raw(5, 0, 5, 40), false, "0 0 100 20", "0 20 100 20 0 0 100 0"},
        {Raw(0, 3, 100, 3), false, "0 0 100 20", "0 20 100 20 0 0 100 0"},
    };
    for (const auto& c : cases) {
        CMarkPage page;
        const ZAZ::CObjectPtr<CTextMarkupAnnotation> mark =
            page.Add("Highlight", CRect(0, 0, 100, 20), {0, 20, 100, 20, 0, 0, 100, 0});
        // The appearance has to exist before the resize, since the test detects a new one by
        // comparing the object with this earlier one.
        ASSERT_TRUE(mark->CreateAppearance(eAnnotAPNormal, nullptr, false));
        const CObjectPtr before = mark->GetAppearance(eAnnotAPNormal, nullptr);
        EXPECT_EQ(mark->Resize(c.to), c.result) << Corners(c.to);
        EXPECT_EQ(Corners(mark->GetRect()), c.rect) << Corners(c.to);
        EXPECT_EQ(Numbers(mark->GetHeldQuadPoints()), c.quads) << Corners(c.to);
        const bool regenerated = mark->GetAppearance(eAnnotAPNormal, nullptr) != before;
        // Compares the rectangle asked for, not the resulting one: the reversed case ends at the
        // same corners as it began, yet its points moved and the appearance must be made anew.
        // Resizing to the present rectangle succeeds without remaking it.
        const bool same = c.to.left == 0 && c.to.bottom == 0 && c.to.right == 100 && c.to.top == 20;
        EXPECT_EQ(regenerated, c.result && !same) << Corners(c.to);
    }
}

TEST(TextMarkupAnnotation, TransformMapsQuadrilateralsAndRefusesSkew) {
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    // A point (x, y) goes to (ax + cy + e, bx + dy + f). The quarter turn is therefore (50 - y,
    // x), which takes (0, 20) to (30, 0). Without quadrilaterals, a turn makes one from the
    // rectangle's corners, counterclockwise from the lower left, while a scale only changes the
    // rectangle and leaves the list empty. At thirty degrees the rectangle encloses the turned
    // points, whose extremes 86.6025 and 67.3205 show as 87 and 67. The skew fails because its
    // axes are not perpendicular: 1 · 0.5 + 0 · 1 is not 0.
    const struct {
        const char* what;
        CTransformMatrix matrix;
        bool withQuads;
        bool result;
        const char* rect;
        const char* quads;
    } cases[] = {
        {"identity", CTransformMatrix(1, 0, 0, 1, 0, 0), true, true, "0 0 100 20", "0 20 100 20 0 0 100 0"},
        {"quarter turn", CTransformMatrix(0, 1, -1, 0, 50, 0), true, true, "30 0 50 100",
         "30 0 30 100 50 0 50 100"},
        {"quarter turn, rectangle", CTransformMatrix(0, 1, -1, 0, 50, 0), false, true, "30 0 50 100",
         "50 0 50 100 30 100 30 0"},
        {"thirty degrees", CTransformMatrix(c30, s30, -s30, c30, 0, 0), true, true, "-10 0 87 67",
         "-10 17.3205 76.6025 67.3205 0 0 86.6025 50"},
        {"scale and move", CTransformMatrix(2, 0, 0, 3, 5, 5), true, true, "5 5 205 65",
         "5 65 205 65 5 5 205 5"},
        {"scale, rectangle", CTransformMatrix(2, 0, 0, 3, 5, 5), false, true, "5 5 205 65", ""},
        {"skew", CTransformMatrix(1, 0, 0.5, 1, 0, 0), true, false, "0 0 100 20", "0 20 100 20 0 0 100 0"},
    };
    for (const auto& c : cases) {
        Testing::CLogCapture log;
        const ZAZ::CObjectPtr<CTextMarkupAnnotation> mark = Make("Squiggly");
        mark->SetRect(CRect(0, 0, 100, 20));
        if (c.withQuads) mark->SetQuadPoints(TNumbers{0, 20, 100, 20, 0, 0, 100, 0});
        // Clears the mark left by the setters above, so that the last check sees only what
        // Transform does. Identity succeeds without marking a change, and so does not count as
        // one.
        mark->SetModified(false);
        EXPECT_EQ(mark->Transform(c.matrix), c.result) << c.what;
        EXPECT_EQ(Corners(mark->GetRect()), c.rect) << c.what;
        EXPECT_EQ(Numbers(mark->GetHeldQuadPoints()), c.quads) << c.what;
        EXPECT_EQ(log.Count("Skewing annotations is not implemented."), c.result ? 0 : 1) << c.what;
        EXPECT_EQ(mark->IsModified(), c.result && std::string(c.what) != "identity") << c.what;
    }
}

TEST(TextMarkupAnnotation, LoadAndStore) {
    // The first mark has a string among its numbers, the second a number where an array belongs.
    // Loading tolerates both: the string counts as 0 and keeps its place, the lone number gives an
    // empty list.
    CAnnotatedDocument file(Testing::AnnotatedFile(
        "[4 0 R 5 0 R]",
        {Body("<</Subtype /Highlight /Rect [0 0 100 20] /QuadPoints [0 20 100 20 0 (x) 100 0]>>"),
         Body("<</Subtype /Underline /Rect [0 0 100 20] /C [0 0 1] /QuadPoints 5>>")}));
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.Count(), 2);
    auto* highlight = dynamic_cast<CHighlightAnnotation*>(file.Annot(0));
    auto* underline = dynamic_cast<CUnderlineAnnotation*>(file.Annot(1));
    ASSERT_TRUE(highlight != nullptr && underline != nullptr);
    // Without C the mark is yellow.
    EXPECT_EQ(highlight->GetColor(), CColor().CreateRgbColor(1, 1, 0));
    EXPECT_EQ(underline->GetColor(), CColor().CreateRgbColor(0, 0, 1));
    EXPECT_EQ(Numbers(highlight->GetHeldQuadPoints()), "0 20 100 20 0 0 100 0");
    EXPECT_TRUE(underline->GetHeldQuadPoints().empty());
    for (CTextMarkupAnnotation* mark :
         {static_cast<CTextMarkupAnnotation*>(highlight), static_cast<CTextMarkupAnnotation*>(underline)})
        EXPECT_FALSE(mark->IsModified());
    // Clean: the dictionary as read.
    const CObjectPtr dictionary(highlight->Store(nullptr));
    // The stored dictionary still has the string where the held list has 0, and the yellow used by
    // default is not written either. Loading and storing alone must not rewrite the file's data.
    EXPECT_TRUE(Entry(dictionary, "QuadPoints")->GetAt(5)->IsString());
    EXPECT_EQ(Entry(dictionary, "C"), nullptr);
    // An empty list still writes QuadPoints.
    underline->SetQuadPoints(TNumbers());
    const CObjectPtr empty(underline->Store(nullptr));
    ASSERT_TRUE(IsArray(Entry(empty, "QuadPoints")));
    EXPECT_EQ(Entry(empty, "QuadPoints")->GetSize(), 0);
    // After an explicit date the changes are no longer tracked as the
    // user's, but they are still written.
    highlight->SetDate(CDate());
    // Stores the new date first, so that the checks that follow concern the quadrilaterals alone.
    highlight->Store(nullptr);
    EXPECT_FALSE(highlight->IsTracking());
    highlight->SetQuadPoints(CRect(1, 2, 3, 4));
    EXPECT_FALSE(highlight->IsUserModified());
    highlight->Store(nullptr);
    // The dictionary obtained earlier is updated in place, so the new array is visible through it.
    // Its second number is the top, 4, because the upper left corner comes first.
    const CObjectPtr quads = Entry(dictionary, "QuadPoints");
    ASSERT_EQ(quads->GetSize(), 8);
    EXPECT_EQ(quads->GetAt(0)->GetRealValue(), 1);
    EXPECT_EQ(quads->GetAt(1)->GetRealValue(), 4);
    // Writing the changed mark also writes its colour, which the file did not have.
    EXPECT_TRUE(Entry(dictionary, "C") != nullptr);
}

// One upright quadrilateral of height 12 over the rectangle [0 0 100 12]:
// line width 1, the underline at 1.75, the strike-out at 16/3 and the
// squiggly band 12 · 3/13 high. A quadrilateral taller than the rectangle
// grows the form's box to hold it.
TEST(TextMarkupAnnotation, AppearancesOfTheFourKinds) {
    // Upper left, upper right, lower left, lower right, as the annotation holds them.
    const TNumbers quad = {0, 12, 100, 12, 0, 0, 100, 0};
    // Sizes scale with the height of the quadrilateral: at 24 the line width is 24/12 = 2 and the
    // strike-out lies at 24 · 4/9 = 10.6667. Three numbers form no quadrilateral, so that
    // highlight fills the annotation's rectangle, starting at its lower left. The squiggly band
    // has the vertical scale 12/52 = 0.230769 and the horizontal one 1.75 times that, 0.403846;
    // the fill is 100/0.403846 = 247.619 units wide.
    const struct {
        const char* subtype;
        TNumbers quads;
        std::vector<std::string> content;
        const char* box = "0 0 100 12";
    } cases[] = {
        {"Underline", quad, {"1 0 0 RG", "1.75 m 100 1.75 l S"}},
        {"StrikeOut", quad, {"1 0 0 RG", "0 5.33333 m 100 5.33333 l S"}},
        {"StrikeOut",
         TNumbers{0, 24, 100, 24, 0, 0, 100, 0},
         {"2 w", "0 10.6667 m 100 10.6667 l S"},
         "0 0 100 24"},
        {"Highlight", quad, {"1 0 0 rg", "0 12 m 100 12 l 100 0 l 0 0 l h f"}},
        {"Highlight", TNumbers{1, 2, 3}, {"0 0 m 100 0 l 100 12 l 0 12 l h f"}},
        {"Squiggly", quad, {"0.403846 0 0 0.230769 0 0 cm", "0 0 247.619 12 re f"}},
    };
    for (const auto& c : cases) {
        CMarkPage page;
        const ZAZ::CObjectPtr<CTextMarkupAnnotation> mark =
            page.Add(c.subtype, CRect(0, 0, 100, 12), c.quads);
        ASSERT_TRUE(mark->CreateAppearance(eAnnotAPNormal, nullptr, false)) << c.subtype;
        const std::string content = Content(*mark);
        for (const std::string& piece : c.content)
            EXPECT_NE(content.find(piece), std::string::npos) << c.subtype << ": " << content;
        const CObjectPtr form = mark->GetAppearance(eAnnotAPNormal, nullptr);
        // Unlike the pieces, which may stand anywhere in the content, the box must match whole.
        EXPECT_EQ(Corners(BoxOf(Entry(form, "BBox"))), c.box);
        EXPECT_TRUE(NameIs(Entry(form, "Filter"), "FlateDecode"));
    }
}

// Text turned past a quarter runs its base line towards negative x: the
// underline still lies on the side of the text and the squiggle turns with
// the base line instead of standing up at its start.
TEST(TextMarkupAnnotation, MarksFollowBaseLinesTurnedPastAQuarter) {
    // Turned a half: P3 (100, 12) to P4 (0, 12), the text below.
    const TNumbers half = {100, 0, 0, 0, 100, 12, 0, 12};
    // Turned three eighths: the base line from (120, 60) to (60, 120).
    const TNumbers threeEighths = {60, 0, 0, 60, 120, 60, 60, 120};
    // The pieces for the half turn leave gaps where numbers that are zero in exact arithmetic
    // stand, since rounding can print them in another form.
    const struct {
        const char* subtype;
        TNumbers quads;
        std::vector<std::string> content;
    } cases[] = {
        {"Underline", half, {"100 10.25 m ", " 10.25 l S"}},
        {"Squiggly", half, {"q -0.403846 ", " -0.230769 100 12 cm 0 0 247.619 12 re f"}},
        {"Underline", threeEighths, {"111.25 51.25 m 51.25 111.25 l S"}},
        {"Squiggly", threeEighths, {"q -2.01923 2.01923 -1.15385 -1.15385 120 60 cm"}},
    };
    for (const auto& c : cases) {
        CMarkPage page;
        const ZAZ::CObjectPtr<CTextMarkupAnnotation> mark =
            page.Add(c.subtype, CRect(0, 0, 120, 120), c.quads);
        ASSERT_TRUE(mark->CreateAppearance(eAnnotAPNormal, nullptr, false)) << c.subtype;
        const std::string content = Content(*mark);
        for (const std::string& piece : c.content)
            EXPECT_NE(content.find(piece), std::string::npos) << c.subtype << ": " << content;
    }
}

TEST(TextMarkupAnnotation, HighlightsMultiplyAndMarksTakeTheOpacity) {
    CMarkPage page;
    const ZAZ::CObjectPtr<CTextMarkupAnnotation> mark =
        page.Add("Highlight", CRect(0, 0, 100, 12), {0, 12, 100, 12, 0, 0, 100, 0});
    // Set before the appearance is made, because the value goes into the form's resources.
    mark->SetOpacity(0.5);
    ASSERT_TRUE(mark->CreateAppearance(eAnnotAPNormal, nullptr, false));
    const CObjectPtr states =
        Entry(Entry(mark->GetAppearance(eAnnotAPNormal, nullptr), "Resources"), "ExtGState");
    ASSERT_TRUE(IsDictionary(states));
    // Blend mode and both opacities share one graphics state, CA for strokes and ca for fills. It
    // is reached through the iterator, so the test does not depend on its resource name.
    ASSERT_EQ(states->GetSize(), 1);
    const CObjectPtr state = states->GetValue(states->GetBegin());
    EXPECT_TRUE(NameIs(Entry(state, "BM"), "Multiply"));
    EXPECT_EQ(Entry(state, "CA")->GetRealValue(), 0.5);
    EXPECT_EQ(Entry(state, "ca")->GetRealValue(), 0.5);
}

// The squiggle: a tiling pattern per quadrilateral, uncoloured, in the
// band's matrix, drawn in a Pattern space over the mark's device space.
TEST(TextMarkupAnnotation, SquigglyBandsFillWithTheirOwnPattern) {
    CMarkPage page;
    // Two runs: an upright one 12 high, and one whose base line goes down from (26, 40) to (26,
    // 20) with a height of 26.
    const ZAZ::CObjectPtr<CTextMarkupAnnotation> mark = page.Add(
        "Squiggly", CRect(0, 0, 100, 40), {0, 12, 100, 12, 0, 0, 100, 0, 0, 40, 0, 20, 26, 40, 26, 20});
    CColor gray;
    // One component makes the colour a gray, which decides the DeviceGray space expected further
    // down.
    gray.m_count = 1;
    gray.m_components[0] = 0.25;
    mark->SetColor(gray);
    ASSERT_TRUE(mark->CreateAppearance(eAnnotAPNormal, nullptr, false));
    const CObjectPtr resources = Entry(mark->GetAppearance(eAnnotAPNormal, nullptr), "Resources");
    const CObjectPtr patterns = Entry(resources, "Pattern");
    ASSERT_TRUE(IsDictionary(patterns));
    ASSERT_EQ(patterns->GetSize(), 2);
    const CObjectPtr pattern = patterns->GetValue(patterns->GetBegin());
    // Paint type 2 is an uncoloured pattern: the cell carries no colour, so the colour has to be
    // given where the pattern is selected, as "0.25 /P" below.
    EXPECT_EQ(IntegerOf(Entry(pattern, "PaintType")), 2);
    EXPECT_EQ(IntegerOf(Entry(pattern, "TilingType")), 3);
    // The zigzag runs from (0, 1) over (5, 11) to (10, 1), so with a step of 10 each cell joins
    // the next. The vertical step of 13 exceeds the filled band of 12 units, which keeps a second
    // row out of it.
    EXPECT_EQ(IntegerOf(Entry(pattern, "XStep")), 10);
    EXPECT_EQ(IntegerOf(Entry(pattern, "YStep")), 13);
    EXPECT_EQ(Corners(BoxOf(Entry(pattern, "BBox"))), "0 0 10 12");
    EXPECT_EQ(Testing::ReadAll(pattern->GetDecodedStream().Get()),
              "q 1 i 1 J 1 j 1 w [] 0 d 0 1 m 5 11 l 10 1 l S Q\n");
    CTransformMatrix matrix;
    matrix = Entry(pattern, "Matrix");
    // The first pattern belongs to the run of height 12, so its scales are 12/52 and 1.75 times
    // that.
    EXPECT_NEAR(matrix.a, 1.75 * 12.0 / 52, 1e-9);
    EXPECT_NEAR(matrix.d, 12.0 / 52, 1e-9);
    const CObjectPtr spaces = Entry(resources, "ColorSpace");
    ASSERT_TRUE(IsDictionary(spaces));
    const CObjectPtr space = spaces->GetValue(spaces->GetBegin());
    EXPECT_TRUE(NameIs(space->GetAt(0), "Pattern"));
    EXPECT_TRUE(NameIs(space->GetAt(1), "DeviceGray"));
    // The second run goes down the page: its band turns a quarter.
    const std::string content = Content(*mark);
    EXPECT_NE(content.find("0.25 /P"), std::string::npos) << content;
    EXPECT_NE(content.find(" -0.875 0.5 "), std::string::npos) << content;
    EXPECT_NE(content.find(" 26 40 cm 0 0 22.8571 12 re f"), std::string::npos) << content;
}

TEST(TextMarkupAnnotation, AppearanceNeedsADeviceColourAndAKnownKind) {
    CMarkPage page;
    for (const char* subtype : {"Highlight", "Underline", "Squiggly", "StrikeOut"}) {
        const ZAZ::CObjectPtr<CTextMarkupAnnotation> mark =
            page.Add(subtype, CRect(0, 0, 100, 12), {0, 12, 100, 12, 0, 0, 100, 0});
        CColor two;
        // Two components match none of the gray, RGB and CMYK device spaces. The call still
        // succeeds and makes a form, but nothing is drawn in it.
        two.m_count = 2;
        mark->SetColor(two);
        ASSERT_TRUE(mark->CreateAppearance(eAnnotAPNormal, nullptr, false)) << subtype;
        EXPECT_EQ(Content(*mark), "") << subtype;
    }
    // Without a document no form can be made.
    const ZAZ::CObjectPtr<CTextMarkupAnnotation> loose = Make("Highlight");
    // A rectangle is given so that the missing document remains the reason for the failure.
    loose->SetRect(CRect(0, 0, 10, 10));
    EXPECT_FALSE(loose->CreateAppearance(eAnnotAPNormal, nullptr, false));
}

}  // namespace
}  // namespace PDF
