/*
 * Checks CDictionary::Copy, which carries a TIFF directory with its values and image data into a
 * file that may have the other byte order. Source builds a small TIFF in memory from SField
 * entries, CopyDirectory runs the copy into a memory stream, and SFile decodes the result straight
 * from its bytes, so the checks of the output do not depend on the reader. The new directory is
 * linked into the header after the copy, because its offset is not known earlier. The last test
 * takes fixture files to the other byte order and back and lets libtiff's tiffcmp judge the
 * copies.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cvrntiff/tifdictionary.h"
#include "cvrntiff/tifdocument.h"
#include "radeze/bsefilestream.h"
#include "tiffbytes.h"
#include "tiffimage.h"

namespace TIFF {
namespace {

using Testing::CTiffBytes;

// An entry of a hand-made source: one number per element (a RATIONAL takes
// two, an ASCII text one per byte); `count` 0 means the numbers' count.
struct SField {
    unsigned tag;
    unsigned type;
    std::vector<std::uint64_t> numbers;
    std::uint32_t count = 0;
};

// Bytes of one element. Types from 13 up are outside the range looked up in the table and count as
// one byte.
int SizeOf(unsigned type) {
    return type < 13 ? CEntry::m_nSize[type] : 1;
}

// Appends one number in the byte order of the target. An eight-byte number goes out as two 32-bit
// halves, the high half first in a big-endian file: 0x400921FB54442D18 starts with the bytes 40 09
// there and with 18 2D in a little-endian one.
void PutNumber(CTiffBytes& bytes, std::uint64_t number, int size) {
    switch (size) {
        case 1:
            bytes.U8(static_cast<unsigned>(number & 0xFF));
            break;
        case 2:
            bytes.U16(static_cast<unsigned>(number & 0xFFFF));
            break;
        case 4:
            bytes.U32(static_cast<std::uint32_t>(number));
            break;
        default:  // DOUBLE
            if (bytes.IsBigEndian())
                bytes.U32(static_cast<std::uint32_t>(number >> 32)).U32(static_cast<std::uint32_t>(number));
            else
                bytes.U32(static_cast<std::uint32_t>(number)).U32(static_cast<std::uint32_t>(number >> 32));
    }
}

// Elements are RATIONAL pairs of 32-bit numbers.
int NumberSize(unsigned type) {
    // A RATIONAL element has eight bytes but holds two numbers that are swapped separately, so the
    // unit is four.
    return type == kTypeRational || type == kTypeSRational ? 4 : SizeOf(type);
}

// An explicit count wins even if it disagrees with the numbers, which lets a test claim more
// elements than the source holds. Otherwise two numbers make one RATIONAL, so {300, 1} counts as
// 1.
std::uint32_t Count(const SField& field) {
    if (field.count != 0) return field.count;
    const auto numbers = static_cast<std::uint32_t>(field.numbers.size());
    return NumberSize(field.type) == SizeOf(field.type) ? numbers : numbers / 2;
}

// Header, `data` at `dataStart` (8 or more), the out-of-line values, the
// directory.
std::string Source(bool bigEndian, const std::string& data, std::vector<SField> fields,
                   std::uint32_t dataStart = 8) {
    CTiffBytes values(bigEndian);
    std::vector<std::uint32_t> offsets;
    const std::uint32_t valuesStart = dataStart + static_cast<std::uint32_t>(data.size());
    for (const SField& field : fields) {
        // Taken before the values are appended, so it marks their start. Entries whose values fit
        // the value word get an offset too; it is not used but keeps this list parallel to the
        // fields.
        offsets.push_back(valuesStart + static_cast<std::uint32_t>(values.Size()));
        // Widened to 64 bits because a claimed count may be huge: 0x40000000 LONGs would wrap to 0
        // in 32 bits and pass for values that fit the entry.
        if (static_cast<std::uint64_t>(Count(field)) * SizeOf(field.type) > 4)
            for (std::uint64_t number : field.numbers) PutNumber(values, number, NumberSize(field.type));
    }
    CTiffBytes bytes(bigEndian);
    // The directory follows the values: eight bytes of data at 8 and no values out of line put it
    // at 16.
    bytes.Header(valuesStart + static_cast<std::uint32_t>(values.Size()));
    while (bytes.Size() < dataStart) bytes.U8(0xEE);
    bytes.Text(data).Text(values.Bytes());
    bytes.U16(static_cast<unsigned>(fields.size()));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const SField& field = fields[i];
        bytes.U16(field.tag).U16(field.type).U32(Count(field));
        if (static_cast<std::uint64_t>(Count(field)) * SizeOf(field.type) > 4) {
            bytes.U32(offsets[i]);
            continue;
        }
        // Up to four bytes of values sit in the entry itself, left-justified and in file order: a
        // big-endian SHORT 2 becomes 00 02 00 00.
        CTiffBytes packed(bigEndian);
        for (std::uint64_t number : field.numbers) PutNumber(packed, number, SizeOf(field.type));
        while (packed.Size() < 4) packed.U8(0);
        bytes.Text(packed.Bytes().substr(0, 4));
    }
    bytes.U32(0);
    return bytes.Bytes();
}

// Assembles up to four bytes in the given order: 01 02 gives 258 in a big-endian file and 513 in a
// little-endian one. An offset past the end makes at() throw, which fails the test.
std::uint32_t ReadNumber(const std::string& file, std::size_t at, int size, bool bigEndian) {
    std::uint32_t number = 0;
    for (int i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(file.at(at + static_cast<std::size_t>(i)));
        number = bigEndian ? number << 8 | byte : number | static_cast<std::uint32_t>(byte) << (8 * i);
    }
    return number;
}

// An entry of a written file, read from its bytes independently of the
// reader under test.
struct SWritten {
    unsigned type = 0;
    std::uint32_t count = 0;
    std::size_t valuesAt = 0;  // where the values lie in the file
};

// A written file with the byte order to read it in. Entry and Numbers start from the offset in the
// header, so that must have been linked first.
struct SFile {
    std::string bytes;
    bool bigEndian;

    std::uint32_t Number(std::size_t at, int size) const { return ReadNumber(bytes, at, size, bigEndian); }
    std::uint32_t Directory() const { return Number(4, 4); }

    // The first directory's entry of the tag; count 0 when it has none.
    SWritten Entry(unsigned tag) const {
        const std::uint32_t directory = Directory();
        for (std::uint32_t i = 0; i < Number(directory, 2); ++i) {
            // A two-byte entry count precedes entries of twelve bytes: tag at 0, type at 2, count
            // at 4, value word at 8. In a directory at 100 the second entry starts at 114.
            const std::size_t at = directory + 2 + 12 * i;
            if (Number(at, 2) != tag) continue;
            SWritten entry{Number(at + 2, 2), Number(at + 4, 4), at + 8};
            // More than four bytes of values do not fit the word, which then holds their offset.
            // Three SHORTs take six bytes and are followed there; two SHORTs are read in place.
            if (static_cast<std::uint64_t>(entry.count) * SizeOf(entry.type) > 4)
                entry.valuesAt = Number(at + 8, 4);
            return entry;
        }
        return {};
    }
    // The entry's numbers (RATIONALs as pairs).
    std::vector<std::uint64_t> Numbers(unsigned tag) const {
        const SWritten entry = Entry(tag);
        const int size = NumberSize(entry.type);
        const std::uint32_t count = size == SizeOf(entry.type) ? entry.count : 2 * entry.count;
        std::vector<std::uint64_t> numbers;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = entry.valuesAt + static_cast<std::size_t>(i) * size;
            if (size == 8) {
                // ReadNumber yields at most 32 bits, so a DOUBLE is joined from two halves, and
                // the byte order decides which one is the high half.
                const std::uint64_t first = Number(at, 4), second = Number(at + 4, 4);
                numbers.push_back(bigEndian ? first << 32 | second : second << 32 | first);
            } else {
                numbers.push_back(Number(at, size));
            }
        }
        return numbers;
    }
};

struct SCopy {
    bool result;
    SFile file;
};

// Copies the source's first directory into a new file of the target order
// whose output stands at `start` (8 or more) and links it from the header.
SCopy CopyDirectory(const std::string& source, bool sourceBigEndian, bool targetBigEndian,
                    int pageNumber = -1, std::uint32_t start = 8) {
    const auto input = Testing::Input(source, sourceBigEndian);
    CDictionary from;
    from.Read(input, ReadNumber(source, 4, 4, sourceBigEndian));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    CDictionary to;
    bool result;
    {
        // The stream is flushed, and released at the end of the block, before the memory is read;
        // bytes still buffered would be missing from the file.
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, targetBigEndian));
        // Copy continues at the output's position, so a header with first offset 0 goes out
        // beforehand. Filling it up to start lets a test begin at an odd position such as 9.
        CTiffBytes header(targetBigEndian);
        header.Header(0);
        while (header.Size() < start) header.U8(0xEE);
        output->Write(reinterpret_cast<const unsigned char*>(header.Bytes().data()), start);
        result = to.Copy(from, output, input, pageNumber);
        output->Flush();
    }
    SFile file{Testing::Contents(memory), targetBigEndian};
    // Four bytes replace four, so the size of the file still shows whether a refused copy wrote
    // anything.
    if (file.bytes.size() >= 8) {
        CTiffBytes offset(targetBigEndian);
        offset.U32(static_cast<std::uint32_t>(to.GetOffset()));
        file.bytes.replace(4, 4, offset.Bytes());
    }
    return {result, file};
}

// An image of one strip, 2 x 2 pixels.
std::vector<SField> OneStrip(unsigned bits, unsigned compression, const std::string& strip,
                             std::uint32_t stripAt = 8) {
    // stripAt has to match the dataStart given to Source, or the entry points beside the strip.
    // The byte order test relies on the compression entry standing at index 3.
    return {{256, kTypeShort, {2}},           {257, kTypeShort, {2}},      {258, kTypeShort, {bits}},
            {259, kTypeShort, {compression}}, {273, kTypeLong, {stripAt}}, {279, kTypeLong, {strip.size()}}};
}

// Works for a copy with a single strip: its one LONG offset and one LONG count lie in the value
// words themselves.
std::string Strip(const SFile& file) {
    return file.bytes.substr(file.Number(file.Entry(273).valuesAt, 4),
                             file.Number(file.Entry(279).valuesAt, 4));
}

TEST(DictionaryCopy, StripSamplesChangeByteOrderOnlyWhereReadersTakeThemInTheFilesOrder) {
    const std::string strip = "\x01\x02\x03\x04\x05\x06\x07\x08";
    struct Case {
        unsigned bits, compression;
        bool sourceBigEndian, targetBigEndian;
        bool result;
        std::string copied;
    };
    // Reversal goes by the sample size: 01 02 03 04 becomes 02 01 04 03 as 16-bit samples and 04
    // 03 02 01 as 32-bit ones. With 1 or 8 bits, or the same order on both sides, the strip has to
    // arrive unchanged.
    const Case cases[] = {
        {16, 1, false, true, true, "\x02\x01\x04\x03\x06\x05\x08\x07"},
        {16, 1, true, false, true, "\x02\x01\x04\x03\x06\x05\x08\x07"},
        {32, 1, false, true, true, "\x04\x03\x02\x01\x08\x07\x06\x05"},
        {64, 1, true, false, true, "\x08\x07\x06\x05\x04\x03\x02\x01"},
        {16, 0, false, true, true, "\x02\x01\x04\x03\x06\x05\x08\x07"},  // absent counts as none
        {8, 1, false, true, true, strip},
        {16, 1, true, true, true, strip},
        {16, 5, false, false, true, strip},
        // LZW data of 16-bit samples would be read byte-swapped after the
        // move: refused, nothing written.
        {16, 5, false, true, false, ""},
        {32, 32773, true, false, false, ""},
        {64, 8, false, true, false, ""},
        {1, 4, false, true, true, strip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, compression " + std::to_string(c.compression));
        auto fields = OneStrip(c.bits, c.compression, strip);
        // Compression 0 in the table stands for a source without tag 259.
        if (c.compression == 0) fields.erase(fields.begin() + 3);
        const SCopy copy =
            CopyDirectory(Source(c.sourceBigEndian, strip, fields), c.sourceBigEndian, c.targetBigEndian);
        EXPECT_EQ(copy.result, c.result);
        if (!c.result) {
            // Eight bytes are just the header that CopyDirectory wrote, so the refusal came before
            // any output.
            EXPECT_EQ(copy.file.bytes.size(), 8u);
            continue;
        }
        EXPECT_EQ(copy.file.Number(copy.file.Entry(273).valuesAt, 4), 8u);  // the new offset, in the word
        EXPECT_EQ(copy.file.Numbers(279), std::vector<std::uint64_t>{8});
        EXPECT_EQ(Strip(copy.file), c.copied);
    }
}

TEST(DictionaryCopy, EveryBlockStartsAtAnEvenPosition) {
    // A strip at an odd source offset, copied into an output at an odd
    // position: a zero byte, then the strip.
    const std::string strip = "\x11\x22\x33";
    const std::string text = "odd text";
    auto fields = OneStrip(8, 1, strip, 9);
    // Eight characters do not fit the value word, so the text becomes a block of its own whose
    // position can be checked.
    fields.push_back({270, kTypeAscii, std::vector<std::uint64_t>(text.begin(), text.end())});
    const SCopy copy = CopyDirectory(Source(false, strip, fields, 9), false, false, -1, 9);
    ASSERT_TRUE(copy.result);
    EXPECT_EQ(copy.file.bytes[9], '\0');
    // The output stands at 9, the zero byte takes that place and the strip begins at 10. It ends
    // at 13, odd again, so the blocks after it need the rule as well.
    EXPECT_EQ(copy.file.Number(copy.file.Entry(273).valuesAt, 4), 10u);
    EXPECT_EQ(Strip(copy.file), strip);
    const SWritten description = copy.file.Entry(270);
    EXPECT_EQ(description.valuesAt % 2, 0u);
    EXPECT_EQ(copy.file.bytes.substr(description.valuesAt, text.size()), text);
    EXPECT_EQ(copy.file.Directory() % 2, 0u);
}

TEST(DictionaryCopy, ValuesKeepTheirMeaningInTheOtherByteOrder) {
    const std::uint64_t pi = 0x400921FB54442D18;  // 3.141592653589793
    // Numbers such as 0x12345678 read differently backwards, so a missing swap or one of the wrong
    // width shows. The BYTE, ASCII and UNDEFINED entries must keep their byte sequence instead.
    const std::vector<SField> fields = {
        {256, kTypeShort, {2}},
        {258, kTypeShort, {8, 8, 8}},
        {282, kTypeRational, {300, 1}},
        {283, kTypeRational, {0x12345678, 0x9ABCDEF0}},
        {301, kTypeShort, {1, 2, 0xFFFE, 4}},
        {318, kTypeLong, {0xDEADBEEF, 7}},
        {33550, kTypeDouble, {pi, 0x3FF0000000000000}},
        {33551, kTypeSRational, {0xFFFFFFFF, 3}},
        {305, kTypeAscii, {'p', 'r', 'o', 'g', 'r', 'a', 'm', 0}},
        {700, kTypeByte, {1, 2, 3, 4, 5, 6}},
        {0x9000, kTypeUndefined, {'0', '2', '3', '2'}},
    };
    for (const bool sourceBigEndian : {false, true}) {
        const SCopy copy =
            CopyDirectory(Source(sourceBigEndian, "", fields), sourceBigEndian, !sourceBigEndian);
        ASSERT_TRUE(copy.result);
        for (const SField& field : fields) {
            SCOPED_TRACE(field.tag);
            EXPECT_EQ(copy.file.Entry(field.tag).type, field.type);
            EXPECT_EQ(copy.file.Entry(field.tag).count, Count(field));
            // Numbers are compared where the values lie out of line. For entries packed into the
            // word, such as tag 256, this test checks type and count.
            if (Count(field) * SizeOf(field.type) > 4) {
                EXPECT_EQ(copy.file.Numbers(field.tag), field.numbers);
            }
        }
    }
}

TEST(DictionaryCopy, SubIfdsAreDroppedAndAPackedPageNumberReplaced) {
    struct Case {
        int pageNumber;
        std::vector<std::uint64_t> page;
    };
    // A page number of 0 or more replaces both SHORTs, so 3 turns {1, 5} into {3, 0}. 0 is a real
    // page number, while -1 keeps the source's pair.
    for (const Case& c : {Case{3, {3, 0}}, Case{-1, {1, 5}}, Case{0, {0, 0}}}) {
        std::vector<SField> fields = {
            {256, kTypeShort, {2}}, {297, kTypeShort, {1, 5}}, {330, kTypeLong, {8}}};
        // Going from big-endian to little-endian, the packed SHORTs have to be swapped one by one:
        // 00 01 00 05 becomes 01 00 05 00. Swapping the whole word would exchange the two numbers.
        const std::string source = Source(true, "", fields);
        const SCopy copy = CopyDirectory(source, true, false, c.pageNumber);
        ASSERT_TRUE(copy.result);
        EXPECT_EQ(copy.file.Entry(330).count, 0u);
        // Three entries went in and one is dropped; the count at the head of the directory must
        // say so, or a reader would take the next offset for part of an entry.
        EXPECT_EQ(copy.file.Number(copy.file.Directory(), 2), 2u);
        const SWritten page = copy.file.Entry(297);
        EXPECT_EQ((std::vector<std::uint64_t>{copy.file.Number(page.valuesAt, 2),
                                              copy.file.Number(page.valuesAt + 2, 2)}),
                  c.page);
    }
}

TEST(DictionaryCopy, ChunkTablesAreWrittenAsLongTablesOfTheChunksCopied) {
    // Placed at 8, the letters lie at 8 to 11, 12 to 13 and 14 to 19. Different letters and
    // lengths make a mixed-up chunk visible.
    const std::string data = "AAAABBCCCCCC";
    struct Case {
        std::string name;
        SField offsets, counts;
        std::vector<std::string> chunks;
    };
    const Case cases[] = {
        {"LONG strips", {273, kTypeLong, {8, 12, 14}}, {279, kTypeLong, {4, 2, 6}}, {"AAAA", "BB", "CCCCCC"}},
        {"SHORT strips",
         {273, kTypeShort, {8, 12, 14}},
         {279, kTypeShort, {4, 2, 6}},
         {"AAAA", "BB", "CCCCCC"}},
        {"two packed SHORT strips", {273, kTypeShort, {8, 12}}, {279, kTypeShort, {4, 2}}, {"AAAA", "BB"}},
        {"tiles", {324, kTypeLong, {14, 8}}, {325, kTypeLong, {6, 4}}, {"CCCCCC", "AAAA"}},
        // Tables of unequal length carry the chunks both describe.
        {"unequal", {273, kTypeLong, {8, 12, 14}}, {279, kTypeLong, {4, 2}}, {"AAAA", "BB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SCopy copy =
            CopyDirectory(Source(false, data, {{256, kTypeShort, {2}}, c.offsets, c.counts}), false, true);
        ASSERT_TRUE(copy.result);
        const SWritten offsets = copy.file.Entry(c.offsets.tag);
        const SWritten counts = copy.file.Entry(c.counts.tag);
        // Two packed SHORTs take four bytes, but as LONGs they take eight, so such a table moves
        // out of line in the copy.
        EXPECT_EQ(offsets.type, kTypeLong);
        EXPECT_EQ(counts.type, kTypeLong);
        ASSERT_EQ(offsets.count, c.chunks.size());
        ASSERT_EQ(counts.count, c.chunks.size());
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            const std::uint32_t at = copy.file.Number(offsets.valuesAt + 4 * i, 4);
            EXPECT_EQ(at % 2, 0u);
            EXPECT_EQ(copy.file.Number(counts.valuesAt + 4 * i, 4), c.chunks[i].size());
            EXPECT_EQ(copy.file.bytes.substr(at, c.chunks[i].size()), c.chunks[i]);
        }
    }
}

TEST(DictionaryCopy, OnlyWhatLiesInsideTheSourceIsCopied) {
    // Tables claiming 2^31 - 1 entries, a converted strip of 4 GiB, values
    // past the end: the copy is bounded by the source's bytes and quick.
    // Counts asserted: the bytes written and the entries copied, bounded by
    // the source's bytes; the time is a hang bound only.
    const std::vector<SField> fields = {
        {256, kTypeShort, {2}},
        {258, kTypeShort, {16}},
        {259, kTypeShort, {1}},
        {273, kTypeLong, {8, 8}, 0x7FFFFFFF},
        {279, kTypeLong, {0xFFFFFFFF, 4}, 0x7FFFFFFF},
        {305, kTypeAscii, {'a', 'b', 'c', 'd', 'e', 0}, 0x7FFFFFFF},
        {306, kTypeAscii, {'2', '0', '2', '6', 0}},
    };
    const auto started = std::chrono::steady_clock::now();
    const SCopy copy = CopyDirectory(Source(false, "\x01\x02\x03\x04\x05", fields), false, true);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    ASSERT_TRUE(copy.result);
    EXPECT_LT(copy.file.bytes.size(), 1000u);
    // The offset table starts at 13, behind the five data bytes, and the source is 130 bytes long.
    // That leaves 117 bytes, room for 29 LONGs.
    EXPECT_LT(copy.file.Entry(273).count, 30u);  // as many as the rest of the source holds
    EXPECT_EQ(copy.file.Entry(305).count, 0u);   // left out
    // A false count costs that entry alone: the neighbouring text, whose five bytes are all there,
    // is copied.
    EXPECT_EQ(copy.file.Entry(306).count, 5u);
}

TEST(DictionaryCopy, EmptySourceMissingInputAndFailingOutput) {
    const auto input = Testing::Input(Source(false, "", {{256, kTypeShort, {2}}}), false);
    CDictionary source;
    ASSERT_TRUE(source.Read(input, 8));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(memory, false));

    CDictionary empty, target;
    // Neither an empty source directory nor a missing output may leave a trace, in the stream or
    // in the target. The target is used again below, so a refused copy must leave it usable.
    EXPECT_FALSE(target.Copy(empty, output, input, -1));
    EXPECT_FALSE(target.Copy(source, nullptr, input, -1));
    output->Flush();
    EXPECT_EQ(memory->GetLength(), 0);
    EXPECT_EQ(target.GetCount(), 0);

    // Without an input the packed values still travel.
    EXPECT_TRUE(target.Copy(source, output, nullptr, -1));
    EXPECT_EQ(target.GetCount(), 1);

    // /dev/full is a Linux device that can be opened but fails writes for lack of space.
    const ZAZ::CObjectPtr<ZAZ::CFileStream> full(
        new ZAZ::CFileStream("/dev/full", ZAZ::CFileStream::eWrite, nullptr));
    if (!full->IsValid()) GTEST_SKIP() << "no /dev/full";
    const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> refusing(
        new ZAZ::CBufferedOutputStream(full, false, 16));
    CDictionary refused;
    // Output is buffered, so the write error may show in Copy or not before Flush; either is
    // accepted, and the test fails if both report success.
    EXPECT_FALSE(refused.Copy(source, refusing, input, -1) && refusing->Flush());
}

// Samples of 16, 32 or 64 bits compressed on some page.
bool HasCompressedWideSamples(CDocument& document) {
    for (int page = 1; page <= document.GetPageCount(); ++page) {
        const CDictionary& directory = document.GetPage(page)->GetDictionary();
        const CEntry* compression = directory.GetEntry(259);
        int bits[8] = {};
        directory.GetEntry(258)->GetIntArray(document.GetInput(), 8, bits);
        const bool wide = bits[0] == 16 || bits[0] == 32 || bits[0] == 64;
        // A missing compression entry counts as uncompressed, as does the value 1.
        if (wide && compression && compression->m_value > 1) return true;
    }
    return false;
}

// What tiffcmp finds different between the files' tags and samples, but for
// the heading of each directory of a file of several. Its warnings of private
// tags concern source and copy alike.
std::string Differences(const std::filesystem::path& first, const std::filesystem::path& second) {
    // An empty result means no difference. The heading lines are removed because they would
    // otherwise count as one. The paths stand in single quotes, so they must not contain that
    // character.
    return Testing::RunTool("tiffcmp '" + first.string() + "' '" + second.string() +
                            "' 2>/dev/null | grep -v '^Directory [0-9]*:$'");
}

// tiffcmp reads samples by rows only, and compressed ones only where libtiff
// decodes rows: tiles and JPEG data become uncompressed strips through tiffcp.
std::filesystem::path Stripped(const std::filesystem::path& file, const std::filesystem::path& target) {
    Testing::RunTool("tiffcp -c none -s '" + file.string() + "' '" + target.string() + "' 2>/dev/null");
    return target;
}

// Every directory of the TIFF fixtures, carried into a file of the other byte
// order and back, is the same image to libtiff's tiffcmp.
TEST(DictionaryCopy, CopiesBetweenByteOrdersCompareEqualWithTiffcmp) {
    if (!std::filesystem::exists("/usr/bin/tiffcmp")) GTEST_SKIP() << "tiffcmp (libtiff-tools) missing";
    const std::filesystem::path data = CVRN_TEST_DATA_DIR + "/tiff";
    std::vector<std::filesystem::path> files = {data / "be.tif", data / "multi-be.tif", data / "types.tif"};
    for (const auto& entry : std::filesystem::directory_iterator(data / "images")) {
        // Old-style JPEG data is reached through offsets of tags the copy
        // does not know, which keep their source meaning.
        if (entry.path().extension() == ".tif" &&
            entry.path().filename().string().find("oldjpeg") == std::string::npos)
            files.push_back(entry.path());
    }
    // The process id keeps test processes that run at the same time out of each other's files.
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("cvrn-tifcopy-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    int compared = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        const std::string source{std::istreambuf_iterator<char>(in), {}};
        std::string current = source;
        // The file compared with itself gives the baseline: what is printed here comes from
        // tiffcmp being unable to read the rows, not from a copy.
        const std::string unreadableRows = Differences(path, path);
        for (const bool bigEndian : {source[0] == 'I', source[0] != 'I'}) {
            // Every page in turn, linked in order.
            const ZAZ::CObjectPtr<CDocument> document(
                new CDocument(Testing::Memory(current), nullptr, false));
            const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
            std::vector<std::uint32_t> directories;
            bool refused = false;
            {
                const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
                    new ZAZ::CBufferedOutputStream(memory, bigEndian));
                CTiffBytes header(bigEndian);
                header.Header(0);
                output->Write(reinterpret_cast<const unsigned char*>(header.Bytes().data()), 8);
                for (int page = 1; page <= document->GetPageCount(); ++page) {
                    CDictionary copy;
                    const CDictionary& from = document->GetPage(page)->GetDictionary();
                    if (!copy.Copy(from, output, document->GetInput(), -1)) {
                        refused = true;
                        break;
                    }
                    directories.push_back(static_cast<std::uint32_t>(copy.GetOffset()));
                }
                output->Flush();
            }
            // Fails both for a needless refusal and for a copy that should have been refused.
            EXPECT_EQ(refused, HasCompressedWideSamples(*document));
            if (refused) break;
            std::string copied = Testing::Contents(memory);
            // The first link sits at byte 4 of the header, later ones in the four bytes behind the
            // previous directory's entries. For a directory at 100 with 10 entries that is 100 + 2
            // + 120 = 222.
            for (std::size_t i = 0; i < directories.size(); ++i) {
                CTiffBytes link(bigEndian);
                link.U32(directories[i]);
                copied.replace(i == 0 ? 4
                                      : directories[i - 1] + 2 +
                                            12 * ReadNumber(copied, directories[i - 1], 2, bigEndian),
                               4, link.Bytes());
            }
            const std::filesystem::path target =
                work / (path.stem().string() + (bigEndian ? "-be.tif" : "-le.tif"));
            std::ofstream(target, std::ios::binary) << copied;
            // Both rounds are compared with the fixture itself, so a loss in the first round still
            // shows in the second.
            EXPECT_EQ(Differences(path, target), unreadableRows);
            // If tiffcmp cannot read the rows, equal output says nothing about the samples, so
            // both files are turned into plain strips and compared once more.
            if (!unreadableRows.empty()) {
                EXPECT_EQ(
                    Differences(Stripped(path, work / "source.tif"), Stripped(target, work / "copy.tif")),
                    "");
            }
            ++compared;
            current = copied;
        }
    }
    std::filesystem::remove_all(work);
    // Keeps the test from passing when few fixtures are found. A file copied both ways counts
    // twice, so more than 60 takes at least 31 files.
    EXPECT_GT(compared, 60);
}

}  // namespace
}  // namespace TIFF
