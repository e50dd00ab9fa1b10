/*
 * Checks how a redaction annotation turns its quad points into areas, when its setters mark it as
 * modified, and what it reads from and writes to a file. The areas are compared by the corners of
 * their hulls, and refused quads are counted through the captured log. The setter cases share one
 * annotation and run in order, each starting from the state the last one left. The load and store
 * test pairs a complete annotation with one whose entries have the wrong types.
 */
#include "zidive/annotation/pdfredactionannotation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "annotation_support.h"
#include "object/pdfvalueaccess.h"
#include "pdffile_double.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// The hull names its sides, so they are handed over as left, bottom, right, top to read in the
// same corner order as a rectangle's text.
std::string Hull(const ZAZ::CRect& hull) {
    return Testing::Corners(CRect(hull.left, hull.bottom, hull.right, hull.top));
}

using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Corners;

// Refusals are counted by this exact text, so it has to stay equal to the message that is logged.
const char* const kInvalidQuad = "Could not create valid quad from QuadPoints from PDF";

// Eight numbers make one quad, in row order or around the edge. In the fifth case the first and
// third quads are points on one line and are refused, leaving 20 20 40 30 from the middle one.
// Four numbers left over are ignored without a message. In the concave case 2, 2 lies inside the
// triangle of the other points; its refusal yields no area at all, since the rectangle stands in
// for an empty list and not for a refused quad.
TEST(RedactionAnnotation, AreasToRedact) {
    const struct {
        const char* what;
        std::vector<double> quads;
        std::vector<const char*> hulls;
        int refused;
    } cases[] = {
        {"none: the rectangle", {}, {"10 10 110 60"}, 0},
        {"upper left first", {10, 60, 110, 60, 10, 10, 110, 10}, {"10 10 110 60"}, 0},
        {"counter-clockwise", {10, 10, 110, 10, 110, 60, 10, 60}, {"10 10 110 60"}, 0},
        {"clockwise", {10, 60, 110, 60, 110, 10, 10, 10}, {"10 10 110 60"}, 0},
        {"one line between two",
         {0, 0, 1, 1, 2, 2, 3, 3, 20, 30, 40, 30, 20, 20, 40, 20, 1, 1, 2, 2, 3, 3, 4, 4},
         {"20 20 40 30"},
         2},
        {"twelve numbers", {10, 60, 110, 60, 10, 10, 110, 10, 1, 2, 3, 4}, {"10 10 110 60"}, 0},
        {"concave", {0, 0, 10, 0, 2, 2, 0, 10}, {}, 1},
    };
    for (const auto& c : cases) {
        // A fresh capture per case, made before the areas are asked for, keeps refusals from
        // adding up across cases.
        Testing::CLogCapture log;
        const ZAZ::CObjectPtr<CRedactionAnnotation> redaction(new CRedactionAnnotation());
        redaction->SetRect(CRect(10, 10, 110, 60));
        if (!c.quads.empty()) redaction->SetQuadPoints(c.quads);
        const std::vector<ZAZ::CQuadPoints> areas = redaction->GetAreasToRedact();
        // Must stop the test on a mismatch, because the loop indexes both lists by the same i.
        ASSERT_EQ(areas.size(), c.hulls.size()) << c.what;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            EXPECT_EQ(Hull(areas[i].hull), c.hulls[i]) << c.what;
            // One winding, whatever order the file gave.
            EXPECT_EQ(areas[i].CalculateTopology(), ZAZ::CQuadPoints::eCounterClockwise) << c.what;
        }
        EXPECT_EQ(log.Count(kInvalidQuad), c.refused) << c.what;
        // The numbers stay as they were; an empty list took the rectangle.
        EXPECT_EQ(redaction->GetHeldQuadPoints().size(), c.quads.empty() ? 8u : c.quads.size()) << c.what;
    }
}

