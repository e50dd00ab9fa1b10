#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "pdffile_double.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::AnnotatedFile;
using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Form;

// Objects 5 to 7 are forms s1, s2 and s3, 8 a stream without BBox.
std::string WithAppearance(const std::string& ap, int rotate = 0, const std::string& more = "") {
    return AnnotatedFile("[4 0 R]",
                         {Body("<</Subtype /Widget /Rect [100 100 200 150] /AP " + ap + more + ">>"), Form(),
                          Form(), Form(), Form("")},
                         rotate);
}

int NumberOf(const CObjectPtr& object) {
    return object != nullptr ? object->GetObjNumber() : 0;
}

TEST(AnnotationAppearance, ReadsDirectStreamsAndStatesByFirstLetter) {
    struct Case {
        const char* ap;
        int normal;   // the N stream of state On (or the direct one)
        int down;     // the D stream of state On
        int downOff;  // the D stream of state Off
        int states;
    };
    const Case cases[] = {
        {"<</N 5 0 R>>", 5, 0, 0, 0},
        {"<</N 8 0 R>>", 0, 0, 0, 0},  // no BBox: no appearance
        {"<</N <</On 5 0 R /Off 6 0 R>> /D <</On 7 0 R>> >>", 5, 7, 0, 2},
        {"<</Normal 5 0 R /Down 7 0 R /Rollover 6 0 R>>", 5, 7, 7, 0},
        // A direct stream clears the states read before it.
        {"<</D <</On 7 0 R>> /N 5 0 R>>", 5, 0, 0, 0},
        {"<</N 5 0 R /D <</On 7 0 R /Off 8 0 R /X 3>> >>", 5, 7, 0, 1},
        {"<</N 42 /D []>>", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CAnnotatedDocument file(WithAppearance(c.ap));
        ASSERT_TRUE(file.opened);
        CAnnotation* annotation = file.Annot(0);
        EXPECT_EQ(NumberOf(annotation->GetAppearance(eAnnotAPNormal, "On")), c.normal) << c.ap;
        EXPECT_EQ(NumberOf(annotation->GetAppearance(eAnnotAPDown, "On")), c.down) << c.ap;
        EXPECT_EQ(NumberOf(annotation->GetAppearance(eAnnotAPDown, "Off")), c.downOff) << c.ap;
        EXPECT_EQ(annotation->GetAppearanceNamesCount(), c.states) << c.ap;
    }
}

TEST(AnnotationAppearance, StateNamesIterateInReadingOrder) {
    CAnnotatedDocument file(WithAppearance("<</N <</On 5 0 R /Off 6 0 R>> /D <</On 7 0 R>> >>"));
    CAnnotation* annotation = file.Annot(0);
    std::vector<std::string> names;
    for (int position = annotation->GetAppearanceNamesBegin();
         position != annotation->GetAppearanceNamesEnd();
         position = annotation->GetAppearanceNamesNext(position))
        names.emplace_back(annotation->GetAppearanceNamesValue(position));
    EXPECT_EQ(names, (std::vector<std::string>{"On", "Off"}));
    EXPECT_EQ(annotation->GetAppearanceNamesValue(2), nullptr);
    EXPECT_EQ(annotation->GetAppearanceNamesValue(-1), nullptr);
}

// What the model does not change goes back as it was read, even after the
// annotation was reused (and so marked dirty) by a second load of the page.
TEST(AnnotationAppearance, UnchangedAppearanceDictionaryIsWrittenBackAsRead) {
    const char* ap = "<</N <</On 5 0 R /Off 6 0 R>> /D 7 0 R /X (kept)>>";
    CAnnotatedDocument file(WithAppearance(ap, 0, " /AS /Off"));
    CAnnotation* annotation = file.Annot(0);
    const CObjectPtr dictionary(annotation->GetObject());
    CAnnotation::Create(dictionary.Get(), file.Page());
    ASSERT_TRUE(annotation->IsModified());
    annotation->Store(nullptr);
    const CObjectPtr written = dictionary->GetEntry("AP");
    EXPECT_EQ(NumberOf(written->GetEntry("N")->GetEntry("On")), 5);
    EXPECT_EQ(NumberOf(written->GetEntry("N")->GetEntry("Off")), 6);
    EXPECT_EQ(NumberOf(written->GetEntry("D")), 7);
    EXPECT_NE(written->GetEntry("X"), nullptr);
    EXPECT_TRUE(dictionary->GetEntry("AS")->NameIs("Off"));
}

TEST(AnnotationAppearance, SetAppearanceReplacesTheOtherFormAndIsWritten) {
    CAnnotatedDocument file(WithAppearance("<</N <</On 5 0 R /Off 6 0 R>> /D <</On 7 0 R>> >>"));
    CAnnotation* annotation = file.Annot(0);
    annotation->Store(nullptr);
    const CObjectPtr s = file.document.GetFile()->GetObject(8, 0);

    // States are written back in the structure read.
    annotation->SetAppearance(eAnnotAPRollover, "Off", s);
    EXPECT_TRUE(annotation->IsModified());
    EXPECT_FALSE(annotation->IsUserModified());
    CObjectPtr ap = CObjectPtr(annotation->Store(nullptr))->GetEntry("AP");
    EXPECT_EQ(NumberOf(ap->GetEntry("N")->GetEntry("On")), 5);
    EXPECT_EQ(NumberOf(ap->GetEntry("R")->GetEntry("Off")), 8);
    EXPECT_EQ(NumberOf(ap->GetEntry("D")->GetEntry("On")), 7);
    EXPECT_EQ(ap->GetEntry("D")->GetEntry("Off"), nullptr);

    // A direct N replaces every state.
    annotation->SetAppearance(eAnnotAPNormal, nullptr, s);
    EXPECT_EQ(annotation->GetAppearanceNamesCount(), 0);
    EXPECT_EQ(NumberOf(annotation->GetAppearance(eAnnotAPNormal, "On")), 8);
    ap = CObjectPtr(annotation->Store(nullptr))->GetEntry("AP");
    EXPECT_EQ(ap->GetSize(), 1);
    EXPECT_EQ(NumberOf(ap->GetEntry("N")), 8);

    // And a state replaces the direct streams; emptying the last slot
    // leaves no AP at all.
    annotation->SetAppearance(eAnnotAPDown, "On", s);
    EXPECT_EQ(annotation->GetAppearance(eAnnotAPNormal, "On"), nullptr);
    annotation->SetAppearance(eAnnotAPDown, "On", CObjectPtr());
    EXPECT_EQ(CObjectPtr(annotation->Store(nullptr))->GetEntry("AP"), nullptr);
}

TEST(AnnotationAppearance, AppearanceStateChangesOnlyForAnotherName) {
    const ZAZ::CObjectPtr<CAnnotation> annotation(CAnnotation::Create("Widget"));
    annotation->Store(nullptr);
    annotation->SetAppearanceState(nullptr);
    EXPECT_EQ(annotation->GetAppearanceState(), nullptr);
    annotation->SetAppearanceState("On");
    EXPECT_STREQ(annotation->GetAppearanceState(), "On");
    EXPECT_TRUE(annotation->IsUserModified());
    annotation->SetAppearanceState(nullptr);
    EXPECT_EQ(annotation->GetAppearanceState(), nullptr);
    EXPECT_FALSE(annotation->CreateAppearance(eAnnotAPNormal, nullptr, true));
}

void ExpectMatrix(const CTransformMatrix& m, const std::vector<double>& expected, const std::string& label) {
    const std::vector<double> actual{m.a, m.b, m.c, m.d, m.e, m.f};
    for (std::size_t index = 0; index < 6; ++index)
        EXPECT_NEAR(actual[index], expected[index], 1e-9) << label << " element " << index;
}

void ExpectRect(const CRect& r, const std::vector<double>& expected, const std::string& label) {
    const std::vector<double> actual{r.left, r.bottom, r.right, r.top};
    for (std::size_t index = 0; index < 4; ++index)
        EXPECT_NEAR(actual[index], expected[index], 1e-9) << label << " element " << index;
}

// Rectangle 100 100 200 150 (w 100, h 50) with NoRotate on a turned page.
TEST(AnnotationAppearance, NoRotateTurnsAboutTheUpperLeftCorner) {
    struct Case {
        int rotate;
        std::vector<double> tm;
        std::vector<double> placed;
    };
    const Case cases[] = {
        {0, {1, 0, 0, 1, 0, 0}, {100, 100, 200, 150}},
        {90, {0, 1, -1, 0, 50, 0}, {100, 150, 150, 250}},
        {-270, {0, 1, -1, 0, 50, 0}, {100, 150, 150, 250}},
        {180, {-1, 0, 0, -1, 100, 50}, {0, 150, 100, 200}},
        {270, {0, -1, 1, 0, 0, 100}, {50, 50, 100, 150}},
        {45, {1, 0, 0, 1, 0, 0}, {100, 100, 200, 150}},
    };
    const CRect rect(100, 100, 200, 150);
    for (const Case& c : cases) {
        const std::string label = "rotate " + std::to_string(c.rotate);
        CTransformMatrix tm;
        CAnnotation::ComputeTmWithFlags(tm, CObjectPtr(), rect, c.rotate, CAnnotation::eFlagNoRotate);
        ExpectMatrix(tm, c.tm, label);
        ExpectRect(CAnnotation::GetFlagRotatedRect(rect, c.rotate, CAnnotation::eFlagNoRotate), c.placed,
                   label);
        ExpectRect(CAnnotation::GetFlagRotatedRect(rect, c.rotate, 0), {100, 100, 200, 150}, label);
    }
}

// The appearance of a file, placed: its Matrix after NoRotate, its BBox
// scaled onto the placed rectangle.
TEST(AnnotationAppearance, PlacementMapsTheBoxOntoThePlacedRectangle) {
    CAnnotatedDocument file(AnnotatedFile(
        "[4 0 R]",
        {Body("<</Subtype /Stamp /Rect [100 100 200 150] /F 16 /AP <</N 5 0 R>> >>"),
         {"/Type /XObject /Subtype /Form /BBox [10 10 30 20] /Matrix [2 0 0 2 0 0]", "0 g", true}},
        90));
    CAnnotation* annotation = file.Annot(0);
    CTransformMatrix tm, out;
    CRect placed;
    annotation->apBBox2RectTM(tm, out, eAnnotAPNormal, nullptr, placed);
    ExpectMatrix(tm, {0, 2, -2, 0, 100, 0}, "tm");
    ExpectRect(placed, {100, 150, 150, 250}, "placed");
    // The box [10 10 30 20] under tm is [60 20 80 60]: 20 x 40 onto 50 x 100.
    ExpectMatrix(out, {2.5, 0, 0, 2.5, 100 - 60 * 2.5, 150 - 20 * 2.5}, "out");

    // Without BBox the box is the placed rectangle's size; an empty box
    // scales by 0.
    CAnnotation::apBBox2RectTM(tm = CTransformMatrix(), out, placed, CObjectPtr(), CRect(0, 0, 40, 20), 0, 0);
    ExpectMatrix(out, {1, 0, 0, 1, 0, 0}, "no BBox");
    CAnnotation::apBBox2RectTM(tm = CTransformMatrix(), out, placed, CObjectPtr(), CRect(5, 5, 5, 5), 0, 0);
    ExpectMatrix(out, {0, 0, 0, 0, 5, 5}, "empty");
}

TEST(AnnotationAppearance, TransformTurnsByQuarterTurnsOnly) {
    const double c45 = std::cos(std::numbers::pi / 4);
    struct Case {
        ZAZ::CTransformMatrix matrix;
        int flags;
        bool done;
        std::vector<double> rect;
        const char* message;
    };
    const char* kSkew = "Skewing annotations is not implemented.";
    const char* kAngle = "Rotating annotations by values which are not divisible by 90 is not implemented.";
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 0}, 0, true, {0, 0, 10, 20}, nullptr},
        {{2, 0, 0, 2, 5, 5}, 0, true, {5, 5, 25, 45}, nullptr},
        {{0, 1, -1, 0, 0, 0}, 0, true, {-20, 0, 0, 10}, nullptr},
        {{-1, 0, 0, -1, 0, 0}, 0, true, {-10, -20, 0, 0}, nullptr},
        // NoRotate keeps the upright corner: moved first, then turned.
        {{0, 1, -1, 0, 0, 0}, CAnnotation::eFlagNoRotate, true, {-20, -10, 0, 0}, nullptr},
        {{c45, c45, -c45, c45, 0, 0}, 0, false, {0, 0, 10, 20}, kAngle},
        {{1, 0, 1, 1, 0, 0}, 0, false, {0, 0, 10, 20}, kSkew},
    };
    for (const Case& c : cases) {
        Testing::CLogCapture log;
        const ZAZ::CObjectPtr<CAnnotation> annotation(CAnnotation::Create("Square"));
        annotation->SetRect(CRect(0, 0, 10, 20));
        annotation->SetFlags(c.flags);
        annotation->Store(nullptr);
        const std::string label = std::to_string(c.matrix.a) + " " + std::to_string(c.matrix.c);
        EXPECT_EQ(annotation->Transform(c.matrix), c.done) << label;
        ExpectRect(annotation->GetRect(), c.rect, label);
        EXPECT_EQ(log.Count(kSkew) + log.Count(kAngle), c.message != nullptr ? 1 : 0) << label;
        if (c.message != nullptr) EXPECT_EQ(log.Count(c.message), 1) << label;
        // A transformation is no user change.
        if (c.done && !c.matrix.IsIdentity()) EXPECT_FALSE(annotation->IsUserModified()) << label;
    }
}

