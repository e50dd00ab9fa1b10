/*
 * Builds small TIFF files in memory and checks, byte for byte, the samples that the page streams
 * and filters deliver. The usual path is a tag list from OneStrip, changed by SetTag or push_back,
 * joined to its data by MakeTiff, opened by OpenPage, and drained from GetSamples by ReadToEnd.
 * Tests of a single filter feed it a memory stream directly and use the opened page only for
 * geometry, byte order or colour map. Other tests take their reference from tiffcp or from files
 * in the test data folder. Offsets in tags count from the start of the file, so they add
 * kDataStart to a position in the data, and tags must be complete before MakeTiff runs.
 */
#include "cvrntiff/tifstream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "radeze/bsefilterlzw.h"
#include "radeze/bsememorystream.h"
#include "tiff_fuzz.h"
#include "tiffimage.h"

namespace TIFF {
namespace {

using namespace Testing;

// Drains the page's sample stream in reads of chunk bytes. The chunk must hold at least one row,
// since a strip stream answers a shorter read with 0 bytes. A refused image yields the text
// "(null)", so a comparison fails with a readable message instead of calling through a null
// stream.
std::string Samples(const CImage& image, unsigned long chunk = 1 << 16) {
    const ZAZ::CObjectPtr<ZAZ::IByteStream> samples = Adopt(image.GetSamples());
    return samples ? ReadToEnd(samples, chunk) : "(null)";
}

// Steps of 7 modulo 256 run through all 256 byte values before repeating, because 7 is odd. The
// bytes begin 3, 10, 17, so a row or strip delivered from the wrong place differs from what is
// expected.
std::string Ramp(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

// Strips of 4, 4 and 2 rows of a 10 x 10 grey image.
std::vector<STag> ThreeStrips(std::string& data, std::uint32_t lastCount) {
    data = Ramp(100);
    // The three strip offsets, little-endian 8, 48 and 88: the data begins at 8 in the file, and
    // the first two strips take 4 rows of 10 bytes each. This array lies right after the 100
    // sample bytes, where tag 273 points.
    data += std::string("\x08\0\0\0\x30\0\0\0\x58\0\0\0", 12);
    // The byte counts 40, 40 and lastCount follow the 12 bytes of offsets, hence 112 in tag 279. A
    // lastCount below 20 makes the last strip short without moving anything else.
    data += std::string("\x28\0\0\0\x28\0\0\0", 8) + std::string{static_cast<char>(lastCount), 0, 0, 0};
    std::vector<STag> tags = OneStrip(10, 10, 8, 1, 1, 100);
    SetTag(tags, {273, kTypeLong, 3, kDataStart + 100});
    SetTag(tags, {279, kTypeLong, 3, kDataStart + 112});
    // Four rows per strip, which splits the 10 rows into 4, 4 and 2.
    tags.push_back({278, kTypeShort, 1, 4});
    return tags;
}

TEST(TiffStripedStream, DeliversWholeRowsOfEveryStrip) {
    std::string data;
    const std::vector<STag> tags = ThreeStrips(data, 20);
    const SOpened opened = OpenPage(MakeTiff(tags, data));
    const ZAZ::CObjectPtr<ZAZ::IByteStream> samples = Adopt(opened.page->GetSamples());
    ASSERT_TRUE(samples);
    unsigned char buffer[25];
    // A row is 10 bytes. A buffer of 9 holds no whole row, so the read returns 0 and leaves the
    // position alone; one of 25 gets two rows and leaves its last 5 bytes unused.
    EXPECT_EQ(samples->Read(buffer, 9), 0u);
    EXPECT_EQ(samples->Tell(), 0);
    EXPECT_EQ(samples->Read(buffer, 25), 20u);
    // The stream runs forward only: a seek to the current position succeeds, while going back or
    // skipping fails and must not disturb the 80 bytes still to come. Reset is the way back to the
    // first row.
    EXPECT_TRUE(samples->Seek(20));
    EXPECT_FALSE(samples->Seek(0));
    EXPECT_FALSE(samples->Skip(1));
    EXPECT_EQ(ReadToEnd(samples, 1000), Ramp(100).substr(20));
    ASSERT_TRUE(samples->Reset());
    // Reads of 35 bytes take at most three rows, so they fall out of step with the strips of 4
    // rows.
    EXPECT_EQ(ReadToEnd(samples, 35), Ramp(100));
}

TEST(TiffStripedStream, ShortStripCompletedWithZerosAndReported) {
    std::string data;
    // The last strip holds 15 bytes of its 20: one and a half rows.
    const std::vector<STag> tags = ThreeStrips(data, 15);
    CErrorCodes errors;
    const SOpened opened = OpenPage(MakeTiff(tags, data), &errors);
    // Bytes 80 to 94 come from the short strip. The missing half of row 9 is filled with 5 zeros,
    // so the stream still delivers all 100 bytes, and the shortage is reported once.
    std::string expected = Ramp(100).substr(0, 95) + std::string(5, '\0');
    EXPECT_EQ(Samples(*opened.page), expected);
    EXPECT_EQ(errors.m_codes, std::vector<TPDFErrorCode>{kDamagedSamples});
}

TEST(TiffStripedStream, LzwWithDifferencingRoundTrips) {
    // 8-bit RGB and 16-bit grey of a little-endian file, differenced and
    // LZW-coded by the library's own encoders.
    for (const unsigned bits : {8u, 16u}) {
        const unsigned samples = bits == 8 ? 3 : 1;
        const std::string rows = Ramp(5 * 4 * 3);
        // Both shapes have rows of 12 bytes, 4 pixels of 3 bytes or 6 samples of 2 bytes, so the
        // same 60 bytes make five rows in either case. The byte count stays 0 until the coded size
        // is known.
        std::vector<STag> tags = OneStrip(bits == 8 ? 4 : 6, 5, bits, samples, bits == 8 ? 2 : 1, 0);
        tags.push_back({317, kTypeShort, 1, 2});
        SetTag(tags, {259, kTypeShort, 1, 5});
        // The image only gives the encoder its row geometry.
        const SOpened geometry = OpenPage(MakeTiff(tags, std::string(60, '\0')));
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> coded(new ZAZ::CMemoryStream());
        {
            // The predictor writes its differences into the LZW encoder, which writes codes into
            // coded. The inner scope lets go of both filters, the predictor first, before coded is
            // read.
            const ZAZ::CObjectPtr<ZAZ::CLZWEncodeFilter> lzw(new ZAZ::CLZWEncodeFilter(coded, nullptr));
            const ZAZ::CObjectPtr<CPredictorEncodeFilter> predictor(
                new CPredictorEncodeFilter(geometry.page, lzw));
            // The write offers 66 bytes, but 60 are taken: the encoder accepts whole rows and
            // stops at the fifth, the last of the image. The 6 bytes beyond the end of rows are
            // therefore not to be consumed.
            EXPECT_EQ(predictor->Write(reinterpret_cast<const unsigned char*>(rows.data()), 66), 60u);
        }
        const std::string encoded = Contents(coded);
        // The real strip length replaces the 0, and the same tags then describe the coded file.
        SetTag(tags, {279, kTypeLong, 1, static_cast<std::uint32_t>(encoded.size())});
        const SOpened opened = OpenPage(MakeTiff(tags, encoded));
        EXPECT_EQ(Samples(*opened.page), rows) << bits;
    }
}

// Samples of noise, which leaves LZW strings of a byte or two, or of a
// smooth ramp that repeats every few rows, whose strings grow to hundreds
// of bytes and cross the ends of rows and strips.
std::string TestPicture(std::size_t size, bool smooth) {
    std::string bytes(size, '\0');
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        // A linear congruential generator with a fixed seed, so each run tests the same picture.
        // Its low bits repeat after short periods, which is why the noise is taken from the top
        // byte.
        noise = noise * 1103515245u + 12345u;
        // The smooth picture holds runs of nine equal bytes rising from 0 to 110, and starts again
        // after 997 bytes.
        bytes[i] = static_cast<char>(smooth ? (i % 997) / 9 : noise >> 24);
    }
    return bytes;
}

// libtiff codes a picture with LZW, with and without horizontal
// differencing, in strips of 7 rows at odd widths; the library's decode of
// its file must equal libtiff's own (tiffcp -c none) and the picture.
TEST(TiffLzw, DecodesAsLibtiffDoes) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools missing";
    struct SCase {
        std::uint32_t width;
        unsigned bits;
        unsigned samples;
        bool smooth;
    };
    const SCase cases[] = {
        {333, 8, 3, false}, {333, 8, 3, true},   {101, 8, 1, false},
        {1001, 8, 1, true}, {257, 16, 1, false}, {257, 16, 3, true},
    };
    // 61 rows in strips of 7 make eight full strips and a last one of 5 rows, so a shorter final
    // strip is decoded too.
    constexpr std::uint32_t kHeight = 61;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    // The process id keeps test runs going on at the same time from overwriting each other's
    // files.
    const std::string stem = (folder / ("cvrntiff-lzw-" + std::to_string(getpid()))).string();
    for (const SCase& c : cases) {
        for (const char* scheme : {"lzw", "lzw:2"}) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.samples << " at " << c.bits << " bits, "
                                            << (c.smooth ? "smooth, " : "noise, ") << scheme);
            const std::string picture =
                TestPicture(std::size_t{c.width} * kHeight * c.samples * (c.bits / 8), c.smooth);
            std::vector<STag> tags =
                OneStrip(c.width, kHeight, c.bits, c.samples, c.samples == 3 ? 2 : 1, picture.size());
            // The stream is a temporary, destroyed at the end of this statement, so the file is
            // flushed and closed before tiffcp opens it.
            std::ofstream(stem + ".tif", std::ios::binary) << MakeTiff(tags, picture);
            RunTool("/usr/bin/tiffcp -c " + std::string(scheme) + " -r 7 '" + stem + ".tif' '" + stem +
                    "-lzw.tif' 2>&1");
            RunTool("/usr/bin/tiffcp -c none '" + stem + "-lzw.tif' '" + stem + "-none.tif' 2>&1");
            const auto read = [](const std::string& path) {
                std::ifstream file(path, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(file), {});
            };
            CErrorCodes errors;
            const SOpened coded = OpenPage(read(stem + "-lzw.tif"), &errors);
            const SOpened libtiffs = OpenPage(read(stem + "-none.tif"));
            ASSERT_TRUE(coded.page && libtiffs.page);
            // Confirms that tiffcp really wrote LZW; with another scheme the comparisons below
            // could pass without the LZW decoder having run.
            ASSERT_EQ(coded.page->GetCompression(), 5);
            // 4093 is not a multiple of any row size in the table, so reads end with unused room
            // in the buffer. For rows of 999 bytes a read can hold four, or 3996 bytes.
            const std::string decoded = Samples(*coded.page, 4093);
            // Comparing inside EXPECT_TRUE keeps a failure from printing whole pictures.
            EXPECT_TRUE(decoded == Samples(*libtiffs.page));
            EXPECT_TRUE(decoded == picture);
            EXPECT_TRUE(errors.m_codes.empty());
        }
    }
    for (const char* suffix : {".tif", "-lzw.tif", "-none.tif"}) std::filesystem::remove(stem + suffix);
}

