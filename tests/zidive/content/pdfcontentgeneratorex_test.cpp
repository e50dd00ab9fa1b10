// The state-tracking content generator: only changed parameters written, in
// their fixed order; the CTM held back within its tolerance and split around
// soft masks; resources named on the fly; save and restore that keep the
// tracked state right at any depth; inherited states; PDF/A number limits.
#include "content/pdfcontentgeneratorex.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "color/colorspace_support.h"
#include "pdffile_double.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::Dict;
using Testing::Name;
using Testing::Real;

// Appends to m_components and counts along, which relies on a new CColor having a count of 0.
// Color({0, 0, 0, 1}) has a count of 4, and that count is what selects the device space where none
// is set.
CColor Color(std::initializer_list<double> components) {
    CColor color;
    for (double component : components) color.m_components[color.m_count++] = component;
    return color;
}

// A generator over a memory stream, the resources and the document of the
// fixture; Text() ends the stream and gives what was written.
class CGeneratorFixture {
public:
    // Without an argument the generator uses the fixture's own document. A document passed in
    // stays the caller's and must outlive the fixture.
    explicit CGeneratorFixture(CDocument* document = nullptr)
        : m_document(document != nullptr ? document : &m_ownDocument),
          m_output(new ZAZ::CMemoryStream()),
          m_generator(m_document, m_resources, m_output.Get()) {}

    CContentGeneratorEx& operator*() { return m_generator; }
    CContentGeneratorEx* operator->() { return &m_generator; }
    CDocument& Document() { return *m_document; }
    CResources& Resources() { return m_resources; }

    // To be called once and last, because it ends the stream. Ending it also closes an open text
    // object, which is why several expected texts finish with an ET that no script writes. The
    // resources can still be looked at afterwards.
    std::string Text() {
        m_generator.EndStream();
        m_output->Reset();
        return Testing::ReadAll(m_output.Get());
    }

private:
    // The order of these members matters: the generator is declared last, so the document,
    // resources and stream it is given exist before it and are destroyed after it.
    CDocument m_ownDocument{nullptr};
    CDocument* m_document;
    CResources m_resources{Dict({})};
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> m_output;
    CContentGeneratorEx m_generator;
};

using TScript = std::function<void(CContentGeneratorEx&, CDocument&)>;

// A script to run and the exact bytes it must leave in the stream; what appears in the message
// when they differ.
struct Case {
    const char* what;
    TScript script;
    std::string expected;
};

void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // A new fixture for every case, so each starts from the initial graphics state and with
        // empty resources. That is why generated names begin again at GS0, CS0 or X0.
        CGeneratorFixture fixture;
        c.script(*fixture, fixture.Document());
        EXPECT_EQ(fixture.Text(), c.expected) << c.what;
    }
}

// Does not call UpdateGS: the path and painting methods write pending state themselves, and it
// must land ahead of the "m".
void Stroke(CContentGeneratorEx& g) {
    g.Move(0, 0);
    g.Line(10, 0);
    g.StrokePath();
}