TEST(AnnotationAppearance, QuadPointsFillFromTheRectangleAndAddInZOrder) {
    const ZAZ::CObjectPtr<CAnnotation> annotation(CAnnotation::Create("Highlight"));
    EXPECT_TRUE(annotation->GetQuadPoints().empty());  // rectangle of zeros
    annotation->SetRect(CRect(0, 0, 10, 20));
    EXPECT_EQ(annotation->GetQuadPoints(), (std::vector<double>{0, 0, 10, 0, 10, 20, 0, 20}));
    annotation->SetQuadPoints(CRect(0, 0, 10, 20));
    EXPECT_EQ(annotation->GetQuadPoints(), (std::vector<double>{0, 20, 10, 20, 0, 0, 10, 0}));
    annotation->AddQuadPoints(CRect());
    EXPECT_EQ(annotation->GetQuadPoints().size(), 8u);
    annotation->AddQuadPoints(CRect(1, 2, 3, 4));
    EXPECT_EQ(annotation->GetQuadPoints().size(), 16u);
    annotation->SetQuadPoints(std::vector<double>{1, 2, 3});
    EXPECT_EQ(annotation->GetQuadPoints(), (std::vector<double>{1, 2, 3}));
}

TEST(AnnotationAppearance, SetRectNormalisesAndCompares) {
    const ZAZ::CObjectPtr<CAnnotation> annotation(CAnnotation::Create("Square"));
    annotation->SetRect(CRect(0, 0, 1, 1));
    annotation->Store(nullptr);
    ZAZ::CRect flipped(1, 1, 0, 0);
    CRect reversed;
    reversed = flipped;
    annotation->SetRect(reversed);
    EXPECT_FALSE(annotation->IsModified());
    EXPECT_TRUE(annotation->Resize(CRect(0, 0, 2, 3)));
    ExpectRect(annotation->GetRect(), {0, 0, 2, 3}, "resized");
    EXPECT_TRUE(annotation->IsModified());
}

}  // namespace
}  // namespace PDF