// The difference is taken between 16-bit values, not between bytes. In the little-endian case FF
// 00 then 01 01 gives 02 00, where subtracting byte by byte would give 02 01.
TEST(TiffPredictor, DifferencesSixteenBitSamplesInTheFilesByteOrder) {
    // The samples 255 and 257, and their differenced form 255, +2.
    const struct {
        bool bigEndian;
        std::string samples;
        std::string differenced;
    } cases[] = {
        {false, std::string("\xFF\x00\x01\x01", 4), std::string("\xFF\x00\x02\x00", 4)},
        {true, std::string("\x00\xFF\x01\x01", 4), std::string("\x00\xFF\x00\x02", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bigEndian ? "big-endian" : "little-endian");
        std::vector<STag> tags = OneStrip(2, 1, 16, 1, 1, 4);
        tags.push_back({317, kTypeShort, 1, 2});
        SetTag(tags, {259, kTypeShort, 1, 5});
        // A big-endian SHORT value sits in the first two bytes of its field.
        if (c.bigEndian)
            for (STag& tag : tags)
                if (tag.type == kTypeShort) tag.value <<= 16;
        const SOpened opened = OpenPage(MakeTiff(tags, std::string(4, '\0'), c.bigEndian));
        ASSERT_EQ(opened.page->GetBitsPerSample(), 16);
        // The filters work on the streams passed to them; the page's own four zero bytes are not
        // read. Decoding and encoding the same pair proves that each undoes the other.
        const ZAZ::CObjectPtr<CPredictorDecodeFilter> decoder(
            new CPredictorDecodeFilter(opened.page, Memory(c.differenced)));
        EXPECT_EQ(ReadToEnd(decoder), c.samples);
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> encoded(new ZAZ::CMemoryStream());
        const ZAZ::CObjectPtr<CPredictorEncodeFilter> encoder(
            new CPredictorEncodeFilter(opened.page, encoded));
        EXPECT_EQ(encoder->Write(reinterpret_cast<const unsigned char*>(c.samples.data()), 4), 4u);
        EXPECT_EQ(Contents(encoded), c.differenced);
    }
}

TEST(TiffTiledStream, BandsCutToTheImage) {
    // 100 x 50 grey in 64 x 32 tiles; tile t holds the byte t everywhere.
    std::string data;
    for (int tile = 0; tile < 4; ++tile) data += std::string(64 * 32, static_cast<char>('A' + tile));
    std::string arrays;
    // The tiles take 4 x 2048 = 8192 bytes, followed by 16 bytes of offsets and 16 of counts. The
    // last count is 100, though its tile has 2048 bytes in the file, so the stream must go by the
    // count.
    for (int tile = 0; tile < 4; ++tile) arrays += CTiffBytes().U32(kDataStart + tile * 2048).Bytes();
    for (int tile = 0; tile < 4; ++tile) arrays += CTiffBytes().U32(tile == 3 ? 100 : 2048).Bytes();
    std::vector<STag> tags = OneStrip(100, 50, 8, 1, 1, 0);
    // OneStrip describes strips; their offset and count tags are dropped so that the tile tags
    // alone locate the data.
    tags.erase(
        std::remove_if(tags.begin(), tags.end(), [](const STag& t) { return t.tag == 273 || t.tag == 279; }),
        tags.end());
    tags.push_back({322, kTypeShort, 1, 64});
    tags.push_back({323, kTypeShort, 1, 32});
    tags.push_back({324, kTypeLong, 4, kDataStart + 8192});
    tags.push_back({325, kTypeLong, 4, kDataStart + 8192 + 16});
    CErrorCodes errors;
    const SOpened opened = OpenPage(MakeTiff(tags, data + arrays), &errors);
    const std::string rows = Samples(*opened.page, 250);
    ASSERT_EQ(rows.size(), 5000u);
    // Two tiles lie side by side and cover 128 columns. The left one gives 64 bytes of each row
    // and the right one only 36, the rest lying outside the image. Likewise 18 of the 32 rows of
    // the lower band are used.
    EXPECT_EQ(rows.substr(0, 100), std::string(64, 'A') + std::string(36, 'B'));
    // The last tile holds 100 bytes: its row 0 and part of row 1, zeros after.
    EXPECT_EQ(rows.substr(3200, 100), std::string(64, 'C') + std::string(36, 'D'));
    // Row 33 is still complete: of the 100 bytes, 64 fill the tile's row 0 and the other 36 are
    // just the visible part of its row 1. Zeros begin to show in row 34.
    EXPECT_EQ(rows.substr(3300, 100), std::string(64, 'C') + std::string(36, 'D'));
    EXPECT_EQ(rows.substr(3400, 100), std::string(64, 'C') + std::string(36, '\0'));
    EXPECT_EQ(errors.m_codes.size(), 1u);
}

TEST(TiffPlanarStream, InterleavesPlanesOfAnyDepthAndCount) {
    struct SCase {
        unsigned planes;
        unsigned bits;
        std::string planeRow;  // the same row in every plane
        std::string expected;
    };
    // Each case is one row of three pixels. With 9 planes of one bit, the first pixel gives nine 1
    // bits and the others eighteen 0 bits; these 27 bits are padded to 4 bytes, FF 80 00 00.
    const SCase cases[] = {
        {3, 8, "\x01\x02\x03", "\x01\x01\x01\x02\x02\x02\x03\x03\x03"},
        {3, 1, "\xA0", std::string("\xE3\x80", 2)},  // pixels 1 0 1 → 111 000 111
        {9, 1, "\x80", std::string("\xFF\x80\x00\x00", 4)},
    };
    for (const SCase& planar : cases) {
        std::string data;
        std::string offsets;
        std::string counts;
        // The planes come first, then their offsets, then their counts. With three or more planes
        // neither array fits in the 4 bytes of a tag's value, so the tags hold positions.
        const auto arrays = kDataStart + planar.planes * planar.planeRow.size();
        for (unsigned plane = 0; plane < planar.planes; ++plane) {
            offsets += CTiffBytes().U32(static_cast<std::uint32_t>(kDataStart + data.size())).Bytes();
            counts += CTiffBytes().U32(static_cast<std::uint32_t>(planar.planeRow.size())).Bytes();
            data += planar.planeRow;
        }
        std::vector<STag> tags = OneStrip(3, 1, planar.bits, planar.planes, 5, 0);
        SetTag(tags, {273, kTypeLong, planar.planes, static_cast<std::uint32_t>(arrays)});
        SetTag(tags, {279, kTypeLong, planar.planes, static_cast<std::uint32_t>(arrays + offsets.size())});
        tags.push_back({284, kTypeShort, 1, 2});
        const SOpened opened = OpenPage(MakeTiff(tags, data + offsets + counts));
        EXPECT_EQ(Samples(*opened.page), planar.expected) << planar.planes << " x " << planar.bits;
    }
}

TEST(TiffYCbCr, BlocksToRgbClippedAtTheWidth) {
    // Width 3 at 2 x 2: two blocks, the second with one pixel inside.
    std::string data;
    // Without tag 530 the subsampling is the TIFF default of 2 x 2, so each block is four Y bytes,
    // one Cb and one Cr. The two blocks cover 4 x 2 pixels, and the fourth column is dropped.
    data += std::string("\x80\x80\x80\x80\x80\x80", 6);  // grey 128
    data += std::string("\x00\x00\x00\x00\x80\xFF", 6);  // Y 0, Cr 255
    std::vector<STag> tags = OneStrip(3, 2, 8, 3, 6, data.size());
    const SOpened opened = OpenPage(MakeTiff(tags, data));
    // In the second block red is 1.402 x (255 - 128) = 178, or B2; green falls below zero and is
    // clamped to 0, and blue is 0.
    const std::string row = std::string("\x80\x80\x80\x80\x80\x80\xB2\x00\x00", 9);
    EXPECT_EQ(Samples(*opened.page, 9), row + row);
    // Y 100, Cb 50, Cr 200 and Y 255, Cb 255, Cr 255 without subsampling.
    std::vector<STag> flat = OneStrip(2, 1, 8, 3, 6, 6);
    // Two SHORT values of 1 packed into the tag's 4 bytes, so each pixel has its own Cb and Cr.
    flat.push_back({530, kTypeShort, 2, 0x00010001});
    const SOpened plain = OpenPage(MakeTiff(flat, "\x64\x32\xC8\xFF\xFF\xFF"));
    // Fractions are cut off, not rounded: red is 100 + 1.402 x 72 = 200.9 and becomes 200, or C8.
    // Blue, 100 - 1.772 x 78, is negative and becomes 0.
    EXPECT_EQ(Samples(*plain.page), std::string("\xC8\x4B\x00\xFF\x78\xFF", 6));
}

TEST(TiffYCbCr, CoefficientsOnlyWithThreeUsableValues) {
    // Luma weights 1/2, 1/4, 1/4 turn Y 100, Cb 50, Cr 200 into 172 73 0;
    // two values, or a green weight that is zero or no number, leave the
    // defaults, which give 200 75 0.
    const auto rational = [](std::uint32_t numerator, std::uint32_t denominator) {
        return CTiffBytes().U32(numerator).U32(denominator).Bytes();
    };
    // With these weights red is 100 + 72 = 172 and blue is 100 - 1.5 x 78 = -17. Green is (100 -
    // 172 / 2 + 17 / 4) x 4 = 73, which needs blue before it is clamped; a blue of 0 would give
    // 56.
    const std::string half = rational(1, 2), quarter = rational(1, 4);
    struct SCase {
        std::uint32_t count;
        std::string green;
        bool weighted;
    };
    const SCase cases[] = {{3, quarter, true},
                           {2, quarter, false},
                           {3, rational(0, 1), false},
                           {3, rational(0, 0), false},
                           {3, rational(1, 0), false}};
    for (const SCase& c : cases) {
        std::vector<STag> tags = OneStrip(1, 1, 8, 3, 6, 3);
        // The three sample bytes and one byte of padding come first, so the rationals start 4
        // bytes into the data.
        tags.push_back({529, kTypeRational, c.count, kDataStart + 4});
        tags.push_back({530, kTypeShort, 2, 0x00010001});
        const SOpened opened =
            OpenPage(MakeTiff(tags, std::string("\x64\x32\xC8\0", 4) + half + c.green + quarter));
        const std::string expected =
            c.weighted ? std::string("\xAC\x49\x00", 3) : std::string("\xC8\x4B\x00", 3);
        EXPECT_EQ(Samples(*opened.page), expected) << "case " << &c - cases;
    }
}

TEST(TiffIndexFilter, ExpandsBoundedIndices) {
    std::vector<STag> tags = OneStrip(2, 1, 8, 1, 3, 2);
    std::string data("\x05\x06", 2);
    // A TIFF colour map holds 256 reds, then 256 greens, then 256 blues, each a 16-bit value. The
    // parts of index 5 are therefore entries 5, 261 and 517.
    std::string map(3 * 256 * 2, '\0');
    const auto put = [&](int entry, unsigned value) {
        map[2 * entry] = static_cast<char>(value & 0xFF);
        map[2 * entry + 1] = static_cast<char>(value >> 8);
    };
    put(5, 0x1234);
    put(256 + 5, 0xABCD);
    put(512 + 5, 0xFF00);
    tags.push_back({320, kTypeShort, 768, kDataStart + 2});
    const SOpened opened = OpenPage(MakeTiff(tags, data + map));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> indices(new ZAZ::CMemoryStream("\x05\x06", 2));
    const ZAZ::CObjectPtr<CIndexDecodeFilter> filter(new CIndexDecodeFilter(indices, opened.page));
    unsigned char pixels[7];
    // The two indices expand to 6 bytes, and the seventh is left unused. The high byte of each map
    // value is kept, so 1234, ABCD and FF00 become 12, AB and FF.
    ASSERT_EQ(filter->Read(pixels, 7), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pixels), 3), "\x12\xAB\xFF");
    // Reset must take the index stream back as well, or the second drain would find nothing.
    ASSERT_TRUE(filter->Reset());
    EXPECT_EQ(ReadToEnd(filter).substr(0, 3), "\x12\xAB\xFF");
}

