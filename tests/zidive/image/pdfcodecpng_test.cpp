// The PNG codec: every colour type, depth, transparency and interlacing read
// into the samples the files were made from, resolutions, damaged and
// hostile files, and writing read back by the reader and pngcheck.
#include "image/pdfcodecpng.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec_support.h"
#include "image_support.h"

namespace PDF {
namespace {

using Testing::Bytes;
using Testing::Content;
using Testing::COpenedCodec;
using Testing::FileBytes;
using Testing::ReadAll;

// PNG integers are four bytes, highest first: 2835, which is 0x0B13, becomes 00 00 0B 13. The
// masks drop whatever an unsigned long holds above 32 bits.
std::string Big32(unsigned long value) {
    return Bytes({static_cast<int>(value >> 24 & 0xFF), static_cast<int>(value >> 16 & 0xFF),
                  static_cast<int>(value >> 8 & 0xFF), static_cast<int>(value & 0xFF)});
}

// The length counts the data alone, while the checksum runs over type and data together, so the
// two are joined before crc32 sees them. An empty chunk such as IEND therefore still takes 12
// bytes.
std::string Chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return Big32(data.size()) + body + Big32(crc);
}

const std::string kSignature = Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});

// A PNG file of the header given and image data of the raw rows given.
std::string PngFile(unsigned long width, unsigned long height, int depth, int colorType,
                    const std::string& raw) {
    // IHDR is 13 bytes: width, height, depth, colour type, then zeros for compression, filter and
    // interlace method. Nothing ties the header to the raw rows, which lets a test claim a size
    // the data does not have.
    const std::string header = Big32(width) + Big32(height) + Bytes({depth, colorType, 0, 0, 0});
    // compressBound gives the largest size the output can take. compress then reads the capacity
    // from size and leaves the real length there, so just that many bytes go into IDAT.
    std::vector<Bytef> compressed(compressBound(static_cast<uLong>(raw.size())));
    uLongf size = static_cast<uLongf>(compressed.size());
    compress(compressed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    return kSignature + Chunk("IHDR", header) +
           Chunk("IDAT", std::string(reinterpret_cast<const char*>(compressed.data()), size)) +
           Chunk("IEND", "");
}

TEST(CodecPNGTest, EveryColourTypeDepthAndInterlacingIsRead) {
    const std::filesystem::path files = Testing::MadeFiles("make-png.py");
    if (files.empty()) GTEST_SKIP() << "python3-pil missing";
    std::ifstream manifest(files / "manifest.txt");
    int checked = 0;
    // Each manifest line names an image and gives the colour space number, components and bits
    // expected. The expected samples, alpha and palette lie beside the image in files of the same
    // stem.
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream fields(line);
        std::string name;
        int model = 0, components = 0, bits = 0;
        fields >> name >> model >> components >> bits;
        SCOPED_TRACE(name);
        COpenedCodec opened(FileBytes(files / (name + ".png")));
        ASSERT_TRUE(opened.opened);
        CCodec& codec = *opened.codec;
        EXPECT_STREQ(codec.GetName(), "PNG");
        EXPECT_EQ(codec.GetWidth(), 7);
        EXPECT_EQ(codec.GetHeight(), 5);
        EXPECT_EQ(codec.GetColorSpace(), model);
        EXPECT_EQ(codec.GetComponentsPerPixel(), components);
        EXPECT_EQ(codec.GetBitsPerComponent(), bits);
        EXPECT_EQ(codec.GetFileCompression(), eCompressionFlate);
        // No pHYs: the default resolution.
        EXPECT_EQ(codec.GetXDPI(), CCodec::kDefaultResolution);
        // The file's compression is reported as Flate, yet no compressed stream is offered: the
        // image is to be had as decoded samples.
        EXPECT_FALSE(codec.GetCompressedStream());
        const std::filesystem::path alpha = files / (name + ".alpha");
        EXPECT_EQ(Content(codec.GetSMask()),
                  std::filesystem::exists(alpha) ? FileBytes(alpha) : std::string("<none>"));
        EXPECT_EQ(Content(codec.GetSamples()), FileBytes(files / (name + ".samples")));
        if (model == eColorIndexed) {
            const std::string palette = FileBytes(files / (name + ".palette"));
            // The palette size counts colours and the file counts bytes, three to a colour.
            EXPECT_EQ(codec.GetPaletteSize() * 3, static_cast<int>(palette.size()));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(codec.GetPalette()), palette.size()),
                      palette);
        }
        // Selecting the page again keeps the decoded image.
        EXPECT_TRUE(codec.SetPage(1));
        EXPECT_EQ(Content(codec.GetSamples()), FileBytes(files / (name + ".samples")));
        ++checked;
    }
    // The fixed count keeps an empty or shortened manifest from passing with nothing checked.
    EXPECT_EQ(checked, 52);

    struct Resolution {
        const char* file;
        double dpi;
    };
    // 2835 pixels per metre times 0.0254 metres per inch are 72.009, so the stored value is
    // converted back without rounding to 72.
    for (const Resolution& r : {Resolution{"phys72.png", 72.009}, Resolution{"phys10.png", 96}}) {
        COpenedCodec opened(FileBytes(files / r.file));
        ASSERT_TRUE(opened.opened);
        EXPECT_DOUBLE_EQ(opened.codec->GetXDPI(), r.dpi) << r.file;
        EXPECT_DOUBLE_EQ(opened.codec->GetYDPI(), r.dpi) << r.file;
    }
}

