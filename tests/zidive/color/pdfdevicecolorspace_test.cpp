// The device colour spaces of a document: the conversions within a family
// computed directly, the others through the document's engine as Little CMS's
// transicc makes them on the same profiles.
#include "zidive/color/pdfdevicecolorspace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cvrndoc/doccms.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

const fs::path kGhostscriptProfiles = "/usr/share/color/icc/ghostscript";

DOC::CColor Color(std::initializer_list<double> components) {
    DOC::CColor color;
    for (const double c : components) color.m_components[color.m_count++] = c;
    return color;
}

TEST(DeviceColorSpaces, ConversionsWithinTheFamiliesAreDirect) {
    CDocument document(nullptr);
    CColorSpace* gray = document.CreateColorSpace(DOC::IColorSpace::eDeviceGray);
    CColorSpace* rgb = document.CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    CColorSpace* cmyk = document.CreateColorSpace(DOC::IColorSpace::eDeviceCMYK);
    EXPECT_EQ(gray->GetComponentsPerPixel(), 1);
    EXPECT_EQ(rgb->GetComponentsPerPixel(), 3);
    EXPECT_EQ(cmyk->GetComponentsPerPixel(), 4);

    double out[4] = {};
    ASSERT_TRUE(gray->ColorToRGB(Color({0.25}), out));
    EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{0.25, 0.25, 0.25}));
    ASSERT_TRUE(gray->ColorToCMYK(Color({0.25}), out));
    EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{0, 0, 0, 0.75}));
    double level = 0;
    ASSERT_TRUE(gray->ColorToGray(Color({1.5}), level));
    EXPECT_EQ(level, 1.0);
    ASSERT_TRUE(rgb->ColorToRGB(Color({-1, 0.5, 2}), out));
    EXPECT_EQ(std::vector<double>(out, out + 3), (std::vector<double>{0, 0.5, 1}));
    ASSERT_TRUE(cmyk->ColorToCMYK(Color({0.1, 0.2, 0.3, 7}), out));
    EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{0.1, 0.2, 0.3, 1}));

    const Bytes levels = {0, 64, 255};
    Bytes bgra(12), cmykRow(12), grayRow(3);
    ASSERT_TRUE(gray->ColorToRGB(levels.data(), bgra.data(), 3, DOC::CCMS::eFormatBGRA));
    EXPECT_EQ(bgra, (Bytes{0, 0, 0, 255, 64, 64, 64, 255, 255, 255, 255, 255}));
    ASSERT_TRUE(gray->ColorToCMYK(levels.data(), cmykRow.data(), 3));
    EXPECT_EQ(cmykRow, (Bytes{0, 0, 0, 255, 0, 0, 0, 191, 0, 0, 0, 0}));
    ASSERT_TRUE(gray->ColorToGray(levels.data(), grayRow.data(), 3));
    EXPECT_EQ(grayRow, levels);
}

// Temporary files named after the test process.
fs::path TempPath(const std::string& name) {
    return fs::temp_directory_path() / ("cvrn-" + std::to_string(getpid()) + "-" + name);
}

struct TOracleCase {
    const char* name;
    DOC::IColorSpace::TType source;
    fs::path input, output;
    int inChannels, outChannels;  // bytes per pixel of our formats
    bool cmykIn, cmykOut;         // transicc reads and writes CMYK in percent
};

