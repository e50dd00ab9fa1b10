// The adapter's graphics-state record: initial values, default colours of
// every family, comparison parameter by parameter, copying what a state has
// set, the names of the parameters and the setters that check their input.
#include "zidive/pdfdoc/pdfgraphicsstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/color/pdfindexedcolorspace.h"
#include "zidive/color/pdfseparationcolorspace.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {
namespace {

using S = CGraphicsState;

// A new document written to an empty memory stream, owned by the counted pointer for the length of
// one test. The colour spaces it hands out are plain pointers, so the document has to outlive
// every use of them.
struct CNewDocument {
    CNewDocument() {
        ZAZ::CObjectPtr<PDF::IByteStream> output = new ZAZ::CMemoryStream();
        document = CDocument::Create(output, nullptr);
    }
    // The tests compare spaces by address, which works only because asking twice for the same kind
    // yields the same object.
    PDF::CColorSpace* Space(DOC::IColorSpace::TType kind) { return document->CreateColorSpace(kind); }

    ZAZ::CObjectPtr<CDocument> document;
};

// Copies only the first m_count components, so slots past the count never take part in a
// comparison.
std::vector<double> Components(const DOC::CColor& color) {
    return std::vector<double>(color.m_components, color.m_components + color.m_count);
}

TEST(AdapterGraphicsState, InitialStateSetsEverything) {
    CNewDocument doc;
    const CGraphicsState state(doc.document.Get());
    // Building from a document marks all 32 bits as set, including a bit such as 0x10 that
    // getNames has no name for.
    EXPECT_EQ(state.GetSetMask(), 0xFFFFFFFFu);
    EXPECT_EQ(state.m_fill.m_pColorSpace, doc.Space(DOC::IColorSpace::eDeviceGray));
    EXPECT_EQ(state.m_stroke.m_pColorSpace, doc.Space(DOC::IColorSpace::eDeviceGray));
    EXPECT_EQ(Components(state.m_fill.m_color), std::vector<double>{0.0});
    EXPECT_EQ(Components(state.m_stroke.m_color), std::vector<double>{0.0});
    EXPECT_TRUE(state.m_bTextKnockout);
    EXPECT_EQ(state.m_colorParams.m_iRenderingIntent, 1);
    EXPECT_EQ(state.m_dSmoothness, -1.0);
    EXPECT_EQ(state.m_strokeShape.m_dMiterLimit, 10.0);
    EXPECT_EQ(state.m_textParams.m_dHorizontalScaling, 1.0);
}

TEST(AdapterGraphicsState, InitializingTheColourAloneKeepsTheSpace) {
    CNewDocument doc;
    CGraphicsState state(doc.document.Get());
    state.SetFillColorSpace(doc.Space(DOC::IColorSpace::eDeviceCMYK));
    // The argument is the pattern, null here, and the result points to the stored colour for
    // writing. The 0.5 moves it off the DeviceCMYK default, so the reset below can be seen.
    state.SetFillColor(nullptr)->m_components[0] = 0.5;
    // Only the colour is in the mask, so its default is taken from the space already in place:
    // four components with black at 1, not the single 0 of DeviceGray.
    state.Initialize(doc.document.Get(), S::eFillColor);
    EXPECT_EQ(state.m_fill.m_pColorSpace, doc.Space(DOC::IColorSpace::eDeviceCMYK));
    EXPECT_EQ(Components(state.m_fill.m_color), (std::vector<double>{0, 0, 0, 1}));
    // With the space in the mask, the colour is that of the new DeviceGray.
    state.Initialize(doc.document.Get(), S::eFillColorSpace | S::eFillColor);
    EXPECT_EQ(Components(state.m_fill.m_color), std::vector<double>{0.0});
}

TEST(AdapterGraphicsState, DefaultColourOfEachFamily) {
    CNewDocument doc;
    PDF::CCreator& d = *doc.document;
    const unsigned short cyan[] = {'C', 'y', 'a', 'n', 0}, magenta[] = {'M', 0}, yellow[] = {'Y', 0};
    const unsigned short* colorants[] = {cyan, magenta, yellow};
    PDF::CColor full;
    full.m_count = 4;
    PDF::CColorSpace* separation = d.CreateSeparationColorSpace(cyan, full);
    ZAZ::CObjectPtr<PDF::IByteStream> program = new ZAZ::CMemoryStream("{ pop pop 0 }", 13);
    const PDF::CObjectPtr tint = d.CreatePostScriptFunction(3, 4, nullptr, nullptr, program.Get());
    ASSERT_NE(separation, nullptr);
    // Two entries of three RGB bytes each, black and then white.
    const unsigned char lookup[] = {0, 0, 0, 255, 255, 255};
    // A Pattern space with an underlying space, for uncoloured patterns. Its default colour is
    // that of the underlying DeviceCMYK, whereas the plain Pattern space has no components at all.
    const PDF::CObjectPtr underlying = PDF::CObjectPtr(new PDF::CArrayObject());
    underlying->Add(new PDF::CNameObject("Pattern"));
    underlying->Add(new PDF::CNameObject("DeviceCMYK"));
    struct Case {
        const char* family;
        PDF::CColorSpace* space;
        std::vector<double> expected;
    } cases[] = {
        {"DeviceGray", doc.Space(DOC::IColorSpace::eDeviceGray), {0}},
        {"DeviceRGB", doc.Space(DOC::IColorSpace::eDeviceRGB), {0, 0, 0}},
        {"DeviceCMYK", doc.Space(DOC::IColorSpace::eDeviceCMYK), {0, 0, 0, 1}},
        {"Lab", doc.Space(DOC::IColorSpace::eLab), {0, 0, 0}},
        {"Indexed", d.CreateIndexedColorSpace(2, lookup, doc.Space(DOC::IColorSpace::eDeviceRGB)), {0}},
        {"Separation", separation, {1}},
        {"DeviceN",
         d.CreateDeviceNColorSpace(3, colorants, doc.Space(DOC::IColorSpace::eDeviceCMYK), tint),
         {1, 1, 1}},
        {"coloured Pattern", doc.Space(DOC::IColorSpace::ePattern), {}},
        {"Pattern over DeviceCMYK", PDF::CColorSpace::Create(&d, underlying), {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // Creation can fail with null, and the family named here tells which one. The assertion
        // ends the test before the null pointer is passed on.
        ASSERT_NE(c.space, nullptr) << c.family;
        DOC::CColor color;
        // Starts as a real object so that the null check below proves the call clears it; a
        // pattern that began as null would pass even if left untouched.
        PDF::CObjectPtr pattern = new PDF::CDictionaryObject();
        CGraphicsState::GetDefaultColor(c.space, color, pattern);
        EXPECT_EQ(Components(color), c.expected) << c.family;
        EXPECT_EQ(pattern, nullptr) << c.family;
    }
}

// Each case changes one copy; PartialCompare of the full mask names exactly
// the parameters changed.
TEST(AdapterGraphicsState, PartialCompareFindsEachDifference) {
    CNewDocument doc;
    const CGraphicsState base(doc.document.Get());
    // Stands in no state at first, so putting it into a pattern or transfer function slot is a
    // change from null. The lambdas capture it by reference and run while it is still in scope.
    const PDF::CObjectPtr mask = new PDF::CDictionaryObject();
    // The comparison is stricter than == on numbers: -0.0 against 0.0 counts as a different fill
    // colour, and 1e-12 in the soft-mask matrix is enough, with no tolerance. Slot 5 of a
    // one-component colour is ignored, while raising the count from 1 to 2 is a difference even
    // though the components are equal.
    struct Case {
        const char* what;
        std::function<void(CGraphicsState&)> change;
        S::TParam differing;
    } cases[] = {
        {"nothing", [](CGraphicsState&) {}, 0},
        {"line width", [](CGraphicsState& s) { s.SetLineWidth(2); }, S::eLineWidth},
        {"same components, other count", [](CGraphicsState& s) { s.m_fill.m_color.m_count = 2; },
         S::eFillColor},
        {"components beyond the count", [](CGraphicsState& s) { s.m_fill.m_color.m_components[5] = 7; }, 0},
        {"negative zero", [](CGraphicsState& s) { s.m_fill.m_color.m_components[0] = -0.0; }, S::eFillColor},
        {"pattern", [&](CGraphicsState& s) { s.m_stroke.m_pPattern = mask; }, S::eStrokeColor},
        {"dash [3 3] to [3 3 3]",
         [](CGraphicsState& s) {
             // The first two lengths match the other state's {3, 3}, so only the array size tells
             // them apart.
             s.m_strokeShape.m_dashArray = {3, 3, 3};
         },
         S::eDashPattern},
        {"NaN phase", [](CGraphicsState& s) { s.m_strokeShape.m_dDashPhase = NAN; }, S::eDashPattern},
        {"NaN alpha", [](CGraphicsState& s) { s.m_fill.m_dAlpha = NAN; }, S::eFillAlpha},
        {"soft-mask matrix", [](CGraphicsState& s) { s.m_colorParams.m_softMaskMatrix.e = 1e-12; },
         S::eSoftMask},
        {"one transfer function", [&](CGraphicsState& s) { s.m_colorParams.m_pTransferFunctions[2] = mask; },
         S::eTransferFunction},
        {"font and size", [](CGraphicsState& s) { s.SetFont(reinterpret_cast<PDF::CFont*>(&s), 12); },
         S::eFont | S::eFontSize},
        {"colour space",
         [&](CGraphicsState& s) { s.SetStrokeColorSpace(doc.Space(DOC::IColorSpace::eDeviceRGB)); },
         S::eStrokeColorSpace | S::eStrokeColor},
        {"knockout", [](CGraphicsState& s) { s.SetTextKnockout(false); }, S::eTextKnockout},
    };
    for (const Case& c : cases) {
        CGraphicsState changed = base;
        CGraphicsState before = base;
        // Both copies get the same dash array before the change, so it adds no difference of its
        // own and the dash case varies in length alone.
        before.m_strokeShape.m_dashArray = {3, 3};
        changed.m_strokeShape.m_dashArray = {3, 3};
        c.change(changed);
        EXPECT_EQ(changed.PartialCompare(before, S::eAll), c.differing) << c.what;
        // The result must not depend on which state is asked, which matters when one dash array is
        // longer than the other.
        EXPECT_EQ(before.PartialCompare(changed, S::eAll), c.differing) << c.what;
        // No case touches the line cap, so a request for that bit alone gives 0 even where other
        // parameters differ: only requested bits are reported.
        EXPECT_EQ(changed.PartialCompare(before, S::eLineCap), 0u) << c.what;
    }
    // A NaN differs even from itself.
    CGraphicsState nan = base;
    // NaN is unequal to itself, so comparing the object with itself must still go through the
    // values and not stop at equal addresses.
    nan.m_strokeShape.m_dDashPhase = NAN;
    EXPECT_EQ(nan.PartialCompare(nan, S::eAll), S::eDashPattern);
}

TEST(AdapterGraphicsState, SetCopiesOnlyWhatTheOtherSet) {
    CNewDocument doc;
    CGraphicsState target(doc.document.Get());
    // Without a document argument nothing is marked as set, so the two setters below decide alone
    // what is copied.
    CGraphicsState source;
    source.SetLineWidth(4);
    // The arguments are the phase and the number of lengths. The lengths start at 0 and the
    // returned pointer fills them, so writing 5 to the second gives {0, 5}.
    source.SetDashPattern(2, 2)[1] = 5;
    source.m_dFlatness = 50;  // not marked: not copied
    target.Set(source);
    EXPECT_EQ(target.m_strokeShape.m_dLineWidth, 4);
    EXPECT_EQ(target.m_strokeShape.m_dashArray, (std::vector<double>{0, 5}));
    EXPECT_EQ(target.m_strokeShape.m_dDashPhase, 2);
    EXPECT_EQ(target.m_dFlatness, 1.0);
    EXPECT_EQ(target.GetSetMask(), 0xFFFFFFFFu);

    CGraphicsState fresh;
    // This overload takes a mask and only marks the parameter. The mark survives the next call,
    // because copying from a state adds its bits to those already there.
    fresh.Set(S::eLeading);
    fresh.Set(source);
    EXPECT_EQ(fresh.GetSetMask(), S::eLeading | S::eLineWidth | S::eDashPattern);
}

// Each setter resets its own parameter first and leaves the others; the
// state starts at Saturation, Hue and overprint mode 0.
TEST(AdapterGraphicsState, NamedSettersCheckTheirInput) {
    const auto names = [](std::initializer_list<const char*> list) {
        const PDF::CObjectPtr modes = new PDF::CArrayObject();
        for (const char* name : list) modes->Add(new PDF::CNameObject(name));
        return modes;
    };
    // The first name is not a blend mode, so the search has to go on to the second; the array is
    // accepted with blend value 1.
    const PDF::CObjectPtr modes = names({"Unknown", "Multiply", "Screen"});
    // An array holding no name at all is refused, and the blend mode falls back to 0.
    const PDF::CObjectPtr number = new PDF::CArrayObject();
    number->Add(new PDF::CIntegerObject(3));
    struct Case {
        const char* what;
        std::function<bool(CGraphicsState&)> set;
        bool accepted;
        // Expected values after the call. A refused input does not keep the old value:
        // "perceptual" in lower case takes the intent from 2 to 1, and "Unknown" takes the blend
        // mode from 12 to 0.
        int intent, blend, overprintMode;
    } cases[] = {
        {"Perceptual", [](CGraphicsState& s) { return s.SetRenderingIntent("Perceptual"); }, true, 3, 12, 0},
        {"perceptual", [](CGraphicsState& s) { return s.SetRenderingIntent("perceptual"); }, false, 1, 12, 0},
        {"null intent", [](CGraphicsState& s) { return s.SetRenderingIntent(nullptr); }, false, 1, 12, 0},
        {"Luminosity", [](CGraphicsState& s) { return s.SetBlendMode("Luminosity"); }, true, 2, 15, 0},
        {"Compatible", [](CGraphicsState& s) { return s.SetBlendMode("Compatible"); }, true, 2, 0, 0},
        {"Unknown", [](CGraphicsState& s) { return s.SetBlendMode("Unknown"); }, false, 2, 0, 0},
        {"array", [&](CGraphicsState& s) { return s.SetBlendMode(modes.Get()); }, true, 2, 1, 0},
        {"array of no names", [&](CGraphicsState& s) { return s.SetBlendMode(number.Get()); }, false, 2, 0,
         0},
        {"null value", [](CGraphicsState& s) { return s.SetBlendMode(static_cast<PDF::CObject*>(nullptr)); },
         false, 2, 0, 0},
        {"overprint mode 1", [](CGraphicsState& s) { return s.SetOverprintMode(1); }, true, 2, 12, 1},
        {"overprint mode 2", [](CGraphicsState& s) { return s.SetOverprintMode(2); }, false, 2, 12, 0},
        {"overprint mode -1", [](CGraphicsState& s) { return s.SetOverprintMode(-1); }, false, 2, 12, 0},
    };
    for (const Case& c : cases) {
        // A null document is accepted here; none of the setters under test needs a colour space.
        CGraphicsState state(nullptr);
        // Hue (12) and the intent 2 below differ from the reset values 0 and 1, so a reset by the
        // wrong setter would show.
        state.m_colorParams.m_eBlendMode = DOC::eBlendHue;
        state.m_colorParams.m_iRenderingIntent = 2;
        EXPECT_EQ(c.set(state), c.accepted) << c.what;
        EXPECT_EQ(state.m_colorParams.m_iRenderingIntent, c.intent) << c.what;
        EXPECT_EQ(state.m_colorParams.m_eBlendMode, c.blend) << c.what;
        EXPECT_EQ(state.m_colorParams.m_iOverprintMode, c.overprintMode) << c.what;
    }
    // A null value leaves the set mask alone; a refused name still marks.
    CGraphicsState bare;
    // The cast picks the overload for objects; a bare nullptr would fit the one for names as well.
    bare.SetBlendMode(static_cast<PDF::CObject*>(nullptr));
    EXPECT_EQ(bare.GetSetMask(), 0u);
    bare.SetBlendMode("Unknown");
    EXPECT_EQ(bare.GetSetMask(), S::eBlendMode);
}

TEST(AdapterGraphicsState, DashAndSoftMaskSetters) {
    CGraphicsState state(nullptr);
    const double* lengths = state.SetDashPattern(5, 3);
    ASSERT_NE(lengths, nullptr);
    EXPECT_EQ(state.m_strokeShape.m_dashArray, (std::vector<double>{0, 0, 0}));
    // A non-zero length lets the next call show that the array is kept and not cleared again.
    state.m_strokeShape.m_dashArray[0] = 4;
    // With kKeepDash only the phase changes, from 5 to 7. There are no new lengths to fill in, so
    // the result is null, which here does not mean failure.
    EXPECT_EQ(state.SetDashPattern(7, CGraphicsState::kKeepDash), nullptr);
    EXPECT_EQ(state.m_strokeShape.m_dashArray, (std::vector<double>{4, 0, 0}));
    EXPECT_EQ(state.m_strokeShape.m_dDashPhase, 7);

    const ZAZ::CTransformMatrix m(2, 0, 0, 3, 4, 5);
    // With no soft mask there is nothing to transform, so the matrix stays at identity.
    state.ModifyTransform(m);
    EXPECT_EQ(state.m_colorParams.m_softMaskMatrix.a, 1);
    const PDF::CObjectPtr mask = new PDF::CDictionaryObject();
    state.SetSoftMask(mask.Get());
    // Now that a mask is present the transform is applied. The matrix was identity until here, so
    // the product is m itself.
    state.ModifyTransform(m);
    const ZAZ::CTransformMatrix& got = state.m_colorParams.m_softMaskMatrix;
    EXPECT_EQ(std::vector<double>({got.a, got.b, got.c, got.d, got.e, got.f}),
              std::vector<double>({2, 0, 0, 3, 4, 5}));
    // Removing the mask also resets its matrix: e goes from 4 back to 0.
    state.SetSoftMask(nullptr);
    EXPECT_EQ(state.m_colorParams.m_softMaskMatrix.e, 0);

    // Without a colour space a colour cannot be given.
    CGraphicsState bare;
    // A caller must be ready for null here. The pattern is not stored either, yet the fill colour
    // is still marked as set.
    EXPECT_EQ(bare.SetFillColor(mask.Get()), nullptr);
    EXPECT_EQ(bare.m_fill.m_pPattern, nullptr);
    EXPECT_EQ(bare.GetSetMask(), S::eFillColor);
}

TEST(AdapterGraphicsState, NamesInGroupOrder) {
    struct Case {
        // The names come out in a fixed group order, which depends neither on the order in the
        // expression nor on the bit values. A bit without a name, such as 0x10, adds nothing, not
        // even a comma.
        S::TParam mask;
        const char* names;
    } cases[] = {
        {S::eTextKnockout | S::eTextRise | S::eFillColor | S::eFlatness,
         "flatness tolerance,fill color,text rise,text knockout"},
        {S::eLineWidth | S::eDashPattern | S::eOverprintMode, "overprint mode,dash pattern,line width"},
        {0x10, ""},
    };
    for (const Case& c : cases) {
        // A new concatenator for each case, so no names carry over from the one before.
        ZAZ::CConcatenator<char> names(',', '"', false, false, false);
        getNames(names, c.mask);
        EXPECT_EQ(std::string(names.GetString()), c.names);
    }
    ZAZ::CConcatenator<char> all(',', '"', false, false, false);
    getNames(all, S::eAll);
    const std::string every(all.GetString());
    // 30 commas separate 31 names, one fewer than the 32 bits of a full set mask.
    EXPECT_EQ(std::count(every.begin(), every.end(), ','), 30);
}

}  // namespace
}  // namespace PDFDOC
