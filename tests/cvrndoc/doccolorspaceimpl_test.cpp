/*
 * Checks colour spaces built over the default engine, from their self-description to conversions
 * of single colours held as doubles and of rows held as bytes. Some conversions are answered
 * inside the space and others need a profile and a transform from the engine, so both routes are
 * covered, including the formats they refuse. The compensation test swaps in a recording engine to
 * see when transforms are created, and the last test compares the YCbCr arithmetic with Python's.
 */
#include "cvrndoc/doccolorspaceimpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cvrndoc/docdefaultcms.h"
#include "cvrndoc/doclcms.h"
#include "radeze/bseerror.h"
#include "support.h"

namespace DOC {
namespace {

using Bytes = std::vector<unsigned char>;

CColor MakeColor(std::initializer_list<double> components) {
    CColor color;
    for (double v : components) color.m_components[color.m_count++] = v;
    return color;
}

// A space of the built-in engine's CMYK profile, calibrated or not, with a
// range of its own: exercises the base class.
class CRangedSpace : public virtual CColorSpace {
public:
    // CColorSpace is a virtual base, so the most derived class has to construct it. The range
    // holds a minimum and a maximum per component, six numbers here. The format picks the route in
    // MakePixel: eFormatLab has a fixed encoding, eFormatNone scales through the range.
    CRangedSpace(CCMS* engine, std::vector<double> range, CCMS::TColorFormat format) : CColorSpace(engine) {
        m_range = std::move(range);
        m_pixelFormat = format;
        m_pProfile = engine->CreateLabProfile(nullptr);
    }
    int GetComponentsPerPixel() override { return 3; }
    TType GetType() const override { return eLab; }
    const char* GetName() const override { return "Lab"; }
    const char* GetColorantName(int) const override { return nullptr; }
    bool IsMonochrome() const override { return false; }
    bool IsColor() const override { return true; }
    using CColorSpace::MakePixel;
};

class ColorSpaceTest : public testing::Test {
protected:
    // Googletest builds a new fixture for each test, so no engine state passes between them.
    // Spaces are locals of the test body and go before this engine does.
    CDefaultCMS m_cms{nullptr};
};

TEST_F(ColorSpaceTest, DeviceSpacesDescribeThemselves) {
    const ZAZ::CObjectPtr<CColorSpace> gray(new CDeviceGrayColorSpace(&m_cms));
    const ZAZ::CObjectPtr<CColorSpace> rgb(new CDeviceRGBColorSpace(&m_cms));
    const ZAZ::CObjectPtr<CColorSpace> cmyk(new CDeviceCMYKColorSpace(&m_cms));
    const ZAZ::CObjectPtr<CColorSpace> ycc(new CColorSpaceYCC(&m_cms));
    EXPECT_STREQ(gray->GetName(), "DeviceGray");
    EXPECT_STREQ(gray->GetColorantName(0), "Gray");
    EXPECT_EQ(gray->GetColorantName(1), nullptr);
    EXPECT_STREQ(rgb->GetColorantName(2), "Blue");
    EXPECT_EQ(rgb->GetColorantName(3), nullptr);
    EXPECT_EQ(rgb->GetColorantName(-1), nullptr);
    EXPECT_STREQ(cmyk->GetColorantName(3), "Black");
    EXPECT_STREQ(ycc->GetColorantName(1), "Cb");
    EXPECT_EQ(cmyk->GetType(), IColorSpace::eDeviceCMYK);
    EXPECT_EQ(dynamic_cast<IDeviceColorSpace*>(ycc.Get())->GetDeviceType(), IDeviceColorSpace::eYCC);
    EXPECT_EQ(ycc->GetColorProfile(), nullptr);
    EXPECT_NE(cmyk->GetColorProfile(), nullptr);
    EXPECT_TRUE(gray->IsMonochrome());
    EXPECT_FALSE(gray->IsInline());
    EXPECT_EQ(rgb->GetRange().size(), 6u);
    CColor white;
    try {
        rgb->GetWhitePoint(white);
        ADD_FAILURE() << "no calibration error";
    } catch (const ZAZ::CError* error) {
        EXPECT_EQ(error->GetErrorCode(), 0x8030FFFFu);
        // The error is thrown as a pointer, so the handler that catches it also has to free it.
        delete error;
    }
}

TEST_F(ColorSpaceTest, DecodeScalesIntoTheRange) {
    const ZAZ::CObjectPtr<CColorSpace> rgb(new CDeviceRGBColorSpace(&m_cms));
    const ZAZ::CObjectPtr<CColorSpace> ycc(new CColorSpaceYCC(&m_cms));
    // RGB maps a byte to 0..1, while YCC chroma is shifted to -0.5..0.5. So 255 gives 0.5 as Cr,
    // and 128 gives about 0.502 in RGB but 0.002 as Cb.
    const unsigned char samples[3] = {128, 128, 255};
    CColor color;
    ASSERT_TRUE(rgb->Decode(samples, color));
    EXPECT_EQ(color.m_count, 3);
    EXPECT_DOUBLE_EQ(color.m_components[0], 128 / 255.0);
    ASSERT_TRUE(ycc->Decode(samples, color));
    EXPECT_DOUBLE_EQ(color.m_components[1], 128 / 255.0 - 0.5);
    EXPECT_DOUBLE_EQ(color.m_components[2], 0.5);
}

TEST_F(ColorSpaceTest, SingleColourConversions) {
    const ZAZ::CObjectPtr<CColorSpace> gray(new CDeviceGrayColorSpace(&m_cms));
    const ZAZ::CObjectPtr<CColorSpace> rgb(new CDeviceRGBColorSpace(&m_cms));
    const ZAZ::CObjectPtr<CColorSpace> cmyk(new CDeviceCMYKColorSpace(&m_cms));
    double out[4];
    ASSERT_TRUE(gray->ColorToRGB(MakeColor({1.5}), out));
    EXPECT_EQ(std::vector<double>(out, out + 3), std::vector<double>({1, 1, 1}));
    ASSERT_TRUE(gray->ColorToCMYK(MakeColor({-0.2}), out));
    EXPECT_EQ(std::vector<double>(out, out + 4), std::vector<double>({0, 0, 0, 1}));
    ASSERT_TRUE(cmyk->ColorToCMYK(MakeColor({2, -1, 0.5, 0}), out));
    EXPECT_EQ(std::vector<double>(out, out + 4), std::vector<double>({1, 0, 0.5, 0}));
    // Through the engine: CMYK to RGB and RGB to gray.
    ASSERT_TRUE(cmyk->ColorToRGB(MakeColor({0, 0, 0, 1}), out));
    EXPECT_EQ(std::vector<double>(out, out + 3), std::vector<double>({0, 0, 0}));
    double level = -1;
    ASSERT_TRUE(rgb->ColorToGray(MakeColor({1, 0, 0}), level));
    // Red weighs 0.299 in luma, and 0.299 * 255 is 76.2. The result is the whole byte 76 scaled
    // back, so it has 8-bit precision although it is a double.
    EXPECT_DOUBLE_EQ(level, 76 / 255.0);
    // No profile, no conversion.
    const ZAZ::CObjectPtr<CColorSpace> ycc(new CColorSpaceYCC(&m_cms));
    EXPECT_FALSE(ycc->ColorToCMYK(MakeColor({1, 0, 0}), out));
    EXPECT_FALSE(ycc->ColorToGray(MakeColor({1, 0, 0}), level));
}

TEST_F(ColorSpaceTest, RowConversions) {
    const ZAZ::CObjectPtr<CColorSpace> gray(new CDeviceGrayColorSpace(&m_cms));
    const ZAZ::CObjectPtr<CColorSpace> rgb(new CDeviceRGBColorSpace(&m_cms));
    const Bytes row = {0, 200};
    Bytes out(8, 0xAA);
    ASSERT_TRUE(gray->ColorToRGB(row.data(), out.data(), 2, CCMS::eFormatRGB));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), Bytes({0, 0, 0, 200, 200, 200}));
    ASSERT_TRUE(gray->ColorToRGB(row.data(), out.data(), 2, CCMS::eFormatBGRA));
    EXPECT_EQ(out, Bytes({0, 0, 0, 255, 200, 200, 200, 255}));
    ASSERT_TRUE(rgb->ColorToRGB(Bytes({1, 2, 3}).data(), out.data(), 1, CCMS::eFormatBGRA));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), Bytes({3, 2, 1, 255}));
    // A format the device shortcut has no answer for is refused, not
    // reported as done.
    out.assign(8, 0xAA);
    EXPECT_FALSE(gray->ColorToRGB(row.data(), out.data(), 2, CCMS::eFormatCMYK));
    EXPECT_FALSE(rgb->ColorToRGB(row.data(), out.data(), 1, CCMS::eFormatGray));
    // A refused call must leave the target untouched, which the refilled pattern proves.
    EXPECT_EQ(out, Bytes(8, 0xAA));
    // Formats beyond the cache are refused by the engine path.
    const ZAZ::CObjectPtr<CColorSpace> cmyk(new CDeviceCMYKColorSpace(&m_cms));
    // The values 8 and -1 try both ends of the format check; a signed comparison with the upper
    // limit alone would let -1 through.
    EXPECT_FALSE(cmyk->ColorToRGB(Bytes(4).data(), out.data(), 1, static_cast<CCMS::TColorFormat>(8)));
    EXPECT_FALSE(cmyk->ColorToRGB(Bytes(4).data(), out.data(), 1, static_cast<CCMS::TColorFormat>(-1)));
    ASSERT_TRUE(cmyk->ColorToGray(Bytes({0, 0, 0, 0}).data(), out.data(), 1));
    EXPECT_EQ(out[0], 255);
    unsigned short xyz[3];
    EXPECT_TRUE(gray->ColorToXYZ(Bytes({255}).data(), xyz, 1));
    EXPECT_NEAR(xyz[1], 65535, 1);
}

