/*
 * Checks the Type 1 charstring code in both directions: the parser that turns bytes into handler
 * calls, the generator that writes bytes, and the copier that reads one charstring and writes
 * another. CharString assembles readable text into bytes, so input and expected output are given
 * as text. CRecorder logs the handler calls of a parser as one string, which fixes their order,
 * values and starting points at once. A parse returns 0 after endchar, the number of operands left
 * if the bytes end without one, or a negative error code. The fonts mostly borrow arrays owned by
 * the test and have to be detached from them before they are destroyed.
 */
#include "zidive/fontfile/pfbcharstring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "hang_bound.h"
#include "pfb_support.h"
#include "ttf_support.h"
#include "zidive/fontfile/pfb.h"

namespace PFB {
namespace {

using Testing::CharString;
using Testing::TBytes;
using TTF::Testing::CLogCapture;

// Records the handler calls as text, with the current point each starts at.
class CRecorder : public CType1CharStringParser {
public:
    using CType1CharStringParser::CType1CharStringParser;

    // The handlers only write down what they are given. Moving the current point is left to the
    // parser, which does it after the call for lines, moves and curves.
    void OnSBW(double sbx, double sby, double wx, double wy) override { Log("sbw", {sbx, sby, wx, wy}); }
    void OnSetCP(double x, double y) override { Log("setcp", {x, y}); }
    void OnHStem(double y, double dy) override { Log("hstem", {y, dy}); }
    void OnVStem(double x, double dx) override { Log("vstem", {x, dx}); }
    void OnLineTo(double dx, double dy) override { Log("line", {dx, dy}); }
    void OnMoveTo(double dx, double dy) override { Log("move", {dx, dy}); }
    void OnCurveTo(double a, double b, double c, double d, double e, double f) override {
        Log("curve", {a, b, c, d, e, f});
    }
    void OnClosePath() override { Log("close", {}); }
    void OnPop() override { Log("pop", {}); }
    void OnEndChar() override { Log("end", {}); }

    // Clears the stack, the current point and the log first, so one recorder can serve many cases
    // and an operand left by one run cannot feed the next. The result of Parse is passed on
    // unchanged.
    int Run(const std::string& text) {
        m_nStack = 0;
        m_dCurX = m_dCurY = 0;
        m_events.clear();
        const TBytes bytes = CharString(text);
        return Parse(bytes.data(), bytes.size());
    }

