// NChannel colour spaces: colorant spaces, mixing in CMYK and XYZ, and
// hostile definitions.
#include "zidive/color/pdfnchannelcolorspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "colorspace_support.h"

namespace PDF {
namespace {

using Testing::CColorSpaceDocument;
using Testing::Color;
using Bytes = std::vector<unsigned char>;

enum : int {
    kToCMYK = 2,  // t -> t, t/2, 0, 0
    kSpot = 3,    // [/Separation /Spot /DeviceCMYK 2 0 R]
    kHalf = 4,    // [/Separation /Half /DeviceCMYK 5 0 R]: t -> t/2, 0, 0, 0
    kHalfTint = 5,
    kToRGB = 6,  // t -> 1-t, 1-t, 1
    kFirstDefinition = 7,
};

// Objects 2 to 6, in order.
const char* const kObjects[] = {
    "<</FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0.5 0 0] /N 1>>",
    "[/Separation /Spot /DeviceCMYK 2 0 R]",
    "[/Separation /Half /DeviceCMYK 5 0 R]",
    "<</FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0.5 0 0 0] /N 1>>",
    "<</FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 1] /N 1>>",
};

// The objects, then the definitions from kFirstDefinition on.
std::vector<std::pair<std::string, std::string>> Fixture(const std::vector<std::string>& definitions) {
    std::vector<std::pair<std::string, std::string>> objects;
    for (const char* body : kObjects) objects.emplace_back(body, "");
    for (const std::string& definition : definitions) objects.emplace_back(definition, "");
    return objects;
}

std::string NChannel(const std::string& names, const std::string& alternate, const std::string& attributes) {
    return "[/DeviceN [" + names + "] " + alternate + " <</Subtype /NChannel " + attributes + ">>]";
}

TEST(NChannelColorSpaces, ColoursMixFromTheirColorantsSpaces) {
    const std::string spot = "/Colorants <</Spot 3 0 R>>";
    const struct {
        std::string definition;
        std::vector<double> tints;
        std::vector<double> cmyk;
    } cases[] = {
        // Cyan is the alternate's process colorant, Spot its Separation.
        {NChannel("/Cyan /Spot", "/DeviceCMYK 2 0 R", spot), {1, 0}, {1, 0, 0, 0}},
        {NChannel("/Cyan /Spot", "/DeviceCMYK 2 0 R", spot), {0.5, 1}, {1, 0.5, 0, 0}},
        // The tint transform is never run, whatever it is.
        {NChannel("/Cyan /Spot", "/DeviceCMYK 6 0 R", spot), {0, 1}, {1, 0.5, 0, 0}},
        {NChannel("/Cyan /Spot", "/DeviceCMYK 2 0 R", spot), {0, 0}, {0, 0, 0, 0}},
        // What one leaves of the paper the next inks again.
        {NChannel("/H1 /H2", "/DeviceCMYK 2 0 R", "/Colorants <</H1 4 0 R /H2 4 0 R>>"),
         {1, 1},
         {0.75, 0, 0, 0}},
        // Process colorants by the Components of a CMYK process space.
        {NChannel("/P2 /Cyan", "/DeviceRGB 6 0 R",
                  "/Process <</ColorSpace /DeviceCMYK /Components [/P1 /P2]>>"),
         {1, 0.5},
         {0.5, 1, 0, 0}},
        // A colorant without colour space, or with one of three components,
        // inks nothing; nor does a space of no colorants.
        {NChannel("/Nowhere", "/DeviceCMYK 2 0 R", ""), {1}, {0, 0, 0, 0}},
        {NChannel("/Spot /Rgb", "/DeviceCMYK 2 0 R", "/Colorants <</Spot 3 0 R /Rgb /DeviceRGB>>"),
         {0, 1},
         {0, 0, 0, 0}},
        {NChannel("", "/DeviceCMYK 2 0 R", ""), {}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        CColorSpaceDocument document(Fixture({c.definition}));
        auto* space = dynamic_cast<CNChannelColorSpace*>(document.Create(document.Object(kFirstDefinition)));
        ASSERT_NE(space, nullptr);
        const DOC::CColor tints = [&] {
            DOC::CColor color;
            for (const double t : c.tints) color.m_components[color.m_count++] = t;
            return color;
        }();
        double cmyk[4], rgb[3], expectedRGB[3], gray, expectedGray;
        ASSERT_TRUE(space->ColorToCMYK(tints, cmyk));
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(cmyk[i], c.cmyk[i], 1e-6) << i;
        // RGB and gray are DeviceCMYK's of the mixture.
        CColorSpace* deviceCMYK = document.Device(DOC::IColorSpace::eDeviceCMYK);
        const DOC::CColor mixture = Color({c.cmyk[0], c.cmyk[1], c.cmyk[2], c.cmyk[3]});
        ASSERT_TRUE(space->ColorToRGB(tints, rgb));
        ASSERT_TRUE(deviceCMYK->ColorToRGB(mixture, expectedRGB));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], expectedRGB[i], 1e-6) << i;
        ASSERT_TRUE(space->ColorToGray(tints, gray));
        ASSERT_TRUE(deviceCMYK->ColorToGray(mixture, expectedGray));
        EXPECT_NEAR(gray, expectedGray, 1e-6);
        // Samples mix the same way within the truncation of the bytes.
        Bytes samples;
        for (const double t : c.tints) samples.push_back(static_cast<unsigned char>(t * 255 + 0.5));
        Bytes bytes(4, 7);
        ASSERT_TRUE(space->ColorToCMYK(samples.data(), bytes.data(), 1));
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(bytes[i], c.cmyk[i] * 255, 2) << i;
    }
}

TEST(NChannelColorSpaces, SampleMixturesTruncateAndSkipZeroTintsForTheAlternate) {
    CColorSpaceDocument document(
        Fixture({NChannel("/H1 /H2", "/DeviceCMYK 2 0 R", "/Colorants <</H1 4 0 R /H2 4 0 R>>")}));
    CColorSpace* space = document.Create(document.Object(kFirstDefinition));
    CColorSpace* half = document.Create(document.Object(kHalf));
    const Bytes full = {255}, none = {0};
    Bytes inked(4), blank(4);
    ASSERT_TRUE(half->ColorToCMYK(full.data(), inked.data(), 1));
    ASSERT_TRUE(half->ColorToCMYK(none.data(), blank.data(), 1));
    // What two colorants of these cyans leave of 255, quotients truncated.
    const auto twice = [](int c) { return 255 - (255 * (255 - c) / 255) * (255 - c) / 255; };
    EXPECT_NEAR(inked[0], 128, 1);
    EXPECT_EQ(twice(128), 192);

    const Bytes samples = {255, 255, 0, 0, 255, 0};
    Bytes cmyk(12 + 4, 9);
    ASSERT_TRUE(space->ColorToCMYK(samples.data(), cmyk.data(), 3));
    EXPECT_EQ(cmyk[0], twice(inked[0]));
    EXPECT_EQ(cmyk[4], twice(blank[0]));
    EXPECT_EQ(cmyk[8], inked[0]);
    EXPECT_EQ(Bytes(cmyk.begin() + 12, cmyk.end()), Bytes(4, 9));
    // Separation colorants mix in XYZ for the alternate, where a colorant at
    // tint 0 leaves the mixture as it is.
    const Bytes pairs = {255, 0, 0, 255, 0, 0, 255, 255};
    Bytes alternate(16 + 4, 9);
    ASSERT_TRUE(space->ColorToAlternate(pairs.data(), alternate.data(), 4));
    EXPECT_EQ(Bytes(alternate.begin(), alternate.begin() + 4),
              Bytes(alternate.begin() + 4, alternate.begin() + 8));
    EXPECT_LT(alternate[8], alternate[0]);
    EXPECT_LT(alternate[0], alternate[12]);
    EXPECT_EQ(Bytes(alternate.begin() + 16, alternate.end()), Bytes(4, 9));

    // RGB is DeviceCMYK's of the mixture, also after a longer row.
    CColorSpace* deviceCMYK = document.Device(DOC::IColorSpace::eDeviceCMYK);
    Bytes rgb(9), expected(9);
    ASSERT_TRUE(space->ColorToRGB(samples.data(), rgb.data(), 3, DOC::CCMS::eFormatRGB));
    ASSERT_TRUE(deviceCMYK->ColorToRGB(cmyk.data(), expected.data(), 3, DOC::CCMS::eFormatRGB));
    EXPECT_EQ(rgb, expected);
    ASSERT_TRUE(space->ColorToRGB(samples.data() + 2, rgb.data(), 1, DOC::CCMS::eFormatRGB));
    ASSERT_TRUE(deviceCMYK->ColorToRGB(cmyk.data() + 4, expected.data(), 1, DOC::CCMS::eFormatRGB));
    EXPECT_EQ(Bytes(rgb.begin(), rgb.begin() + 3), Bytes(expected.begin(), expected.begin() + 3));
    Bytes gray(3);
    ASSERT_TRUE(space->ColorToGray(samples.data(), gray.data(), 3));
    EXPECT_LT(gray[0], gray[1]);
}

TEST(NChannelColorSpaces, MixingModeAndProcessAttributes) {
    CColorSpaceDocument document(Fixture({
        NChannel("/Cyan /Spot", "/DeviceCMYK 2 0 R", "/Colorants <</Spot 3 0 R>>"),
        NChannel("/Nowhere", "/DeviceCMYK 2 0 R", ""),
        NChannel("/P1", "/DeviceRGB 6 0 R",
                 "/Process <</ColorSpace /DeviceCMYK /Components [/Cyan /Magenta 7]>>"),
    }));
    auto* mixed = dynamic_cast<CNChannelColorSpace*>(document.Create(document.Object(kFirstDefinition)));
    auto* plain = dynamic_cast<CNChannelColorSpace*>(document.Create(document.Object(kFirstDefinition + 1)));
    auto* process =
        dynamic_cast<CNChannelColorSpace*>(document.Create(document.Object(kFirstDefinition + 2)));
    ASSERT_TRUE(mixed != nullptr && plain != nullptr && process != nullptr);
    // Separation colorants mix in XYZ; CMYK alone in CMYK.
    EXPECT_FALSE(mixed->MixesInCMYK());
    EXPECT_TRUE(plain->MixesInCMYK());
    EXPECT_EQ(mixed->GetType(), DOC::IColorSpace::eDeviceN);
    EXPECT_TRUE(mixed->IsColor());
    EXPECT_EQ(mixed->GetProcessColorSpace(), nullptr);
    EXPECT_EQ(process->GetProcessColorSpace(), document.Device(DOC::IColorSpace::eDeviceCMYK));
    EXPECT_STREQ(process->GetProcessColorantName(1), "Magenta");
    EXPECT_EQ(process->GetProcessColorantName(2), nullptr);
    EXPECT_EQ(process->GetProcessColorantName(3), nullptr);
    EXPECT_EQ(mixed->GetProcessColorantName(0), nullptr);

    // Full cyan through XYZ comes out cyan; the paper nearly white.
    const Bytes samples = {255, 0, 0, 0};
    Bytes out(8 + 4, 9);
    ASSERT_TRUE(mixed->ColorToAlternate(samples.data(), out.data(), 2));
    EXPECT_GT(out[0], 150);
    EXPECT_GT(out[0], 2 * std::max({out[1], out[2], out[3]}));
    EXPECT_LT(out[4] + out[5] + out[6] + out[7], 40);
    EXPECT_EQ(Bytes(out.begin() + 8, out.end()), Bytes(4, 9));
}

// Reading a file makes the process colorants in memory: its next save has
// nothing new to write.
TEST(NChannelColorSpaces, ProcessColorantsAddNoObjectToTheFile) {
    CColorSpaceDocument document(Fixture({
        NChannel("/Cyan /Magenta /Yellow /Black /Spot", "/DeviceCMYK 2 0 R", "/Colorants <</Spot 3 0 R>>"),
        NChannel("/P1", "/DeviceRGB 6 0 R", "/Process <</ColorSpace /DeviceCMYK /Components [/P1]>>"),
    }));
    const int size = document.m_document.GetFile()->GetXRefTable().GetSize();
    for (int i = 0; i < 2; ++i) {
        CColorSpace* space = document.Create(document.Object(kFirstDefinition + i));
        ASSERT_NE(space, nullptr);
        const Bytes samples(5, 200);
        Bytes rgb(3);
        EXPECT_TRUE(space->ColorToRGB(samples.data(), rgb.data(), 1, DOC::CCMS::eFormatRGB));
    }
    EXPECT_EQ(document.m_document.GetFile()->GetXRefTable().GetSize(), size);
}

TEST(NChannelColorSpaces, HostileDefinitionsStayWithinTheirPixels) {
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "/S" + std::to_string(i) + " ";
    CColorSpaceDocument document(Fixture({
        NChannel("/Spot", "/DeviceGray 6 0 R", "/Colorants <</Spot 3 0 R>>"),
        NChannel("/Spot /Rgb", "/DeviceGray 2 0 R", "/Colorants <</Spot 3 0 R /Rgb /DeviceRGB>>"),
        NChannel(forty, "/DeviceCMYK 2 0 R", "/Colorants <</S1 3 0 R>>"),
        NChannel("/Me", "/DeviceCMYK 2 0 R", "/Colorants <</Me 10 0 R>>"),
    }));
    const Bytes samples(64, 255);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // One gray byte per pixel, nothing beyond.
        CColorSpace* gray = document.Create(document.Object(kFirstDefinition + i));
        ASSERT_NE(gray, nullptr);
        Bytes out(2 + 8, 9);
        gray->ColorToAlternate(samples.data(), out.data(), 2);
        EXPECT_EQ(Bytes(out.begin() + 2, out.end()), Bytes(8, 9));
    }
    CColorSpace* many = document.Create(document.Object(kFirstDefinition + 2));
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->GetComponentsPerPixel(), 0);
    Bytes out(64);
    double cmyk[4];
    EXPECT_FALSE(many->ColorToCMYK(Color({1}), cmyk));
    EXPECT_FALSE(many->ColorToCMYK(samples.data(), out.data(), 1));
    EXPECT_FALSE(many->ColorToAlternate(samples.data(), out.data(), 1));
    // A colorant naming its own definition gets no space.
    CColorSpace* self = document.Create(document.Object(kFirstDefinition + 3));
    ASSERT_NE(self, nullptr);
    ASSERT_TRUE(self->ColorToCMYK(Color({1}), cmyk));
    EXPECT_EQ(cmyk[0], 0);
}

}  // namespace
}  // namespace PDF
