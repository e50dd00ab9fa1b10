// The pattern and soft-mask adapters: every pattern and soft mask of the PDF
// files of tests/data (tests/data/pdfdoc/patterns.py makes the fixtures)
// read as python3-pikepdf reads it, the tiling adapters' context and the
// conversion's variants, the factories' entries and their refusals.
#include "zidive/pdfdoc/pdfdocpattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "hang_bound.h"
#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdoc_support.h"
#include "pdfdocreadings_support.h"
#include "pdffile_double.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdocsoftmask.h"

namespace PDFDOC {
namespace {

using namespace Testing;
using PDF::Testing::CLogCapture;
using PDF::Testing::CRecordingHandler;
using PDF::Testing::Dict;

using S = CGraphicsState;

// Part of the message logged when a tiling pattern is asked for its dependency before that has
// been determined. The tests count it to see how often this happens.
constexpr const char* kUndetermined = "Context dependency of tiling pattern";

// The line patterns.py read prints for the pattern.
std::string Describe(DOC::IPattern& pattern) {
    // The wording, the order and the number format must match what patterns.py prints, since the
    // lines are compared as whole strings. A shading pattern is identified by the object number of
    // its shading, while a tiling is spelled out entry by entry with a fingerprint of its content.
    const std::string matrix = " matrix " + MatrixNumbers(pattern.GetMatrix());
    if (auto* shading = dynamic_cast<CShadingPattern*>(&pattern)) {
        const PDF::CObjectPtr& object = dynamic_cast<CShading&>(*shading->GetShading()).GetObject();
        return "shading" + matrix + " shading " + std::to_string(object->GetObjNumber()) + " type " +
               std::to_string(object->GetEntry("ShadingType")->GetIntegerValue());
    }
    // The cast to a reference throws for a pattern that is neither kind, so an unexpected class
    // fails the test instead of being described wrongly.
    auto& tiling = dynamic_cast<CTilingPattern&>(pattern);
    ZAZ::CRect box;
    tiling.GetBoundingBox(box);
    ZAZ::CSize step;
    tiling.GetStepSize(step);
    // Asked without create, so the look itself adds no dictionary and a pattern without resources
    // can be reported as "none".
    const PDF::CObjectPtr resources = *tiling.GetResources(false);
    return "tiling colored " + std::to_string(tiling.IsColored()) + " type " +
           std::to_string(tiling.GetTilingType()) + " bbox " + RectNumbers(box) + " step " +
           Numbers({step.width, step.height}) + matrix + " resources " +
           (resources != nullptr ? "own" : "none") + " content " + Fingerprint(tiling.GetStream());
}

// The line patterns.py read prints for a soft mask, made as content makes
// it: its group a form, TR a function of the document.
std::string Describe(CDocument& document, const PDF::CObjectPtr& dictionary) {
    // Uses the factory that reads an existing dictionary, with the document as resource container
    // and a fresh graphics state. A null result becomes the word "refused", as for patterns.
    const ZAZ::CObjectPtr<CSoftMask> mask = document.CreateSoftMask(
        dictionary, ZAZ::CTransformMatrix(), &document, nullptr, CGraphicsState(&document), nullptr);
    if (mask == nullptr) return "refused";
    DOC::CColor backdrop;
    const bool hasBackdrop = mask->GetBackdropColor(backdrop);
    // An exponential function prints as "2", its FunctionType. No transfer function, or one of
    // another kind, prints as "-".
    auto* exponential = dynamic_cast<DOC::IExponentialFunction*>(mask->GetTransferFunction());
    return "mask subtype " + std::to_string(mask->GetSubtype()) + " bc " +
           (hasBackdrop ? Numbers(Components(backdrop)) : "-") + " tr " +
           (exponential != nullptr ? "2" : "-") + " group " +
           std::to_string(dynamic_cast<CForm&>(*mask->GetGroup()).GetObject()->GetObjNumber());
}

// Each reading belongs to an object number of its file. Its first word decides whether the object
// is read as a soft mask or as a pattern, and the description of the adapter must equal it.
TEST(PatternAdapters, EveryPatternAndSoftMaskReadsAsPikepdfReadsIt) {
    if (!PDF::Testing::HasPython("pikepdf")) GTEST_SKIP() << "needs python3-pikepdf";
    int patterns = 0, masks = 0;
    for (const auto& [file, objects] : PikepdfReadings("pdfdoc/patterns.py")) {
        CRecordingHandler handler;
        CLogCapture log;
        const ZAZ::CObjectPtr<CDocument> document = OpenBytes(FileBytes(file));
        for (const auto& [number, reading] : objects) {
            // Looks the object up with generation 0, so the readings have to name objects of that
            // generation.
            const PDF::CObjectPtr object = document->GetFile()->GetObject(number, 0);
            if (reading.rfind("mask", 0) == 0) {
                ++masks;
                EXPECT_EQ(Describe(*document, object), reading) << file << " " << number;
                continue;
            }
            ++patterns;
            const ZAZ::CObjectPtr<DOC::IPattern> pattern =
                document->CreatePattern(object, document.Get(), CGraphicsState(document.Get()), &handler);
            EXPECT_EQ(pattern != nullptr ? Describe(*pattern) : "refused", reading) << file << " " << number;
        }
        // The counts below are known for this one fixture only. Log and handler are made anew for
        // each file, so messages of other files don't add to them.
        if (file.find("patterns.pdf") == std::string::npos) continue;
        // A missing and a fourth TilingType, a missing PatternType, a third
        // PaintType, and S /Shape and no S.
        EXPECT_EQ(log.Count("invalid tiling type 0"), 1);
        EXPECT_EQ(log.Count("invalid tiling type 4"), 1);
        EXPECT_EQ(log.Count("Unknown pattern type 0"), 1);
        EXPECT_EQ(log.Count("Unknown tiling pattern paint type 3"), 1);
        EXPECT_EQ(log.Count("invalid soft mask subtype Shape"), 1);
        // The text is also the beginning of the Shape message, so it counts that one and the one
        // for the missing S, which makes 2.
        EXPECT_EQ(log.Count("invalid soft mask subtype "), 2);
        // These refusals are logged and do not reach the error handler.
        EXPECT_TRUE(handler.m_codes.empty());
    }
    // 12 of patterns.pdf, 4 of transparency/rows.pdf, 5 of meshes.pdf; the
    // five masks of patterns.pdf.
    EXPECT_GE(patterns, 21);
    // With the bound before it, this keeps the test from passing because no readings arrived. Both
    // are lower bounds, so further fixtures don't break them.
    EXPECT_GE(masks, 5);
}

// ---------------------------------------------------------------- adapters

struct CFixture {
    // made must come first: document refers to what it holds.
    CNewDocument made;
    CDocument& document = *made.document;