TEST(RedactionAnnotation, SettersMarkDirtyOnlyForChanges) {
    const ZAZ::CObjectPtr<CRedactionAnnotation> redaction(new CRedactionAnnotation());
    EXPECT_EQ(redaction->GetType(), CAnnotation::eRedact);
    EXPECT_TRUE(redaction->IsRedaction());
    EXPECT_FALSE(redaction->GetOverlayText().has_value());
    // A component count of 1 makes this a real colour; a count of 0 stands for no colour, as the
    // check at the end shows.
    CColor black;
    black.m_count = 1;
    const struct {
        const char* what;
        std::function<void(CRedactionAnnotation&)> change;
        bool dirty;
    } cases[] = {
        {"no colour to none", [](CRedactionAnnotation& r) { r.SetInteriorColorTransparent(); }, false},
        {"black", [&black](CRedactionAnnotation& r) { r.SetInteriorColor(black); }, true},
        {"black again", [&black](CRedactionAnnotation& r) { r.SetInteriorColor(black); }, false},
        {"transparent", [](CRedactionAnnotation& r) { r.SetInteriorColorTransparent(); }, true},
        {"no text to none", [](CRedactionAnnotation& r) { r.SetOverlayText(std::nullopt); }, false},
        {"text", [](CRedactionAnnotation& r) { r.SetOverlayText(CString("Gone")); }, true},
        {"same text", [](CRedactionAnnotation& r) { r.SetOverlayText(CString("Gone")); }, false},
        {"empty text", [](CRedactionAnnotation& r) { r.SetOverlayText(CString()); }, true},
        {"repeat unchanged", [](CRedactionAnnotation& r) { r.SetRepeatOverlayText(false); }, true},
    };
    // The flag is cleared before each change, so it reports that one call. Reordering the cases
    // would break those that repeat the previous value. The last case shows that
    // SetRepeatOverlayText marks the annotation even for an unchanged value.
    for (const auto& c : cases) {
        redaction->SetModified(false);
        c.change(*redaction);
        EXPECT_EQ(redaction->IsModified(), c.dirty) << c.what;
    }
    EXPECT_EQ(redaction->GetInteriorColor().m_count, 0);
    // Empty text is a value of its own, distinct from having no text.
    ASSERT_TRUE(redaction->GetOverlayText().has_value());
    EXPECT_TRUE(redaction->GetOverlayText()->IsEmpty());
}

TEST(RedactionAnnotation, LoadAndStore) {
    CAnnotatedDocument file(Testing::AnnotatedFile(
        "[4 0 R 5 0 R]",
        {Body("<</Subtype /Redact /Rect [0 0 100 20] /QuadPoints [0 20 100 20 0 0 100 0] /IC [1 0 0]"
              " /OverlayText <00ff41> /Repeat true>>"),
         Body("<</Subtype /Redact /Rect [0 0 100 20] /IC 3 /OverlayText /Name /Repeat 1>>")}));
    ASSERT_TRUE(file.opened);
    auto* full = dynamic_cast<CRedactionAnnotation*>(file.Annot(0));
    auto* odd = dynamic_cast<CRedactionAnnotation*>(file.Annot(1));
    ASSERT_TRUE(full != nullptr && odd != nullptr);
    EXPECT_FALSE(full->IsModified());
    EXPECT_EQ(full->GetHeldQuadPoints().size(), 8u);
    EXPECT_EQ(full->GetInteriorColor(), CColor().CreateRgbColor(1, 0, 0));
    ASSERT_TRUE(full->GetOverlayText().has_value());
    // The length 3 is needed because the text starts with a zero byte, at which a plain literal
    // would end.
    EXPECT_EQ(Testing::Text(*full->GetOverlayText()), std::string("\x00\xff\x41", 3));
    EXPECT_TRUE(full->GetRepeatOverlayText());
    // A number for IC, a name for OverlayText and a number for Repeat are each read as if the
    // entry were absent.
    EXPECT_EQ(odd->GetInteriorColor().m_count, 0);
    EXPECT_FALSE(odd->GetOverlayText().has_value());
    EXPECT_FALSE(odd->GetRepeatOverlayText());

    // Stored again, the odd entries go; Repeat false and no text write
    // nothing, an empty list an empty QuadPoints.
    odd->SetModified(true);
    const CObjectPtr rewritten(odd->Store(nullptr));
    for (const char* key : {"IC", "OverlayText", "Repeat"}) EXPECT_EQ(Entry(rewritten, key), nullptr) << key;
    ASSERT_TRUE(IsArray(Entry(rewritten, "QuadPoints")));
    EXPECT_EQ(Entry(rewritten, "QuadPoints")->GetSize(), 0);

    // After an explicit date, changes are still written.
    full->SetDate(CDate());
    full->Store(nullptr);
    full->SetOverlayText(CString("Removed"));
    full->SetQuadPoints(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8});
    full->SetRepeatOverlayText(false);
    const CObjectPtr stored(full->Store(nullptr));
    EXPECT_EQ(StringOf(Entry(stored, "OverlayText")), CString("Removed"));
    // Index 7 is the last of the eight numbers, so the new list was written to its end.
    EXPECT_EQ(Entry(stored, "QuadPoints")->GetAt(7)->GetRealValue(), 8);
    EXPECT_EQ(Entry(stored, "Repeat"), nullptr);
    EXPECT_EQ(Entry(stored, "IC")->GetSize(), 3);
}

}  // namespace
}  // namespace PDF
