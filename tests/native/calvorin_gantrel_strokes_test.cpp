// Strokes and fills keep their own copy of a paint and take only geometry
// that draws: finite, non-negative widths and dash patterns that are not all
// gaps; an opened document's strokes do not change.
#include "calvorin_gantrel_strokes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_paints.h"
#include "content_test_documents.h"

namespace {

using content_test::kInf;
using content_test::kNaN;
using content_test::LastMessage;
using content_test::PaintedDocument;

TEST(Strokes, StartWithDefaultsAndTakeDrawableWidthsOnly) {
    PaintedDocument painted;
    // There is no tolerance below zero, hence -0.0001. NaN needs a check of its own, since it
    // compares false with everything and would pass a plain test for less than zero.
    for (const double width : {-1.0, -0.0001, kNaN, kInf}) {
        EXPECT_EQ(QlxPdfContent_Stroke_New(painted.paint, width), nullptr);
        EXPECT_EQ(Qlx_GetLastError(), 3);
    }
    EXPECT_EQ(QlxPdfContent_Stroke_New(nullptr, 1), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), 3);
    // Zero is the smallest width taken; the getters below show it stored as given, beside the
    // defaults of a PDF graphics state: cap 0, join 0, miter limit 10 and a solid line.
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_Stroke_New(painted.paint, 0);
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(QlxPdfContent_Stroke_GetLineWidth(stroke), 0);
    EXPECT_EQ(QlxPdfContent_Stroke_GetLineCapStyle(stroke), 0);
    EXPECT_EQ(QlxPdfContent_Stroke_GetLineJoinStyle(stroke), 0);
    EXPECT_EQ(QlxPdfContent_Stroke_GetMiterLimit(stroke), 10);
    EXPECT_EQ(QlxPdfContent_Stroke_GetDashPhase(stroke), 0);
    // With no buffer the getter answers the number of lengths, here 0 for a solid line.
    EXPECT_EQ(QlxPdfContent_Stroke_GetDashArray(stroke, nullptr, 0), 0);
    EXPECT_FALSE(QlxPdfContent_Stroke_SetLineWidth(stroke, -2));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    EXPECT_FALSE(QlxPdfContent_Stroke_SetMiterLimit(stroke, kNaN));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    // The dash phase has to be finite but may be negative, as the -3 accepted below shows.
    EXPECT_FALSE(QlxPdfContent_Stroke_SetDashPhase(stroke, -kInf));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    EXPECT_TRUE(QlxPdfContent_Stroke_SetLineWidth(stroke, 2.5));
    EXPECT_TRUE(QlxPdfContent_Stroke_SetLineCapStyle(stroke, 2));
    EXPECT_TRUE(QlxPdfContent_Stroke_SetLineJoinStyle(stroke, 1));
    EXPECT_TRUE(QlxPdfContent_Stroke_SetMiterLimit(stroke, 4));
    EXPECT_TRUE(QlxPdfContent_Stroke_SetDashPhase(stroke, -3));
    // Read back after both refused and accepted calls, so each value must be the accepted one.
    EXPECT_EQ(QlxPdfContent_Stroke_GetLineWidth(stroke), 2.5);
    EXPECT_EQ(QlxPdfContent_Stroke_GetLineCapStyle(stroke), 2);
    EXPECT_EQ(QlxPdfContent_Stroke_GetLineJoinStyle(stroke), 1);
    EXPECT_EQ(QlxPdfContent_Stroke_GetMiterLimit(stroke), 4);
    EXPECT_EQ(QlxPdfContent_Stroke_GetDashPhase(stroke), -3);
    Qlx_Release(stroke);
    TQlxPdfContent_Fill* fill = QlxPdfContent_Fill_New(painted.paint);
    EXPECT_EQ(QlxPdfContent_Fill_GetInsideRule(fill), 0);
    EXPECT_TRUE(QlxPdfContent_Fill_SetInsideRule(fill, 1));
    EXPECT_EQ(QlxPdfContent_Fill_GetInsideRule(fill), 1);
    Qlx_Release(fill);
}

TEST(Strokes, DashPatternsMustDraw) {
    PaintedDocument painted;
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_Stroke_New(painted.paint, 1);
    // A length of 0 is allowed beside others: the pattern is refused only when all of its lengths
    // are 0.
    const double set[] = {3, 0, 1};
    ASSERT_TRUE(QlxPdfContent_Stroke_SetDashArray(stroke, set, 3));
    struct Case {
        const char* name;
        std::vector<double> values;
        // Kept apart from the number of values, so that a case can claim a count its values do not
        // have, such as -1.
        int count;
        // The data pointer of an empty vector need not be null, so a case asks for a null pointer
        // through this flag.
        bool nullValues;
    };
    const Case refused[] = {
        {"null values", {}, 2, true},           {"negative count", {1}, -1, false},
        {"negative length", {2, -1}, 2, false}, {"all gaps", {0, 0}, 2, false},
        {"not a number", {kNaN}, 1, false},     {"infinite", {1, kInf}, 2, false},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(
            QlxPdfContent_Stroke_SetDashArray(stroke, c.nullValues ? nullptr : c.values.data(), c.count))
            << c.name;
        EXPECT_EQ(Qlx_GetLastError(), 3) << c.name;
    }
    // Still the three lengths set at the start: a refused pattern must leave the one before it
    // whole, even when its first value was good, as in {2, -1}.
    EXPECT_EQ(QlxPdfContent_Stroke_GetDashArray(stroke, nullptr, 0), 3);
    // The nines mark elements the getter has not written.
    double buffer[5] = {9, 9, 9, 9, 9};
    // Room for two of three lengths is an error, not a partial copy: the answer is -1 and the
    // buffer keeps its nines.
    EXPECT_EQ(QlxPdfContent_Stroke_GetDashArray(stroke, buffer, 2), -1);
    EXPECT_EQ(Qlx_GetLastError(), 3);
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(QlxPdfContent_Stroke_GetDashArray(stroke, buffer, 5), 3);
    // The fourth element is still 9, so a larger buffer is written only as far as the pattern
    // goes.
    EXPECT_EQ(std::vector<double>(buffer, buffer + 4), (std::vector<double>{3, 0, 1, 9}));
    // No lengths make the line solid again.
    EXPECT_TRUE(QlxPdfContent_Stroke_SetDashArray(stroke, nullptr, 0));
    EXPECT_EQ(QlxPdfContent_Stroke_GetDashArray(stroke, nullptr, 0), 0);
    Qlx_Release(stroke);
}

