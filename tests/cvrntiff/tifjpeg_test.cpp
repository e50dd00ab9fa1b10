/*
 * Checks the JPEG scanner and the JPEG copier against short byte strings whose offsets can be
 * worked out by hand. Scan wraps a string in a memory stream and a buffered stream, runs ScanJPEG
 * over it and hands back the end offset with the flags, so a case is one pair to compare. The
 * copier test builds a whole JPEG, copies it into a second memory stream and compares both the
 * bytes written and the positions recorded during the copy, which are offsets in the output.
 */
#include "cvrntiff/tifjpeg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "radeze/bsememorystream.h"

namespace TIFF {
namespace {

// Scans bytes from offset; the result and the flags.
std::pair<long long, int> Scan(const std::string& bytes, long long offset = 0,
                               unsigned long length = 0x7FFFFFFF) {
    const ZAZ::CObjectPtr<ZAZ::IByteStream> memory(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
    // JPEG stores segment lengths high byte first, hence the big-endian flag. The 16-byte buffer
    // is smaller than the longer inputs, so those are read across refills.
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> stream(new ZAZ::CBufferedInputStream(memory, true, 16));
    CJPEGExtractor extractor(nullptr);
    // Starts at a value no case expects, so a scan that leaves the flags unset shows.
    int flags = -1;
    const long long end = extractor.ScanJPEG(stream, offset, length, flags);
    EXPECT_EQ(memory->GetLength(), static_cast<long long>(bytes.size()));  // never grown
    return {end, flags};
}

// Takes numbers because the data holds zero bytes, at which a string built from a plain literal
// would end.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

// The flags add up: 0x001 start of image, 0x002 end of image, 0x008 quantization table, 0x010
// Huffman table, 0x040 scan, 0x080 data empty or cut short, 0x100 arithmetic frame. The end
// follows the declared length even beyond the data: in "table cut short" the marker ends at 4 and
// the length 0x10 leads to 20, though the string has 7 bytes.
TEST(JpegScan, MarkersSetTheirFlags) {
    const std::string soi = Bytes({0xFF, 0xD8}), eoi = Bytes({0xFF, 0xD9});
    const struct {
        const char* label;
        std::string bytes;
        long long end;
        int flags;
    } cases[] = {
        {"end of image first", eoi, 0, 0},
        {"start of image alone", soi, 2, 0x001},
        {"empty table", soi + Bytes({0xFF, 0xDB, 0x00, 0x02}) + eoi, 8, 0x083},
        {"arithmetic frame", soi + Bytes({0xFF, 0xC9, 0x00, 0x03, 0x08}) + eoi, 9, 0x103},
        {"fill before a marker", soi + Bytes({0xFF, 0xFF, 0xFF, 0xDB, 0x00, 0x03, 0x01}) + eoi, 11, 0x00B},
        {"stuffed and restart bytes in scan data",
         soi + Bytes({0xFF, 0xDA, 0x00, 0x03, 0x01, 0x12, 0xFF, 0x00, 0xFF, 0xD3, 0x34}) + eoi, 15, 0x043},
        {"table cut short", soi + Bytes({0xFF, 0xC4, 0x00, 0x10, 0x01}), 20, 0x091},
        {"length cut short", soi + Bytes({0xFF, 0xDD, 0x00}), 5, 0x081},
        {"ends inside fill", soi + Bytes({0x11, 0xFF, 0xFF}), 5, 0x081},
        {"stops at the end of image", soi + eoi + Bytes({0xFF, 0xDB, 0x00, 0x02}), 4, 0x003},
        {"segment of length 0", soi + Bytes({0xFF, 0xE0, 0x00, 0x00}) + eoi, 8, 0x003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto [end, flags] = Scan(c.bytes);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST(JpegScan, ScansItsRangeOnly) {
    const std::string jpeg = Bytes({0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x03, 0x01, 0xFF, 0xD9});
    // The end counts from the start of the stream, not of the range: 3 + 9 = 12.
    EXPECT_EQ(Scan("abc" + jpeg, 3), std::make_pair(12ll, 0x00B));
    // The range ends after the table: no end of image is seen.
    EXPECT_EQ(Scan(jpeg, 0, 7), std::make_pair(7ll, 0x009));
    EXPECT_EQ(Scan(jpeg, 0, 1).first, 0);
    EXPECT_EQ(Scan(jpeg, 20).first, 0);
    int flags = -1;
    EXPECT_EQ(CJPEGExtractor(nullptr).ScanJPEG(nullptr, 0, 100, flags), 0);
    EXPECT_EQ(flags, 0);
}

TEST(JpegScan, BaselineDataHasEveryRequiredSegment) {
    // The JPEG of the filter fuzz seed, after its four parameter bytes.
    std::ifstream file(
        std::filesystem::path(CVRN_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "filters" / "dct",
        std::ios::binary);
    const std::string seed(std::istreambuf_iterator<char>(file), {});
    // A file that cannot be opened reads as an empty string, and substr(4) throws on fewer than
    // four bytes.
    ASSERT_GT(seed.size(), 4u);
    const auto [end, flags] = Scan(seed.substr(4));
    EXPECT_EQ(flags, 0x05F);
    EXPECT_EQ(end, static_cast<long long>(seed.size() - 4));
}

TEST(TiffJpegCopier, DropsApplicationSegmentsAndRecordsRuns) {
    // SOI, APP14 "Adobe" with transform 2, DQT of table 1, DRI, SOS, two
    // restart intervals of data (the first with a stuffed 0xFF), EOI.
    std::string input = Bytes({0xFF, 0xD8, 0xFF, 0xEE, 0x00, 0x0E});
    input += "Adobe";
    input += Bytes({0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x02});
    // The table is filled with 0x10 so that 0x11 first occurs in the scan data, where the search
    // below expects it.
    input += Bytes({0xFF, 0xDB, 0x00, 0x43, 0x01}) + std::string(64, '\x10');
    input += Bytes({0xFF, 0xDD, 0x00, 0x04, 0x00, 0x02, 0xFF, 0xDA, 0x00, 0x03, 0x00});
    input += Bytes({0x11, 0xFF, 0x00, 0x22, 0xFF, 0xD0, 0x33, 0x44, 0xFF, 0xFF, 0xD9});
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> source(
        new ZAZ::CMemoryStream(input.data(), static_cast<unsigned long>(input.size())));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> target(new ZAZ::CMemoryStream());
    CJPEGCopier copier(nullptr);
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> out(new ZAZ::CBufferedOutputStream(target, false));
        EXPECT_TRUE(copier.Copy(out, source));
        // JPEG lengths are big-endian, but the caller's stream must come back in the byte order it
        // had.
        EXPECT_FALSE(out->IsBigEndian());
    }
    // The APP14 segment fills offsets 2 to 17: two marker bytes and the declared 14.
    const std::string output = input.substr(0, 2) + input.substr(18);
    std::string written(static_cast<std::size_t>(target->GetLength()), '\0');
    target->Reset();
    target->Read(reinterpret_cast<unsigned char*>(written.data()),
                 static_cast<unsigned long>(written.size()));
    // The fill byte before EOI goes.
    EXPECT_EQ(written, output.substr(0, output.size() - 3) + Bytes({0xFF, 0xD9}));
    EXPECT_EQ(copier.m_colorTransform, 2);
    EXPECT_EQ(copier.m_restartInterval, 2);
    // The table's marker and length take offsets 2 to 5 and its precision and number byte offset
    // 6, so its values start at 7.
    EXPECT_EQ(copier.m_tablePositions[1], 2 + 4 + 1);
    ASSERT_EQ(copier.m_stripOffsets.size(), 2u);
    const long long data = static_cast<long long>(written.find(Bytes({0x11})));
    EXPECT_EQ(copier.m_stripOffsets[0], data);
    EXPECT_EQ(copier.m_stripByteCounts[0], 4);
    // The first run, 11 FF 00 22, counts its stuffed zero. The two-byte restart marker belongs to
    // neither run, so the second starts at 4 + 2.
    EXPECT_EQ(copier.m_stripOffsets[1], data + 6);
    EXPECT_EQ(copier.m_stripByteCounts[1], 2);
    EXPECT_EQ(copier.m_length, static_cast<long long>(written.size()));
}

}  // namespace
}  // namespace TIFF
