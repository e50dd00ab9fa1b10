// Annotations and destinations of the assembly layer's pages: the factories'
// refusals and properties, placing on turned pages with appearances and
// pop-ups, the listed annotations, groups as appearances, and destinations
// from logical coordinates with their null coordinates.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cvrndoc/doclcms.h"
#include "gtl/gtl_support.h"
#include "object/pdfvalueaccess.h"
#include "zidive/annotation/pdffreetextannotation.h"
#include "zidive/annotation/pdflineannotation.h"
#include "zidive/annotation/pdflinkannotation.h"
#include "zidive/annotation/pdfpolyannotation.h"
#include "zidive/annotation/pdfshapeannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/content/pdfpath.h"
#include "zidive/gtl/gtlpaint.h"

namespace PDF::GTL {
namespace {

using Testing::CAssembly;

// The cast only changes the pointer type, so no characters are copied and the result lives as long
// as the literal passed in.
const unsigned short* U16(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// The check is EXPECT rather than ASSERT because a gtest ASSERT returns without a value and
// compiles only in a void function. With the default opacity of 1 the paint is accepted by the
// annotation factories, so tests start from it and change one property.
CPaint Rgb(COutputDocument& output, double r, double g, double b, double opacity = 1) {
    CPaint paint;
    DOC::CColor color;
    color.m_count = 3;
    color.m_components[0] = r;
    color.m_components[1] = g;
    color.m_components[2] = b;
    EXPECT_TRUE(paint.SetDeviceColor(&output, color, opacity));
    return paint;
}

// Only the paint and the width are set; cap, join, miter limit, dash and blend mode keep their
// defaults. The refusal test relies on those defaults being acceptable, since it spoils one of
// them at a time.
CStrokeParams Stroke(COutputDocument& output, double width = 2) {
    CStrokeParams stroke;
    stroke.m_paint = Rgb(output, 1, 0, 0);
    stroke.m_shape.m_dLineWidth = width;
    return stroke;
}

// The media box is always 600 by 800, and the expected numbers in the tests are derived from it. A
// crop box with a corner away from zero moves the logical origin, a rotation turns the logical
// axes.
ZAZ::CObjectPtr<CPage> Page(CAssembly& assembly, int rotate, const CRect& crop = CRect(0, 0, 600, 800)) {
    const ZAZ::CObjectPtr<CPage> page = assembly.Output()->CreatePage(CRect(0, 0, 600, 800));
    EXPECT_NE(page, nullptr);
    EXPECT_TRUE(page->SetCropBox(crop));
    EXPECT_TRUE(page->Rotate(rotate));
    return page;
}

// Reads the page dictionary directly, past the page's own listing, so pop-ups and replies that
// GetAnnotation() leaves out are visible here. The result is null while the page has no such
// entry.
CObjectPtr Annots(const CPage& page) {
    return CObjectPtr(page.GetCorePage())->GetEntry("Annots");
}

// A page without the array counts as 0, so callers need not tell a missing array from an empty
// one.
int AnnotsSize(const CPage& page) {
    const CObjectPtr annots = Annots(page);
    return annots != nullptr ? annots->GetSize() : 0;
}

TEST(GtlAnnotationFactories, PaintsAndStrokesAnAnnotationCannotShowAreRefused) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    const std::unique_ptr<DOC::ClcmsProfile> profile(DOC::ClcmsProfile::CreatesRGBProfile());
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> bytes(new ZAZ::CMemoryStream());
    ASSERT_TRUE(profile->Save(bytes.Get()));
    // The stream was just written to; it has to stand at its start again before the colour space
    // is read from it.
    bytes->Reset();
    CPaint icc = Rgb(output, 0, 0, 1);
    icc.m_pColorSpace = output.CreateICCColorSpace(bytes.Get());
    ASSERT_NE(icc.m_pColorSpace, nullptr);
    // Rgb() fills in the three components and the next line swaps the colour space under them, so
    // the same numbers are then read as Lab.
    CPaint lab = Rgb(output, 50, 0, 0);
    lab.m_pColorSpace = output.CreateColorSpace(DOC::IColorSpace::eLab);
    CPaint multiply = Rgb(output, 0, 0, 1);
    multiply.m_transparency.m_eBlendMode = DOC::eBlendMultiply;
    CPaint twoComponents = Rgb(output, 0, 0, 1);
    // The colour space still expects three components, so this case is a count that does not match
    // its space.
    twoComponents.m_color.m_count = 2;
    CQuadPointsBuffer quads;
    quads.push_back(ZAZ::CQuadPoints(ZAZ::CRect(10, 10, 50, 20)));
    // Each paint differs from a usable one in a single respect: an ICC space, a Lab space, a blend
    // mode or a component count. The predicate and the four factories must agree on all of them,
    // and the strokes are left null so that the paint alone decides.
    for (CPaint* paint : {&icc, &lab, &multiply, &twoComponents}) {
        EXPECT_FALSE(IsValidForAnnotation(paint));
        EXPECT_EQ(output.CreateTextAnnotation({10, 10}, nullptr, paint), nullptr);
        EXPECT_EQ(output.CreateHighlightAnnotation(quads, paint), nullptr);
        EXPECT_EQ(output.CreateCircleAnnotation(CRect(0, 0, 10, 10), nullptr, paint), nullptr);
        EXPECT_EQ(output.CreateFreeTextAnnotation(CRect(0, 0, 10, 10), nullptr, paint, nullptr), nullptr);
    }

    // Both paths have a shape that their factory accepts, one open line and one closed rectangle,
    // so a null result in the loop below comes from the stroke and not from the geometry.
    CPath line;
    line.MoveTo(10, 10);
    line.LineTo(50, 50);
    CPath closed;
    closed.Rectangle(10, 10, 40, 40);
    // The lambdas capture nothing, which is what lets them convert to the plain function pointer
    // in the table.
    const struct {
        const char* name;
        void (*spoil)(CStrokeParams&);
    } strokes[] = {
        {"round cap", [](CStrokeParams& s) { s.m_shape.m_nLineCap = 1; }},
        {"round join", [](CStrokeParams& s) { s.m_shape.m_nLineJoin = 1; }},
        {"miter limit 4", [](CStrokeParams& s) { s.m_shape.m_dMiterLimit = 4; }},
        {"dash phase 2", [](CStrokeParams& s) { s.m_shape.m_dDashPhase = 2; }},
        {"no colour space", [](CStrokeParams& s) { s.m_paint.m_pColorSpace = nullptr; }},
        {"multiply", [](CStrokeParams& s) { s.m_paint.m_transparency.m_eBlendMode = DOC::eBlendMultiply; }},
    };
    for (const auto& test : strokes) {
        SCOPED_TRACE(test.name);
        // A fresh stroke for every row keeps the spoilt fields from adding up, so each refusal has
        // exactly one cause.
        CStrokeParams stroke = Stroke(output);
        test.spoil(stroke);
        EXPECT_EQ(output.CreateLineAnnotation({0, 0}, {10, 10}, &stroke), nullptr);
        EXPECT_EQ(output.CreatePolyLineAnnotation(line, &stroke), nullptr);
        EXPECT_EQ(output.CreatePolygonAnnotation(closed, &stroke, nullptr), nullptr);
        EXPECT_EQ(output.CreateSquareAnnotation(CRect(0, 0, 10, 10), &stroke, nullptr), nullptr);
        EXPECT_EQ(output.CreateCircleAnnotation(CRect(0, 0, 10, 10), &stroke, nullptr), nullptr);
        EXPECT_EQ(output.CreateInkAnnotation(line, &stroke), nullptr);
        EXPECT_EQ(output.CreateFreeTextAnnotation(CRect(0, 0, 10, 10), nullptr, nullptr, &stroke), nullptr);
    }
    // The counterpart to the loop: the same stroke left unspoilt is accepted, so the refusals are
    // due to the changed field.
    CStrokeParams usable = Stroke(output);
    EXPECT_NE(output.CreateLineAnnotation({0, 0}, {10, 10}, &usable), nullptr);
}

TEST(GtlAnnotationFactories, PaintOpacityAndStrokeBecomeColourInteriorAndBorder) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    // Opacity 0 is not refused. It turns into a colour of zero components, meaning no colour at
    // all, and the green is dropped: the circle shows this for its interior, the text annotation
    // for its main colour.
    CPaint clear = Rgb(output, 0, 1, 0, 0);
    const auto circle = output.CreateCircleAnnotation(CRect(0, 0, 10, 10), nullptr, &clear);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetInteriorColor().m_count, 0);
    const auto note = output.CreateTextAnnotation({10, 10}, U16(u"note"), &clear);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetColor().m_count, 0);
    EXPECT_NE(note->GetCreationDate(), nullptr);

    // Null paint and null stroke are both allowed and leave the annotation without a colour but
    // fully opaque.
    const auto plain = output.CreateFreeTextAnnotation(CRect(0, 0, 100, 50), U16(u"text"), nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetColor().m_count, 0);
    EXPECT_EQ(plain->GetOpacity(), 1);

    CPaint half = Rgb(output, 0, 0, 1, 0.5);
    // Width 3 with 4 on and 2 off must arrive in the border as width 3 and two dash entries. The
    // stroke's colour becomes the annotation's colour, the fill paint's becomes the interior
    // colour.
    CStrokeParams dashed = Stroke(output, 3);
    dashed.m_shape.m_dashArray = {4, 2};
    const auto square = output.CreateSquareAnnotation(CRect(0, 0, 10, 10), &dashed, &half);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->GetColor(), CColor(dashed.m_paint.m_color));
    EXPECT_EQ(square->GetInteriorColor(), CColor(half.m_color));
    ASSERT_NE(square->GetBorder(), nullptr);
    EXPECT_EQ(square->GetBorder()->m_dWidth, 3);
    // The count is asserted before the first dash is read, so a missing dash array ends the test
    // instead of being indexed.
    ASSERT_EQ(square->GetBorder()->m_nDashes, 2);
    EXPECT_EQ(square->GetBorder()->m_aDashes[0], 4);
}

