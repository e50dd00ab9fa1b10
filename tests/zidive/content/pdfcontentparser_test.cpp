// The content reader and parser: operands, the graphics-object state machine,
// operators and their checks, inline images, forms, and the bounds against
// hostile content.
#include "content/pdfcontentparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content_support.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"

namespace PDF {
namespace {

using Testing::CParsedPage;
using Testing::Form;
using Testing::PageFile;

// Errors have the top bit set. The two warnings have a zero top byte and carry 0x8000 in their low
// half instead: 0x80410514 as a warning is 0x00418514. Tests that filter reports by severity rely
// on these two bits.
constexpr TPDFErrorCode kInvalidOperator = 0x80410502;
constexpr TPDFErrorCode kOperandCount = 0x80410503;
constexpr TPDFErrorCode kStackOverflow = 0x80410504;
constexpr TPDFErrorCode kNotAnArray = 0x80410508;
constexpr TPDFErrorCode kOutOfRange = 0x8041050A;
constexpr TPDFErrorCode kUnknownFont = 0x8041050B;
constexpr TPDFErrorCode kBeginTextMissing = 0x80410512;
constexpr TPDFErrorCode kEndTextMissing = 0x80410513;
constexpr TPDFErrorCode kPathStartMissing = 0x80410514;
constexpr TPDFErrorCode kPathStartMissingWarning = 0x00418514;
constexpr TPDFErrorCode kNotAllowed = 0x8041051A;
constexpr TPDFErrorCode kNotAllowedWarning = 0x0041851A;
constexpr TPDFErrorCode kGsUnderflow = 0x80410321;
constexpr TPDFErrorCode kGsOverflow = 0x80410511;
constexpr TPDFErrorCode kFormContainsItself = 0x8041080E;
constexpr TPDFErrorCode kFormTooDeep = 0x80410505;
constexpr TPDFErrorCode kBudgetSpent = 0x80410510;
constexpr TPDFErrorCode kUnreadableForm = 0x80410515;
constexpr TPDFErrorCode kImageLength = 0x80410218;

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Each case compares the calls that reach the handler and the reports, both in order, so a repair
// made too early or too late fails as surely as a missing one.
TEST(ContentParser, OperatorsMeetTheStateMachine) {
    struct Case {
        std::string content;
        std::vector<std::string> calls;
        std::vector<TPDFErrorCode> reports;
    };
    // The calls show the repairs. "10 20 l" without a current point first starts a path at 0 0. In
    // the third case m and l are reported yet carried out, S closes the text object before it
    // paints, and the written ET then makes no call. "2 3 re" has too few operands and becomes a
    // rectangle of zeros, while the short sc leaves the path around it alone. A path still open
    // when the content ends is finished with n, and an open text object with ET.
    const Case cases[] = {
        {"10 20 l S", {"m 0 0", "l 10 20", "S"}, {kPathStartMissing}},
        {"h", {}, {kPathStartMissingWarning}},
        {"BT 1 2 m 3 4 l S ET",
         {"BT", "m 1 2", "l 3 4", "ET", "S"},
         {kNotAllowed, kNotAllowed, kEndTextMissing, kNotAllowedWarning}},
        {"(a) Tj", {"BT", "ET"}, {kBeginTextMissing, kEndTextMissing}},
        {"q BT Q ET", {"BT", "ET"}, {kNotAllowed}},
        {"BT q Q ET", {"BT", "ET"}, {kNotAllowedWarning, kNotAllowedWarning}},
        {"0 0 m 1 0 0 sc 5 5 l f", {"m 0 0", "l 5 5", "f"}, {kOperandCount}},
        {"2 3 re", {"re 0 0 0 0", "n"}, {kOperandCount}},
        {"0 0 m 1 1 l 1 2 3", {"m 0 0", "l 1 1", "n"}, {kOperandCount}},
        {"Q", {}, {kGsUnderflow}},
        {"/F9 12 Tf", {}, {kUnknownFont}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        CParsedPage page(PageFile(c.content, "<<>>"));
        ASSERT_TRUE(page.opened);
        // Reports do not stop the parse: it counts as completed in every case here, whatever was
        // reported.
        EXPECT_TRUE(page.completed) << c.content;
        EXPECT_EQ(page.Calls(), c.calls) << c.content;
        std::vector<TPDFErrorCode> reports;
        // The mask keeps errors by their top bit and warnings by 0x8000, so 0x00418514 passes
        // through its low half. Any other code passes only if its top byte is not zero.
        for (TPDFErrorCode code : page.handler.m_codes) {
            // Information messages are not what these cases are about.
            if ((code & 0x80008000u) != 0 || (code >> 24) != 0) reports.push_back(code);
        }
        EXPECT_EQ(reports, c.reports) << c.content;
    }
}

// A Tf naming no font resource is reported and shows its text in the
// document's default font, Helvetica, whose widths move the text.
TEST(ContentParser, AMissingFontResourceIsStoodInForByTheDefaultFont) {
    CParsedPage page(PageFile("BT /F9 10 Tf (AA) Tj", "<<>>"));
    ASSERT_TRUE(page.opened);
    EXPECT_EQ(page.Count(kUnknownFont), 1);
    CFont* standIn = page.document.GetDefaultFont();
    ASSERT_NE(standIn, nullptr);
    // The pointers are compared, so the parser has to hold the document's own default font object
    // and not an equal one made for the page.
    EXPECT_EQ(page.parser->m_gs.m_pFont, standIn);
    EXPECT_DOUBLE_EQ(page.parser->m_gs.m_dFontSize, 10.0);
    // Helvetica's A is 667 thousandths wide, so at size 10 each of the two moves the text matrix
    // by 6.67.
    EXPECT_NEAR(page.parser->m_gs.m_textMatrix.e, 2 * 6.67, 1e-9);
}

// Out-of-range operands are treated in two ways: line width and flatness are pulled to the nearest
// limit, while the rendering mode and the line cap keep the last valid value.
TEST(ContentParser, OperandChecksKeepTheStateWhereTheyFail) {
    CParsedPage page(
        PageFile("-1 w 150 i 3 Tr 8 Tr [" + Repeat("1 ", 17) + "] 0 d [3 2] 1 d 2 J 3 J", "<<>>"));
    const CGraphicsState& gs = page.parser->m_gs;
    // -1 becomes 0 and 150 becomes 100. Further down, "8 Tr" leaves the mode at 3 and "3 J" leaves
    // the cap at 2.
    EXPECT_EQ(gs.m_dLineWidth, 0.0);
    EXPECT_EQ(gs.m_dFlatness, 100.0);
    EXPECT_EQ(gs.m_iRenderingMode, 3);
    EXPECT_EQ(gs.m_nDash, 2);
    EXPECT_EQ(gs.m_dDash[1], 2.0);
    EXPECT_EQ(gs.m_dDashPhase, 1.0);
    EXPECT_EQ(gs.m_iLineCap, 2);
    // One report each for -1 w, 150 i, 8 Tr, the dash array of 17 entries and 3 J. The array gives
    // one report and not one for each entry.
    EXPECT_EQ(page.Count(kOutOfRange), 5);
}

TEST(ContentParser, ClosingDelimitersWithoutTheirOpeningOnesAreNoArrays) {
    // "]" counts only the entries present, so nothing reads below the stack.
    CParsedPage page(PageFile("1 2 ] 0 d << /A 1 >> >> /T BDC EMC [4 5] 0 d", "<<>>"));
    // Only the first d is reported. The array after the stray delimiters is read normally, which
    // gives the dash 4 5 checked next.
    EXPECT_EQ(page.Count(kNotAnArray), 1);
    EXPECT_EQ(page.parser->m_gs.m_nDash, 2);
    EXPECT_EQ(page.parser->m_gs.m_dDash[0], 4.0);
    // Operators take their operands off the stack even when they fail, so neither the refused d
    // nor the unmatched ">>" leaves anything behind for a later operator.
    EXPECT_EQ(page.parser->m_nOperands, 0);
}

TEST(ContentParser, TheOperandStackGrowsToItsBoundAndNoFurther) {
    // 171 operands are enough to make the stack grow, and it then has the capacity kGrownOperands.
    CParsedPage grown(PageFile(Repeat("1 ", 171) + "n", "<<>>"));
    EXPECT_EQ(grown.parser->m_nOperandCapacity, CContentParserBase::kGrownOperands);
    // With 20481 operands the stack overflows. That is reported once, and the path that follows
    // never reaches the handler.
    CParsedPage full(PageFile(Repeat("1 ", 20481) + "0 0 m 1 1 l S", "<<>>"));
    EXPECT_EQ(full.Count(kStackOverflow), 1);
    EXPECT_TRUE(full.Calls().empty());
    // Opening brackets take room on the stack too, but 20000 of them still fit, and m and l find
    // their own two operands on top of them.
    CParsedPage brackets(PageFile(Repeat("[", 20000) + " 0 0 m 1 1 l S", "<<>>"));
    EXPECT_EQ(brackets.Calls(), (std::vector<std::string>{"m 0 0", "l 1 1", "S"}));
}

// An unknown operator discards the operands before it in both places, so the path that follows is
// drawn the same way. Only the report depends on the BX section.
TEST(ContentParser, UnknownOperatorsAreDroppedInsideCompatibilitySectionsAndReportedOutside) {
    CParsedPage inside(PageFile("BX 7 /Foo sh2 EX 0 0 m 1 1 l S", "<<>>"));
    EXPECT_EQ(inside.Count(kInvalidOperator), 0);
    EXPECT_EQ(inside.Count(kOperandCount), 0);
    EXPECT_EQ(inside.Calls(), (std::vector<std::string>{"m 0 0", "l 1 1", "S"}));
    CParsedPage outside(PageFile("7 foo 0 0 m 1 1 l S", "<<>>"));
    EXPECT_EQ(outside.Count(kInvalidOperator), 1);
    EXPECT_EQ(outside.Calls(), (std::vector<std::string>{"m 0 0", "l 1 1", "S"}));
}

TEST(ContentParser, SavedStatesStopAtTheirBoundAndRestoresMatchTheSaves) {
    const int extra = 6;
    const int saves = CContentParser::kMaxSavedStates + extra;
    // There are as many Q as q and then one more, so the only underflow expected is that of the
    // last Q, although six of the saves went beyond the bound. The width 2 is set before the first
    // save and 5 only in the innermost state, so ending at 2 shows that the restores undid the
    // change.
    CParsedPage page(PageFile("2 w " + Repeat("q ", saves) + "5 w " + Repeat("Q ", saves) + "Q", "<<>>"));
    EXPECT_EQ(page.Count(kGsOverflow), 1);
    EXPECT_EQ(page.Count(kGsUnderflow), 1);
    EXPECT_EQ(page.parser->m_gs.m_dLineWidth, 2.0);
}

TEST(ContentParser, HostileContentEndsWithItsReports) {
    struct Case {
        std::string content;
        std::vector<TPDFErrorCode> reports;
    };
    const Case cases[] = {
        {Repeat("q ", 2'500'000), {kGsOverflow}},
        {"1 2 ] 0 d", {kNotAnArray}},
        {Repeat("[", 20'000), {kOperandCount}},
        {Repeat("1 0 0 1 1 1 cm\n", 1'000'000), {}},
    };
    for (const Case& c : cases) {
        CParsedPage page(PageFile(c.content, "<<>>"));
        EXPECT_TRUE(page.completed);
        std::vector<TPDFErrorCode> reports;
        for (TPDFErrorCode code : page.handler.m_codes) {
            // Only errors are compared here; a code without the top bit, such as a warning, is
            // passed over.
            if ((code & 0x80000000u) != 0) reports.push_back(code);
        }
        EXPECT_EQ(reports, c.reports) << c.content.substr(0, 20);
    }
}

TEST(ContentParser, ShownTextAdvancesTheTextMatrixByTheFontsWidths) {
    CParsedPage page(PageFile("",
                              "<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 65"
                              "/LastChar 66/Widths[500 600]>>>>>>"));
    // The page has no content, so the font is made from the page's resources and put into the
    // graphics state by hand. The text calls below then start from an untouched text matrix.
    CFont* font = CFont::Create(&page.document, page.context->m_resources.GetResource("Font", "F1"));
    ASSERT_NE(font, nullptr);
    CContentParser& parser = *page.parser;
    parser.m_gs.m_pFont = font;
    parser.m_gs.m_dFontSize = 10;
    parser.m_gs.m_dCharSpacing = 1;
    parser.m_gs.m_dWordSpacing = 2;
    parser.OnText("AB");
    // At size 10 the widths 500 and 600 give 5 + 6, and the character spacing adds 1 after each
    // glyph: 13. The word spacing of 2 has no part in it, as there is no space.
    EXPECT_DOUBLE_EQ(parser.m_gs.m_textMatrix.e, 13.0);
    // A space adds the word spacing; the horizontal scaling scales it all.
    parser.m_gs.m_dHorizontalScaling = 0.5;
    parser.OnText(" ");
    // Code 32 lies outside the font's Widths of 65 to 66, so the expected value takes its width
    // from the font itself.
    EXPECT_DOUBLE_EQ(parser.m_gs.m_textMatrix.e, 13.0 + 0.5 * (font->GetWidths()[32] * 0.01 + 1 + 2));
    // A TJ number moves against the writing direction by thousandths of the size.
    parser.OnAdjustment(-1000);
    // The number -1000 at size 10 is a move of 10 forwards, halved by the horizontal scaling to 5.
    // Neither kind of spacing is added.
    EXPECT_DOUBLE_EQ(parser.m_gs.m_textMatrix.e, 13.0 + 0.5 * (font->GetWidths()[32] * 0.01 + 3) + 5);
    // Showing text moves the text matrix only; the line matrix stays, because the next line is
    // placed relative to it.
    EXPECT_EQ(parser.m_gs.m_textLineMatrix.e, 0.0);
}

TEST(ContentParser, PageRotationSetsTheCtm) {
    struct Case {
        int rotate;
        CTransformMatrix ctm;
    };
    // The translations follow from a page 200 wide and 100 high. A turn of 90 maps x, y to y, 200
    // - x, which keeps the page in the positive quadrant.
    const Case cases[] = {{0, {1, 0, 0, 1, 0, 0}},
                          {450, {0, -1, 1, 0, 0, 200}},
                          {-90, {0, 1, -1, 0, 100, 0}},
                          {180, {-1, 0, 0, -1, 200, 100}}};
    for (const Case& c : cases) {
        CParsedPage page(PageFile("", "<<>>", {}, c.rotate));
        const CTransformMatrix& ctm = page.parser->m_gs.m_ctm;
        // The remainder of a negative number is negative in C++, hence the added 360: -90 becomes
        // 270, and 450 becomes 90.
        EXPECT_EQ(page.parser->m_iRotate, (c.rotate % 360 + 360) % 360);
        EXPECT_DOUBLE_EQ(ctm.a, c.ctm.a);
        EXPECT_DOUBLE_EQ(ctm.b, c.ctm.b);
        EXPECT_DOUBLE_EQ(ctm.e, c.ctm.e);
        EXPECT_DOUBLE_EQ(ctm.f, c.ctm.f);
    }
}

// The handler gets the image data as they stand in the content, still encoded: the AHx case passes
// on its hex digits and the closing ">", though they decode to just the three bytes of one RGB
// pixel.
TEST(ContentParser, InlineImagesEndAtTheirEIAndReadingGoesOn) {
    struct Case {
        std::string image;
        std::string data;
        int lengthReports;
    };
    const Case cases[] = {
        // Every abbreviation, data of the size the dictionary gives.
        {"BI /W 2 /H 1 /BPC 8 /CS /G /IM false /D [0 1] /I false ID ab EI", "ab", 0},
        // "EI" inside the data is passed over when the size says so.
        {"BI /W 4 /H 1 /BPC 8 /CS /G ID \x01 EI\x02 EI", "\x01 EI\x02", 0},
        // The size is wrong: the end is searched for and reading resumes there.
        {"BI /W 9 /H 1 /BPC 8 /CS /G ID abcd EI", "abcd", 1},
        {"BI /W 1 /H 1 /BPC 8 /CS /RGB /F /AHx ID 0a0b0c> EI", "0a0b0c>", 0},
        // Short data are found short up to the size the parser decodes;
        // beyond it, and without a size, they are not decoded at all.
        {"BI /W 2048 /H 2048 /BPC 8 /CS /G ID abcd EI", "abcd", 1},
        {"BI /W 2048 /H 2049 /BPC 8 /CS /G ID abcd EI", "abcd", 0},
        {"BI /W 9 /BPC 8 /CS /G ID abcd EI", "abcd", 0},
    };
    // The rows of 2048 by 2048 and 2048 by 2049 lie on either side of this bound. If the constant
    // changes, they no longer test the limit, so the build stops here.
    static_assert(CContentParser::kMaxCheckedInlineSamples == 2048 * 2048);
    for (const Case& c : cases) {
        // The path after the image shows where reading resumed: data bytes left over would be
        // taken for operands or operators and upset these calls or the operand count.
        CParsedPage page(PageFile("q " + c.image + " Q 0 0 m 1 1 l S", "<<>>"));
        EXPECT_EQ(page.Calls(), (std::vector<std::string>{"BI " + c.data, "m 0 0", "l 1 1", "S"})) << c.image;
        EXPECT_EQ(page.Count(kImageLength), c.lengthReports) << c.image;
        EXPECT_EQ(page.Count(kOperandCount), 0) << c.image;
    }
}

// A form another reader holds locked is no form that contains itself.
TEST(ContentParser, AFormLockedElsewhereIsParsed) {
    CParsedPage page(
        PageFile("/X1 Do", "<</XObject<</X1 5 0 R>>>>", {{5, Form("0 0 m 1 1 l S", "/BBox[0 0 5 5]")}}));
    ASSERT_TRUE(page.opened);
    const CObjectPtr form = page.document.GetFile()->GetObject(5, 0);
    ASSERT_TRUE(form->Lock());
    // Creating the page has already parsed it once, so those calls are dropped and the comparison
    // below sees the second parse alone, the one made under the lock.
    page.Calls().clear();
    page.parser->Reset(true);
    page.parser->ParseContent(page.context.get(), false);
    // A lock by itself must not count as recursion, or the form would be reported here and its
    // path skipped.
    EXPECT_EQ(page.Count(kFormContainsItself), 0);
    EXPECT_EQ(page.Calls(), (std::vector<std::string>{"Do X1", "m 0 0", "l 1 1", "S"}));
    form->Unlock();
}

TEST(ContentParser, FormsAreParsedOnceWithinTheirBounds) {
    // A form painting itself, one without box, one without content.
    CParsedPage self(
        PageFile("/X1 Do /X2 Do /X3 Do", "<</XObject<</X1 5 0 R/X2 6 0 R/X3 7 0 R>>>>",
                 {{5, Form("0 0 m 1 1 l S /X1 Do", "/BBox[0 0 5 5]/Resources<</XObject<</X1 5 0 R>>>>")},
                  {6, Form("0 0 m 2 2 l S", "")},
                  {7, Form("", "/BBox[0 0 5 5]")}}));
    EXPECT_EQ(self.Count(kFormContainsItself), 1);
    EXPECT_EQ(self.Count(kUnreadableForm), 1);
    // The inner "Do X1" still reaches the handler, but the form's content is not parsed again, so
    // its path appears once. X2 is parsed although it has no box.
    EXPECT_EQ(self.Calls(), (std::vector<std::string>{"Do X1", "m 0 0", "l 1 1", "S", "Do X1", "Do X2",
                                                      "m 0 0", "l 2 2", "S", "Do X3"}));

    // A chain of forms deeper than the bound.
    std::map<int, std::string> chain;
    const int forms = CContentParser::kMaxFormNesting + 10;
    // Object 5 + i paints object 6 + i, so the last form of the loop leads to the one with the
    // path, ten levels beyond the bound.
    for (int i = 0; i < forms; ++i)
        chain[5 + i] =
            Form("/N Do", "/BBox[0 0 5 5]/Resources<</XObject<</N " + std::to_string(6 + i) + " 0 R>>>>");
    chain[5 + forms] = Form("0 0 m 1 1 l S");
    CParsedPage deep(PageFile("/N Do", "<</XObject<</N 5 0 R>>>>", chain));
    EXPECT_EQ(deep.Count(kFormTooDeep), 1);
    // Exceeding the depth only skips the forms below it and the page still completes, unlike the
    // spent budget further down, which ends the parse.
    EXPECT_TRUE(deep.completed);

    // Thirty levels each painting the next twice: 2^30 parses without the
    // page's budget, which ends the parse with one report.
    std::map<int, std::string> dag;
    for (int i = 0; i < 30; ++i)
        dag[5 + i] = Form("/N Do /N Do",
                          "/BBox[0 0 5 5]/Resources<</XObject<</N " + std::to_string(6 + i) + " 0 R>>>>");
    dag[35] = Form("0 0 m 1 1 l S");
    CParsedPage wide(PageFile("/N Do 0 0 m 5 5 l S", "<</XObject<</N 5 0 R>>>>", dag));
    EXPECT_EQ(wide.Count(kBudgetSpent), 1);
    EXPECT_FALSE(wide.completed);
}

TEST(ContentParser, ExtGStateParametersApplyWithoutChangingTheResources) {
    CParsedPage page(
        PageFile("/G1 gs",
                 "<</ExtGState<</G1<</LW 3/D[[3 2]1]/SMask/None/BM[/Foo/Multiply]/CA 0.5/Font[8 0 R 9]>>>>>>",
                 {{8, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}}));
    const CGraphicsState& gs = page.parser->m_gs;
    EXPECT_EQ(gs.m_dLineWidth, 3.0);
    EXPECT_EQ(gs.m_nDash, 2);
    EXPECT_EQ(gs.m_dDashPhase, 1.0);
    // The blend mode array is searched for the first name that is known: Foo is passed over and
    // Multiply taken.
    EXPECT_EQ(gs.m_iBlendMode, 1);
    EXPECT_EQ(gs.m_dStrokeAlpha, 0.5);
    // The font comes straight from the ExtGState entry, and applying it must not add a Font entry
    // to the page's resources.
    EXPECT_EQ(page.document.GetPage(1).GetResources()->GetEntry("Font"), nullptr);

    // Entries of the wrong kind or null read as 0 or none.
    CParsedPage odd(
        PageFile("/G gs", "<</ExtGState<</G<</D[[3 null]null]/RI 5/Font[null 9]/LW/X/SMask 7>>>>>>"));
    EXPECT_EQ(odd.parser->m_gs.m_nDash, 2);
    EXPECT_EQ(odd.parser->m_gs.m_dDash[1], 0.0);
    EXPECT_EQ(odd.parser->m_gs.m_iRenderingIntent, 1);
    EXPECT_EQ(odd.parser->m_gs.m_dLineWidth, 0.0);
}

TEST(ContentParser, MarkedContentNestsAtMost49LevelsAndPropertiesReadAsValues) {
    // The EMCs of refused BMCs pop nothing: the content after them stays in
    // the innermost level taken (a hidden group's, say).
    CParsedPage page(PageFile(Repeat("/T BMC ", 52) + "EMC EMC", "<<>>"));
    // Of 52 BMCs 49 are taken and three refused. The two EMCs are set against the refused ones, so
    // the depth stays at its maximum.
    EXPECT_EQ(page.parser->m_iMarkedContentDepth, CContentParser::kMaxMarkedContentDepth);
    CParsedPage closed(PageFile(Repeat("/T BMC ", 52) + Repeat("EMC ", 4), "<<>>"));
    // Three of the four EMCs are used up by the refused BMCs and the fourth closes a real level,
    // which leaves 48.
    EXPECT_EQ(closed.parser->m_iMarkedContentDepth, CContentParser::kMaxMarkedContentDepth - 1);

    CDocument document(nullptr);
    CContentParser parser(&document, new ZAZ::CMemoryStream(), CRect(), 0);
    // A dictionary lies on the operand stack as a flat run of tokens between its two delimiters,
    // and GetMCProperties builds an object from that run.
    const CContentOperand entries[] = {
        [] {
            CContentOperand o;
            o.m_kind = CScanner::eTokenDictBegin;
            return o;
        }(),
        [] {
            CContentOperand o;
            o.m_kind = CScanner::eTokenName;
            o.m_name = "MCID";
            return o;
        }(),
        [] {
            CContentOperand o;
            o.m_kind = CScanner::eTokenInteger;
            o.m_iValue = 7;
            o.m_dValue = 7;
            return o;
        }(),
        [] {
            CContentOperand o;
            o.m_kind = CScanner::eTokenDictEnd;
            // The closing token carries the length of the run, both delimiters included: begin,
            // name, integer and end make 4.
            o.m_iValue = 4;
            return o;
        }(),
    };
    const CObjectPtr properties = parser.GetMCProperties(entries, 4);
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->GetEntry("MCID")->GetIntegerValue(), 7);
    // With three operands the run ends at the integer and not at a closing delimiter, so there is
    // no dictionary and the result is null.
    EXPECT_EQ(parser.GetMCProperties(entries, 3), nullptr);
}

TEST(CachingReader, CopiesWhatIsRead) {
    const std::string bytes(100, 'x');
    CByteStreamPtr copy = new ZAZ::CMemoryStream();
    ZAZ::CObjectPtr<CCachingReader> reader(new CCachingReader(Testing::Memory(bytes), copy));
    unsigned char buffer[30];
    // 100 bytes through a buffer of 30 arrive as reads of at most 30, so the copy has to be
    // appended to piece by piece, and the last, shorter piece must not be padded.
    while (reader->Read(buffer, sizeof buffer) > 0) {
    }
    EXPECT_EQ(copy->GetLength(), 100);
    // The reader takes no writes: the call returns 0 bytes written.
    EXPECT_EQ(reader->Write(buffer, 1), 0u);
}

}  // namespace
}  // namespace PDF
