/*
 * Checks the binary layout of a printer font metrics record, CPFM, field by field. One table gives
 * each numeric field its offset, size and initial value, and the tests loop over it to compare a
 * record with the bytes that Write makes and with what Read gives back. Write first computes the
 * offsets and the total size from the names and the code range and stores them in the record, so
 * expected values for those fields are taken after the write. The later tests use full buffers,
 * bad ranges, failing streams and damaged files.
 */
#include "zidive/fontfile/pfm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"

namespace PFM {
namespace {

using TBytes = std::vector<unsigned char>;

// The layout of the file: offset, size and the value after construction of
// every numeric field (the computed ones as a new record holds them).
struct TLayout {
    const char* name;
    int offset;
    int size;
    // The record keeps every field as a 32-bit integer, whatever its size in the file, so one
    // pointer-to-member type serves the whole table.
    std::int32_t CPFM::*member;
    std::int32_t initial;
};

const TLayout kLayout[] = {
    {"dfVersion", 0, 2, &CPFM::dfVersion, 256},
    {"dfSize", 2, 4, &CPFM::dfSize, -1},
    {"dfType", 66, 2, &CPFM::dfType, 129},
    {"dfPoints", 68, 2, &CPFM::dfPoints, 10},
    {"dfVertRes", 70, 2, &CPFM::dfVertRes, 300},
    {"dfHorizRes", 72, 2, &CPFM::dfHorizRes, 300},
    {"dfAscent", 74, 2, &CPFM::dfAscent, -1},
    {"dfInternalLeading", 76, 2, &CPFM::dfInternalLeading, -1},
    {"dfExternalLeading", 78, 2, &CPFM::dfExternalLeading, 196},
    {"dfItalic", 80, 1, &CPFM::dfItalic, 0},
    {"dfUnderline", 81, 1, &CPFM::dfUnderline, 0},
    {"dfStrikeOut", 82, 1, &CPFM::dfStrikeOut, 0},
    {"dfWeight", 83, 2, &CPFM::dfWeight, 400},
    {"dfCharSet", 85, 1, &CPFM::dfCharSet, 1},
    {"dfPixWidth", 86, 2, &CPFM::dfPixWidth, 0},
    {"dfPixHeight", 88, 2, &CPFM::dfPixHeight, 1000},
    {"dfPitchAndFamily", 90, 1, &CPFM::dfPitchAndFamily, 16},
    {"dfAvgWidth", 91, 2, &CPFM::dfAvgWidth, 500},
    {"dfMaxWidth", 93, 2, &CPFM::dfMaxWidth, 1000},
    {"dfFirstChar", 95, 1, &CPFM::dfFirstChar, 32},
    {"dfLastChar", 96, 1, &CPFM::dfLastChar, 255},
    {"dfDefaultChar", 97, 1, &CPFM::dfDefaultChar, 0},
    {"dfBreakChar", 98, 1, &CPFM::dfBreakChar, 0},
    {"dfWidthBytes", 99, 2, &CPFM::dfWidthBytes, 0},
    {"dfDevice", 101, 4, &CPFM::dfDevice, 199},
    {"dfFace", 105, 4, &CPFM::dfFace, 210},
    {"dfBitsPointer", 109, 4, &CPFM::dfBitsPointer, 0},
    {"dfBitsOffset", 113, 4, &CPFM::dfBitsOffset, 0},
    {"dfSizeFields", 117, 2, &CPFM::dfSizeFields, 30},
    {"dfExtMetricsOffset", 119, 4, &CPFM::dfExtMetricsOffset, 147},
    {"dfExtentTable", 123, 4, &CPFM::dfExtentTable, -1},
    {"dfOriginTable", 127, 4, &CPFM::dfOriginTable, 0},
    {"dfPairKernTable", 131, 4, &CPFM::dfPairKernTable, 0},
    {"dfTrackKernTable", 135, 4, &CPFM::dfTrackKernTable, 0},
    {"dfDriverInfo", 139, 4, &CPFM::dfDriverInfo, -1},
    {"dfReserved", 143, 4, &CPFM::dfReserved, 0},
    {"etmSize", 147, 2, &CPFM::etmSize, 52},
    {"etmPointSize", 149, 2, &CPFM::etmPointSize, 240},
    {"etmOrientation", 151, 2, &CPFM::etmOrientation, 0},
    {"etmMasterHeight", 153, 2, &CPFM::etmMasterHeight, 1000},
    {"etmMinScale", 155, 2, &CPFM::etmMinScale, 3},
    {"etmMaxScale", 157, 2, &CPFM::etmMaxScale, 1000},
    {"etmMasterUnits", 159, 2, &CPFM::etmMasterUnits, 1000},
    {"etmCapHeight", 161, 2, &CPFM::etmCapHeight, -1},
    {"etmXHeight", 163, 2, &CPFM::etmXHeight, -1},
    {"etmLowerCaseAscent", 165, 2, &CPFM::etmLowerCaseAscent, -1},
    {"etmLowerCaseDescent", 167, 2, &CPFM::etmLowerCaseDescent, -1},
    {"etmSlant", 169, 2, &CPFM::etmSlant, 0},
    {"etmSuperScript", 171, 2, &CPFM::etmSuperScript, -500},
    {"etmSubScript", 173, 2, &CPFM::etmSubScript, 250},
    {"etmSuperScriptSize", 175, 2, &CPFM::etmSuperScriptSize, 500},
    {"etmSubScriptSize", 177, 2, &CPFM::etmSubScriptSize, 500},
    {"etmUnderlineOffset", 179, 2, &CPFM::etmUnderlineOffset, 100},
    {"etmUnderlineWidth", 181, 2, &CPFM::etmUnderlineWidth, 50},
    {"etmDoubleUpperUnderlineOffset", 183, 2, &CPFM::etmDoubleUpperUnderlineOffset, 50},
    {"etmDoubleLowerUnderlineOffset", 185, 2, &CPFM::etmDoubleLowerUnderlineOffset, 100},
    {"etmDoubleUpperUnderlineWidth", 187, 2, &CPFM::etmDoubleUpperUnderlineWidth, 25},
    {"etmDoubleLowerUnderlineWidth", 189, 2, &CPFM::etmDoubleLowerUnderlineWidth, 25},
    {"etmStrikeOutOffset", 191, 2, &CPFM::etmStrikeOutOffset, 405},
    {"etmStrikeOutWidth", 193, 2, &CPFM::etmStrikeOutWidth, 50},
    {"etmKernPairs", 195, 2, &CPFM::etmKernPairs, 0},
    {"etmKernTracks", 197, 2, &CPFM::etmKernTracks, 0},
};

// These fields depend on the lengths of the names and on the code range. The parameter is a
// std::string so that == compares the text and not the addresses of literals.
bool IsComputed(const std::string& name) {
    return name == "dfSize" || name == "dfDevice" || name == "dfFace" || name == "dfDriverInfo" ||
           name == "dfExtentTable";
}

struct TWritten {
    bool ok = false;
    TBytes bytes;
};

// The record is not const, since Write stores the computed offsets and the size in it.
TWritten Write(CPFM& record) {
    const ZAZ::CObjectPtr<ZAZ::CBufferStream> sink(new ZAZ::CBufferStream);
    TWritten written;
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(sink, true));
        written.ok = record.Write(output);
    }
    // The bytes are taken only after the buffered stream has been released.
    const auto& bytes = sink->GetBuffer();
    written.bytes.assign(bytes.data(), bytes.data() + bytes.size());
    return written;
}

