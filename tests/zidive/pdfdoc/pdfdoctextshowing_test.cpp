// The text operators of the adapter's content interpreter through a
// receiver that writes each call down: where each string is shown and how
// far the text matrix moves past it, in simple and composite fonts,
// horizontal and vertical, with spacings, scaling and TJ numbers; the font
// Tf finds; text blocks around saves; hidden text and paths; the values
// reported and passed over; and what showing text marks used.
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

// Fonts of a page's resources (object 4): F1 a simple font whose codes 32,
// 33 and 34 are 250, 500 and 1000 units wide; F0 and FV two-byte fonts
// (Identity-H and -V) whose CIDs 1, 32 and 0x2020 are 500, 250 and 300 wide,
// 1000 otherwise; Form the simple font again, in the form defaults only;
// and the properties oc of a hidden optional-content group.
std::string FontFile() {
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1,
               "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /DR << /Font << /Form 5 0 R >> >> >>"
               " /OCProperties << /OCGs [9 0 R] /D << /OFF [9 0 R] >> >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources 4 0 R >>");
    pdf.Object(4, "<< /Font << /F1 5 0 R /F0 6 0 R /FV 8 0 R >> /Properties << /oc 9 0 R >> >>");
    pdf.Object(5,
               "<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 32 /LastChar 34 /Widths [250 500 "
               "1000] >>");
    pdf.Object(
        6, "<< /Type /Font /Subtype /Type0 /BaseFont /CID /Encoding /Identity-H /DescendantFonts [7 0 R] >>");
    pdf.Object(7,
               "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /CID /CIDSystemInfo << /Registry (Adobe)"
               " /Ordering (Identity) /Supplement 0 >> /DW 1000 /W [1 [500] 32 [250] 8224 [300]] >>");
    pdf.Object(
        8, "<< /Type /Font /Subtype /Type0 /BaseFont /CID /Encoding /Identity-V /DescendantFonts [7 0 R] >>");
    pdf.Object(9, "<< /Type /OCG /Name (hidden) >>");
    pdf.XRefTable("/Size 10 /Root 1 0 R");
    return pdf.Text();
}

class AdapterTextShowing : public ::testing::Test {
protected:
    void SetUp() override {
        document = OpenBytes(FontFile());
        ASSERT_NE(document, nullptr);
    }
    PDF::CResources Resources() const { return PDF::CResources(document->GetFile()->GetObject(4, 0)); }
    // The text matrices the strings are shown at, each as "e,f" or the
    // whole matrix where it is no translation.
    std::vector<std::string> Origins(const std::string& content, TErrors* errors = nullptr) {
        CErrorRecorder recorder;
        std::vector<std::string> origins;
        for (const std::string& call : Interpret(document.Get(), content, Resources(), &recorder)) {
            if (call.rfind("text [", 0) != 0) continue;
            const std::string matrix = call.substr(6, call.find(']') - 6);
            const std::string prefix = "1 0 0 1 ";
            std::string origin = matrix.rfind(prefix, 0) == 0 ? matrix.substr(prefix.size()) : matrix;
            if (matrix.rfind(prefix, 0) == 0) origin.replace(origin.find(' '), 1, ",");
            origins.push_back(origin);
        }
        if (errors != nullptr) *errors = recorder.m_errors;
        return origins;
    }

    ZAZ::CObjectPtr<CDocument> document;
};