TEST(Strokes, PaintsAreCopiesOfTheSameDocument) {
    // The two grey levels differ, so the colour read back at the end tells which document's paint
    // the stroke holds.
    PaintedDocument painted(0.25);
    PaintedDocument other(0.75);
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_Stroke_New(painted.paint, 1);
    TQlxPdfContent_Fill* fill = QlxPdfContent_Fill_New(painted.paint);
    EXPECT_FALSE(QlxPdfContent_Stroke_SetPaint(stroke, other.paint));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    EXPECT_EQ(LastMessage(), "The paint object belongs to a different document.");
    EXPECT_FALSE(QlxPdfContent_Fill_SetPaint(fill, other.paint));
    EXPECT_EQ(LastMessage(), "The paint object belongs to a different document.");
    EXPECT_FALSE(QlxPdfContent_Fill_SetPaint(fill, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    TQlxPdfContent_Paint* first = QlxPdfContent_Stroke_GetPaint(stroke);
    TQlxPdfContent_Paint* second = QlxPdfContent_Stroke_GetPaint(stroke);
    // Each call hands out a handle of its own, both to be released; two handles from one stroke do
    // not compare equal.
    EXPECT_FALSE(Qlx_Equals(first, second));
    // Starts outside the range of a colour component, so a getter that wrote nothing would be
    // noticed.
    double level = -1;
    EXPECT_EQ(QlxPdfContent_Paint_GetColor(first, &level, 1), 1);
    // Still the level given at creation, so the refused paint of the other document has not
    // replaced it.
    EXPECT_EQ(level, 0.25);
    Qlx_Release(first);
    Qlx_Release(second);
    Qlx_Release(fill);
    Qlx_Release(stroke);
}

TEST(Strokes, OfOpenedDocumentsDoNotChange) {
    TQlxSys_StreamDescriptor file;
    ASSERT_TRUE(
        QlxSys_PathStreamDescriptor_CreateA(&file, (CVRN_TEST_DATA_DIR + "/capi/boxes.pdf").c_str(), true));
    TQlxPdf_Document* opened = QlxPdf_Document_OpenA(&file, nullptr);
    ASSERT_NE(opened, nullptr);
    // As extracted content hands them out.
    DOC::CPaint paint;
    paint.m_pColorSpace =
        static_cast<DOC::IColorSpace*>(PDF::CColorSpace::Create(opened->GetInputDocument(), "G"));
    // The grey colour space has one component, so the colour gets room for one value.
    paint.m_color.SetCount(1);
    auto* stroke = new TQlxPdfContent_Stroke(opened, paint);
    // The objects are made with new and not by an API call, so the test takes the reference that
    // Qlx_Release gives back at the end.
    stroke->OnAddRef();
    auto* fill = new TQlxPdfContent_Fill(opened, paint);
    fill->OnAddRef();
    const double dash = 1;
    // The elements of a braced list are evaluated from left to right, so the error code and
    // message checked below are those of the last call, on the fill.
    const bool changes[] = {
        QlxPdfContent_Stroke_SetLineWidth(stroke, 2),        QlxPdfContent_Stroke_SetLineCapStyle(stroke, 1),
        QlxPdfContent_Stroke_SetDashArray(stroke, &dash, 1), QlxPdfContent_Stroke_SetMiterLimit(stroke, 2),
        QlxPdfContent_Stroke_SetPaint(stroke, nullptr),      QlxPdfContent_Fill_SetInsideRule(fill, 1),
    };
    for (const bool changed : changes) EXPECT_FALSE(changed);
    EXPECT_EQ(Qlx_GetLastError(), 1);
    EXPECT_EQ(LastMessage(), "The document is not writable.");
    // The width is 1 from the start when a stroke is built from a paint alone; the refused 2 has
    // not been stored.
    EXPECT_EQ(QlxPdfContent_Stroke_GetLineWidth(stroke), 1);
    EXPECT_EQ(QlxPdfContent_Fill_GetInsideRule(fill), 0);
    Qlx_Release(stroke);
    Qlx_Release(fill);
    QlxPdf_Document_Close(opened);
    // The file closes after the document that was opened over it.
    QlxSys_PathStreamDescriptor_Close(&file);
    // A null handle is told apart from a bad argument: code 2 instead of 3. The answer of -1
    // cannot be a real width, as negative widths are refused.
    EXPECT_EQ(QlxPdfContent_Stroke_GetLineWidth(nullptr), -1.0);
    EXPECT_EQ(Qlx_GetLastError(), 2);
}

}  // namespace