// A false result can leave the record partly filled, as the damaged files below show.
bool Read(CPFM& record, const TBytes& file) {
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(
                                          file.data(), static_cast<unsigned long>(file.size()))),
                                      true));
    return record.Read(input);
}

// The little-endian value of size bytes at offset.
std::uint32_t At(const TBytes& file, int offset, int size) {
    // Each byte is widened to unsigned before its shift, so the top byte cannot run into a sign
    // bit. The result is not sign-extended: -1 in two bytes reads as 65535.
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(file[offset + i]) << (8 * i);
    return value;
}

std::uint32_t LowBytes(std::int32_t value, int size) {
    // Four bytes are handled apart because shifting a 32-bit value by 32 is undefined. For two
    // bytes the mask is 0xFFFF, which turns -500 into 65036, or 0xFE0C.
    return size == 4 ? static_cast<std::uint32_t>(value)
                     : static_cast<std::uint32_t>(value) & ((1u << 8 * size) - 1);
}

std::string TextAt(const TBytes& file, std::size_t offset) {
    // The text runs to the first zero byte, so the offset must lie in the file and have a
    // terminator somewhere after it.
    return std::string(reinterpret_cast<const char*>(file.data() + offset));
}

TEST(PrinterFontMetricsTest, NewRecordWritesTheLayoutsDefaults) {
    CPFM record;
    for (const TLayout& field : kLayout) EXPECT_EQ(record.*field.member, field.initial) << field.name;
    const TWritten written = Write(record);
    ASSERT_TRUE(written.ok);
    const TBytes& file = written.bytes;
    // The numeric fields take 199 bytes, "PostScript" with its terminator 11, the two empty names
    // one each, and the 224 codes from 32 to 255 two each: 199 + 13 + 448 = 660.
    ASSERT_EQ(file.size(), 660u);
    EXPECT_EQ(record.dfDriverInfo, 211);
    EXPECT_EQ(record.dfExtentTable, 212);
    EXPECT_EQ(record.dfSize, 660);
    for (const TLayout& field : kLayout) {
        const std::int32_t expected = IsComputed(field.name) ? record.*field.member : field.initial;
        EXPECT_EQ(At(file, field.offset, field.size), LowBytes(expected, field.size)) << field.name;
    }
    EXPECT_EQ(At(file, 171, 2), 0xFE0Cu);
    for (int i = 6; i < 66; ++i) EXPECT_EQ(file[i], 0) << i;
    // The length is passed explicitly because the literal contains zero bytes: one ends the device
    // name, and the other two are the empty face and driver names.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 199), 13),
              std::string("PostScript\0\0\0", 13));
    for (int code = 32; code <= 255; ++code) EXPECT_EQ(At(file, 212 + 2 * (code - 32), 2), 500u) << code;
}

