// Images presented as one-page TIFF documents: the attributes a TIFF page
// reads, the colour spaces TIFF can label, the data handed out compressed
// only where the page's compression holds them, and pages written through
// the TIFF layer as tiffinfo and PIL read them.
#include "image/pdfimagetiff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codec_support.h"
#include "image_support.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsefilterlzw.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"

namespace PDF {
namespace {

using Testing::CImageDocument;
using Testing::TImageObject;

// Compresses the data with the library's own LZW encoder, so the tests below need no hand-made
// code bytes.
std::string LZW(const std::string& data) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> coded(new ZAZ::CMemoryStream());
    {
        // The inner block releases the encoder before the stream is rewound, so that codes it may
        // still hold back are in the stream by then. Reading while it is alive could give cut-off
        // data.
        const ZAZ::CObjectPtr<ZAZ::IByteStream> encoder(new ZAZ::CLZWEncodeFilter(coded, nullptr));
        encoder->Write(reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<unsigned long>(data.size()));
    }
    coded->Reset();
    return Testing::ReadAll(coded);
}

// A 2 x 2 image of the colour space, 8 bits, samples stored as given.
TImageObject Image(const std::string& colorSpace, int components, const std::string& more = "",
                   std::string data = "") {
    // Empty data asks for filler of one byte per sample: 4 pixels times 3 components gives 12
    // bytes of 0x40. A case with a filter has to pass data already coded for it, as nothing is
    // encoded here.
    if (data.empty()) data = std::string(static_cast<std::size_t>(4 * components), '\x40');
    return {"/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace " + colorSpace + " " + more, data};
}

// Null when the document presents no page, so callers check the result before they use it.
ZAZ::CObjectPtr<TIFF::CPage> FirstPage(CTiffDocument& document) {
    return ZAZ::CObjectPtr<TIFF::CPage>(document.GetPage(1));
}

// Each accepted colour space is checked against the attributes a TIFF reader would ask for, each
// refused one for giving no page at all.
TEST(TiffDocumentOfImage, ColourSpacesTiffCanLabelGiveAPage) {
    struct Case {
        std::string colorSpace;
        int components;
        // Numbers as in the TIFF tags: 1 is grey with black as zero, 2 is RGB, 5 is separated
        // inks.
        int photometric;  // -1: not presented
        // Here 1 is uncompressed and 5 is LZW. The 0 of the refused rows is never compared,
        // because the loop moves on before it gets that far.
        int compression;
    };
    const std::string gray = "/DeviceGray";
    const Case cases[] = {
        {"/DeviceGray", 1, 1, 1},
        {"[/CalGray <</WhitePoint [0.95 1 1.09]>>]", 1, 1, 1},
        {"/DeviceRGB", 3, 2, 5},
        {"[/CalRGB <</WhitePoint [0.95 1 1.09]>>]", 3, 2, 5},
        {"/DeviceCMYK", 4, 5, 1},
        {"[/Separation /Spot /DeviceCMYK <</FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1>>]",
         1, 5, 1},
        {"[/Indexed /DeviceRGB 1 <000000FFFFFF>]", 1, -1, 0},
        {"[/Lab <</WhitePoint [0.95 1 1.09]>>]", 3, -1, 0},
        {"[/DeviceN [/A /B] /DeviceCMYK <</FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1>>]",
         2, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colorSpace);
        CImageDocument file({Image(c.colorSpace, c.components)});
        CImage image = file.Image(0);
        const ZAZ::CObjectPtr<CTiffDocument> document(new CTiffDocument(image, nullptr));
        // The count is 1 even for a refused colour space, so it does not tell whether there is a
        // page to read; IsValid or a null page does.
        EXPECT_EQ(document->GetPageCount(), 1);
        EXPECT_EQ(document->CreatePage(), nullptr);
        // The page number does not select anything: asking for page 5 of this one-page document
        // still gives the image's page.
        const ZAZ::CObjectPtr<TIFF::CPage> page(document->GetPage(5));
        if (c.photometric < 0) {
            EXPECT_FALSE(document->IsValid());
            EXPECT_EQ(page, nullptr);
            continue;
        }
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->IsValid());
        EXPECT_EQ(page->GetPhotometric(), c.photometric);
        EXPECT_EQ(page->GetCompression(), c.compression);
        // The sample count follows the colour space, not the photometric value: the Separation
        // case has photometric 5 like CMYK, yet one sample per pixel instead of four.
        EXPECT_EQ(page->GetSamplesPerPixel(), c.components);
        EXPECT_EQ(page->GetBitsPerSample(), 8);
        EXPECT_EQ(page->GetWidth(), 2);
        EXPECT_EQ(page->GetHeight(), 2);
        EXPECT_EQ(page->GetExtraSampleCount(), 0);
        EXPECT_EQ(page->GetXMPPacket(), nullptr);
        EXPECT_EQ(page->GetICCProfile(), nullptr);
    }
}

