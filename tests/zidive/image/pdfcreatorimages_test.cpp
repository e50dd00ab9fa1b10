// Transparency groups, soft masks and images from image files made by the
// creating document. The JPEG and PNG files are those of the codec tests'
// scripts; pages placing them are drawn by pdftoppm (poppler-utils) beside
// the same files placed by img2pdf (an alpha channel as its soft mask), and
// beside PIL's (python3-pil) blend of the alpha channel over white.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "codec_support.h"
#include "document_support.h"
#include "python_support.h"
#include "render_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/image/pdfimage.h"

namespace PDF {
namespace {

TEST(CreateGroup, GroupAndSoftMaskDictionaries) {
    Testing::CNewDocument made;
    CColorSpace* gray = made.creator.CreateColorSpace(DOC::IColorSpace::eDeviceGray);
    const struct { bool isolated, knockout; } flags[] = {{false, false}, {true, false}, {false, true}};
    for (const auto& f : flags) {
        const CObjectPtr group = made.creator.CreateTransparencyGroup(gray, f.isolated, f.knockout);
        EXPECT_TRUE(group->GetEntry("Type")->NameIs("Group"));
        EXPECT_TRUE(group->GetEntry("S")->NameIs("Transparency"));
        EXPECT_TRUE(group->GetEntry("CS")->NameIs("DeviceGray"));
        EXPECT_EQ(group->GetEntry("I")->GetBooleanValue(), f.isolated);
        EXPECT_EQ(group->GetEntry("K")->GetBooleanValue(), f.knockout);
        // The type is checked apart from the value: both entries have to be boolean objects, also
        // when the flag is false.
        EXPECT_TRUE(group->GetEntry("I")->IsBoolean() && group->GetEntry("K")->IsBoolean());
    }
    const CObjectPtr form(new CDictionaryObject());
    for (const bool alpha : {false, true}) {
        const CObjectPtr mask = made.creator.CreateSoftMask(alpha, form);
        EXPECT_TRUE(mask->GetEntry("Type")->NameIs("Mask"));
        EXPECT_TRUE(mask->GetEntry("S")->NameIs(alpha ? "Alpha" : "Luminosity"));
        // Pointers are compared, so the mask has to refer to the very form passed in and not to a
        // copy of it.
        EXPECT_EQ(mask->GetEntry("G").Get(), form.Get());
        // BC is the backdrop colour of a soft mask; the creator writes none for either kind, which
        // leaves a reader to the default of the group's colour space.
        EXPECT_EQ(mask->GetEntry("BC"), nullptr);
    }
}

// Gives the bytes of one file the script makes, or an empty string when MadeFiles returns an empty
// path; callers take the empty string as the reason to skip.
std::string FileOf(const char* script, const char* name) {
    const std::filesystem::path files = Testing::MadeFiles(script);
    return files.empty() ? std::string() : Testing::FileBytes(files / name);
}

TEST(CreateImage, PdfAAdjustsColourSpaceAndSoftMask) {
    const std::string png = FileOf("make-png.py", "t6-8.png");  // 7 × 5 RGB with alpha
    const std::string jpeg = FileOf("make-jpeg.sh", "rgb.jpg");
    if (png.empty() || jpeg.empty()) GTEST_SKIP() << "the image files could not be made";
    // The expected entries by compliance: PDF 1.7 keeps DeviceRGB and the alpha channel as SMask,
    // PDF/A-2b writes CalRGB instead but keeps the SMask, and PDF/A-1b, which allows no
    // transparency, gets a one-bit stencil in Mask. The JPEG has no alpha channel, so neither mask
    // entry may appear.
    const struct {
        TPDFCompliance compliance;
        // A reference to the png or jpeg string above; both outlive the table, so the file bytes
        // are not copied for each case.
        const std::string& file;
        const char* colorSpace;  // the family written
        bool softMask, stencil;
    } cases[] = {
        {ePDF17, png, "DeviceRGB", true, false}, {ePDFA2b, png, "CalRGB", true, false},
        {ePDFA1b, png, "CalRGB", false, true},   {ePDF17, jpeg, "DeviceRGB", false, false},
        {ePDFA2b, jpeg, "CalRGB", false, false},
    };
    for (const auto& c : cases) {
        Testing::CNewDocument made(c.compliance);
        CImage image = made.creator.CreateImage(Testing::Memory(c.file).Get());
        ASSERT_TRUE(image) << c.compliance;
        const CObjectPtr& object = image;
        const CObjectPtr colorSpace = object->GetEntry("ColorSpace");
        // A device space is written as a plain name, a calibrated one as an array whose first
        // element is the family name.
        const char* family = colorSpace->IsName() ? colorSpace->GetName() : colorSpace->GetAt(0)->GetName();
        EXPECT_STREQ(family, c.colorSpace) << c.compliance;
        EXPECT_EQ(object->GetEntry("SMask") != nullptr, c.softMask) << c.compliance;
        EXPECT_EQ(object->GetEntry("Mask") != nullptr, c.stencil) << c.compliance;
        if (c.stencil) {
            // The Mask entry is wrapped as an image of its own, with the creator as its document,
            // so that its attributes and samples can be read like those of the base image.
            CImage mask(object->GetEntry("Mask"), &made.creator);
            EXPECT_TRUE(mask.IsImageMask());
            EXPECT_EQ(mask.GetBitsPerComponent(), 1);
            EXPECT_EQ(mask.GetWidth(), 7);
            EXPECT_EQ(mask.GetHeight(), 5);
            EXPECT_EQ(mask->GetEntry("ColorSpace"), nullptr);
            // Opaque pixels (every third from the first) are painted (0),
            // clear ones masked (1).
            const std::string bits = Testing::Content(mask.GetSamples());
            // Seven one-bit pixels fill one byte with a padding bit, so five rows give five bytes.
            // The check has to stop the test, because the loop below indexes bits by row.
            ASSERT_EQ(bits.size(), 5u);
            // n counts the 7 × 5 pixels row by row. For n = 9 the row is 1 and the column 2, which
            // is bit 5 of bits[1].
            for (int n = 0; n < 35; n += 3) {
                const int row = n / 7, column = n % 7;
                // The shift binds before the &. A char of 0x80 or more may be negative and shift
                // in ones from the left, but & 1 keeps just the wanted bit.
                EXPECT_EQ(bits[row] >> (7 - column) & 1, 0) << n;
                // Row and column of the neighbour are derived anew, since it may lie in the next
                // row: for n = 6 it is pixel 7, row 1, column 0.
                if (n + 1 < 35) {
                    EXPECT_EQ(bits[(n + 1) / 7] >> (7 - (n + 1) % 7) & 1, 1) << n + 1;
                }
            }
        }
        EXPECT_TRUE(Testing::QpdfAccepts(made.Written())) << c.compliance;
    }
}

TEST(CreateImage, ImageMasksOnlyFromBilevelFiles) {
    const struct {
        const char* what;
        // P1 spells the bits as digits and P4 packs them, but both hold the same 3 × 2 picture: 1
        // 0 1 is 0xA0 and 0 1 0 is 0x40. P5 is a gray map of 8 bits and so cannot become a
        // stencil.
        std::string file;
        bool mask;
    } cases[] = {
        {"P1", "P1\n3 2\n1 0 1\n0 1 0\n", true},
        {"P4", std::string("P4\n3 2\n\xA0\x40", 10), true},
        {"P5", std::string("P5\n2 1\n255\n\x10\xF0", 13), false},
        {"text", "no image at all", false},
    };
    for (const auto& c : cases) {
        Testing::CNewDocument made;
        CImage mask = made.creator.CreateImageMask(Testing::Memory(c.file).Get());
        // A file that cannot become a mask gives an image that tests false, and nothing more may
        // be asked of it, hence the continue below.
        EXPECT_EQ(static_cast<bool>(mask), c.mask) << c.what;
        if (!c.mask) continue;
        EXPECT_TRUE(mask.IsImageMask()) << c.what;
        EXPECT_EQ(mask.GetWidth(), 3);
        EXPECT_EQ(mask.GetHeight(), 2);
        // An image mask must not have a colour space: its bits say where to paint, not in which
        // colour.
        EXPECT_EQ(mask->GetEntry("ColorSpace"), nullptr);
    }
    Testing::CNewDocument made;
    EXPECT_FALSE(made.creator.CreateImage(Testing::Memory("no image at all").Get()));
}

// A page showing the image scale points a pixel.
std::string PlacedByCreator(const std::string& file, TPDFCompliance compliance, int scale = 1) {
    Testing::CNewDocument made(compliance);
    const CImage image = made.creator.CreateImage(Testing::Memory(file).Get());
    // An empty string tells the caller that the file could not be read as an image.
    if (!image) return {};
    // With scale 10 a 7 × 5 image gives a page of 70 × 50 points.
    const int width = image.GetWidth() * scale, height = image.GetHeight() * scale;
    // An image is drawn into the unit square, so the cm matrix has to stretch that square to the
    // page's width and height; the image then fills the page without a margin.
    Testing::AddDrawnPage(
        made.creator, width, height, "XObject", {{"Im0", image}},
        "q " + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm /Im0 Do Q\n");
    return made.Written();
}

std::string PlacedByImg2pdf(const std::string& file, int width, int height) {
    // The process number in the name keeps test processes that run at the same time from
    // overwriting each other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-img2pdf-" + std::to_string(getpid()));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before img2pdf opens it.
    std::ofstream(path, std::ios::binary) << file;
    // A size such as 24ptx16pt makes the page one point a pixel, the same as PlacedByCreator with
    // its default scale.
    const std::string size = std::to_string(width) + "ptx" + std::to_string(height) + "pt";
    const std::string placed = Testing::Output("img2pdf --pagesize " + size + " '" + path.string() + "'");
    std::filesystem::remove(path);
    return placed;
}

TEST(CreateImage, PlacedImagesDrawAsImg2pdfPlacesThem) {
    if (!Testing::HasRenderer(Testing::TRenderer::ePoppler) || !Testing::Succeeds("img2pdf --version"))
        GTEST_SKIP() << "pdftoppm or img2pdf is missing";
    const struct {
        const char* script;
        const char* name;
        int width, height;
    } files[] = {{"make-jpeg.sh", "rgb.jpg", 24, 16},
                 {"make-jpeg.sh", "gray.jpg", 24, 16},
                 {"make-png.py", "t2-8.png", 7, 5},
                 {"make-png.py", "t6-8.png", 7, 5}};
    for (const auto& f : files) {
        const std::string file = FileOf(f.script, f.name);
        // A file the script could not make is passed over; the others are still compared.
        if (file.empty()) continue;
        const auto ours = Testing::Render(Testing::TRenderer::ePoppler, PlacedByCreator(file, ePDF17));
        const auto theirs =
            Testing::Render(Testing::TRenderer::ePoppler, PlacedByImg2pdf(file, f.width, f.height));
        ASSERT_TRUE(ours.has_value() && theirs.has_value()) << f.name;
        // One pixel a point is the basis of the comparison below: a page 7 points wide has to come
        // out 7 pixels wide.
        EXPECT_EQ(ours->width, f.width) << f.name;
        // The two drawings must agree in every byte, without a tolerance, as both pages place the
        // same pixels on the same area.
        EXPECT_EQ(ours->rgb, theirs->rgb) << f.name;
    }
}

TEST(CreateImage, AlphaBlendsAsPilBlendsIt) {
    const std::string png = FileOf("make-png.py", "t6-8.png");
    if (png.empty() || !Testing::HasRenderer(Testing::TRenderer::ePoppler)) GTEST_SKIP() << "no pdftoppm";
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-alpha-" + std::to_string(getpid()) + ".png");
    std::ofstream(path, std::ios::binary) << png;
    // Python prints the blended RGB bytes as hexadecimal text, two digits a byte, so 7 × 5 pixels
    // of 3 bytes give 210 digits.
    const std::string blended = Testing::RunPython(R"(
import sys
from PIL import Image
rgba = Image.open(sys.argv[1]).convert('RGBA')
white = Image.new('RGBA', rgba.size, (255, 255, 255, 255))
sys.stdout.write(Image.alpha_composite(white, rgba).convert('RGB').tobytes().hex())
)",
                                                   "'" + path.string() + "'");
    std::filesystem::remove(path);
    // In PDF/A-2b the calibrated sRGB space stands for DeviceRGB: within the
    // gamma curve's distance from the sRGB curve.
    // Drawn ten points a pixel, each pixel's colour taken at its centre,
    // where smoothing leaves it as it is.
    constexpr int kScale = 10;
    for (const auto& [compliance, tolerance] : {std::pair{ePDF17, 2}, std::pair{ePDFA2b, 12}}) {
        const auto ours =
            Testing::Render(Testing::TRenderer::ePoppler, PlacedByCreator(png, compliance, kScale));
        ASSERT_TRUE(ours.has_value());
        // The drawing has 70 × 50 × 3 = 10500 bytes. Doubled for the hexadecimal digits and
        // divided by the 100 drawn pixels of each image pixel, that is 210, the length of the
        // blended text.
        ASSERT_EQ(blended.size(), ours->rgb.size() * 2 / (kScale * kScale));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                for (int c = 0; c < 3; ++c) {
                    // The byte of component c in the blended image. Pixel x = 2, y = 1 begins at
                    // (7 + 2) × 3 = 27, so its red digits are 54 and 55.
                    const std::size_t at = (static_cast<std::size_t>(y) * 7 + x) * 3 + c;
                    // For pixel x = 2, y = 1 the drawing is sampled at 25, 15, the middle of its
                    // ten by ten block.
                    EXPECT_NEAR(ours->At(x * kScale + kScale / 2, y * kScale + kScale / 2)[c],
                                std::stoi(blended.substr(2 * at, 2), nullptr, 16), tolerance)
                        << compliance << " pixel " << x << "," << y << " " << c;
                }
    }
}

}  // namespace
}  // namespace PDF