TEST_F(AdapterTextShowing, Advances) {
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> origins;
        TErrors errors;
    };
    const std::vector<Case> cases = {
        {"widths", "/F1 10 Tf <21> Tj <22> Tj <2120> Tj", {"0,0", "5,0", "15,0"}, {}},
        {"spacings, word spacing on code 32", "/F1 10 Tf 1 Tc 3 Tw <2020> Tj <21> Tj", {"0,0", "13,0"}, {}},
        {"half scaling", "/F1 10 Tf 50 Tz <21> Tj [<21> -1000] TJ <21> Tj", {"0,0", "2.5,0", "10,0"}, {}},
        {"TJ number of 1000 moves back by the size", "/F1 10 Tf [1000] TJ <21> Tj", {"0,0", "-10,0"}, {}},
        {"size 0 paints and moves nothing", "/F1 0 Tf <21> Tj /F1 10 Tf <21> Tj", {"0,0"}, {}},
        {"no font", "<21> Tj", {}, {}},
        {"empty TJ", "/F1 10 Tf [] TJ <21> Tj", {"0,0"}, {}},
        {"quote moves down by the leading", "/F1 10 Tf 12 TL 2 1 <21> \" <21> Tj", {"0,-12", "6,-12"}, {}},
        {"quote without string", "/F1 10 Tf 5 6 7 \" <21> Tj <21> Tj", {"0,0", "5,0"}, {"0x80410506"}},
        {"Td, TD, T* and '", "10 20 Td 5 5 TD T* /F1 10 Tf <21> '", {"15,35"}, {}},
        {"scaled matrix", "/F1 10 Tf 2 0 0 2 1 1 Tm <21> Tj", {"2 0 0 2 1 1"}, {}},
        {"singular matrix", "/F1 10 Tf 0 0 0 0 5 5 Tm <21> Tj <21> Tj", {"0 0 0 0 5 5", "0 0 0 0 5 5"}, {}},
        {"two-byte codes, no word spacing inside one",
         "/F0 10 Tf 1 Tc 3 Tw <0020> Tj <2020> Tj <0001> Tj",
         {"0,0", "3.5,0", "7.5,0"},
         {}},
        {"a lone last byte is CID 0 with Tc",
         "/F0 10 Tf 1 Tc 3 Tw <000120> Tj <0001> Tj",
         {"0,0", "17,0"},
         {}},
        {"vertical", "/FV 10 Tf 1 Tc <0001> Tj [<0001> -500] TJ <0001> Tj", {"0,0", "0,-9", "0,-13"}, {}},
        {"form defaults' font", "/Form 10 Tf <21> Tj <21> Tj", {"0,0", "5,0"}, {}},
        {"standard font for a name found nowhere", "/Nope 10 Tf <21> Tj <21> Tj", {"0,0", "2.78,0"}, {}},
        {"wrong kinds",
         "5 10 Tf /F1 10 Tf 5 Tj (x) TJ <21> Tj",
         {"0,0"},
         {"0x80410507", "0x80410506", "0x80410508"}},
    };
    for (const Case& c : cases) {
        TErrors errors;
        EXPECT_EQ(Origins("BT " + c.content + " ET", &errors), c.origins) << c.what;
        EXPECT_EQ(errors, c.errors) << c.what;
    }
}

TEST_F(AdapterTextShowing, TextBlocksAndModes) {
    const std::string at0 = "text [1 0 0 1 0 0] size10 n1 fill 0(0) stroke -";
    struct Case {
        const char* what;
        std::string content;
        TCalls calls;
        TErrors errors;
    };
    const std::vector<Case> cases = {
        {"a save ends the block, the next string opens one where the text was",
         "BT /F1 10 Tf <21> Tj q <21> Tj Q ET",
         {"BT", at0 + " (!)", "ET", "q", "BT", "text [1 0 0 1 5 0] size10 n1 fill 0(0) stroke - (!)", "ET",
          "Q", "End 0"},
         {}},
        {"a path painted inside text",
         "BT /F1 10 Tf 0 0 m 1 1 l S <21> Tj ET",
         {"BT", "ET", "path 0:0,0 1:1,1 fill - stroke 0(0) w1 J0 j0 M10 d[]0", "BT", at0 + " (!)", "ET",
          "End 0"},
         {}},
        {"positioning opens a block", "/F1 10 Tf 5 5 Td ET", {"BT", "ET", "End 0"}, {}},
        {"BT inside text resets the matrices only",
         "BT /F1 10 Tf 5 5 Td BT <21> Tj ET",
         {"BT", at0 + " (!)", "ET", "End 0"},
         {}},
        {"mode out of range keeps the mode",
         "BT /F1 10 Tf 1 Tr 8 Tr <21> Tj ET",
         {"BT", "text [1 0 0 1 0 0] size10 n1 fill - stroke 0(0) (!)", "ET", "End 0"},
         {"0x8041050a 8"}},
        {"fill, stroke and clip",
         "BT /F1 10 Tf 6 Tr [<21> 5 <21>] TJ ET",
         {"BT", "text [1 0 0 1 0 0] size10 n3 fill 0(0) stroke 0(0) clip (!)", "ET", "End 0"},
         {}},
        {"left open", "BT /F1 10 Tf <21> Tj", {"BT", at0 + " (!)", "ET", "End 0"}, {"0x80410513"}},
    };
    for (const Case& c : cases) {
        CErrorRecorder errors;
        EXPECT_EQ(Interpret(document.Get(), c.content, Resources(), &errors), c.calls) << c.what;
        EXPECT_EQ(errors.m_errors, c.errors) << c.what;
    }
}

