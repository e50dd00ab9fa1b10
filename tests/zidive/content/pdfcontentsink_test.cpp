/*
 * Appends path elements to a content sink and compares the operators it passes to a recording
 * generator with the expected words. Each element hangs from a chain of graphics states, and the
 * sink keeps the save levels of the last chain open, so an element costs only the difference
 * between its chain and the open levels. The expected words therefore depend on everything
 * appended before, and the order of the steps in a table is part of the test.
 */
#include "content/pdfcontentsink.h"

#include <gtest/gtest.h>

#include <functional>

#include "element_support.h"

namespace PDF::Edit {
namespace {

using Testing::CRecorder;
using Testing::Rectangle;
using Testing::Translation;
using Matrix = ZAZ::CTransformMatrix;

// A path element under parent with its own matrix.
ZAZ::CObjectPtr<CElement> PathUnder(CElementState* parent, const Matrix& own = Matrix()) {
    // The element's own matrix sits in a terminal state below the shared chain. Left at the
    // identity it adds no operator: one path under a single translation gives "q cm path", with
    // one cm.
    ZAZ::CObjectPtr<CElementStateTerminal> terminal = new CElementStateTerminal(parent, own);
    auto params = std::make_unique<DOC::CPaintPathParams>(Rectangle(0, 0, 5, 5));
    return new CPathElement(terminal, DOC::COperator(std::move(params)), nullptr, {});
}

// A sink already connected to its recorder. The words pile up over calls, so a test clears m_words
// before a call whose output it wants to see alone.
struct CSink {
    CSink() : sink(new CContent(nullptr)), recorder(new CRecorder) {
        EXPECT_TRUE(sink->SetGenerator(recorder));
    }
    std::string Words() const { return recorder->Words(); }
    ZAZ::CObjectPtr<CContent> sink;
    ZAZ::CObjectPtr<CRecorder> recorder;
};

TEST(ContentSink, SharesTheSaveLevelsOfSharedStates) {
    // An identity matrix at the root opens no level, so the states below it start at the page's
    // own level.
    ZAZ::CObjectPtr<CElementState> root = new CElementStateCtm(nullptr, Matrix());
    ZAZ::CObjectPtr<CElementState> cm = new CElementStateCtm(root, Translation(50, 50));
    ZAZ::CObjectPtr<CElementState> clip = new CElementStateClipPath(root, ePDFEvenOdd, Rectangle(0, 0, 9, 9));
    ZAZ::CObjectPtr<CElementState> clipCm = new CElementStateCtm(clip, Translation(1, 1));
    // Another path object with the same vertices, under another root.
    ZAZ::CObjectPtr<CElementState> otherRoot = new CElementStateCtm(nullptr, Matrix());
    ZAZ::CObjectPtr<CElementState> sameClip =
        new CElementStateClipPath(otherRoot, ePDFEvenOdd, Rectangle(0, 0, 9, 9));
    ZAZ::CObjectPtr<CElementState> scaled = new CElementStateCtm(nullptr, Matrix(2, 0, 0, 2, 0, 0));
    ZAZ::CObjectPtr<CElementState> scaledInner = new CElementStateCtm(scaled, Translation(1, 1));

    // Each step starts from the levels the previous one left. After "under clip and cm" two levels
    // are open; the path under the clip alone closes just the inner one with a single Q and leaves
    // the clip for the next step. A level for an element's own matrix is closed right after its
    // path.
    struct Step {
        const char* name;
        ZAZ::CObjectPtr<CElement> element;
        const char* words;
    } steps[] = {
        {"first under cm", PathUnder(cm), "q cm path"},
        {"second under the same cm", PathUnder(cm), "path"},
        {"under the identity root alone", PathUnder(root), "Q path"},
        {"under clip and cm", PathUnder(clipCm), "q clip q cm path"},
        {"under the clip alone", PathUnder(clip), "Q path"},
        {"under an equal clip of another path", PathUnder(sameClip), "path"},
        {"own matrix", PathUnder(sameClip, Translation(3, 3)), "q cm path Q"},
        // An outermost state that is not the identity is a level of its own.
        {"scaled root", PathUnder(scaledInner), "Q q cm q cm path"},
        // Its own matrix equals the innermost level, but its chain ends above.
        {"terminal equal to the open level", PathUnder(scaled, Translation(1, 1)), "Q q cm path Q"},
    };
    CSink sink;
    for (const Step& step : steps) {
        sink.recorder->m_words.clear();
        sink.sink->Append(step.element);
        EXPECT_EQ(step.words, sink.Words()) << step.name;
    }
    sink.recorder->m_words.clear();
    // Only the level of the scaled root is still open here, since the last step closed that of its
    // own matrix, hence one Q.
    EXPECT_TRUE(sink.sink->End(false));
    EXPECT_EQ("Q", sink.Words());
    // The sink stays usable and starts again from the root.
    sink.recorder->m_words.clear();
    sink.sink->Append(PathUnder(cm));
    EXPECT_EQ("q cm path", sink.Words());
}

// A level stands for the state it was opened for only while no state
// changes: a matrix set or a state moved in between is compared again.
TEST(ContentSink, ChangedStatesAreComparedAgain) {
    ZAZ::CObjectPtr<CElementState> root = new CElementStateCtm(nullptr, Matrix());
    // Keeps the derived pointer type because SetMatrix is called on it below.
    ZAZ::CObjectPtr<CElementStateCtm> cm = new CElementStateCtm(root, Translation(1, 0));
    ZAZ::CObjectPtr<CElementState> inner = new CElementStateCtm(cm, Translation(0, 1));
    ZAZ::CObjectPtr<CElementState> other = new CElementStateCtm(root, Translation(5, 5));
    // The elements are all built before the loop runs, while each change is applied just before
    // its append. The same chain is thus seen in a different condition from step to step.
    struct Step {
        const char* name;
        std::function<void()> change;
        ZAZ::CObjectPtr<CElement> element;
        const char* words;
    } steps[] = {
        {"opened", [] {}, PathUnder(inner), "q cm q cm path"},
        {"same chain", [] {}, PathUnder(inner), "path"},
        {"outer matrix set", [&cm] { cm->SetMatrix(Translation(2, 0)); }, PathUnder(inner),
         "Q Q q cm q cm path"},
        {"state moved", [&inner, &other] { inner->SetParent(other); }, PathUnder(inner),
         "Q Q q cm q cm path"},
        {"moved chain again", [] {}, PathUnder(inner), "path"},
    };
    CSink sink;
    for (const Step& step : steps) {
        // Setting the outer matrix leaves the inner state untouched, yet both levels are closed
        // and reopened, because the inner level is nested in the outer one.
        step.change();
        sink.recorder->m_words.clear();
        sink.sink->Append(step.element);
        EXPECT_EQ(step.words, sink.Words()) << step.name;
    }
}

TEST(ContentSink, EndClosesEveryLevelAndReleasesTheGeneratorOnce) {
    ZAZ::CObjectPtr<CElementState> a = new CElementStateCtm(nullptr, Matrix());
    ZAZ::CObjectPtr<CElementState> b = new CElementStateCtm(a, Translation(1, 0));
    ZAZ::CObjectPtr<CElementState> c = new CElementStateClipPath(b, ePDFEvenOdd, Rectangle(0, 0, 1, 1));
    ZAZ::CObjectPtr<CElementState> d = new CElementStateCtm(c, Translation(0, 1));
    CSink sink;
    sink.sink->Append(PathUnder(d));
    EXPECT_EQ("q cm q clip q cm path", sink.Words());
    sink.recorder->m_words.clear();
    // Three levels are open for four states, the identity root having none. Passing true also
    // detaches the generator, where false above kept it for further elements.
    EXPECT_TRUE(sink.sink->End(true));
    EXPECT_EQ("Q Q Q", sink.Words());
    EXPECT_FALSE(sink.sink->End(true));
    sink.sink->Append(PathUnder(d));  // no generator: ignored
    EXPECT_EQ("Q Q Q", sink.Words());

    ZAZ::CObjectPtr<CContent> fresh = new CContent(nullptr);
    // Without a generator there is nothing to end, so the result is false, as for the second End
    // above.
    EXPECT_FALSE(fresh->End(false));
    ZAZ::CObjectPtr<CRecorder> first = new CRecorder, second = new CRecorder;
    EXPECT_TRUE(fresh->SetGenerator(first));
    // A generator already set is not replaced: the call fails and the path still goes to the first
    // one.
    EXPECT_FALSE(fresh->SetGenerator(second));
    fresh->Append(PathUnder(a));
    EXPECT_EQ("path", first->Words());
    EXPECT_EQ("", second->Words());
}

}  // namespace
}  // namespace PDF::Edit
