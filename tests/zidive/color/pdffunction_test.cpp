/*
 * Checks PDF function objects built from dictionary text: which definitions are accepted, and what
 * the accepted ones compute. Definitions go through MakeFunction, which gives null for a refused
 * one; results are then read with Evaluate, for doubles, or Convert, for rows of bytes. Refusals
 * are matched with the log messages that a CLogCapture collects, so the capture has to exist
 * before the function is made. Most tests walk a table of cases with exact expected values. The
 * last one renders images with ghostscript and compares the pixels with the bytes that Convert
 * gives for the same samples.
 */
#include "zidive/color/pdffunction.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "function_support.h"
#include "pdfbuilder.h"
#include "tool_support.h"
#include "zidive/color/pdfexponentialfunction.h"
#include "zidive/color/pdfstitchingfunction.h"

namespace PDF {
namespace {

using Testing::CFunctionFile;
using Testing::CFunctionPtr;
using Testing::CLogCapture;
using Testing::Convert;
using Testing::Evaluate;
using Testing::MakeFunction;
using Testing::ParseText;

// Alternates 0 and 1 starting with 0, so the numbers pair up as intervals [0 1]. An odd count
// leaves a last 0 without a partner: 63 numbers make 31 whole pairs, hence the 31 inputs expected
// below, while 64 make 32 pairs and are refused.
std::string Numbers(int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += (i % 2 ? " 1" : " 0");
    return text + "]";
}

TEST(Function, FactoryRecognisesTypesAndRefusesTheRest) {
    // Without a FunctionType the entries decide: an integer N gives an exponential function,
    // Functions a stitching one. The real number 1.0 does not count as such an N, so that
    // dictionary ends up as type -1.
    const struct {
        std::string text;
        int inputs;  // -1: refused
        int outputs;
        // Null where the case makes no claim about the log.
        const char* message;
    } cases[] = {
        {"<</FunctionType 2 /Domain [0 1] /N 1>>", 1, 1, nullptr},
        {"<</N 1 /C0 [0 0 0] /C1 [1 1 1]>>", 1, 3, nullptr},
        {"<</N 1.0>>", -1, 0, "Unknown function type -1"},
        {"<</FunctionType 1 /Domain [0 1]>>", -1, 0, "Unknown function type 1"},
        {"<</Functions [<</N 2>>] /Domain [0 1]>>", 1, 1, nullptr},
        {"<</FunctionType 2 /N 1 /Domain " + Numbers(63) + ">>", 31, 1, nullptr},
        {"<</FunctionType 2 /N 1 /Domain " + Numbers(64) + ">>", -1, 0, "Error creating function."},
        {"<</FunctionType 2 /N 1 /Range " + Numbers(64) + ">>", -1, 0, "Error creating function."},
        // A function needs its one input.
        {"<</FunctionType 2 /N 1 /Domain [0]>>", -1, 0, "Error creating function."},
        {"[<</N 1>> <</N 2 /C0 [0.5]>>]", 1, 2, nullptr},
        {"[<</N 1>> <</N 2 /Domain [0 1 0 1]>>]", -1, 0,
         "Functions in array not consistent: 1 vs. 2 inputs."},
        {"[/N]", -1, 0, "Invalid function array element 0."},
        {"[]", -1, 0, "Invalid function array element 0."},
        {"[<</N 1>> <</N 1 /Range [0]>>]", -1, 0, "Invalid function array element 1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Made anew for each case, so that the count below covers the messages of this definition
        // alone.
        CLogCapture log;
        const auto function = MakeFunction(c.text);
        if (c.inputs < 0) {
            EXPECT_EQ(function, nullptr);
        } else {
            // ASSERT leaves the whole test, not just this case, because the calls below would go
            // through a null pointer.
            ASSERT_NE(function, nullptr);
            EXPECT_EQ(function->GetInputCount(), c.inputs);
            EXPECT_EQ(function->GetOutputCount(), c.outputs);
        }
        if (c.message != nullptr) EXPECT_EQ(log.Count(c.message), 1);
    }
}

TEST(Function, ArraysHoldAtMostAColoursComponents) {
    std::string members;
    for (int i = 0; i < 33; ++i) members += "<</N 1>>";
    EXPECT_EQ(MakeFunction("[" + members + "]"), nullptr);
    // One member "<</N 1>>" is 8 characters long, so this takes off exactly the last one and
    // leaves 32.
    members.resize(members.size() - 8);
    const auto function = MakeFunction("[" + members + "]");
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->GetOutputCount(), 32);
}

TEST(Function, StreamsInFunctionArraysAreRefused) {
    CFunctionFile file;
    // The true makes the object a stream even though its data is empty. As a plain dictionary the
    // same entries would be a valid exponential function, so the refusal can only come from the
    // stream.
    const int sampled = file.Add("<</FunctionType 2 /N 1>>", "", true);
    const int array = file.Add("[" + std::to_string(sampled) + " 0 R]");
    CLogCapture log;
    EXPECT_EQ(file.MakeFunction(array), nullptr);
    EXPECT_EQ(log.Count("Invalid function array element 0."), 1);
}

TEST(Function, ArrayMembersGiveOneOutputEachAndReadAllInputs) {
    // Members of two inputs (only the first is read by type 2), one with
    // three outputs of which the first counts.
    const auto function = MakeFunction(
        "[<</N 1 /Domain [0 1 0 1]>> <</N 1 /Domain [0 1 0 1] /C0 [1 1 1] /C1 [0 0 0]>>"
        " <</N 2 /Domain [0 1 0 1] /C0 [0.5] /C1 [1]>>]");
    ASSERT_NE(function, nullptr);
    ASSERT_EQ(function->GetInputCount(), 2);
    // For 0.5 the members give 0.5, then 1 - 0.5 = 0.5, then 0.5 + 0.25 * 0.5 = 0.625. The second
    // input, 0.9, leaves no trace.
    EXPECT_EQ(Evaluate(*function, {0.5, 0.9}), (std::vector<double>{0.5, 0.5, 0.625}));
    // The buffer form reads two bytes per pixel.
    EXPECT_EQ(Convert(*function, {0, 200, 255, 0}, 2),
              (std::vector<unsigned char>{0, 255, 127, 255, 0, 255}));
    // Member 1 converts with the destination pair 1.
    EXPECT_EQ(Convert(*function, {0, 0}, 2, {}, {0, 1, 0, 2, 0, 1}),
              (std::vector<unsigned char>{0, 127, 127}));
}

TEST(Function, BufferFormClampsAndTruncatesOutputs) {
    // The wide Domain lets inputs such as -0.5 and 5.0 through unchanged, so that the clamping
    // seen below is that of the output range.
    const auto identity = MakeFunction("<</N 1 /Domain [-10 10]>>");
    ASSERT_NE(identity, nullptr);
    const struct {
        double value;
        double lower, upper;
        unsigned char byte;
    } cases[] = {
        {1.0, 0, 1, 255},
        {0.999, 0, 1, 254},
        // Beyond the range: its ends, never wrapped low bits.
        {1.004, 0, 1, 255},
        {-0.5, 0, 1, 0},
        {5.0, 0, 1, 255},
        {0.5, 1, 0, 127},
        // An empty range gives its only value.
        {0.5, 0.5, 0.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Both ends of the input range are the same value, so byte 255 maps to exactly that value.
        // For 0.999 the output is 254.745, cut to 254; 1.004 would be 256.02, whose low byte is 0,
        // but gives 255. In the reversed range 1 to 0, 0.5 is half way again and gives 127.
        EXPECT_EQ(Convert(*identity, {255}, 1, {c.value, c.value}, {c.lower, c.upper}),
                  std::vector<unsigned char>{c.byte});
    }
}

TEST(Function, BufferFormWithShortRangesWritesNothing) {
    const auto function = MakeFunction("<</N 1 /C0 [0 0] /C1 [1 1]>>");
    ASSERT_NE(function, nullptr);
    CLogCapture log;
    // Two outputs need four range numbers and get three. The expected 0xAA bytes are the filling
    // that Convert's result keeps when nothing is written: two pixels of two outputs, so four
    // bytes.
    EXPECT_EQ(Convert(*function, {1, 2}, 1, {}, {0, 1, 0}), (std::vector<unsigned char>(4, 0xAA)));
    // Here the input range is the short one, with one number for an input that needs two. The
    // empty list stands for the default range, not for a short one.
    EXPECT_EQ(Convert(*function, {1, 2}, 1, {0}, {}), (std::vector<unsigned char>(4, 0xAA)));
    EXPECT_EQ(log.Count("Invalid decode or encode range."), 2);
}

TEST(Function, LongRowsConvertLikeShortOnes) {
    // Rows beyond 256 one-input pixels go through a table of the 256 bytes.
    const auto function = MakeFunction("<</N 2 /C0 [0 1] /C1 [1 0]>>");
    ASSERT_NE(function, nullptr);
    // 1000 pixels are well past the 256 at which the table takes over.
    std::vector<unsigned char> row(1000);
    // The cast keeps the low byte, so pixel 37 holds 259 - 256 = 3. As 7 is odd, the first 256
    // pixels run through all the byte values once, in mixed order.
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(i * 7);
    const std::vector<unsigned char> whole = Convert(*function, row, 1);
    // Single pixels stay below the table's threshold and so serve as the reference. Pixel i has
    // its two outputs at 2 * i and 2 * i + 1; they run in opposite directions, so swapping them
    // would show.
    for (std::size_t i = 0; i < row.size(); i += 97)
        EXPECT_EQ(Convert(*function, {row[i]}, 1),
                  (std::vector<unsigned char>{whole[2 * i], whole[2 * i + 1]}));
}

TEST(ExponentialFunction, EvaluatesPowersBetweenC0AndC1) {
    // The input 1.7 is clamped to the Domain's end and gives 1. With N 0 the power is 1 whatever
    // the input, so the result is C1. A Range of two pairs cuts three colours down to two outputs.
    const struct {
        const char* text;
        double input;
        std::vector<double> outputs;
    } cases[] = {
        {"<</FunctionType 2 /Domain [0 1] /N 1 /C0 [0] /C1 [1]>>", 0.3, {0.3}},
        {"<</FunctionType 2 /Domain [0 1] /N 1 /C0 [0] /C1 [1]>>", 1.7, {1.0}},
        {"<</FunctionType 2 /Domain [0 1] /N 2 /C0 [0] /C1 [1]>>", 0.5, {0.25}},
        {"<</FunctionType 2 /Domain [0 1] /N 3>>", 0.5, {0.125}},
        {"<</FunctionType 2 /Domain [0 1] /N 0 /C0 [0.2] /C1 [0.7]>>", 0.4, {0.7}},
        {"<</FunctionType 2 /N 1 /C0 [0 0 0] /C1 [1 0.5 0]>>", 0.5, {0.5, 0.25, 0.0}},
        {"<</FunctionType 2 /N 1 /Range [0 1 0 1] /C0 [0 0 0] /C1 [1 0.5 0]>>", 0.5, {0.5, 0.25}},
        // A power that is no number gives the lower Range bound.
        {"<</FunctionType 2 /Domain [-1 1] /Range [0.1 1] /N 0.5>>", -0.25, {0.1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto function = MakeFunction(c.text);
        ASSERT_NE(function, nullptr);
        // Compares doubles for equality, without a tolerance, and also the number of outputs.
        EXPECT_EQ(Evaluate(*function, {c.input}), c.outputs);
    }
    const auto nan = MakeFunction("<</FunctionType 2 /Domain [0.25 1] /N 1>>");
    // An input that is no number is taken as the lower end of the Domain, which N 1 passes on as
    // 0.25.
    EXPECT_EQ(Evaluate(*nan, {std::numeric_limits<double>::quiet_NaN()}), std::vector<double>{0.25});
}

TEST(ExponentialFunction, MoreThan32ColoursOfC0AreRefused) {
    // Left without its closing bracket, which both uses below add.
    std::string c0 = "[";
    for (int i = 0; i < 33; ++i) c0 += " 0";
    CLogCapture log;
    EXPECT_EQ(MakeFunction("<</FunctionType 2 /N 1 /C0 " + c0 + "]>>"), nullptr);
    EXPECT_EQ(log.Count("Error creating function."), 1);
    // Made without the factory, the object exists and caps its outputs at 32, but reports that it
    // can't be evaluated. Code that constructs a function directly has to ask IsEvaluable; callers
    // of the factory get null instead.
    const auto direct = CType2Function(ParseText("<</N 1 /C0 " + c0 + "]>>", nullptr));
    EXPECT_EQ(direct.GetOutputCount(), 32);
    EXPECT_FALSE(direct.IsEvaluable());
}

// The first member runs from 0 to 1 over the lower half, the second from 10 to 20 over the upper,
// so a result tells at once which member was evaluated.
const char kTwoHalves[] =
    "<</FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1]"
    " /Functions [<</N 1 /C0 [0] /C1 [1]>> <</N 1 /C0 [10] /C1 [20]>>]>>";

TEST(StitchingFunction, SelectsTheSubdomainAndEncodesIntoIt) {
    const auto function = MakeFunction(kTwoHalves);
    ASSERT_NE(function, nullptr);
    // A bound belongs to the subdomain above it: 0.5 gives 10, the start of the second member, not
    // 1. 0.75 is half way through 0.5 to 1, is encoded as 0.5 and gives 15. 3.0 and -1.0 are first
    // clamped to the Domain.
    const struct {
        double input;
        double output;
    } cases[] = {{0.25, 0.5}, {0.5, 10.0}, {0.75, 15.0}, {1.0, 20.0}, {3.0, 20.0}, {-1.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Evaluate(*function, {c.input}), std::vector<double>{c.output});
    }
    // Its Range does not clip the members' values.
    const auto narrow = MakeFunction(std::string(kTwoHalves).insert(2, "/Range [0 1]"));
    // The Range was inserted just behind the opening "<<". Were it applied, the result would be 1.
    EXPECT_EQ(Evaluate(*narrow, {1.0}), std::vector<double>{20.0});
}

TEST(StitchingFunction, OddBoundsAndEncodeAreReadAsFarAsTheyGo) {
    // The members cover 0 to 1, 1 to 2 and 5 to 6, so that the value at 0.5 shows both the member
    // and the place in it.
    const char members[] = " /Functions [<</N 1>> <</N 1 /C0 [1] /C1 [2]>> <</N 1 /C0 [5] /C1 [6]>>]";
    // Three members need two bounds. Missing ones take the upper end of the Domain, leaving
    // subdomains of no width at the end, and surplus ones are ignored. With limits 0.3 and 0.6,
    // the input 0.5 is encoded as 0.2 / 0.3 = 2/3 and gives 1 + 2/3 in the second member.
    const struct {
        std::string entries;
        std::vector<double> limits;
        double atHalf;
        const char* message;
    } cases[] = {
        {"/Bounds [0.5] /Encode [0 1 0 1 0 1]", {0, 0.5, 1, 1}, 1.0, "Inconsistent Bounds size"},
        {"/Bounds [0.3 0.6 0.9] /Encode [0 1 0 1 0 1]",
         {0, 0.3, 0.6, 1},
         1.0 + 2.0 / 3,
         "Inconsistent Bounds size"},
        {"/Encode [0 1 0 1 0 1]", {0, 1, 1, 1}, 0.5, "Inconsistent Bounds size"},
        {"/Bounds [0.25 0.75] /Encode [1 0]", {0, 0.25, 0.75, 1}, 1.5, "Inconsistent Encode size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        CLogCapture log;
        const auto function = MakeFunction("<</FunctionType 3 /Domain [0 1] " + c.entries + members + ">>");
        ASSERT_NE(function, nullptr);
        // A cast to a reference throws when the function is of another type, so no null check is
        // needed.
        const auto& stitching = dynamic_cast<const CType3Function&>(*function);
        // Three subdomains have four limits, counting both ends of the Domain.
        for (int i = 0; i <= 3; ++i) EXPECT_EQ(stitching.GetLimit(i), c.limits[i]) << i;
        EXPECT_NEAR(Evaluate(*function, {0.5})[0], c.atHalf, 1e-12);
        EXPECT_EQ(log.Count(c.message), 1);
    }
}

TEST(StitchingFunction, RefusesWhatLeavesNoMemberToEvaluate) {
    // In order: no members, no Functions entry, a member that is no dictionary, members that
    // differ in inputs, then in outputs, bounds that descend, a Domain that runs backwards and a
    // Domain with one number.
    const char* cases[] = {
        "<</FunctionType 3 /Domain [0 1] /Functions []>>",
        "<</FunctionType 3 /Domain [0 1]>>",
        "<</FunctionType 3 /Domain [0 1] /Bounds [0.5] /Functions [<</N 1>> /Oops]>>",
        "<</FunctionType 3 /Domain [0 1] /Bounds [0.5] /Functions [<</N 1>> <</N 1 /Domain [0 1 0 1]>>]>>",
        "<</FunctionType 3 /Domain [0 1] /Bounds [0.5] /Functions [<</N 1>> <</N 1 /C0 [0 0]>>]>>",
        "<</FunctionType 3 /Domain [0 1] /Bounds [0.7 0.3] /Functions [<</N 1>> <</N 1>> <</N 1>>]>>",
        "<</FunctionType 3 /Domain [1 0] /Functions [<</N 1>>]>>",
        "<</FunctionType 3 /Domain [0] /Functions [<</N 1>>]>>",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        CLogCapture log;
        EXPECT_EQ(MakeFunction(text), nullptr);
        // A lower bound rather than an exact count, so that the same message logged more than once
        // for a definition does not fail the case.
        EXPECT_GE(log.Count("Error creating function."), 1);
    }
}

TEST(StitchingFunction, MembersWithMoreOutputsStayWithinTheCallersOutputs) {
    // A member of 32 outputs gives the function 32, written through the
    // stitching function's own room.
    std::string c0 = "[";
    for (int i = 0; i < 32; ++i) c0 += " 0.5";
    const auto wide = MakeFunction("<</FunctionType 3 /Domain [0 1] /Functions [<</N 1 /C0 " + c0 + "]>>]>>");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetOutputCount(), 32);
    // At input 0 the power term is 0, so each output is its C0 value and the C1 that the member
    // leaves out plays no part.
    EXPECT_EQ(Evaluate(*wide, {0.0}), std::vector<double>(32, 0.5));
}

TEST(StitchingFunction, ZeroWidthSubdomainTakesItsEncodeStart) {
    const auto function =
        MakeFunction("<</FunctionType 3 /Domain [0.5 0.5] /Encode [0.25 1] /Functions [<</N 1>>]>>");
    ASSERT_NE(function, nullptr);
    // Encoding divides by the width of the subdomain, here 0.5 - 0.5 = 0. The expected result is
    // the finite start of Encode, passed on by N 1.
    EXPECT_EQ(Evaluate(*function, {0.5}), std::vector<double>{0.25});
}

TEST(StitchingFunction, NestingThatLoopsOrRunsDeepIsRefused) {
    CFunctionFile file;
    // Object 1 lists itself; object 2 leads into 1.
    const int self = file.Add("<</FunctionType 3 /Domain [0 1] /Functions [1 0 R]>>");
    const int outer = file.Add("<</FunctionType 3 /Domain [0 1] /Functions [1 0 R]>>");
    // A chain 20 deep, each level a stitching function of the next.
    int deepest = file.Add("<</N 1>>");
    // Each round refers to the object of the round before and is added right after it, so the
    // numbers of the chain are consecutive; the last check of this test counts back on that.
    for (int i = 0; i < 20; ++i)
        deepest =
            file.Add("<</FunctionType 3 /Domain [0 1] /Functions [" + std::to_string(deepest) + " 0 R]>>");
    // A shared member listed 8 times at each of 6 levels: 8^6 uses.
    int shared = file.Add("<</N 1>>");
    // Only 6 levels deep and free of loops, so neither of those reasons can refuse it. What grows
    // is the number of uses, 8 * 8 * 8 * 8 * 8 * 8 = 262144, if each reference is followed.
    for (int level = 0; level < 6; ++level) {
        std::string members;
        for (int i = 0; i < 8; ++i) members += std::to_string(shared) + " 0 R ";
        shared = file.Add(
            "<</FunctionType 3 /Domain [0 1] /Bounds [0.1 0.2 0.3 0.4 0.5 0.6 0.7] /Encode [0 1 0 1 "
            "0 1 0 1 0 1 0 1 0 1 0 1] /Functions [" +
            members + "]>>");
    }
    for (int number : {self, outer, deepest, shared}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(file.MakeFunction(number), nullptr);
        // Nothing stays locked after a refusal.
        EXPECT_FALSE(file.GetObject(number, 0)->IsLocked());
    }
    // The constructor copes with the loop as well: it returns, and the object says it can't be
    // evaluated.
    EXPECT_EQ(CType3Function(file.GetObject(self, 0)).IsEvaluable(), false);
    // 15 levels below the top are allowed.
    EXPECT_NE(file.MakeFunction(deepest - 5), nullptr);
}

// The pixels of a PPM file (P6, maxval 255); empty when it is none.
std::vector<unsigned char> ReadPixmap(const std::filesystem::path& path, int& width, int& height) {
    std::ifstream file(path, std::ios::binary);
    // Header fields, each after white space and comment lines.
    const auto field = [&file] {
        // A word that starts with # begins a comment: the rest of its line is read away and the
        // next word tried.
        std::string text;
        while (file >> text && text[0] == '#') std::getline(file, text);
        return text;
    };
    const std::string magic = field();
    width = std::atoi(field().c_str());
    height = std::atoi(field().c_str());
    const int maxval = std::atoi(field().c_str());
    // One white space byte separates maxval from the pixels. It is taken with get, because
    // skipping white space would also swallow pixels whose bytes look like it, such as 10 or 32.
    file.get();
    // Checked before the sizes are multiplied below, where a negative one would turn into a huge
    // allocation.
    if (magic != "P6" || maxval != 255 || width <= 0 || height <= 0) return {};
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    file.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    // A file that ends early sets the stream's fail state, so a partly filled buffer is not
    // returned. Width and height keep what the header said.
    return file ? pixels : std::vector<unsigned char>{};
}

// A one-page file whose page is an image of width x height samples in the
// colour space space, one device pixel per sample at 72 dpi; the function
// (object 5) is written as given, with its stream data when there is some.
std::string ImagePage(int width, int height, const std::string& space, const std::string& function,
                      const std::string& functionData, const std::string& samples) {
    Testing::CPdfBuilder pdf;
    const std::string w = std::to_string(width), h = std::to_string(height);
    pdf.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    pdf.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    pdf.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
                      "] /Resources <</XObject <</Im 4 0 R>>>> /Contents 6 0 R>>");
    pdf.Stream(4,
               "/Type /XObject /Subtype /Image /Width " + w + " /Height " + h +
                   " /BitsPerComponent 8 /ColorSpace " + space,
               samples);
    // Stream takes bare entries, as for object 4, so the function's text loses two characters at
    // either end. It therefore has to begin with "<<" and end with ">>", without spaces around
    // them.
    if (functionData.empty())
        pdf.Object(5, function);
    else
        pdf.Stream(5, function.substr(2, function.size() - 4), functionData);
    // An image fills the unit square; the matrix stretches it to w by h, the size of the MediaBox.
    pdf.Stream(6, "", "q " + w + " 0 0 " + h + " 0 0 cm /Im Do Q");
    // Size is the highest object number plus one: objects 1 to 6 and the reserved entry 0.
    pdf.XRefTable("/Size 7 /Root 1 0 R");
    return pdf.Text();
}

// Pseudo-random but repeatable: the same seed gives the same bytes, so a mismatch can be
// reproduced. The unsigned arithmetic wraps by definition, and bits 16 to 23 are used because the
// lowest bits of such a generator repeat after a few steps.
std::string SampleBytes(std::size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// Tint transforms onto DeviceRGB converted by the buffer form against the
// pixels that ghostscript draws for images in Separation and DeviceN spaces
// with the same functions. (mutool draw is no reference here: without
// colour management it maps such images between the colours of the lowest
// and highest tints instead of through the tint transform.)
TEST(Function, BufferFormMatchesGhostscript) {
    if (!Testing::Succeeds("gs --version")) GTEST_SKIP() << "ghostscript is not installed";
    struct TCase {
        std::string label;
        int inputs;
        std::string function;  // dictionary text
        std::string data;      // stream data of a sampled or calculator function
    };
    std::vector<TCase> cases = {
        {"exponential", 1, "<</FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.2 0.5 0.9] /N 1.7>>", ""},
        {"stitching", 1,
         "<</FunctionType 3 /Domain [0 1] /Bounds [0.4] /Encode [0 1 1 0] /Functions [<</FunctionType 2 "
         "/Domain [0 "
         "1] /C0 [0 0 0] /C1 [1 0.5 0.2] /N 1>> <</FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0.3 0.3 1] "
         "/N "
         "2>>]>>",
         ""},
        {"calculator", 1, "<</FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]>>",
         "{ dup 0.5 mul exch dup dup mul 1 exch sub exch 0.5 gt { 0.9 } { 0.3 } ifelse }"},
        {"calculator of two inputs", 2, "<</FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]>>",
         "{ 2 copy mul 3 1 roll 2 copy sub abs 3 1 roll add 0.5 mul }"},
    };
    const int bitsPerSample[] = {1, 2, 4, 8, 12, 16, 24, 32};
    for (const int bits : bitsPerSample) {
        const std::string b = std::to_string(bits);
        // The size is rounded up to whole bytes: 5 samples of 3 outputs at 12 bits are 180 bits,
        // so 23 bytes. The 8-bit case also reads the samples backwards through Encode and has
        // Decode ranges that differ from Range.
        cases.push_back({"sampled, " + b + " bits", 1,
                         "<</FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [5] /BitsPerSample " +
                             b + (bits == 8 ? " /Encode [4 0] /Decode [0 1 1 0 0.2 0.8]" : "") + ">>",
                         SampleBytes((5 * 3 * bits + 7) / 8, bits)});
        // The grid has 3 * 4 = 12 points of 3 outputs. Encode runs the second axis backwards, so
        // mixing up the axes or their directions changes the picture.
        if (bits == 8 || bits == 16)
            cases.push_back(
                {"sampled of two inputs, " + b + " bits", 2,
                 "<</FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [3 4] /BitsPerSample " + b +
                     " /Encode [0 2 3 0]>>",
                 SampleBytes((12 * 3 * bits + 7) / 8, bits)});
    }
    // The process number keeps test runs that go on at the same time out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cvrn_function_render-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Separation: a row of the 256 tints; DeviceN: 16 x 16 pairs.
        const int width = c.inputs == 1 ? 256 : 16, height = c.inputs == 1 ? 1 : 16;
        std::string samples;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // 17 is 255 / 15, so the 16 steps reach from 0 to 255 exactly. With two inputs the
                // bytes of a pixel lie next to each other, x before y.
                samples += static_cast<char>(c.inputs == 1 ? x : x * 17);
                if (c.inputs == 2) samples += static_cast<char>(y * 17);
            }
        const std::string space = c.inputs == 1 ? "[/Separation /Spot /DeviceRGB 5 0 R]"
                                                : "[/DeviceN [/SpotA /SpotB] /DeviceRGB 5 0 R]";
        const std::filesystem::path pdf = folder / "page.pdf", pixmap = folder / "page.ppm";
        // The stream is a temporary that is closed at the end of this statement, so the page is
        // completely written before ghostscript opens it.
        std::ofstream(pdf, std::ios::binary) << ImagePage(width, height, space, c.function, c.data, samples);

        Testing::CFunctionFile file;
        // The function gets the same text and data as object 5 of the page; it is a stream just
        // when there is data, as in ImagePage.
        const CFunctionPtr function = file.MakeFunction(file.Add(c.function, c.data, !c.data.empty()));
        ASSERT_NE(function, nullptr);
        const std::vector<unsigned char> ours =
            Convert(*function, std::vector<unsigned char>(samples.begin(), samples.end()), c.inputs);

        ASSERT_TRUE(Testing::Succeeds("gs -q -dSAFER -dBATCH -dNOPAUSE -r72 -sDEVICE=ppmraw -sOutputFile=" +
                                      pixmap.string() + " " + pdf.string()));
        int w = 0, h = 0;
        const std::vector<unsigned char> pixels = ReadPixmap(pixmap, w, h);
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        // Needed before the loop, which uses one index for both buffers.
        ASSERT_EQ(pixels.size(), ours.size());
        int worst = 0;
        // The bytes are widened to int before the subtraction, so a negative difference is kept
        // for abs.
        for (std::size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(pixels[i] - ours[i]));
        // Two steps of 255 leave room for different rounding; the buffer form, for one, truncates.
        EXPECT_LE(worst, 2);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace PDF
