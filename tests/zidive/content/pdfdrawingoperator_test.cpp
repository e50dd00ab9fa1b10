// Drawing operators replayed onto a target write what the direct calls
// write, twice over, so that the records count as well.
#include "zidive/content/pdfdrawingoperator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "graphics_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// The same objects in a document of their own, so that resource names run
// alike in two scenes.
struct CScene : Testing::CDrawing {
    // Both scenes of a comparison run these calls in the same order. Creating an object here on
    // some condition only would shift the resource names of one scene, and the contents would then
    // differ for a reason that has nothing to do with the operators.
    CScene() {
        path = target.CreatePath(0);
        path->MoveTo(1, 1);
        path->LineTo(5, 1);
        path->LineTo(3, 4);
        path->CloseSubpath();
        stroke = target.CreateStroke(2, ePDFRoundCap, ePDFRoundJoin, 5, 0, nullptr, 0);
        red = target.CreatePaint(1.0, 0.0, 0.0, nullptr);
        blue = target.CreatePaint(0.0, 0.0, 1.0, target.CreateTransparency(0.5, false, DOC::eBlendScreen));
        // The mask is a bare dictionary whose only entry is ImageMask, with no size and no image
        // data. That entry is what makes the painting calls take it as a stencil to be filled with
        // a paint.
        mask = made.creator.GetFile()->CreateObject(0, 0, kNoObjectStream);
        mask->SetValueObject(CObjectPtr(new CDictionaryObject()));
        mask->AddEntry("ImageMask", CObjectPtr(new CBooleanObject(true)));
        font = Testing::DejaVu(made.creator, "WinAnsiEncoding");
    }

    CPath* path;
    CStroke* stroke;
    CPaint* red;
    CPaint* blue;
    CObjectPtr mask;
    // Null where the font is not installed, so a test checks it before drawing and skips itself.
    CFont* font;
};