TEST(TiffDocumentOfImage, ImageWithoutObjectGivesNoPage) {
    CImage image{CObjectPtr()};
    const ZAZ::CObjectPtr<CTiffDocument> document(new CTiffDocument(image, nullptr));
    EXPECT_FALSE(document->IsValid());
    EXPECT_EQ(FirstPage(*document), nullptr);
    // Built directly and not through GetPage, a page can exist over a document without an image,
    // so it has to report itself invalid.
    const ZAZ::CObjectPtr<CTiffPage> page(new CTiffPage(document, nullptr));
    EXPECT_FALSE(page->IsValid());
}

TEST(TiffDocumentOfImage, SamplesFromTheirFirstByteAndStoredDataOnlyInThePagesCompression) {
    // These 12 bytes fill both image shapes used below: 2 x 2 pixels of three 8-bit samples, and 2
    // x 1 pixels of three 16-bit samples. The grey case takes just the first 4.
    const std::string rgb = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C";
    struct Case {
        TImageObject object;
        // True when the page gives out the stored bytes as they are. That takes LZW data with
        // early change, no inverting Decode array, 8-bit samples and a page whose own compression
        // is LZW.
        bool handedOut;
    };
    const Case cases[] = {
        {Image("/DeviceRGB", 3, "/Filter /LZWDecode", LZW(rgb)), true},
        {Image("/DeviceRGB", 3, "/Filter [/LZWDecode] /DecodeParms [<</EarlyChange 1>>]", LZW(rgb)), true},
        // Samples the TIFF reader would not get from the data.
        {Image("/DeviceRGB", 3, "/Filter /LZWDecode /DecodeParms <</EarlyChange 0>>", LZW(rgb)), false},
        {Image("/DeviceRGB", 3, "/Filter /LZWDecode /Decode [1 0 1 0 1 0]", LZW(rgb)), false},
        {Image("/DeviceRGB", 3, "/Filter /ASCIIHexDecode", "0102030405060708090A0B0C>"), false},
        // 16-bit samples in the data are most significant byte first, not
        // in the TIFF file's order.
        {{"/Width 2 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceRGB /Filter /LZWDecode", LZW(rgb)},
         false},
        {Image("/DeviceRGB", 3, "", rgb), false},
        // An uncompressed page takes decoded samples.
        {Image("/DeviceGray", 1, "/Filter /LZWDecode", LZW(rgb.substr(0, 4))), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object.entries);
        CImageDocument file({c.object});
        CImage image = file.Image(0);
        // A reader before the document consumed the samples.
        Testing::Samples(image);
        const ZAZ::CObjectPtr<CTiffDocument> document(new CTiffDocument(image, nullptr));
        const ZAZ::CObjectPtr<TIFF::CPage> page = FirstPage(*document);
        ASSERT_NE(page, nullptr);
        // The first pass reads the samples to their end, so the second one succeeds only if
        // GetSamples starts again from the first byte.
        for (int twice = 0; twice < 2; ++twice) {
            const auto samples = TIFF::Adopt(page->GetSamples());
            ASSERT_NE(samples, nullptr);
            // The Decode array [1 0] inverts 8-bit samples, so 0x01 becomes 255 - 1 = 0xFE.
            // Otherwise 4 bytes per component are expected: 12 for RGB, 4 for grey. The 16-bit
            // image also comes to 12, in the order of the stored bytes.
            const std::string expected = c.object.entries.find("Decode [1 0") != std::string::npos
                                             ? "\xFE\xFD\xFC\xFB\xFA\xF9\xF8\xF7\xF6\xF5\xF4\xF3"
                                             : rgb.substr(0, page->GetSamplesPerPixel() * 4);
            EXPECT_EQ(Testing::ReadAll(samples), expected);
        }
        const auto compressed = TIFF::Adopt(page->GetCompressedStream());
        EXPECT_EQ(compressed != nullptr, c.handedOut);
        if (compressed) {
            // The bytes must equal the stored ones exactly, from the start, although the samples
            // have just been read twice from the same image.
            EXPECT_EQ(Testing::ReadAll(compressed), c.object.data);
        }
    }
}