TEST(GtlAnnotationFactories, PathsGiveVerticesAndInkStrokes) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    CStrokeParams stroke = Stroke(output, 5);
    // Subpaths of three and two points, each closed. The sizes checked below count numbers, two
    // for each point.
    CPath twoClosed;
    twoClosed.MoveTo(0, 0);
    twoClosed.LineTo(10, 0);
    twoClosed.LineTo(10, 10);
    twoClosed.CloseSubpath();
    twoClosed.MoveTo(20, 20);
    twoClosed.LineTo(30, 30);
    twoClosed.CloseSubpath();
    CPath twoOpen;
    twoOpen.MoveTo(0, 0);
    twoOpen.LineTo(10, 0);
    twoOpen.MoveTo(20, 20);
    twoOpen.LineTo(30, 30);
    const auto closedInk = output.CreateInkAnnotation(twoClosed, &stroke);
    ASSERT_NE(closedInk, nullptr);
    // Each closed subpath gives its own ink stroke. The first holds 6 numbers for its 3 points, so
    // closing does not repeat the start point.
    ASSERT_EQ(closedInk->GetInkList().size(), 2);
    EXPECT_EQ(closedInk->GetInkList()[0]->size(), 6);
    // The stroke passed in is 5 wide, yet the border says 1: an ink annotation does not take over
    // the stroke's width.
    EXPECT_EQ(closedInk->GetBorder()->m_dWidth, 1);
    const auto openInk = output.CreateInkAnnotation(twoOpen, &stroke);
    ASSERT_NE(openInk, nullptr);
    // Without a CloseSubpath() the second MoveTo() starts no new ink stroke. All four points land
    // in one list, 4 times 2 being 8 numbers.
    ASSERT_EQ(openInk->GetInkList().size(), 1);
    EXPECT_EQ(openInk->GetInkList()[0]->size(), 8);
    CStrokeParams dashed = stroke;
    dashed.m_shape.m_dashArray = {3};
    // The same path and width were accepted just above, so the dash array alone causes this
    // refusal.
    EXPECT_EQ(output.CreateInkAnnotation(twoOpen, &dashed), nullptr);

    CPath rectangle;
    rectangle.Rectangle(10, 10, 40, 20);
    // The rectangle operator is expanded to its four corners, giving 8 numbers. Stroke and fill
    // may both be null here.
    const auto polygon = output.CreatePolygonAnnotation(rectangle, nullptr, nullptr);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->GetVertices().size(), 8);
    // What a polygon accepts the other two refuse: a rectangle is neither a polyline nor an ink
    // path. A polygon in turn wants a single closed subpath, so two closed ones and open ones are
    // refused.
    EXPECT_EQ(output.CreatePolyLineAnnotation(rectangle, &stroke), nullptr);
    EXPECT_EQ(output.CreateInkAnnotation(rectangle, &stroke), nullptr);
    EXPECT_EQ(output.CreatePolygonAnnotation(twoClosed, nullptr, nullptr), nullptr);
    EXPECT_EQ(output.CreatePolygonAnnotation(twoOpen, nullptr, nullptr), nullptr);
    // As with ink, the open subpaths are joined into one run of vertices, and the gap between (10,
    // 0) and (20, 20) is not kept.
    const auto polyLine = output.CreatePolyLineAnnotation(twoOpen, &stroke);
    ASSERT_NE(polyLine, nullptr);
    EXPECT_EQ(polyLine->GetVertices().size(), 8);
    // Curves are refused rather than flattened into line segments.
    CPath curve;
    curve.MoveTo(0, 0);
    curve.CurveTo(1, 1, 2, 2, 3, 0);
    EXPECT_EQ(output.CreatePolyLineAnnotation(curve, &stroke), nullptr);
    EXPECT_EQ(output.CreateInkAnnotation(curve, &stroke), nullptr);
}

