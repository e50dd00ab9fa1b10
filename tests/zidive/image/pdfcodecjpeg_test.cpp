// The JPEG codec over files made by cjpeg, exiftool and PIL: attributes,
// decoded rows against djpeg's, the data passed through, and writing.
#include "image/pdfcodecjpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "codec_support.h"
#include "image_support.h"
#include "radeze/bsefilterdct.h"

namespace PDF {
namespace {

using Testing::Bytes;
using Testing::COpenedCodec;
using Testing::FileBytes;
using Testing::ReadAll;

// Each test needs the directory of sample files that SetUp obtains. When that directory is missing
// the test is skipped rather than failed, because GoogleTest does not run a test body after a skip
// in SetUp. The bodies can therefore build paths from m_files without checking it.
class CodecJPEGTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_files = Testing::MadeFiles("make-jpeg.sh");
        if (m_files.empty()) GTEST_SKIP() << "libjpeg-turbo-progs, exiftool or python3-pil missing";
    }
    std::string File(const char* name) const { return FileBytes(m_files / name); }

    std::filesystem::path m_files;
};

// What a DCT filter decodes from data.
std::string DCTDecoded(const std::string& data) {
    // Decodes without the codec, which gives the tests a second opinion: both for data the codec
    // passes through and for files that have no djpeg rows to compare with.
    const ZAZ::CObjectPtr<ZAZ::CDCTDecodeFilter> decoder =
        new ZAZ::CDCTDecodeFilter(Testing::Memory(data), nullptr, nullptr, nullptr);
    return ReadAll(decoder);
}