TEST(PrinterFontMetricsTest, EveryFieldStandsAtItsOffset) {
    CPFM record;
    std::int32_t value = 0x1F2E3D4C;
    // The step adds 7 to the lowest byte each time, so no two fields get the same low byte and a
    // swapped offset shows up. The sum stays below 2^31 to the end of the table. Write replaces
    // the computed fields later.
    for (const TLayout& field : kLayout) record.*field.member = value += 0x01030507;
    // The range must be a valid one, because it selects which widths are written: 11 codes, 22
    // bytes.
    record.dfFirstChar = 40;
    record.dfLastChar = 50;
    // Read finds the extended metrics where this offset says.
    record.dfExtMetricsOffset = 147;
    std::strcpy(record.szFace, "Fac");
    std::strcpy(record.szDriverInfo, "Driver-8");
    for (int code = 0; code < CPFM::kCodes; ++code) record.widths[code] = code * 3;
    // Widths take two bytes in the file, so these two values test the cut: 70000 - 65536 = 4464,
    // and -1 becomes 0xFFFF.
    record.widths[41] = 70000;
    record.widths[42] = -1;
    for (int i = 0; i < CPFM::kCopyrightSize; ++i) record.dfCopyright[i] = static_cast<unsigned char>(i + 1);
    const TWritten written = Write(record);
    ASSERT_TRUE(written.ok);
    const TBytes& file = written.bytes;
    // The names place everything after them: "Fac" takes four bytes from 210, "Driver-8" nine from
    // 214, and the widths start at 223.
    EXPECT_EQ(record.dfFace, 210);
    EXPECT_EQ(record.dfDriverInfo, 214);
    EXPECT_EQ(record.dfExtentTable, 223);
    EXPECT_EQ(record.dfSize, 223 + 22);
    ASSERT_EQ(static_cast<std::int32_t>(file.size()), record.dfSize);
    for (const TLayout& field : kLayout)
        EXPECT_EQ(At(file, field.offset, field.size), LowBytes(record.*field.member, field.size))
            << field.name;
    for (int i = 0; i < CPFM::kCopyrightSize; ++i) EXPECT_EQ(file[6 + i], i + 1);
    EXPECT_EQ(TextAt(file, 210), "Fac");
    EXPECT_EQ(TextAt(file, 214), "Driver-8");
    EXPECT_EQ(At(file, 223, 2), 120u);
    EXPECT_EQ(At(file, 225, 2), 4464u);
    EXPECT_EQ(At(file, 227, 2), 0xFFFFu);
    // Code 50 is the eleventh of the range, at 223 + 2 * 10 = 243.
    EXPECT_EQ(At(file, 243, 2), 150u);

    // Read gives back what fits its field; the kerning counts come back 0.
    CPFM copy;
    // Code 39 lies just outside the range in the file, so Read must leave this value alone; code
    // 51 on the other side keeps its default of 500.
    copy.widths[39] = 7;
    ASSERT_TRUE(Read(copy, file));
    for (const TLayout& field : kLayout) {
        const std::uint32_t expected =
            field.name == std::string("etmKernPairs") || field.name == std::string("etmKernTracks")
                ? 0
                : LowBytes(record.*field.member, field.size);
        // All 32 bits of the copy are compared, so a one- or two-byte field has to come back with
        // its upper bytes zero and not sign-extended.
        EXPECT_EQ(LowBytes(copy.*field.member, 4), expected) << field.name;
    }
    EXPECT_EQ(std::memcmp(copy.dfCopyright, record.dfCopyright, CPFM::kCopyrightSize), 0);
    EXPECT_STREQ(copy.szDevice, "PostScript");
    EXPECT_STREQ(copy.szFace, "Fac");
    EXPECT_STREQ(copy.szDriverInfo, "Driver-8");
    EXPECT_EQ(copy.widths[39], 7);
    EXPECT_EQ(copy.widths[40], 120);
    EXPECT_EQ(copy.widths[41], 4464);
    EXPECT_EQ(copy.widths[42], 65535);
    EXPECT_EQ(copy.widths[51], 500);
}

