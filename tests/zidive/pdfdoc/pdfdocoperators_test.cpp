// The adapter interpreter's operator switch through a receiver that writes
// each call down: the dispatch with its steps before the operators, the
// values it takes in its stride (reported, then passed over), what ends a
// pass, the paints and shapes each painting passes with the parameters it
// marks used, colours, graphics-state dictionaries, cm and the save cap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "pdfdoc_support.h"
#include "pdfdocoperators_support.h"
#include "zidive/file/pdffile.h"

namespace PDFDOC {
namespace {

using namespace Testing;
using TCalls = std::vector<std::string>;
using TErrors = std::vector<std::string>;

// A page whose resources (object 4) hold graphics states, patterns and
// colour spaces for the cases.
std::string ResourceFile() {
    // The objects refer to each other by number, and the fixture fetches object 4 by number too,
    // so a renumbering has to be followed in both places.
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources 4 0 R >>");
    // The entries differ in small ways on purpose. G1 has /OP without /op while Op has both,
    // BGBoth and BGRev hold the same two keys in opposite order, and NoFont pairs a font that
    // can't be found with a line width that must still apply.
    pdf.Object(
        4,
        "<< /ExtGState << /G1 << /LW 3 /LC 1 /D [[2 1] 0.5] /CA 0.5 /ca 0.25 /OP true >>"
        " /BGBoth << /BG2 /Default /BG 7 0 R >> /BGRev << /BG 7 0 R /BG2 /Default >>"
        " /BGOnly << /BG 7 0 R /UCR2 7 0 R >> /NoFont << /Font [/Nope 12] /LW 4 >>"
        " /Mask << /SMask << /S /Luminosity /G 8 0 R >> >> /NoMask << /SMask /None >>"
        " /Tr << /TR [7 0 R 7 0 R 7 0 R 7 0 R] /HT /Default >> /TrId << /TR2 /Identity >>"
        " /Ht << /HT << /HalftoneType 1 >> >> /Sm << /SM 0.02 >> /Op << /OP true /op false >> >>"
        " /Pattern << /Sh 5 0 R /Tile 6 0 R /UTile 9 0 R >>"
        " /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <000000FFFFFF>] /UPat [/Pattern /DeviceGray] >> >>");
    // A shading pattern, unlike the two tiles: painting with it also uses the smoothness, which
    // UsedButNotSet checks.
    pdf.Object(5,
               "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0]"
               " /Function 7 0 R >> >>");
    pdf.Stream(6, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1",
               "0 0 1 1 re f");
    // With /N 1 this maps x to 0 + x * (1 - 0) = x. Though it changes no value, it is a function
    // object, so /TR with four of them counts as four functions where /Identity counts as none.
    pdf.Object(7, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
    // The group is empty because the receiver only notes that a mask was set and never paints it.
    pdf.Stream(8, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Group << /S /Transparency >>", "");
    // PaintType 2 makes this tile uncoloured: it takes its colour from the components before its
    // name, as in "0.5 /UTile scn", whereas object 6 brings its own.
    pdf.Stream(9, "/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1",
               "0 0 1 1 re f");
    pdf.XRefTable("/Size 10 /Root 1 0 R");
    return pdf.Text();
}

// Both lists are compared whole and in order, so an additional call or report fails a case just as
// a missing one does.
struct TCase {
    const char* what;
    std::string content;
    TCalls calls;
    TErrors errors;
};

// Each test opens the document anew, while the cases within a test share it and get an interpreter
// each.
class AdapterOperatorSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        document = OpenBytes(ResourceFile());
        ASSERT_NE(document, nullptr);
    }
    PDF::CResources Resources() const { return PDF::CResources(document->GetFile()->GetObject(4, 0)); }
    // Reports go to a recorder of this run alone, so those of one case can't show up in the next;
    // with errors null they are dropped.
    TCalls Run(const std::string& content, TErrors* errors = nullptr, const CGraphicsState* initial = nullptr,
               bool colored = true, std::vector<CGraphicsState::TParam>* masks = nullptr) {
        CErrorRecorder recorder;
        TCalls calls = Interpret(document.Get(), content, Resources(), &recorder, initial, colored, masks);
        if (errors != nullptr) *errors = recorder.m_errors;
        return calls;
    }
    // Expectations rather than assertions, so one failing case doesn't hide those after it.
    void Check(const std::vector<TCase>& cases) {
        for (const TCase& c : cases) {
            TErrors errors;
            EXPECT_EQ(Run(c.content, &errors), c.calls) << c.what;
            EXPECT_EQ(errors, c.errors) << c.what;
        }
    }

    ZAZ::CObjectPtr<CDocument> document;
};

// What "0 0 1 1 re" records: a move and three lines, with the fourth side given by the close flag
// on the last vertex, not by a fifth vertex.
const std::string kSquare = "0:0,0 1:1,0 1:1,1 1:0,1h";

TEST_F(AdapterOperatorSwitch, Dispatch) {
    // The stroke of the initial state: gray 0, width 1, butt caps, miter joins with limit 10 and
    // no dash.
    const std::string stroke = " fill - stroke 0(0) w1 J0 j0 M10 d[]0";
    // Operands left over are reported when the next operator comes but don't stop it, so q still
    // saves. A line on an empty path gets a move to 0,0 put before it. In the curves, v repeats
    // the current point as its first control point, so "1 1 2 2 v" from 0,0 gives 0,0 1,1 2,2, and
    // y doubles its end point. A cm with the identity matrix isn't passed on to the receiver.
    const std::vector<TCase> cases = {
        {"operands left below q",
         "1 2 q 3 4 m 5 6 l S Q",
         {"q", "path 0:3,4 1:5,6" + stroke, "Q", "End 0"},
         {"0x80410503"}},
        {"l on an empty path", "10 20 l S", {"path 0:0,0 1:10,20" + stroke, "End 0"}, {"0x80410514"}},
        {"h on an empty path", "h S", {"path " + stroke, "End 0"}, {}},
        {"s closes", "0 0 m 1 0 l s", {"path 0:0,0 1:1,0h" + stroke, "End 0"}, {}},
        {"curves from the current point",
         "0 0 m 1 1 2 2 v 3 3 4 4 y 5 5 6 6 7 7 c n",
         {"path 0:0,0 3:0,0 3:1,1 3:2,2 3:3,3 3:4,4 3:4,4 3:5,5 3:6,6 3:7,7 fill - stroke -", "End 0"},
         {}},
        {"clip rides on the next paint",
         "0 0 1 1 re W* n 0 0 1 1 re f",
         {"path " + kSquare + " fill - stroke - clip*", "path " + kSquare + " fill 0(0) stroke -", "End 0"},
         {}},
        {"missing graphics state",
         "/Missing gs 2 w h S",
         {"path  fill - stroke 0(0) w2 J0 j0 M10 d[]0", "End 0"},
         {}},
        {"BG2 wins over BG, either order", "/BGBoth gs /BGRev gs", {"End 0"}, {}},
        {"black generation and undercolor removal",
         "/BGOnly gs",
         {"End 0"},
         {"0x80300050 black generation", "0x80300050 undercolor removal"}},
        {"half tone", "/Ht gs /Tr gs", {"End 0"}, {"0x80300050 half tone"}},
        {"cm", "2 0 0 2 5 5 cm 1 0 0 1 0 0 cm", {"cm [2 0 0 2 5 5]", "End 0"}, {}},
        {"dash",
         "[3 1] 2 d 0 0 m 1 0 l S",
         {"path 0:0,0 1:1,0 fill - stroke 0(0) w1 J0 j0 M10 d[3 1]2", "End 0"},
         {}},
        {"dash phase alone", "5 d h S", {"path  fill - stroke 0(0) w1 J0 j0 M10 d[]5", "End 0"}, {}},
        {"BX, EX", "BX /Foo 1 2 I EX", {"End 0"}, {}},
    };
    Check(cases);
}

// Values other readers take in their stride are reported and passed over.
TEST_F(AdapterOperatorSwitch, GoesOnAfterBadValues) {
    // Out of range, 150 i becomes 100, while a negative width, miter limit or flatness becomes 0;
    // 3 J and 7 j leave 0. The report carries the value as it was given. An entry that fails
    // doesn't take its neighbours with it: NoFont still sets the line width to 4. In the case of
    // the missing fill pattern, the second report is for the 0.5 left on the stack.
    const std::vector<TCase> cases = {
        {"out of range",
         "3 J 7 j 150 i -1 w -2 M 0 0 m 1 0 l S",
         {"path 0:0,0 1:1,0 fill - stroke 0(0) w0 J0 j0 M0 d[]0 i100", "End 0"},
         {"0x8041050a 3", "0x8041050a 7", "0x8041050a 150", "0x8041050a -1", "0x8041050a -2"}},
        {"negative flatness", "-3 i h f", {"path  fill 0(0) stroke - i0", "End 0"}, {"0x8041050a -3"}},
        {"missing colour space keeps the current one",
         "1 0 0 rg /Missing cs h f",
         {"path  fill 1(1,0,0) stroke -", "End 0"},
         {"0x8041050c Missing"}},
        {"missing fill pattern is none",
         "/Pattern cs 0.5 /Missing scn h f",
         {"path  fill 9() stroke -", "End 0"},
         {"0x8041050e Missing", "0x80410503"}},
        {"missing stroke pattern, unreported",
         "/Pattern CS /Missing SCN h S",
         {"path  fill - stroke 9() w1 J0 j0 M10 d[]0", "End 0"},
         {}},
        {"graphics-state font unknown",
         "/NoFont gs h S",
         {"path  fill - stroke 0(0) w4 J0 j0 M10 d[]0", "End 0"},
         {"0x8041050b NoFont"}},
        {"operands of the wrong kind",
         "(x) cs (y) CS 1 2 d (z) ri 5 gs h f",
         {"path  fill 0(0) stroke -", "End 0"},
         {"0x80410507", "0x80410507", "0x80410508", "0x80410507", "0x80410507"}},
        {"I outside and inside BX EX",
         "1 I BX 2 I 3 rl EX ID EI h f",
         {"path  fill 0(0) stroke -", "End 0"},
         {"0x80410502", "0x80410502", "0x80410502"}},
        {"Q without q", "Q h f", {"path  fill 0(0) stroke -", "End 0"}, {"0x80410321"}},
    };
    Check(cases);
}

// Too few operands end the pass: no End, nothing made up after it.
TEST_F(AdapterOperatorSwitch, EndsThePass) {
    // The code 0x80410503 stands for too few operands here and for operands left over in other
    // cases, so the missing "End 0" is what tells that the pass stopped. Calls made before the
    // failing operator stay, and a q that is open then gets no matching Q.
    const std::vector<TCase> cases = {
        {"m without operands",
         "0 0 1 1 re f m 0 0 1 1 re f",
         {"path " + kSquare + " fill 0(0) stroke -"},
         {"0x80410503"}},
        {"rg with two", "1 0 rg", {}, {"0x80410503"}},
        {"cm with five", "q 1 0 0 1 0 cm", {"q"}, {"0x80410503"}},
        {"sc with too few", "/DeviceRGB cs 1 sc", {}, {"0x80410503"}},
    };
    Check(cases);
}

TEST_F(AdapterOperatorSwitch, Colours) {
    struct Case {
        std::string content;
        std::string fill;
    };
    // Selecting a space sets its initial colour: 0,0,0,1 for DeviceCMYK, and 0 for DeviceGray even
    // after a red fill. An Indexed colour is passed as its index, not looked up, hence "7(1)". A
    // pattern space over DeviceGray starts with the gray's 0 as its component.
    const std::vector<Case> cases = {
        {"0.5 g", "0(0.5)"},
        {"0 1 0 0 k", "2(0,1,0,0)"},
        {"/DeviceRGB cs 0.1 0.2 0.3 sc", "1(0.1,0.2,0.3)"},
        {"/DeviceRGB cs", "1(0,0,0)"},
        {"/DeviceCMYK cs", "2(0,0,0,1)"},
        {"1 0 0 rg /DeviceGray cs", "0(0)"},
        {"/CS0 cs 1 sc", "7(1)"},
        {"/Pattern cs /Tile scn", "9()P"},
        {"/Pattern cs 7 /Tile scn", "9()P"},
        {"/UPat cs 0.5 /UTile scn", "9(0.5)P"},
        {"/UPat cs", "9(0)"},
    };
    for (const Case& c : cases) {
        TErrors errors;
        // h f paints even though the path is empty. The stroke is set to red only after the fill
        // is painted, to show that each keeps a colour of its own.
        const TCalls calls = Run(c.content + " h f 1 0 0 RG h S", &errors);
        // Two paintings and the End line; an assertion, because the lines below index into calls.
        ASSERT_EQ(calls.size(), 3u) << c.content;
        EXPECT_EQ(calls[0], "path  fill " + c.fill + " stroke -") << c.content;
        EXPECT_EQ(calls[1], "path  fill - stroke 1(1,0,0) w1 J0 j0 M10 d[]0") << c.content;
        // The 7 below a coloured pattern's name stays on the stack.
        EXPECT_EQ(errors, c.content.find(" 7 ") != std::string::npos ? TErrors{"0x80410503"} : TErrors{})
            << c.content;
    }
}

TEST_F(AdapterOperatorSwitch, GraphicsStateDictionaries) {
    // The fill takes /ca 0.25 and the stroke /CA 0.5. With no /op in the dictionary, /OP true
    // holds for both.
    EXPECT_EQ(Run("/G1 gs h B"),
              (TCalls{"path  fill 0(0) a0.25 op stroke 0(0) a0.5 op w3 J1 j0 M10 d[2 1]0.5", "End 0"}));
    // Here /op false is given, so /OP reaches the stroke alone.
    EXPECT_EQ(Run("/Op gs h B"), (TCalls{"path  fill 0(0) stroke 0(0) op w1 J0 j0 M10 d[]0", "End 0"}));
    EXPECT_EQ(Run("/Mask gs /NoMask gs"), (TCalls{"SMask", "SMask none", "End 0"}));

    // Transfer functions and a soft mask's matrix, read off the state.
    CErrorRecorder errors;
    // The parsers below are built directly, not through Run(), since their state is read after the
    // pass; this guard catches the reports of all of them until the end of the test.
    ZAZ::CErrorContextPlugGuard plugged(document->GetErrorContextPlug().Get(), &errors);
    struct Case {
        const char* content;
        int functions;
        std::string softMaskMatrix;
    };
    // A cm after the mask is set is joined to its matrix, one before it is not. With "2 0 0 2 0 0
    // cm 1 0 0 1 5 0 cm" the shift of 5 is scaled by the first matrix, 5 * 2 = 10, giving [2 0 0 2
    // 10 0].
    const std::vector<Case> cases = {
        {"/Tr gs", 4, "[1 0 0 1 0 0]"},
        {"/Tr gs /TrId gs", 0, "[1 0 0 1 0 0]"},
        {"/Mask gs 2 0 0 2 0 0 cm 1 0 0 1 5 0 cm", 0, "[2 0 0 2 10 0]"},
        {"2 0 0 2 0 0 cm /Mask gs", 0, "[1 0 0 1 0 0]"},
    };
    for (const Case& c : cases) {
        CCallRecorder recorder;
        CContentStreamParser run(document.Get(), PDF::Testing::Memory(c.content).Get(), Resources(), nullptr,
                                 true, ZAZ::CTransformMatrix());
        ASSERT_TRUE(run.ParseContent(&recorder, 0));
        const CColorParams& params = run.GetStack().m_colorParams;
        int functions = 0;
        // Adds 1 for each function that is set, as the comparison converts to 0 or 1.
        for (const PDF::CObjectPtr& function : params.m_pTransferFunctions) functions += function != nullptr;
        EXPECT_EQ(functions, c.functions) << c.content;
        EXPECT_EQ(Describe(params.m_softMaskMatrix), c.softMaskMatrix) << c.content;
    }

    // A form's content starts from the state the form was painted in, its
    // matrix joined to the soft mask's: parsing starts with a reset, which
    // keeps the join.
    CCallRecorder recorder;
    CContentStreamParser page(document.Get(), PDF::Testing::Memory("/Mask gs").Get(), Resources(), nullptr,
                              true, ZAZ::CTransformMatrix());
    ASSERT_TRUE(page.ParseContent(&recorder, 0));
    // A copy of the state at the end of the page's content, with the mask set and its matrix still
    // the identity.
    const CGraphicsState painted = page.GetStack();
    // The last argument is the form's matrix; joined to the identity it comes out unchanged, as [2
    // 0 0 2 10 0].
    CContentStreamParser form(document.Get(), PDF::Testing::Memory("h f").Get(), Resources(), &painted, true,
                              ZAZ::CTransformMatrix(2, 0, 0, 2, 10, 0));
    ASSERT_TRUE(form.ParseContent(&recorder, 0));
    // The reset takes the current state from the initial one, so the joined matrix has to be in
    // both; in the current state alone it would be lost when parsing starts.
    EXPECT_EQ(Describe(form.GetStack().GetInitial().m_colorParams.m_softMaskMatrix), "[2 0 0 2 10 0]");
    EXPECT_EQ(Describe(form.GetStack().m_colorParams.m_softMaskMatrix), "[2 0 0 2 10 0]");
    EXPECT_TRUE(errors.m_errors.empty());
}

// Each painting marks what it passes and the state has not set: fill paint
// 0x1E0, stroke paint 0x1E00, stroke shape 0x7E000, flatness and the colour
// parameters 0xF0000007 always, smoothness 0x8 for a shading pattern.
TEST_F(AdapterOperatorSwitch, UsedButNotSet) {
    struct Case {
        std::string content;
        bool colored;
        std::string paint;
        CGraphicsState::TParam mask;
    };
    // The masks add up from the groups above: a stroke gives 0xF0000007 + 0x1E00 + 0x7E000 =
    // 0xF007FE07. Setting a value takes its bits out, so after g the fill paint leaves 0x180 of
    // 0x1E0, and the long stroke case leaves just 0x40000 of its shape. With colored false the rg
    // has no effect, both paints read as gray 0 and neither marks its paint bits.
    const std::vector<Case> cases = {
        {"0 0 1 1 re f", true, "path " + kSquare + " fill - stroke -", 0xF00001E7},
        {"0 0 1 1 re S", true, "path " + kSquare + " fill - stroke -", 0xF007FE07},
        {"0 0 1 1 re W n", true, "path " + kSquare + " fill - stroke - clip", 0xF0000007},
        {"0.5 g h f", true, "path  fill 0(0.5) stroke -", 0xF0000187},
        {"1 0 0 RG 2 w [1] 0 d 1 J 1 j 3 M /G1 gs h S", true,
         "path  fill - stroke 1(1,0,0) a0.5 op w3 J1 j1 M3 d[2 1]0.5", 0xF0040007},
        {"/Pattern cs /Sh scn h f", true, "path  fill 9()P stroke -", 0xF000018F},
        {"/Sm gs /Pattern cs /Sh scn h f", true, "path  fill 9()P stroke - sm0.02", 0xF0000187},
        {"1 0 0 rg h B*", false, "path  fill 0(0)* stroke 0(0) w1 J0 j0 M10 d[]0", 0xF007E007},
    };
    for (const Case& c : cases) {
        // A state with nothing set. A null initial would mean that every parameter is set, and the
        // masks would then have nothing to show.
        const CGraphicsState unset;
        std::vector<CGraphicsState::TParam> masks;
        const TCalls calls = Run(c.content, nullptr, &unset, c.colored, &masks);
        ASSERT_EQ(calls.size(), 2u) << c.content;
        // Unset paints read as the empty state's: no colour space.
        EXPECT_EQ(calls[0], c.paint) << c.content;
        // One painting in each content, so one mask.
        ASSERT_EQ(masks.size(), 1u) << c.content;
        EXPECT_EQ(masks[0], c.mask) << c.content;
    }
}

TEST_F(AdapterOperatorSwitch, SaveCap) {
    // Six more than the cap, so that six saves are refused.
    const int deep = static_cast<int>(CGraphicsStateStack::kMaxDepth) + 6;
    std::string content;
    for (int i = 0; i < deep; ++i) content += "q ";
    content += "h f ";
    // One Q more than there were q's, so the last finds nothing to restore.
    for (int i = 0; i <= deep; ++i) content += "Q ";
    TErrors errors;
    const TCalls calls = Run(content, &errors);
    // Only saves within the cap reach the receiver, and as many restores, so its own stack stays
    // balanced.
    TCalls expected(CGraphicsStateStack::kMaxDepth, "q");
    expected.push_back("path  fill 0(0) stroke -");
    expected.insert(expected.end(), CGraphicsStateStack::kMaxDepth, "Q");
    expected.push_back("End 0");
    EXPECT_EQ(calls, expected);
    // Each refused save is reported. The six Q's that belong to them pass without a call or a
    // report, and only the one Q too many gives 0x80410321.
    TErrors expectedErrors(6, "0x80410511");
    expectedErrors.push_back("0x80410321");
    EXPECT_EQ(errors, expectedErrors);
}

}  // namespace
}  // namespace PDFDOC
