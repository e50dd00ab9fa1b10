// Separation and DeviceN colour spaces: alternates, tint transforms and their
// arity, conversions, and spot colorants.
#include "zidive/color/pdfseparationcolorspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colorspace_support.h"

namespace PDF {
namespace {

using Testing::CColorSpaceDocument;
using Testing::Color;
using Bytes = std::vector<unsigned char>;

// Tint transforms of the fixture, by object number.
enum : int {
    kToCMYK = 2,     // t -> t, t/2, 0, 0
    kToRGB = 3,      // t -> 1-t, 1-t, 1
    kToTwo = 4,      // t -> t, t
    kThreeIn = 5,    // a b c -> a
    kTwoToCMYK = 6,  // a b -> a b 0 0 (calculator)
    // Object number of the first definition a test passes in; further ones follow as
    // kFirstDefinition + 1 and so on.
    kFirstDefinition = 7,
};

// Lists the objects of a test document, the shared transforms first and the test's definitions
// after them. An object's number follows from its place: a transform added here moves the
// definitions up, and with them kFirstDefinition and references such as 9 0 R.
std::vector<std::pair<std::string, std::string>> Fixture(const std::vector<std::string>& definitions) {
    // Dictionary text and stream data; an empty second string stands for no stream. The calculator
    // {pop pop} leaves the first of three inputs, and {0 0} adds two zeros behind its two.
    std::vector<std::pair<std::string, std::string>> objects = {
        {"<</FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0.5 0 0] /N 1>>", ""},
        {"<</FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 1] /N 1>>", ""},
        {"<</FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /N 1>>", ""},
        {"/FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1]", "{pop pop}"},
        {"/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{0 0}"},
    };
    for (const std::string& definition : definitions) objects.emplace_back(definition, "");
    return objects;
}

TEST(SeparationColorSpaces, AlternatesAndTintTransformsDecideTheConversions) {
    using T = DOC::IColorSpace;
    // Object 2 turns tint 0.5 into 0.5, 0.25, 0, 0. All and None disregard the alternate and
    // transform they name: All becomes black of the same tint, None no ink. Object 4 has two
    // outputs, which no device space takes, so no alternate is found. Object 2 yields four values
    // for the three of DeviceRGB, and object 5 fits DeviceGray by its output but wants three
    // inputs where a Separation has one.
    const struct {
        const char* definition;
        DOC::IColorSpace::TType alternate;  // eYCbCr: none
        std::vector<double> tinted;         // the alternate's colour of tint 0.5; empty: none
    } cases[] = {
        {"[/Separation /Gold /DeviceCMYK 2 0 R]", T::eDeviceCMYK, {0.5, 0.25, 0, 0}},
        {"[/Separation /All /DeviceRGB 3 0 R]", T::eDeviceCMYK, {0, 0, 0, 0.5}},
        {"[/Separation /None /DeviceRGB 3 0 R]", T::eDeviceCMYK, {0, 0, 0, 0}},
        // Without alternate the outputs choose one...
        {"[/Separation /Spot null 3 0 R]", T::eDeviceRGB, {0.5, 0.5, 1}},
        {"[/Separation /Spot null 4 0 R]", T::eYCbCr, {}},
        // ...and a transform that does not fit its alternate is dropped.
        {"[/Separation /Spot /DeviceRGB]", T::eDeviceRGB, {}},
        {"[/Separation /Spot /DeviceRGB 2 0 R]", T::eDeviceRGB, {}},
        {"[/Separation /Spot /DeviceGray 5 0 R]", T::eDeviceGray, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        CColorSpaceDocument document(Fixture({c.definition}));
        CColorSpace* separation = document.Create(document.Object(kFirstDefinition));
        ASSERT_NE(separation, nullptr);
        EXPECT_EQ(separation->GetComponentsPerPixel(), 1);
        // The alternate is compared by address, so the document must hand out the very device
        // space object that the Separation uses.
        CColorSpace* alternate = c.alternate == T::eYCbCr ? nullptr : document.Device(c.alternate);
        EXPECT_EQ(separation->GetAlternate(), alternate);
        double cmyk[4] = {-1, -1, -1, -1}, rgb[3] = {-1, -1, -1};
        // Without a usable transform every conversion below has to refuse, and the space counts as
        // neither colour nor monochrome.
        const bool converts = !c.tinted.empty();
        ASSERT_EQ(separation->ColorToCMYK(Color({0.5}), cmyk), converts);
        ASSERT_EQ(separation->ColorToRGB(Color({0.5}), rgb), converts);
        EXPECT_EQ(separation->IsColor() || separation->IsMonochrome(), converts);
        const Bytes samples = {255, 0};
        // Room for two pixels of four bytes, enough for BGRA and for a CMYK alternate. The 7s are
        // a marker that shows whether a refused conversion wrote anything.
        Bytes out(8, 7);
        EXPECT_EQ(separation->ColorToRGB(samples.data(), out.data(), 2, DOC::CCMS::eFormatBGRA), converts);
        EXPECT_EQ(separation->ColorToAlternate(samples.data(), out.data(), 2), converts);
        if (!converts) {
            EXPECT_EQ(out, Bytes(8, 7));
            // The rest needs an alternate, which is null in one of these cases.
            continue;
        }
        // The alternate converts what the transform made of the tint.
        DOC::CColor tinted;
        for (const double v : c.tinted) tinted.m_components[tinted.m_count++] = v;
        double expectedCMYK[4], expectedRGB[3];
        // The expected values come from the alternate itself, fed with the colour in the table.
        // This tests the step from tint to alternate and leaves the accuracy of the device
        // conversions out.
        ASSERT_TRUE(alternate->ColorToCMYK(tinted, expectedCMYK));
        ASSERT_TRUE(alternate->ColorToRGB(tinted, expectedRGB));
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(cmyk[i], expectedCMYK[i], 1e-9) << i;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], expectedRGB[i], 1e-9) << i;
        unsigned short xyz[6];
        EXPECT_TRUE(separation->ColorToXYZ(samples.data(), xyz, 2));
    }
}

TEST(SeparationColorSpaces, SamplesRunThroughTheTransformIntoTheAlternate) {
    CColorSpaceDocument document(
        Fixture({"[/Separation /Gold /DeviceCMYK 2 0 R]", "[/Separation 5 /DeviceGray]"}));
    CColorSpace* gold = document.Create(document.Object(kFirstDefinition));
    // Ten tints for the long row. The first three, 255, 0 and 128, are the ones checked.
    const Bytes samples = {255, 0, 128, 255, 255, 255, 255, 255, 255, 255};
    Bytes cmyk(40);
    ASSERT_TRUE(gold->ColorToCMYK(samples.data(), cmyk.data(), 10));
    // Full tint gives 1 and 0.5. The half is 127.5 in bytes and comes out truncated as 127, while
    // the results for tint 128 are allowed to differ by one.
    EXPECT_EQ(Bytes(cmyk.begin(), cmyk.begin() + 8), (Bytes{255, 127, 0, 0, 0, 0, 0, 0}));
    EXPECT_NEAR(cmyk[8], 128, 1);
    EXPECT_NEAR(cmyk[9], 64, 1);
    // A shorter row after a longer one.
    ASSERT_TRUE(gold->ColorToCMYK(samples.data() + 1, cmyk.data(), 5));
    EXPECT_EQ(Bytes(cmyk.begin(), cmyk.begin() + 4), (Bytes{0, 0, 0, 0}));
    Bytes gray(2);
    ASSERT_TRUE(gold->ColorToGray(samples.data(), gray.data(), 2));
    // Gray rises with lightness, so full tint must come out darker than no tint.
    EXPECT_LT(gray[0], gray[1]);
    DOC::CColor color;
    ASSERT_TRUE(gold->Decode(samples.data() + 2, color));
    EXPECT_EQ(color.m_count, 1);
    EXPECT_DOUBLE_EQ(color.m_components[0], 128 / 255.0);
    std::string name;
    dynamic_cast<CSeparationColorSpace*>(gold)->GetName(name);
    EXPECT_EQ(name, "Gold");

    // The colorant of this definition is the number 5 where a name belongs. It still counts as a
    // colorant, with an empty name; null is kept for an index beyond the last one.
    CColorSpace* unnamed = document.Create(document.Object(kFirstDefinition + 1));
    EXPECT_STREQ(unnamed->GetColorantName(0), "");
    EXPECT_EQ(unnamed->GetColorantName(1), nullptr);
}

TEST(DeviceNColorSpaces, ColorantsTintsAndSpotColorants) {
    // These become objects 7 to 12, so the 9 0 R in the second definition is the third one, the
    // Separation A.
    CColorSpaceDocument document(Fixture({
        "[/DeviceN [/A /B 7] /DeviceCMYK 6 0 R]",
        "[/DeviceN [/A /B] /DeviceCMYK 6 0 R <</Colorants <</A 9 0 R /B /DeviceGray>>>>]",
        "[/Separation /A /DeviceCMYK 2 0 R]",
        "[/DeviceN [/A /B] /DeviceCMYK 6 0 R]",
        "[/Separation /C /DeviceCMYK 2 0 R]",
        "[/DeviceN [/A /B] /DeviceRGB 6 0 R]",
    }));
    CColorSpace* three = document.Create(document.Object(kFirstDefinition));
    // The 7 in the list of names is not a name but takes up a component like the other two.
    EXPECT_EQ(three->GetComponentsPerPixel(), 3);
    EXPECT_STREQ(three->GetColorantName(2), "");
    EXPECT_EQ(three->GetColorantName(3), nullptr);
    EXPECT_EQ(three->GetColorantName(-1), nullptr);
    // Two inputs over three colorants: no transform.
    double cmyk[4];
    // The colour has the right three components; the conversion fails because the transform takes
    // two.
    EXPECT_FALSE(three->ColorToCMYK(Color({1, 1, 1}), cmyk));

    auto* two = dynamic_cast<CDeviceNColorSpace*>(document.Create(document.Object(kFirstDefinition + 1)));
    ASSERT_NE(two, nullptr);
    ASSERT_TRUE(two->ColorToCMYK(Color({0.25, 0.75}), cmyk));
    EXPECT_NEAR(cmyk[0], 0.25, 0.01);
    EXPECT_NEAR(cmyk[1], 0.75, 0.01);
    const Bytes samples = {255, 51};
    Bytes out(4);
    ASSERT_TRUE(two->ColorToAlternate(samples.data(), out.data(), 1));
    // The calculator passes both tints through and adds two zeros, so the bytes arrive unchanged.
    EXPECT_EQ(out, (Bytes{255, 51, 0, 0}));
    EXPECT_TRUE(two->IsColor());
    EXPECT_EQ(two->GetProcessColorSpace(), nullptr);

    // Colorants that are Separation spaces, in order; others left out.
    const auto extractor = two->GetSpotColorantExtractor();
    auto* a = dynamic_cast<CSeparationColorSpace*>(document.Create(document.Object(kFirstDefinition + 2)));
    ASSERT_NE(a, nullptr);
    // Compared by address: creating a space again from the same definition must give the object
    // that the extractor found.
    EXPECT_EQ(extractor->GetNext().Get(), static_cast<DOC::ISeparationColorSpace*>(a));
    EXPECT_EQ(extractor->GetNext(), nullptr);
    // Asking again after the end gives null again; it takes a Reset to start over.
    EXPECT_EQ(extractor->GetNext(), nullptr);
    extractor->Reset();
    EXPECT_EQ(extractor->GetNext().Get(), static_cast<DOC::ISeparationColorSpace*>(a));

    // Adding one writes the attributes a four-element definition lacks.
    auto* plain = dynamic_cast<CDeviceNColorSpace*>(document.Create(document.Object(kFirstDefinition + 3)));
    auto* c = dynamic_cast<CSeparationColorSpace*>(document.Create(document.Object(kFirstDefinition + 4)));
    plain->AddSpotColorant(a);
    plain->AddSpotColorant(c);
    // The second A must not appear twice and the null must be ignored: the extractor below ends
    // after A and C.
    plain->AddSpotColorant(a);
    plain->AddSpotColorant(nullptr);
    const CObjectPtr definition = document.Object(kFirstDefinition + 3);
    // The definition had four elements. The fifth, at index 4, is the attributes dictionary that
    // the first addition creates and the next one extends.
    ASSERT_EQ(definition->GetSize(), 5);
    const CObjectPtr attributes = definition->GetAt(4);
    EXPECT_TRUE(attributes->GetEntry("Subtype")->NameIs("DeviceN"));
    const CObjectPtr colorants = attributes->GetEntry("Colorants");
    EXPECT_NE(colorants->GetEntry("A"), nullptr);
    EXPECT_NE(colorants->GetEntry("C"), nullptr);
    // Taken after the additions, this extractor returns the colorants in the order they were
    // added.
    const auto added = plain->GetSpotColorantExtractor();
    EXPECT_EQ(added->GetNext().Get(), static_cast<DOC::ISeparationColorSpace*>(a));
    EXPECT_EQ(added->GetNext().Get(), static_cast<DOC::ISeparationColorSpace*>(c));
    EXPECT_EQ(added->GetNext(), nullptr);

    // Four outputs into a three-component alternate: no transform.
    CColorSpace* rgb = document.Create(document.Object(kFirstDefinition + 5));
    // Here the two inputs do fit, so the outputs alone are the reason for the refusal.
    EXPECT_FALSE(rgb->ColorToCMYK(Color({1, 1}), cmyk));
}

TEST(DeviceNColorSpaces, MoreColorantsThanAColourHoldsGiveNone) {
    std::string names;
    // Forty names, S0 to S39, are more than the components of one colour can hold.
    for (int i = 0; i < 40; ++i) names += "/S" + std::to_string(i) + " ";
    CColorSpaceDocument document(Fixture({"[/DeviceN [" + names + "] /DeviceGray 5 0 R]"}));
    CColorSpace* many = document.Create(document.Object(kFirstDefinition));
    ASSERT_NE(many, nullptr);
    // The space is still created, but with no components and no names, so that code looping over
    // its components does nothing.
    EXPECT_EQ(many->GetComponentsPerPixel(), 0);
    EXPECT_EQ(many->GetColorantName(0), nullptr);
    const Bytes samples(64, 255);
    Bytes out(64);
    // No components also means no conversion, although the buffers are long enough for forty
    // samples.
    EXPECT_FALSE(many->ColorToGray(samples.data(), out.data(), 1));
    DOC::CColor color;
    // Decode differs from the conversions: it succeeds and gives a colour without components.
    ASSERT_TRUE(many->Decode(samples.data(), color));
    EXPECT_EQ(color.m_count, 0);
}

}  // namespace
}  // namespace PDF