// The sample values of rows of `bits` bits, padding left out.
std::vector<int> Values(const std::string& samples, long long width, long long height, int components,
                        int bits) {
    // Each row starts on a byte boundary: 3 pixels of one 2-bit component need 6 bits and take a
    // whole byte.
    const long long row = (width * components * bits + 7) / 8;
    std::vector<int> values;
    for (long long y = 0; y < height; ++y) {
        for (long long i = 0; i < width * components; ++i) {
            const long long bit = y * row * 8 + i * bits;
            // Data that ends early gives a shorter list instead of a read past the end, and the
            // caller's comparison then fails.
            if (static_cast<std::size_t>((bit + bits + 7) / 8) > samples.size()) return values;
            // Going through unsigned char keeps bytes from 0x80 up positive when they are shifted
            // and joined.
            const auto byte = [&](long long at) { return static_cast<unsigned char>(samples[at]); };
            // 16-bit samples are read with the high byte first. Smaller ones are shifted down and
            // masked: the second 4-bit sample of a byte has bit % 8 = 4, so the shift is 8 - 4 - 4
            // = 0 and the mask 15 leaves the low half. This needs a depth that divides 8, so that
            // no sample crosses a byte.
            values.push_back(bits == 16 ? byte(bit / 8) << 8 | byte(bit / 8 + 1)
                                        : byte(bit / 8) >> (8 - bits - bit % 8) & ((1 << bits) - 1));
        }
    }
    return values;
}

// PIL's values of the TIFF file's pixels, components in order; PIL widens
// 2 and 4 bits to 8.
constexpr const char* kPilValues = R"(
import sys
import numpy
from PIL import Image
image = Image.open(sys.argv[1])
print(" ".join(str(int(v)) for v in numpy.asarray(image).flatten()))
)";