TEST(GtlAnnotationFactories, PredefinedStampsAreSizedByTheirText) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    // The ratio is width over height of the stamp's text, so the expected width can be computed
    // here instead of being fixed to one font's metrics.
    const double ratio = CStampAnnotation::GetAspectRatio(
        &output, CStampAnnotation::m_aPredefinedStampTextsEn[CStampAnnotation::eApproved]);
    ASSERT_GT(ratio, 0);
    const double sixty = 60;
    // The point is the top left corner and the height is optional, hence the pointer. From (100,
    // 700) with height 60 the bottom is 700 - 60 = 640 and the right edge 100 + 60 * ratio.
    const auto tall = output.CreateStampAnnotation({100, 700}, &sixty, CStampAnnotation::eApproved);
    ASSERT_NE(tall, nullptr);
    EXPECT_DOUBLE_EQ(tall->GetRect().left, 100);
    EXPECT_DOUBLE_EQ(tall->GetRect().bottom, 640);
    EXPECT_DOUBLE_EQ(tall->GetRect().right, 100 + 60 * ratio);
    EXPECT_DOUBLE_EQ(tall->GetRect().top, 700);
    const auto plain = output.CreateStampAnnotation({100, 700}, nullptr, CStampAnnotation::eApproved);
    // A null height falls back to 30.
    EXPECT_DOUBLE_EQ(plain->GetRect().top - plain->GetRect().bottom, 30);
    const auto custom = output.CreateStampAnnotation({100, 700}, nullptr, CStampAnnotation::eCustom);
    ASSERT_NE(custom, nullptr);
    // Unlike the text annotation made by its factory above, a custom stamp starts without a
    // creation date.
    EXPECT_EQ(custom->GetCreationDate(), nullptr);
}

