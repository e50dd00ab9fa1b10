// The portable bitmap codec: small files of every form read into packed
// rows, damaged headers refused, short rasters completed with zeros, and
// written pages read back.
#include "image/pdfcodecpbm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec_support.h"
#include "radeze/bsememorystream.h"

namespace PDF {
namespace {

using Testing::Content;
using Testing::COpenedCodec;
using Testing::DecodedRows;

using namespace std::string_literals;

// One file and what it must read as. The rows are packed, each starting on a new byte; the name
// labels failures, since the file itself may hold unprintable bytes.
struct TReadCase {
    const char* name;
    std::string file;
    TPDFColorSpace colorSpace;
    int width, height, bits;
    std::string rows;
};

TEST(CodecPBMTest, FilesReadIntoPackedRows) {
    // Maxima such as 3, 15 or 255 keep their samples as they are; others are scaled with rounding.
    // With maximum 100, 50 * 255 / 100 = 127.5 becomes 0x80; with 1023, 512 becomes 32800, or
    // 0x8020. Bitmaps are inverted, so the pixels 1 0 1 give 010, packed 0x40. For P4 whole bytes
    // are inverted, padding included: 0xA0 gives 0x5F. The s suffix keeps strings with zero bytes
    // whole.
    const TReadCase cases[] = {
        // Comments anywhere, ended by a carriage return or a tab; 1 is black.
        {"P1 comments", "P1\n#c\r3 #x\t2\n1 0 1\n0 1 0\n", eColorGray, 3, 2, 1, "\x40\xA0"s},
        // Bitmap pixels need no whitespace between them.
        {"P1 pixels run together", "P1\n3 2\n101\n0#c\n10\n"s, eColorGray, 3, 2, 1, "\x40\xA0"s},
        {"P4 inverted with padding", "P4\n3 2\n\xA0\x40"s, eColorGray, 3, 2, 1, "\x5F\xBF"s},
        {"P2 4 bits", "P2 3 1 15 0 15 7", eColorGray, 3, 1, 4, "\x0F\x70"s},
        {"P2 samples beyond the maximum", "P2 2 1 3 3 9", eColorGray, 2, 1, 2, "\xF0"s},
        {"P2 maximum 100 scaled", "P2 3 1 100 0 100 50", eColorGray, 3, 1, 8, "\x00\xFF\x80"s},
        {"P3", "P3 2 1 255 1 2 3 4 5 6", eColorRGB, 2, 1, 8, "\x01\x02\x03\x04\x05\x06"s},
        {"P5 2 bits", "P5 4 1 3 \x03\x00\x01\x02"s, eColorGray, 4, 1, 2, "\xC6"s},
        {"P5 maximum 200 scaled", "P5 2 1 200 \xC8\x64"s, eColorGray, 2, 1, 8, "\xFF\x80"s},
        {"P5 16 bits", "P5 2 1 65535\n\x12\x34\xAB\xCD"s, eColorGray, 2, 1, 16, "\x12\x34\xAB\xCD"s},
        {"P5 maximum 1023 scaled", "P5 3 1 1023\n\x03\xFF\x00\x00\x02\x00"s, eColorGray, 3, 1, 16,
         "\xFF\xFF\x00\x00\x80\x20"s},
        {"P6", "P6 1 2 255\n\x01\x02\x03\x04\x05\x06"s, eColorRGB, 1, 2, 8, "\x01\x02\x03\x04\x05\x06"s},
        // Of a long token the first 19 characters count.
        {"long token", "P5 0000000000000000002999 1 255 \x07\x08"s, eColorGray, 2, 1, 8, "\x07\x08"s},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        COpenedCodec opened(c.file);
        ASSERT_TRUE(opened.opened);
        CCodec& codec = *opened.codec;
        EXPECT_STREQ(codec.GetName(), "PBM");
        EXPECT_EQ(codec.GetPageCount(), 1);
        EXPECT_EQ(codec.GetColorSpace(), c.colorSpace);
        EXPECT_EQ(codec.GetWidth(), c.width);
        EXPECT_EQ(codec.GetHeight(), c.height);
        EXPECT_EQ(codec.GetBitsPerComponent(), c.bits);
        EXPECT_EQ(codec.GetXDPI(), CCodec::kDefaultResolution);
        EXPECT_FALSE(codec.HasDecodeError());
        EXPECT_EQ(DecodedRows(codec), c.rows);
        // The same page through the second route, as one stream instead of row by row; both must
        // agree.
        EXPECT_EQ(Content(codec.GetSamples()), c.rows);
    }
}

TEST(CodecPBMTest, DamagedFilesRefused) {
    for (const std::string& file :
         {"P7 1 1 255 \x01"s, "P0 1 1 255 \x01"s, "P 1 1 255 \x01"s, "P12 1 1 255 \x01"s}) {
        // The magic number must be P and one digit from 1 to 6, with no further digit after it, so
        // P12 is not taken for P1.
        const auto input = Testing::Buffered(file);
        EXPECT_FALSE(CCodecPBM(nullptr).CanOpen(input.Get())) << file;
    }
    // These have a valid magic number and fail later: in a missing, zero, negative, non-numeric or
    // too large size, in a maximum outside 1 to 65535, or in text samples that run out or are
    // negative. Missing text samples refuse the file, whereas a binary raster cut short is
    // completed with zeros.
    const std::string cases[] = {
        "P5 2"s,
        "P2 0 50\n7 8 9\n"s,
        "P5 1 0 255\n"s,
        "P5 2 x 255 \x01"s,
        "P5 -2 1 255 \x01\x01"s,
        "P5 99999999999 1 255 \x01"s,
        "P5 1 1 0 \x01"s,
        "P5 1 1 65536 \x01"s,
        "P2 3 1 255 1 2"s,
        "P1 2 1 1"s,
        "P2 2 1 255 1 -2"s,
    };
    for (const std::string& file : cases) {
        SCOPED_TRACE(file);
        COpenedCodec opened(file);
        // A codec must have been chosen, so the refusal comes from opening and not from the magic
        // number.
        ASSERT_TRUE(opened.codec);
        EXPECT_FALSE(opened.opened);
        EXPECT_EQ(opened.codec->GetCurrentPage(), 0);
    }
}

TEST(CodecPBMTest, PageBeyondPixelBudgetRefusedBeforeReading) {
    Testing::CRecordingHandler handler;
    // Both sides are the largest 32-bit int, so each number is valid alone and only their product
    // is too much: at 6 bytes a pixel the page would exceed even an unsigned 64-bit size.
    COpenedCodec opened("P6 2147483647 2147483647 65535\n\x01"s, &handler);
    EXPECT_FALSE(opened.opened);
    // The refusal is reported once.
    EXPECT_EQ(handler.m_codes.size(), 1u);
}

TEST(CodecPBMTest, ShortRasterCompletedWithZerosAndReported) {
    // Zeros are filled into the finished rows, not into the file data. In the P4 case the one byte
    // present is inverted to 0xFF, while the missing ones stay 0x00. In the 16-bit case the third
    // byte is half a sample, so it is dropped and its sample becomes zero.
    const std::pair<std::string, std::string> cases[] = {
        {"P5 3 3 255\n\x01\x02\x03\x04"s, "\x01\x02\x03\x04\x00\x00\x00\x00\x00"s},
        {"P4 9 2\n\x00"s, "\xFF\x00\x00\x00"s},
        {"P5 2 2 1023\n\x03\xFF\x00"s, "\xFF\xFF\x00\x00\x00\x00\x00\x00"s},
    };
    for (const auto& [file, rows] : cases) {
        SCOPED_TRACE(file);
        Testing::CRecordingHandler handler;
        COpenedCodec opened(file, &handler);
        ASSERT_TRUE(opened.opened);
        // The file still opens; only this flag and the handler tell that something was missing.
        EXPECT_TRUE(opened.codec->HasDecodeError());
        EXPECT_EQ(DecodedRows(*opened.codec), rows);
        // One report for the page, however many rows are incomplete.
        EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{0x00418219});
    }
}

// Attributes and packed rows to write, with the exact file expected from them, or the marker for a
// refusal.
struct TWriteCase {
    TPDFColorSpace colorSpace;
    int components, bits, width;
    std::string rows, file;
};

// Writes one page of height rows; "<refused>" when the codec refuses it.
std::string Written(const TWriteCase& c, int height = 2) {
    // BeginPage, Encode and EndPage share one marker, so a test learns that the page was refused
    // but not at which step.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> out = new ZAZ::CMemoryStream();
    CCodecPBM codec(nullptr);
    if (!codec.Create(out.Get())) return "<not created>";
    codec.SetColorSpace(c.colorSpace);
    codec.SetComponentsPerPixel(c.components);
    codec.SetBitsPerComponent(c.bits);
    codec.SetWidth(c.width);
    codec.SetHeight(height);
    if (!codec.BeginPage()) return "<refused>";
    // Derived from the data rather than from width and depth, so the rows must hold exactly height
    // rows of equal length.
    const std::size_t rowSize = c.rows.size() / static_cast<std::size_t>(height);
    for (int y = 0; y < height; ++y)
        if (!codec.Encode(y, reinterpret_cast<const unsigned char*>(c.rows.data() + y * rowSize)))
            return "<refused>";
    if (!codec.EndPage()) return "<refused>";
    // One page a file.
    if (codec.BeginPage()) return "<second page>";
    if (!codec.Close()) return "<not closed>";
    return Content(out.Get());
}

TEST(CodecPBMTest, PagesWrittenAndReadBack) {
    const std::string comment = "# https://www.calvorin.com\n";
    // The comment line follows the magic number, and P4 has no line for the maximum. Bitmap rows
    // are inverted with their padding, 0x40 to 0xBF, which is why reading back gives the same
    // bytes, padding included. CMYK and indexed pages have no form in this format.
    const TWriteCase cases[] = {
        {eColorGray, 1, 1, 3, "\x40\xA0"s, "P4\n" + comment + "3 2\n\xBF\x5F"s},
        {eColorGray, 1, 8, 2, "\x00\x10\x80\xFF"s, "P5\n" + comment + "2 2\n255\n\x00\x10\x80\xFF"s},
        {eColorRGB, 3, 8, 1, "\x01\x02\x03\x04\x05\x06"s,
         "P6\n" + comment + "1 2\n255\n\x01\x02\x03\x04\x05\x06"s},
        {eColorGray, 1, 16, 1, "\x01\x02\x03\x04"s, "P5\n" + comment + "1 2\n65535\n\x01\x02\x03\x04"s},
        {eColorRGB, 3, 16, 1, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C"s,
         "P6\n" + comment + "1 2\n65535\n\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C"s},
        {eColorCMYK, 4, 8, 1, "\x01\x02\x03\x04\x05\x06\x07\x08"s, "<refused>"},
        {eColorIndexed, 1, 8, 1, "\x01\x02"s, "<refused>"},
    };
    for (const TWriteCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = Written(c);
        EXPECT_EQ(file, c.file);
        // A refusal marker starts with '<', so there is no file to read back.
        if (file[0] != 'P') continue;
        COpenedCodec opened(file);
        ASSERT_TRUE(opened.opened);
        EXPECT_EQ(opened.codec->GetColorSpace(), c.colorSpace);
        EXPECT_EQ(opened.codec->GetBitsPerComponent(), c.bits);
        EXPECT_EQ(DecodedRows(*opened.codec), c.rows);
    }
}

// Rows of 1-bit samples with the bits past the width cleared: what they
// hold is no pixel.
std::string WithoutPadding(std::string rows, int width) {
    const std::size_t rowSize = static_cast<std::size_t>(width + 7) / 8;
    // The low byte keeps the top width % 8 bits: for width 3, 0xFF00 >> 3 is 0x1FE0, so the mask
    // is 0xE0. A width divisible by 8 shifts by 8 for a mask of 0xFF; a shift of 0 would clear the
    // whole last byte.
    const auto last = static_cast<unsigned char>(0xFF00 >> (width % 8 == 0 ? 8 : width % 8));
    // end stands one past a row, so end - 1 is its last byte, the only one that can hold padding.
    for (std::size_t end = rowSize; end <= rows.size(); end += rowSize)
        rows[end - 1] = static_cast<char>(rows[end - 1] & last);
    return rows;
}

// The page of a file written by the codec as PIL reads it back: packed rows
// with 1 white for bitmaps, else the samples.
std::string ReadByPIL(const std::string& file) {
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("cvrn-pnm-" + std::to_string(getpid()) + ".pnm")).string();
    // The stream is a temporary, so the file is complete and closed before Python reads it.
    std::ofstream(path, std::ios::binary) << file;
    const std::string pixels = Testing::Output(
        "/usr/bin/python3 -c 'import sys; from PIL import Image; "
        "sys.stdout.buffer.write(Image.open(sys.argv[1]).tobytes())' '" +
        path + "'");
    std::filesystem::remove(path);
    return pixels;
}