// The largest difference between the document's row conversion and
// transicc's, relative colorimetric with black-point compensation as the
// document's engine makes them.
double CompareWithTransicc(CColorSpace& space, const TOracleCase& c) {
    constexpr int kPixels = 2048;
    std::mt19937 random(kPixels);
    Bytes source(static_cast<std::size_t>(kPixels) * c.inChannels);
    for (unsigned char& v : source) v = static_cast<unsigned char>(random());
    const int stride = c.outChannels == 3 ? 4 : c.outChannels;  // RGB comes as BGRA
    Bytes target(static_cast<std::size_t>(kPixels) * stride);
    bool converted = false;
    if (c.outChannels == 3)
        converted = space.ColorToRGB(source.data(), target.data(), kPixels, DOC::CCMS::eFormatBGRA);
    else if (c.outChannels == 4)
        converted = space.ColorToCMYK(source.data(), target.data(), kPixels);
    else
        converted = space.ColorToGray(source.data(), target.data(), kPixels);
    if (!converted) return 1e9;

    const fs::path values = TempPath("values.txt");
    {
        std::ofstream text(values);
        for (int i = 0; i < kPixels; ++i) {
            for (int k = 0; k < c.inChannels; ++k) {
                const double v = source[i * c.inChannels + k];
                text << (c.cmykIn ? v * 100 / 255 : v) << ' ';
            }
            text << '\n';
        }
    }
    std::istringstream results(Testing::Output("transicc -t1 -b -n -i '" + c.input.string() + "' -o '" +
                                               c.output.string() + "' < '" + values.string() + "'"));
    fs::remove(values);
    double worst = 0;
    for (int i = 0; i < kPixels; ++i) {
        for (int k = 0; k < c.outChannels; ++k) {
            double v;
            if (!(results >> v)) return 1e9;
            const double expected = std::clamp(c.cmykOut ? v * 255 / 100 : v, 0.0, 255.0);
            // BGRA puts blue first.
            const int index = c.outChannels == 3 ? i * 4 + (2 - k) : i * c.outChannels + k;
            worst = std::max(worst, std::fabs(expected - target[index]));
        }
    }
    return worst;
}

TEST(DeviceColorSpaces, EngineConversionsEqualTransicc) {
    if (!Testing::Succeeds("command -v transicc")) GTEST_SKIP() << "liblcms2-utils missing";
    const fs::path rgbProfile = kGhostscriptProfiles / "default_rgb.icc";
    const fs::path cmykProfile = kGhostscriptProfiles / "default_cmyk.icc";
    if (!fs::exists(rgbProfile) || !fs::exists(cmykProfile)) GTEST_SKIP() << "libgs-common missing";
    CDocument document(nullptr);
    document.SetCMS(DOC::CCMS::Create("lcms", rgbProfile.c_str(), cmykProfile.c_str()));
    ASSERT_TRUE(document.GetCMS(false)->GetBlackPointCompensation());
    // The engine has no gray profile of its own choosing: its built-in one
    // is what transicc is given.
    const fs::path grayProfile = TempPath("gray.icc");
    ASSERT_TRUE(document.GetCMS(false)->GetGrayProfile()->SaveToFile(grayProfile.c_str()));

    const TOracleCase cases[] = {
        {"RGB to CMYK", DOC::IColorSpace::eDeviceRGB, rgbProfile, cmykProfile, 3, 4, false, true},
        {"RGB to gray", DOC::IColorSpace::eDeviceRGB, rgbProfile, grayProfile, 3, 1, false, false},
        {"CMYK to RGB", DOC::IColorSpace::eDeviceCMYK, cmykProfile, rgbProfile, 4, 3, true, false},
        {"CMYK to gray", DOC::IColorSpace::eDeviceCMYK, cmykProfile, grayProfile, 4, 1, true, false},
    };
    // The spaces convert through optimised transforms (precalculated 8-bit
    // tables), which differ from transicc's exact evaluation by up to 12 of
    // 255 on CMYK input; a wrong profile, intent or black-point setting
    // differs by 40 and more.
    constexpr double kOptimisedTolerance = 16;
    for (const TOracleCase& c : cases) {
        CColorSpace* space = document.CreateColorSpace(c.source);
        ASSERT_NE(space, nullptr);
        const double difference = CompareWithTransicc(*space, c);
        EXPECT_LE(difference, kOptimisedTolerance) << c.name;
        RecordProperty(c.name, std::to_string(difference));
    }
    // One colour takes the row's way: CMYK white is RGB white.
    double rgb[3];
    ASSERT_TRUE(
        document.CreateColorSpace(DOC::IColorSpace::eDeviceCMYK)->ColorToRGB(Color({0, 0, 0, 0}), rgb));
    for (const double v : rgb) EXPECT_NEAR(v, 1.0, 1.0 / 255);
    fs::remove(grayProfile);
}

}  // namespace
}  // namespace PDF