TEST(GtlPageAnnotations, GeometryIsStoredInRawCoordinatesAndMarkupGetsPopups) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    const ZAZ::CObjectPtr<CPage> page = Page(assembly, 90);
    CStrokeParams stroke = Stroke(output);
    const auto square = output.CreateSquareAnnotation(CRect(10, 10, 110, 60), &stroke, nullptr);
    ASSERT_TRUE(page->AddAnnotation(square.Get(), nullptr));
    // AddAnnotation() rewrites the rectangle of the annotation itself. At 90 degrees raw x is 600
    // minus logical y and raw y is logical x, so the 100 by 50 square becomes 50 wide and 100
    // high, with its right edge at 600 - 10 = 590.
    EXPECT_DOUBLE_EQ(square->GetRect().right - square->GetRect().left, 50);
    EXPECT_DOUBLE_EQ(square->GetRect().top - square->GetRect().bottom, 100);
    EXPECT_DOUBLE_EQ(square->GetRect().right, 590);
    EXPECT_NE(square->GetPopupAnnot(), nullptr);
    EXPECT_TRUE(page->IsContentAdded());

    const auto freeText =
        output.CreateFreeTextAnnotation(CRect(10, 100, 200, 150), U16(u"free"), nullptr, nullptr);
    ASSERT_TRUE(page->AddAnnotation(freeText.Get(), nullptr));
    // Free text gets no pop-up, in contrast to the square.
    EXPECT_EQ(freeText->GetPopupAnnot(), nullptr);
    const auto link = output.CreateLinkAnnotation(CRect(10, 200, 50, 220), page->CreateFitDestination(false));
    ASSERT_TRUE(page->AddAnnotation(link.Get(), nullptr));
    // Square, its pop-up, the free text and the link.
    EXPECT_EQ(AnnotsSize(*page), 4);
    // The listing leaves out the square's pop-up, so it is one shorter than the array.
    EXPECT_EQ(page->GetAnnotationCount(), 3);
    EXPECT_FALSE(page->AddAnnotation(nullptr, nullptr));
}