TEST(PrinterFontMetricsTest, NamesAndRangesAtTheirLimits) {
    CPFM full;
    // The buffers are filled to their last byte and have no terminator. Write must stop one
    // character short and add the zero itself, which leaves 59 characters of the device name and
    // 255 of each other name.
    std::memset(full.szFace, 'F', sizeof full.szFace);
    std::memset(full.szDriverInfo, 'D', sizeof full.szDriverInfo);
    std::memset(full.szDevice, 'P', sizeof full.szDevice);
    full.dfFirstChar = full.dfLastChar = 65;
    full.widths[65] = 321;
    const TWritten written = Write(full);
    ASSERT_TRUE(written.ok);
    EXPECT_EQ(TextAt(written.bytes, 199), std::string(59, 'P'));
    EXPECT_EQ(TextAt(written.bytes, static_cast<std::size_t>(full.dfFace)), std::string(255, 'F'));
    EXPECT_EQ(TextAt(written.bytes, static_cast<std::size_t>(full.dfDriverInfo)), std::string(255, 'D'));
    ASSERT_EQ(static_cast<std::int32_t>(written.bytes.size()), full.dfSize);
    // The range holds a single code, so the file ends two bytes after the start of the extent
    // table.
    EXPECT_EQ(full.dfExtentTable + 2, full.dfSize);
    EXPECT_EQ(At(written.bytes, full.dfExtentTable, 2), 321u);
    // Written twice, the record gives the same file.
    EXPECT_EQ(Write(full).bytes, written.bytes);

    CPFM copy;
    ASSERT_TRUE(Read(copy, written.bytes));
    EXPECT_EQ(copy.szFace, std::string(255, 'F'));
    EXPECT_EQ(copy.szDriverInfo, std::string(255, 'D'));

    // A range beyond the codes would read beyond the widths.
    const std::pair<int, int> ranges[] = {{-1, 10}, {0, 256}, {300, 310}};
    for (const auto& [first, last] : ranges) {
        CPFM record;
        record.dfFirstChar = first;
        record.dfLastChar = last;
        EXPECT_FALSE(Write(record).ok) << first << " " << last;
    }
    // A range that ends before it starts is accepted and writes no widths. Taken literally, 90 -
    // 100 + 1 = -9 codes would make dfSize 18 bytes too small, so the size is compared with the
    // real file.
    CPFM reversed;
    reversed.dfFirstChar = 100;
    reversed.dfLastChar = 90;
    const TWritten none = Write(reversed);
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(static_cast<std::int32_t>(none.bytes.size()), reversed.dfSize);
}

