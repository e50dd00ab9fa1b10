// The graphics state: initial values, copying, equality with its tolerances
// and colour-space rules, the inherited marking and the name setters.
#include "zidive/content/pdfgraphicsstate.h"

#include <gtest/gtest.h>

#include "pdffile_double.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::Dict;

CObjectPtr Name(const char* name) {
    return new CNameObject(name);
}

TEST(GraphicsState, FreshStatesOfOneDocumentShareItsGrayAndCompareEqual) {
    CDocument document(nullptr);
    const CGraphicsState a(&document), b(&document);
    // Two null pointers would also compare equal, so the next check means something only once this
    // one has passed.
    ASSERT_NE(a.m_pFillColorSpace, nullptr);
    // Comparing the fill space of one state with the stroke space of the other covers sharing
    // across both states and across both roles.
    EXPECT_EQ(a.m_pFillColorSpace, b.m_pStrokeColorSpace);
    EXPECT_EQ(a.m_fillColor.m_count, 1);
    EXPECT_TRUE(a == b);
    // With no document to take a gray space from, the pointer stays null, so code using such a
    // state must allow for that.
    const CGraphicsState orphan(nullptr);
    EXPECT_EQ(orphan.m_pStrokeColorSpace, nullptr);
}

TEST(GraphicsState, EqualityToleratesRoundingOfTheCtmOnly) {
    struct Case {
        void (*change)(CGraphicsState&);
        bool equal;
    };
    // The first two rows bracket the CTM tolerance: a shift of 1e-6 still compares equal, 1e-5
    // does not. The text matrix gets no such slack, as even 1e-12 counts as a difference.
    const Case cases[] = {
        {[](CGraphicsState& s) { s.m_ctm.e += 1e-6; }, true},
        {[](CGraphicsState& s) { s.m_ctm.e += 1e-5; }, false},
        {[](CGraphicsState& s) { s.m_textMatrix.e += 1e-12; }, false},
        {[](CGraphicsState& s) {
             s.m_nDash = 2;
             s.m_dDash[1] = 3;
         },
         false},
        // Dash values beyond the count in use do not matter.
        {[](CGraphicsState& s) { s.m_dDash[5] = 3; }, true},
        {[](CGraphicsState& s) { s.m_iTextObject = 7; }, true},
        {[](CGraphicsState& s) { s.m_bFlag4 = true; }, false},
        {[](CGraphicsState& s) { s.m_pTR = new CNameObject("Identity"); }, false},
    };
    for (const Case& c : cases) {
        CGraphicsState a(nullptr), b(nullptr);
        c.change(b);
        // The loop variable must stay a reference: its address minus the array start gives the row
        // number printed on failure.
        EXPECT_EQ(a == b, c.equal) << &c - cases;
    }
}

TEST(GraphicsState, DeviceSpacesCompareByFamilyOthersByIdentity) {
    ZAZ::CObjectPtr<CColorSpace> rgb1(CColorSpace::Create(nullptr, "DeviceRGB"));
    ZAZ::CObjectPtr<CColorSpace> rgb2(CColorSpace::Create(nullptr, "RGB"));
    // Both Lab spaces are built from this one array, so they differ in identity alone and not in
    // definition.
    const CObjectPtr lab =
        Array({Name("Lab"), Dict({{"WhitePoint", Array({new CRealObject(0.9505), new CIntegerObject(1),
                                                        new CRealObject(1.089)})}})});
    ZAZ::CObjectPtr<CColorSpace> lab1(CColorSpace::Create(nullptr, lab));
    ZAZ::CObjectPtr<CColorSpace> lab2(CColorSpace::Create(nullptr, lab));
    ZAZ::CObjectPtr<CColorSpace> pattern1(CColorSpace::Create(nullptr, "Pattern"));
    ZAZ::CObjectPtr<CColorSpace> pattern2(CColorSpace::Create(nullptr, "Pattern"));
    // These guards show that Create gave separate objects. Without them the family comparison
    // could pass by mere identity, or because both pointers were null.
    ASSERT_NE(rgb1, rgb2);
    ASSERT_NE(lab1, lab2);
    EXPECT_TRUE(CompareColorSpace(rgb1.Get(), rgb2.Get()));
    EXPECT_FALSE(CompareColorSpace(lab1.Get(), lab2.Get()));
    EXPECT_TRUE(CompareColorSpace(lab1.Get(), lab1.Get()));
    EXPECT_FALSE(CompareColorSpace(rgb1.Get(), lab1.Get()));
    EXPECT_FALSE(CompareColorSpace(rgb1.Get(), nullptr));
    EXPECT_TRUE(CompareColorSpace(nullptr, nullptr));
    // Pattern spaces without underlying space are alike.
    EXPECT_TRUE(CompareColorSpace(pattern1.Get(), pattern2.Get()));
}