TEST_F(ColorSpaceTest, EmptyRangeMapsToItsMinimum) {
    // A format without fixed encoding goes through the range.
    const ZAZ::CObjectPtr<CRangedSpace> space(
        new CRangedSpace(&m_cms, {0, 100, 5, 5, -128, 127}, CCMS::eFormatNone));
    unsigned char pixel[3];
    // Through the range, 50 in 0..100 is 127.5 and gives 127; the zero-width range 5..5 would mean
    // dividing by zero and gives 0 instead; 200 lies above 127 and is clamped to 255.
    space->MakePixel(MakeColor({50, 5, 200}), pixel);
    EXPECT_EQ(Bytes(pixel, pixel + 3), Bytes({127, 0, 255}));
    // Lab pixels have their own encoding, whatever the range.
    const ZAZ::CObjectPtr<CRangedSpace> lab(
        new CRangedSpace(&m_cms, {0, 100, -100, 100, -100, 100}, CCMS::eFormatLab));
    // L scales from 0..100, so 50 is 127.5 and gives 128; a and b are offset by 128, giving 228
    // and 28. Scaled through the range they would be 255 and 0.
    lab->MakePixel(MakeColor({50, 100, -100}), pixel);
    EXPECT_EQ(Bytes(pixel, pixel + 3), Bytes({128, 228, 28}));
    // Converting NaN to an integer is undefined in C++, so it needs an answer of its own, here 0.
    lab->MakePixel(MakeColor({200, 300, std::nan("")}), pixel);
    EXPECT_EQ(Bytes(pixel, pixel + 3), Bytes({255, 255, 0}));
    double rgb[3];
    EXPECT_TRUE(lab->ColorToRGB(MakeColor({100, 5, 0}), rgb));
}

