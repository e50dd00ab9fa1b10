/*
 * Feeds scripted operators to the content extractor and checks which elements come out and which
 * states they stand under. A result is written as a short string, one word per element, so that a
 * table of cases can hold the expected order, types and state chains together. Reading goes
 * through Reset and then GetNext until it returns null, and a reset allows another pass over the
 * same content. Further tests cover error reports, foreign sources, the ungrouping of forms, the
 * nesting cap and very long chains.
 */
#include "zidive/content/pdfelementextractor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "element_source_support.h"
#include "pdffile_double.h"

namespace PDF::Edit {
namespace {

using namespace Testing;
using Matrix = ZAZ::CTransformMatrix;
using PDF::Testing::CCollectingContext;
using PDF::Testing::CLogCapture;

constexpr TPDFErrorCode kNotImplemented = 0x80300050;
constexpr TPDFErrorCode kStackUnderflow = 0x80410321;
constexpr TPDFErrorCode kFormTooDeep = 0x80410505;

// The reset comes first because an extractor yields nothing before it. It also makes a second call
// on the same extractor read everything again from the start.
std::vector<ZAZ::CObjectPtr<CElement> > ReadAll(CContentExtractor& extractor) {
    std::vector<ZAZ::CObjectPtr<CElement> > elements;
    extractor.Reset();
    while (ZAZ::CObjectPtr<CElement> element = extractor.GetNext()) elements.push_back(element);
    return elements;
}

// The kinds of an element's chain above its terminal, nearest first: m
// (transformation), p (clip path), t (text clip); the root is left out.
std::string Chain(const CElement& element) {
    std::vector<const CElementState*> trace;
    element.GetTerminal()->GetTrace(trace);
    std::string kinds;
    // Index 0 is the terminal itself and the last entry is the root, so both are passed over. The
    // letters are indexed by the numeric state type and must follow the order of that enumeration.
    // A trace of terminal, clip path, transformation and root gives pm.
    for (size_t i = 1; i + 1 < trace.size(); ++i) kinds += "mpt"[trace[i]->GetType()];
    return kinds;
}

struct TCase {
    const char* name;
    std::function<std::vector<TScripted>()> script;
    std::string elements;  // per element its type letter and chain
};

// The letters are indexed by the element type and must keep its order. Two paths of which only the
// second is clipped read as P Pp, and no elements at all give an empty string.
std::string Describe(const std::vector<ZAZ::CObjectPtr<CElement> >& elements) {
    std::string text;
    for (const auto& element : elements)
        text += (text.empty() ? "" : " ") + std::string(1, "PIMTGS"[element->GetType()]) + Chain(*element);
    return text;
}

// The states that painting operators and save levels leave to what follows.
TEST(ElementExtractor, ChainsFollowTheStatesInForce) {
    const TCase cases[] = {
        {"a path that only clips yields nothing but clips what follows",
         [] { return Script(Clip(), Fill()); }, "Pp"},
        {"a filled clip hangs above its own clip", [] { return Script(Clip(true), Fill()); }, "P Pp"},
        {"text in mode 7 only clips", [] { return Script(Text(7), Fill()); }, "Pt"},
        {"text in modes 4 to 6 is not under its own clip", [] { return Script(Text(5), Fill()); }, "T Pt"},
        {"invisible text in mode 3 is an element", [] { return Script(Text(3)); }, "T"},
        {"a restored transformation is gone",
         [] {
             return Script(DOC::COperator(DOC::COperator::eSave), Cm(Translation(1, 2)),
                           DOC::COperator(DOC::COperator::eRestore), Fill());
         },
         "P"},
        {"states open at a save stay for the elements inside",
         [] {
             // At the first fill the chain holds, nearest first, the inner transformation, the
             // clip and the outer transformation, hence Pmpm. The restore drops the two states
             // added since the save and keeps the one from before it, hence Pm.
             return Script(Cm(Translation(1, 2)), DOC::COperator(DOC::COperator::eSave), Clip(),
                           Cm(Translation(3, 4)), Fill(), DOC::COperator(DOC::COperator::eRestore), Fill());
         },
         "Pmpm Pm"},
        {"a restore without save leaves the root",
         [] { return Script(DOC::COperator(DOC::COperator::eRestore), Fill()); }, "P"},
    };
    for (const TCase& c : cases) {
        ZAZ::CObjectPtr<CScriptedContent> content = new CScriptedContent(c.script);
        CContentExtractor extractor(content, CContentExtractor::eKeepGroups, nullptr, nullptr, nullptr);
        EXPECT_EQ(c.elements, Describe(ReadAll(extractor))) << c.name;
        EXPECT_TRUE(content->m_pLast->m_bAll) << c.name;
    }
}

TEST(ElementExtractor, ReportsWhatItCannotFollowAndGoesOn) {
    CCollectingContext context;
    // Three operators that yield no element come before one fill. The restore has no save to
    // match, the image operator carries no parameters, and 42 is no known kind. The last two
    // account for the two reports of the same code.
    ZAZ::CObjectPtr<CScriptedContent> content = new CScriptedContent([] {
        return Script(DOC::COperator(DOC::COperator::eRestore), DOC::COperator(DOC::COperator::ePaintImage),
                      DOC::COperator(static_cast<DOC::COperator::TKind>(42)), Fill());
    });
    // The unmatched restore must fall back to this given state and not to an empty one, which the
    // 7 in the fill's transformation shows.
    ZAZ::CObjectPtr<CElementState> initial = new CElementStateCtm(nullptr, Translation(7, 0));
    CContentExtractor extractor(content, CContentExtractor::eKeepGroups, nullptr, &context, initial);
    const auto elements = ReadAll(extractor);
    ASSERT_EQ(1u, elements.size());
    EXPECT_EQ(7, elements[0]->GetConcatenatedCTM().e);
    EXPECT_EQ(1, context.Count(kStackUnderflow));
    EXPECT_EQ(2, context.Count(kNotImplemented));
    // The unknown kind is the last operator to be reported, as the fill after it raises nothing,
    // so its message is the latest one.
    EXPECT_NE(std::string::npos, context.m_texts.back().find("unknown operator"));
}

TEST(ElementExtractor, EndsUntilResetAndCarriesMemberships) {
    ZAZ::CObjectPtr<CScriptedContent> content = new CScriptedContent([] {
        std::vector<TScripted> script = Script(Fill(), Fill());
        // Invisible content is still delivered as an element. It merely carries a membership that
        // says so, and leaving it out is up to the caller.
        script[1].visible = false;
        return script;
    });
    CContentExtractor extractor(content, CContentExtractor::eKeepGroups, nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, extractor.GetNext());  // before Reset
    extractor.Reset();
    EXPECT_TRUE(extractor.GetNext()->GetOcm().visible);
    const ZAZ::CObjectPtr<CElement> hidden = extractor.GetNext();
    EXPECT_FALSE(hidden->GetOcm().visible);
    EXPECT_EQ("!0", hidden->GetOcm().expression);
    // The end is lasting: further calls go on returning null and do not wrap round to the first
    // element.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nullptr, extractor.GetNext());
    extractor.Reset();
    EXPECT_NE(nullptr, extractor.GetNext());
    // The operator source is asked for once and then rewound, so two resets of the extractor reach
    // the same source twice.
    EXPECT_EQ(1, content->m_nRequests);
    EXPECT_EQ(2, content->m_pLast->m_nResets);
}

// Not the adapter's kind of operator source.
class CForeignContent : public CScriptedContent {
public:
    CForeignContent() : CScriptedContent([] { return Script(Fill()); }) {}
    ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > GetContentExtractor(ZAZ::IErrorContext*) override {
        // The script holds a fill that would otherwise become an element, so an empty result can
        // only come from the refusal of this type of source.
        return new DOC::Filter::CExtractor<DOC::COperator>(new CScriptedOperators(m_make()));
    }
};

TEST(ElementExtractor, ForeignOperatorSourcesYieldNothing) {
    CLogCapture log;
    ZAZ::CObjectPtr<CForeignContent> content = new CForeignContent();
    CContentExtractor extractor(content, CContentExtractor::eKeepGroups, nullptr, nullptr, nullptr);
    EXPECT_TRUE(ReadAll(extractor).empty());
    // A single message for the whole reading, although both Reset and GetNext have been called.
    EXPECT_EQ(1, log.Count("Wrong content extractor type."));
}

TEST(ElementExtractor, UngroupingModes) {
    ZAZ::CObjectPtr<CScriptedContent> form =
        new CScriptedContent([] { return Script(Fill(), Text(0)); }, Translation(100, 0));
    ZAZ::CObjectPtr<CScriptedContent> isolated =
        new CScriptedContent([] { return Script(Fill()); }, Matrix(), DOC::ITransparencyGroup::eIsolated);
    // In the neutral mode a group is opened only if it has full alpha and is not isolated, and
    // otherwise it stays a G. The mode for all groups opens it regardless. The clip is nearer than
    // the matrix in Ppm because the form's box is measured in the form's own space.
    struct {
        CContentExtractor::TUngrouping mode;
        double alpha;
        DOC::ITransparencyGroup* group;
        std::string elements;
    } const cases[] = {
        {CContentExtractor::eKeepGroups, 1, form, "G P"},
        {CContentExtractor::eUngroupNeutral, 1, form, "Ppm Tpm P"},
        {CContentExtractor::eUngroupNeutral, 0.5, form, "G P"},
        {CContentExtractor::eUngroupNeutral, 1, isolated, "G P"},
        {CContentExtractor::eUngroupAll, 0.5, form, "Ppm Tpm P"},
        {CContentExtractor::eUngroupAll, 1, isolated, "Ppm P"},
    };
    for (const auto& c : cases) {
        // The table holds a bare pointer. The counted one made here is what the script captures,
        // so the group stays alive for as long as the script does.
        ZAZ::CObjectPtr<DOC::ITransparencyGroup> group = c.group;
        const double alpha = c.alpha;
        ZAZ::CObjectPtr<CScriptedContent> page =
            new CScriptedContent([group, alpha] { return Script(PaintGroup(group, alpha), Fill()); });
        CContentExtractor extractor(page, c.mode, nullptr, nullptr, nullptr);
        const auto elements = ReadAll(extractor);
        EXPECT_EQ(c.elements, Describe(elements)) << c.mode << " " << alpha;
        // Only an opened form with its path and text, followed by the page's own path, makes three
        // elements. The other cases have none of the states examined below.
        if (elements.size() != 3) continue;
        // Under the form's matrix and an even-odd clip to its box, which
        // the following path has left.
        EXPECT_EQ(100, elements[0]->GetConcatenatedCTM().e);
        const auto* clip = static_cast<const CElementStateClipPath*>(elements[0]->GetTerminal()->GetParent());
        EXPECT_EQ(ePDFEvenOdd, clip->GetParams().m_eFillRule);
        // Same object, not just an equal one: the clip is made once for the group and shared by
        // the elements inside.
        EXPECT_EQ(clip, elements[1]->GetTerminal()->GetParent());
        ZAZ::CRect box;
        dynamic_cast<const CPath&>(*clip->GetParams().m_pPath).GetBBox(box, 0, -1);
        EXPECT_EQ(40, box.right - box.left);
        EXPECT_EQ(30, box.top - box.bottom);
        EXPECT_EQ(0, elements[2]->GetConcatenatedCTM().e);
    }
}

// Group n paints a path and group n + 1, made only when it is read.
std::vector<TScripted> Chained(int n) {
    // The recursion sits inside the lambda and so goes one level further only when a group is
    // opened. The chain has no end of its own, and a direct call here would never return.
    ZAZ::CObjectPtr<DOC::ITransparencyGroup> next = new CScriptedContent([n] { return Chained(n + 1); });
    return Script(Fill(n), PaintGroup(next));
}

TEST(ElementExtractor, GroupsNestNoDeeperThanTheCap) {
    CCollectingContext context;
    ZAZ::CObjectPtr<CScriptedContent> page = new CScriptedContent([] { return Chained(0); });
    CContentExtractor extractor(page, CContentExtractor::eUngroupAll, nullptr, &context, nullptr);
    // The second pass must open just as many groups again, which fails if the depth is not set
    // back. The context keeps counting, so each pass adds one report.
    for (int pass = 0; pass < 2; ++pass) {
        const auto elements = ReadAll(extractor);
        // One path comes from the page, one from each opened group, and the group beyond the cap
        // is kept as the final element, which makes the cap plus 2. Each opened level adds a
        // matrix and a clip, so the last chain is twice the cap long.
        ASSERT_EQ(CContentExtractor::kMaxGroupNesting + 2u, elements.size());
        EXPECT_EQ(CElement::eGroup, elements.back()->GetType());
        EXPECT_EQ(2u * CContentExtractor::kMaxGroupNesting, Chain(*elements.back()).size());
        EXPECT_EQ(pass + 1, context.Count(kFormTooDeep));
    }
}

// A page of a million painting operators, each under one more
// transformation: the chain of the last element is a million states deep,
// and reading, releasing and the last element's transformation neither
// recurse nor rescan it.
TEST(ElementExtractor, MillionElementsUnderAMillionStates) {
    constexpr int kCount = 1000000;
    ZAZ::CObjectPtr<CScriptedContent> page = new CScriptedContent([] {
        // One pair of operators is built and then cloned, as each script entry takes an operator
        // of its own.
        const DOC::COperator cm = Cm(Translation(1, 0)), fill = Fill();
        std::vector<TScripted> script;
        script.reserve(2 * static_cast<size_t>(kCount));
        for (int i = 0; i < kCount; ++i) {
            script.push_back({cm.Clone()});
            script.push_back({fill.Clone()});
        }
        return script;
    });
    CContentExtractor extractor(page, CContentExtractor::eKeepGroups, nullptr, nullptr, nullptr);
    extractor.Reset();
    int n = 0;
    ZAZ::CObjectPtr<CElement> last;
    while (ZAZ::CObjectPtr<CElement> element = extractor.GetNext()) {
        // Only the latest element is held, so the earlier ones are released along the way while
        // their transformations live on in the chain of the next.
        last = element;
        ++n;
    }
    EXPECT_EQ(kCount, n);
    // A million steps of 1 add up to exactly 1000000, which a double holds without rounding, so
    // the plain comparison is sound.
    EXPECT_EQ(kCount, last->GetConcatenatedCTM().e);
}

}  // namespace
}  // namespace PDF::Edit