TEST(ContentGeneratorEx, WritesOnlyWhatChanged) {
    Check({
        {"nothing set", [](CContentGeneratorEx& g, CDocument&) { g.UpdateGS(false, false); }, ""},
        {"a width once",
         [](CContentGeneratorEx& g, CDocument&) {
             // The second update finds the width equal to what was last written and adds nothing.
             g.LineWidth(2);
             g.UpdateGS(false, false);
             g.UpdateGS(false, false);
         },
         "2 w\n"},
        {"the initial width",
         [](CContentGeneratorEx& g, CDocument&) {
             // 1 is the width a page starts with, and the generator knows it without having
             // written it.
             g.LineWidth(1);
             g.UpdateGS(false, false);
         },
         ""},
        {"a miter limit below 1",
         [](CContentGeneratorEx& g, CDocument&) {
             // The limit is raised to 1, the smallest that PDF allows, and that differs from the
             // initial 10.
             g.MiterLimit(0.5);
             g.UpdateGS(false, false);
         },
         "1 M\n"},
        {"a width set back before it was written",
         [](CContentGeneratorEx& g, CDocument&) {
             // The comparison is made when the state is written, not when it is set: by then the
             // width is 1 again, as on the page.
             g.LineWidth(3);
             g.LineWidth(1);
             Stroke(g);
         },
         "0 0 m\n10 0 l\nS\n"},
        {"a NaN width always differs",
         [](CContentGeneratorEx& g, CDocument&) {
             // NaN is unequal to everything, itself included, so every update takes it for a
             // change. The number itself is written as 0.
             g.LineWidth(std::numeric_limits<double>::quiet_NaN());
             g.UpdateGS(false, false);
             g.UpdateGS(false, false);
         },
         "0 w\n0 w\n"},
        {"unknown rendering intents are RelativeColorimetric",
         [](CContentGeneratorEx& g, CDocument&) {
             // The unknown name turns into the intent that is in force from the start, so the
             // first update has nothing to write.
             g.RenderingIntent("Bogus");
             g.UpdateGS(false, false);
             g.RenderingIntent(DOC::eIntentPerceptual);
             g.UpdateGS(false, false);
         },
         "/Perceptual ri\n"},
        {"dashes by phase, count and values",
         [](CContentGeneratorEx& g, CDocument&) {
             // The same two values again write nothing. With a count of 3 the array gains its last
             // value, so the count takes part in the comparison, and a count of 0 goes back to the
             // solid line.
             const double dash[] = {3, 2, 1};
             g.DashPattern(dash, 2, 0);
             g.UpdateGS(false, false);
             g.DashPattern(dash, 2, 0);
             g.UpdateGS(false, false);
             g.DashPattern(dash, 3, 0);
             g.UpdateGS(false, false);
             g.DashPattern(nullptr, 0, 0);
             g.UpdateGS(false, false);
         },
         "[3 2 ] 0 d\n[3 2 1 ] 0 d\n[] 0 d\n"},
        {"the leading only when allowed and beyond 1e-4",
         [](CContentGeneratorEx& g, CDocument&) {
             // With false as the second argument UpdateGS holds the leading back; Save is what
             // writes "14 TL". The next value is off by 0.00005, below the tolerance, and is left
             // out, while 14.5 is written ahead of its q.
             g.TextLeading(14);
             g.UpdateGS(false, false);
             g.Save();
             g.TextLeading(14.00005);
             g.Save();
             g.TextLeading(14.5);
             g.Save();
         },
         "14 TL\nq\nq\n14.5 TL\nq\n"},
    });
}

// Every parameter set at once comes out in the one fixed order.
TEST(ContentGeneratorEx, UpdateWritesInItsFixedOrder) {
    CGeneratorFixture fixture;
    CContentGeneratorEx& g = *fixture;
    CColorSpace* rgb = fixture.Document().CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    CColorSpace* cmyk = fixture.Document().CreateColorSpace(DOC::IColorSpace::eDeviceCMYK);
    const double dash[] = {4, 1};
    // The setters are called in nearly the reverse of the order in which the operators must
    // appear, so an implementation that wrote in call order would fail.
    g.TextRise(2);
    g.TextRenderingMode(1);
    g.TextLeading(12);
    // The scaling is given as a factor and written as a percentage: 0.5 becomes "50 Tz".
    g.HorizontalScaling(0.5);
    g.WordSpacing(1.5);
    g.CharacterSpacing(0.25);
    g.SetGraphicsStateParameter("TK", new CBooleanObject(false));
    g.SetFillColorSpace(cmyk);
    g.SetFillColor(Color({0, 0, 0, 1}), CObjectPtr());
    g.SetStrokeColorSpace(rgb);
    g.SetStrokeColor(Color({0, 0.5, 1}), CObjectPtr());
    g.FlatnessTolerance(2);
    g.RenderingIntent("Saturation");
    g.DashPattern(dash, 2, 1);
    g.MiterLimit(4);
    g.LineJoin(1);
    g.LineCap(2);
    g.LineWidth(3);
    g.FillAlpha(0.5);
    g.SetGraphicsStateParameter("OP", new CBooleanObject(true));
    g.CTM(CTransformMatrix(1, 0, 0, 1, 5, 6));
    // The true lets the leading through; with false the "12 TL" would be held back.
    g.UpdateGS(false, true);
    EXPECT_EQ(fixture.Text(),
              "1 0 0 1 5 6 cm\n/GS0 gs\n/GS1 gs\n3 w\n2 J\n1 j\n4 M\n[4 1 ] 1 d\n/Saturation ri\n2 i\n"
              "0 0.5 1 RG\n0 0 0 1 k\n/GS2 gs\n0.25 Tc\n1.5 Tw\n50 Tz\n12 TL\n1 Tr\n2 Ts\n");
    // The three dictionaries are separate: GS0 has the overprint, GS1 the alpha and GS2, written
    // after the colours, the text knockout. The text alone shows only their names, so the entries
    // are looked up here.
    const CObjectPtr overprint = fixture.Resources().GetGraphicsState(nullptr, "GS0");
    EXPECT_TRUE(overprint->GetEntry("OP")->GetBooleanValue());
    EXPECT_DOUBLE_EQ(fixture.Resources().GetGraphicsState(nullptr, "GS1")->GetEntry("ca")->GetRealValue(),
                     0.5);
    EXPECT_FALSE(fixture.Resources().GetGraphicsState(nullptr, "GS2")->GetEntry("TK")->GetBooleanValue());
}

