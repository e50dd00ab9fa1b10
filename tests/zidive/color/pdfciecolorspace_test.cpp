// CalGray, CalRGB, Lab and ICC-based colour spaces: parameters, decoding,
// profiles, alternates and conversions.
#include "zidive/color/pdfciecolorspace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "colorspace_support.h"
#include "radeze/bseerror.h"

namespace PDF {
namespace {

using Testing::CColorSpaceDocument;
using Testing::Color;
using Testing::TObjectBodies;

// The error a document's context receives when parameters of a colour space are rejected; the
// tests count how often it arrives.
constexpr TPDFErrorCode kInvalidColorSpace = 0x83410617;

// Whether call throws the error of a space without calibration.
template <class TCall>
bool ThrowsUnknownError(TCall call) {
    // Errors are thrown as pointers, so the handler takes a pointer and has to delete it. The code
    // is read before that.
    try {
        call();
    } catch (const ZAZ::CError* error) {
        const bool unknown = error->GetErrorCode() == 0x8030FFFF;
        delete error;
        return unknown;
    }
    // Reached when nothing was thrown, which counts as a failure just as another error code does.
    return false;
}

// Takes only the components in use, so comparing the result with a list checks their number as
// well as their values.
std::vector<double> Values(const DOC::CColor& color) {
    return std::vector<double>(color.m_components, color.m_components + color.m_count);
}

TEST(CalibratedColorSpaces, ParametersAreReadWithTheirDefaults) {
    const std::vector<double> d50 = {0.9642, 1, 0.8249};
    // Entries cut short are padded: BlackPoint [0.1] reads as 0.1 0 0, and WhitePoint [0.9505 1]
    // gets a Z of 0, which is rejected in favour of d50. Input of the wrong type, such as
    // "[/CalGray 5]", silently keeps the defaults. A row with two bad entries, white point and
    // gamma, still expects a single report.
    const struct {
        const char* definition;
        std::vector<double> white, black, gamma;
        bool reported;
    } cases[] = {
        {"[/CalGray <</WhitePoint [0.9505 1 1.089] /Gamma 2>>]", {0.9505, 1, 1.089}, {0, 0, 0}, {2}, false},
        {"[/CalGray <</WhitePoint [0.9505 1 1.089] /BlackPoint [0.1]>>]",
         {0.9505, 1, 1.089},
         {0.1, 0, 0},
         {1},
         false},
        // A white point with Z 0 or a gamma not above 0 would divide by zero.
        {"[/CalGray <</WhitePoint [0.9505 1]>>]", d50, {0, 0, 0}, {1}, true},
        {"[/CalGray <</WhitePoint [0 1 0] /Gamma -2>>]", d50, {0, 0, 0}, {1}, true},
        {"[/CalGray 5]", {1, 1, 1}, {0, 0, 0}, {1}, false},
        {"[/CalRGB <</WhitePoint [0.9505 1 1.089] /Gamma [2.2 1.8 1]>>]",
         {0.9505, 1, 1.089},
         {0, 0, 0},
         {2.2, 1.8, 1},
         false},
        {"[/CalRGB <</WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2]>>]",
         {0.9505, 1, 1.089},
         {0, 0, 0},
         {2.2, 2.2, 1},
         true},
        // A white point that is no array keeps the default, 1 1 1.
        {"[/CalRGB <</WhitePoint 3>>]", {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        // The definition becomes object 2, since object 1 is the catalog. The empty second string
        // makes it a plain object and not a stream.
        CColorSpaceDocument document(TObjectBodies{{c.definition, ""}});
        CColorSpace* colorSpace = document.Create(document.Object(2));
        ASSERT_NE(colorSpace, nullptr);
        auto* calibrated = dynamic_cast<DOC::ICalibratedColorSpace*>(colorSpace);
        ASSERT_NE(calibrated, nullptr);
        DOC::CColor white, black, gamma;
        calibrated->GetWhitePoint(white);
        calibrated->GetBlackPoint(black);
        // The number of expected gammas picks the interface: one value for a CalGray row, three
        // for CalRGB. A new row must keep to this, as the casts below are not checked for null.
        if (c.gamma.size() == 1)
            dynamic_cast<DOC::ICalGrayColorSpace*>(colorSpace)->GetGamma(gamma);
        else
            dynamic_cast<DOC::ICalRGBColorSpace*>(colorSpace)->GetGamma(gamma);
        EXPECT_EQ(Values(white), c.white);
        EXPECT_EQ(Values(black), c.black);
        EXPECT_EQ(Values(gamma), c.gamma);
        // Checks the zero as well, so defaults that apply without a report must stay quiet.
        EXPECT_EQ(document.m_context.Count(kInvalidColorSpace), c.reported ? 1 : 0);
        // Rejected parameters must still leave a space that can convert, so a profile is expected
        // in every row.
        EXPECT_NE(colorSpace->GetColorProfile(), nullptr);
    }
}

TEST(CalibratedColorSpaces, CalRGBMatrixDefaultsToTheIdentity) {
    CColorSpaceDocument document({{"[/CalRGB <<>>]", ""}, {"[/CalRGB <</Matrix [1 2 3 4]>>]", ""}});
    // The tenth element lies outside the slice of nine. It has to keep its -1, which shows that
    // GetMatrix writes no further than the slice.
    std::vector<double> matrix(10, -1);
    ZAZ::CSlice<double> slice(matrix.data(), 9);
    dynamic_cast<CCalRGBColorSpace*>(document.Create(document.Object(2)))->GetMatrix(slice);
    EXPECT_EQ(matrix, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1, -1}));
    dynamic_cast<CCalRGBColorSpace*>(document.Create(document.Object(3)))->GetMatrix(slice);
    // The identity stands in only for a missing matrix. One that is too short is filled up with
    // zeros: [1 2 3 4] gives 1 2 3 4 0 0 0 0 0.
    EXPECT_EQ(matrix, (std::vector<double>{1, 2, 3, 4, 0, 0, 0, 0, 0, -1}));
    // No calibration of its own: the base throws.
    CColorSpace* gray = document.Device(DOC::IColorSpace::eDeviceGray);
    EXPECT_TRUE(ThrowsUnknownError([&] { gray->GetMatrix(slice); }));
    DOC::CColor gamma;
    EXPECT_TRUE(ThrowsUnknownError([&] { gray->GetGamma(gamma); }));
}

TEST(CalibratedColorSpaces, LabDecodesThroughItsRange) {
    // The lowest and highest sample bytes, which have to decode to the two ends of each
    // component's range. With -128 to 127 for a and b, byte 0 gives -128 and byte 255 gives 127,
    // while L runs from 0 to 100.
    const unsigned char low[3] = {0, 0, 0}, high[3] = {255, 255, 255};
    // One bad pair discards the whole range: [-50 50] leaves b at 0 to 0, and a goes back to -100
    // to 100 as well. For reported rows the range column is not compared, because the default is
    // expected in its place.
    const struct {
        const char* definition;
        std::vector<double> range, low, high;
        bool reported;
    } cases[] = {
        {"[/Lab <<>>]", {0, 100, -100, 100, -100, 100}, {0, -100, -100}, {100, 100, 100}, false},
        {"[/Lab <</Range [-128 127 -128 127]>>]",
         {0, 100, -128, 127, -128, 127},
         {0, -128, -128},
         {100, 127, 127},
         false},
        {"[/Lab <</Range [-50 50]>>]", {0, 100, -50, 50, 0, 0}, {}, {}, true},
        {"[/Lab <</Range [0 0 -100 100]>>]", {0, 100, -100, 100, -100, 100}, {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        CColorSpaceDocument document(TObjectBodies{{c.definition, ""}});
        auto* lab = dynamic_cast<CLabColorSpace*>(document.Create(document.Object(2)));
        ASSERT_NE(lab, nullptr);
        const ZAZ::CSlice<double> range = lab->GetRange();
        // A range of no width falls back to the default.
        const std::vector<double> expected =
            c.reported ? std::vector<double>{0, 100, -100, 100, -100, 100} : c.range;
        EXPECT_EQ(std::vector<double>(range.begin(), range.end()), expected);
        EXPECT_EQ(document.m_context.Count(kInvalidColorSpace), c.reported ? 1 : 0);
        // Rows without expected colours check only the range and the report.
        if (c.low.empty()) continue;
        DOC::CColor color;
        ASSERT_TRUE(lab->Decode(low, color));
        EXPECT_EQ(Values(color), c.low);
        ASSERT_TRUE(lab->Decode(high, color));
        EXPECT_EQ(Values(color), c.high);
    }
}

// In the matrix each group of three numbers is the XYZ of one primary, red first. The three X
// values add up to 0.9505, the Y values to 1 and the Z values to 1.089, which is the white point,
// so the colour 1 1 1 has to come out as white.
TEST(CalibratedColorSpaces, ColoursConvertThroughTheirProfiles) {
    // sRGB's primaries and D65 white as a CalRGB space, gamma 2.2.
    CColorSpaceDocument document({
        {"[/CalRGB <</WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] /Matrix [0.4124 0.2126 0.0193 "
         "0.3576 0.7152 0.1192 0.1805 0.0722 0.9505]>>]",
         ""},
        {"[/CalGray <</WhitePoint [0.9505 1 1.089] /Gamma 2.2>>]", ""},
        {"[/Lab <</WhitePoint [0.9642 1 0.8249]>>]", ""},
        {"[/Lab <</WhitePoint [0.9642 1 0.8249] /Range [-128 127 -128 127]>>]", ""},
    });
    const struct {
        int object;
        DOC::CColor color;
        std::vector<double> rgb;
    } cases[] = {
        {2, Color({1, 1, 1}), {1, 1, 1}},
        {2, Color({0, 0, 0}), {0, 0, 0}},
        {2, Color({1, 0, 0}), {1, 0, 0}},
        {3, Color({1}), {1, 1, 1}},
        // sRGB's red in Lab under D50; the range must not matter.
        {4, Color({54.29, 80.80, 69.89}), {1, 0, 0}},
        {5, Color({54.29, 80.80, 69.89}), {1, 0, 0}},
        {4, Color({100, 0, 0}), {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        CColorSpace* colorSpace = document.Create(document.Object(c.object));
        ASSERT_NE(colorSpace, nullptr);
        // Starts outside the valid range, so a component that is never written fails the
        // comparison.
        double rgb[3] = {-1, -1, -1};
        ASSERT_TRUE(colorSpace->ColorToRGB(c.color, rgb));
        // 0.04 is about 10 steps of a byte, enough for rounding and small differences between
        // curves but not for swapped channels or a wrong white point.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], c.rgb[i], 0.04) << i;
        // For gray and CMYK only the success of the conversion is checked, not the values.
        double gray = -1;
        EXPECT_TRUE(colorSpace->ColorToGray(c.color, gray));
        double cmyk[4];
        EXPECT_TRUE(colorSpace->ColorToCMYK(c.color, cmyk));
    }
    // Rows of Lab samples are scaled into the range as Decode reads them.
    const struct {
        int object;
        unsigned char red[3];
    } labRows[] = {{4, {138, 230, 217}}, {5, {138, 209, 198}}};
    // Both byte rows stand for the same red, scaled to different ranges. In object 4 the a byte is
    // 230 / 255 * 200 - 100, about 80; in object 5 it is 209 - 128 = 81. L is 138 / 255 * 100,
    // about 54, in both. Reading either row with the other's range would shift the colour.
    for (const auto& c : labRows) {
        SCOPED_TRACE(c.object);
        unsigned char out[3];
        ASSERT_TRUE(
            document.Create(document.Object(c.object))->ColorToRGB(c.red, out, 1, DOC::CCMS::eFormatRGB));
        EXPECT_GE(out[0], 245);
        EXPECT_LE(out[1], 12);
        EXPECT_LE(out[2], 12);
    }
    CColorSpace* calRGB = document.Create(document.Object(2));
    // Colorants count from 0, so 2 is the last of three and 3 must give null.
    EXPECT_STREQ(calRGB->GetColorantName(2), "Blue");
    EXPECT_EQ(calRGB->GetColorantName(3), nullptr);
    // A white and a black pixel, three bytes each, become four bytes each.
    const unsigned char row[6] = {255, 255, 255, 0, 0, 0};
    unsigned char out[8] = {};
    ASSERT_TRUE(calRGB->ColorToRGB(row, out, 2, DOC::CCMS::eFormatBGRA));
    // Bytes 0 and 4 are the blue of the first and the second pixel. Byte 7 is the second pixel's
    // alpha: the source has none and the buffer starts at zero, so the conversion itself has to
    // set it to 255.
    EXPECT_GE(out[0], 250);
    EXPECT_LE(out[4], 5);
    EXPECT_EQ(out[7], 255);
}

// ICC profiles made by the engine, stored in streams of the fixture file.
class ICCBasedTest : public ::testing::Test {
protected:
    // Takes the factory method as a member pointer, so each row below names the kind of profile it
    // needs.
    static std::string Profile(DOC::CColorProfile* (DOC::CCMS::*make)()) {
        CDocument scratch(nullptr);
        // The bytes are copied into a string while the scratch document, which owns the colour
        // engine used here, is still alive. If saving fails the string is empty, and the fixture
        // then writes a plain dictionary in place of the stream.
        return Testing::ProfileBytes((scratch.GetCMS(false)->*make)());
    }

    // Even numbers hold the profile streams, and each odd number holds the array that refers to
    // the stream before it. Numbers follow from the position in this list, starting at 2, so a row
    // put in the middle shifts the later objects and breaks both the references and the numbers in
    // the tests. New pairs belong at the end. The fixture is built anew for each test, so changes
    // to an object do not carry over.
    CColorSpaceDocument m_document{{
        {"/N 3", Profile(&DOC::CCMS::CreatesRGBProfile)},                           // 2
        {"[/ICCBased 2 0 R]", ""},                                                  // 3
        {"/N 4 /Alternate /DeviceCMYK", Profile(&DOC::CCMS::CreatesRGBProfile)},    // 4
        {"[/ICCBased 4 0 R]", ""},                                                  // 5
        {"/N 1", "not a profile"},                                                  // 6
        {"[/ICCBased 6 0 R]", ""},                                                  // 7
        {"/N 1000000", "not a profile"},                                            // 8
        {"[/ICCBased 8 0 R]", ""},                                                  // 9
        {"/N 3 /Alternate [/CalRGB <<>>]", Profile(&DOC::CCMS::CreateXYZProfile)},  // 10
        {"[/ICCBased 10 0 R]", ""},                                                 // 11
        {"/Alternate [/CalGray <<>>]", Profile(&DOC::CCMS::CreateXYZProfile)},      // 12
        {"[/ICCBased 12 0 R]", ""},                                                 // 13
        {"/N 4", Profile(&DOC::CCMS::CreateCMYKProfile)},                           // 14
        {"[/ICCBased 14 0 R]", ""},                                                 // 15
        {"/N 3", "not a profile"},                                                  // 16
        {"[/ICCBased 16 0 R]", ""},                                                 // 17
    }};

    // Takes the odd number of an array, not that of its profile stream.
    CColorSpace* Space(int number) { return m_document.Create(m_document.Object(number)); }
};

TEST_F(ICCBasedTest, ProfilesDecideComponentsFormatAndAlternate) {
    using T = DOC::IColorSpace;
    // The last column tells whether the space keeps a profile of its own. When it is false, the
    // space works with the profile of its alternate.
    const struct {
        const char* label;
        int object;
        int components;
        DOC::IColorSpace::TType alternate;  // eYCbCr: none
        bool profile;
    } cases[] = {
        {"RGB profile", 3, 3, T::eDeviceRGB, true},
        // The profile's count wins; the CMYK alternate no longer fits.
        {"N 4 with an RGB profile", 5, 3, T::eDeviceRGB, true},
        {"unreadable with N 1", 7, 1, T::eDeviceGray, false},
        {"unreadable with N 1000000", 9, 0, T::eYCbCr, false},
        // A profile the engine cannot convert from is dropped with the given
        // alternate when N is usable...
        {"XYZ profile with N 3", 11, 3, T::eDeviceRGB, false},
        // ...else the given alternate stands.
        {"XYZ profile without N", 13, 1, T::eCalGray, false},
        {"CMYK profile", 15, 4, T::eDeviceCMYK, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto* icc = dynamic_cast<CICCBasedColorSpace*>(Space(c.object));
        ASSERT_NE(icc, nullptr);
        EXPECT_EQ(icc->GetComponentsPerPixel(), c.components);
        // With 0 components, as for the unusable N, the space is neither monochrome nor coloured,
        // so neither answer may be taken as the opposite of the other.
        EXPECT_EQ(icc->IsMonochrome(), c.components == 1);
        EXPECT_EQ(icc->IsColor(), c.components > 1);
        // With neither a readable profile nor a usable N there is nothing to convert with. The
        // space still exists, but its conversion and decoding have to return false.
        if (c.alternate == T::eYCbCr) {
            EXPECT_EQ(icc->GetAlternate(), nullptr);
            EXPECT_EQ(icc->GetProfile(), nullptr);
            double rgb[3];
            EXPECT_FALSE(icc->ColorToRGB(Color({0.5}), rgb));
            DOC::CColor color;
            const unsigned char samples[4] = {};
            EXPECT_FALSE(icc->Decode(samples, color));
            continue;
        }
        ASSERT_NE(icc->GetAlternate(), nullptr);
        EXPECT_EQ(icc->GetAlternate()->GetType(), c.alternate);
        EXPECT_EQ(icc->GetBase(), nullptr);
        // The profile handed out is the own one or the alternate's.
        const auto stream = icc->GetProfile();
        ASSERT_NE(stream, nullptr);
        // The stream is parsed again to show that it holds a complete profile. The parsed copy
        // belongs to this test, hence the unique_ptr, while the one from GetColorProfile stays
        // with the space.
        const std::unique_ptr<DOC::CColorProfile> read(icc->GetCMS()->CreateProfile(stream.Get()));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetComponents(), icc->GetColorProfile()->GetComponents());
        // Compares addresses, not contents: the same pointer means that the space borrows its
        // alternate's profile.
        EXPECT_EQ(icc->GetColorProfile() != icc->GetAlternate()->GetColorProfile(), c.profile);
    }
}

TEST_F(ICCBasedTest, ConversionsUseTheProfileOrTheAlternate) {
    // The bytes are 0.2, 0.4 and 0.6 of 255, the same colour as in the RGB rows, so the byte and
    // the double forms can be compared. The gray space has one component and reads only the 51.
    const unsigned char samples[3] = {51, 102, 153};
    const struct {
        const char* label;
        int object;
        DOC::CColor color;
        std::vector<double> rgb;
        double gray;
    } cases[] = {
        {"RGB profile", 3, Color({0.2, 0.4, 0.6}), {0.2, 0.4, 0.6}, 0.37},
        {"DeviceGray alternate", 7, Color({0.25}), {0.25, 0.25, 0.25}, 0.25},
        {"DeviceRGB alternate", 17, Color({0.2, 0.4, 0.6}), {0.2, 0.4, 0.6}, 0.37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CColorSpace* icc = Space(c.object);
        double rgb[3] = {-1, -1, -1}, gray = -1, cmyk[4] = {};
        ASSERT_TRUE(icc->ColorToRGB(c.color, rgb));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], c.rgb[i], 0.02) << i;
        ASSERT_TRUE(icc->ColorToGray(c.color, gray));
        // A wide margin, since the gray value depends on the weights in use: 0.3, 0.59 and 0.11
        // would give 0.362 for this colour, also within reach of 0.37.
        EXPECT_NEAR(gray, c.gray, 0.06);
        EXPECT_TRUE(icc->ColorToCMYK(c.color, cmyk));
        // One pixel is converted at a time, so eight bytes hold the largest result, the four of
        // CMYK.
        unsigned char row[8] = {};
        ASSERT_TRUE(icc->ColorToRGB(samples, row, 1, DOC::CCMS::eFormatRGB));
        // The first sample is the red (or gray) one, 51.
        EXPECT_NEAR(row[0], 51, 5);
        EXPECT_TRUE(icc->ColorToGray(samples, row, 1));
        EXPECT_TRUE(icc->ColorToCMYK(samples, row, 1));
        DOC::CColor decoded;
        ASSERT_TRUE(icc->Decode(samples, decoded));
        EXPECT_EQ(decoded.m_count, icc->GetComponentsPerPixel());
    }
    // An alternate written into the stream.
    auto* icc = dynamic_cast<CICCBasedColorSpace*>(Space(3));
    // Despite the variable's name this is a DeviceRGB space.
    CColorSpace* calRGB = m_document.Create(Testing::Name("DeviceRGB"));
    icc->SetAlternate(calRGB);
    // Setting null does not remove the alternate; the one set before has to stay, as the next
    // check shows.
    icc->SetAlternate(nullptr);
    EXPECT_EQ(icc->GetAlternate(), calRGB);
    // The entry is looked up in object 2, the profile stream, and not in the array. That stream
    // starts with /N alone, so the entry can only come from SetAlternate.
    EXPECT_TRUE(m_document.Object(2)->GetEntry("Alternate")->NameIs("DeviceRGB"));
}

}  // namespace
}  // namespace PDF
