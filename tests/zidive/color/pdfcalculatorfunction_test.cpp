/*
 * Checks what a calculator function adds around the bare calculator: clipping to Domain and Range,
 * a value for outputs the program leaves empty, the conversion of byte buffers and the result
 * without a program. Most functions come from a helper that wraps dictionary entries and program
 * text into a stream object. They are then evaluated one point at a time or over rows of pixels.
 */
#include "zidive/color/pdfcalculatorfunction.h"

#include <gtest/gtest.h>

#include <limits>

#include "function_support.h"

namespace PDF {
namespace {

using Testing::CFunctionFile;
using Testing::CFunctionPtr;
using Testing::CLogCapture;
using Testing::Convert;
using Testing::Evaluate;

// The file is local and gone when this returns, so the function must not need it during
// evaluation. The true makes the object a stream even if the program is empty.
CFunctionPtr Calculator(const std::string& entries, const std::string& program) {
    CFunctionFile file;
    return file.MakeFunction(file.Add("<<" + entries + ">>", program, true));
}

TEST(CalculatorFunction, ClipsInputsAndOutputs) {
    const CFunctionPtr function = Calculator("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ 2 mul }");
    ASSERT_NE(function, nullptr);
    // 0.8 doubles to 1.6 and is cut to the Range. 1.5 is cut to 1 before the program and its
    // result 2 after it. NaN, which no plain comparison catches, has to come out as the Domain
    // minimum.
    const struct {
        double in, out;
    } cases[] = {
        {0.3, 0.6}, {0.8, 1.0}, {1.5, 1.0}, {-1.0, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Evaluate(*function, {c.in}), std::vector<double>{c.out});
    }
    // A stream without type and without Size is a calculator function.
    EXPECT_NE(dynamic_cast<const CType4Function*>(Calculator("/Domain [0 1] /Range [0 1]", "{ }").get()),
              nullptr);
}

TEST(CalculatorFunction, OutputsWithoutValuesAreTheRangeMinimum) {
    // The stack fills the outputs from the last one back, so the single 0.5 of the first row lands
    // in the third. In the last row "0 0 div" leaves one 0; the top three values 2 3 0 are then
    // clipped to 1 1 0.
    const struct {
        const char* program;
        std::vector<double> out;
    } cases[] = {
        {"{ pop 0.5 }", {0.25, 0.5, 0.5}},    {"{ pop }", {0.25, 0.5, -1}},
        {"{ pop pop pop }", {0.25, 0.5, -1}}, {"{ pop -1 ln 0.75 }", {0.25, 0.5, 0.75}},
        {"{ 1 2 3 0 0 div }", {1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const CFunctionPtr function =
            Calculator("/FunctionType 4 /Domain [0 1] /Range [0.25 1 0.5 1 -1 1]", c.program);
        ASSERT_NE(function, nullptr);
        const std::vector<double> out = Evaluate(*function, {0.9});
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(out[j], c.out[j], 1e-15) << j;
    }
}

TEST(CalculatorFunction, BufferFormGivesEveryPixelItsOwnOutputs) {
    // The first pixel gives two values, the second none: it gets the Range
    // minimum rather than the first pixel's values.
    const CFunctionPtr function = Calculator("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0.2 1]",
                                             "{ 0.5 gt { pop 1 1 } { pop pop } ifelse }");
    ASSERT_NE(function, nullptr);
    // Pixel 0 255: the 1 on top exceeds 0.5, so both outputs are 1. Pixel 0 0: the second pop
    // finds the stack empty, and the minima 0 and 0.2 become the bytes 0 and 51.
    EXPECT_EQ(Convert(*function, {0, 255, 0, 0}, 2), (std::vector<unsigned char>{255, 255, 0, 51}));
    // One-input rows beyond the table threshold convert the same way.
    const CFunctionPtr ramp = Calculator("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ 1 exch sub }");
    // 600 pixels wrap past 255, so every byte value occurs at least twice.
    std::vector<unsigned char> row(600);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(i);
    const std::vector<unsigned char> converted = Convert(*ramp, row, 1);
    // One-pixel calls serve as the reference, and the long row has to match them exactly.
    for (std::size_t i = 0; i < row.size(); ++i) ASSERT_EQ(converted[i], Convert(*ramp, {row[i]}, 1)[0]) << i;
}

// Without data or the stream flag the object is a plain dictionary, so there is no program to
// read. The inputs stay on the stack as with an empty program, and the two outputs take the top
// two of three.
TEST(CalculatorFunction, MissingProgramReturnsTheLastInputs) {
    CFunctionFile file;
    const CType4Function function(
        file.GetObject(file.Add("<</FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1 0 1]>>"), 0));
    EXPECT_EQ(Evaluate(function, {0.1, 0.2, 0.3}), (std::vector<double>{0.2, 0.3}));
}

}  // namespace
}  // namespace PDF