    std::string m_events;

private:
    // The point after the @ is read at the time of the call. A line logged as line@30,20 5 0
    // starts at (30,20), and the next event shows where it ended.
    void Log(const char* name, std::initializer_list<double> values) {
        std::ostringstream out;
        out << name << "@" << m_dCurX << "," << m_dCurY;
        for (double value : values) out << " " << value;
        m_events += (m_events.empty() ? "" : "; ") + out.str();
    }
};

// Each pair of cases stands at the two ends of one encoding. One byte v gives v - 139, so 32 is
// -107 and 246 is 107. Two bytes from 247 on give (v - 247) * 256 + w + 108, so 250, 255 is 768 +
// 255 + 108 = 1131, and 251 to 254 mirror this below zero. After 255 come four bytes, highest
// first, as a signed number.
TEST(Type1CharStringTest, NumberEncodingsAtTheirLimits) {
    CPFB font;
    CType1CharStringParser parser(font);
    const struct {
        TBytes bytes;
        int expected;
    } cases[] = {
        {{32}, -107},
        {{246}, 107},
        {{247, 0}, 108},
        {{250, 255}, 1131},
        {{251, 0}, -108},
        {{254, 255}, -1131},
        {{255, 0x80, 0, 0, 0}, INT32_MIN},
        {{255, 0, 0, 1, 0}, 256},
    };
    for (const auto& c : cases) {
        parser.m_nStack = 0;
        // The bytes hold a number and no operator, so the result is 1, the one operand left on the
        // stack.
        EXPECT_EQ(parser.Parse(c.bytes.data(), c.bytes.size()), 1);
        EXPECT_EQ(parser.m_aStack[0].m_iValue, c.expected);
        // An operand is kept both as an integer and as a double, and the two must agree for a
        // plain number.
        EXPECT_EQ(parser.m_aStack[0].m_dValue, c.expected);
    }
}

TEST(Type1CharStringTest, OperatorsReportRelativeMovesFromTheirStartPoint) {
    CPFB font;
    CRecorder parser(font);
    // An operator takes its operands from the top of the stack: hstem uses 2 and 3, and the 1
    // below them stays and is counted in the result.
    EXPECT_EQ(parser.Run("1 2 3 hstem"), 1);
    EXPECT_EQ(parser.m_events, "hstem@0,0 2 3");
    EXPECT_EQ(parser.Run("20 500 hsbw 10 20 rmoveto 5 hlineto 6 vlineto 1 2 rlineto "
                         "1 2 3 4 5 6 rrcurveto 1 2 3 4 vhcurveto 1 2 3 4 hvcurveto 7 hmoveto 8 vmoveto "
                         "closepath endchar"),
              0);
    // The short forms reach the handlers as full ones: vhcurveto 1 2 3 4 arrives as 0 1 2 3 4 0
    // and hvcurveto as 1 0 2 3 0 4. hsbw has moved the point to the side bearing, 20, before its
    // own handler is called, and closepath leaves the point where it was.
    EXPECT_EQ(parser.m_events,
              "sbw@20,0 20 0 500 0; move@20,0 10 20; line@30,20 5 0; line@35,20 0 6; line@35,26 1 2; "
              "curve@36,28 1 2 3 4 5 6; curve@45,40 0 1 2 3 4 0; curve@51,44 1 0 2 3 0 4; move@54,51 7 0; "
              "move@61,51 0 8; close@61,59; end@61,59");
    EXPECT_EQ(parser.m_dWidthX, 500);
    EXPECT_EQ(parser.m_dSbX, 20);
}

TEST(Type1CharStringTest, DivideKeepsBothReadings) {
    CPFB font;
    CRecorder parser(font);
    // The quotient is kept as a real, and as an integer cut towards zero: -7 by 2 is -3.5 and -3,
    // where rounding down would give -4. Division by zero gives 0 instead of an infinity that
    // would spread into coordinates.
    const struct {
        const char* text;
        double value;
        int integer;
    } cases[] = {{"5 0 div", 0, 0}, {"7 2 div", 3.5, 3}, {"-7 2 div", -3.5, -3}};
    for (const auto& c : cases) {
        EXPECT_EQ(parser.Run(c.text), 1) << c.text;
        EXPECT_EQ(parser.m_aStack[0].m_dValue, c.value) << c.text;
        EXPECT_EQ(parser.m_aStack[0].m_iValue, c.integer) << c.text;
    }
}

// Malformed charstrings fail before an operator reads what is not there.
TEST(Type1CharStringTest, MalformedCharStringsFail) {
    CPFB font;
    CRecorder parser(font);
    CLogCapture log;
    std::string overflow;
    // One number more than the 120 the stack holds.
    for (int i = 0; i < 121; ++i) overflow += "1 ";
    // The cases differ in where the check has to strike: too few operands, too many, an unknown
    // operator, a number outside its range, or a flex closed too early. In "1 3 5 callothersubr"
    // the call asks for 3 arguments with one number left.
    const struct {
        std::string text;
        int result;
        const char* message;
    } cases[] = {
        {"callsubr", CType1CharStringParser::kStackError, "Stack underflow"},
        {"rlineto", CType1CharStringParser::kStackError, "Stack underflow"},
        {"1 2 3 4 5 rrcurveto", CType1CharStringParser::kStackError, "Stack underflow"},
        {"1 2 3 4 seac", CType1CharStringParser::kStackError, "Stack underflow"},
        {overflow, CType1CharStringParser::kStackError, "Stack overflow"},
        {"op:2", CType1CharStringParser::kStackError, "Unknown operator 2."},
        {"esc:3", CType1CharStringParser::kStackError, "Unknown operator (12, 3)"},
        {"5 callsubr", CType1CharStringParser::kInvalidSubr, "Invalid subr no. 5"},
        {"1 -1 5 callothersubr", CType1CharStringParser::kStackError, "Invalid othersubr argument count -1"},
        {"1 3 5 callothersubr", CType1CharStringParser::kStackError, "Stack underflow"},
        {"0 0 0 256 65 seac", CType1CharStringParser::kStackError, "Invalid seac character codes 256"},
        {"0 0 0 65 -1 seac", CType1CharStringParser::kStackError, "Invalid seac character codes"},
        {"0 1 callothersubr 0 2 callothersubr 1 2 3 3 0 callothersubr", CType1CharStringParser::kStackError,
         "Flex ends after 2 points"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that the count of 1 below belongs to this charstring and not
        // to an earlier one with the same message.
        log.m_messages.clear();
        EXPECT_EQ(parser.Run(c.text), c.result) << c.text;
        EXPECT_EQ(log.Count(c.message), 1) << c.text;
        // No handler may have been called: the operands are checked before the event is reported,
        // so a handler does not see made-up values.
        EXPECT_EQ(parser.m_events, "") << c.text;
    }
    std::string full;
    // Exactly 120 numbers still fit, and the result counts them all; together with the 121 above
    // this fixes the limit on both sides.
    for (int i = 0; i < 120; ++i) full += "1 ";
    EXPECT_EQ(parser.Run(full), 120);
}

TEST(Type1CharStringTest, FlexDrawsTwoCurvesAndEndsAtItsLastPoint) {
    CPFB font;
    CRecorder parser(font);
    std::string flex = "0 100 hsbw 0 0 rmoveto 0 1 callothersubr ";
    // The seven moves of a flex, each relative to the one before. The first leads to the reference
    // point (20,10), which is not drawn. It is folded into the second, so the first curve begins
    // with (20-10, 10+5) = (10,15).
    const int points[7][2] = {{20, 10}, {-10, 5}, {10, 5}, {10, 0}, {10, 0}, {10, -5}, {10, -5}};
    // Othersubr 2 after each move records the point. Between othersubrs 1 and 0 an rmoveto only
    // collects points, so no move event appears for it.
    for (const auto& p : points)
        flex += std::to_string(p[0]) + " " + std::to_string(p[1]) + " rmoveto 0 2 callothersubr ";
    // The end of the flex comes from the moves, not from the operands: the seven add up to
    // (60,10), and both pops and setcurrentpoint report that point although the call passes 90 and
    // 0.
    flex += "50 90 0 3 0 callothersubr pop pop setcurrentpoint endchar";
    EXPECT_EQ(parser.Run(flex), 0);
    // Points P0 (0,0) and P1 (20,10) .. P7 (50,10): the curves from P0 over P2, P3 to P4 and on to P7.
    EXPECT_EQ(parser.m_events,
              "sbw@0,0 0 0 100 0; move@0,0 0 0; curve@0,0 10 15 10 5 10 0; curve@30,20 10 0 10 -5 10 -5; "
              "pop@60,10; pop@60,10; setcp@60,10 60 10; end@60,10");
}

TEST(Type1CharStringTest, HintReplacementCallsSubroutineThree) {
    CPFB font;
    // Subroutines 0 to 2 stay empty. 3 and 4 draw different lines, so the log shows which of them
    // was called.
    font.m_nSubrs = 5;
    TBytes subrs[5];
    subrs[3] = CharString("1 2 rlineto return");
    subrs[4] = CharString("3 4 rlineto return");
    unsigned char* pointers[5];
    std::int64_t lengths[5];
    for (int i = 0; i < 5; ++i) {
        pointers[i] = subrs[i].data();
        lengths[i] = static_cast<std::int64_t>(subrs[i].size());
    }
    // The font borrows pointers into arrays on the stack of the test.
    font.m_apSubrs = pointers;
    font.m_anSubrLengths = lengths;
    CRecorder parser(font);
    // The argument of othersubr 3 is 4, but the pop yields 3, so subroutine 3 runs and draws 1 2.
    // Its effect stays: the hlineto behind it starts at (1,2).
    EXPECT_EQ(parser.Run("4 1 3 callothersubr pop callsubr 9 hlineto"), 0);
    EXPECT_EQ(parser.m_events, "pop@0,0; line@0,0 1 2; line@1,2 9 0");
    // The font has to let go of the borrowed arrays before its destructor runs, as they were not
    // allocated for it.
    font.m_apSubrs = nullptr;
    font.m_anSubrLengths = nullptr;
    font.m_nSubrs = 0;
}

TEST(Type1CharStringTest, BlendsAreCheckedAgainstTheMasters) {
    CPFB font;
    // The weights belong to the test; the font only points at them until they are taken away again
    // further down.
    double weights[2] = {0.25, 0.75};
    font.m_nMasters = 2;
    font.m_aWeightVector = weights;
    CRecorder parser(font);
    // The first number is the value of master 0, the second the difference of master 1 to it: 100
    // + 0.75 * 40 = 130.
    EXPECT_EQ(parser.Run("100 40 2 14 callothersubr pop"), 1);
    EXPECT_EQ(parser.m_aStack[0].m_dValue, 130);
    // The pops give the results in their order, as hsbw or a move takes
    // them.
    EXPECT_EQ(parser.Run("100 200 40 50 4 15 callothersubr pop pop"), 2);
    EXPECT_EQ(parser.m_aStack[0].m_dValue, 130);
    EXPECT_EQ(parser.m_aStack[1].m_dValue, 237.5);
    CLogCapture log;
    // Two results over two masters need four arguments.
    EXPECT_EQ(parser.Run("100 40 2 15 callothersubr"), CType1CharStringParser::kStackError);
    EXPECT_EQ(log.Count("Invalid blend"), 1);
    // More masters than the 16 allowed are refused before a weight is read; the array here has
    // only two.
    font.m_nMasters = 17;
    EXPECT_EQ(parser.Run("100 40 2 14 callothersubr"), CType1CharStringParser::kStackError);
    // Without masters there is nothing to blend with: the call still leaves one result for the
    // pop, and it is 0. Clearing the pointer also detaches the font from the local weights.
    font.m_nMasters = 0;
    font.m_aWeightVector = nullptr;
    EXPECT_EQ(parser.Run("100 1 14 callothersubr pop"), 1);
    EXPECT_EQ(parser.m_aStack[0].m_dValue, 0);
    // A pop with nothing on the PostScript stack pushes nothing.
    EXPECT_EQ(parser.Run("7 pop"), 1);
    EXPECT_EQ(parser.m_events, "pop@0,0");
}

// A font of the given glyphs, each charstring held by the test.
struct CTestFont {
    // Fills the names and bytes completely before any pointer into them is taken. A push_back can
    // move the strings to new memory, and a short string carries its text inside itself, so
    // pointers taken in the first loop could be left dangling.
    explicit CTestFont(const std::vector<std::pair<std::string, std::string>>& glyphs,
                       const std::vector<std::string>& subrs = {}) {
        for (const auto& [name, text] : glyphs) {
            m_names.push_back(name);
            m_bytes.push_back(CharString(text));
        }
        for (const auto& text : subrs) m_subrBytes.push_back(CharString(text));
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            m_nameTexts.push_back(m_names[i].data());
            m_pointers.push_back(m_bytes[i].data());
            m_lengths.push_back(static_cast<std::int64_t>(m_bytes[i].size()));
        }
        // Taken by reference, since a copy of the bytes would be gone at the end of each round and
        // leave its pointer behind.
        for (auto& bytes : m_subrBytes) {
            m_subrPointers.push_back(bytes.data());
            m_subrLengths.push_back(static_cast<std::int64_t>(bytes.size()));
        }
        font.m_nGlyphs = static_cast<int>(glyphs.size());
        font.m_aszGlyphNames = m_nameTexts.data();
        font.m_apCharStrings = m_pointers.data();
        font.m_anCharStringLengths = m_lengths.data();
        font.m_nSubrs = static_cast<int>(subrs.size());
        font.m_apSubrs = m_subrPointers.data();
        font.m_anSubrLengths = m_subrLengths.data();
    }
    // Detaches the borrowed arrays. Members are destroyed in reverse order, so the vectors go
    // before font does, and its destructor must not find pointers into them.
    ~CTestFont() {
        font.m_nGlyphs = font.m_nSubrs = 0;
        font.m_aszGlyphNames = nullptr;
        font.m_apCharStrings = font.m_apSubrs = nullptr;
        font.m_anCharStringLengths = font.m_anSubrLengths = nullptr;
    }

    // Points into the vectors below, so the struct must not be copied: a copy of font would still
    // refer to the vectors of the first one.
    CPFB font;
    std::vector<std::string> m_names;
    std::vector<TBytes> m_bytes, m_subrBytes;
    std::vector<char*> m_nameTexts;
    std::vector<unsigned char*> m_pointers, m_subrPointers;
    std::vector<std::int64_t> m_lengths, m_subrLengths;
};

TEST(Type1CharStringTest, SeacPlacesTheAccentAtItsOffsetAndKeepsTheGlyphsMetrics) {
    // Codes 65 (A) and 194 (acute) of StandardEncoding.
    CTestFont test({{"A", "10 600 hsbw 0 0 rmoveto 100 hlineto endchar"},
                    {"acute", "30 300 hsbw 5 7 rmoveto 10 vlineto endchar"},
                    {"Aacute", "12 600 hsbw 30 100 200 65 194 seac"},
                    {"Aself", "0 600 hsbw 0 0 0 65 65 seac"}});
    CRecorder parser(test.font);
    EXPECT_EQ(parser.Run("12 600 hsbw 30 100 200 65 194 seac"), 0);
    // The accent's origin lies at 100 + 12 - 30 = 82, 200; its own side
    // bearing 30 takes its first point to 112 + 5, 207.
    EXPECT_EQ(parser.m_events,
              "sbw@12,0 12 0 600 0; sbw@10,0 10 0 600 0; move@10,0 0 0; line@10,0 100 0; end@110,0; "
              "sbw@112,200 30 0 300 0; move@112,200 5 7; line@117,207 0 10; end@117,217");
    // Both components run an hsbw of their own, with bearings 10 and 30, yet the parser ends with
    // the width and side bearing of the composite.
    EXPECT_EQ(parser.m_dWidthX, 600);
    EXPECT_EQ(parser.m_dSbX, 12);
    // An unknown component is skipped; a component that is itself a seac is refused.
    EXPECT_EQ(parser.Run("0 600 hsbw 0 0 0 66 194 seac"), 0);
    EXPECT_EQ(parser.m_events,
              "sbw@0,0 0 0 600 0; sbw@30,0 30 0 300 0; move@30,0 5 7; line@35,7 0 10; end@35,17");
    CLogCapture log;
    // Assigning in place changes the text the font sees, because its name pointers lead to the
    // buffers of these strings. This holds as long as the new name fits into the buffer the string
    // already has.
    test.m_names[0] = "grave";  // code 193 now names a glyph that is a seac of A
    test.m_names[3] = "A";
    // A parser finds each code's glyph once: the renamed font takes another.
    CRecorder renamed(test.font);
    // Glyph 3 is now the one called A, and its seac asks for code 65 twice, so both components
    // lead back to the glyph itself. Each is refused with a message of its own, while the outer
    // charstring still ends with 0.
    EXPECT_EQ(renamed.Parse(test.m_bytes[3].data(), test.m_bytes[3].size()), 0);
    EXPECT_EQ(log.Count("seac inside a component of seac"), 2);
}

// Subroutines numbered from first, each of the levels calling the next
// four times, then the leaf.
std::vector<std::string> FanOut(int first, int levels, const std::string& leaf) {
    // The entries below first stay empty and only take up their numbers. The result has first +
    // levels + 1 entries, and the leaf would run 4 to the power of levels times: FanOut(0, 6,
    // leaf) gives 7 subroutines and 4096 runs.
    std::vector<std::string> subrs(static_cast<std::size_t>(first));
    for (int i = first; i < first + levels; ++i) {
        const std::string call = std::to_string(i + 1) + " callsubr ";
        subrs.push_back(call + call + call + call + "return");
    }
    subrs.push_back(leaf);
    return subrs;
}

TEST(Type1CharStringTest, SelfCallingSubroutinesEndAtTheBounds) {
    CLogCapture log;
    // Subroutine 0 calls itself; 1 to 11 each call the next four times.
    std::vector<std::string> subrs = FanOut(1, 11, "return");
    // Fills the entry FanOut left empty. This one breaks the nesting limit after a few operators,
    // long before the operator count matters.
    subrs[0] = "0 callsubr return";
    CTestFont test({}, subrs);
    CRecorder parser(test.font);
    const auto start = std::chrono::steady_clock::now();
    // Both bounds come back as kLimitError through all the levels to the outermost charstring.
    EXPECT_EQ(parser.Run("0 callsubr endchar"), CType1CharStringParser::kLimitError);
    EXPECT_EQ(log.Count("Subroutines nest deeper than 16 levels"), 1);
    EXPECT_EQ(parser.Run("1 callsubr endchar"), CType1CharStringParser::kLimitError);
    EXPECT_EQ(log.Count("Glyph executes more than 65536 operators"), 1);
    // A bound far above the time taken, which sanitizers and a busy machine
    // stretch: it fails a runaway, not a slow run.
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
    // Errors inside a subroutine other than the bounds leave the caller going.
    CTestFont broken({}, {"rlineto 5 hlineto"});
    CRecorder caller(broken.font);
    EXPECT_EQ(caller.Run("0 callsubr 7 vlineto"), 0);
    EXPECT_EQ(caller.m_events, "line@0,0 5 0");
}

TEST(Type1CharStringTest, WidthParserStopsAtTheWidth) {
    CPFB font;
    CType1CharWidthParser parser(font);
    // The last rlineto has no operands and would be an error. A result of 0 shows that the parser
    // did not get that far but ended at hsbw.
    const TBytes bytes = CharString("0 500 hsbw 10 10 rmoveto rlineto");
    EXPECT_EQ(parser.Parse(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(parser.m_dWidthX, 500);
    // sbw takes the side bearing first and then the width, each as x and y, so 6 is the vertical
    // bearing and 400 the vertical width.
    const TBytes sbw = CharString("5 6 300 400 sbw");
    EXPECT_EQ(parser.Parse(sbw.data(), sbw.size()), 0);
    EXPECT_EQ(parser.m_dWidthY, 400);
    EXPECT_EQ(parser.m_dSbY, 6);
}

// Copies the bytes out; the buffer stays with the generator.
TBytes Written(const CType1CharStringGenerator& generator) {
    return TBytes(generator.m_pData, generator.m_pData + generator.GetLength());
}

TEST(Type1CharStringGeneratorTest, NumbersTakeTheirShortestForm) {
    // The values stand on both sides of each change of form: one byte up to 107, two up to 1131,
    // five beyond, and the same below zero.
    const struct {
        std::int32_t value;
        const char* expected;
    } integers[] = {
        {-107, "-107"}, {107, "107"},   {108, "108"},     {1131, "1131"},
        {1132, "1132"}, {-108, "-108"}, {-1131, "-1131"}, {-1132, "-1132"},
    };
    for (const auto& c : integers) {
        // A new generator for each value, since a generator appends to what it has already
        // written.
        CType1CharStringGenerator generator;
        generator.PutOpnd(c.value);
        EXPECT_EQ(Written(generator), CharString(c.expected)) << c.value;
    }
    // Pins the assembler itself: if CharString wrote longer forms, the comparisons above would no
    // longer show that the generator picks the shortest.
    EXPECT_EQ(CharString("1132").size(), 5u);
    EXPECT_EQ(CharString("-1131").size(), 2u);
    // A real close enough to a whole number is written as one: 3.003 becomes 3, while 3.004 needs
    // a quotient. The fractions keep their numerator within 32000, so 15999.5 can be 31999 by 2,
    // but 16000.5 would need 32001 and is rounded to 16001. NaN becomes 0, and a value beyond 32
    // bits is held at the largest integer.
    const struct {
        double value;
        const char* expected;
    } reals[] = {
        {3.0, "3"},
        {3.001, "3"},
        {2.999, "3"},
        {3.003, "3"},
        {3.004, "31998 10652 div"},
        {0.5, "16000 32000 div"},
        {3.5, "31997 9142 div"},
        {-2.5, "-32000 12800 div"},
        {20000.4, "20000"},
        {16000.5, "16001"},
        {15999.5, "31999 2 div"},
        {std::nan(""), "0"},
        {1e300, "2147483647"},
    };
    for (const auto& c : reals) {
        CType1CharStringGenerator generator;
        generator.PutOpnd(c.value);
        EXPECT_EQ(Written(generator), CharString(c.expected)) << c.value;
    }
}

// The methods take absolute positions, while the bytes hold the steps between them, so each
// expected operand is a difference: the line from (100,50) to (120,60) is written as 20 10
// rlineto.
TEST(Type1CharStringGeneratorTest, CommandsWriteDifferencesWithTheShortestOperator) {
    CType1CharStringGenerator generator;
    generator.SBW(0, 0, 600, 0);
    // A step of zero in both directions is still written, as vmoveto: the horizontal part is
    // tested first. The curve of no extent below becomes vhcurveto in the same way.
    generator.MoveTo(0, 0);
    generator.MoveTo(100, 0);
    generator.LineTo(100, 50);
    generator.LineTo(120, 60);
    generator.LineTo(130, 60);
    generator.CurveTo(130, 70, 140, 80, 150, 80);
    generator.CurveTo(160, 80, 170, 90, 170, 100);
    generator.CurveTo(170, 100, 170, 100, 170, 100);
    generator.CurveTo(171, 102, 173, 105, 177, 110.5);
    generator.ClosePath();
    // A bearing or width with a vertical part needs the long sbw; the first call, with both
    // vertical values 0, could use hsbw.
    generator.SBW(1, 2, 3, 4);
    generator.Seac(0, 100.5, 200, 65, 194);
    generator.EndChar();
    EXPECT_EQ(Written(generator),
              CharString("0 600 hsbw 0 vmoveto 100 hmoveto 50 vlineto 20 10 rlineto 10 hlineto "
                         "10 10 10 10 vhcurveto 10 10 10 10 hvcurveto 0 0 0 0 vhcurveto "
                         "1 2 2 3 4 31999 5818 div rrcurveto closepath 1 2 3 4 sbw "
                         "0 31959 318 div 200 65 194 seac endchar"));
    // The point is still that of the last curve: neither the second SBW, with its bearing of 1 and
    // 2, nor Seac has moved it.
    EXPECT_EQ(generator.m_dX, 177);
    EXPECT_EQ(generator.m_dY, 110.5);
}

TEST(Type1CharStringGeneratorTest, BufferGrowsByDoublingUpToTheGlyphBudget) {
    CLogCapture log;
    CType1CharStringGenerator generator;
    // Fills the first buffer to its last byte without enlarging it; the next byte makes it double.
    for (int i = 0; i < 256; ++i) generator.PutOp(i);
    EXPECT_EQ(generator.m_nCapacity, 256);
    generator.PutOp(1);
    EXPECT_EQ(generator.m_nCapacity, 512);
    // Alloc names the total room wanted, not an addition: 100 is less than the 512 present and
    // changes nothing, while 1000 gives exactly 1000, without doubling.
    generator.Alloc(100);
    EXPECT_EQ(generator.m_nCapacity, 512);
    generator.Alloc(1000);
    EXPECT_EQ(generator.m_nCapacity, 1000);
    // With the 257 bytes already there, this many more go past the budget. The length stops at the
    // limit, later bytes are dropped, and the message comes once, not for each of them.
    for (int i = 0; i < CType1CharStringGenerator::kMaxGlyphBytes; ++i) generator.PutOp(9);
    EXPECT_TRUE(generator.HasFailed());
    EXPECT_EQ(generator.GetLength(), CType1CharStringGenerator::kMaxGlyphBytes);
    EXPECT_EQ(log.Count("Glyph takes more than 65536 bytes"), 1);

    CType1CharStringGenerator detached;
    detached.EndChar();
    // The buffer now belongs to the caller, who releases it with free. A further EndChar does not
    // make the generator allocate a new one, and the detached byte 14 stays as it was.
    unsigned char* data = detached.DetachData();
    detached.EndChar();
    EXPECT_EQ(detached.m_pData, nullptr);
    EXPECT_EQ(detached.GetLength(), 1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 14);
    std::free(data);
}

// The copy of a charstring of the font, as bytes; the result in result.
TBytes Copy(CType1CharStringCopier& copier, const std::string& text, int& result) {
    const TBytes source = CharString(text);
    unsigned char* out = nullptr;
    std::uint64_t length = 0;
    result = copier.Parse(source.data(), source.size(), out, length);
    TBytes copy(out, out + length);
    std::free(out);
    return copy;
}

TEST(Type1CharStringCopierTest, CopiesExpandSubroutinesAndNormaliseOperators) {
    // Subroutines 0 to 4 do nothing; 5 draws a line and 6 sets a hint. 3 is empty, so the hint
    // replacement case shows that the copier expands the subroutine given as the argument, 6.
    CTestFont test(
        {}, {"return", "return", "return", "return", "return", "10 20 rlineto return", "0 50 hstem return"});
    CType1CharStringCopier copier(test.font);
    // In the first case the absolute moveto to (100,200) follows a line that ended at (10,20), so
    // it is written as 90 180 rmoveto. The quotient is worked out as 3.5 and written anew, and a
    // zero step shortens the operator to hlineto. The unused 0 before 30 vlineto is dropped.
    const struct {
        const char* source;
        const char* copy;
    } cases[] = {
        {"0 500 hsbw 5 callsubr 100 200 moveto 7 2 div 0 rlineto closepath endchar",
         "0 500 hsbw 10 20 rlineto 90 180 rmoveto 31997 9142 div hlineto closepath endchar"},
        // Hint replacement keeps its othersubr call; the subroutine it names
        // is expanded.
        {"6 1 3 callothersubr pop callsubr 0 30 vlineto endchar",
         "6 1 3 callothersubr pop 0 50 hstem 30 vlineto endchar"},
        {"1 2 3 4 sbw 0 5 0 5 0 5 hstem3 1 2 3 4 5 6 vstem3 dotsection 0 1 2 3 4 0 rrcurveto 8 9 "
         "setcurrentpoint endchar",
         "1 2 3 4 sbw 0 5 0 5 0 5 hstem3 1 2 3 4 5 6 vstem3 dotsection 1 2 3 4 vhcurveto 8 9 "
         "setcurrentpoint endchar"},
        {"0 0 0 65 194 seac", "0 0 0 65 194 seac"},
        // Operands left unused at the end are not written.
        {"0 400 hsbw 1 2 3", "0 400 hsbw"},
    };
    for (const auto& c : cases) {
        int result = 0;
        const TBytes copy = Copy(copier, c.source, result);
        // A positive result is no failure: the last case ends without endchar and leaves three
        // operands.
        EXPECT_GE(result, 0) << c.source;
        EXPECT_EQ(copy, CharString(c.copy)) << c.source;
    }
}

TEST(Type1CharStringCopierTest, FailuresKeepTheBytesWrittenBefore) {
    CLogCapture log;
    // Each of subroutines 0 to 5 calls the next four times: 4096 curves.
    CTestFont test({}, FanOut(0, 6, "30000 30000 30000 30000 30000 30000 rrcurveto return"));
    CType1CharStringCopier copier(test.font);
    int result = 0;
    TBytes copy = Copy(copier, "0 500 hsbw 0 callsubr endchar", result);
    EXPECT_EQ(result, CType1CharStringParser::kLimitError);
    // The copy is cut at the budget to the byte, wherever in a curve that falls.
    EXPECT_EQ(copy.size(), static_cast<std::size_t>(CType1CharStringGenerator::kMaxGlyphBytes));
    EXPECT_EQ(log.Count("Glyph takes more than 65536 bytes"), 1);

    std::string arguments;
    // 49 arguments fit the stack of 120, so the parser accepts the call, and it is the copier that
    // has to refuse it.
    for (int i = 0; i < 49; ++i) arguments += "1 ";
    copy = Copy(copier, "0 500 hsbw " + arguments + "49 20 callothersubr endchar", result);
    EXPECT_EQ(result, CType1CharStringParser::kStackError);
    // The refused call and its arguments are missing from the copy, but the endchar behind it is
    // still written; the error shows in the result.
    EXPECT_EQ(copy, CharString("0 500 hsbw endchar"));
    EXPECT_EQ(log.Count("Othersubr 20 takes 49 arguments"), 1);

    copy = Copy(copier, "0 500 hsbw rlineto", result);
    EXPECT_EQ(result, CType1CharStringParser::kStackError);
    // An underflow ends the parse at once, and the hsbw before it is kept.
    EXPECT_EQ(copy, CharString("0 500 hsbw"));
    // The next copy starts afresh.
    copy = Copy(copier, "10 0 rmoveto", result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(copy, CharString("10 hmoveto"));
}

}  // namespace
}  // namespace PFB