TEST(TiffUnpackStream, WidensNarrowSamplesAndSkipsRowPadding) {
    struct SCase {
        unsigned bits;
        unsigned photometric;
        std::uint32_t width;
        std::string packed;
        std::string expected;
    };
    // 1B holds the 2-bit values 0, 1, 2 and 3. As grey they are scaled by 85 to fill the range 0
    // to 255; as palette indices they keep their value, since scaling would point to other
    // colours. Grey of 4 bits is scaled by 17, so 1 becomes 11 hex.
    const SCase cases[] = {
        {2, 1, 4, "\x1B", std::string("\x00\x55\xAA\xFF", 4)},
        {2, 3, 4, "\x1B", std::string("\x00\x01\x02\x03", 4)},
        // Width 3 at 4 bits: the fourth nibble of each row is padding.
        {4, 1, 3, "\x12\x3F\x45\x6F", std::string("\x11\x22\x33\x44\x55\x66", 6)},
    };
    for (const SCase& unpack : cases) {
        const SOpened opened = OpenPage(
            MakeTiff(OneStrip(unpack.width, 2, unpack.bits, 1, unpack.photometric, 4), std::string(4, '\0')));
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> packed(
            new ZAZ::CMemoryStream(unpack.packed.data(), static_cast<unsigned long>(unpack.packed.size())));
        const ZAZ::CObjectPtr<CUnpackStream> stream(new CUnpackStream(packed, opened.page));
        EXPECT_EQ(ReadToEnd(stream), unpack.expected) << unpack.bits << " " << unpack.photometric;
    }
}