// Marked content as the frame keeps it, for the hidden cases.
class CMarkedContentInterpreter : public CContentStreamParser {
public:
    using CContentStreamParser::CContentStreamParser;

    int OnOperator(PDF::CScanner::TToken token) override {
        if (token == PDF::CScanner::OperatorToken("BDC") && m_nOperands >= 2) {
            BeginMarkedContent(m_pOperands[m_nOperands - 2].Name(), &m_pOperands[m_nOperands - 1], 1);
            return 2;
        }
        if (token == PDF::CScanner::OperatorToken("EMC")) {
            EndMarkedContent();
            return 0;
        }
        return CContentStreamParser::OnOperator(token);
    }
};

// Hidden text is not painted and does not move the text matrix; a hidden
// path paints nothing but still clips.
TEST_F(AdapterTextShowing, HiddenContent) {
    struct Case {
        std::string content;
        TCalls calls;
    };
    const std::vector<Case> cases = {
        {"BT /F1 10 Tf /OC /oc BDC <22> Tj EMC <21> Tj ET",
         {"BT", "text [1 0 0 1 0 0] size10 n1 fill 0(0) stroke - (!)", "ET", "End 0"}},
        {"/OC /oc BDC 0 0 1 1 re W B 0 0 1 1 re f EMC",
         {"path 0:0,0 1:1,0 1:1,1 1:0,1h fill - stroke - clip",
          "path 0:0,0 1:1,0 1:1,1 1:0,1h fill - stroke -", "End 0"}},
    };
    for (const Case& c : cases) {
        CErrorRecorder errors;
        ZAZ::CErrorContextPlugGuard plugged(document->GetErrorContextPlug().Get(), &errors);
        CMarkedContentInterpreter parser(document.Get(), PDF::Testing::Memory(c.content).Get(), Resources(),
                                         nullptr, true, ZAZ::CTransformMatrix());
        CCallRecorder recorder;
        ASSERT_TRUE(parser.ParseContent(&recorder, CContentStreamParser::eDefaultTextState)) << c.content;
        EXPECT_EQ(recorder.m_calls, c.calls) << c.content;
        EXPECT_TRUE(errors.m_errors.empty()) << c.content;
    }
}

// Showing text marks the text state and the paints of its mode; against a
// default state (option 2) nothing else, against the current state every
// parameter the content has not set.
TEST_F(AdapterTextShowing, UsedButNotSet) {
    struct Case {
        std::string content;
        CContentStreamParser::TOption option;
        CGraphicsState::TParam mask;
    };
    const std::vector<Case> cases = {
        {"BT /F1 10 Tf <21> Tj ET", CContentStreamParser::eDefaultTextState, 0xFE3801E7},
        {"BT /F1 10 Tf 1 Tr 0 Tc 0 Tw 100 Tz 0 Ts <21> Tj ET", CContentStreamParser::eDefaultTextState,
         0xF807FE07},
        {"BT /F1 10 Tf <21> Tj ET", 0, 0xFE7FFFFF},
        {"BT /F1 0 Tf <21> Tj ET", 0, 0x8000000},
        {"BT <21> Tj ET", 0, 0x9800000},
    };
    for (const Case& c : cases) {
        CErrorRecorder errors;
        ZAZ::CErrorContextPlugGuard plugged(document->GetErrorContextPlug().Get(), &errors);
        const CGraphicsState unset;
        CContentStreamParser parser(document.Get(), PDF::Testing::Memory(c.content).Get(), Resources(),
                                    &unset, true, ZAZ::CTransformMatrix());
        CCallRecorder recorder;
        ASSERT_TRUE(parser.ParseContent(&recorder, c.option)) << c.content;
        EXPECT_EQ(parser.GetStack().GetUsedButNotSet(), c.mask) << c.content;
    }
}

}  // namespace
}  // namespace PDFDOC