TEST(ContentGeneratorEx, CtmChangesAccumulateWithinTheTolerance) {
    Check({
        {"two translations as one cm",
         [](CContentGeneratorEx& g, CDocument&) {
             // Neither call writes anything; the first path operator brings out the product.
             g.CTM(CTransformMatrix(1, 0, 0, 1, 10, 0));
             g.CTM(CTransformMatrix(1, 0, 0, 1, 0, 5));
             g.Move(0, 0);
             g.EndNoPaintPath();
         },
         "1 0 0 1 10 5 cm\n0 0 m\nn\n"},
        {"the order of concatenation",
         [](CContentGeneratorEx& g, CDocument&) {
             // The later matrix applies to the coordinates first, as with two cm operators in a
             // row: the offset is 10 * 2 = 20. The other order would leave it at 10.
             g.CTM(CTransformMatrix(2, 0, 0, 2, 0, 0));
             g.CTM(CTransformMatrix(1, 0, 0, 1, 10, 0));
             g.UpdateGS(false, false);
         },
         "2 0 0 2 20 0 cm\n"},
        {"small steps add up until they reach 1e-6",
         [](CContentGeneratorEx& g, CDocument&) {
             // 1e-7 lies below the tolerance and is not written, but it is not forgotten either.
             // Ten more steps bring the sum to 1.1e-6, which is written whole as 0.0000011.
             g.CTM(CTransformMatrix(1, 0, 0, 1, 1e-7, 0));
             g.UpdateGS(false, false);
             // A PDF comment put in as a marker: it shows that nothing was written by the first
             // update.
             g.Operator("%one");
             for (int i = 0; i < 10; ++i) g.CTM(CTransformMatrix(1, 0, 0, 1, 1e-7, 0));
             g.UpdateGS(false, false);
         },
         "%one\n1 0 0 1 0.0000011 0 cm\n"},
        {"a change inside a text object ends it",
         [](CContentGeneratorEx& g, CDocument&) {
             // cm is not allowed between BT and ET, so the text object is closed, the matrix
             // changed and, as true asks for text, a new one opened. BT resets the text matrix,
             // hence the Tm.
             g.BeginText();
             g.CTM(CTransformMatrix(1, 0, 0, 1, 5, 5));
             g.UpdateGS(true, false);
         },
         "BT\nET\n1 0 0 1 5 5 cm\nBT\n1 0 0 1 0 0 Tm\nET\n"},
        {"changes not written before Q are dropped",
         [](CContentGeneratorEx& g, CDocument&) {
             // The move is still pending when Restore comes. It would have ended with the Q
             // anyway, so it never reaches the stream.
             g.Save();
             g.CTM(CTransformMatrix(1, 0, 0, 1, 5, 5));
             g.Restore();
             g.UpdateGS(false, false);
         },
         "q\nQ\n"},
    });
    CGeneratorFixture fixture;
    fixture->CTM(CTransformMatrix(1, 0, 0, 1, 3, 0));
    fixture->UpdateGS(false, false);
    // This scaling is pending while the translation is already written, and GetCTM must give the
    // product of both. The offset stays 3, since the scaling applies to coordinates first; the
    // other order would give 6.
    fixture->CTM(CTransformMatrix(2, 0, 0, 2, 0, 0));
    ZAZ::CTransformMatrix ctm;
    fixture->GetCTM(ctm);
    EXPECT_EQ(ctm.a, 2);
    EXPECT_EQ(ctm.e, 3);
}

