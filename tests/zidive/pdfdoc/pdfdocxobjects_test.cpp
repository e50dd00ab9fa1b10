// The adapter interpreter's XObjects, shadings, inline images, marked and
// optional content and glyph metrics through a receiver that writes each
// call down: what reaches it, what is reported and skipped, what ends the
// pass, and which optional-content block is the current one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfbuilder.h"
#include "pdfdoc_support.h"
#include "pdfdocoperators_support.h"
#include "pdffile_double.h"
#include "zidive/file/pdffile.h"
#include "zidive/image/pdfimage.h"

namespace PDFDOC {
namespace {

using namespace Testing;
using TCalls = std::vector<std::string>;
using TErrors = std::vector<std::string>;

// A count of zero gives an empty string. The tests use it to reach nesting depths and data lengths
// that would be unreadable if written out.
std::string Repeat(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

// A page whose resources (object 4) hold forms, a group, images, a form
// hidden by optional content, a form that paints itself, a shading and the
// optional-content groups oc (off) and on.
std::string XObjectFile() {
    // The object numbers are written by hand, and the dictionaries refer to one another by them,
    // so renumbering one object means changing each "n 0 R" that names it. Object 4 is also
    // fetched by its number in the fixture, and /Size is one more than the highest number, 15.
    PDF::Testing::CPdfBuilder pdf;
    // Both groups are listed under /OCGs but only object 5 under /OFF, so content tied to object 6
    // stays visible.
    pdf.Object(1,
               "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [5 0 R] >> >> "
               ">>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources 4 0 R >>");
    // The name Nope is absent from each of these dictionaries, which the cases for missing
    // resources depend on. CS0 has two palette entries, so 1 is its highest valid sample.
    pdf.Object(4,
               "<< /XObject << /Fm 7 0 R /Grp 8 0 R /Img 9 0 R /Mask 10 0 R /Off 11 0 R /Self 12 0 R"
               " /PS 13 0 R >> /Shading << /Sh 14 0 R >> /Properties << /oc 5 0 R /on 6 0 R >>"
               " /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <000000FFFFFF>] >> >>");
    pdf.Object(5, "<< /Type /OCG /Name (hidden) >>");
    pdf.Object(6, "<< /Type /OCG /Name (shown) >>");
    pdf.Stream(7, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "0 0 1 1 re f");
    pdf.Stream(8, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Group << /S /Transparency >>",
               "0 0 1 1 re f");
    // Two pixels of one 8-bit component need two bytes, which is exactly the data "AB".
    pdf.Stream(
        9, "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
        "AB");
    // Eight pixels of one bit fill a single byte, so the recorder shows this mask with a length of
    // 1.
    pdf.Stream(10, "/Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true", "\xF0");
    pdf.Stream(11, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /OC 5 0 R", "0 0 1 1 re f");
    // The form names object 4 as its own resources so that /Self resolves to the form itself when
    // its content is interpreted. Without that entry the inner Do would fail as a missing name and
    // never reach the lock.
    pdf.Stream(12, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources 4 0 R", "/Self Do 0 0 1 1 re f");
    pdf.Stream(13, "/Type /XObject /Subtype /PS", "");
    pdf.Object(14, "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function 15 0 R >>");
    pdf.Object(15, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
    pdf.XRefTable("/Size 16 /Root 1 0 R");
    return pdf.Text();
}

// Records images with the bytes of their samples; with m_bNested, a form
// is interpreted at once with its own resources, as a renderer does.
class CXObjectRecorder : public CCallRecorder {
public:
    // Not owned. It must be set before a run with m_bNested, because PaintForm hands it to the
    // nested parser.
    CDocument* m_pDocument = nullptr;
    bool m_bNested = false;

    // Replaces the base recorder's version so that a call carries the decoded samples: /Img gives
    // "image 2:AB", and the same data inline gives "inline 2:AB".
    void PaintImage(PDF::CResources&, PDF::CImage& image, bool, const CColorParams&, double,
                    bool inlineImage) override {
        m_calls.push_back(std::string(inlineImage ? "inline " : "image ") + Samples(image));
    }
    // Also notes the paint, since a stencil has no colour of its own and takes the fill colour
    // current at the operator.
    void PaintImageMask(PDF::CResources&, PDF::CImage& image, const CPaint& fill, const CColorParams&, double,
                        bool inlineImage) override {
        m_calls.push_back(std::string(inlineImage ? "inline mask " : "imagemask ") + Samples(image) + " " +
                          Describe(fill));
    }
    void PaintForm(PDF::CResources& resources, const PDF::CObjectPtr& form, const CGraphicsState&) override {
        m_calls.push_back("form");
        // Without nesting a form leaves one word and its content is not read, so any path in the
        // expected calls comes from the page's own content.
        if (!m_bNested) return;
        // The nested parser reports to this same receiver, so the form's calls land between those
        // of the outer content, and its own "End 0" appears before the outer one.
        const PDF::CResources own(form->GetEntry("Resources"));
        CContentStreamParser parser(m_pDocument, form->GetDecodedStream().Get(), own, nullptr, true,
                                    ZAZ::CTransformMatrix());
        parser.ParseContent(this, 0);
    }

private:
    // Gives the byte count, followed by the bytes themselves if there are one to four of them:
    // "AB" becomes "2:AB", while 16 bytes become "16". A null stream gives "0".
    static std::string Samples(PDF::CImage& image) {
        ZAZ::IBasicStream<unsigned char>* samples = image.GetSamples();
        std::string bytes;
        unsigned char buffer[256];
        // The null test sits in the loop condition, so a missing stream skips the loop. Reading in
        // pieces of 256 bytes goes on until Read returns 0, so the count covers samples longer
        // than the buffer.
        for (unsigned long got; samples != nullptr && (got = samples->Read(buffer, sizeof buffer)) > 0;)
            bytes.append(reinterpret_cast<const char*>(buffer), got);
        std::string text = std::to_string(bytes.size());
        if (!bytes.empty() && bytes.size() <= 4) text += ":" + bytes;
        return text;
    }
};

// One content stream with the calls and the error texts it must produce, both in order. The text
// in what is printed when the case fails.
struct TCase {
    const char* what;
    std::string content;
    TCalls calls;
    TErrors errors;
};

class AdapterXObjects : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the bodies use the document
    // without checking it.
    void SetUp() override {
        document = OpenBytes(XObjectFile());
        ASSERT_NE(document, nullptr);
    }
    PDF::CResources Resources() const { return PDF::CResources(document->GetFile()->GetObject(4, 0)); }
    // Interprets content with the resources of object 4 and returns the recorded calls. The errors
    // argument is overwritten, not appended to.
    TCalls Run(const std::string& content, TErrors& errors, bool colored = true, bool nested = false) {
        CErrorRecorder recorder;
        // Declared after the recorder so that it is destroyed first and the document's plug does
        // not outlast the object it points to.
        ZAZ::CErrorContextPlugGuard plugged(document->GetErrorContextPlug().Get(), &recorder);
        CContentStreamParser parser(document.Get(), PDF::Testing::Memory(content).Get(), Resources(), nullptr,
                                    colored, ZAZ::CTransformMatrix());
        CXObjectRecorder calls;
        calls.m_pDocument = document.Get();
        calls.m_bNested = nested;
        parser.ParseContent(&calls, CContentStreamParser::eDefaultTextState);
        errors = recorder.m_errors;
        return calls.m_calls;
    }
    void Check(const std::vector<TCase>& cases, bool colored = true) {
        for (const TCase& c : cases) {
            TErrors errors;
            // Run fills errors as a side effect, so this expectation has to stand before the one
            // that compares them.
            EXPECT_EQ(Run(c.content, errors, colored), c.calls) << c.what;
            EXPECT_EQ(errors, c.errors) << c.what;
        }
    }

    ZAZ::CObjectPtr<CDocument> document;
};

// The record of "0 0 1 1 re f" with the initial colour: each point follows its vertex type, h
// closes the path, and a dash means not painted. In the paint, "1 g" would give 0(1) and "1 0 0
// rg" gives 1(1,0,0).
const std::string kFill = "path 0:0,0 1:1,0 1:1,1 1:0,1h fill 0(0) stroke -";
// A hidden path still reaches the receiver, but with neither fill nor stroke. Hidden forms, images
// and shadings are not passed on at all.
const std::string kHidden = "path 0:0,0 1:1,0 1:1,1 1:0,1h fill - stroke -";

TEST_F(AdapterXObjects, DoAndSh) {
    // "End 0" tells whether a pass ran to its end. A missing or unsuitable XObject is reported and
    // the following operators still run, whereas d1 with four of its six operands ends the pass,
    // so its list of calls is empty. In the hidden case only the Do after EMC gets through.
    const std::vector<TCase> cases = {
        {"form", "/Fm Do", {"form", "End 0"}, {}},
        {"group", "/Grp Do", {"group", "End 0"}, {}},
        {"image", "/Img Do", {"image 2:AB", "End 0"}, {}},
        {"image mask in the fill colour", "1 0 0 rg /Mask Do", {"imagemask 1:\xF0 1(1,0,0)", "End 0"}, {}},
        {"form hidden by its OC entry", "/Off Do", {"End 0"}, {}},
        {"missing XObject skipped", "/Nope Do 0 0 1 1 re f", {kFill, "End 0"}, {"0x8041050f Nope"}},
        {"other subtype", "/PS Do", {"End 0"}, {"0x8041050f PS"}},
        {"no name", "(x) Do /Fm Do", {"form", "End 0"}, {"0x80410507"}},
        {"shading", "/Sh sh", {"shading", "End 0"}, {}},
        {"missing shading painted as none", "/Nope sh", {"shading", "End 0"}, {}},
        {"hidden", "/OC /oc BDC /Fm Do /Img Do /Sh sh EMC /Fm Do", {"form", "End 0"}, {}},
        {"glyph metrics", "1 0 d0 1 0 0 0 1 1 d1 0 0 1 1 re f", {kFill, "End 0"}, {}},
        {"d1 short of operands", "0 0 1 1 d1", {}, {"0x80410503"}},
    };
    Check(cases);
}

// Uncoloured content (an uncoloured pattern, a d1 glyph) paints stencils in
// its uncoloured paint and drops images with a log line.
TEST_F(AdapterXObjects, UncoloredContent) {
    // Dropped images are written to the log and not to the error context, so the case expects no
    // errors and the capture has to be in place before the content runs.
    PDF::Testing::CLogCapture log;
    const std::vector<TCase> cases = {
        {"images",
         "/Img Do /Mask Do BI /W 1 /H 1 /CS /G /BPC 8 ID A EI",
         {"imagemask 1:\xF0 0(0)", "End 0"},
         {}},
    };
    // The false makes the content uncoloured; apart from that the parser is set up as in the other
    // tests.
    Check(cases, false);
    // The content holds one /Img Do and one BI image, hence one line of each kind. The stencil
    // between them is painted and adds none.
    EXPECT_EQ(log.Count("Ignoring image paint operator in uncolored content stream."), 1);
    EXPECT_EQ(log.Count("Ignoring inline image in uncolored content stream."), 1);
}

// A form that paints itself is locked while it is painted: its own Do is
// reported and skipped, and the rest of its content still paints.
TEST_F(AdapterXObjects, SelfInvokingForm) {
    TErrors errors;
    // The page's Do records "form". Inside it the second Do is refused, then the form's rectangle
    // and its "End 0" follow, and last come the page's own rectangle and "End 0". Without the lock
    // the nested parsers would call each other without end.
    EXPECT_EQ(Run("/Self Do 0 0 1 1 re f", errors, true, true),
              (TCalls{"form", kFill, "End 0", kFill, "End 0"}));
    EXPECT_EQ(errors, TErrors{"0x8041080e Self"});
}

TEST_F(AdapterXObjects, InlineImages) {
    // Two gray pixels of 8 bits, so the data of each filter case has to decode to the two bytes
    // "AB".
    const std::string gray = "BI /W 2 /H 1 /CS /G /BPC 8 ";
    // This rectangle shows that the parser resumes right behind EI: if it stopped too early or too
    // late, kFill would be missing or an error would appear.
    const std::string after = " 0 0 1 1 re f";
    // 99 bytes as 198 hex digits, one byte less than the 100 that a 100 x 1 gray image needs.
    const std::string hex99 = Repeat("41", 99);
    // Unfiltered data is measured by the image's dimensions and not by a search for EI: "ab EI cd
    // EI e EI" is exactly the 16 bytes of a 16 x 1 image, and only the EI after the line break
    // ends it. The size in an 0x80410218 report is the length needed: 60000 x 60000 x 3 gives
    // 10800000000, which does not fit in 32 bits. The filter array applies its filters in order,
    // hex first and run length on the result.
    const std::vector<TCase> cases = {
        {"unfiltered", gray + "ID AB EI" + after, {"inline 2:AB", kFill, "End 0"}, {}},
        {"unfiltered holding EI",
         "BI /W 16 /H 1 /CS /G /BPC 8 ID ab EI cd EI e EI\nEI" + after,
         {"inline 16", kFill, "End 0"},
         {}},
        {"AHx", gray + "/F /AHx ID 4142> EI" + after, {"inline 2:AB", kFill, "End 0"}, {}},
        {"A85", gray + "/F /A85 ID 5sb~> EI" + after, {"inline 2:AB", kFill, "End 0"}, {}},
        {"LZW", gray + "/F /LZW ID \x80\x10\x48\x50\x10 EI" + after, {"inline 2:AB", kFill, "End 0"}, {}},
        {"Fl",
         gray + "/F /Fl ID " + std::string("\x78\x9c\x73\x74\x02\x00\x00\xc6\x00\x84", 10) + " EI" + after,
         {"inline 2:AB", kFill, "End 0"},
         {}},
        {"RL",
         gray +
             "/F /RL ID \x01"
             "AB\x80 EI" +
             after,
         {"inline 2:AB", kFill, "End 0"},
         {}},
        {"filter array", gray + "/F [/AHx /RL] ID 01414280> EI" + after, {"inline 2:AB", kFill, "End 0"}, {}},
        {"ColorSpace moved to CS, a resource name",
         "BI /W 1 /H 1 /ColorSpace /CS0 /BPC 8 ID \x01 EI" + after,
         {"inline 1:\x01", kFill, "End 0"},
         {}},
        {"stencil", "1 g BI /W 8 /H 1 /IM true ID \x0F EI", {"inline mask 1:\x0F 0(1)", "End 0"}, {}},
        {"one byte short, padded",
         "BI /W 100 /H 1 /CS /G /BPC 8 /F /AHx ID " + hex99 + "> EI" + after,
         {"inline 100", kFill, "End 0"},
         {"0x80410218 100"}},
        {"far too short, not painted",
         "BI /W 100 /H 1 /CS /G /BPC 8 /F /AHx ID 4142> EI" + after,
         {kFill, "End 0"},
         {"0x80410218 100"}},
        {"60000 x 60000 from 10 bytes",
         "BI /W 60000 /H 60000 /CS /RGB /BPC 8 ID 0123456789 EI" + after,
         {kFill, "End 0"},
         {"0x80410218 10800000000"}},
        {"hidden: read, not painted", "/OC /oc BDC " + gray + "ID AB EI EMC" + after, {kFill, "End 0"}, {}},
        {"BI without ID", "BI /W 1 /H 1" + after, {}, {"0x80410503"}},
        {"no EI", gray + "/F /AHx ID 4142>", {}, {"0x80410503"}},
        {"undecodable", gray + "/F /Nope ID AB EI" + after, {}, {"0x80410201 Nope", "0x80410503"}},
    };
    // Three outcomes need telling apart: data one byte short is reported and painted, data far too
    // short is reported and skipped while the content goes on, and a missing ID, a missing EI or
    // an unknown filter ends the pass without "End 0".
    Check(cases);
}

TEST_F(AdapterXObjects, MarkedContent) {
    const std::string paint = "0 0 1 1 re f ";
    // EMC closes the innermost sequence whatever opened it. In the first case the first EMC ends
    // /X, so the next rectangle is still hidden, and only the second EMC brings painting back.
    // With wrong operands, "1 (y) BDC" is reported twice, once for each operand, which makes five
    // errors from four operators. A surplus EMC is ignored without a report.
    const std::vector<TCase> cases = {
        {"BMC inside OC, then more of the OC sequence",
         "/OC /oc BDC /X BMC EMC " + paint + "EMC " + paint,
         {kHidden, kFill, "End 0"},
         {}},
        {"tagged BDC inside OC",
         "/OC /oc BDC /P << /MCID 0 >> BDC EMC " + paint + "EMC " + paint,
         {kHidden, kFill, "End 0"},
         {}},
        {"OC inside tagged BDC",
         "/P << /MCID 0 >> BDC /OC /oc BDC EMC " + paint + "EMC",
         {kFill, "End 0"},
         {}},
        {"off at depth 25",
         Repeat("/X BMC ", 24) + "/OC /oc BDC " + paint + Repeat("EMC ", 25) + paint,
         {kHidden, kFill, "End 0"},
         {}},
        {"shown group", "/OC /on BDC " + paint + "EMC", {kFill, "End 0"}, {}},
        {"properties without tag", "<< /A 1 >> BDC EMC " + paint, {kFill, "End 0"}, {}},
        {"points", "/P MP /P << /A 1 >> DP /P /on DP " + paint, {kFill, "End 0"}, {}},
        {"operands of the wrong kind",
         "(x) MP (x) BMC EMC /P (y) DP 1 (y) BDC EMC " + paint,
         {kFill, "End 0"},
         {"0x80410507", "0x80410507", "0x80410509", "0x80410509", "0x80410507"}},
        {"EMC without BMC", "EMC " + paint, {kFill, "End 0"}, {}},
    };
    Check(cases);
}

// Every BMC and BDC opens a sequence however deep, and the current block
// is that of the innermost open OC sequence.
TEST_F(AdapterXObjects, CurrentBlock) {
    // The /X and /P sequences raise the depth without touching the current block, so depth and
    // block have to be followed separately.
    const std::string content =
        "/OC /on BDC " + Repeat("/X BMC ", 25) + "/OC /oc BDC /P BMC EMC EMC " + Repeat("EMC ", 25) + "EMC";
    CContentStreamParser parser(document.Get(), PDF::Testing::Memory(content).Get(), Resources(), nullptr,
                                true, ZAZ::CTransformMatrix());
    CCallRecorder calls;
    // Begins a pass that GetNextOperator advances one operator at a time, which lets the parser's
    // state be read between operators. ParseContent would run straight to the end.
    parser.BeginParseContent(&calls, 0);
    // The state expected after that many further operators; the counts are relative to the step
    // before.
    struct Step {
        int operators;
        std::size_t depth;
        bool visible;
        std::size_t groups;
    };
    // The inner OC block counts two groups, its own and that of the enclosing /on, and is hidden
    // because one of them is off. Closing /P at depth 28 leaves it current, closing the OC at
    // depth 27 brings back the block with one group, and the last EMC leaves a visible block with
    // none. The steps add up to the 56 operators of the content.
    const Step steps[] = {{1, 1, true, 1},   {25, 26, true, 1}, {1, 27, false, 2}, {1, 28, false, 2},
                          {1, 27, false, 2}, {1, 26, true, 1},  {25, 1, true, 1},  {1, 0, true, 0}};
    int at = 0;
    for (const Step& step : steps) {
        for (int i = 0; i < step.operators; ++i) parser.GetNextOperator();
        // Kept only for the failure message, where it tells how many operators have run.
        at += step.operators;
        EXPECT_EQ(parser.GetMarkedContentDepth(), step.depth) << at;
        EXPECT_EQ(parser.GetCurrentOcmBlock().visible, step.visible) << at;
        EXPECT_EQ(parser.GetCurrentOcmBlock().groups.size(), step.groups) << at;
    }
}

}  // namespace
}  // namespace PDFDOC