// A group member (IRT with RT Group) is no reply: it is listed.
TEST(GtlPageAnnotations, PopupsWithParentAndRepliesAreNotListed) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    const ZAZ::CObjectPtr<CPage> page = Page(assembly, 0);
    const auto note = output.CreateTextAnnotation({100, 100}, U16(u"question"), nullptr);
    ASSERT_TRUE(page->AddAnnotation(note.Get(), nullptr));
    const auto reply = output.CreateTextAnnotation({100, 100}, U16(u"answer"), nullptr);
    reply->SetIrtAnnot(note.Get());
    ASSERT_TRUE(page->AddAnnotation(reply.Get(), nullptr));
    // Two text annotations with a pop-up each make four entries, of which only the first note is
    // listed.
    EXPECT_EQ(AnnotsSize(*page), 4);
    ASSERT_EQ(page->GetAnnotationCount(), 1);
    EXPECT_EQ(page->GetAnnotation(0).Get(), note.Get());
    // Indexes on either side of the valid range give null instead of failing.
    EXPECT_EQ(page->GetAnnotation(-1), nullptr);
    EXPECT_EQ(page->GetAnnotation(1), nullptr);
    // A page changed since the count is listed again.
    const auto another = output.CreateCircleAnnotation(CRect(0, 0, 10, 10), nullptr, nullptr);
    ASSERT_TRUE(page->AddAnnotation(another.Get(), nullptr));
    EXPECT_EQ(page->GetAnnotation(1).Get(), another.Get());
    const auto member = output.CreateCircleAnnotation(CRect(0, 0, 10, 10), nullptr, nullptr);
    member->SetIrtAnnot(another.Get());
    // The reply type makes the difference: the answer above also points to another annotation but,
    // without this type, stays out of the list.
    member->SetReplyType(ePDFAnnotReplyGroup);
    ASSERT_TRUE(page->AddAnnotation(member.Get(), nullptr));
    // Note, circle and group member are listed in the order they were added; the reply is still
    // skipped.
    ASSERT_EQ(page->GetAnnotationCount(), 3);
    EXPECT_EQ(page->GetAnnotation(2).Get(), member.Get());
}