TEST(DrawingOperators, ReplayWritesWhatTheDirectCallsWrite) {
    struct TCase {
        const char* what;
        std::function<void(CScene&)> direct;
        std::function<std::unique_ptr<COperator>(CScene&)> make;
    };
    // The cast relies on char16_t and unsigned short having the same width. The literal has static
    // storage, so the lambdas may capture the bare pointer. Its parentheses are also the
    // delimiters of PDF strings, which puts the writing of such characters under comparison too.
    const auto* text = reinterpret_cast<const unsigned short*>(u"Hi(1)");
    // Each case pairs a direct call with the operator that must write the same. The form without
    // an object and the empty sequence have an empty direct part, so their operators must write
    // nothing at all.
    const TCase cases[] = {
        {"save", [](CScene& s) { s.target.Save(); },
         [](CScene&) { return std::make_unique<CSaveOperator>(); }},
        {"restore at the bottom", [](CScene& s) { s.target.Restore(); },
         [](CScene&) { return std::make_unique<CRestoreOperator>(); }},
        {"transform", [](CScene& s) { s.target.Transform(CTransformMatrix(2, 0, 0.5, 2, 10, -3)); },
         [](CScene&) {
             return std::make_unique<CTransformOperator>(CTransformMatrix(2, 0, 0.5, 2, 10, -3));
         }},
        {"fill", [](CScene& s) { s.target.FillPath(s.path, s.blue, false); },
         [](CScene& s) { return std::make_unique<CFillOperator>(s.path, s.blue); }},
        {"fill with the default paint", [](CScene& s) { s.target.FillPath(s.path, nullptr, false); },
         [](CScene& s) { return std::make_unique<CFillOperator>(s.path, nullptr); }},
        {"stroke", [](CScene& s) { s.target.StrokePath(s.path, s.stroke, s.red, false); },
         [](CScene& s) { return std::make_unique<CStrokeOperator>(s.path, s.stroke, s.red, true); }},
        {"stroke and fill",
         [](CScene& s) { s.target.StrokeAndFillPath(s.path, s.stroke, s.red, s.blue, false); },
         [](CScene& s) {
             // The operator gets true as its last argument where the direct call passes false, and
             // the outputs are still expected to be equal. The two flags must not be brought into
             // line as if they were one setting.
             return std::make_unique<CStrokeAndFillOperator>(s.path, s.stroke, s.red, s.blue, true);
         }},
        {"clip", [](CScene& s) { s.target.ClipPath(s.path); },
         [](CScene& s) { return std::make_unique<CClipOperator>(s.path); }},
        {"null path", [](CScene& s) { s.target.FillPath(nullptr, s.red, false); },
         [](CScene& s) { return std::make_unique<CFillOperator>(nullptr, s.red); }},
        {"image mask in the default paint", [](CScene& s) { s.target.PaintImage(s.mask, nullptr); },
         [](CScene& s) { return std::make_unique<CImageOperator>(s.mask); }},
        {"image mask in a paint", [](CScene& s) { s.target.PaintImage(s.mask, s.red); },
         [](CScene& s) { return std::make_unique<CImageMaskOperator>(s.mask, s.red); }},
        {"text",
         [text](CScene& s) { s.target.ShowText(7, 8, text, nullptr, s.font, 11, s.blue, s.stroke, s.red); },
         [text](CScene& s) {
             // The operator takes the same values in another order: the font and 11 come before
             // the position 7, 8 and the text. The null fourth argument of ShowText has no
             // counterpart here.
             return std::make_unique<CTextOperator>(s.font, 11, 7, 8, text, s.blue, s.stroke, s.red);
         }},
        {"form", [](CScene&) {}, [](CScene&) { return std::make_unique<CFormOperator>(nullptr); }},
        {"sequence", [](CScene&) {}, [](CScene&) { return std::make_unique<CSequenceOperator>(true); }},
    };
    for (const TCase& c : cases) {
        // New scenes for each case keep an unbalanced save or a changed colour from leaking into
        // the next one.
        CScene direct, replayed;
        // The skip returns from the whole test, not just from this case. The font is the same for
        // all cases, so this happens in the first round or not at all.
        if (direct.font == nullptr) GTEST_SKIP() << "needs fonts-dejavu-core";
        c.direct(direct);
        c.direct(direct);
        // The operator is made from the objects of the scene it is replayed in, since those of the
        // other scene belong to another document.
        const std::unique_ptr<COperator> step = c.make(replayed);
        step->Generate(&replayed.target);
        step->Generate(&replayed.target);
        EXPECT_EQ(replayed.Content(), direct.Content()) << c.what;
    }
}

TEST(DrawingOperators, TextStepsKeepTheirOwnText) {
    CScene scene;
    if (scene.font == nullptr) GTEST_SKIP() << "needs fonts-dejavu-core";
    std::u16string text = u"Kept";
    CTextOperator step(scene.font, 10, 0, 0, reinterpret_cast<const unsigned short*>(text.c_str()), nullptr,
                       nullptr, nullptr);
    // Both words have four letters, so the assignment overwrites the characters in place. A step
    // that had merely kept the pointer would now write Gone.
    text = u"Gone";
    step.Generate(&scene.target);
    EXPECT_NE(scene.Content().find("(Kept) Tj"), std::string::npos);
}

TEST(DrawingOperators, SavesNestAsDeepAsReplayedAndRestoresStopAtTheBottom) {
    CScene scene;
    CSaveOperator save;
    CRestoreOperator restore;
    // One restore comes before any save and one more after the last open save, so 62 restores are
    // replayed against 60 saves and exactly two of them must write nothing.
    restore.Generate(&scene.target);
    for (int i = 0; i < 60; ++i) save.Generate(&scene.target);
    for (int i = 0; i < 61; ++i) restore.Generate(&scene.target);
    const std::string content = scene.Content();
    EXPECT_EQ(Testing::Occurrences(content, "q\n"), 60);
    EXPECT_EQ(Testing::Occurrences(content, "Q\n"), 60);
    // Had the first restore written anything, the content would start with it instead of a save.
    // The counts alone would not show where a surplus operator stands.
    EXPECT_EQ(content.substr(0, 2), "q\n");
}

}  // namespace
}  // namespace PDF