TEST(GraphicsState, InheritedStateDiffersFromEveryConcreteOneAndMayKeepTransparency) {
    CGraphicsState state(nullptr);
    state.m_iBlendMode = 2;
    state.m_dFillAlpha = 0.5;
    state.m_pSoftMask = Dict({});
    state.m_ctm = CTransformMatrix(2, 0, 0, 2, 5, 5);
    // With true, the blend mode, alpha, soft mask and CTM set above survive, while other fields
    // such as the line cap take marker values that differ from a fresh state's.
    state.SetInherited(true);
    EXPECT_EQ(state.m_iBlendMode, 2);
    EXPECT_EQ(state.m_dFillAlpha, 0.5);
    EXPECT_NE(state.m_pSoftMask, nullptr);
    EXPECT_EQ(state.m_ctm.e, 5);
    EXPECT_EQ(state.m_iLineCap, -1);
    EXPECT_NE(state.m_dCharSpacing, 0.0);
    EXPECT_FALSE(state == CGraphicsState(nullptr));
    // With false, the transparency fields are overwritten too. An alpha of -1 lies outside the
    // valid range 0 to 1, so it cannot be mistaken for a real one.
    state.SetInherited(false);
    EXPECT_EQ(state.m_iBlendMode, -1);
    EXPECT_EQ(state.m_dFillAlpha, -1.0);
    EXPECT_EQ(state.m_pSoftMask, nullptr);
}

TEST(GraphicsState, NamesSelectRenderingIntentsAndBlendModes) {
    CGraphicsState state(nullptr);
    state.SetRenderingIntent("Perceptual");
    EXPECT_EQ(state.m_iRenderingIntent, 3);
    // Names are case-sensitive: the lower-case spelling is not taken as the intent set above, and
    // the 3 left by the previous call is replaced by 1.
    state.SetRenderingIntent("perceptual");
    EXPECT_EQ(state.m_iRenderingIntent, 1);

    EXPECT_FALSE(state.SetBlendMode("Foo"));
    EXPECT_EQ(state.m_iBlendMode, 0);
    // An unknown name and Compatible both end in mode 0, so only the return value tells them
    // apart.
    EXPECT_TRUE(state.SetBlendMode("Compatible"));
    EXPECT_TRUE(state.SetBlendMode("Luminosity"));
    EXPECT_EQ(state.m_iBlendMode, 15);

    struct Case {
        CObjectPtr value;
        int mode;
    };
    // In an array the first recognised name wins: Foo is skipped, Multiply gives 1 and Screen is
    // not used. Compatible counts as recognised, so the second row stops at 0 instead of going on
    // to Multiply. A null element is passed over like an unknown name.
    const Case cases[] = {
        {Array({Name("Foo"), Name("Multiply"), Name("Screen")}), 1},
        {Array({Name("Foo"), Name("Compatible"), Name("Multiply")}), 0},
        {Array({CObjectPtr(), Name("Screen")}), 2},
        {Name("Foo"), 0},
        {Name("Darken"), 4},
        {CObjectPtr(), 0},
    };
    for (const Case& c : cases) {
        // No row expects 9, so a call that left the mode untouched would fail, even where the
        // expected result is 0.
        state.m_iBlendMode = 9;
        state.SetBlendMode(c.value.Get());
        EXPECT_EQ(state.m_iBlendMode, c.mode) << &c - cases;
    }
}

TEST(GraphicsState, AssignmentKeepsTheTargetsDocument) {
    // Declared before the states that point to it, the document is destroyed after them.
    CDocument document(nullptr);
    CGraphicsState source(nullptr), target(&document);
    source.m_dLineWidth = 4;
    source.m_pFillPattern = Dict({});
    target = source;
    EXPECT_EQ(target.m_pDocument, &document);
    EXPECT_EQ(target.m_dLineWidth, 4);
    // Assignment shares the pattern object instead of cloning it, so a change made through one
    // state shows in the other.
    EXPECT_EQ(target.m_pFillPattern.Get(), source.m_pFillPattern.Get());
    // Copy construction, unlike assignment, takes over the document of its source.
    const CGraphicsState copy(target);
    EXPECT_EQ(copy.m_pDocument, &document);
    EXPECT_TRUE(copy == target);
}

}  // namespace
}  // namespace PDF