TEST(GtlPageAnnotations, AGroupBecomesTheAppearanceUnlessItHoldsInteractiveContent) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    // Rotation and an offset crop box together give the page a matrix with both a turn and a
    // shift, so a group that missed either part would fail the comparison.
    const ZAZ::CObjectPtr<CPage> page = Page(assembly, 90, CRect(30, 40, 400, 500));
    const auto stamp = output.CreateCustomStampAnnotation(CRect(10, 10, 110, 60));
    const ZAZ::CObjectPtr<CGroup> group = output.CreateGroup(CRect(0, 0, 100, 50), false, false);
    ASSERT_TRUE(page->AddAnnotation(stamp.Get(), group.Get()));
    // The annotation refers to the group's own object, not to a copy, and the group then counts as
    // painted.
    EXPECT_EQ(stamp->GetAppearance(eAnnotAPNormal, nullptr).Get(), group->GetGroupObject().Get());
    EXPECT_TRUE(group->IsPainted());
    CTransformMatrix matrix;
    matrix = group->GetGroupObject()->GetEntry("Matrix");
    const CTransformMatrix expected = page->GetLtoRTransform();
    // Comparing all six entries as vectors gives one check and prints both matrices on failure.
    EXPECT_EQ(std::vector<double>({matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f}),
              std::vector<double>({expected.a, expected.b, expected.c, expected.d, expected.e, expected.f}));

    // The refusal takes the annotation off the page again, in logical
    // coordinates as it came.
    const CObjectPtr annotsBefore = Annots(*page);
    // Size and identity are both remembered, so the test would also notice an array replaced by an
    // equal one.
    const int sizeBefore = AnnotsSize(*page);
    const ZAZ::CObjectPtr<CGroup> interactive = output.CreateGroup(CRect(0, 0, 100, 50), false, true);
    // An empty annotation dictionary is enough to make the group hold interactive content.
    interactive->AddAnnot(CObjectPtr(new CDictionaryObject()), false);
    const auto refused = output.CreateCustomStampAnnotation(CRect(10, 10, 110, 60));
    EXPECT_FALSE(page->AddAnnotation(refused.Get(), interactive.Get()));
    EXPECT_EQ(AnnotsSize(*page), sizeBefore);
    EXPECT_EQ(Annots(*page).Get(), annotsBefore.Get());
    // A successful call leaves raw coordinates in the annotation, so 10 and 60 show that the
    // refused one got its logical rectangle back.
    EXPECT_EQ(refused->GetRect().left, 10);
    EXPECT_EQ(refused->GetRect().top, 60);
    EXPECT_EQ(refused->GetAppearance(eAnnotAPNormal, nullptr), nullptr);
    // A page object without a core page reports no annotations.
    const CPage unpageable(nullptr, &output, eContentOpen);
    EXPECT_EQ(const_cast<CPage&>(unpageable).GetAnnotationCount(), 0);
}

// Renders a destination for comparison, starting at index 1 because element 0 is the page. Numbers
// are cut, not rounded, to five characters: 400 becomes "400.0", 1.5 becomes "1.500" and 15
// becomes "15.00".
std::string Array(const CDestination& destination) {
    std::string text;
    const CObjectPtr& array = destination.GetObject();
    for (int index = 1; index < array->GetSize(); ++index) {
        const CObjectPtr element = array->GetAt(index);
        if (element == nullptr)
            text += " null";
        else if (element->IsName())
            text += std::string(" /") + element->GetName();
        else
            text += " " + std::to_string(element->GetRealValue()).substr(0, 5);
    }
    return text;
}

