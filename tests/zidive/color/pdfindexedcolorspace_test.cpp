// Indexed colour spaces (palettes, lookups, tests of colour) and Pattern
// colour spaces (forwarding to the underlying space).
#include "zidive/color/pdfindexedcolorspace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "colorspace_support.h"

namespace PDF {
namespace {

using Testing::CColorSpaceDocument;
using Testing::Color;
using Testing::TObjectBodies;
using Bytes = std::vector<unsigned char>;

// Copies the slice into a vector, so that it can be compared with a list of bytes. An empty slice
// gives an empty vector.
Bytes Lookup(CColorSpace* colorSpace) {
    const ZAZ::CSlice<unsigned char> lookup = colorSpace->GetLookup();
    return Bytes(lookup.begin(), lookup.end());
}

// Every byte of entry i is i.
std::string Ramp(int entries, int components) {
    std::string hex;
    // Room for two digits and the terminating null. That holds entry numbers up to 255, so Ramp
    // serves for at most 256 entries.
    char digits[3];
    for (int i = 0; i < entries * components; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", i / components);
        hex += digits;
    }
    return "<" + hex + ">";
}

// The bytes that a palette made with Ramp(entries, 1) should be read as.
Bytes RampBytes(int entries) {
    Bytes bytes(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    return bytes;
}

TEST(IndexedColorSpaces, PalettesAreReadPaddedAndTested) {
    // A palette has hival + 1 entries: the short string is filled up with zeros to 4 * 3 = 12
    // bytes, the long one cut to 2. A hival of 70000 counts as 255, and a negative one leaves no
    // entries. A palette of two RGB colours is both monochrome and colour. Where the lookup is
    // empty, the gray base expects monochrome and the CMYK base colour.
    const struct {
        const char* label;
        std::string definition;
        Bytes lookup;
        bool monochrome, color;
    } cases[] = {
        {"two colours", "[/Indexed /DeviceRGB 1 <FF0000 0000FF>]", {255, 0, 0, 0, 0, 255}, true, true},
        {"grays", "[/I /RGB 2 <000000 808080 FFFFFF>]", {0, 0, 0, 128, 128, 128, 255, 255, 255}, true, false},
        {"short string",
         "[/Indexed /DeviceRGB 3 <FF0000>]",
         {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         false,
         true},
        {"long string", "[/Indexed /DeviceGray 1 <0102030405>]", {1, 2}, true, false},
        {"no lookup", "[/Indexed /DeviceGray 255]", {}, true, false},
        {"lookup of a number", "[/Indexed /DeviceCMYK 2 7]", {}, false, true},
        {"hival beyond a byte", "[/Indexed /DeviceGray 70000 " + Ramp(256, 1) + "]", RampBytes(256), true,
         false},
        {"negative hival", "[/Indexed /DeviceGray -1 <00>]", {}, true, false},
        {"CMYK palette", "[/Indexed /DeviceCMYK 0 <01020304>]", {1, 2, 3, 4}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The bodies are numbered from 2 on, so a single definition is object 2.
        CColorSpaceDocument document(TObjectBodies{{c.definition, ""}});
        CColorSpace* indexed = document.Create(document.Object(2));
        ASSERT_NE(indexed, nullptr);
        EXPECT_EQ(Lookup(indexed), c.lookup);
        EXPECT_EQ(indexed->IsMonochrome(), c.monochrome);
        EXPECT_EQ(indexed->IsColor(), c.color);
    }
}

TEST(IndexedColorSpaces, EntriesAreSelectedByRoundedComponentsAndSamples) {
    // These become objects 2 to 6, the numbers used below; a new body belongs at the end.
    CColorSpaceDocument document({
        {"[/Indexed /DeviceGray 255 " + Ramp(256, 1) + "]", ""},
        {"[/Indexed /DeviceGray 15 " + Ramp(16, 1) + "]", ""},
        {"[/Indexed /DeviceRGB 3 <FF0000>]", ""},
        {"[/Indexed /DeviceGray -1 <00>]", ""},
        {"[/Indexed /DeviceGray 15]", ""},
    });
    CColorSpace* ramp = document.Create(document.Object(2));
    // Halves round up, and values outside the palette go to its nearest end. NaN and 1e300 give
    // entry 0: the latter is not treated like 300, which gives the last entry.
    const struct {
        double component;
        int entry;
    } cases[] = {{2.5, 3}, {2.49, 2}, {-4, 0}, {300, 255}, {NAN, 0}, {1e300, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component);
        double gray = -1;
        ASSERT_TRUE(ramp->ColorToGray(Color({c.component}), gray));
        // Entry i holds the gray byte i, so the gray value times 255 is the entry that was chosen.
        EXPECT_DOUBLE_EQ(gray * 255, c.entry);
    }
    DOC::CColor decoded;
    const unsigned char sample[1] = {200};
    ASSERT_TRUE(ramp->Decode(sample, decoded));
    EXPECT_EQ(decoded.m_count, 1);
    // A decoded component is the index itself, not a fraction of 255.
    EXPECT_EQ(decoded.m_components[0], 200);

    // Samples beyond hival take the last entry.
    CColorSpace* sixteen = document.Create(document.Object(3));
    const Bytes samples = {200, 3, 15};
    // Three pixels in each buffer, at 1, 4, 3 and 1 bytes per pixel; the alternate is DeviceGray
    // and so takes one.
    Bytes gray(3), cmyk(12), rgb(9), alternate(3);
    ASSERT_TRUE(sixteen->ColorToGray(samples.data(), gray.data(), 3));
    EXPECT_EQ(gray, (Bytes{15, 3, 15}));
    ASSERT_TRUE(sixteen->ColorToAlternate(samples.data(), alternate.data(), 3));
    EXPECT_EQ(alternate, (Bytes{15, 3, 15}));
    ASSERT_TRUE(sixteen->ColorToCMYK(samples.data(), cmyk.data(), 3));
    // Byte 3 is the black of the first pixel: gray 15 leaves 255 - 15 = 240.
    EXPECT_EQ(cmyk[3], 240);
    ASSERT_TRUE(sixteen->ColorToRGB(samples.data(), rgb.data(), 3, DOC::CCMS::eFormatRGB));
    EXPECT_EQ(rgb, (Bytes{15, 15, 15, 3, 3, 3, 15, 15, 15}));

    // Entries the string left out are black.
    CColorSpace* padded = document.Create(document.Object(4));
    // The -1 is no valid component, so an output that was not written would show.
    double out[3] = {-1, -1, -1};
    ASSERT_TRUE(padded->ColorToRGB(Color({0}), out));
    EXPECT_EQ(out[0], 1);
    ASSERT_TRUE(padded->ColorToRGB(Color({2}), out));
    // Entry 2 lies behind the three bytes of the string. Its red is 0, where entry 0 has 1.
    EXPECT_EQ(out[0], 0);
    EXPECT_STREQ(padded->GetColorantName(0), "Index");
    // An indexed space has one component, so there is no second name.
    EXPECT_EQ(padded->GetColorantName(1), nullptr);

    // A negative hival converts nothing; a missing lookup converts zeros.
    CColorSpace* negative = document.Create(document.Object(5));
    EXPECT_FALSE(negative->ColorToRGB(Color({0}), out));
    EXPECT_FALSE(negative->ColorToGray(samples.data(), gray.data(), 3));
    // Object 6 has a hival of 15 but no string. Unlike the negative hival this counts as a
    // success, with zeros for the samples.
    CColorSpace* missing = document.Create(document.Object(6));
    ASSERT_TRUE(missing->ColorToGray(samples.data(), gray.data(), 3));
    EXPECT_EQ(gray, (Bytes{0, 0, 0}));
}

TEST(IndexedColorSpaces, UndecodableStreamsGiveAGrayRamp) {
    CColorSpaceDocument document({{"/Filter /NoSuchFilter", "xyz"}, {"[/Indexed /DeviceRGB 3 2 0 R]", ""}});
    CColorSpace* indexed = document.Create(document.Object(3));
    ASSERT_NE(indexed, nullptr);
    // The bytes are the entry numbers, three to an entry, and not the raw characters of the stream
    // that could not be decoded.
    EXPECT_EQ(Lookup(indexed), (Bytes{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}));
}

TEST(IndexedColorSpaces, BasesAreReplacedOnlyByOnesOfTheSameCount) {
    CColorSpaceDocument document(TObjectBodies{{"[/Indexed /DeviceRGB 0 <102030>]", ""}});
    auto* indexed = dynamic_cast<CIndexedColorSpace*>(document.Create(document.Object(2)));
    ASSERT_NE(indexed, nullptr);
    CColorSpace* calRGB = document.Create(Testing::Array({Testing::Name("CalRGB"), Testing::Dict({})}));
    // Four components against the three of DeviceRGB: the lookup holds three bytes per entry, so
    // this base would not fit. It is ignored, as is the null after it, and the check below covers
    // both calls.
    indexed->SetBase(document.Device(DOC::IColorSpace::eDeviceCMYK));
    indexed->SetBase(nullptr);
    EXPECT_EQ(indexed->GetBase(), document.Device(DOC::IColorSpace::eDeviceRGB));
    indexed->SetBase(calRGB);
    EXPECT_EQ(indexed->GetBase(), calRGB);
    // SetBase also changes the definition: its element 1, the name DeviceRGB before, is now the
    // CalRGB array.
    EXPECT_TRUE(document.Object(2)->GetAt(1)->IsArray());
}

TEST(PatternColorSpaces, QuestionsGoToTheUnderlyingSpace) {
    CColorSpaceDocument document({{"[/Pattern /DeviceRGB]", ""}, {"[/Pattern]", ""}});
    CColorSpace* pattern = document.Create(document.Object(2));
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->GetComponentsPerPixel(), 3);
    EXPECT_STREQ(pattern->GetColorantName(1), "Green");
    EXPECT_TRUE(pattern->IsColor());
    // Two different starting values, so that conversions which wrote nothing could not pass as
    // equal.
    double gray = -1, expected = -2;
    ASSERT_TRUE(pattern->ColorToGray(Color({1, 0, 0}), gray));
    ASSERT_TRUE(document.Device(DOC::IColorSpace::eDeviceRGB)->ColorToGray(Color({1, 0, 0}), expected));
    EXPECT_EQ(gray, expected);
    const Bytes samples = {255, 0, 0};
    Bytes out(4);
    EXPECT_TRUE(pattern->ColorToRGB(samples.data(), out.data(), 1, DOC::CCMS::eFormatBGRA));
    // Blue, green, red and an opaque alpha: the red pixel 255, 0, 0 comes out reversed, with 255
    // behind it.
    EXPECT_EQ(out, (Bytes{0, 0, 255, 255}));

    CColorSpace* own = document.Device(DOC::IColorSpace::ePattern);
    EXPECT_TRUE((*own)->NameIs("Pattern"));
    // A Pattern space without an underlying one, once from a definition and once the document's
    // own, has no components and nothing to forward to.
    for (CColorSpace* bare : {document.Create(document.Object(3)), own}) {
        EXPECT_EQ(bare->GetComponentsPerPixel(), 0);
        EXPECT_EQ(bare->GetColorantName(0), nullptr);
        EXPECT_FALSE(bare->IsMonochrome() || bare->IsColor());
        double rgb[3], cmyk[4];
        // The terms are joined with "or", so a single conversion that succeeds fails the check.
        // The arrays need no starting values, as nothing reads them.
        EXPECT_FALSE(bare->ColorToRGB(Color({1}), rgb) || bare->ColorToCMYK(Color({1}), cmyk) ||
                     bare->ColorToGray(Color({1}), gray));
        EXPECT_FALSE(bare->ColorToRGB(samples.data(), out.data(), 1, DOC::CCMS::eFormatRGB) ||
                     bare->ColorToCMYK(samples.data(), out.data(), 1) ||
                     bare->ColorToGray(samples.data(), out.data(), 1));
    }
}

}  // namespace
}  // namespace PDF