// Damage is reported through the error context; a few bytes claiming a huge
// image are refused before its rows are allocated.
TEST(CodecPNGTest, DamagedAndHostileFilesAreRefused) {
    // A raw row starts with its filter byte, 0 for no filter, so the three samples of the good
    // file are 1, 2 and 3.
    const std::string row = Bytes({0, 1, 2, 3});
    const std::string good = PngFile(3, 1, 8, 0, row);
    std::string badCrc = good;
    // Offset 29 follows 8 signature bytes, 4 of length, 4 of type and 13 of header data. Flipping
    // one bit there leaves the header itself intact and its checksum wrong.
    badCrc[29] ^= 1;  // the IHDR checksum
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
        TPDFErrorCode code;
    };
    // A code of 0 stands for no report expected. The two oversized images carry one raw byte each,
    // though 60000 x 60000 RGBA would need over 14 GB. The truncated file loses the 12 bytes of
    // IEND and the last 8 of IDAT, which are its checksum and the end of the zlib data.
    const Case cases[] = {
        {"good", good, true, 0},
        {"header checksum", badCrc, false, 0x8A0F0000},
        {"60000 x 60000", PngFile(60000, 60000, 8, 6, Bytes({0})), false, 0x8A0F0000},
        {"2^24 + 1 wide", PngFile((1ul << 24) + 1, 1, 8, 0, Bytes({0})), false, 0x8A0F0000},
        {"truncated", good.substr(0, good.size() - 20), false, 0x8A0F0000},
        {"no signature", "GIF89a", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::CRecordingHandler handler;
        CCodecPNG codec(&handler);
        const auto input = Testing::Buffered(c.bytes);
        // A refusal may come from Open or from SetPage; the test does not tell which, and SetPage
        // runs just after a successful Open.
        const bool opened = codec.Open(input.Get()) && codec.SetPage(1);
        EXPECT_EQ(opened, c.opens);
        // The code is searched for among all that were reported, so further reports beside it do
        // no harm.
        const bool reported =
            std::find(handler.m_codes.begin(), handler.m_codes.end(), c.code) != handler.m_codes.end();
        EXPECT_EQ(reported, c.code != 0);
        if (opened) EXPECT_EQ(Content(codec.GetSamples()), Bytes({1, 2, 3}));
    }
}

// Writes one page and reads it back.
struct CWrittenPng {
    // The constructor does the whole write and returns at the first failing step, leaving the
    // later flags false and bytes empty. Callers pass the palette as an array from new[] and do
    // not delete it.
    CWrittenPng(TPDFColorSpace colorSpace, int bits, int components, int width,
                const std::vector<std::string>& rows, double dpi = 0, unsigned char* palette = nullptr,
                int paletteSize = 0) {
        file = new ZAZ::CMemoryStream();
        CCodecPNG codec(nullptr);
        codec.SetXDPI(dpi);
        codec.SetYDPI(dpi);
        if (!codec.Create(file.Get())) return;
        // The page's properties are set after Create and before BeginPage, which has to know them
        // to accept or refuse the page.
        codec.SetColorSpace(colorSpace);
        codec.SetBitsPerComponent(bits);
        codec.SetComponentsPerPixel(components);
        codec.SetWidth(width);
        codec.SetHeight(static_cast<int>(rows.size()));
        codec.SetPalette(palette);
        codec.SetPaletteSize(paletteSize);
        if (!codec.BeginPage()) return;
        for (std::size_t y = 0; y < rows.size(); ++y)
            if (!codec.Encode(static_cast<int>(y), reinterpret_cast<const unsigned char*>(rows[y].data())))
                return;
        // A PNG file holds one image, so a second BeginPage is expected to fail, and Close must
        // still succeed after that refusal.
        ended = codec.EndPage();
        secondPage = codec.BeginPage();
        closed = codec.Close();
        file->Reset();
        bytes = ReadAll(file.Get());
    }

    ZAZ::CObjectPtr<ZAZ::CMemoryStream> file;
    bool ended = false, secondPage = false, closed = false;
    std::string bytes;
};