TEST_F(ColorSpaceTest, CachedTransformsKeepTheirCompensation) {
    Testing::CRecordingCMS cms;
    const ZAZ::CObjectPtr<CColorSpace> cmyk(new CDeviceCMYKColorSpace(&cms));
    const Bytes ink = {0, 0, 0, 255};
    Bytes rgb(4);
    ASSERT_TRUE(cmyk->ColorToRGB(ink.data(), rgb.data(), 1, CCMS::eFormatRGB));
    // Changing the setting does not drop cached transforms. The second RGB request reuses the
    // first transform, so m_made gains no entry; BGRA needs a new one, which takes the new
    // setting.
    cms.SetBlackPointCompensation(false);
    ASSERT_TRUE(cmyk->ColorToRGB(ink.data(), rgb.data(), 1, CCMS::eFormatRGB));
    EXPECT_EQ(cms.m_made, std::vector<bool>({true}));
    ASSERT_TRUE(cmyk->ColorToRGB(ink.data(), rgb.data(), 1, CCMS::eFormatBGRA));
    EXPECT_EQ(cms.m_made, std::vector<bool>({true, false}));
}

TEST_F(ColorSpaceTest, YCbCr) {
    const ZAZ::CObjectPtr<CColorSpaceYCC> ycc(new CColorSpaceYCC(&m_cms));
    Bytes out(6);
    // Chroma 128 is not exactly neutral: 128 / 255 - 0.5 is about 0.002. For white that excess
    // lowers green to 254, while red and blue stay at the limit of 255.
    ASSERT_TRUE(ycc->ColorToRGB(Bytes({0, 128, 128, 255, 128, 128}).data(), out.data(), 2, CCMS::eFormatRGB));
    EXPECT_EQ(out, Bytes({0, 0, 0, 255, 254, 255}));
    ASSERT_TRUE(ycc->RGBToColor(Bytes({255, 0, 0}).data(), out.data(), 1));
    EXPECT_EQ(out[0], 76);
    EXPECT_EQ(out[1], 84);
    EXPECT_FALSE(ycc->ColorToRGB(out.data(), out.data(), 1, CCMS::eFormatGray));
}