TEST(GtlPageDestinations, ArraysTakeLogicalCoordinatesAndKeepNulls) {
    CAssembly assembly;
    const ZAZ::CObjectPtr<CPage> turned = Page(assembly, 90);
    const double x = 100, y = 200, zoom = 1.5;
    // At 90 degrees logical (100, 200) becomes raw x 600 - 200 = 400 and raw y 100. The zoom is no
    // coordinate and stays null in its place.
    EXPECT_EQ(Array(turned->CreateXYZDestination(&x, &y, nullptr)), " /XYZ 400.0 100.0 null");
    // Raw x depends on logical y alone here, so the null given for x turns up in the second place.
    EXPECT_EQ(Array(turned->CreateXYZDestination(nullptr, &y, &zoom)), " /XYZ 400.0 null 1.500");
    EXPECT_EQ(Array(turned->CreateFitDestination(true)), " /FitB");
    EXPECT_EQ(Array(turned->CreateFitHDestination(false)), " /FitH null");
    EXPECT_EQ(Array(turned->CreateFitVDestination(true)), " /FitBV null");
    EXPECT_EQ(turned->CreateFitDestination(false).GetObject()->GetAt(0).Get(),
              CObjectPtr(turned->GetCorePage()).Get());
    const ZAZ::CObjectPtr<CPage> offset = Page(assembly, 0, CRect(5, 5, 500, 700));
    // Without rotation only the crop box's corner counts: 5 is added to each of the four values.
    EXPECT_EQ(Array(offset->CreateFitRDestination(ZAZ::CRect(10, 20, 110, 220))),
              " /FitR 15.00 25.00 115.0 225.0");

    // Each rotation, and one that is no quarter turn read as none, with
    // either coordinate null.
    for (const int rotate : {0, 90, 180, 270, 45}) {
        SCOPED_TRACE(rotate);
        const ZAZ::CObjectPtr<CPage> page = Page(assembly, 0, CRect(30, 40, 400, 500));
        // The value is written straight into the page dictionary, so 45 reaches the transform
        // without passing through Rotate().
        CObjectPtr(page->GetCorePage())->AddEntry("Rotate", CObjectPtr(new CIntegerObject(rotate)));
        // 0 leaves both coordinates set, 1 makes x null and 2 makes y null. One value is real and
        // the other an integer, so both kinds of number are covered.
        for (const int nulls : {0, 1, 2}) {
            CObjectPtr px = nulls == 1 ? CObjectPtr() : CObjectPtr(new CRealObject(12.5));
            CObjectPtr py = nulls == 2 ? CObjectPtr() : CObjectPtr(new CIntegerObject(7));
            page->TransformLtoRPreservingNull(px, py);
            // Both pointers are replaced in place. The expected point comes from the full matrix
            // with both values present; the side that is null is simply not compared.
            ZAZ::CPoint raw(12.5, 7);
            page->GetLtoRTransform().ZAZ::CTransformMatrix::Transform(&raw, 1);
            // A quarter turn exchanges the axes, so a null x comes out as a null y and the other
            // way round. At 45 degrees nothing is exchanged, as at 0.
            const bool swapped = rotate == 90 || rotate == 270;
            EXPECT_EQ(px == nullptr, (nulls == 1 && !swapped) || (nulls == 2 && swapped));
            if (px != nullptr) {
                EXPECT_DOUBLE_EQ(px->GetRealValue(), raw.x);
            }
            if (py != nullptr) {
                EXPECT_DOUBLE_EQ(py->GetRealValue(), raw.y);
            }
            // The way back must undo the exchange as well, returning each null to the coordinate
            // it began in and the other value unchanged.
            CPage::TransformRtoLPreservingNull(page->GetCorePage(), px, py);
            EXPECT_EQ(px == nullptr, nulls == 1);
            EXPECT_EQ(py == nullptr, nulls == 2);
            if (px != nullptr) {
                EXPECT_DOUBLE_EQ(px->GetRealValue(), 12.5);
            }
            if (py != nullptr) {
                EXPECT_DOUBLE_EQ(py->GetRealValue(), 7);
            }
        }
    }
}

TEST(GtlPageDestinations, ASecondNamedDestinationOfOneNameIsRefused) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    const ZAZ::CObjectPtr<CPage> page = Page(assembly, 0);
    const CDestination first = page->CreateFitDestination(false);
    const CObjectPtr name = output.CreateNamedDestination(U16(u"chapter"), first);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(CTextString(U16(u"chapter")) == name->GetStringValue());
    EXPECT_EQ(output.CreateNamedDestination(U16(u"chapter"), page->CreateFitHDestination(false)), nullptr);
    // The tree still holds the very array of the first destination, so the refused call did not
    // overwrite it.
    EXPECT_EQ(output.GetDestsTree()[CTextString(U16(u"chapter"))], first.GetObject().Get());
    // A null name is refused too, although the destination itself is usable.
    EXPECT_EQ(output.CreateNamedDestination(nullptr, first), nullptr);
}

}  // namespace
}  // namespace PDF::GTL