TEST(ContentGeneratorEx, SoftMasksSplitTheCtm) {
    const CObjectPtr mask = Dict({{"S", Name("Luminosity")}});
    const CObjectPtr other = Dict({{"S", Name("Alpha")}});
    CDocument document(nullptr);
    Check({
        {"changes so far before the mask",
         [&](CContentGeneratorEx& g, CDocument&) {
             // A soft mask is laid out in the CTM in force at its gs. Changes made before SetSMask
             // must therefore be written ahead of the gs and later ones behind it, even though all
             // of them wait for the same update.
             g.CTM(CTransformMatrix(1, 0, 0, 1, 10, 20));
             g.SetSMask(mask);
             g.CTM(CTransformMatrix(2, 0, 0, 2, 0, 0));
             g.UpdateGS(false, false);
         },
         "1 0 0 1 10 20 cm\n/GS0 gs\n2 0 0 2 0 0 cm\n"},
        {"the mask laid out without its matrix",
         [&](CContentGeneratorEx& g, CDocument&) {
             // The mask is to be laid out as if its matrix were not in the CTM, so the inverse
             // goes in first: a scale of 0.5 with the offset 10 20, then the gs, then the matrix
             // itself. The two cm multiply to 1 0 0 1 10 20, the CTM the caller asked for.
             g.CTM(CTransformMatrix(1, 0, 0, 1, 10, 20));
             EXPECT_TRUE(g.SetSMask(mask, CTransformMatrix(2, 0, 0, 2, 0, 0)));
             g.UpdateGS(false, false);
         },
         "0.5 0 0 0.5 10 20 cm\n/GS0 gs\n2 0 0 2 0 0 cm\n"},
        {"an unchanged mask folds both changes into one cm",
         [&](CContentGeneratorEx& g, CDocument&) {
             // The mask is already on the page, so setting it again needs no gs and nothing has to
             // be split. Both translations come out together as 1 1.
             g.SetSMask(mask);
             g.UpdateGS(false, false);
             g.CTM(CTransformMatrix(1, 0, 0, 1, 1, 0));
             g.SetSMask(mask);
             g.CTM(CTransformMatrix(1, 0, 0, 1, 0, 1));
             g.UpdateGS(false, false);
         },
         "/GS0 gs\n1 0 0 1 1 1 cm\n"},
        {"a new mask after a written one",
         [&](CContentGeneratorEx& g, CDocument&) {
             // A different mask does need its own gs, with the first translation before it and the
             // second after it.
             g.SetSMask(mask);
             g.UpdateGS(false, false);
             g.CTM(CTransformMatrix(1, 0, 0, 1, 1, 0));
             g.SetSMask(other);
             g.CTM(CTransformMatrix(1, 0, 0, 1, 0, 1));
             g.UpdateGS(false, false);
         },
         "/GS0 gs\n1 0 0 1 1 0 cm\n/GS1 gs\n1 0 0 1 0 1 cm\n"},
        {"a singular matrix is refused",
         [&](CContentGeneratorEx& g, CDocument&) {
             // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse to write. The call
             // returns false and the mask is not taken, while the earlier translation is kept and
             // written as usual.
             g.CTM(CTransformMatrix(1, 0, 0, 1, 10, 20));
             EXPECT_FALSE(g.SetSMask(mask, CTransformMatrix(1, 2, 2, 4, 0, 0)));
             g.UpdateGS(false, false);
         },
         "1 0 0 1 10 20 cm\n"},
    });
}

TEST(ContentGeneratorEx, SingularSoftMaskMatrixIsReported) {
    // Has to exist before the call whose message it counts.
    Testing::CLogCapture log;
    CGeneratorFixture fixture;
    EXPECT_FALSE(fixture->SetSMask(Dict({}), CTransformMatrix(0, 0, 0, 0, 1, 1)));
    EXPECT_EQ(log.Count("singular"), 1);
}

TEST(ContentGeneratorEx, ColoursInTheirSpaces) {
    CGeneratorFixture fixture;
    CContentGeneratorEx& g = *fixture;
    CDocument& document = fixture.Document();
    CColorSpace* rgb = document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    // A second object for the same device space, made without the document. It shows below that
    // spaces are compared as objects and not by family.
    ZAZ::CObjectPtr<CColorSpace> otherRgb(CColorSpace::Create(nullptr, "RGB"));
    CColorSpace* separation =
        CColorSpace::Create(&document, Array({Name("Separation"), Name("Spot"), Name("DeviceGray"),
                                              Dict({{"FunctionType", new CIntegerObject(2)},
                                                    {"Domain", Array({Real(0), Real(1)})},
                                                    {"N", Real(1)}})}));
    CColorSpace* pattern = CColorSpace::Create(&document, "Pattern");
    ASSERT_NE(separation, nullptr);
    ASSERT_NE(pattern, nullptr);
    // A pattern type is all the generator needs here to name the pattern; the tile is never drawn.
    const CObjectPtr tiling = Dict({{"PatternType", new CIntegerObject(1)}});

    g.SetStrokeColorSpace(rgb);
    g.SetStrokeColor(Color({1, 0, 0}), CObjectPtr());
    g.UpdateGS(false, false);
    g.Operator("%other RGB object");
    // The stroke colour is not set again. The new space object is enough for the colour to be
    // written once more, with the components that were kept.
    g.SetStrokeColorSpace(otherRgb.Get());
    g.UpdateGS(false, false);
    g.Operator("%separation");
    g.SetFillColorSpace(separation);
    g.SetFillColor(Color({0.5}), CObjectPtr());
    g.UpdateGS(false, false);
    // The space is unchanged, so the new tint comes out as an scn without another cs.
    g.SetFillColor(Color({0.7}), CObjectPtr());
    g.UpdateGS(false, false);
    g.Operator("%pattern");
    g.SetFillColorSpace(pattern);
    // A coloured pattern takes no components, so the CColor is empty and the pattern alone makes
    // the colour. The family is written by its own name and needs no resource, unlike the
    // separation, which becomes CS0.
    g.SetFillColor(CColor(), tiling);
    g.UpdateGS(false, false);
    // Repeated to show that a pattern, too, is compared with what was last written.
    g.UpdateGS(false, false);
    EXPECT_EQ(fixture.Text(),
              "1 0 0 RG\n%other RGB object\n1 0 0 RG\n%separation\n/CS0 cs\n0.5 scn\n0.7 scn\n"
              "%pattern\n/Pattern cs\n/P1 scn\n");
}