TEST(TiffIntegerSamples, WidensEveryDepthToSixteenBits) {
    struct SCase {
        unsigned bits;
        std::string packed;
        std::string expected;
    };
    // The output is big-endian whatever the file's order: 34 12 comes out as 12 34. Narrow samples
    // repeat their top bits below, so 8-bit 01 becomes 0101 and 12-bit 001 becomes 0010, while
    // full scale reaches FFFF. Of 32 bits the upper 16 are kept.
    const SCase cases[] = {
        // 4095 and 1 of 12 bits, then a row's padding nibble.
        {12, std::string("\xFF\xF0\x01", 3), std::string("\xFF\xFF\x00\x10", 4)},
        {16, std::string("\x34\x12\x00\x01", 4), std::string("\x12\x34\x01\x00", 4)},
        {8, std::string("\x01\xFF", 2), std::string("\x01\x01\xFF\xFF", 4)},
        {32, std::string("\x00\x00\x34\x12\xFF\xFF\xFF\xFF", 8), std::string("\x12\x34\xFF\xFF", 4)},
    };
    for (const SCase& sample : cases) {
        const SOpened opened = OpenPage(MakeTiff(OneStrip(2, 1, sample.bits, 1, 1, 8), std::string(8, '\0')));
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> packed(
            new ZAZ::CMemoryStream(sample.packed.data(), static_cast<unsigned long>(sample.packed.size())));
        const ZAZ::CObjectPtr<ZAZ::IByteStream> integers = Adopt(opened.page->GetIntegerSamples(packed));
        unsigned char buffer[10];
        // Two samples remain: the read is filled with 65535s, the next is empty.
        ASSERT_EQ(integers->Read(buffer, 10), 10u) << sample.bits;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), sample.expected) << sample.bits;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 4, 6), std::string(6, '\xFF')) << sample.bits;
        EXPECT_EQ(integers->Read(buffer, 10), 0u);
    }
}