TEST(PrinterFontMetricsTest, StreamsThatFailAreReported) {
    CPFM record;
    EXPECT_FALSE(record.Write(nullptr));
    // The size still has its initial value, so the null stream is refused before anything is
    // computed.
    EXPECT_EQ(record.dfSize, -1);
    EXPECT_FALSE(record.Read(nullptr));
    // A small buffer fails while the record is written, a large one at the
    // final flush.
    const ZAZ::CObjectPtr<PDF::Testing::CFullStream> sink(new PDF::Testing::CFullStream);
    sink->full = true;
    // A new record makes 660 bytes: far more than the first buffer holds and far fewer than the
    // second, so in the second case only the flush can fail.
    for (const unsigned long buffer : {16ul, 1ul << 16}) {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(sink, false, buffer));
        EXPECT_FALSE(record.Write(output)) << buffer;
    }
    // Writes to this Linux device fail as if the disk were full.
    const ZAZ::CObjectPtr<ZAZ::CFileStream> full(
        new ZAZ::CFileStream("/dev/full", ZAZ::CFileStream::eWrite, nullptr));
    if (!full->IsValid()) GTEST_SKIP() << "no /dev/full";
    const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(full, false));
    EXPECT_FALSE(record.Write(output));
}

// Truncated and damaged files: nothing is read beyond the data or written
// beyond the record, and a file that ends early gives false.
TEST(PrinterFontMetricsTest, DamagedFilesReadWithinTheirBytes) {
    CPFM source;
    std::strcpy(source.szFace, "Face");
    std::strcpy(source.szDriverInfo, "Font-Name");
    // With these names the driver name starts at 215, the widths at 225, and the file has 225 +
    // 448 = 673 bytes.
    const TBytes file = Write(source).bytes;
    for (const std::size_t length :
         {0ul, 1ul, 5ul, 66ul, 97ul, 150ul, 199ul, 205ul, 215ul, 300ul, file.size() - 1}) {
        CPFM record;
        EXPECT_FALSE(Read(record, TBytes(file.begin(), file.begin() + static_cast<long>(length)))) << length;
    }
    CPFM whole;
    EXPECT_TRUE(Read(whole, file));

    // Returns a copy of the file with four bytes replaced, low byte first, so each case has
    // exactly one damaged offset field and the original stays whole.
    const auto patched = [&](int offset, std::uint32_t value) {
        TBytes bytes = file;
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(offset + i)] = static_cast<unsigned char>(value >> (8 * i));
        return bytes;
    };
    // The values include offsets close to the largest 32-bit integer and negative ones, where
    // adding a length or comparing only with the end of the data would go wrong.
    const struct {
        const char* what;
        TBytes bytes;
    } damaged[] = {
        {"extended metrics beyond the data", patched(119, 0x7FFFFFF0)},
        {"negative extended metrics offset", patched(119, 0xFFFFFFFF)},
        {"device name beyond the data", patched(101, 1u << 30)},
        {"extent table beyond the data", patched(123, 100000)},
        {"negative extent table", patched(123, 0x80000000)},
    };
    for (const auto& d : damaged) {
        CPFM record;
        EXPECT_FALSE(Read(record, d.bytes)) << d.what;
    }

    // Texts without their terminators fill their buffers and no more.
    TBytes unterminated(file.begin(), file.begin() + 199);
    // The numeric fields stay valid and point into the run of x, so it is the missing terminator
    // that makes the read fail.
    unterminated.insert(unterminated.end(), 1000, 'x');
    CPFM record;
    EXPECT_FALSE(Read(record, unterminated));
    EXPECT_EQ(record.szDevice, std::string(59, 'x'));
    // The device name is read first and finds no end, so Read gives up before it reaches the face
    // name, which stays empty.
    EXPECT_STREQ(record.szFace, "");
}

}  // namespace
}  // namespace PFM