// Content marked inherited writes what the caller sets afterwards, even the
// initial values, and nothing it leaves alone.
TEST(ContentGeneratorEx, InheritedStates) {
    Check({
        {"initial black after SetGSInherited",
         [](CContentGeneratorEx& g, CDocument& document) {
             // After this call nothing is known about the state the content will run in. The
             // update that follows writes nothing, since no parameter has been set yet.
             g.SetGSInherited(false);
             g.UpdateGS(false, false);
             // Black in DeviceGray is where a page starts, but inherited content may begin with
             // another colour, so it is written as "0 g".
             g.SetFillColorSpace(document.CreateColorSpace(DOC::IColorSpace::eDeviceGray));
             g.SetFillColor(Color({0}), CObjectPtr());
             g.Rectangle(0, 0, 1, 1);
             g.FillPath();
         },
         "0 g\n0 0 1 1 re\nf\n"},
        {"the initial width and cap",
         [](CContentGeneratorEx& g, CDocument&) {
             // The initial values are written because they cannot be assumed. Join, miter limit
             // and the rest were not set and stay as the surroundings have them.
             g.SetGSInherited(true);
             g.LineWidth(1);
             g.LineCap(0);
             g.UpdateGS(false, false);
         },
         "1 w\n0 J\n"},
        {"a colour without colour space in the device space of its count",
         [](CContentGeneratorEx& g, CDocument&) {
             // With no known space the count decides: three components give rg, four give K and
             // one gives g. The stroke colour comes first in the stream although it was set
             // second.
             g.SetGSInherited(false);
             g.SetFillColor(Color({1, 0, 0}), CObjectPtr());
             g.SetStrokeColor(Color({0, 0, 0, 1}), CObjectPtr());
             g.UpdateGS(false, false);
             g.UpdateGS(false, false);
             g.SetFillColor(Color({0.5}), CObjectPtr());
             g.UpdateGS(false, false);
         },
         "0 0 0 1 K\n1 0 0 rg\n0.5 g\n"},
        {"no colour for other counts",
         [](CContentGeneratorEx& g, CDocument&) {
             // No device space has two components, so there is no operator for this colour and it
             // is left out.
             g.SetGSInherited(false);
             g.SetFillColor(Color({1, 0}), CObjectPtr());
             g.UpdateGS(false, false);
         },
         ""},
    });
    CGeneratorFixture fixture;
    fixture->SetGSInherited(false);
    fixture->FillAlpha(0.5);
    fixture->UpdateGS(false, false);
    EXPECT_EQ(fixture.Text(), "/GS0 gs\n");
    const CObjectPtr state = fixture.Resources().GetGraphicsState(nullptr, "GS0");
    EXPECT_DOUBLE_EQ(state->GetEntry("ca")->GetRealValue(), 0.5);
    // The entries that were not set must be absent and not filled with defaults: a "CA" of 1 here
    // would overwrite the inherited stroke alpha.
    EXPECT_EQ(state->GetEntry("CA"), nullptr);
    EXPECT_EQ(state->GetEntry("BM"), nullptr);
}

TEST(ContentGeneratorEx, RestoreKnowsTheSavedState) {
    Check({
        {"the width restored",
         [](CContentGeneratorEx& g, CDocument&) {
             // The 5 is written inside the q. After the Q the page is back at width 1, and so is
             // the tracked state, so the second line needs no operator.
             g.Save();
             g.LineWidth(5);
             Stroke(g);
             g.Restore();
             Stroke(g);
         },
         "q\n5 w\n0 0 m\n10 0 l\nS\nQ\n0 0 m\n10 0 l\nS\n"},
        {"unmatched Restore writes nothing",
         [](CContentGeneratorEx& g, CDocument&) {
             // With nothing saved, Restore returns false and writes no Q. It must not disturb the
             // rest either: the width still counts as written and the text object stays open, so
             // the update adds nothing.
             g.LineWidth(5);
             g.BeginText();
             EXPECT_FALSE(g.Restore());
             g.UpdateGS(true, false);
         },
         "5 w\nBT\nET\n"},
    });
}

