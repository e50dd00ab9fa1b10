/*
 * Checks the built-in colour engine and its profiles by running small pixel buffers through
 * transforms and comparing the bytes. Most tests go through Convert, which builds an engine, asks
 * it for a transform between two profiles and applies it. Others look directly at the calibration
 * a profile stores, at the default colour space and at the 3x3 matrix arithmetic. XYZ pixels are
 * three 16-bit words, so they pass through the byte buffers with Words and ReadWords.
 */
#include "cvrndoc/docdefaultcms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace DOC {
namespace {

using Bytes = std::vector<unsigned char>;

// One conversion of `source` between two profiles; empty when no transform.
Bytes Convert(CColorProfile* input, CColorProfile* output, CCMS::TColorFormat from, CCMS::TColorFormat to,
              const Bytes& source) {
    // The engine lives for this call and the profiles remain the caller's. The pixel count comes
    // from the source length, so the source must hold whole pixels. The target starts as 0xAA to
    // expose bytes left unwritten, and a refused transform gives an empty result that matches no
    // expected pixel.
    CDefaultCMS cms(nullptr);
    const std::unique_ptr<CColorTransform> transform(
        cms.CreateTransform(input, output, from, to, CCMS::eRelativeColorimetric, false, true));
    if (!transform) return {};
    const int count = static_cast<int>(source.size()) / GetFormatPixelSize(from);
    Bytes target(count * GetFormatPixelSize(to), 0xAA);
    EXPECT_TRUE(transform->TransformColor(source.data(), target.data(), count));
    return target;
}

// Three 16-bit words as bytes in machine order, and back.
Bytes Words(unsigned short x, unsigned short y, unsigned short z) {
    const unsigned short words[3] = {x, y, z};
    Bytes bytes(6);
    std::memcpy(bytes.data(), words, 6);
    return bytes;
}
// Expects at least six bytes and does not check, so use it where a transform is sure to exist.
std::vector<int> ReadWords(const Bytes& bytes) {
    unsigned short words[3];
    std::memcpy(words, bytes.data(), 6);
    return {words[0], words[1], words[2]};
}

TEST(DefaultCMSTest, DefaultColorSpaceHoldsSRGBUnderD65) {
    const CDefaultColorSpace defaults;
    EXPECT_EQ(defaults.m_iCalibrated, 0);
    EXPECT_EQ(defaults.m_iColorSpace, 0);
    for (double gamma : defaults.m_gamma) EXPECT_EQ(gamma, 2.2);
    EXPECT_NEAR(defaults.m_whitePoint.m_v[0], 0.9505, 1e-4);
    EXPECT_EQ(defaults.m_whitePoint.m_v[1], 1.0);
    EXPECT_NEAR(defaults.m_whitePoint.m_v[2], 1.089, 1e-4);
    // The two matrices are each other's inverse, and RGB white maps to the
    // white point.
    const CColorMatrix product = defaults.m_RGBtoXYZ * defaults.m_XYZtoRGB;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(product.m_m[row][column], row == column ? 1.0 : 0.0, 1e-3);
    CColorVector white;
    // The result comes first, the input second. Multiplying by (1, 1, 1) adds up each row, so the
    // row sums have to equal the white point.
    defaults.m_RGBtoXYZ.Multiply(white, CColorVector{{1.0, 1.0, 1.0}});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(white.m_v[i], defaults.m_whitePoint.m_v[i], 1e-3);
}

TEST(DefaultCMSTest, DeviceConversions) {
    CDefaultProfile gray(CCMS::eGray), rgb(CCMS::eRGB), cmyk(CCMS::eCMYK);
    CDefaultProfile calibratedCMYK(CCMS::g_builtInTable);
    // Sources and expected values are raw bytes in the order of their format. BGRA {0, 0, 255, 0}
    // is pure red, whose alpha is ignored, and becomes magenta plus yellow. Gray 200 becomes black
    // ink alone, 255 - 200 = 55. Targets in BGRA get alpha 255 unless the pixel is copied
    // unchanged.
    struct TCase {
        CColorProfile* input;
        CColorProfile* output;
        CCMS::TColorFormat from, to;
        Bytes source, expected;
    } cases[] = {
        // Black on the integer path keeps all inks; through a table only K.
        {&rgb, &cmyk, CCMS::eFormatRGB, CCMS::eFormatCMYK, {0, 0, 0}, {255, 255, 255, 255}},
        {&rgb, &calibratedCMYK, CCMS::eFormatRGB, CCMS::eFormatCMYK, {0, 0, 0}, {0, 0, 0, 255}},
        {&rgb, &cmyk, CCMS::eFormatBGRA, CCMS::eFormatCMYK, {0, 0, 255, 0}, {0, 255, 255, 0}},
        {&rgb,
         &gray,
         CCMS::eFormatRGB,
         CCMS::eFormatGray,
         {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255},
         {255, 76, 150, 29}},
        {&cmyk, &rgb, CCMS::eFormatCMYK, CCMS::eFormatRGB, {0, 0, 0, 255}, {0, 0, 0}},
        {&cmyk, &rgb, CCMS::eFormatCMYK, CCMS::eFormatBGRA, {255, 0, 0, 0}, {255, 255, 0, 255}},
        {&cmyk, &gray, CCMS::eFormatCMYK, CCMS::eFormatGray, {0, 0, 0, 0}, {255}},
        {&gray, &cmyk, CCMS::eFormatGray, CCMS::eFormatCMYK, {200}, {0, 0, 0, 55}},
        {&gray, &rgb, CCMS::eFormatGray, CCMS::eFormatBGRA, {7}, {7, 7, 7, 255}},
        {&calibratedCMYK,
         &rgb,
         CCMS::eFormatCMYK,
         CCMS::eFormatRGB,
         {255, 0, 0, 0, 0, 0, 0, 0},
         {0, 174, 239, 255, 255, 255}},
        // Identity copies whole pixels, and swaps between RGB and BGRA.
        {&rgb, &rgb, CCMS::eFormatBGRA, CCMS::eFormatBGRA, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {&rgb, &rgb, CCMS::eFormatRGB, CCMS::eFormatBGRA, {1, 2, 3}, {3, 2, 1, 255}},
        {&rgb, &rgb, CCMS::eFormatBGRA, CCMS::eFormatRGB, {1, 2, 3, 4}, {3, 2, 1}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Convert(c.input, c.output, c.from, c.to, c.source), c.expected)
            << c.input->GetColorSpace() << " -> " << c.output->GetColorSpace() << " format " << c.to;
    }
    CDefaultProfile xyz(CCMS::eXYZ);
    // These words differ in their high and low bytes, so a copy that took three bytes per pixel
    // instead of six would show.
    EXPECT_EQ(Convert(&xyz, &xyz, CCMS::eFormatXYZ, CCMS::eFormatXYZ, Words(1, 65535, 300)),
              Words(1, 65535, 300));
}

TEST(DefaultCMSTest, FormatsMustSuitProfiles) {
    CDefaultCMS cms(nullptr);
    const std::unique_ptr<CColorProfile> gray(cms.CreateGrayProfile());
    const std::unique_ptr<CColorProfile> rgb(cms.CreatesRGBProfile());
    EXPECT_EQ(cms.CreateTransform(gray.get(), rgb.get(), CCMS::eFormatRGB, CCMS::eFormatRGB,
                                  CCMS::eRelativeColorimetric, false, true),
              nullptr);
    EXPECT_EQ(cms.CreateTransform(rgb.get(), gray.get(), CCMS::eFormatRGB, static_cast<CCMS::TColorFormat>(9),
                                  CCMS::eRelativeColorimetric, false, true),
              nullptr);
    // With eFormatDefault the engine chooses a layout that suits each profile, so the mismatch
    // refused above cannot arise.
    const std::unique_ptr<CColorTransform> byDefault(
        cms.CreateTransform(rgb.get(), gray.get(), CCMS::eFormatDefault, CCMS::eFormatDefault,
                            CCMS::eRelativeColorimetric, 0, 1));
    EXPECT_NE(byDefault, nullptr);
    EXPECT_EQ(cms.CreateProfile(nullptr), nullptr);
}

TEST(DefaultCMSTest, WhitePointConversions) {
    CDefaultProfile gray(CCMS::eGray), xyz(CCMS::eXYZ);
    // Gray white (D65) lands on the D50 white of the XYZ profile.
    const std::vector<int> white =
        ReadWords(Convert(&gray, &xyz, CCMS::eFormatGray, CCMS::eFormatXYZ, {255}));
    EXPECT_NEAR(white[0], 65535 * 0.9642, 1);
    EXPECT_NEAR(white[1], 65535 * 1.0, 1);
    EXPECT_NEAR(white[2], 65535 * 0.8251, 1);

    double d50[3] = {0.9642, 1.0, 0.8251};
    CDefaultProfile lab(d50);
    const std::vector<int> labWhite =
        ReadWords(Convert(&lab, &xyz, CCMS::eFormatLab, CCMS::eFormatXYZ, {255, 128, 128}));
    EXPECT_NEAR(labWhite[0], 65535 * 0.9642, 1);
    EXPECT_NEAR(labWhite[1], 65535 * 1.0, 1);
    EXPECT_NEAR(labWhite[2], 65535 * 0.8251, 1);

    // XYZ beyond 1 without white conversion (a D65 Z of 1.089) is clamped
    // instead of wrapping around.
    CDefaultProfile d65XYZ(CCMS::eXYZ);
    // Giving both profiles the same white point switches the white conversion off. Z then stays at
    // 1.089, or 71,367 in steps of 1/65535; cut to 16 bits that would wrap to 5,831 instead of
    // stopping at 65,535.
    std::memcpy(d65XYZ.m_whitePoint, gray.m_whitePoint, sizeof d65XYZ.m_whitePoint);
    EXPECT_EQ(ReadWords(Convert(&gray, &d65XYZ, CCMS::eFormatGray, CCMS::eFormatXYZ, {255}))[2], 65535);
}

TEST(DefaultCMSTest, CalibratedProfilesRoundTrip) {
    double white[3] = {0.9505, 1.0, 1.089};
    double gamma[3] = {1.8, 1.8, 1.8};
    double matrix[9] = {0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505};
    CDefaultProfile calRGB(matrix, white, gamma), otherRGB(matrix, white, gamma);
    // The nine numbers come column by column, X, Y and Z of red first, while the profile stores
    // rows. The fourth number, 0.3576, is the X of green and belongs in row 0, column 1.
    EXPECT_EQ(calRGB.m_RGBtoXYZ[0][1], 0.3576);
    // Equal calibrations copy.
    EXPECT_EQ(Convert(&calRGB, &otherRGB, CCMS::eFormatRGB, CCMS::eFormatRGB, {10, 100, 200}),
              Bytes({10, 100, 200}));
    // Lab of a colour and back within a step of rounding.
    CDefaultProfile lab(white);
    const Bytes there = Convert(&calRGB, &lab, CCMS::eFormatRGB, CCMS::eFormatLab, {120, 100, 200});
    const Bytes back = Convert(&lab, &calRGB, CCMS::eFormatLab, CCMS::eFormatRGB, there);
    ASSERT_EQ(back.size(), 3u);
    // The colour passes through 8-bit Lab, where one step of L is already about 0.4 of 100, so an
    // exact return cannot be expected.
    EXPECT_NEAR(back[0], 120, 4);
    EXPECT_NEAR(back[1], 100, 4);
    EXPECT_NEAR(back[2], 200, 4);
}

TEST(DefaultCMSTest, UnusableCalibrationFallsBack) {
    double zero[3] = {0, 0, 0};
    double negative[3] = {-1, 1, 1};
    double gammas[3] = {0, -2, 2};
    const CDefaultProfile gray(zero, 0);
    EXPECT_EQ(gray.m_whitePoint[0], 0.9642);
    EXPECT_EQ(gray.m_gamma[0], 1);
    // One bad component discards the whole white point: X is -1, yet Z becomes 0.8251 instead of
    // staying 1. Gammas are judged one by one, so 0 and -2 become 1 while the valid 2 is kept.
    const CDefaultProfile rgb(nullptr, negative, gammas);
    EXPECT_EQ(rgb.m_whitePoint[2], 0.8251);
    EXPECT_EQ(rgb.m_gamma[0], 1);
    EXPECT_EQ(rgb.m_gamma[1], 1);
    EXPECT_EQ(rgb.m_gamma[2], 2);
    CDefaultProfile lab(zero), xyz(CCMS::eXYZ);
    EXPECT_EQ(Convert(&lab, &xyz, CCMS::eFormatLab, CCMS::eFormatXYZ, {255, 128, 128}).size(), 6u);
}

TEST(DefaultCMSTest, MatrixInversion) {
    CColorMatrix bradford;
    const double values[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
    bradford = values;
    CColorMatrix inverse = bradford;
    ASSERT_TRUE(inverse.Invert());
    const CColorMatrix product = bradford * inverse;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(product.m_m[i][j], i == j ? 1 : 0, 1e-12);
    }
    CColorVector in, out;
    const double v[3] = {1, 2, 3};
    in = v;
    // Applies the inverse and then the matrix itself, which must bring back the starting vector.
    // The second call overwrites `in`, so the check reads the returned value.
    inverse.Multiply(out, in);
    bradford.Multiply(in, out);
    EXPECT_NEAR(in.m_v[2], 3, 1e-12);

    // The last pivot vanishes: rank 2.
    CColorMatrix singular;
    // Row two is twice row one except for 1e-10 in its last place, so elimination leaves a pivot
    // that is tiny but not zero. Invert has to compare pivots with a tolerance, because a test for
    // exact zero would accept this matrix.
    const double flat[9] = {1, 2, 3, 2, 4, 6.0000000001, 0, 1, 0};
    singular = flat;
    EXPECT_FALSE(singular.Invert());
    CColorMatrix zero;
    EXPECT_FALSE(zero.at(0, 0));
    EXPECT_TRUE(zero == CColorMatrix());
}

}  // namespace
}  // namespace DOC