TEST(TiffByteMaps, InvertAndSwapBits) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> source(new ZAZ::CMemoryStream("\x00\x7F\xFF\x01\x80\x0F", 6));
    const ZAZ::CObjectPtr<CInvertFilter> invert(new CInvertFilter(source));
    EXPECT_EQ(ReadToEnd(invert).substr(0, 3), std::string("\xFF\x80\x00", 3));
    // Both filters share one source, which the drain above left at its end. Seeking through the
    // first filter moves that source to byte 3, so the second reads 01 80 0F.
    ASSERT_TRUE(invert->Seek(3));
    const ZAZ::CObjectPtr<CSwapBitsFilter> swap(new CSwapBitsFilter(source));
    EXPECT_EQ(ReadToEnd(swap), "\x80\x01\xF0");
}

// Files of every kind, compression and layout that tiffcp writes, made by
// tests/data/tiff/make-images.py with the rows python3-tifffile and libtiff
// decode. YCbCr converted to RGB (by JPEG decoding or by the YCbCr filter)
// may differ by rounding.
TEST(TiffSamples, RowsEqualTheReferenceDecoders) {
    const std::filesystem::path folder = std::filesystem::path(CVRN_TEST_DATA_DIR) / "tiff" / "images";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".tif") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        std::ifstream raw(std::filesystem::path(entry.path()).replace_extension(".raw"), std::ios::binary);
        const std::string expected(std::istreambuf_iterator<char>(raw), {});
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(file), {});
        CErrorCodes errors;
        const ZAZ::CObjectPtr<CDocument> document(new CDocument(Memory(bytes), &errors, false));
        // The rows of all pages are joined in page order, as one reference file covers the whole
        // document.
        std::string rows;
        for (int number = 1; number <= document->GetPageCount(); ++number) {
            const ZAZ::CObjectPtr<CPage> page(document->GetPage(number));
            ASSERT_TRUE(page);
            rows += Samples(*page, 4096);
        }
        // Equal sizes must be certain before the loop below indexes expected with positions in
        // rows.
        ASSERT_EQ(rows.size(), expected.size());
        const bool converted =
            name.starts_with("ycbcr") || name.starts_with("rgb-jpeg") || name.starts_with("rgb-oldjpeg");
        // Old-style JPEG strips decoded as one image upsample chroma across
        // the boundaries of the 16-row strips the reference decoded alone.
        const bool joinedStrips = name.ends_with("-strips");
        // Used only to find the row of a byte in the joined-strip files; the row number means
        // nothing for the others.
        const std::size_t rowBytes = 3 * 101;
        int worst = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::size_t row = i / rowBytes;
            // Skips the rows on either side of each boundary, 15 and 16, 31 and 32 and so on. Row
            // 0 has no strip above it and is compared.
            if (joinedStrips && (row % 16 == 15 || (row % 16 == 0 && row > 0))) continue;
            // The casts keep bytes above 127 from being negative where char is signed; otherwise
            // 7F and 80 would differ by 255 instead of 1.
            worst = std::max(worst, std::abs(static_cast<unsigned char>(rows[i]) -
                                             static_cast<unsigned char>(expected[i])));
        }
        EXPECT_LE(worst, converted ? 2 : 0);
        EXPECT_TRUE(errors.m_codes.empty());
        ++files;
    }
    // An empty or incomplete folder would otherwise pass without comparing anything.
    EXPECT_GE(files, 40);
}