// Saves nest without bound: each level's Restore brings back the state of
// its own Save, far past any fixed stack.
TEST(ContentGeneratorEx, DeepSavesRestoreTheirOwnStates) {
    // Widths 2 to 151, all different from each other and from the initial 1, so a level that got
    // back the state of its neighbour would write a width again.
    constexpr int kDepth = 150;
    CGeneratorFixture fixture;
    CContentGeneratorEx& g = *fixture;
    std::string expected;
    for (int level = 0; level < kDepth; ++level) {
        g.LineWidth(level + 2);
        // Save writes the pending width ahead of the q. It thus belongs to the saved state and is
        // in force again after the matching Q.
        g.Save();
        expected += std::to_string(level + 2) + " w\nq\n";
    }
    for (int level = kDepth - 1; level >= 0; --level) {
        g.Restore();
        // The width saved at this level is known as written: setting it
        // again writes nothing.
        g.LineWidth(level + 2);
        g.UpdateGS(false, false);
        expected += "Q\n";
    }
    EXPECT_EQ(fixture.Text(), expected);
}

TEST(ContentGeneratorEx, UnmatchedRestoreIsReported) {
    Testing::CLogCapture log;
    CGeneratorFixture fixture;
    EXPECT_FALSE(fixture->Restore());
    EXPECT_EQ(log.Count("Restore without a saved graphics state"), 1);
    // Nothing may reach the stream: a Q without its q would make the content invalid.
    EXPECT_EQ(fixture.Text(), "");
}

TEST(ContentGeneratorEx, ResourcesNamedOnTheFly) {
    const CObjectPtr image = Dict({{"Subtype", Name("Image")}});
    const CObjectPtr form = Dict({{"Subtype", Name("Form")}});
    const CObjectPtr shading = Dict({{"ShadingType", new CIntegerObject(2)}});
    Check({
        {"an image in the unit square",
         [&](CContentGeneratorEx& g, CDocument&) { EXPECT_TRUE(g.ShowImage(image, 0, 0, 1, 1)); },
         "/X0 Do\n"},
        {"an image in a rectangle",
         [&](CContentGeneratorEx& g, CDocument&) {
             // The width is written before the q that ShowImage opens. Written inside, it would be
             // lost at the Q and needed again for the line that follows.
             g.LineWidth(2);
             EXPECT_TRUE(g.ShowImage(image, 10, 20, 100, 50));
             Stroke(g);
         },
         "2 w\nq\n100 0 0 50 10 20 cm\n/X0 Do\nQ\n0 0 m\n10 0 l\nS\n"},
        {"an XObject twice under one name",
         [&](CContentGeneratorEx& g, CDocument&) {
             // The generator finds the form under the name it already has instead of adding a
             // second entry. The null name at the end writes nothing.
             g.InvokeXObject(form);
             g.InvokeXObject(form);
             g.InvokeXObject(static_cast<const char*>(nullptr));
         },
         "/X0 Do\n/X0 Do\n"},
        {"a shading after the state, ending the path",
         [&](CContentGeneratorEx& g, CDocument&) {
             // The alpha goes out before the path begins. sh is not allowed while a path is under
             // construction, so the open one is ended with n first. A null name is refused without
             // output.
             g.FillAlpha(0.5);
             g.Move(0, 0);
             EXPECT_TRUE(g.FillWithShading(shading));
             EXPECT_FALSE(g.FillWithShading(static_cast<const char*>(nullptr)));
         },
         "/GS0 gs\n0 0 m\nn\n/Sh1 sh\n"},
        {"a circle",
         [&](CContentGeneratorEx& g, CDocument&) {
             // Four curves from the rightmost point, counterclockwise. The control points lie
             // 0.5522847498 of the radius from the ends of each quarter, the usual approximation
             // of a circle by cubic curves.
             EXPECT_TRUE(g.Circle(0, 0, 10));
             g.FillPath();
         },
         "10 0 m\n10 5.52284749831 5.52284749831 10 0 10 c\n-5.52284749831 10 -10 5.52284749831 -10 0 c\n"
         "-10 -5.52284749831 -5.52284749831 -10 0 -10 c\n5.52284749831 -10 10 -5.52284749831 10 0 "
         "c\nf\n"},
    });
}