TEST_F(CodecJPEGTest, PagesHaveTheFileAttributesAndDjpegRows) {
    struct Case {
        const char* file;
        TPDFColorSpace colorSpace;
        int components;
        double dpi;
        const char* pnm;
    };
    // A null pnm skips the comparison of rows inside the loop. The CMYK rows are compared with
    // cmyk.raw after it, and restart.jpg is checked through the DCT filter in the next test.
    // dpcm.jpg shares rgb.pnm because density does not touch the pixels; its 299.72 is 118 dots
    // per centimetre times 2.54.
    const Case cases[] = {{"gray.jpg", eColorGray, 1, 96, "gray.pnm"},
                          {"rgb.jpg", eColorRGB, 3, 96, "rgb.pnm"},
                          {"dpcm.jpg", eColorRGB, 3, 299.72, "rgb.pnm"},
                          {"restart.jpg", eColorRGB, 3, 96, nullptr},
                          {"cmyk.jpg", eColorCMYK, 4, 96, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        COpenedCodec opened(File(c.file));
        // Fatal, because the next line dereferences the codec; a failure here ends the whole test,
        // not just this case.
        ASSERT_TRUE(opened.opened);
        CCodec& codec = *opened.codec;
        EXPECT_STREQ(codec.GetName(), "JPEG");
        EXPECT_EQ(codec.GetPageCount(), 1);
        EXPECT_EQ(codec.GetWidth(), 24);
        EXPECT_EQ(codec.GetHeight(), 16);
        EXPECT_EQ(codec.GetBitsPerComponent(), 8);
        EXPECT_EQ(codec.GetComponentsPerPixel(), c.components);
        EXPECT_EQ(codec.GetColorSpace(), c.colorSpace);
        EXPECT_NEAR(codec.GetXDPI(), c.dpi, 1e-9);
        EXPECT_NEAR(codec.GetYDPI(), c.dpi, 1e-9);
        EXPECT_EQ(codec.GetOrientation(), 1);
        EXPECT_EQ(codec.GetFileCompression(), eCompressionDCT);
        // The file has one page, so page 2 is refused. The rows are read after this on purpose: a
        // refused page must leave the current one readable.
        EXPECT_FALSE(codec.SetPage(2));
        if (c.pnm != nullptr) EXPECT_EQ(Testing::DecodedRows(codec), Testing::PnmSamples(File(c.pnm)));
        // Row 0 again starts over.
        EXPECT_EQ(Testing::DecodedRows(codec), Testing::DecodedRows(codec));
    }
    // Adobe CMYK data hold inverted values; the rows deliver the colours.
    COpenedCodec cmyk(File("cmyk.jpg"));
    // The flag describes the data in the file, not the rows, so it is true even while the codec
    // delivers rows that are already turned back.
    EXPECT_TRUE(cmyk.codec->IsInvertedCMYK());
    EXPECT_EQ(Testing::DecodedRows(*cmyk.codec), File("cmyk.raw"));
}

TEST_F(CodecJPEGTest, BaselineDataPassThroughWithoutExtraSegments) {
    COpenedCodec opened(File("extras.jpg"));
    ASSERT_TRUE(opened.opened);
    CCodec& codec = *opened.codec;
    codec.SetDecompress(false);
    // Asked both before and after GetSamples, since GetSamples may fall back to decoding and
    // change the answer to eCompressionNone, as it does in OtherDataAreDecoded.
    EXPECT_EQ(codec.GetCompression(), eCompressionDCT);
    ZAZ::IBasicStream<unsigned char>* samples = codec.GetSamples();
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(codec.GetCompression(), eCompressionDCT);
    const std::string data = ReadAll(samples);
    // The stripped data must still be a complete JPEG stream, from the start of image marker to
    // the end of image marker.
    EXPECT_EQ(data.substr(0, 2), Bytes({0xFF, 0xD8}));
    EXPECT_EQ(data.substr(data.size() - 2), Bytes({0xFF, 0xD9}));
    // APP0, APP1, APP2 and comment segments. Coded scan data put a zero after an FF byte, so the
    // scan cannot produce one of these pairs by chance.
    for (int marker : {0xE0, 0xE1, 0xE2, 0xFE})
        EXPECT_EQ(data.find(Bytes({0xFF, marker})), std::string::npos) << marker;
    // Shows that only the extra segments went: the tables and the scan still decode to djpeg's
    // rows.
    EXPECT_EQ(DCTDecoded(data), Testing::PnmSamples(File("rgb.pnm")));
    EXPECT_EQ(codec.GetColorTransform(), 1);
    EXPECT_FALSE(codec.IsInvertedCMYK());
    // Decompressing again gives the decoded rows, not the data passed through.
    codec.SetDecompress(true);
    EXPECT_EQ(codec.GetCompression(), eCompressionNone);
    EXPECT_EQ(ReadAll(codec.GetSamples()), Testing::PnmSamples(File("rgb.pnm")));

    COpenedCodec restart(File("restart.jpg"));
    restart.codec->SetDecompress(false);
    const auto restartData = restart.codec->GetCompressedStream();
    ASSERT_TRUE(restartData);
    // Both sides go through the same filter, so what is compared is the picture and not the bytes,
    // which may differ once segments are dropped.
    EXPECT_EQ(DCTDecoded(ReadAll(restartData)), DCTDecoded(File("restart.jpg")));

    COpenedCodec cmyk(File("cmyk.jpg"));
    cmyk.codec->SetDecompress(false);
    ASSERT_TRUE(cmyk.codec->GetCompressedStream());
    // Data passed through stay inverted, so whoever embeds them has to ask for this flag. After
    // switching back, the rows equal cmyk.raw again.
    EXPECT_TRUE(cmyk.codec->IsInvertedCMYK());
    cmyk.codec->SetDecompress(true);
    EXPECT_EQ(ReadAll(cmyk.codec->GetSamples()), File("cmyk.raw"));
}

// Progressive and arithmetic-coded data are decoded instead; so are data the
// trial decoding complains about.
TEST_F(CodecJPEGTest, OtherDataAreDecoded) {
    for (const char* name : {"progressive.jpg", "arithmetic.jpg"}) {
        SCOPED_TRACE(name);
        COpenedCodec opened(File(name));
        ASSERT_TRUE(opened.opened);
        opened.codec->SetDecompress(false);
        // An empty stream is how the codec says that the data cannot be passed through. GetSamples
        // then still succeeds, but with decoded rows, and GetCompression reports that.
        EXPECT_FALSE(opened.codec->GetCompressedStream());
        ZAZ::IBasicStream<unsigned char>* samples = opened.codec->GetSamples();
        ASSERT_NE(samples, nullptr);
        EXPECT_EQ(opened.codec->GetCompression(), eCompressionNone);
        EXPECT_EQ(ReadAll(samples), DCTDecoded(File(name)));
    }
    // Cutting the end leaves the headers whole, so the file opens, but the scan is incomplete and
    // may not be passed through. The rows still come in full number, 24 * 16 * 3 = 1152 bytes;
    // only their size is checked, as the lost part has no defined content.
    std::string cut = File("rgb.jpg");
    cut.resize(cut.size() - 100);
    COpenedCodec opened(cut);
    ASSERT_TRUE(opened.opened);
    opened.codec->SetDecompress(false);
    EXPECT_FALSE(opened.codec->GetCompressedStream());
    EXPECT_EQ(ReadAll(opened.codec->GetSamples()).size(), 24u * 16u * 3u);
}

// Exif data give the orientation, and the resolution where the JPEG data
// give only an aspect ratio; the data passed through keep both.
TEST_F(CodecJPEGTest, OrientationAndResolutionFromExif) {
    struct Case {
        const char* file;
        int orientation;
        double dpi;
    };
    // The type is spelled out in each element because a braced list in a range-for cannot deduce
    // it from bare braces.
    for (const Case& c : {Case{"extras.jpg", 6, 96}, Case{"exif-300dpi.jpg", 1, 300},
                          Case{"dpcm.jpg", 1, 299.72}, Case{"rgb.jpg", 1, 96}}) {
        SCOPED_TRACE(c.file);
        COpenedCodec opened(File(c.file));
        ASSERT_TRUE(opened.opened);
        CCodec& codec = *opened.codec;
        EXPECT_EQ(codec.GetOrientation(), c.orientation);
        EXPECT_NEAR(codec.GetXDPI(), c.dpi, 0.01);
        EXPECT_NEAR(codec.GetYDPI(), c.dpi, 0.01);
        // Switching to pass-through must not change the attributes read when the file was opened,
        // so they are checked again after GetSamples.
        codec.SetDecompress(false);
        ASSERT_NE(codec.GetSamples(), nullptr);
        EXPECT_EQ(codec.GetCompression(), eCompressionDCT);
        EXPECT_NEAR(codec.GetXDPI(), c.dpi, 0.01);
        EXPECT_EQ(codec.GetOrientation(), c.orientation);
    }
}

TEST_F(CodecJPEGTest, FilesThatAreNoJPEGAreRefused) {
    CCodecJPEG codec(nullptr);
    // CanOpen looks for the two-byte start marker and needs both bytes. Open asks for more: a
    // start marker followed directly by an end marker holds no image, so it fails and leaves the
    // codec closed.
    EXPECT_TRUE(codec.CanOpen(Testing::Buffered(Bytes({0xFF, 0xD8})).Get()));
    EXPECT_FALSE(codec.CanOpen(Testing::Buffered(Bytes({0xFF})).Get()));
    EXPECT_FALSE(codec.Open(Testing::Buffered(Bytes({0xFF, 0xD8, 0xFF, 0xD9})).Get()));
    EXPECT_FALSE(codec.IsOpen());
}

// Writes one page of rows and reads what the JPEG file decodes to.
std::string WrittenAndDecoded(TPDFColorSpace colorSpace, int bits, int components, int width,
                              const std::vector<std::string>& rows, unsigned char* palette = nullptr,
                              int paletteSize = 0) {
    // Each step that fails returns its own marker text. ExpectNear prints the actual string when
    // sizes differ, so the marker names the failed step in the test output.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file = new ZAZ::CMemoryStream();
    CCodecJPEG codec(nullptr);
    // Quality 100 keeps the loss small, but JPEG stays lossy, which is why callers compare with a
    // tolerance.
    codec.SetQuality(100);
    if (!codec.Create(file.Get())) return "<create>";
    // All attributes are set between Create and BeginPage, which judges them together; rows then
    // follow from 0 upwards.
    codec.SetColorSpace(colorSpace);
    codec.SetBitsPerComponent(bits);
    codec.SetComponentsPerPixel(components);
    codec.SetWidth(width);
    codec.SetHeight(static_cast<int>(rows.size()));
    codec.SetPalette(palette);
    codec.SetPaletteSize(paletteSize);
    if (!codec.BeginPage()) return "<begin>";
    for (std::size_t y = 0; y < rows.size(); ++y)
        if (!codec.Encode(static_cast<int>(y), reinterpret_cast<const unsigned char*>(rows[y].data())))
            return "<encode>";
    if (!codec.EndPage()) return "<end>";
    // A JPEG file holds one image.
    if (codec.BeginPage()) return "<second page>";
    codec.Close();
    file->Reset();
    COpenedCodec opened(ReadAll(file.Get()));
    return opened.opened ? Testing::DecodedRows(*opened.codec) : "<unreadable>";
}

// Every byte within tolerance of the expected ones.
void ExpectNear(const std::string& actual, const std::string& expected, int tolerance) {
    // Ends this helper only; the calling test goes on with its next conversion. The casts below
    // matter where char is signed: 127 and 128 are one apart, but as signed values they would be
    // 255 apart.
    ASSERT_EQ(actual.size(), expected.size()) << actual;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(static_cast<unsigned char>(actual[i]), static_cast<unsigned char>(expected[i]), tolerance)
            << i;
}

TEST_F(CodecJPEGTest, RowsAreConvertedToWhatJPEGHolds) {
    const int width = 8;
    // Eight rows of eight equal pixels. A uniform 8 by 8 block has no detail to lose, so a
    // tolerance of 2 or 3 is enough.
    const auto rows = [](const std::string& pixel) {
        return std::vector<std::string>(8, Testing::Repeat(pixel, 8));
    };
    const auto pixels = [](const std::string& pixel) { return Testing::Repeat(pixel, 64); };
    // Alpha 128 over (200, 100, 0) on white.
    ExpectNear(WrittenAndDecoded(eColorRGBAlpha, 8, 4, width, rows(Bytes({200, 100, 0, 128}))),
               pixels(Bytes({227, 177, 127})), 2);
    // Alpha 0 leaves only the white ground, so the result is 255 whatever the gray value. With
    // alpha 128, as above, 200 gives (200 * 128 + 255 * 127) / 255 = 227.
    ExpectNear(WrittenAndDecoded(eColorGrayAlpha, 8, 2, width, rows(Bytes({0, 0}))), pixels(Bytes({255})), 2);
    // CMYK values are stored inverted and read back as they were.
    ExpectNear(WrittenAndDecoded(eColorCMYK, 8, 4, width, rows(Bytes({10, 60, 120, 240}))),
               pixels(Bytes({10, 60, 120, 240})), 2);
    // 16-bit samples keep their high byte; 2-bit samples widen.
    ExpectNear(WrittenAndDecoded(eColorGray, 16, 1, width, rows(Bytes({0x80, 0xFF}))), pixels(Bytes({0x80})),
               2);
    // 0x1B is 00 01 10 11 in binary, the samples 0, 1, 2 and 3; times 85 they are 0, 85, 170 and
    // 255.
    ExpectNear(WrittenAndDecoded(eColorGray, 2, 1, width, rows(Bytes({0x1B, 0x1B}))),
               Testing::Repeat(Bytes({0, 85, 170, 255}), 16), 3);
    // Samples of depths that do not divide a byte span byte boundaries.
    for (const int bits : {3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}) {
        SCOPED_TRACE(bits);
        const unsigned maximum = (1u << bits) - 1;
        // Eight samples of any depth fill whole bytes, so a row takes exactly as many bytes as a
        // sample has bits.
        std::string row((width * bits + 7) / 8, '\0'), expected;
        for (int x = 0; x < width; ++x) {
            // A ramp from 0 at the first pixel to the maximum at the last, so both ends of the
            // range are covered. For 5 bits it runs 0, 4, 8, 13, 17, 22, 26, 31.
            const unsigned value = maximum * static_cast<unsigned>(x) / (width - 1);
            // Packs from the most significant bit. With 3 bits, sample 2 takes bits 6, 7 and 8 of
            // the row, so its last bit falls into the second byte.
            for (int b = 0; b < bits; ++b)
                if (value >> (bits - 1 - b) & 1)
                    row[(x * bits + b) / 8] |= static_cast<char>(0x80 >> (x * bits + b) % 8);
            // Scaled down to 8 bits and truncated: the 3-bit value 3 gives 3 * 255 / 7 = 109. The
            // tolerance of 3 absorbs a different rounding as well as the loss.
            expected += static_cast<char>(value * 255 / maximum);
        }
        ExpectNear(WrittenAndDecoded(eColorGray, bits, 1, width, std::vector<std::string>(8, row)),
                   Testing::Repeat(expected, 8), 3);
    }
    // Indices take their palette entry; one beyond takes the last.
    ExpectNear(WrittenAndDecoded(eColorIndexed, 8, 1, width, rows(Bytes({7})),
                                 new unsigned char[6]{0, 0, 0, 40, 90, 200}, 2),
               pixels(Bytes({40, 90, 200})), 3);
}

}  // namespace
}  // namespace PDF
