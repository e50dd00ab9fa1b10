// The TIFF codec: files of every colour model read as PIL reads them, fax
// pages decoded with black at zero, JPEG data passed through, pages written
// and read back (and by libtiff-tools), AFP and IOCA input converted, damaged
// input refused, and what the probe accepts.
#include "image/pdfcodectiff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../cvrntiff/tiffimage.h"
#include "codec_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "radeze/bsememorystream.h"

namespace PDF {
namespace {

using Testing::Content;
using Testing::COpenedCodec;
using Testing::DecodedRows;
using Testing::FileBytes;
using TIFF::Testing::MakeTiff;
using TIFF::Testing::OneStrip;
using TIFF::Testing::STag;

using namespace std::string_literals;

// The tests that use this assert that the path is not empty, so fixtures that could not be made
// fail them instead of skipping them.
std::filesystem::path Fixtures() {
    return Testing::MadeFiles("make-tiff.py");
}

// The TIFF file the converter makes of the input; "<failed>" when it fails.
std::string Converted(const std::string& input, ZAZ::IErrorContext* context = nullptr) {
    // Conversion goes from one memory stream into another. A result other than "<failed>" may
    // still be a file without pages, which its callers find out by opening it.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    if (!convert_afp_modca_ioca_to_tiff(Testing::Memory(input), output, context, false)) return "<failed>";
    return Content(output);
}

TEST(CodecTIFFTest, FilesReadAsPILReadsThem) {
    const std::filesystem::path files = Fixtures();
    ASSERT_FALSE(files.empty());
    std::ifstream manifest(files / "manifest.txt");
    std::string name;
    int model, bits, components, width, height, pages, count = 0;
    // Reading stops at the end of the manifest or at the first line that does not parse. The count
    // checked after the loop turns such an early stop into a failure.
    while (manifest >> name >> model >> bits >> components >> width >> height >> pages) {
        SCOPED_TRACE(name);
        ++count;
        COpenedCodec opened(FileBytes(files / (name + ".tif")));
        ASSERT_TRUE(opened.opened);
        CCodec& codec = *opened.codec;
        EXPECT_STREQ(codec.GetName(), "TIFF");
        EXPECT_EQ(codec.GetPageCount(), pages);
        EXPECT_EQ(codec.GetColorSpace(), model);
        EXPECT_EQ(codec.GetBitsPerComponent(), bits);
        EXPECT_EQ(codec.GetComponentsPerPixel(), components);
        EXPECT_EQ(codec.GetWidth(), width);
        EXPECT_EQ(codec.GetHeight(), height);
        EXPECT_EQ(DecodedRows(codec), FileBytes(files / (name + ".rows")));
        // Pages count from 1, so the last one is accepted and the next refused. This moves the
        // codec off the first page, hence its place after the checks of size and rows.
        EXPECT_EQ(codec.SetPage(pages), true);
        EXPECT_FALSE(codec.SetPage(pages + 1));
    }
    EXPECT_EQ(count, 15);

    COpenedCodec palette(FileBytes(files / "palette.tif"));
    // The colours follow a formula that wraps at 256: entry 39, channel 1 is 39 * 37 + 11 = 1454,
    // which leaves 174. TIFF colour maps hold 16-bit values, and the codec hands out 8-bit ones.
    ASSERT_EQ(palette.codec->GetPaletteSize(), 256);
    for (int i : {0, 39, 255})
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(palette.codec->GetPalette()[3 * i + channel], (i * 37 + channel * 11) % 256);
}

TEST(CodecTIFFTest, FaxPagesDecodedWithBlackAtZeroNeverPassedThrough) {
    const std::filesystem::path files = Fixtures();
    ASSERT_FALSE(files.empty());
    for (const char* name : {"g4-white0", "g4-black0"}) {
        SCOPED_TRACE(name);
        COpenedCodec opened(FileBytes(files / (std::string(name) + ".tif")));
        ASSERT_TRUE(opened.opened);
        CCodec& codec = *opened.codec;
        // Passing the data through is asked for and must be declined: decompression stays on, the
        // compression reads as none and no compressed stream is given, while the file's own
        // compression is still reported as Group 4.
        codec.SetDecompress(false);
        EXPECT_TRUE(codec.GetDecompress());
        EXPECT_EQ(codec.GetCompression(), eCompressionNone);
        EXPECT_EQ(codec.GetFileCompression(), eCompressionG4);
        EXPECT_EQ(codec.GetCompressedStream(), nullptr);
        // Both files are held to the same rows, so a mistake in polarity shows in one of them
        // whichever way it goes.
        EXPECT_EQ(Content(codec.GetSamples()), FileBytes(files / "bilevel.rows"));
    }
}

TEST(CodecTIFFTest, ResolutionsOutsideScanningRangeTakeDefault) {
    struct TCase {
        std::uint32_t numerator, denominator;
        double dpi;
    };
    // 0/0 is not a number, 300/0 infinite.
    const TCase cases[] = {{300, 1, 300}, {12, 1, 12}, {11, 1, 96}, {4801, 1, 96}, {0, 0, 96}, {300, 0, 96}};
    // 12 is kept and 11 is not, which fixes the lower bound; 4801 lies above the upper one. The
    // two divisions by zero must end at the default instead of reaching a caller.
    for (const auto& [numerator, denominator, dpi] : cases) {
        SCOPED_TRACE(std::to_string(numerator) + "/" + std::to_string(denominator));
        // One row of one byte, then the two rationals.
        std::string data = "\x80"s + std::string(1, '\0');
        // The pixel byte is followed by a zero byte, so that the rational starts two bytes into
        // the data, at an even offset as TIFF asks of values. Numerator and denominator are 32
        // bits each.
        TIFF::Testing::CTiffBytes rational;
        rational.U32(numerator).U32(denominator);
        data += rational.Bytes();
        std::vector<STag> tags = OneStrip(1, 1, 8, 1, 1, 1);
        // Tags 282 and 283 are the horizontal and vertical resolution. Both point to the same
        // rational, so both must give the same dots per inch.
        tags.push_back({282, TIFF::kTypeRational, 1, TIFF::Testing::kDataStart + 2});
        tags.push_back({283, TIFF::kTypeRational, 1, TIFF::Testing::kDataStart + 2});
        COpenedCodec opened(MakeTiff(tags, data));
        ASSERT_TRUE(opened.opened);
        EXPECT_EQ(opened.codec->GetXDPI(), dpi);
        EXPECT_EQ(opened.codec->GetYDPI(), dpi);
    }
}

TEST(CodecTIFFTest, SamplesWithAlphaBelow8BitsWidened) {
    // Two RGBA pixels of 4 bits a sample, alpha unassociated.
    std::vector<STag> tags = OneStrip(2, 1, 4, 4, 2, 4);
    // ExtraSamples with the value 2 declares the fourth sample unassociated alpha.
    tags.push_back({338, TIFF::kTypeShort, 1, 2});
    COpenedCodec opened(MakeTiff(tags, "\x12\x3F\xF0\xA5"s));
    ASSERT_TRUE(opened.opened);
    EXPECT_EQ(opened.codec->GetColorSpace(), eColorRGBAlpha);
    EXPECT_EQ(opened.codec->GetBitsPerComponent(), 8);
    // A 4-bit value v widens to v * 17, which maps 15 to 255: the nibbles 1, 2, 3, F become 11,
    // 22, 33, FF, and F, 0, A, 5 become FF, 00, AA, 55.
    EXPECT_EQ(DecodedRows(*opened.codec), "\x11\x22\x33\xFF\xFF\x00\xAA\x55"s);
    // The mask holds the fourth sample of each pixel, already widened to 8 bits.
    EXPECT_EQ(Content(opened.codec->GetSMask()), "\xFF\x55"s);
}

// A fourth RGB sample is alpha only when ExtraSamples calls it associated or
// unassociated alpha; one of unspecified meaning, or of no ExtraSamples, is
// split off and dropped, so that the image paints opaque.
TEST(CodecTIFFTest, OnlyAlphaExtraSamplesBecomeTheSoftMask) {
    const struct {
        int kind;  // the ExtraSamples value, -1 for no tag
        bool mask;
    } cases[] = {{0, false}, {-1, false}, {1, true}, {2, true}};
    for (const auto& c : cases) {
        std::vector<STag> tags = OneStrip(2, 1, 8, 4, 2, 8);
        if (c.kind >= 0) tags.push_back({338, TIFF::kTypeShort, 1, static_cast<std::uint32_t>(c.kind)});
        COpenedCodec opened(MakeTiff(tags, "\x10\x20\x30\x01\x40\x50\x60\x02"s));
        ASSERT_TRUE(opened.opened) << c.kind;
        // The colour samples are the same in all four cases: the fourth bytes 01 and 02 are taken
        // out whether or not they become a mask.
        EXPECT_EQ(Content(opened.codec->GetSamples()), "\x10\x20\x30\x40\x50\x60"s) << c.kind;
        ZAZ::IBasicStream<unsigned char>* mask = opened.codec->GetSMask();
        // The mask is asserted to exist exactly when expected, and its content is read just in
        // those cases, as there is no stream to read otherwise.
        ASSERT_EQ(mask != nullptr, c.mask) << c.kind;
        if (c.mask) {
            EXPECT_EQ(Content(mask), "\x01\x02"s) << c.kind;
        }
    }
}

// Two things make an image an X-ray here: a known mark in the description or artist text, or
// 16-bit gray. A text counts up to its first zero byte, and a tag's count must not lead the reader
// past the end of the file. That case ends one letter short of the mark, so it must not match.
TEST(CodecTIFFTest, XRayByMarksAndDepthWithTextsBoundedByFile) {
    struct TCase {
        const char* name;
        unsigned tag, bits, samples, photometric;
        std::string text;
        std::uint32_t count;  // 0: the text's length
        bool xray;
    };
    const TCase cases[] = {
        {"description mark", 270, 8, 1, 1, "x DENTAL,DUERR y\0"s, 0, true},
        {"artist mark", 315, 8, 3, 2, "Ajat Image\0"s, 0, true},
        {"mark after the text's zero", 270, 8, 1, 1, "a\0DENTAL,DUERR\0"s, 0, false},
        {"count beyond the file", 270, 8, 1, 1, "x DENTAL,DUER"s, 0x7FFFFFF0, false},
        {"16-bit gray", 270, 16, 1, 1, "plain\0"s, 0, true},
        {"8-bit gray", 270, 8, 1, 1, "plain\0"s, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One pixel of the case's depth and samples, three bytes for 8-bit RGB. The text follows
        // directly, which is why its offset adds the row's size.
        const std::string row(c.bits / 8 * c.samples, '\x40');
        std::vector<STag> tags = OneStrip(1, 1, c.bits, c.samples, c.photometric, row.size());
        // A case either states a false count or takes the true length, its zero byte included. All
        // texts are longer than four bytes, so TIFF stores them at an offset and not within the
        // tag.
        const auto count = c.count != 0 ? c.count : static_cast<std::uint32_t>(c.text.size());
        tags.push_back({c.tag, TIFF::kTypeAscii, count,
                        TIFF::Testing::kDataStart + static_cast<std::uint32_t>(row.size())});
        COpenedCodec opened(MakeTiff(tags, row + c.text));
        ASSERT_TRUE(opened.opened);
        EXPECT_EQ(opened.codec->IsXRay(), c.xray);
    }
}

// Files and pages the codec does not read are refused with a report that
// names the cause.
TEST(CodecTIFFTest, RefusalsReportTheirCause) {
    const std::filesystem::path files = Fixtures();
    ASSERT_FALSE(files.empty());
    std::ifstream refused(files / "refused.txt");
    std::vector<std::pair<std::string, std::string>> cases;
    // The name ends at the first blank and the rest of the line is the cause. getline leaves that
    // blank in front, and substr(1) takes it off.
    for (std::string name, cause; refused >> name && std::getline(refused, cause);)
        cases.emplace_back(FileBytes(files / (name + ".tif")), cause.substr(1));
    // The list is checked before another case is added, so an unread or shortened file cannot
    // leave the test with BigTIFF alone.
    ASSERT_EQ(cases.size(), 2u);
    cases.emplace_back(FileBytes(std::filesystem::path(CVRN_TEST_DATA_DIR) / "tiff" / "bigtiff.tif"),
                       "BigTIFF");
    for (const auto& [file, cause] : cases) {
        SCOPED_TRACE(cause);
        Testing::CCollectingContext context;
        COpenedCodec opened(file, &context);
        // A codec is present although opening failed: the probe takes the file, and the refusal
        // with its single report comes from opening it.
        ASSERT_TRUE(opened.codec);
        EXPECT_FALSE(opened.opened);
        ASSERT_EQ(context.m_texts.size(), 1u);
        EXPECT_NE(context.m_texts[0].find(cause), std::string::npos) << context.m_texts[0];
    }
}

TEST(CodecTIFFTest, ProbeReadsSignaturesAndFirstFieldOnly) {
    // The length 0x0010 is 16 and counts its own two bytes, the three of the identifier beginning
    // with 0xD3, three more, and the eight data bytes.
    const std::string introducer = "\x00\x10\xD3\xEE\xFB\x00\x00\x00"s + std::string(8, 'd');
    // A structured field may come with or without the leading 0x5A. Without it the file starts
    // with the length, whose high byte is often zero, so a first byte of zero cannot rule a file
    // out.
    const std::pair<const char*, std::string> accepted[] = {
        {"little-endian", "II\x2A\x00\x08\x00\x00\x00"s},
        {"big-endian", "MM\x00\x2A\x00\x00\x00\x08"s},
        // Taken, to be refused with a report when opened.
        {"BigTIFF", "II\x2B\x00\x08\x00\x00\x00"s},
        {"AFP with carriage control", "\x5A"s + introducer},
        {"AFP without", introducer},
        {"AFP with extension", "\x5A\x00\x12\xD3\xEE\xFB\x01\x00\x00\x03\xAA\xBB"s + std::string(6, 'd')},
        {"IOCA", "\x70\x04SEG1\x91"s},
    };
    // ISO media and ICO files also start with zero bytes but have no 0xD3 after the first two. A
    // field length of 7 is below the 8 bytes of an introducer, and a length of 9 leaves one byte
    // for an extension of three. The first literal is split because the f of ftyp would otherwise
    // be read as part of the hex escape.
    const std::pair<const char*, std::string> refused[] = {
        {"ISO base media",
         "\x00\x00\x00\x18"
         "ftypheic\x00\x00"s},
        {"ICO", "\x00\x00\x01\x00\x01\x00\x10\x10\x00\x00"s},
        {"PNG", "\x89PNG\r\n\x1A\n"s},
        {"GIF", "GIF89a\x01\x00\x01\x00"s},
        {"class code not after the length", "\x5A\x00\x10\x00\xD3\xEE\xFB\x00\x00\x00"s},
        {"length below the introducer", "\x5A\x00\x07\xD3\xEE\xFB\x00\x00\x00"s},
        {"extension of one byte", "\x5A\x00\x10\xD3\xEE\xFB\x01\x00\x00\x01"s},
        {"extension beyond the length", "\x5A\x00\x09\xD3\xEE\xFB\x01\x00\x00\x03\xAA\xBB"s},
        {"IOCA field cut", "\x70\x10SEG"s},
        {"empty", ""s},
    };
    for (const auto& [name, bytes] : accepted) {
        // Each probe gets a fresh codec and stream, so no case depends on how far an earlier one
        // has read.
        const auto input = Testing::Buffered(bytes);
        EXPECT_TRUE(CCodecTIFF(nullptr).CanOpen(input.Get())) << name;
    }
    for (const auto& [name, bytes] : refused) {
        const auto input = Testing::Buffered(bytes);
        EXPECT_FALSE(CCodecTIFF(nullptr).CanOpen(input.Get())) << name;
    }
}

// One page to write and what to expect on reading it. The palette is a string of RGB triples,
// empty for none, a mask index of -1 means no transparent colour, and rows holds both rows back to
// back without separators. WritePage does not look at the three read fields.
struct TWriteCase {
    const char* name;
    TPDFColorSpace colorSpace;
    int bits, components;
    TPDFCompression compression;
    std::string palette;
    int maskIndex;
    std::string rows;
    // What reading the file back gives.
    TPDFColorSpace readSpace;
    int readBits;
    std::string readRows;
};

// A page of 8 × 2 pixels written through the codec as the case says.
bool WritePage(CCodec& codec, const TWriteCase& c) {
    codec.SetCompression(c.compression);
    codec.SetColorSpace(c.colorSpace);
    codec.SetBitsPerComponent(c.bits);
    codec.SetComponentsPerPixel(c.components);
    codec.SetWidth(8);
    codec.SetHeight(2);
    codec.SetXDPI(300);
    codec.SetYDPI(300);
    codec.SetMaskIndex(c.maskIndex);
    // The codec is given a new[] array of its own, since the case's string is const and used
    // again. The size is passed in colours: nine bytes make three.
    if (!c.palette.empty()) {
        auto* palette = new unsigned char[c.palette.size()];
        std::memcpy(palette, c.palette.data(), c.palette.size());
        codec.SetPalette(palette);
        codec.SetPaletteSize(static_cast<int>(c.palette.size() / 3));
    }
    if (!codec.BeginPage()) return false;
    // Half the string is one row, so the strings must fit 8 pixels a row: 2 bytes for 2-bit
    // indices, 48 for 16-bit RGB.
    const std::size_t rowSize = c.rows.size() / 2;
    for (int row = 0; row < 2; ++row)
        if (!codec.Encode(row, reinterpret_cast<const unsigned char*>(c.rows.data()) + row * rowSize))
            return false;
    return codec.EndPage();
}

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(CodecTIFFTest, PagesWrittenReadBackAndPassLibtiffTools) {
    const std::string gray = "\x00\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0\xD0\xE0\xFF"s;
    const std::string wide = Repeat("\x12\x34\xAB\xCD"s, 8);
    const std::string wideRGB = Repeat("\x12\x34\xAB\xCD\x56\x78"s, 16);
    const std::string rgba = Repeat("\x10\x20\x30\xFF\x40\x50\x60\x80"s, 8);
    const std::string bits1 = "\xA5\x3C"s;
    const std::string nibbles = Repeat("\x01\x20"s, 4);
    const std::string palette3 = "\x10\x20\x30\x40\x50\x60\x70\x80\x90"s;
    // 2-bit indices 0, 1, 2, 3 (beyond the palette: its last colour), mask 1.
    const std::string masked = Repeat("\x1B\x1B"s, 2);
    // Each 0x1B is the indices 0, 1, 2, 3. Index 1 is the mask and reads with alpha 0, the others
    // with FF, and index 3 takes the third colour. Indexed pixels thus come back as 8-bit RGBA.
    const std::string maskedRead =
        Repeat("\x10\x20\x30\xFF\x40\x50\x60\x00\x70\x80\x90\xFF\x70\x80\x90\xFF"s, 4);
    // The cases where written and read values differ show what the writer changes. A black and
    // white palette becomes plain gray; with white first the bits are inverted, so A5 3C reads as
    // 5A C3. A palette with a mask index becomes RGBA. Group 4 is for 1-bit images, so 8-bit gray
    // asked for with it must still come back unharmed.
    const TWriteCase cases[] = {
        {"gray", eColorGray, 8, 1, eCompressionNone, "", -1, gray, eColorGray, 8, gray},
        {"gray 16 bits LZW", eColorGray, 16, 1, eCompressionLZW, "", -1, wide, eColorGray, 16, wide},
        {"RGB 16 bits Flate", eColorRGB, 16, 3, eCompressionFlate, "", -1, wideRGB, eColorRGB, 16, wideRGB},
        {"RGB Flate", eColorRGB, 8, 3, eCompressionFlate, "", -1, gray + gray + gray, eColorRGB, 8,
         gray + gray + gray},
        {"RGB alpha LZW", eColorRGBAlpha, 8, 4, eCompressionLZW, "", -1, rgba, eColorRGBAlpha, 8, rgba},
        {"CMYK", eColorCMYK, 8, 4, eCompressionNone, "", -1, rgba, eColorCMYK, 8, rgba},
        {"palette 4 bits", eColorIndexed, 4, 1, eCompressionLZW, palette3, -1, nibbles, eColorIndexed, 4,
         nibbles},
        {"palette black, white", eColorIndexed, 1, 1, eCompressionNone, "\x00\x00\x00\xFF\xFF\xFF"s, -1,
         bits1, eColorGray, 1, bits1},
        {"palette white, black", eColorIndexed, 1, 1, eCompressionNone, "\xFF\xFF\xFF\x00\x00\x00"s, -1,
         bits1, eColorGray, 1, "\x5A\xC3"s},
        {"palette with mask index", eColorIndexed, 2, 1, eCompressionNone, palette3, 1, masked,
         eColorRGBAlpha, 8, maskedRead},
        {"gray 1 bit G3", eColorGray, 1, 1, eCompressionG3, "", -1, bits1, eColorGray, 1, bits1},
        {"gray 1 bit G3 2-D", eColorGray, 1, 1, eCompressionG3_2D, "", -1, bits1, eColorGray, 1, bits1},
        {"gray 1 bit G4", eColorGray, 1, 1, eCompressionG4, "", -1, bits1, eColorGray, 1, bits1},
        {"G4 asked of 8 bits: LZW", eColorGray, 8, 1, eCompressionG4, "", -1, gray, eColorGray, 8, gray},
    };
    const bool tools = TIFF::Testing::HaveTools();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("cvrn-codec-tiff-" + std::to_string(getpid()) + ".tif");
    for (const TWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
        CCodecTIFF writer(nullptr);
        ASSERT_TRUE(writer.Create(output));
        ASSERT_TRUE(WritePage(writer, c));
        // Close comes before the stream's content is taken, so that what it still writes is part
        // of the file.
        ASSERT_TRUE(writer.Close());
        const std::string bytes = Content(output);
        COpenedCodec opened(bytes);
        ASSERT_TRUE(opened.opened);
        EXPECT_EQ(opened.codec->GetColorSpace(), c.readSpace);
        EXPECT_EQ(opened.codec->GetBitsPerComponent(), c.readBits);
        EXPECT_EQ(opened.codec->GetXDPI(), 300);
        EXPECT_EQ(DecodedRows(*opened.codec), c.readRows);
        // Without the tools the round trip through the codec is still tested for all cases; just
        // the check by libtiff is left out.
        if (!tools) continue;
        std::ofstream(file, std::ios::binary) << bytes;
        // The redirections work from left to right: errors go to the pipe first, then normal
        // output is thrown away. What remains are warnings and errors, and an empty string means
        // that there were none.
        EXPECT_EQ(TIFF::Testing::RunTool("tiffinfo -D '" + file.string() + "' 2>&1 >/dev/null"), "");
    }
    if (!tools) return;
    // 16-bit samples in the file's byte order, as another reader sees them:
    // PIL keeps grey and takes the high byte of colour samples.
    const std::pair<const TWriteCase&, const char*> wideCases[] = {{cases[1], "43981"},
                                                                   {cases[2], "(18, 171, 86)"}};
    // These two cases are taken by their position in the table, so a case inserted before them
    // moves the references. Pixel 1 of the gray row is AB CD, which is 43981 with the high byte
    // first; the RGB pixel 1234, ABCD, 5678 has the high bytes 18, 171 and 86.
    for (const auto& [c, pixel] : wideCases) {
        SCOPED_TRACE(c.name);
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
        CCodecTIFF writer(nullptr);
        ASSERT_TRUE(writer.Create(output) && WritePage(writer, c) && writer.Close());
        std::ofstream(file, std::ios::binary) << Content(output);
        // Python's print ends the value with a newline, hence the one added to the expected text.
        EXPECT_EQ(TIFF::Testing::RunTool("/usr/bin/python3 -c \"from PIL import Image; print(Image.open('" +
                                         file.string() + "').getpixel((1, 0)))\""),
                  std::string(pixel) + "\n");
    }
    std::filesystem::remove(file);
}

// BeginPage must refuse each of these before a row is encoded. The width limit is 1 << 22, so the
// case one pixel wider is 4194305.
TEST(CodecTIFFTest, PagesATIFFPageCannotHoldRefusedAtTheirBeginning) {
    struct TCase {
        const char* name;
        TPDFColorSpace colorSpace;
        int width, bits, components;
    };
    const TCase cases[] = {
        {"no width", eColorGray, 0, 8, 1},
        {"negative width", eColorGray, -8, 8, 1},
        {"wider than the TIFF layer reads", eColorGray, (1 << 22) + 1, 8, 1},
        {"no components", eColorGrayAlpha, 8, 8, 0},
        {"32 bits", eColorGray, 8, 32, 1},
        {"3-bit indices", eColorIndexed, 8, 3, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
        CCodecTIFF writer(nullptr);
        ASSERT_TRUE(writer.Create(output));
        // JPEG compression, a palette of one colour and mask index 0 go with each case, whether or
        // not it uses them. The cases differ just in colour space, width, bits and components.
        writer.SetCompression(eCompressionDCT);
        writer.SetColorSpace(c.colorSpace);
        writer.SetWidth(c.width);
        writer.SetHeight(2);
        writer.SetBitsPerComponent(c.bits);
        writer.SetComponentsPerPixel(c.components);
        writer.SetPalette(new unsigned char[3]{1, 2, 3});
        writer.SetPaletteSize(1);
        writer.SetMaskIndex(0);
        EXPECT_FALSE(writer.BeginPage());
    }
}

TEST(CodecTIFFTest, PagesAppendedAndJPEGDataPassedThrough) {
    const std::string rgb = Repeat("\x20\x80\xC0"s, 16);
    // The rows fit 8 x 2 pixels: 48 bytes of RGB, 16 of gray, 32 of gray with alpha. The expected
    // rows are left empty because JPEG is lossy and the comparison is made further down with a
    // tolerance.
    const TWriteCase pages[] = {
        {"JPEG", eColorRGB, 8, 3, eCompressionDCT, "", -1, rgb, eColorRGB, 8, ""},
        {"gray", eColorGray, 8, 1, eCompressionNone, "", -1, std::string(16, 'g'), eColorGray, 8, ""},
        {"JPEG over white", eColorGrayAlpha, 8, 2, eCompressionDCT, "", -1, Repeat("\x00\x80"s, 16),
         eColorGray, 8, ""},
    };
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    CCodecTIFF writer(nullptr);
    ASSERT_TRUE(writer.Create(output));
    // The same writer takes the pages one after another, each call adding one. WritePage sets
    // colour space, depth, size and compression anew, so a page does not inherit them from the one
    // before.
    for (const TWriteCase& page : pages) ASSERT_TRUE(WritePage(writer, page)) << page.name;
    ASSERT_TRUE(writer.Close());

    COpenedCodec opened(Content(output));
    ASSERT_TRUE(opened.opened);
    CCodec& codec = *opened.codec;
    EXPECT_EQ(codec.GetPageCount(), 3);
    // Unlike fax pages, a JPEG page may be passed through: the compression then reads as DCT and
    // the stream starts with FF D8, the marker that opens a JPEG image.
    codec.SetDecompress(false);
    EXPECT_EQ(codec.GetCompression(), eCompressionDCT);
    EXPECT_EQ(codec.GetColorTransform(), 1);
    EXPECT_EQ(Content(codec.GetCompressedStream()).substr(0, 2), "\xFF\xD8"s);
    // Decoding is switched on again before the rows are asked for.
    codec.SetDecompress(true);
    const std::string decoded = DecodedRows(codec);
    ASSERT_EQ(decoded.size(), rgb.size());
    // JPEG does not restore samples exactly, so each may be off by 3. The casts matter where char
    // is signed: 0xC0 would count as -64 instead of 192. The sizes are asserted equal first, which
    // keeps the index within both strings.
    for (std::size_t i = 0; i < rgb.size(); ++i)
        EXPECT_NEAR(static_cast<unsigned char>(decoded[i]), static_cast<unsigned char>(rgb[i]), 3);
    ASSERT_TRUE(codec.SetPage(2));
    // The middle page is stored uncompressed and has to match exactly, though it lies between two
    // JPEG pages.
    EXPECT_EQ(DecodedRows(codec), std::string(16, 'g'));
    // Gray 0 at alpha 128 over white.
    ASSERT_TRUE(codec.SetPage(3));
    // Alpha is blended away before compression: 0 * 128 / 255 + 255 * 127 / 255 gives 127, and one
    // component is left of the two written.
    EXPECT_EQ(codec.GetComponentsPerPixel(), 1);
    for (const char value : DecodedRows(codec)) EXPECT_NEAR(static_cast<unsigned char>(value), 127, 2);
}

// Copies every page of the source file row by row through two codecs into
// a new TIFF file, LZW-compressed; false when a page cannot be read or
// written.
bool CopyThroughCodecs(const std::string& source, const std::filesystem::path& target) {
    COpenedCodec reader(source);
    if (!reader.opened) return false;
    CCodec& codec = *reader.codec;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    CCodecTIFF writer(nullptr);
    if (!writer.Create(output)) return false;
    for (int page = 1; page <= codec.GetPageCount(); ++page) {
        if (!codec.SetPage(page)) return false;
        // The writer's settings are taken from the reader after SetPage, page by page, since the
        // pages of a file may differ in size, depth and colour.
        writer.SetCompression(eCompressionLZW);
        writer.SetColorSpace(codec.GetColorSpace());
        writer.SetBitsPerComponent(codec.GetBitsPerComponent());
        writer.SetComponentsPerPixel(codec.GetComponentsPerPixel());
        writer.SetWidth(codec.GetWidth());
        writer.SetHeight(codec.GetHeight());
        writer.SetXDPI(codec.GetXDPI());
        writer.SetYDPI(codec.GetYDPI());
        if (codec.GetPalette() != nullptr) {
            // Three bytes a colour. The palette is copied because the reader keeps its own array,
            // and the writer is handed a separate one from new[].
            const auto size = static_cast<std::size_t>(3 * codec.GetPaletteSize());
            auto* palette = new unsigned char[size];
            std::memcpy(palette, codec.GetPalette(), size);
            writer.SetPalette(palette);
            writer.SetPaletteSize(codec.GetPaletteSize());
        }
        if (!writer.BeginPage()) return false;
        // One buffer serves all rows of the page. It is sized after SetPage, as the row size
        // depends on the page, and a row that fails to decode is never encoded.
        std::vector<unsigned char> row(codec.GetRowSize());
        for (int y = 0; y < codec.GetHeight(); ++y)
            if (!codec.Decode(y, row.data()) || !writer.Encode(y, row.data())) return false;
        if (!writer.EndPage()) return false;
    }
    if (!writer.Close()) return false;
    std::ofstream(target, std::ios::binary) << Content(output);
    return true;
}

// The TIFF layer's matrix of files (every depth, compression, layout and
// several pages) copied through the codecs: tiffinfo -D reads each copy
// without a word, and PIL finds the source's pages and pixels in it.
TEST(CodecTIFFTest, CopiedFilesReadByLibtiffAndPILAsTheirSources) {
    if (!TIFF::Testing::HaveTools() || !Testing::HasPython("PIL") || !Testing::HasPython("numpy"))
        GTEST_SKIP() << "libtiff-tools, python3-pil or python3-numpy missing";
    const std::filesystem::path sources = std::filesystem::path(CVRN_TEST_DATA_DIR) / "tiff" / "images";
    const std::filesystem::path copies =
        std::filesystem::temp_directory_path() / ("cvrn-tiff-copies-" + std::to_string(getpid()));
    // The copies go to a directory of this process's own, so that parallel runs do not mix their
    // files.
    std::filesystem::create_directories(copies);
    std::string names;
    int copied = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sources)) {
        if (entry.path().extension() != ".tif") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        // A failed copy is noted without ending the loop. Its name still goes to the script, each
        // name in quotes and with a blank before it.
        EXPECT_TRUE(CopyThroughCodecs(FileBytes(entry.path()), copies / (name + ".tif")));
        names += " '" + name + "'";
        ++copied;
    }
    const std::filesystem::path script =
        std::filesystem::path(CVRN_TEST_DATA_DIR) / "codecs" / "check-tiff-copies.py";
    // Old-style JPEG data of several strips are decoded as one image, which
    // differs from libtiff's decoding of each strip alone next to the strips'
    // boundaries.
    EXPECT_EQ(Testing::Output("/usr/bin/python3 '" + script.string() + "' '" + sources.string() + "' '" +
                              copies.string() + "'" + names),
              "rgb-oldjpeg-strips pixels differ from tiff2rgba's\n");
    // The lower bound notices when the directory holds too few files for the comparison to mean
    // much, while leaving room for new ones.
    EXPECT_GT(copied, 45);
    std::filesystem::remove_all(copies);
}

// The same two pages come as bare IOCA data and in three AFP wrappings, and must read alike. The
// input is converted on opening, which is why the codec answers with the name TIFF.
TEST(CodecTIFFTest, AFPAndIOCAPagesEqualTheirSource) {
    const std::filesystem::path files = Fixtures();
    ASSERT_FALSE(files.empty());
    for (const char* name : {"bilevel.ioca", "bilevel.afp", "bilevel-ext.afp", "bilevel-bare.afp"}) {
        SCOPED_TRACE(name);
        const std::string input = FileBytes(files / name);
        COpenedCodec opened(input);
        ASSERT_TRUE(opened.opened);
        CCodec& codec = *opened.codec;
        EXPECT_STREQ(codec.GetName(), "TIFF");
        EXPECT_EQ(codec.GetPageCount(), 2);
        EXPECT_EQ(codec.GetFileCompression(), eCompressionG4);
        EXPECT_EQ(codec.GetXDPI(), 200);
        EXPECT_EQ(DecodedRows(codec), FileBytes(files / "bilevel.rows"));
        ASSERT_TRUE(codec.SetPage(2));
        // The file's compression belongs to the current page: Group 4 on the first, none on the
        // second.
        EXPECT_EQ(codec.GetFileCompression(), eCompressionNone);
        EXPECT_EQ(DecodedRows(codec), FileBytes(files / "uncompressed.rows"));
        // The Group 4 data are stored as they came.
        EXPECT_NE(Converted(input).find(FileBytes(files / "g4.strip")), std::string::npos);
    }
}

// IOCA data of one uncompressed image content of 8 × 2 pixels, the given
// fields placed before its image data.
std::string Ioca(const std::string& parameters) {
    // The bytes open a segment (70) and an image content (91), then come the parameters, the image
    // data and the end of the content (93). FE 92 is a two-byte code with a two-byte length, here
    // 2, for the rows F0 and 0F. The s suffix keeps the zero bytes, at which a plain C string
    // would end.
    return "\x70\x00\x91\x01\xFF"s + parameters + "\xFE\x92\x00\x02\xF0\x0F\x93\x00"s;
}

// Nine bytes follow: a unit byte, the two resolutions of 0x0064, which is 100, then the width 8
// and the height 2, each high byte first.
const std::string kSize = "\x94\x09\x00\x00\x64\x00\x64\x00\x08\x00\x02"s;
// Compression type 3 and recording order 1 are the pair the converter accepts for this
// uncompressed data.
const std::string kEncoding = "\x95\x02\x03\x01"s;

// A field too short for its values is ignored, which leaves the page without size or encoding and
// makes it a page to skip. Skipping does not fail the conversion, whereas input that ends inside a
// field does.
TEST(CodecTIFFTest, IOCAFieldsCheckedForOrderLengthAndSupport) {
    struct TCase {
        const char* name;
        std::string input;
        int pages;  // -1: the conversion fails; 0: no page to open
    };
    // The second case drops the first two bytes of the page because its own segment start stands
    // before the stray parameters. The three cut cases follow a complete page: FE lacks its second
    // byte, 00 is half a length, and a length of 9 has one byte behind it. The good page does not
    // save them.
    const TCase cases[] = {
        {"whole", Ioca(kSize + kEncoding), 1},
        {"parameters before the image content ignored",
         "\x70\x00"s + kSize + "\x95\x01\x03"s + Ioca(kSize + kEncoding).substr(2), 1},
        {"short size ignored", Ioca("\x94\x05\x00\x00\x64\x00\x64"s + kEncoding), 0},
        {"short encoding ignored", Ioca(kSize + "\x95\x01\x03"s), 0},
        {"compression not supported", Ioca(kSize + "\x95\x02\x08\x01"s), 0},
        {"recording order not supported", Ioca(kSize + "\x95\x02\x03\x04"s), 0},
        {"element size not 1", Ioca(kSize + kEncoding + "\x96\x01\x04"s), 0},
        {"skipped page, then a good one", Ioca(kSize + "\x95\x02\x08\x01"s) + Ioca(kSize + kEncoding), 1},
        {"cut in a long code", Ioca(kSize + kEncoding) + "\xFE"s, -1},
        {"cut in a length", Ioca(kSize + kEncoding) + "\xFE\x92\x00"s, -1},
        {"cut in a field", Ioca(kSize + kEncoding) + "\xFE\x92\x00\x09\x01"s, -1},
        {"no image content", "\x70\x00\x71\x00"s, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tiff = Converted(c.input);
        if (c.pages < 0) {
            EXPECT_EQ(tiff, "<failed>");
            continue;
        }
        COpenedCodec opened(tiff);
        // For 0 pages the test asks that the result cannot be opened, for -1 that the conversion
        // itself fails.
        EXPECT_EQ(opened.opened, c.pages > 0);
        if (!opened.opened) continue;
        EXPECT_EQ(opened.codec->GetPageCount(), c.pages);
        // Stored white-is-zero, read with black at zero.
        EXPECT_EQ(DecodedRows(*opened.codec), "\x0F\xF0"s);
    }
    // A page skipped is reported to the context, with its cause.
    Testing::CCollectingContext context;
    // The result is not needed here, just the single report that the skipped page leaves in the
    // context.
    Converted(Ioca(kSize + "\x95\x02\x08\x01"s), &context);
    ASSERT_EQ(context.m_texts.size(), 1u);
    EXPECT_EQ(context.m_texts[0], "Compression type 8 not supported - Page 1 skipped.");
    // Ten centimetres as unit: 1181 dots make 299.974 dots per inch.
    COpenedCodec metric(Converted(Ioca("\x94\x09\x01\x04\x9D\x04\x9D\x00\x08\x00\x02"s + kEncoding)));
    ASSERT_TRUE(metric.opened);
    // The factor is 2.54 centimetres an inch: 1181 / 10 * 2.54. The tolerance covers
    // floating-point rounding alone.
    EXPECT_NEAR(metric.codec->GetXDPI(), 299.974, 1e-9);
}

TEST(CodecTIFFTest, StructuredFieldsCheckedAndCutInputFails) {
    const std::string ioca = Ioca(kSize + kEncoding);
    // Builds a structured field. The length counts its own two bytes, the six of the introducer
    // and the data, but not the 0x5A before it: the 28 bytes of IOCA data here give 36, stored as
    // 00 24.
    const auto field = [](const std::string& introducer, const std::string& data) {
        const auto length = static_cast<unsigned>(8 + data.size());
        return "\x5A"s + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + introducer +
               data;
    };
    const std::string ipd = field("\xD3\xEE\xFB\x00\x00\x00"s, ioca);
    // Several cases hold a whole, good field as well: a stray byte before it or a lone 0x5A after
    // it still fails the input. In the data cut case the length promises one byte more than there
    // is. The last case is a well-formed field that carries no image.
    const std::pair<const char*, std::string> cases[] = {
        {"unknown first byte", "A" + ipd},
        {"no class code", "\x5A\x00\x10\xEE\xFB\x00"s},
        {"introducer cut", "\x5A\x00\x10\xD3\xEE\xFB"s},
        {"length below the introducer", "\x5A\x00\x07\xD3\xEE\xFB\x00\x00\x00"s},
        {"extension of one byte", "\x5A\x00\x0A\xD3\xEE\xFB\x01\x00\x00\x01\x00"s},
        {"data cut", ipd.substr(0, ipd.size() - 1)},
        {"field cut after its carriage control", ipd + "\x5A"s},
        {"no image data", field("\xD3\xA8\xFB\x00\x00\x00"s, "IMAGE")},
    };
    for (const auto& [name, input] : cases) {
        // A fresh context for each case lets the number of reports be checked exactly. The name is
        // compared as a string_view further down because comparing two char pointers would compare
        // addresses, not text.
        Testing::CCollectingContext context;
        EXPECT_EQ(Converted(input, &context), "<failed>") << name;
        // Each damaged field says what is wrong.
        if (std::string_view(name) != "no image data") EXPECT_EQ(context.m_texts.size(), 1u) << name;
    }
    // The undamaged field, built by the same helper, opens and decodes, so the failures above come
    // from the damage and not from how the fields are put together.
    COpenedCodec opened(ipd);
    ASSERT_TRUE(opened.opened);
    EXPECT_EQ(DecodedRows(*opened.codec), "\x0F\xF0"s);
}

}  // namespace
}  // namespace PDF