    // A numbered pattern dictionary of the document.
    PDF::CObjectPtr Numbered(const PDF::CObjectPtr& value) {
        const PDF::CObjectPtr object = document.GetFile()->CreateObject(0, 0, PDF::kNoObjectStream);
        object->SetValueObject(value);
        return object;
    }
    PDF::CObjectPtr Tiling(int paintType) {
        // Leaves out box, steps, matrix and resources, so the pattern falls back on defaults for
        // all of them. The tests vary the paint type alone.
        return Numbered(Dict({{"PatternType", Integer(1)}, {"PaintType", Integer(paintType)}}));
    }
    // A state unlike the initial one in every parameter a pattern resets.
    CGraphicsState Used() {
        CGraphicsState state(&document);
        state.SetFillColorSpace(document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
        // With null the call is used for the colour it returns, whose first component is then
        // changed in place.
        state.SetFillColor(nullptr)->m_components[0] = 1;
        state.SetStrokeColorSpace(document.CreateColorSpace(DOC::IColorSpace::eDeviceCMYK));
        state.SetFillAlpha(0.5);
        state.SetStrokeAlpha(0.25);
        state.SetBlendMode("Multiply");
        state.SetAlphaIsShape(true);
        state.SetSoftMask(Dict({}).Get());
        // Line width is not among the parameters a pattern resets. It is set so that the test can
        // see it carried over from the place of use.
        state.SetLineWidth(3);
        return state;
    }
};

// Each case gives the mask of parameters the pattern depends on and the mask of those it resets.
// For paint type 2 the bits 0x660 move from the first to the second: 0x9FFFF77B becomes
// 0x9FFFF11B. Paint type 0 behaves like type 1.
TEST(PatternAdapters, TilingStateStartsWithWhatThePatternResets) {
    CFixture f;
    const CGraphicsState used = f.Used();
    const CGraphicsState initial(&f.document);
    struct Case {
        int paintType;
        CGraphicsState::TParam dependency, reset;
    } cases[] = {
        {1, 0x9FFFF77B, S::eGroupInitial},
        {2, 0x9FFFF77B & ~0x660u, S::eGroupInitial | 0x660},
        {0, 0x9FFFF77B, S::eGroupInitial},
    };
    for (const Case& c : cases) {
        CLogCapture log;
        const ZAZ::CObjectPtr<CTilingPattern> pattern =
            new CTilingPattern(f.Tiling(c.paintType).Get(), &f.document, used);
        // Asked twice on purpose. An undetermined dependency is answered with the full mask and
        // logged at each call, so the count below is 2 and not 1.
        EXPECT_EQ(pattern->GetContextDependency(), c.dependency) << c.paintType;
        EXPECT_EQ(pattern->GetContextDependency(), c.dependency) << c.paintType;
        EXPECT_EQ(log.Count(kUndetermined), 2) << c.paintType;
        const CGraphicsState& state = *pattern->GetInitialGraphicsState();
        // The set mask must equal the reset parameters exactly. A parameter that is reset without
        // being marked, or marked without need, would change it.
        EXPECT_EQ(state.GetSetMask(), c.reset) << c.paintType;
        // A result of 0 means that the states agree in every parameter of the mask given. Together
        // with the comparison against used below, this covers all parameters once: those reset
        // against the initial state, the rest against the state at the place of use.
        EXPECT_EQ(state.PartialCompare(initial, c.reset), 0u) << c.paintType;
        // What it does not reset stays as it was where it was used.
        EXPECT_EQ(state.PartialCompare(used, S::eAll & ~c.reset), 0u) << c.paintType;
        // Once a dependency has been set it is returned as it is, and the count of messages stays
        // at 2.
        pattern->SetContextDependency(S::eFillColor);
        EXPECT_EQ(pattern->GetContextDependency(), S::eFillColor);
        EXPECT_EQ(log.Count(kUndetermined), 2) << c.paintType;
    }
}

// The dictionary has a PatternType and a TilingType and nothing else, so what is read apart from
// the tiling type is a default: coloured, an empty box, steps of zero and the identity matrix.
TEST(PatternAdapters, EntriesAsTheyStandAndTheirDefaults) {
    CFixture f;
    CLogCapture log;
    const PDF::CObjectPtr object =
        f.Numbered(Dict({{"PatternType", Integer(1)}, {"TilingType", Integer(3)}}));
    const ZAZ::CObjectPtr<CTilingPattern> pattern =
        new CTilingPattern(object.Get(), &f.document, CGraphicsState(&f.document));
    EXPECT_TRUE(pattern->IsColored());
    EXPECT_EQ(pattern->GetTilingType(), DOC::ITilingPattern::eConstantSpacingFaster);
    // Starts with values other than zero, as the step below does, to show that the call overwrites
    // them when the entry is missing.
    ZAZ::CRect box(1, 2, 3, 4);
    pattern->GetBoundingBox(box);
    EXPECT_EQ(RectNumbers(box), "0 0 0 0");
    ZAZ::CSize step(5, 5);
    pattern->GetStepSize(step);
    EXPECT_EQ(Numbers({step.width, step.height}), "0 0");
    EXPECT_TRUE(pattern->GetMatrix().IsIdentity());
    EXPECT_FALSE(pattern->IsKnockout() || pattern->GetParentKnockout() || pattern->GetKnockoutDependency());

    // Resources: none made without create, one dictionary made once.
    PDF::CResources* resources = pattern->GetResources(false);
    // The call returns an adapter even without a Resources entry. The object it wraps is null, and
    // -1 as the index of the key shows that the look has added nothing.
    EXPECT_EQ(static_cast<PDF::CObjectPtr>(*resources), nullptr);
    EXPECT_EQ(object->GetIndex("Resources"), -1);
    // Creating the dictionary keeps the adapter handed out before, so a pointer taken earlier goes
    // on working and now sees the new dictionary.
    EXPECT_EQ(pattern->GetResources(true), resources);
    const PDF::CObjectPtr made = object->GetEntry("Resources");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(pattern->GetResources(true), resources);
    EXPECT_EQ(object->GetEntry("Resources").Get(), made.Get());

    pattern->Finalize();
    // Finalize logs this message and leaves the object marked as changed, which the next line
    // checks.
    EXPECT_EQ(log.Count("TODO: Pattern::Finalize"), 1);
    EXPECT_TRUE(object->IsDirty());

    // The placeholder content, one space, holds no operator, and the
    // resources are listed: nothing is reported.
    CRecordingHandler handler;
    const ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > extractor =
        pattern->GetContentExtractor(&handler);
    ASSERT_NE(extractor, nullptr);
    EXPECT_EQ(extractor->GetNext().GetKind(), DOC::COperator::eNone);
    EXPECT_NE(pattern->GetResourceExtractor(&handler), nullptr);
    EXPECT_TRUE(handler.m_codes.empty());
    // The container is the document given to the constructor. The cast turns it into the same
    // interface, so that like pointers are compared.
    EXPECT_EQ(pattern->GetResourceContainer().Get(), static_cast<DOC::IResourceContainer*>(&f.document));
}

// ------------------------------------------------------------- conversion

TEST(PatternConversion, VariantsFollowWhatTheContentDependsOn) {
    // A pattern made earlier is reused when the two graphics states agree in everything it depends
    // on. Until its content is read, that is everything it does not reset: another line width
    // makes a second pattern, another fill alpha or soft mask does not. Once only the fill colour
    // is known to matter, the line width no longer counts, but another fill colour does.
    CFixture f;
    const auto state = [&](const std::function<void(CGraphicsState&)>& change) {
        CGraphicsState s(&f.document);
        change(s);
        return s;
    };
    const CGraphicsState plain = state([](CGraphicsState&) {});
    // The state in other is used for the second selection, after a first one under plain. The
    // field same tells whether both must give one pattern.
    struct Case {
        const char* what;
        CGraphicsState other;
        bool determined;  // the first variant's content read, found to use the fill colour only
        bool same;
    } cases[] = {
        {"line width, undetermined", state([](CGraphicsState& s) { s.SetLineWidth(2); }), false, false},
        {"line width, determined", state([](CGraphicsState& s) { s.SetLineWidth(2); }), true, true},
        {"fill alpha, undetermined", state([](CGraphicsState& s) { s.SetFillAlpha(0.5); }), false, true},
        {"soft mask, undetermined", state([](CGraphicsState& s) { s.SetSoftMask(Dict({}).Get()); }), false,
         true},
        {"fill colour, determined",
         state([](CGraphicsState& s) { s.SetFillColor(nullptr)->m_components[0] = 1; }), true, false},
        {"equal, undetermined", plain, false, true},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that patterns made for earlier cases can't be found
        // again.
        const PDF::CObjectPtr object = f.Tiling(1);
        CLogCapture log;
        const auto first = f.document.CreatePattern(object, &f.document, plain, nullptr);
        // Stands in for reading the content. It must come before the second selection, because
        // that is where the dependency is compared.
        if (c.determined) dynamic_cast<CTilingPattern&>(*first).SetContextDependency(S::eFillColor);
        const auto second = f.document.CreatePattern(object, &f.document, c.other, nullptr);
        EXPECT_EQ(first == second, c.same) << c.what;
        // Each undetermined variant compared logs once.
        EXPECT_EQ(log.Count(kUndetermined), c.determined ? 0 : 1) << c.what;
    }
}

// A shading pattern has no content that could depend on the graphics state, so one adapter serves
// each selection, even under a line width that would give a tiling pattern a second variant.
TEST(PatternConversion, AShadingPatternIsMadeOncePerObject) {
    CFixture f;
    const PDF::CObjectPtr shading = f.Numbered(Dict(
        {{"ShadingType", Integer(2)},
         {"ColorSpace", Name("DeviceGray")},
         {"Coords", Reals({0, 0, 1, 0})},
         {"Function", Dict({{"FunctionType", Integer(2)}, {"Domain", Reals({0, 1})}, {"N", Integer(1)}})}}));
    const PDF::CObjectPtr object = f.Numbered(Dict({{"PatternType", Integer(2)}, {"Shading", shading}}));
    CGraphicsState one(&f.document), other(&f.document);
    other.SetLineWidth(9);
    const auto first = f.document.CreatePattern(object, &f.document, one, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(f.document.CreatePattern(object, &f.document, other, nullptr), first);
    // Reading the shading object directly yields the adapter the pattern holds, so pattern and
    // document share one shading.
    EXPECT_EQ(dynamic_cast<CShadingPattern&>(*first).GetShading().Get(),
              static_cast<DOC::IShading*>(f.document.CreateShading(shading, &f.document, nullptr).Get()));

    // A shading that cannot be read leaves nothing behind.
    CRecordingHandler handler;
    // The shading has no ShadingType. The pattern is refused with null, and the handler gets a
    // single error.
    const PDF::CObjectPtr broken = f.Numbered(
        Dict({{"PatternType", Integer(2)}, {"Shading", Dict({{"ColorSpace", Name("DeviceGray")}})}}));
    EXPECT_EQ(f.document.CreatePattern(broken, &f.document, one, &handler), nullptr);
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{kNotImplemented});
}

// One pattern selected 100,000 times, each time under another line width,
// before its content has been read. Counts asserted: the variants made, the
// bound's 64, and the one report past it; the time is a hang bound only.
TEST(PatternConversion, VariantsOfOneObjectAreBounded) {
    CFixture f;
    // Counts the different patterns that a number of selections return. The set keeps bare
    // addresses, so the count relies on the patterns staying alive through the loop: a freed
    // address could be given out again and two patterns taken for one.
    const auto select = [&](const PDF::CObjectPtr& object, int times) {
        std::set<DOC::IPattern*> variants;
        CGraphicsState state(&f.document);
        for (int i = 0; i < times; ++i) {
            // Gives each selection a width not used before in the loop, so none can be served by a
            // match with an earlier width.
            state.SetLineWidth(1 + i);
            variants.insert(f.document.CreatePattern(object, &f.document, state, nullptr).Get());
        }
        return variants.size();
    };
    constexpr int kSelections = 100000;
    const auto start = std::chrono::steady_clock::now();
    // 100,000 selections end in 64 patterns. This bounds the memory as well as the number of
    // states each further selection is compared with.
    EXPECT_EQ(select(f.Tiling(2), kSelections), static_cast<std::size_t>(CResources::kMaxTilingVariants));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << "[ figures  ] " << kSelections << " selections of one pattern in " << took.count() << " s\n";
    EXPECT_LT(took, PDF::Testing::kHangBound);

    // Past the bound the first variant serves, logged once for the object.
    CLogCapture log;
    // The log capture starts just before this, so messages from the large run above are not
    // counted.
    const PDF::CObjectPtr object = f.Tiling(1);
    CGraphicsState state(&f.document);
    const auto first = f.document.CreatePattern(object, &f.document, state, nullptr);
    // 100 widths give 64 patterns, the first one among them. At least 36 of the selections lie
    // past the bound and get the first pattern back.
    EXPECT_EQ(select(object, 100), static_cast<std::size_t>(CResources::kMaxTilingVariants));
    // A width not used so far, to show that a later selection past the bound is served the same
    // way. It adds no second message, as the count below covers it too.
    state.SetLineWidth(0.5);
    EXPECT_EQ(f.document.CreatePattern(object, &f.document, state, nullptr), first);
    EXPECT_EQ(log.Count("is used in more than 64 graphics states"), 1);
}

// --------------------------------------------------------------- factories

std::string Keys(const PDF::CObjectPtr& object) {
    // Walks the dictionary in its own order and joins the keys with single spaces, so a comparison
    // checks which keys there are and also their order.
    std::string keys;
    for (int p = object->GetBegin(); p != object->GetEnd(); p = object->GetNext(p))
        keys += std::string(keys.empty() ? "" : " ") + object->GetKey(p);
    return keys;
}

// The Matrix entry is written only when the matrix is not the identity, and then it stands before
// the steps, or before the shading in a shading pattern.
TEST(PatternFactories, WriteTheirEntriesInOrder) {
    CFixture f;
    struct Case {
        bool colored;
        DOC::ITilingPattern::TType type;
        ZAZ::CTransformMatrix matrix;
        std::string keys;
        int paintType;
    } cases[] = {
        {true, DOC::ITilingPattern::eNoDistortion, ZAZ::CTransformMatrix(),
         "Type PatternType PaintType TilingType BBox XStep YStep", 1},
        {false, DOC::ITilingPattern::eConstantSpacing, ZAZ::CTransformMatrix(2, 0, 0, 2, 1, 1),
         "Type PatternType PaintType TilingType BBox Matrix XStep YStep", 2},
    };
    for (const Case& c : cases) {
        const auto made = f.document.CreateTilingPattern(c.colored, c.type, ZAZ::CRect(0, 0, 10, 5), c.matrix,
                                                         ZAZ::CSize(12, 6));
        ASSERT_NE(made, nullptr);
        auto& pattern = dynamic_cast<CTilingPattern&>(*made);
        const PDF::CObjectPtr& object = pattern.GetObject();
        EXPECT_EQ(Keys(object), c.keys);
        EXPECT_EQ(object->GetEntry("PaintType")->GetIntegerValue(), c.paintType);
        EXPECT_EQ(object->GetEntry("TilingType")->GetIntegerValue(), c.type);
        // The step is stored as a real although 12 is a whole number.
        EXPECT_TRUE(object->GetEntry("XStep")->IsReal());
        // A new pattern has a single space as its content until something is painted into it.
        EXPECT_EQ(PDF::Testing::ReadAll(pattern.GetStream().Get()), " ");
        // Holds for both cases: the identity is left out of the dictionary and comes back as the
        // default, the other matrix is read from its entry.
        EXPECT_EQ(MatrixNumbers(pattern.GetMatrix()), MatrixNumbers(c.matrix));
        // Its state has what a pattern resets, at the initial values.
        EXPECT_EQ(pattern.GetInitialGraphicsState()->GetSetMask(),
                  S::eGroupInitial | (c.colored ? 0 : 0x660u));
    }

    // The lambda is called at once. It keeps the two vectors alive for the duration of the call,
    // which takes pointers into them.
    const auto function = [&] {
        std::vector<double> zero = {0}, one = {1};
        return f.document.CreateExponentialFunction({zero.data(), 1}, {one.data(), 1}, {}, {},
                                                    {zero.data(), 1}, {one.data(), 1}, 1);
    }();
    const auto shading = f.document.CreateGradientShading(
        DOC::IGradientShading::eAxial, f.document.CreateColorSpace(DOC::IColorSpace::eDeviceGray),
        function.Get(), ZAZ::CPoint(), ZAZ::CPoint(1, 0), 0, 0, 0, 1, false, false);
    const auto pattern = f.document.CreateShadingPattern(shading.Get(), ZAZ::CTransformMatrix());
    ASSERT_NE(pattern, nullptr);
    const PDF::CObjectPtr& object = dynamic_cast<CShadingPattern&>(*pattern).GetObject();
    EXPECT_EQ(Keys(object), "Type PatternType Shading");
    // The entry is the very object of the shading and not a copy, so several patterns can share
    // it, as the moved one below does.
    EXPECT_EQ(object->GetEntry("Shading").Get(), dynamic_cast<CShading&>(*shading).GetObject().Get());
    EXPECT_EQ(pattern->GetShading(), shading);
    const auto moved =
        f.document.CreateShadingPattern(shading.Get(), ZAZ::CTransformMatrix(1, 0, 0, 1, 5, 0));
    EXPECT_EQ(Keys(dynamic_cast<CShadingPattern&>(*moved).GetObject()), "Type PatternType Matrix Shading");

    // No shading, or one of another document: nothing made.
    CFixture other;
    // The function is recreated in the other document first, so that the shading and all it refers
    // to belong there. What is refused below is then the shading's document and nothing else.
    const auto foreign = other.document.CreateGradientShading(
        DOC::IGradientShading::eAxial, other.document.CreateColorSpace(DOC::IColorSpace::eDeviceGray),
        Recreate(other.document, function.Get()).Get(), ZAZ::CPoint(), ZAZ::CPoint(1, 0), 0, 0, 0, 1, false,
        false);
    CRecordingHandler handler;
    // The handler is plugged in just for the two refusals, so the codes compared below come from
    // them alone.
    f.document.GetErrorContextPlug()->Plug(&handler);
    EXPECT_EQ(f.document.CreateShadingPattern(nullptr, ZAZ::CTransformMatrix()), nullptr);
    EXPECT_EQ(f.document.CreateShadingPattern(foreign.Get(), ZAZ::CTransformMatrix()), nullptr);
    // Unplugged before the test ends: handler is destroyed before the document, which would
    // otherwise be left with a pointer to it.
    f.document.GetErrorContextPlug()->Plug(nullptr);
    EXPECT_EQ(handler.m_codes, (std::vector<TPDFErrorCode>{kNotImplemented, kNotImplemented}));
}

// ------------------------------------------------------------ soft masks

TEST(SoftMaskAdapter, BackdropColoursAsTheyStand) {
    // The colour handed in holds the single value 9. When the call answers false it must still
    // read "9", so a failed reading leaves the caller's colour alone. When it answers true, count
    // and values come from the array: items that are not numbers read as 0, and an empty array
    // gives a colour without components.
    CFixture f;
    struct Case {
        const char* what;
        PDF::CObjectPtr bc;
        bool answers;
        std::string color;  // as the colour reads after the call
    } cases[] = {
        {"three numbers", Reals({0.25, 0.5, 0.75}), true, "0.25 0.5 0.75"},
        {"a null and a name", PDF::Testing::Array({PDF::CObjectPtr(), Name("X"), Real(1)}), true, "0 0 1"},
        {"empty", Reals({}), true, ""},
        {"absent", nullptr, false, "9"},
        {"a number", Real(0.5), false, "9"},
        {"32 numbers", Reals(std::initializer_list<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                           1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
         true, "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1"},
        {"40 numbers",
         [] {
             const PDF::CObjectPtr array = new PDF::CArrayObject();
             for (int i = 0; i < 40; ++i) array->Add(Real(0.5));
             return array;
         }(),
         false, "9"},
    };
    // 32 numbers are read in full, while 40 are refused as a whole and not cut down to what fits.
    for (const Case& c : cases) {
        const PDF::CObjectPtr dictionary = Dict({{"S", Name("Luminosity")}});
        // A null value means that the dictionary gets no BC entry at all, which is the "absent"
        // case.
        if (c.bc != nullptr) dictionary->AddEntry("BC", c.bc);
        const ZAZ::CObjectPtr<CSoftMask> mask =
            new CSoftMask(dictionary.Get(), ZAZ::CTransformMatrix(), nullptr, nullptr);
        DOC::CColor color;
        color.SetCount(1);
        color.m_components[0] = 9;
        EXPECT_EQ(mask->GetBackdropColor(color), c.answers) << c.what;
        EXPECT_EQ(Numbers(Components(color)), c.color) << c.what;
    }

    const PDF::CObjectPtr dictionary = Dict({});
    const ZAZ::CObjectPtr<CSoftMask> mask =
        new CSoftMask(dictionary.Get(), ZAZ::CTransformMatrix(), nullptr, nullptr);
    DOC::CColor one;
    one.SetCount(1);
    one.m_components[0] = 0.3;
    // Adds the entry to a dictionary that had none. The array has one real for each component of
    // the colour, here just 0.3.
    mask->SetBackdropColor(one);
    const PDF::CObjectPtr bc = dictionary->GetEntry("BC");
    // Ends the test on a wrong size, since the first item is read next.
    ASSERT_EQ(bc->GetSize(), 1);
    EXPECT_TRUE(bc->GetAt(0)->IsReal());
    EXPECT_EQ(bc->GetAt(0)->GetRealValue(), 0.3);

    // Without dictionary: nothing to read or write.
    const ZAZ::CObjectPtr<CSoftMask> empty =
        new CSoftMask(nullptr, ZAZ::CTransformMatrix(), nullptr, nullptr);
    EXPECT_FALSE(empty->GetBackdropColor(one));
    // Writing to and finalizing a mask without dictionary must simply return. The subtype then
    // reads as alpha, the same default the factory uses for an unknown one.
    empty->SetBackdropColor(one);
    empty->Finalize();
    EXPECT_EQ(empty->GetSubtype(), DOC::ISoftMask::eAlpha);
}

TEST(SoftMaskFactory, WritesGroupSubtypeAndTransferOnly) {
    CFixture f;
    // Built by hand as a form with a transparency group entry. The same object is used again below
    // under another document.
    const PDF::CObjectPtr groupObject =
        f.Numbered(Dict({{"Type", Name("XObject")}, {"Subtype", Name("Form")}}));
    groupObject->AddEntry("Group", Dict({{"S", Name("Transparency")}}));
    const ZAZ::CObjectPtr<CForm> group = new CForm(groupObject.Get(), &f.document);
    std::vector<double> zero = {0}, one = {1};
    const auto transfer = f.document.CreateExponentialFunction({zero.data(), 1}, {one.data(), 1}, {}, {},
                                                               {zero.data(), 1}, {one.data(), 1}, 2);
    const ZAZ::CTransformMatrix matrix(1, 0, 0, 1, 30, 40);
    // The third case passes a subtype outside the enumeration and expects Alpha. TR is written
    // only when a function is given, and no case writes a backdrop.
    struct Case {
        DOC::ISoftMask::TSubtype subtype;
        bool withTransfer;
        const char* s;
        std::string keys;
    } cases[] = {
        {DOC::ISoftMask::eAlpha, false, "Alpha", "Type G S"},
        {DOC::ISoftMask::eLuminosity, true, "Luminosity", "Type G S TR"},
        {static_cast<DOC::ISoftMask::TSubtype>(7), false, "Alpha", "Type G S"},
    };
    for (const Case& c : cases) {
        const auto made = f.document.CreateSoftMask(matrix, group.Get(), c.subtype,
                                                    c.withTransfer ? transfer.Get() : nullptr);
        ASSERT_NE(made, nullptr) << c.s;
        const PDF::CObjectPtr& object = dynamic_cast<CSoftMask&>(*made).GetObject();
        EXPECT_EQ(Keys(object), c.keys) << c.s;
        EXPECT_TRUE(object->GetEntry("S")->NameIs(c.s)) << c.s;
        // The mask refers to the group's own object and makes no copy of it.
        EXPECT_EQ(object->GetEntry("G").Get(), groupObject.Get());
        // The adapter alone keeps the matrix: as the keys above show, the dictionary has no entry
        // for it. A mask read again from the dictionary must be given its matrix anew.
        EXPECT_EQ(MatrixNumbers(made->GetMatrix()), "1 0 0 1 30 40");
        EXPECT_EQ(made->GetGroup(), static_cast<DOC::ITransparencyGroup*>(group.Get()));
        EXPECT_EQ(made->GetTransferFunction() != nullptr, c.withTransfer);
    }

    // The context is the group's.
    const ZAZ::CObjectPtr<CSoftMask> read =
        new CSoftMask(Dict({}).Get(), ZAZ::CTransformMatrix(), group.Get(), nullptr);
    // Goes through the interface for const access, so that the mask is compared with what the form
    // answers as a context-dependent resource. The mask hands on both answers and keeps no state
    // of its own here.
    const auto& dependent = static_cast<const IContextDependentResource&>(*group);
    EXPECT_EQ(read->GetInitialGraphicsState(), dependent.GetInitialGraphicsState());
    EXPECT_EQ(read->GetContextDependency(), dependent.GetContextDependency());

    // No group, a group of another document, a function of another one.
    CFixture other;
    // Wraps the same dictionary as the accepted group but names the other document, so the refusal
    // must come from the document of the form and not from its content.
    const ZAZ::CObjectPtr<CForm> foreign = new CForm(groupObject.Get(), &other.document);
    const auto foreignFunction = Recreate(other.document, transfer.Get());
    CRecordingHandler handler;
    f.document.GetErrorContextPlug()->Plug(&handler);
    EXPECT_EQ(f.document.CreateSoftMask(matrix, nullptr, DOC::ISoftMask::eAlpha, nullptr), nullptr);
    EXPECT_EQ(f.document.CreateSoftMask(matrix, foreign.Get(), DOC::ISoftMask::eAlpha, nullptr), nullptr);
    // The group is good here, so only the foreign function can be the cause of the refusal.
    EXPECT_EQ(f.document.CreateSoftMask(matrix, group.Get(), DOC::ISoftMask::eAlpha, foreignFunction.Get()),
              nullptr);
    // Taken out again while handler still exists, for the document outlives it.
    f.document.GetErrorContextPlug()->Plug(nullptr);
    // One code for each refusal, which also shows that a refused call does not go on to report a
    // second error.
    EXPECT_EQ(handler.m_codes,
              (std::vector<TPDFErrorCode>{kNotImplemented, kNotImplemented, kNotImplemented}));
}

}  // namespace
}  // namespace PDFDOC
