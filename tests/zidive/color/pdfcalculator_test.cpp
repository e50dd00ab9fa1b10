/*
 * Runs short PostScript calculator programs and checks the flat code the parser makes, the values
 * a run leaves on the stack and the messages logged on the way. Two helpers carry most tests: one
 * prints the parsed items as text, the other runs a program on given inputs into outputs prefilled
 * with a marker. The tests go from parsing and its limits to operators, errors, runaway recursion
 * and the order of outputs. The last one takes its expected values from a ghostscript process and
 * is skipped where none is installed.
 */
#include "color/pdfcalculator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>

#include "hang_bound.h"
#include "pdffile_double.h"
#include "stream_support.h"
#include "tool_support.h"

namespace PDF {
namespace {

using Testing::CLogCapture;
using Kind = CCalculator::TKind;

// Fills each output before a run, so a slot that Calculate leaves alone can be told from a result.
// No program here yields -99; a new case must not either.
constexpr double kUnwritten = -99.0;

// The flag and the outputs are checked apart, because a logged error need not fail the run: "7 0
// idiv" logs a message, returns true and leaves 7.
struct TRun {
    bool ok;
    std::vector<double> out;
};

// The inputs go on the stack in order, the last on top, before the program runs. An empty program
// with inputs 1 2 3 and two outputs therefore gives 2 3.
TRun RunProgram(const std::string& program, std::vector<double> in, int outputs) {
    CCalculator calculator(Testing::Memory(program).Get());
    TRun run{false, std::vector<double>(outputs, kUnwritten)};
    run.ok = calculator.Calculate(in.data(), static_cast<int>(in.size()), run.out.data(), outputs);
    return run;
}

// The text has to bring its own separator: "1 " three times is "1 1 1 ", three tokens, while "1"
// three times would be the single number 111.
std::string Repeat(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

// The code items as text: P(first,length), I, R, O.
std::string Layout(const std::string& program) {
    CCalculator calculator(Testing::Memory(program).Get());
    std::ostringstream text;
    for (const CCalculator::COperand& item : calculator.GetCode()) {
        switch (item.kind) {
            // first is an index into the same flat array, and length counts nested items too. "{ 2
            // mul }" gives P1,3 P2,2 I2 O8: item 0 spans items 1 to 3, and item 1, the braces,
            // spans items 2 and 3.
            case CCalculator::eProcedure:
                text << "P" << item.procedure.first << "," << item.procedure.length << " ";
                break;
            case CCalculator::eInteger:
                text << "I" << item.integer << " ";
                break;
            // The stream prints six significant digits, so 4294967296 shows as 4.29497e+09. A
            // check of more digits has to read item.real itself.
            case CCalculator::eReal:
                text << "R" << item.real << " ";
                break;
            // Opcodes appear as bare numbers, 5 for add and 8 for mul, so renumbering the opcodes
            // changes the expected layouts.
            default:
                text << "O" << item.opcode << " ";
                break;
        }
    }
    return text.str();
}

// Item 0 is a procedure around the whole program, there even for an empty one. An integer that
// does not fit 32 bits becomes a real: -2147483648 stays I, 2147483648 turns into R. A bad token
// ends the parse, and each procedure still open logs it: in "{ 2 foo 3 }" the 3 is dropped and two
// errors are counted, for the braces and for the outer procedure.
TEST(Calculator, ReadsProgramsIntoFlatCode) {
    const struct {
        const char* program;
        const char* layout;
        int errorTokens;
    } cases[] = {
        {"{ 2 mul }", "P1,3 P2,2 I2 O8 ", 0},
        {"{ dup 0.5 gt { pop 1 } { 2 mul } ifelse }", "P1,11 P2,10 O39 R0.5 O32 P6,2 O38 I1 P9,2 I2 O8 O35 ",
         0},
        {"-.5 +7 1e3 007 4294967296 -2147483648 2147483648",
         "P1,7 R-0.5 I7 R1000 I7 R4.29497e+09 I-2147483648 R2.14748e+09 ", 0},
        {"1e9999999999 -1e-9999999999", "P1,2 Rinf R-0 ", 0},
        {"{ 2 foo 3 }", "P1,2 P2,1 I2 ", 2},
        {"3x 4", "P1,0 ", 1},
        {"1 % note } 2\n 3 %", "P1,2 I1 I3 ", 0},
        {"truncate bitshift truncates", "P1,2 O19 O26 ", 1},
        {"1 2 add", "P1,3 I1 I2 O5 ", 0},
        {"", "P1,0 ", 0},
        {"(abc) 1", "P1,0 ", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // Has to exist before Layout runs, since the errors are logged while the program is
        // parsed. A new capture for each row starts the count from zero.
        CLogCapture log;
        EXPECT_EQ(Layout(c.program), c.layout);
        EXPECT_EQ(log.Count("Error token"), c.errorTokens);
    }
    // Compared as a number, because the text form would hide a small error. Index 1 is the first
    // token, after the outer procedure.
    CCalculator real(Testing::Memory("1.5E-1").Get());
    EXPECT_NEAR(real.GetCode()[1].real, 0.15, 1e-15);
    // A null stream gives what an empty program gives, the outer procedure alone.
    CCalculator none(nullptr);
    EXPECT_EQ(none.GetCode().size(), 1u);
}

// Of the 150 nested braces 100 are kept, which with the outer procedure makes 101 items. The 1 in
// the middle is never reached.
TEST(Calculator, DeepOrLongProgramsAreCut) {
    CLogCapture log;
    CCalculator deep(Testing::Memory(Repeat("{ ", 150) + "1" + Repeat(" }", 150)).Get());
    // 101 procedures open when the limit is met: each logs once.
    EXPECT_EQ(deep.GetCode().size(), 101u);
    EXPECT_EQ(log.Count("Error token"), 101);
    // 80000 tokens, cut so that the total, outer procedure included, is exactly the limit.
    CCalculator longProgram(Testing::Memory(Repeat("1 pop ", 40000)).Get());
    EXPECT_EQ(longProgram.GetCode().size(), static_cast<std::size_t>(CCalculator::kMaxCodeItems));
}

TEST(Calculator, OperatorsFollowTheLanguage) {
    // Expected values run from the bottom of the stack to its top, with true as 1 and false as 0.
    // Angles are degrees from 0 up to 360, so "-1 0 atan" is 270. Roll counts wrap: rolling 3
    // values by 7 equals rolling by 1, giving 3 1 2. A shift by 33 acts as a shift by 1.
    const struct {
        const char* program;
        std::vector<double> out;
    } cases[] = {
        {"2 3 exp 1 -1 atan 0 -1 atan -1 0 atan 1 0 atan", {8, 135, 180, 270, 90}},
        {"7 2 idiv -7 2 mod 7 3 mod", {3, -1, 1}},
        {"2.5 round -2.5 round 2.7 truncate -2.7 truncate 3.2 ceiling -3.2 floor", {3, -3, 2, -2, 4, -4}},
        {"1 2 3 3 1 roll", {3, 1, 2}},
        {"1 2 3 3 -1 roll", {2, 3, 1}},
        {"1 2 0 0 roll", {1, 2}},
        {"1 2 3 3 7 roll", {3, 1, 2}},
        {"1 true add 2 false mul", {2, 0}},
        {"1 2 3 2 copy", {1, 2, 3, 2, 3}},
        {"5 6 7 2 index 0 index", {5, 6, 7, 5, 5}},
        {"true false xor true true and false not 12 10 and 12 10 xor 5 not", {1, 1, 1, 8, 6, -6}},
        {"1 3 bitshift -16 -2 bitshift 1 33 bitshift", {8, -4, 2}},
        {"2 2.0 eq 1 2 ne 3 2 gt 2 2 ge 1 2 lt 3 2 le true 1 eq", {1, 1, 1, 1, 1, 0, 1}},
        {"2.5 cvi -2.5 cvi true cvi 3 cvr 1 2 div 4 neg -4 abs -2.5 abs", {2, -2, 1, 3, 0.5, -4, 4, 2.5}},
        {"90 sin 180 cos 100 log 1 ln 16 sqrt", {1, -1, 2, 0, 4}},
        {"1 true { 10 add } if 2 false { 10 add } if 3 true { 10 } { 20 } ifelse false { 10 } { 20 } ifelse",
         {11, 2, 3, 10, 20}},
        // 32-bit integers wrap; conversions saturate.
        {"2147483647 1 add -2147483648 abs -2147483648 neg 65536 65536 mul",
         {-2147483648.0, -2147483648.0, -2147483648.0, 0}},
        {"-2147483648 -1 idiv -2147483648 -1 mod 1e300 cvi -1e300 cvi 1e300 round",
         {-2147483648.0, 0, 2147483647, -2147483648.0, 2147483647}},
        {"1e10 truncate", {1e10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // Asks for as many outputs as the row lists, so values lying deeper on the stack would go
        // unnoticed.
        const TRun run = RunProgram(c.program, {}, static_cast<int>(c.out.size()));
        EXPECT_TRUE(run.ok);
        for (std::size_t i = 0; i < c.out.size(); ++i) EXPECT_NEAR(run.out[i], c.out[i], 1e-12) << i;
    }
}

TEST(Calculator, ErrorsLeaveADefinedStack) {
    // Zero divisors and bad arguments are logged, leave one operand and let the run go on.
    // Underflow, overflow and wrong types end the procedure, and at the outer level the run fails
    // with its output unwritten. Of plain numbers 199 fit and the 200th overflows, while dup may
    // still add one to 199. In the last row roll takes 150 values and moves the 2 from the top to
    // the bottom, so a 1 comes out.
    const struct {
        std::string program;
        bool ok;
        std::vector<double> out;  // from the last output down, as popped
        const char* message;
    } cases[] = {
        {"7 0 idiv", true, {7}, "PostScript: Argument of 'idiv' is zero"},
        {"7 0 mod", true, {7}, "PostScript: Argument of 'mod' is zero"},
        {"7 0 div", true, {7}, "PostScript: Argument of 'div' is zero"},
        {"-4 sqrt", true, {-4}, "PostScript: argument of sqrt is negative"},
        {"0 0 atan", true, {0}, "PostScript: atan(0/0)"},
        {"pop", false, {kUnwritten}, "PostScript: Stack underflow"},
        {"1 add", false, {kUnwritten}, "PostScript: Stack underflow"},
        {"1 2 -300 index", false, {kUnwritten}, "PostScript: Stack underflow"},
        {"1 2 300 index", false, {kUnwritten}, "PostScript: Stack underflow"},
        {"1 2 2 index", false, {kUnwritten}, "PostScript: Stack underflow"},
        {"1 2 5 copy", false, {kUnwritten}, "PostScript: Stack underflow"},
        {"1 2 -1 copy", false, {kUnwritten}, "PostScript: Stack underflow"},
        {"1 2 5 1 roll", false, {kUnwritten}, "PostScript: Stack underflow"},
        {"1 2 -5 1 roll", true, {2}, nullptr},
        {"1 2 { 3 } add", false, {kUnwritten}, "PostScript: Type check"},
        {"1 5 if 2", false, {kUnwritten}, "PostScript: Type check"},
        {"1 { 3 } if", false, {kUnwritten}, "PostScript: Type check"},
        {"true { 3 } 4 ifelse", false, {kUnwritten}, "PostScript: Type check"},
        // An error inside a conditional stops only its procedure.
        {"true { pop 5 } if 6", true, {6}, "PostScript: Stack underflow"},
        {Repeat("1 ", 200), false, {kUnwritten}, "PostScript: Stack overflow"},
        {Repeat("1 ", 199) + "dup", true, {1}, nullptr},
        {Repeat("1 ", 199) + "dup true", false, {kUnwritten}, "PostScript: Stack overflow"},
        {Repeat("1 ", 100) + "99 copy", false, {kUnwritten}, "PostScript: Stack overflow"},
        {Repeat("1 ", 149) + "2 150 1 roll", true, {1}, nullptr},
    };
    for (const auto& c : cases) {
        // Shortens the trace for the programs made of hundreds of repeated tokens.
        SCOPED_TRACE(c.program.substr(0, 40));
        CLogCapture log;
        const TRun run = RunProgram(c.program, {}, static_cast<int>(c.out.size()));
        EXPECT_EQ(run.ok, c.ok);
        EXPECT_EQ(run.out, c.out);
        // Exactly one message, so an error inside a conditional is not logged again by the
        // procedure around it. A null message leaves the log unchecked.
        if (c.message != nullptr) EXPECT_EQ(log.Count(c.message), 1);
    }
}

TEST(Calculator, ProceduresThatRunThemselvesStop) {
    // In the first program "dup true exch if" runs the procedure with a copy beneath it; there
    // "true 1 index if" fetches that copy and runs it again. A limit on depth alone would end this
    // one but not the second, whose runs double with each level, so the total work has to be
    // bounded too.
    const char* cases[] = {
        // Runs a copy of itself left beneath it, without end.
        "{ true 1 index if } dup true exch if",
        // Each level runs the next twice: 2^100 runs.
        "{ dup dup true exch if true exch if } dup true exch if",
    };
    for (const char* program : cases) {
        SCOPED_TRACE(program);
        const auto start = std::chrono::steady_clock::now();
        // The result is ignored; only the return within the bound matters.
        RunProgram(program, {}, 1);
        // A bound far above the time taken, which sanitizers and a busy machine
        // stretch: it fails a runaway, not a slow run.
        EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
    }
}

// Outputs are filled from the last one down, so when values run short the first slots stay
// unwritten: "{ pop }" on 1 2 3 leaves 1 2 for three outputs. A procedure on top uses up its slot
// without filling it.
TEST(Calculator, OutputsComeFromTheTopOfTheStack) {
    EXPECT_EQ(RunProgram("", {1, 2, 3}, 2).out, (std::vector<double>{2, 3}));
    EXPECT_EQ(RunProgram("{ pop }", {1, 2, 3}, 3).out, (std::vector<double>{kUnwritten, 1, 2}));
    EXPECT_EQ(RunProgram("{ 4 }", {1}, 2).out, (std::vector<double>{1, 4}));
    // A procedure left on the stack gives no value.
    EXPECT_EQ(RunProgram("{ 4 { 5 } }", {}, 2).out, (std::vector<double>{4, kUnwritten}));
}

// Every operator against ghostscript running the same procedures (its reals
// are single precision). Halves round away from zero here, so none is
// rounded.
TEST(Calculator, OperatorsGiveGhostscriptsResults) {
    if (!Testing::Succeeds("gs --version")) GTEST_SKIP() << "ghostscript is not installed";
    const char* programs[] = {
        "3 -4 abs -2.5 abs add 5 3 sub 4 neg 6 7 mul",
        "7 2 idiv -7 2 mod 7 -2 mod 1 4 div",
        "2.7 cvi -2.7 cvi 3 cvr 2.3 floor -2.3 ceiling 2.4 round -2.6 round 2.7 truncate",
        "30 sin 60 cos 1 -1 atan 0 -1 atan -1 0 atan 1 2 atan",
        "2 3 exp 100 log 10 ln 16 sqrt 2 0.5 exp",
        "12 10 and 12 10 or 12 10 xor 5 not true false and true not true false or false true xor",
        "1 4 bitshift -16 -2 bitshift 256 -3 bitshift",
        "2 1 eq 2 2.0 eq 3 2 gt 2 3 ge 1 2 lt 2 2 le 1 2 ne",
        "1 2 3 2 copy 1 index exch pop dup 4 1 roll 5 -2 roll",
        "0.3 dup 0.5 gt { pop 1 } { 2 mul } ifelse 1 true { 10 add } if 2 false { 10 add } if",
        "0.7 dup 0.5 gt { pop 1 } { 2 mul } ifelse",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        // The program runs inside an array whose elements are printed one by one, with booleans
        // turned into 1 or 0 as the calculator gives them. It stands within single quotes for the
        // shell, so no program may contain one.
        const std::string reference =
            Testing::Output(std::string("gs -q -dNODISPLAY -dSAFER -dBATCH -c '[ ") + program +
                            " ] { dup type /booleantype eq { { 1 } { 0 } ifelse } "
                            "if = } forall' 2>&1");
        std::istringstream values(reference);
        std::vector<double> expected;
        // Stops at the first word that is not a number. Error text from ghostscript, merged in by
        // 2>&1, thus leaves the list empty, and the assertion prints it.
        for (double value; values >> value;) expected.push_back(value);
        ASSERT_FALSE(expected.empty()) << reference;
        const TRun run = RunProgram(program, {}, static_cast<int>(expected.size()));
        EXPECT_TRUE(run.ok);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(run.out[i], expected[i], 1e-5 * std::max(1.0, std::fabs(expected[i]))) << i;
    }
}

}  // namespace
}  // namespace PDF