TEST(ContentGeneratorEx, GraphicsStateParameters) {
    Testing::CLogCapture log;
    CGeneratorFixture fixture;
    CContentGeneratorEx& g = *fixture;
    fixture.Resources().AddResource("ExtGState", "Masked", Dict({{"SMask", Dict({})}}));
    fixture.Resources().AddResource("ExtGState", "Plain", Dict({{"LW", Real(4)}}));
    // Still pending when the first dictionary is named. Plain goes out ahead of it, but Masked,
    // which holds an SMask entry, makes the generator write its state first, so "3 w" stands
    // between the two.
    g.LineWidth(3);
    g.SetGraphicsStateParameters("Plain");
    g.SetGraphicsStateParameters("Masked");
    g.SetGraphicsStateParameters(nullptr);
    g.Operator("%entries");
    // Entries that have an operator of their own are set through it: LW, D and RI come out as w, d
    // and ri, and no ExtGState is made for them.
    g.SetGraphicsStateParameter("LW", Real(6));
    g.SetGraphicsStateParameter("D", Array({Array({Real(2), Real(1)}), Real(0.5)}));
    g.SetGraphicsStateParameter("RI", Name("Perceptual"));
    // None of the next three calls adds to the text: there is no mask to take off, the font is
    // null and the last key is unknown.
    g.SetGraphicsStateParameter("SMask", Name("None"));
    g.SetGraphicsStateParameter("Font", Array({CObjectPtr(), Real(12)}));
    g.SetGraphicsStateParameter("Unknown", Real(1));
    g.UpdateGS(false, false);
    EXPECT_EQ(fixture.Text(), "/Plain gs\n3 w\n/Masked gs\n%entries\n6 w\n[2 1 ] 0.5 d\n/Perceptual ri\n");
    // Taking off a mask with None is ordinary use and must not be logged, unlike the two values
    // below.
    EXPECT_EQ(log.Count("Soft mask"), 0);
    CGeneratorFixture other;
    // A soft mask dictionary and a name other than None are both refused by this setter, each with
    // its own message.
    other->SetGraphicsStateParameter("SMask", Dict({}));
    other->SetGraphicsStateParameter("SMask", Name("Luminous"));
    EXPECT_EQ(log.Count("SMask not supported."), 1);
    EXPECT_EQ(log.Count("GS: Soft mask Luminous."), 1);
}

// Entries copied from files come in any shape: what is not the expected kind
// counts as 0 or false, or changes nothing; dashes keep at most 16 values.
TEST(ContentGeneratorEx, GraphicsStateEntriesOfAnyShape) {
    // Longer than the 16 values that are kept; the cut must not turn the whole entry down.
    CObjectPtr many = new CArrayObject();
    for (int i = 0; i < 20; ++i) many->Add(Real(1));
    const std::string sixteen = "[1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 ] 2 d\n";
    struct EntryCase {
        const char* key;
        CObjectPtr value;
        std::string written;
    };
    // Numbers fall back to 0, as in "0 w" and the dash of a name, and so does a phase that is not
    // there. A D without an inner array, or an RI that is no name, leaves the state alone. For the
    // entries that end in a gs the text shows that a dictionary was made, not what it holds.
    const EntryCase cases[] = {
        {"LW", Name("wide"), "0 w\n"},
        {"LW", CObjectPtr(), "0 w\n"},
        {"D", Real(3), ""},
        {"D", Array({Real(1)}), ""},
        {"D", Array({many, Real(2)}), sixteen},
        {"D", Array({Array({Name("a")})}), "[0 ] 0 d\n"},
        {"RI", new CIntegerObject(2), ""},
        {"BM", Array({Name("Bogus"), Name("Multiply")}), "/GS0 gs\n"},
        {"OPM", Real(1.7), "/GS0 gs\n"},
        {"SMask", new CIntegerObject(3), ""},
        {"Font", Name("F1"), ""},
    };
    for (const EntryCase& c : cases) {
        CGeneratorFixture fixture;
        fixture->SetGraphicsStateParameter(c.key, c.value);
        fixture->UpdateGS(false, false);
        // Text ends the stream, so the key in the message is the quickest way to the entry that
        // failed.
        EXPECT_EQ(fixture.Text(), c.written) << c.key;
    }
    CGeneratorFixture dashes;
    // The same limit when the values come from a caller and not from a file.
    std::vector<double> values(20, 1);
    dashes->DashPattern(values.data(), 20, 2);
    dashes->UpdateGS(false, false);
    // A negative count means no dashes. As the pattern before it was written, the change back to a
    // solid line shows as "[]".
    dashes->DashPattern(values.data(), -2, 0);
    dashes->UpdateGS(false, false);
    EXPECT_EQ(dashes.Text(), sixteen + "[] 0 d\n");
}

// Equal transparency settings share a dictionary: a second generator on the
// same resources writes the same name.
TEST(ContentGeneratorEx, SharedGraphicsStateNames) {
    CDocument document(nullptr);
    // Outlives both generators, so the second one meets the dictionary that the first has added
    // and can use its name again.
    CResources resources(Dict({}));
    std::vector<std::string> texts;
    for (int i = 0; i < 2; ++i) {
        ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
        CContentGeneratorEx g(&document, resources, output.Get());
        g.FillAlpha(0.5);
        g.Rectangle(0, 0, 1, 1);
        g.FillPath();
        g.EndStream();
        output->Reset();
        texts.push_back(Testing::ReadAll(output.Get()));
    }
    EXPECT_EQ(texts[0], "/GS0 gs\n0 0 1 1 re\nf\n");
    EXPECT_EQ(texts[1], texts[0]);
}

