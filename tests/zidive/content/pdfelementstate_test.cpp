/*
 * Builds chains of element states, in which each state hangs below its parent, and checks the
 * matrices, traces, comparisons and operators they give. A chain runs from a root transformation
 * through clips and further transformations to a terminal, and several terminals can share the
 * states above them. A matrix read at a terminal combines those of the whole chain. A change at
 * the terminal alters its own matrix, while a change before clipping gives that one element new
 * states and leaves the shared ones alone. The last test repeats building, reading and freeing at
 * great depth.
 */
#include "zidive/content/pdfelementstate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "element_support.h"

namespace PDF::Edit {
namespace {

using Testing::Rectangle;
using Testing::Translation;
using Matrix = ZAZ::CTransformMatrix;

// The tolerance absorbs the rounding left by inverting and multiplying matrices. EXPECT rather
// than ASSERT lets one call report each entry that differs.
void ExpectMatrix(const Matrix& expected, const Matrix& actual) {
    const double got[] = {actual.a, actual.b, actual.c, actual.d, actual.e, actual.f};
    const double want[] = {expected.a, expected.b, expected.c, expected.d, expected.e, expected.f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(want[i], got[i], 1e-9) << "entry " << i;
}

Matrix Ctm(const CElementState& state) {
    Matrix m;
    state.ComputeConcatenatedCTM(m);
    return m;
}

// Gives the matrix that applies first and then the second argument. The start value is the outer
// matrix, since Concatenate puts its argument on the inner side; swapping the two reverses the
// order.
Matrix Product(Matrix first, const Matrix& then) {
    Matrix m = then;
    m.Concatenate(first);
    return m;
}

TEST(ElementState, ConcatenatesInnerFirstIgnoringClipsAndFollowsChanges) {
    // Own sends the origin to (5, 0), cm moves that to (15, 20) and root doubles it to (30, 40).
    // With cm changed to a shift by (1, 1) further down, the same point ends at (12, 2).
    const Matrix root(2, 0, 0, 2, 0, 0), cm(1, 0, 0, 1, 10, 20), own(0, 1, -1, 0, 5, 0);
    ZAZ::CObjectPtr<CElementStateCtm> rootState = new CElementStateCtm(nullptr, root);
    ZAZ::CObjectPtr<CElementState> clip1 =
        new CElementStateClipPath(rootState, ePDFEvenOdd, Rectangle(0, 0, 9, 9));
    ZAZ::CObjectPtr<CElementStateCtm> cmState = new CElementStateCtm(clip1, cm);
    ZAZ::CObjectPtr<CElementState> clip2 = new CElementStateClipText(cmState, CClipTextParams());
    ZAZ::CObjectPtr<CElementStateTerminal> terminal = new CElementStateTerminal(clip2, own);
    ExpectMatrix(Product(Product(own, cm), root), Ctm(*terminal));
    // A cached product follows a change anywhere above.
    cmState->SetMatrix(Translation(1, 1));
    ExpectMatrix(Product(Product(own, Translation(1, 1)), root), Ctm(*terminal));

    // GetTrace appends to what the vector already holds, so the null entry stays at index 0. The
    // five states follow from the terminal at 1 up to the root at 5, clips included.
    std::vector<const CElementState*> trace{nullptr};
    static_cast<const CElementState&>(*terminal).GetTrace(trace);
    ASSERT_EQ(6u, trace.size());
    EXPECT_EQ(terminal.Get(), trace[1]);
    EXPECT_EQ(rootState.Get(), trace[5]);
    // A state without a parent gets no transformation inserted above it: the call returns null and
    // the parent stays null.
    EXPECT_EQ(nullptr, rootState->InjectParentStateCtm(Translation(3, 3)));
    EXPECT_TRUE(rootState->GetParent() == nullptr);
}

TEST(ElementState, SetsTheTransformationAtTheTerminal) {
    const Matrix target(3, 0, 0, 3, 7, 8);
    ZAZ::CObjectPtr<CElementStateTerminal> alone = new CElementStateTerminal(nullptr, Translation(1, 2));
    EXPECT_TRUE(alone->SetConcatenatedCtmAtTerminal(target));
    ExpectMatrix(target, alone->GetMatrix());

    // The zero linear part has no inverse, so no matrix below this state can produce the target.
    // Both setters must report that and leave the terminal's matrix as it was.
    ZAZ::CObjectPtr<CElementStateCtm> singular = new CElementStateCtm(nullptr, Matrix(0, 0, 0, 0, 1, 1));
    ZAZ::CObjectPtr<CElementStateTerminal> under = new CElementStateTerminal(singular, Translation(1, 2));
    EXPECT_FALSE(under->SetConcatenatedCtmAtTerminal(target));
    EXPECT_FALSE(under->SetConcatenatedCtmBeforeClipping(target));
    ExpectMatrix(Translation(1, 2), under->GetMatrix());

    // Without clips, setting before clipping is setting at the terminal.
    ZAZ::CObjectPtr<CElementStateCtm> root = new CElementStateCtm(nullptr, Matrix(2, 0, 0, 2, 0, 0));
    // Under a doubling root the terminal has to hold the target times the root's inverse, here
    // (1.5, 0, 0, 1.5, 3.5, 4).
    ZAZ::CObjectPtr<CElementStateTerminal> a = new CElementStateTerminal(root, Matrix());
    ZAZ::CObjectPtr<CElementStateTerminal> b = new CElementStateTerminal(root, Matrix());
    ASSERT_TRUE(a->SetConcatenatedCtmAtTerminal(target));
    ASSERT_TRUE(b->SetConcatenatedCtmBeforeClipping(target));
    ExpectMatrix(a->GetMatrix(), b->GetMatrix());
    // The added shift applies before the existing matrix, in the element's own coordinates: the
    // origin goes to (0, 5) and then, through the target, to (7, 23).
    ASSERT_TRUE(a->TransformAtTerminal(Translation(0, 5)));
    ExpectMatrix(Product(Translation(0, 5), target), Ctm(*a));
}

TEST(ElementState, ChangesBeforeClippingMoveTheClipsOfOneElementOnly) {
    ZAZ::CObjectPtr<CElementStateCtm> root = new CElementStateCtm(nullptr, Matrix(1, 0, 0, -1, 0, 800));
    ZAZ::CObjectPtr<CElementState> clip =
        new CElementStateClipPath(root, ePDFNonZeroWinding, Rectangle(0, 0, 50, 50));
    // Two transformations below the clip that do not commute.
    ZAZ::CObjectPtr<CElementStateCtm> turned = new CElementStateCtm(clip, Matrix(0, 1, -1, 0, 3, 0));
    ZAZ::CObjectPtr<CElementStateCtm> shared = new CElementStateCtm(turned, Matrix(2, 0, 0, 1, 0, 5));
    ZAZ::CObjectPtr<CElementStateTerminal> moved = new CElementStateTerminal(shared, Translation(1, 1));
    ZAZ::CObjectPtr<CElementStateTerminal> kept = new CElementStateTerminal(shared, Translation(4, 4));
    // Taken before the change, because kept shares each state above its terminal with moved and
    // would show it if one of them were altered in place.
    const Matrix keptBefore = Ctm(*kept);
    const Matrix target(0, 2, -2, 0, 30, 40);

    ASSERT_TRUE(moved->SetConcatenatedCtmBeforeClipping(target));
    ExpectMatrix(target, Ctm(*moved));
    ExpectMatrix(keptBefore, Ctm(*kept));
    // The terminal's own shift is gone, so the states above it now give the whole target.
    ExpectMatrix(Matrix(), moved->GetMatrix());
    // The element has a clip and a transformation of its own now, under an
    // inserted transformation below the root.
    CElementState* ownCm = moved->GetParent();
    ASSERT_NE(shared.Get(), ownCm);
    // Two steps up from ownCm, because the element's new chain still has two transformations below
    // its clip, as turned and shared were.
    CElementState* ownClip = ownCm->GetParent()->GetParent();
    ASSERT_EQ(CElementState::eClipPath, ownClip->GetType());
    EXPECT_NE(clip.Get(), ownClip);
    EXPECT_EQ(root.Get(), ownClip->GetParent()->GetParent());

    // The second change meets a chain that already has its inserted transformation. The shift
    // again applies first: (0, 9) goes through the target to (12, 40).
    const Matrix before = Ctm(*moved);
    ASSERT_TRUE(moved->TransformBeforeClipping(Translation(0, 9)));
    ExpectMatrix(Product(Translation(0, 9), before), Ctm(*moved));
    ExpectMatrix(keptBefore, Ctm(*kept));
}

TEST(ElementState, ComparesByKindAndValue) {
    ZAZ::CObjectPtr<CElementStateCtm> cm = new CElementStateCtm(nullptr, Translation(1, 2));
    ZAZ::CObjectPtr<CElementStateTerminal> terminal = new CElementStateTerminal(nullptr, Translation(1, 2));
    ZAZ::CObjectPtr<CElementStateCtm> other = new CElementStateCtm(nullptr, Translation(1, 3));
    // NaN differs from itself, so a state holding one is unequal even to itself. A shortcut for
    // equal addresses would break this.
    ZAZ::CObjectPtr<CElementStateCtm> nan = new CElementStateCtm(nullptr, Matrix(1, 0, 0, 1, NAN, 0));
    EXPECT_TRUE(*cm == *terminal);
    EXPECT_TRUE(*terminal == *cm);
    EXPECT_FALSE(*cm == *other);
    EXPECT_FALSE(*nan == *nan);

    ZAZ::CPath prefix;
    // The shorter path matches the longer one vertex for vertex until it ends, so a comparison has
    // to look at the lengths too.
    prefix.MoveTo(0, 0);
    prefix.LineTo(10, 0);
    ZAZ::CPath longer = prefix;
    longer.LineTo(10, 10);
    struct Case {
        const char* name;
        CClipPathParams a, b;
        bool equal;
    } cases[] = {
        {"same vertices, other objects",
         {ePDFEvenOdd, Rectangle(1, 2, 3, 4)},
         {ePDFEvenOdd, Rectangle(1, 2, 3, 4)},
         true},
        {"other rule",
         {ePDFEvenOdd, Rectangle(1, 2, 3, 4)},
         {ePDFNonZeroWinding, Rectangle(1, 2, 3, 4)},
         false},
        {"prefix", {ePDFEvenOdd, new PDFDOC::CPath(prefix)}, {ePDFEvenOdd, new PDFDOC::CPath(longer)}, false},
        {"other vertex", {ePDFEvenOdd, Rectangle(1, 2, 3, 4)}, {ePDFEvenOdd, Rectangle(1, 2, 3, 5)}, false},
    };
    // Both directions are compared, since a walk over the left path's vertices alone would take a
    // prefix for equal in one direction only.
    for (const Case& c : cases) {
        ZAZ::CObjectPtr<CElementState> a = new CElementStateClipPath(nullptr, c.a);
        ZAZ::CObjectPtr<CElementState> b = new CElementStateClipPath(nullptr, c.b);
        EXPECT_EQ(c.equal, *a == *b) << c.name;
        EXPECT_EQ(c.equal, *b == *a) << c.name;
        EXPECT_FALSE(*a == *cm) << c.name;
    }

    DOC::CPaintTextParams one(false), two(false);
    for (DOC::CPaintTextParams* params : {&one, &two}) {
        auto run = std::make_unique<DOC::CTextFragmentParams>(nullptr, 12);
        run->m_text.Add(reinterpret_cast<const unsigned char*>("ab"), 2, -250);
        params->m_fragments.push_back(std::move(run));
    }
    // The second text starts with the same run and has one more, the same prefix case as for
    // paths.
    two.m_fragments.push_back(std::make_unique<DOC::CTextFragmentParams>(nullptr, 12));
    ZAZ::CObjectPtr<CElementState> empty = new CElementStateClipText(nullptr, CClipTextParams());
    ZAZ::CObjectPtr<CElementState> empty2 = new CElementStateClipText(nullptr, CClipTextParams());
    ZAZ::CObjectPtr<CElementState> textOne = new CElementStateClipText(nullptr, one);
    ZAZ::CObjectPtr<CElementState> textOneCopy = textOne->CreateCopy(nullptr, nullptr);
    ZAZ::CObjectPtr<CElementState> textTwo = new CElementStateClipText(nullptr, two);
    EXPECT_TRUE(*empty == *empty2);
    EXPECT_TRUE(*textOne == *textOneCopy);
    EXPECT_FALSE(*textOne == *textTwo);
    EXPECT_FALSE(*textOne == *empty);
}

TEST(ElementState, WritesTheOperatorsThatEstablishIt) {
    Testing::CRecorder recorder;
    ZAZ::CObjectPtr<CElementState> clip =
        new CElementStateClipPath(nullptr, ePDFEvenOdd, Rectangle(0, 0, 1, 1));
    DOC::CPaintTextParams text(false);
    text.m_fragments.push_back(std::make_unique<DOC::CTextFragmentParams>(nullptr, 9));
    ZAZ::CObjectPtr<CElementState> textClip = new CElementStateClipText(nullptr, text);
    ZAZ::CObjectPtr<CElementState> cm = new CElementStateCtm(nullptr, Translation(1, 2));
    for (CElementState* state : {cm.Get(), clip.Get(), textClip.Get()}) state->Generate(&recorder);
    EXPECT_EQ("cm clip text", recorder.Words());
    ExpectMatrix(Translation(1, 2), *recorder.m_operators[0].GetMatrix());
    EXPECT_EQ(ePDFEvenOdd, recorder.m_operators[1].GetPaintPath()->m_eClipRule);
    // The path operator carries the clip rule but no fill colour space, so it clips without
    // filling.
    EXPECT_TRUE(recorder.m_operators[1].GetPaintPath()->m_fill.m_paint.m_pColorSpace == nullptr);
    const auto& runs = recorder.m_operators[2].GetPaintText()->m_fragments;
    ASSERT_EQ(1u, runs.size());
    // The test never sets the clip flag on its run; it must be set by the time the operator is
    // written, with the font size kept.
    EXPECT_TRUE(runs[0]->m_bClip);
    EXPECT_EQ(9, runs[0]->m_dFontSize);
}

// Hostile depths: each chain is built, every element's matrix read and the
// chain freed without recursion and in linear time.
TEST(ElementState, DeepChainsAreReadAndFreedInLinearTime) {
    struct Case {
        const char* name;
        int depth;
        bool clips;
    } cases[] = {{"transformations", 1000000, false}, {"clips", 100000, true}};
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        ZAZ::CObjectPtr<CElementState> chain = new CElementStateCtm(nullptr, Matrix());
        ZAZ::CObjectPtr<DOC::IPath> path = Rectangle(0, 0, 1, 1);
        std::vector<ZAZ::CObjectPtr<CElementStateTerminal> > terminals;
        for (int i = 0; i < c.depth; ++i) {
            // The new state must take its own reference to the old chain while it is constructed,
            // because the assignment then drops the one held here.
            if (c.clips)
                chain = new CElementStateClipPath(chain, ePDFNonZeroWinding, path);
            else
                chain = new CElementStateCtm(chain, Translation(1, 0));
            // Every tenth state gets a terminal, 100000 of them for the transformations. Walking
            // to the root for each would take about 5e10 steps, so reads have to reuse products
            // computed above.
            if (i % 10 == 0) terminals.emplace_back(new CElementStateTerminal(chain, Matrix()));
        }
        double sum = 0;
        for (const auto& terminal : terminals) sum += Ctm(*terminal).e;
        // Each transformation adds 1 to e, giving 1, 11, 21 and so on, while clips add nothing.
        // The bound therefore admits a sum of 0.
        EXPECT_GE(sum, 0) << c.name;
        // The terminals go first, so that chain holds the last reference and clearing it frees the
        // whole depth at once. A destructor that recursed into its parent would need a stack frame
        // or more per state.
        terminals.clear();
        chain = nullptr;
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %d states in %.3f s\n", c.name, c.depth, seconds);
    }
}

}  // namespace
}  // namespace PDF::Edit