// Every image of the image fixtures whose colour space TIFF can label,
// written through the TIFF layer into a TIFF file, reads in tiffinfo without
// a warning and in PIL with the image's samples; the others are refused.
TEST(TiffDocumentOfImage, ImagesOfTheFixturesWrittenAsTiffReadInTiffinfoAndPil) {
    if (!Testing::Succeeds("command -v tiffinfo") || !Testing::HasPython("PIL"))
        GTEST_SKIP() << "libtiff-tools or python3-pil missing";
    // The process number keeps test runs at the same time out of each other's files.
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("cvrn-imagetiff-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    int written = 0, refused = 0;
    for (const char* name : {"images.pdf", "png.pdf"}) {
        const std::string bytes =
            Testing::FileBytes(std::filesystem::path(CVRN_TEST_DATA_DIR) / "images" / name);
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(
            new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
        CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
        ASSERT_TRUE(document.Open(stream.Get(), CTextString(), false));
        // Tries object numbers 1 to 63 and passes over whatever is no image. A fixture with images
        // at higher numbers needs a higher bound.
        for (int number = 1; number < 64; ++number) {
            CImage image(document.GetFile()->GetObject(number, 0), &document);
            if (!image.IsImage()) continue;
            SCOPED_TRACE(std::string(name) + " object " + std::to_string(number));
            const ZAZ::CObjectPtr<CTiffDocument> source(new CTiffDocument(image, nullptr));
            const ZAZ::CObjectPtr<TIFF::CPage> page(source->GetPage(1));
            if (!page) {
                // Being refused is accepted for these four types only; a missing page for a plain
                // grey, RGB or CMYK image fails the test.
                const int type = image.GetColorSpace()->GetType();
                EXPECT_TRUE(type == DOC::IColorSpace::eIndexed || type == DOC::IColorSpace::eLab ||
                            type == DOC::IColorSpace::eICCBased || type == DOC::IColorSpace::eDeviceN)
                    << type;
                ++refused;
                continue;
            }
            const std::filesystem::path path = work / (std::to_string(number) + ".tif");
            {
                // The block closes the file before other programs open it: the stream, the
                // document and the page are all released at its end.
                const ZAZ::CObjectPtr<ZAZ::IByteStream> file(
                    new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eWrite, nullptr));
                const ZAZ::CObjectPtr<TIFF::CDocument> target(new TIFF::CDocument(file, nullptr, true));
                const ZAZ::CObjectPtr<TIFF::CPage> copy(target->CreatePage());
                ASSERT_TRUE(copy->Copy(page, false));
                ASSERT_TRUE(copy->Write());
                ASSERT_TRUE(target->GetOutput()->Flush());
            }
            // The order of the redirections matters: standard error first goes where standard
            // output went, then standard output is dropped. What is left is the warnings, and
            // there must be none.
            EXPECT_EQ(Testing::Output("tiffinfo '" + path.string() + "' 2>&1 >/dev/null"), "");
            // Counted before the exceptions for PIL, so an image that PIL cannot read still counts
            // as written.
            ++written;
            // PIL reads no single-ink separation and no 4-bit RGB.
            const int bits = image.GetBitsPerComponent();
            if (page->GetPhotometric() == 5 && page->GetSamplesPerPixel() == 1) continue;
            if (page->GetSamplesPerPixel() == 3 && bits == 4) continue;
            // The expected values come from the PDF image itself and not from the TIFF page, so a
            // mistake in the page cannot hide in both sides.
            std::vector<int> expected = Values(Testing::Samples(image), image.GetWidth(), image.GetHeight(),
                                               page->GetSamplesPerPixel(), image.GetBitsPerComponent());
            // Widening maps the largest value to 255: a 2-bit 2 becomes 2 * 255 / 3 = 170, a 4-bit
            // 5 becomes 5 * 255 / 15 = 85. 1-bit values stay 0 and 1, as PIL gives them.
            if (bits == 2 || bits == 4)
                for (int& value : expected) value = value * 255 / ((1 << bits) - 1);
            // PIL keeps 16-bit grey and takes the high byte of 16-bit colour
            // samples: a byte-swapped file shows in both.
            if (bits == 16 && page->GetSamplesPerPixel() == 3)
                for (int& value : expected) value >>= 8;
            std::string text;
            for (int value : expected) text += (text.empty() ? "" : " ") + std::to_string(value);
            EXPECT_EQ(Testing::RunPython(kPilValues, "'" + path.string() + "'"), text + "\n");
        }
    }
    std::filesystem::remove_all(work);
    // The fixed total catches images that are silently passed over, for example when IsImage no
    // longer recognises them. It changes with the fixtures.
    EXPECT_EQ(written + refused, 32);
}

}  // namespace
}  // namespace PDF
