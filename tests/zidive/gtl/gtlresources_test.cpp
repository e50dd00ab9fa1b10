// Fonts, images and ICC-based colour spaces the output document makes: fonts
// by file and by installed family and style, the compression each image kind
// gets, and the failures that add nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gtl/gtl_support.h"
#include "object/pdfvalueaccess.h"
#include "pdfcopy/copier_support.h"
#include "pdffile_double.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/font/pdffont.h"
#include "zidive/image/pdfimage.h"

namespace PDF::GTL {
namespace {

using PDF::Testing::Memory;
using PDF::Testing::ReadFileBytes;
using Testing::CAssembly;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSRGB = "/usr/share/color/icc/sRGB.icc";

// The cast relies on char16_t and unsigned short both being 16 bits wide here. A null pointer
// stays null, which the cases below use to pass no style at all.
const unsigned short* Text(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

std::string GtlData(const char* name) {
    return (std::filesystem::path(CVRN_TEST_DATA_DIR) / "gtl" / name).string();
}

// The buffer starts zeroed, so a font that writes no name yields an empty string rather than stray
// bytes.
std::string BaseFontOf(CFont* font) {
    char name[128] = {};
    font->GetFontName(name, sizeof name);
    return name;
}

TEST(GtlResources, FontsByFileAreMadeOncePerRequest) {
    if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    const std::string bytes = ReadFileBytes(kDejaVu);
    CFont* embedded = output.CreateFont(Memory(bytes).Get(), nullptr, true);
    ASSERT_NE(embedded, nullptr);
    // The second request reads the same bytes through a new stream, so the font has to be
    // recognised by its content and not by the stream object.
    EXPECT_EQ(output.CreateFont(Memory(bytes).Get(), nullptr, true), embedded);
    EXPECT_TRUE(embedded->IsCID());
    CFont* plain = output.CreateFont(Memory(bytes).Get(), nullptr, false);
    ASSERT_NE(plain, nullptr);
    // The embedding flag is part of what identifies a font: the same file asked for with false
    // must not return the embedded one.
    EXPECT_NE(plain, embedded);
    EXPECT_EQ(output.CreateFont(Memory("not a font").Get(), nullptr, true), nullptr);
}

TEST(GtlResources, FamilyAndStyleNameTheInstalledFont) {
    if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // A null style, an empty one, Regular and Normal all lead to the upright font, while the
    // leading blank in " Regular" makes the style unknown, so names are not trimmed before they
    // are compared.
    const struct {
        const char16_t* family;
        const char16_t* style;
        const char* found;  // null: not found
    } cases[] = {
        {u"DejaVu Sans", nullptr, "DejaVuSans"},      {u"DejaVu Sans", u"", "DejaVuSans"},
        {u"DejaVu Sans", u"Regular", "DejaVuSans"},   {u"DejaVu Sans", u"Normal", "DejaVuSans"},
        {u"DejaVu Sans", u"Bold", "DejaVuSans-Bold"}, {u"DejaVu Sans", u" Regular", nullptr},
        {u"No Such Family", nullptr, nullptr},        {u"", nullptr, nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.found != nullptr ? test.found : "none");
        PDF::Testing::CCollectingContext context;
        // Each case has its own document and error context, so neither a font made earlier nor an
        // earlier message can influence the result.
        CAssembly assembly(0, &context);
        CFont* font = assembly.Output()->CreateFont(Text(test.family), Text(test.style), true);
        if (test.found == nullptr) {
            EXPECT_EQ(font, nullptr);
            // The count of the code and the size of the text list together show that the failure
            // is reported once and that no other message comes with it.
            EXPECT_EQ(context.Count(0x8A1A0002), 1);
            ASSERT_EQ(context.m_texts.size(), 1u);
            EXPECT_EQ(context.m_texts[0], "The font cannot be found.");
            continue;
        }
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(context.m_codes.empty());
        EXPECT_EQ(BaseFontOf(font), test.found);
    }
}

TEST(GtlResources, ImagesKeepTheirOwnCompressionOrAreCompressedWithoutLoss) {
    // The JPEG keeps its own filter and the bilevel TIFF gets a fax filter. The other files become
    // Flate, including lzw.tif, whose own compression is not carried over.
    const struct {
        const char* file;
        const char* filter;
        bool interpolate;
        bool softMask;
    } cases[] = {
        {"photo.jpg", "DCTDecode", true, false},  {"alpha.png", "FlateDecode", false, true},
        {"rgb.bmp", "FlateDecode", false, false}, {"gray.tif", "FlateDecode", false, false},
        {"lzw.tif", "FlateDecode", false, false}, {"bilevel.tif", "CCITTFaxDecode", false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        CAssembly assembly;
        CImage image = assembly.Output()->CreateImage(Memory(ReadFileBytes(GtlData(test.file))).Get());
        ASSERT_TRUE(image);
        EXPECT_STREQ(image.GetFilterName(), test.filter);
        EXPECT_EQ(image.GetInterpolate(), test.interpolate);
        // An image without a soft mask returns an empty CImage, so the conversion to bool tells
        // the two situations apart.
        const CImage softMask = image.GetSMask();
        EXPECT_EQ(static_cast<bool>(softMask), test.softMask);
        if (test.softMask) {
            EXPECT_STREQ(softMask.GetFilterName(), "FlateDecode");
        }
        EXPECT_FALSE(image.IsImageMask());
    }
    CAssembly assembly;
    EXPECT_FALSE(assembly.Output()->CreateImage(Memory("no image").Get()));
}

TEST(GtlResources, ImageMasksComeFromBilevelFiles) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    CImage mask = output.CreateImageMask(Memory(ReadFileBytes(GtlData("bilevel.tif"))).Get());
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask.IsImageMask());
    EXPECT_STREQ(mask.GetFilterName(), "CCITTFaxDecode");
    // JPEG samples are wider than one bit, so the photo cannot serve as a mask and the result is
    // empty.
    EXPECT_FALSE(output.CreateImageMask(Memory(ReadFileBytes(GtlData("photo.jpg"))).Get()));
}

TEST(GtlResources, IccColourSpacesFollowTheProfile) {
    if (!std::filesystem::exists(kSRGB)) GTEST_SKIP() << "icc-profiles-free is not installed";
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    CICCBasedColorSpace* space = output.CreateICCColorSpace(Memory(ReadFileBytes(kSRGB)).Get());
    ASSERT_NE(space, nullptr);
    // Three components per pixel are what an RGB profile calls for.
    EXPECT_EQ(space->GetComponentsPerPixel(), 3);
    EXPECT_EQ(output.CreateICCColorSpace(Memory("no profile").Get()), nullptr);
}

}  // namespace
}  // namespace PDF::GTL