// Directories made by tests/data/tiff/make-images.py that once passed for
// images: each is refused or decoded at once, and every row read.
TEST(TiffSamples, HostileImagesEndAtOnce) {
    const std::filesystem::path folder =
        std::filesystem::path(CVRN_TEST_DATA_DIR) / "tiff" / "hostile-images";
    const std::pair<const char*, bool> cases[] = {
        {"width-ffffffff", false},     {"strips-2e31-1", true},    {"rows-per-strip-2e31", true},
        {"palette-12-bits", false},    {"palette-40-bits", false}, {"ycbcr-0x2", false},
        {"ycbcr-2x2-width-101", true}, {"planes-9-one-bit", true}, {"oldjpeg-5-components", false},
    };
    for (const auto& [name, decodable] : cases) {
        SCOPED_TRACE(name);
        std::ifstream file(folder / (std::string(name) + ".tif"), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(file), {});
        // A file that cannot be opened reads as empty, and this stops the test before that is
        // taken for a refused image.
        ASSERT_FALSE(bytes.empty());
        const auto start = std::chrono::steady_clock::now();
        const SOpened opened = OpenPage(bytes);
        ASSERT_TRUE(opened.page);
        const ZAZ::CObjectPtr<ZAZ::IByteStream> samples = Adopt(opened.page->GetSamples());
        // Refusal comes from GetSamples, not from opening: the page must exist in every case, and
        // a null stream marks an image that cannot be decoded.
        EXPECT_EQ(samples != nullptr, decodable);
        if (samples) {
            // The rows really delivered must add up to the length the stream announces.
            EXPECT_EQ(static_cast<long long>(ReadToEnd(samples).size()), samples->GetLength());
        }
        // Passes the same bytes through the fuzzing helper as well, within the measured time.
        Fuzzing::ReadSamples(Memory(bytes));
        // Far above the few milliseconds they take, for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    }
}

}  // namespace
}  // namespace TIFF