// The samples of a 16-bit file written by the codec as netpbm reads them,
// most significant byte first.
std::string ReadByNetpbm(const std::string& file) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("cvrn-pnm16-" + std::to_string(getpid()) + ".pnm"))
            .string();
    std::ofstream(path, std::ios::binary) << file;
    // The plain form lists samples as decimal text, which saves this test from unpacking netpbm's
    // binary output itself.
    std::istringstream plain(Testing::Output("pnmtoplainpnm '" + path + "'"));
    std::filesystem::remove(path);
    std::string magic, samples;
    long width = 0, height = 0, maximum = 0, value = 0;
    // Four tokens of header come before the samples. Each sample is then split into two bytes:
    // 0x1234 gives 0x12 and 0x34.
    plain >> magic >> width >> height >> maximum;
    while (plain >> value) samples += {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
    // Another maximum would mean other sample values, so it is returned as text that cannot match
    // and shows up in the failure.
    return maximum == 65535 ? samples : "maximum " + std::to_string(maximum);
}

// Files of pamtopnm, pnmtoplainpnm and pamdepth read into the samples they
// were made of; pages written again read the same by PIL, or by netpbm for
// 16 bits (which PIL narrows).
TEST(CodecPBMTest, FilesOfNetpbmReadAndWrittenBack) {
    const std::filesystem::path files = Testing::MadeFiles("make-pnm.py");
    if (files.empty()) GTEST_SKIP() << "netpbm missing";
    std::ifstream manifest(files / "manifest.txt");
    int checked = 0;
    // Each line names a sample file and its bit depth. The counter advances once a line has been
    // worked through.
    for (std::string line; std::getline(manifest, line); ++checked) {
        std::istringstream fields(line);
        std::string name;
        int bits = 0;
        fields >> name >> bits;
        SCOPED_TRACE(name);
        COpenedCodec opened(Testing::FileBytes(files / (name + ".pnm")));
        ASSERT_TRUE(opened.opened);
        CCodec& codec = *opened.codec;
        EXPECT_EQ(codec.GetBitsPerComponent(), bits);
        const std::string samples = Testing::FileBytes(files / (name + ".samples"));
        const std::string rows = DecodedRows(codec);
        // Bitmap padding may come out of the codec as ones, so it is cleared before the
        // comparison; other depths are compared as they are.
        EXPECT_EQ(bits == 1 ? WithoutPadding(rows, codec.GetWidth()) : rows, samples);
        // The page is written from the rows just decoded, not from the reference samples, so the
        // second comparison covers reading and writing together. Written does not use the expected
        // file, hence the empty string.
        const TWriteCase again{
            codec.GetColorSpace(), codec.GetComponentsPerPixel(), bits, codec.GetWidth(), rows, ""};
        const std::string file = Written(again, codec.GetHeight());
        EXPECT_EQ(bits == 16 ? ReadByNetpbm(file) : ReadByPIL(file), samples);
    }
    // Without this count an empty or unreadable manifest would pass, as the loop would check
    // nothing.
    EXPECT_EQ(checked, 11);
}

TEST(CodecPBMTest, ChosenByNameAndAfterOtherFormats) {
    for (const char* name : {"a.PBM", "b.pgm", "c.pnm", "d.ppm"}) {
        // Chosen by the ending alone, in upper or lower case, with no content to look at.
        const auto codec = CCodec::CreateCodec(nullptr, name);
        ASSERT_TRUE(codec) << name;
        EXPECT_STREQ(codec->GetName(), "PBM");
    }
    // Here the content decides: a bare GIF header of 13 bytes is enough to be recognised, and it
    // must not end up with the PBM codec.
    const auto gif = Testing::Buffered("GIF89a\x01\x00\x01\x00\x00\x00\x00"s);
    const auto codec = CCodec::CreateCodec(nullptr, gif.Get());
    ASSERT_TRUE(codec);
    EXPECT_STREQ(codec->GetName(), "GIF");
}

}  // namespace
}  // namespace PDF
