/*
 * Builds sampled functions from dictionary text and raw sample bytes, and checks which tables load
 * and what they evaluate to. Sampled wraps both in a stream and asks for the function, which is
 * null when the table is refused. The tests then evaluate it with doubles, convert bytes through
 * it, or cast it to CType0Function to look at the unpacked samples. Interpolation is also compared
 * with ReduceWholeGrid, a separate and slower computation on the same random grid.
 */
#include "zidive/color/pdfsampledfunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "function_support.h"

namespace PDF {
namespace {

using Testing::CFunctionFile;
using Testing::CFunctionPtr;
using Testing::CLogCapture;
using Testing::Convert;
using Testing::Evaluate;

// Builds sample data from numbers. The string keeps zero bytes, which a literal passed as a C
// string would end at, and values above 127 keep their bits in the cast to char.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

// The file object is gone when this returns, so the function must live on without it. Callers
// check for null before they evaluate.
CFunctionPtr Sampled(const std::string& entries, const std::string& data) {
    CFunctionFile file;
    return file.MakeFunction(file.Add("<</FunctionType 0 " + entries + ">>", data, true));
}

TEST(SampledFunction, InterpolatesBetweenGridPoints) {
    // Samples 0 and 255 over a Range of [0 1] decode to 0 and 1, so this function returns its
    // input, and a case that adds an entry shows the effect of that entry alone.
    const std::string ramp = "/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8";
    // Encode [0 4] takes 0.125 to grid position 0.5, halfway between the samples, but 0.3 to 1.2,
    // past the last one. In the middle of the 2 by 2 grid the four corners count equally: (0 + 255
    // + 255 + 255) / 4 / 255 = 0.75. The first input varies fastest in the data, so the point (0,
    // 1) is the third sample, 51 / 255 = 0.2. NaN gives the value at the lower end of the Domain.
    const struct {
        std::string entries;
        std::string data;
        std::vector<double> in;
        double out;
    } cases[] = {
        {ramp, Bytes({0, 255}), {0.25}, 0.25},
        {ramp, Bytes({0, 255}), {2.0}, 1.0},
        {ramp, Bytes({0, 255}), {-1.0}, 0.0},
        {ramp, Bytes({0, 255}), {std::numeric_limits<double>::quiet_NaN()}, 0.0},
        // Encode beyond the last grid point takes the last sample.
        {ramp + " /Encode [0 4]", Bytes({0, 255}), {0.3}, 1.0},
        {ramp + " /Encode [0 4]", Bytes({0, 255}), {0.125}, 0.5},
        // Decoded beyond the Range: clipped.
        {ramp + " /Decode [0 2]", Bytes({0, 255}), {1.0}, 1.0},
        {ramp + " /Decode [0 2]", Bytes({0, 255}), {0.25}, 0.5},
        {"/Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8",
         Bytes({0, 255, 255, 255}),
         {0.5, 0.5},
         0.75},
        {"/Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8",
         Bytes({0, 255, 51, 255}),
         {0, 1},
         0.2},
        // An empty Domain maps onto the first Encode value.
        {"/Domain [0.5 0.5] /Range [0 1] /Size [3] /Encode [1 2] /BitsPerSample 8",
         Bytes({0, 51, 255}),
         {0.5},
         0.2},
        // Without inputs the first samples are the outputs.
        {"/Domain [] /Range [0 1] /Size [] /BitsPerSample 8", Bytes({102}), {}, 0.4},
    };
    for (const auto& c : cases) {
        // The case without inputs has no first element to print.
        SCOPED_TRACE(c.entries + " at " + (c.in.empty() ? std::string() : std::to_string(c.in[0])));
        const CFunctionPtr function = Sampled(c.entries, c.data);
        ASSERT_NE(function, nullptr);
        EXPECT_DOUBLE_EQ(Evaluate(*function, c.in)[0], c.out);
    }
}

TEST(SampledFunction, StreamWithSizeIsSampledWithoutType) {
    CFunctionFile file;
    const CFunctionPtr function =
        file.MakeFunction(file.Add("<</Domain [0 1] /Range [0 1] /Size [2]>>", Bytes({0, 255})));
    // The dictionary names neither a FunctionType nor BitsPerSample. Casting a null pointer gives
    // null, so this fails as well when no function was made.
    EXPECT_NE(dynamic_cast<const CType0Function*>(function.get()), nullptr);
}

TEST(SampledFunction, ReadsEveryWidthOfSamples) {
    // Samples are packed from the highest bit down: 0xA5 is 10100101, whose first four bits are 1,
    // 0, 1, 0. Five-bit values cross byte borders: 08 86 42 reads 00001 00010 00011 00100, that is
    // 1 to 4. At 12 bits the lone last digit D is filled up to 0xDFF, whereas the cut-off 32-bit
    // value does not keep its 1, 2, 3.
    const struct {
        int bits;
        std::string data;
        std::vector<std::uint32_t> samples;
    } cases[] = {
        {1, Bytes({0xA5}), {1, 0, 1, 0}},
        {2, Bytes({0x1B}), {0, 1, 2, 3}},
        {4, Bytes({0x3C, 0x7F}), {3, 12, 7, 15}},
        {8, Bytes({7, 200, 9, 0}), {7, 200, 9, 0}},
        // Values run on across bytes; missing bits are ones.
        {12, Bytes({0xAB, 0xCD}), {0xABC, 0xDFF, 0xFFF, 0xFFF}},
        {16, Bytes({0x12, 0x34, 0xFF, 0xFE, 0, 1, 0x80, 0}), {0x1234, 0xFFFE, 1, 0x8000}},
        {24, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), {0x010203, 0x040506, 0x070809, 0x0A0B0C}},
        {5, Bytes({0x08, 0x86, 0x42}), {1, 2, 3, 4}},
        // A 32-bit value the data end in reads as all ones.
        {32,
         Bytes({0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 1, 2, 3}),
         {1, 0xFFFFFFFF, 0x80000000, 0xFFFFFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        // Two inputs of two points and one output need exactly four samples, as many as each case
        // lists.
        const CFunctionPtr function = Sampled(
            "/Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample " + std::to_string(c.bits), c.data);
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(dynamic_cast<const CType0Function&>(*function).GetSamples(), c.samples);
    }
    // The largest 32-bit value decodes to the upper Decode value exactly.
    const CFunctionPtr wide = Sampled("/Domain [0 1] /Range [0 9] /Decode [1 7] /Size [1] /BitsPerSample 32",
                                      Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(Evaluate(*wide, {0.0}), std::vector<double>{7.0});
}

TEST(SampledFunction, RefusesTablesItCannotHold) {
    // As 8-bit samples these are 64 values, which can back a table of up to 256; the Size of 257
    // below is one too many.
    const std::string data(64, '\x10');
    const struct {
        std::string entries;
        std::string data;
    } cases[] = {
        {"/Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8", data},
        {"/Domain [0 1] /Range [0 1] /Size [-1] /BitsPerSample 8", data},
        {"/Domain [0 1] /Range [0 1] /BitsPerSample 8", data},
        {"/Domain [0 1 0 1] /Range [0 1] /Size [2] /BitsPerSample 8", data},
        {"/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 0", data},
        {"/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample -8", data},
        {"/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 33", data},
        // 2^32 + 2^17 + 1 values: their 32-bit count would wrap to 131,073.
        {"/Domain [0 1 0 1] /Range [0 1] /Size [65537 65537] /BitsPerSample 8", data},
        {"/Domain [0 1 0 1] /Range [0 1] /Size [4096 4097] /BitsPerSample 8", data},
        // More than four times the values the data hold, or no data.
        {"/Domain [0 1] /Range [0 1] /Size [257] /BitsPerSample 8", data},
        {"/Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        // A new capture for each case, so that the count of 1 belongs to this refusal and not to
        // earlier ones.
        CLogCapture log;
        EXPECT_EQ(Sampled(c.entries, c.data), nullptr);
        EXPECT_EQ(log.Count("Error creating function."), 1);
    }
    // Inputs of two grid points each double the corners an evaluation
    // reads: one output over 13 such inputs reads 8,192 values and loads,
    // over 14 it is refused (an input of one point adds no corner), and so
    // is a 20-input table whose data would back it.
    const auto cube = [](int inputs, int outputs, int flatInputs) {
        std::string domain, range, size;
        for (int i = 0; i < inputs + flatInputs; ++i) domain += "0 1 ";
        for (int i = 0; i < outputs; ++i) range += "0 1 ";
        for (int i = 0; i < inputs; ++i) size += "2 ";
        for (int i = 0; i < flatInputs; ++i) size += "1 ";
        // One byte for each value, outputs * 2^inputs in total, so the data are complete and a
        // refusal cannot come from a lack of them.
        const std::string data(static_cast<std::size_t>(outputs) << inputs, '\x80');
        return Sampled(
            "/Domain [" + domain + "] /Range [" + range + "] /Size [" + size + "] /BitsPerSample 8", data);
    };
    // The calls below sit at this limit and at twice its value: 2^13 * 1 and 2^11 * 4 are 8192,
    // while 2^14 * 1 and 2^12 * 4 are 16384. If the constant changes, their sizes have to change
    // too.
    static_assert(CType0Function::kMaxCornerReads == 8192);
    EXPECT_NE(cube(13, 1, 5), nullptr);
    EXPECT_NE(cube(11, 4, 0), nullptr);
    EXPECT_EQ(cube(14, 1, 0), nullptr);
    EXPECT_EQ(cube(12, 4, 0), nullptr);
    EXPECT_EQ(cube(20, 1, 0), nullptr);
    // A table a quarter backed by its data loads; the rest reads as ones.
    const CFunctionPtr shortData = Sampled("/Domain [0 1] /Range [0 1] /Size [256] /BitsPerSample 8", data);
    ASSERT_NE(shortData, nullptr);
    // Input 1 reads sample 255, far behind the 64 bytes present. A byte of the data would have
    // given 16 / 255 instead.
    EXPECT_EQ(Evaluate(*shortData, {1.0}), std::vector<double>{1.0});
    // Constructed directly, such a table evaluates to the lower Range bound.
    CFunctionFile file;
    // The constructor cannot return null as MakeFunction does, so an object exists even for a
    // table of no points. IsEvaluable tells the two apart.
    const CType0Function direct(
        file.GetObject(file.Add("<</Domain [0 1] /Range [0.5 1] /Size [0]>>", data), 0));
    EXPECT_FALSE(direct.IsEvaluable());
    EXPECT_EQ(Evaluate(direct, {0.7}), std::vector<double>{0.5});
}

TEST(SampledFunction, OversizedEntriesStayInTheirTables) {
    // 40 sizes and 80 Encode and Decode numbers for two inputs and outputs.
    std::string sizes = "[2 2", pairs = "[";
    // Counting from 2 adds 38 sizes to the two already written. The surplus values are 9, so
    // taking one of them for a real size would ask for a larger grid.
    for (int i = 2; i < 40; ++i) sizes += " 9";
    for (int i = 0; i < 40; ++i) pairs += " 0 1";
    const CFunctionPtr function = Sampled("/Domain [0 1 0 1] /Range [0 1 0 1] /BitsPerSample 8 /Size " +
                                              sizes + "] /Encode " + pairs + "] /Decode " + pairs + "]",
                                          Bytes({0, 0, 255, 0, 0, 255, 255, 255}));
    ASSERT_NE(function, nullptr);
    // The last of the four grid points holds 255 for both outputs.
    EXPECT_EQ(Evaluate(*function, {1, 1}), (std::vector<double>{1, 1}));
}

// The grid reduced input by input over every block, as a plain reference.
std::vector<double> ReduceWholeGrid(std::vector<double> values, const std::vector<int>& sizes, int outputs,
                                    const std::vector<double>& encoded) {
    // Distance between neighbours along the current input. The outputs of a point lie side by side
    // and the first input varies fastest, so it starts at the number of outputs.
    std::size_t stride = outputs;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const double e = encoded[i];
        const int last = sizes[i] - 1;
        // Position 1.25 on three points gives lower 1, upper 2 and f 0.25. Outside the grid both
        // ends are the nearest edge point, and on the last point upper stays at lower, so nothing
        // behind the grid is read.
        const int lower = e < 0 ? 0 : e > last ? last : static_cast<int>(e);
        const int upper = e < 0 || e > last || lower == last ? lower : lower + 1;
        const double f = e < 0 || e > last ? 0.0 : e - lower;
        const std::size_t block = stride * sizes[i];
        // Each block collapses into its first entries. The next input steps by whole blocks, so it
        // finds exactly these reduced values and ignores what is left between them. This is why
        // the inputs must be taken in order.
        for (std::size_t start = 0; start < values.size(); start += block)
            for (int c = 0; c < outputs; ++c)
                values[start + c] =
                    values[start + lower * stride + c] * (1 - f) + values[start + upper * stride + c] * f;
        stride = block;
    }
    // After the last input the grid is a single block, with the results at its front.
    values.resize(outputs);
    return values;
}

TEST(SampledFunction, CellInterpolationMatchesTheWholeGridReduction) {
    // Must agree with the Size written in the dictionary below, since the reference works from
    // this copy.
    const std::vector<int> sizes = {3, 4, 2};
    // A fixed seed gives the same sample table on each run, so a failing trial can be repeated.
    std::mt19937 random(7);
    std::string data;
    std::vector<double> values;
    for (int i = 0; i < 3 * 4 * 2 * 2; ++i) {
        const int value = static_cast<int>(random() % 65536);
        // High byte first, as 16-bit samples are stored.
        data += Bytes({value >> 8, value & 0xFF});
        values.push_back(value);
    }
    const CFunctionPtr function =
        Sampled("/Domain [0 1 0 1 0 1] /Range [0 1 0 1] /Size [3 4 2] /BitsPerSample 16", data);
    ASSERT_NE(function, nullptr);
    // Reaches a tenth beyond the Domain on both sides, so clamped inputs are covered too.
    std::uniform_real_distribution<double> point(-0.1, 1.1);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<double> in(3), encoded(3);
        for (int i = 0; i < 3; ++i) {
            // One trial in ten is rounded to quarters, which lands on grid points and edges that
            // random values would hardly hit: 0.5 is exactly the middle one of three points.
            in[i] = trial % 10 == 0 ? std::round(point(random) * 4) / 4 : point(random);
            // Without an Encode entry the Domain maps onto 0 to size - 1, so 0.5 on three points
            // is position 1.
            encoded[i] = std::clamp(in[i], 0.0, 1.0) * (sizes[i] - 1);
        }
        const std::vector<double> expected = ReduceWholeGrid(values, sizes, 2, encoded);
        const std::vector<double> got = Evaluate(*function, in);
        // The reference mixes raw samples. Dividing by 65535 brings them to the Range of [0 1],
        // which serves as Decode when none is given.
        for (int c = 0; c < 2; ++c) EXPECT_NEAR(got[c], expected[c] / 65535, 1e-12) << trial;
    }
}

TEST(SampledFunction, BufferFormReadsAllInputsOfAPixel) {
    const CFunctionPtr function =
        Sampled("/Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8", Bytes({0, 255, 51, 255}));
    ASSERT_NE(function, nullptr);
    // Eight bytes at two per pixel are the four corners, in the order of the samples. Reading one
    // input per pixel would return other values.
    EXPECT_EQ(Convert(*function, {0, 0, 255, 0, 0, 255, 255, 255}, 2),
              (std::vector<unsigned char>{0, 255, 51, 255}));
    CLogCapture log;
    // Two inputs need two decode pairs, but three numbers are given. The conversion is refused
    // with one message; the table itself would have given 0 for this pixel, not 0xAA.
    EXPECT_EQ(Convert(*function, {0, 0}, 2, {0, 1, 0}), std::vector<unsigned char>{0xAA});
    EXPECT_EQ(log.Count("Invalid decode or encode range."), 1);
}

}  // namespace
}  // namespace PDF