TEST(ContentGeneratorEx, InlineImages) {
    // A document's compliance and the dictionary lines it should lead to.
    struct InlineCase {
        TPDFCompliance compliance;
        std::string entries;
    };
    CFile file(nullptr);
    // The colour space is a reference to object 12, and an inline image cannot hold a reference.
    // It must therefore be moved to the resources and named in the image.
    const CObjectPtr space = new CIndirectObject(12, 0, &file, 10, kNoObjectStream);
    for (const InlineCase& c : {InlineCase{ePDF17, "/W 1\n/H 1\n/BPC 8\n/CS /CS0\n"},
                                InlineCase{ePDF20, "/W 1\n/H 1\n/BPC 8\n/CS /CS0\n/L 3\n"}}) {
        CDocument document(nullptr);
        document.SetCompliance(c.compliance);
        CGeneratorFixture fixture(&document);
        // The L of 99 is wrong on purpose, as the data has three bytes. PDF 1.7 leaves the entry
        // out, and PDF 2.0 gets the true length.
        const CObjectPtr dictionary = Dict({{"W", new CIntegerObject(1)},
                                            {"H", new CIntegerObject(1)},
                                            {"BPC", new CIntegerObject(8)},
                                            {"CS", space},
                                            {"L", new CIntegerObject(99)}});
        // State is pending here so that the text also shows it coming out before BI.
        fixture->LineWidth(2);
        EXPECT_TRUE(fixture->InlineImage(dictionary, Testing::Memory("abc").Get()));
        EXPECT_EQ(fixture.Text(), "2 w\nBI\n" + c.entries + "ID\nabc\nEI\n") << c.compliance;
        // The very same reference object must be in the resources, not a copy of what it points
        // to.
        EXPECT_EQ(fixture.Resources().GetResource("ColorSpace", "CS0").Get(), space.Get());
    }
}

// Text matrices are limited to the number range of the PDF/A part, each
// limited value reported; other documents get them as they are.
TEST(ContentGeneratorEx, PdfANumberLimits) {
    struct LimitCase {
        TPDFCompliance compliance;
        CTransformMatrix matrix;
        std::string written;
        // The codes in the order they are reported, one for every value that was limited; an empty
        // list means that nothing may be reported.
        std::vector<TPDFErrorCode> reports;
    };
    // For PDF/A-1 the limit is 32767 either way, so both offsets of the first case are cut and
    // reported. An excess of 5e-9 vanishes when the number is written and is not reported. Parts 2
    // and 3 allow the 32-bit integers, so 40000 passes there and 3e9 does not. Plain PDF 1.7 has
    // its 3e9 written as it is.
    const LimitCase cases[] = {
        {ePDFA1b,
         CTransformMatrix(1, 0, 0, 1, 40000, -40000),
         "1 0 0 1 32767 -32767 Tm\n",
         {0x41831F, 0x41831F}},
        {ePDFA1b, CTransformMatrix(1, 0, 0, 1, 32767.000000005, 0), "1 0 0 1 32767 0 Tm\n", {}},
        {ePDFA2b, CTransformMatrix(1, 0, 0, 1, 3e9, 40000), "1 0 0 1 2147483647 40000 Tm\n", {0x418320}},
        {ePDFA3u, CTransformMatrix(1, 0, 0, 1, -3e9, 0), "1 0 0 1 -2147483648.0 0 Tm\n", {0x418320}},
        {ePDF17, CTransformMatrix(1, 0, 0, 1, 3e9, 0), "1 0 0 1 3000000000.0 0 Tm\n", {}},
    };
    for (const LimitCase& c : cases) {
        // Declared before the document, which reports to it, and the document before the fixture
        // that uses it.
        Testing::CRecordingHandler handler;
        CDocument document(&handler);
        document.SetCompliance(c.compliance);
        CGeneratorFixture fixture(&document);
        fixture->DoTextMatrix(c.matrix);
        EXPECT_EQ(fixture.Text(), c.written) << c.compliance;
        EXPECT_EQ(handler.m_codes, c.reports) << c.compliance;
    }
    CDocument document(nullptr);
    document.SetCompliance(ePDFA1b);
    CGeneratorFixture unchecked(&document);
    // With the check switched off the same kind of offset passes unchanged, although the document
    // is still PDF/A-1b.
    unchecked->m_bPdfANumberCheck = false;
    unchecked->DoTextMatrix(CTransformMatrix(1, 0, 0, 1, 40000, 0));
    EXPECT_EQ(unchecked.Text(), "1 0 0 1 40000 0 Tm\n");
}

}  // namespace
}  // namespace PDF