TEST(CodecPNGTest, WrittenPagesReadBack) {
    struct Case {
        const char* name;
        TPDFColorSpace colorSpace;
        int bits, components, width;
        std::vector<std::string> rows;
        std::string samples, alpha;
    };
    // Ten 1-bit pixels take two bytes a row, of which the last has two used bits; 0xC0 and 0x40
    // leave the other six zero, so the bytes compare exactly. With alpha, a pixel 1, 2, 3, 9 comes
    // back as samples 1, 2, 3 and mask 9.
    const Case cases[] = {
        {"gray 1 bit",
         eColorGray,
         1,
         1,
         10,
         {Bytes({0xA5, 0xC0}), Bytes({0x0F, 0x40})},
         Bytes({0xA5, 0xC0, 0x0F, 0x40}),
         "<none>"},
        {"gray 16 bits", eColorGray, 16, 1, 2, {Bytes({1, 2, 3, 4})}, Bytes({1, 2, 3, 4}), "<none>"},
        {"RGB", eColorRGB, 8, 3, 2, {Bytes({1, 2, 3, 4, 5, 6})}, Bytes({1, 2, 3, 4, 5, 6}), "<none>"},
        {"RGB alpha", eColorRGBAlpha, 8, 4, 1, {Bytes({1, 2, 3, 9})}, Bytes({1, 2, 3}), Bytes({9})},
        {"gray alpha", eColorGrayAlpha, 8, 2, 2, {Bytes({1, 0, 2, 255})}, Bytes({1, 2}), Bytes({0, 255})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CWrittenPng written(c.colorSpace, c.bits, c.components, c.width, c.rows, 72);
        EXPECT_TRUE(written.ended);
        EXPECT_FALSE(written.secondPage);
        EXPECT_TRUE(written.closed);
        COpenedCodec opened(written.bytes);
        ASSERT_TRUE(opened.opened);
        EXPECT_EQ(Content(opened.codec->GetSMask()), c.alpha);
        EXPECT_EQ(Content(opened.codec->GetSamples()), c.samples);
        // 72 dots per inch are stored as 2835 pixels per metre.
        EXPECT_NE(written.bytes.find("pHYs" + Big32(2835) + Big32(2835) + Bytes({1})), std::string::npos);
        EXPECT_NE(written.bytes.find("Author"), std::string::npos);
    }
    // The resolution 0 must write no pHYs chunk, and a palette without transparency no tRNS. The
    // palette size is 2 colours, not 6 bytes.
    const CWrittenPng indexed(eColorIndexed, 4, 1, 3, {Bytes({0x01, 0x20})}, 0,
                              new unsigned char[6]{9, 8, 7, 6, 5, 4}, 2);
    COpenedCodec opened(indexed.bytes);
    ASSERT_TRUE(opened.opened);
    EXPECT_EQ(opened.codec->GetColorSpace(), eColorIndexed);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(opened.codec->GetPalette()), 6),
              Bytes({9, 8, 7, 6, 5, 4}));
    EXPECT_EQ(indexed.bytes.find("pHYs"), std::string::npos);
    EXPECT_EQ(indexed.bytes.find("tRNS"), std::string::npos);
    // Indices beyond the palette take its last entry.
    const CWrittenPng beyond(eColorIndexed, 4, 1, 3, {Bytes({0x51, 0x20})}, 0,
                             new unsigned char[6]{9, 8, 7, 6, 5, 4}, 2);
    EXPECT_TRUE(beyond.ended);
    COpenedCodec clamped(beyond.bytes);
    ASSERT_TRUE(clamped.opened);
    // The indices 5, 1, 2 become 1, 1, 1 under a palette of two colours. The fourth nibble is
    // padding and stays 0.
    EXPECT_EQ(Content(clamped.codec->GetSamples()), Bytes({0x11, 0x10}));

    // CMYK has no PNG colour type.
    EXPECT_FALSE(CWrittenPng(eColorCMYK, 8, 4, 1, {Bytes({1, 2, 3, 4})}).ended);
}

// A full target fails the page, not only the file's last bytes.
TEST(CodecPNGTest, WritingToAFullStreamFails) {
    const ZAZ::CObjectPtr<Testing::CFullStream> full = new Testing::CFullStream();
    full->full = true;
    Testing::CRecordingHandler handler;
    CCodecPNG codec(&handler);
    ASSERT_TRUE(codec.Create(full.Get()));
    codec.SetWidth(1);
    codec.SetHeight(1);
    codec.SetBitsPerComponent(8);
    codec.SetComponentsPerPixel(1);
    const unsigned char row[1] = {7};
    // Close is not part of the chain, so the failure has to show by EndPage at the latest, even
    // for an image of a single byte.
    const bool written = codec.BeginPage() && codec.Encode(0, row) && codec.EndPage();
    EXPECT_FALSE(written);
    EXPECT_FALSE(handler.m_codes.empty());
}

TEST(CodecPNGTest, WrittenFilesPassPngcheck) {
    if (!Testing::Succeeds("command -v pngcheck")) GTEST_SKIP() << "pngcheck missing";
    const CWrittenPng written(eColorRGBAlpha, 8, 4, 2, {Bytes({1, 2, 3, 4, 5, 6, 7, 8})}, 300);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-pngcheck-" + std::to_string(getpid()) + ".png");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before pngcheck opens it. The process id in the name keeps parallel runs apart.
    std::ofstream(path, std::ios::binary) << written.bytes;
    EXPECT_TRUE(Testing::Succeeds("pngcheck -q '" + path.string() + "'"));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace PDF