// 4,096 seeded colours to YCbCr and back, beside PIL's conversions.
TEST_F(ColorSpaceTest, YCbCrMatchesPIL) {
    if (!Testing::HasPython("PIL")) GTEST_SKIP() << "python3-pil missing";
    std::mt19937 random(4096);
    Bytes rgb(3 * 4096);
    for (unsigned char& v : rgb) v = static_cast<unsigned char>(random());
    const ZAZ::CObjectPtr<CColorSpaceYCC> ycc(new CColorSpaceYCC(&m_cms));
    Bytes mine(rgb.size()), back(rgb.size());
    ASSERT_TRUE(ycc->RGBToColor(rgb.data(), mine.data(), 4096));
    ASSERT_TRUE(ycc->ColorToRGB(mine.data(), back.data(), 4096, CCMS::eFormatRGB));
    // The input is 12,288 bytes of RGB (3 * 4096), then as many of YCbCr, in hex. The second half
    // is this code's own forward result, so both decoders start from the same bytes and forward
    // differences do not add up.
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "data = bytes.fromhex(sys.stdin.read().strip())\n"
        "forward = Image.frombytes('RGB', (4096, 1), data[:12288]).convert('YCbCr').tobytes()\n"
        "backward = Image.frombytes('YCbCr', (4096, 1), data[12288:]).convert('RGB').tobytes()\n"
        "print(forward.hex()); print(backward.hex())\n";
    std::ostringstream input;
    for (const Bytes* bytes : {&rgb, &mine}) {
        for (unsigned char v : *bytes) input << std::hex << (v >> 4) << (v & 15);
    }
    std::istringstream output(Testing::RunPythonWithInput(script, input.str()));
    std::string forward, backward;
    output >> forward >> backward;
    // These sizes must hold before the loop, because substr and stoi throw on output that is cut
    // short.
    ASSERT_EQ(forward.size(), 2 * rgb.size());
    ASSERT_EQ(backward.size(), 2 * rgb.size());
    // Holds the largest difference in either direction. One step is allowed: pure red has a Cb
    // just under 85, which is 84 when the fraction is dropped and 85 when rounded.
    int worst = 0;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        worst = std::max(worst, std::abs(std::stoi(forward.substr(2 * i, 2), nullptr, 16) - mine[i]));
        worst = std::max(worst, std::abs(std::stoi(backward.substr(2 * i, 2), nullptr, 16) - back[i]));
    }
    EXPECT_LE(worst, 1);
}

}  // namespace
}  // namespace DOC
