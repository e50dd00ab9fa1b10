/*
 * Checks how TIFF directories and their entries are read from and written to byte strings laid out
 * by hand, often in both byte orders. Reading goes through CDictionary::Read at the directory's
 * offset; the entries are then asked for integers, rationals, texts or dates with the same input,
 * because an entry holds just one value word, which is either the packed values or the offset of
 * values elsewhere in the file. Writing goes the other way: values are set first, which may put
 * them into the output, and the directory that refers to them is written after them. CErrorCodes
 * collects the reported codes, so the tests can tell a reported refusal from a silent one.
 */
#include "cvrntiff/tifdictionary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tiffbytes.h"

namespace TIFF {
namespace {

using Testing::CErrorCodes;
using Testing::CTiffBytes;
using Testing::Input;

// A directory at offset 8 of one entry whose value field `field` writes.
std::string OneEntry(bool bigEndian, unsigned type, std::uint32_t count,
                     const std::function<void(CTiffBytes&)>& field) {
    // The directory is a count, one entry of tag 300 and the offset of the next directory. The
    // callback must write exactly four bytes, or the closing offset moves out of its place.
    CTiffBytes bytes(bigEndian);
    bytes.Header(8).U16(1).U16(300).U16(type).U32(count);
    field(bytes);
    bytes.U32(0);
    return bytes.Bytes();
}

TEST(TiffEntry, ValueWordByTypeAndCount) {
    // The byte order applies to each number and not to the value word as a whole. The shorts 1 and
    // 2 therefore give 0x00010002 in both orders, with the first value in the high half.
    const auto u16 = [](unsigned a, unsigned b) { return [=](CTiffBytes& t) { t.U16(a).U16(b); }; };
    const auto u32 = [](std::uint32_t v) { return [=](CTiffBytes& t) { t.U32(v); }; };
    const auto raw = [](unsigned a, unsigned b, unsigned c, unsigned d) {
        return [=](CTiffBytes& t) { t.U8(a).U8(b).U8(c).U8(d); };
    };
    // A single value comes out plain, sign-extended for the signed types, and the unused bytes are
    // ignored: 0xAAAA behind the short 0x1234 leaves no trace. Several values that fit in four
    // bytes are packed from the top, so the bytes 1, 2, 3 give 0x01020300. Anything larger leaves
    // the offset. A count of 2^32 - 1 is handled like a single value, and a rational of count 0
    // drops the 100 in its field.
    const struct {
        const char* label;
        unsigned type;
        std::uint32_t count;
        std::function<void(CTiffBytes&)> field;
        std::uint32_t value;
        bool wrongType;
    } cases[] = {
        {"short", 3, 1, u16(0x1234, 0xAAAA), 0x1234, false},
        {"sshort sign-extended", 8, 1, u16(0xFFFE, 0), 0xFFFFFFFE, false},
        {"byte", 1, 1, raw(0x9A, 1, 2, 3), 0x9A, false},
        {"sbyte sign-extended", 6, 1, raw(0x80, 1, 2, 3), 0xFFFFFF80, false},
        {"ascii", 2, 1, raw('A', 0, 0, 0), 0x41, false},
        {"long", 4, 1, u32(0xDEADBEEF), 0xDEADBEEF, false},
        {"short of count 2^32 - 1", 3, 0xFFFFFFFF, u16(9, 0), 9, false},
        {"three bytes packed", 1, 3, raw(1, 2, 3, 0), 0x01020300, false},
        {"four undefined packed", 7, 4, raw(1, 2, 3, 4), 0x01020304, false},
        {"two shorts packed", 3, 2, u16(1, 2), 0x00010002, false},
        {"two sshorts packed", 8, 2, u16(0xFFFF, 3), 0xFFFF0003, false},
        {"longs at an offset", 4, 2, u32(100), 100, false},
        {"rational of count 0", 5, 0, u32(100), 0, false},
        {"rational", 5, 1, u32(100), 100, false},
        {"double", 12, 1, u32(100), 100, false},
        {"float of count 1", 11, 1, u32(0x3FC00000), 0x3FC00000, true},
        {"floats at an offset", 11, 2, u32(100), 100, false},
        {"type 0", 0, 1, u32(5), 5, true},
        {"type 13 packed", 13, 3, raw(1, 2, 3, 4), 0x01020304, false},
        {"type 13 of count 1", 13, 1, u32(5), 5, true},
    };
    for (bool bigEndian : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (bigEndian ? " (big-endian)" : ""));
            CErrorCodes errors;
            CDictionary dictionary(&errors);
            ASSERT_TRUE(dictionary.Read(Input(OneEntry(bigEndian, c.type, c.count, c.field), bigEndian), 8));
            const CEntry* entry = dictionary.GetEntry(300);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->m_type, c.type);
            // The count is kept as a signed int, so 2^32 - 1 is stored as -1 and has to be cast
            // back to compare.
            EXPECT_EQ(static_cast<std::uint32_t>(entry->m_count), c.count);
            EXPECT_EQ(entry->m_value, c.value);
            // A wrong type is reported but does not fail the read: the entry stays in the
            // dictionary with its type, count and value word.
            EXPECT_EQ(errors.m_codes, c.wrongType ? std::vector<TPDFErrorCode>{kInvalidEntryType}
                                                  : std::vector<TPDFErrorCode>{});
        }
    }
}

TEST(TiffDictionary, EntryCountsAndOrder) {
    // The values on both sides of the two limits: a directory has to have at least one entry and
    // at most 500.
    for (const unsigned count : {0u, 1u, 500u, 501u}) {
        SCOPED_TRACE(count);
        CDictionary dictionary;
        EXPECT_EQ(dictionary.Read(Input(CTiffBytes().Header(8).Directory(count, 0).Bytes(), false), 8),
                  count >= 1 && count <= 500);
    }
    // Tags out of order in the file read sorted; a RATIONAL of count 0 still
    // takes its twelve bytes.
    CTiffBytes bytes;
    // The next offset is 8, the directory's own place. Read only stores it; a caller that follows
    // the chain has to deal with loops itself.
    bytes.Header(8).U16(3).Entry(0x8298, 3, 1, 1).Entry(282, 5, 0, 0).Entry(257, 3, 1, 9).U32(8);
    CDictionary dictionary;
    ASSERT_TRUE(dictionary.Read(Input(bytes.Bytes(), false), 8));
    ASSERT_EQ(dictionary.GetCount(), 3);
    // Sorted, the tags are 257, 282 and 0x8298, although the file has them in another order.
    EXPECT_EQ(dictionary.GetAt(0).m_tag, 257);
    EXPECT_EQ(dictionary.GetAt(2).m_tag, 0x8298);
    EXPECT_EQ(dictionary.GetEntry(257)->m_value, 9u);
    EXPECT_EQ(dictionary.GetEntry(282)->m_count, 0);
    EXPECT_EQ(dictionary.GetEntry(258), nullptr);
    EXPECT_EQ(dictionary.GetOffset(), 8);
    EXPECT_EQ(dictionary.GetNextOffset(), 8);
    EXPECT_EQ(CDictionary().GetEntry(257), nullptr);
    // Offset 0 is refused even by a dictionary that has just read the same bytes at offset 8.
    EXPECT_FALSE(dictionary.Read(Input(bytes.Bytes(), false), 0));
}

TEST(TiffDictionary, CutOffDirectoryReadsAllOnes) {
    // What is left is the header, the entry count, the first entry and six bytes of the second:
    // its tag, its type and half of its count.
    const std::string bytes = CTiffBytes().Header(8).Directory(3, 0).Bytes().substr(0, 8 + 2 + 12 + 6);
    CDictionary dictionary;
    // A directory that is cut off still counts as read, so callers can meet entries made up of
    // missing bytes.
    ASSERT_TRUE(dictionary.Read(Input(bytes, false), 8));
    EXPECT_EQ(dictionary.GetAt(0).m_value, 1u);
    // The second entry has tag and type but a count of only two bytes.
    EXPECT_EQ(dictionary.GetAt(1).m_count, -1);
    // Nothing of the third entry is in the file, so even its tag reads as all ones.
    EXPECT_EQ(dictionary.GetAt(2).m_tag, 0xFFFF);
    // The missing next offset is the exception: it comes out as 0, which ends the chain, and not
    // as all ones.
    EXPECT_EQ(dictionary.GetNextOffset(), 0);
}

TEST(TiffEntry, IntegersFromTheFileInItsByteOrder) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        CTiffBytes bytes(bigEndian);
        // Seven entries end at 8 + 2 + 7 * 12 + 4 = 98, so the padding below brings the values to
        // offset 100, where the entries expect them.
        bytes.Header(8).U16(7);
        // Some entries share bytes on purpose. 303 and 304 read the same five bytes at 120 as
        // signed and unsigned, so 0x80 gives -128 and 128; 305 claims the two longs at 112 as
        // rationals.
        bytes.Entry(300, 3, 3, 100).Entry(301, 8, 3, 106).Entry(302, 4, 2, 112).Entry(303, 6, 5, 120);
        bytes.Entry(304, 1, 5, 120).Entry(305, 5, 2, 112).Entry(306, 3, 4, 126).U32(0);
        while (bytes.Size() < 100) bytes.U8(0);
        bytes.U16(1).U16(65535).U16(3).U16(0xFFFF).U16(5).U16(0x8000).U32(70000).U32(0xFFFFFFFE);
        bytes.U8(0x80).U8(1).U8(0xFF).U8(2).U8(3).U8(0).U16(7).U16(8).U8(9);  // the last SHORTs cut off
        CErrorCodes errors;
        CDictionary dictionary(&errors);
        const auto input = Input(bytes.Bytes(), bigEndian);
        ASSERT_TRUE(dictionary.Read(input, 8));
        const auto values = [&](TTag tag, int maximum) {
            // Slots that GetIntArray does not fill keep the 42 and so show up in the comparison.
            std::vector<int> read(8, 42);
            EXPECT_TRUE(dictionary.GetEntry(tag)->GetIntArray(input, maximum, read.data()));
            read.resize(static_cast<std::size_t>(maximum));
            return read;
        };
        EXPECT_EQ(values(300, 3), std::vector<int>({1, 65535, 3}));
        // The smaller of the entry's count and the caller's maximum decides: three values are
        // stored, but two are asked for.
        EXPECT_EQ(values(300, 2), std::vector<int>({1, 65535}));
        EXPECT_EQ(values(301, 3), std::vector<int>({-1, 5, -32768}));
        EXPECT_EQ(values(302, 2), std::vector<int>({70000, -2}));
        EXPECT_EQ(values(303, 5), std::vector<int>({-128, 1, -1, 2, 3}));
        EXPECT_EQ(values(304, 5), std::vector<int>({128, 1, 255, 2, 3}));
        // Values past the end of the file read with all bits set.
        EXPECT_EQ(values(306, 4), std::vector<int>({7, 8, 0xFFFF, 0xFFFF}));
        int rational[2] = {};
        // Rationals stored at an offset have no integer form; the call fails and reports one
        // error.
        EXPECT_FALSE(dictionary.GetEntry(305)->GetIntArray(input, 2, rational));
        EXPECT_EQ(errors.m_codes.size(), 1u);
        // The values start at 126 and the file ends at 131. Five bytes hold two whole shorts, and
        // the single byte left over does not count.
        EXPECT_EQ(dictionary.GetEntry(306)->GetAvailableCount(input), 2);
        // Three shorts do not fit in the value word, so without an input there is nothing to read
        // them from.
        EXPECT_FALSE(dictionary.GetEntry(300)->GetIntArray(nullptr, 3, rational));
    }
}

TEST(TiffEntry, IntegersFromTheValueWord) {
    // These entries are built by hand and read without an input, so the result can come from the
    // value word alone. The 42s are slots that stay untouched: a count of 0 and the unknown type
    // 20 both answer true and write nothing, so a true result does not mean the array was filled.
    // A single rational or float gives its value word as it is, unconverted.
    const struct {
        TType type;
        int count;
        std::uint32_t value;
        std::vector<int> values;
    } cases[] = {
        {kTypeByte, 3, 0x01FF0300, {1, 255, 3}},
        {kTypeSByte, 2, 0x01FF0000, {1, -1}},
        {kTypeShort, 2, 0xFFFF0002, {65535, 2}},
        {kTypeSShort, 2, 0xFFFF0002, {-1, 2}},
        {kTypeRational, 1, 300, {300}},
        {kTypeFloat, 1, 0x3FC00000, {0x3FC00000}},
        {kTypeLong, 0, 300, {42}},
        {20, 3, 0x01020300, {42, 42, 42}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CEntry entry;
        entry.m_type = c.type;
        entry.m_count = c.count;
        entry.m_value = c.value;
        // The array is as long as the expected result, and that length is also the maximum passed,
        // one more than the count in the case of count 0.
        std::vector<int> values(c.values.size(), 42);
        EXPECT_TRUE(entry.GetIntArray(nullptr, static_cast<int>(values.size()), values.data()));
        EXPECT_EQ(values, c.values);
    }
}

TEST(TiffEntry, Rationals) {
    for (bool bigEndian : {false, true}) {
        CTiffBytes bytes(bigEndian);
        // Three entries end at 8 + 2 + 3 * 12 + 4 = 50, where the rationals begin. Three of them
        // take 24 bytes, so the one of tag 283 is at 74. Tag 284 points to the same place as 282
        // but has type SHORT.
        bytes.Header(8).U16(3).Entry(282, 5, 3, 50).Entry(283, 5, 1, 74).Entry(284, 3, 3, 50).U32(0);
        bytes.U32(7200000).U32(100000).U32(1).U32(0).U32(0xFFFFFFFF).U32(2).U32(3).U32(4);
        CErrorCodes errors;
        CDictionary dictionary(&errors);
        const auto input = Input(bytes.Bytes(), bigEndian);
        ASSERT_TRUE(dictionary.Read(input, 8));
        const CEntry& three = *dictionary.GetEntry(282);
        double reals[4] = {};
        CRational rationals[4];
        ASSERT_TRUE(three.GetFloatArray(input, 4, reals));
        // 7200000 / 100000 is 72.
        EXPECT_DOUBLE_EQ(reals[0], 72.0);
        EXPECT_TRUE(std::isinf(reals[1]));  // a zero denominator as the division gives it
        // The numerator is unsigned: 0xFFFFFFFF is 4294967295 and not -1.
        EXPECT_DOUBLE_EQ(reals[2], 4294967295.0 / 2);
        // The entry has three values, so the fourth slot is still zero although the caller offered
        // room for four.
        EXPECT_EQ(reals[3], 0.0);
        ASSERT_TRUE(three.GetRationalArray(input, 1, rationals));
        EXPECT_EQ(rationals[0].m_numerator, 7200000u);
        EXPECT_EQ(rationals[0].m_denominator, 100000u);
        EXPECT_DOUBLE_EQ(dictionary.GetEntry(283)->GetFloat(input), 0.75);
        const CEntry& shorts = *dictionary.GetEntry(284);
        // On a wrong type the two array getters fail and report one code each. GetRational and
        // GetFloat below fail without a report, which is why the number of codes stays at 2.
        EXPECT_FALSE(shorts.GetFloatArray(input, 2, reals));
        EXPECT_FALSE(shorts.GetRationalArray(input, 2, rationals));
        EXPECT_EQ(errors.m_codes.size(), 2u);
        EXPECT_FALSE(shorts.GetRational(input, rationals[0]));
        EXPECT_EQ(shorts.GetFloat(input), 0.0);
        EXPECT_EQ(errors.m_codes.size(), 2u);
        // GetFloat has no way to signal failure other than 0.0, which a stored zero gives as well.
        EXPECT_EQ(three.GetFloat(nullptr), 0.0);
    }
}

// The text of an entry read into a buffer of `size` bytes: result and text.
std::pair<int, std::string> Text(const CEntry& entry, ZAZ::CBufferedInputStream* input, int size) {
    // The filler makes a missing terminator visible: with no zero byte in the buffer, the text
    // returned would run on into the '#' characters.
    std::string buffer(static_cast<std::size_t>(size), '#');
    const int result = entry.GetAsciiString(input, buffer.data(), size);
    return {result, buffer.substr(0, buffer.find('\0'))};
}

TEST(TiffEntry, Texts) {
    CTiffBytes bytes;
    bytes.Header(8).U16(7);
    // Texts of up to four bytes are in the value word, longer ones at their offset. Tag 272 wants
    // five bytes at 120, where only "xyz" is left.
    bytes.EntryBytes(269, 2, 3, {'A', 'B', 0, 0}).EntryBytes(270, 2, 1, {0, 0, 0, 0});
    bytes.Entry(271, 2, 20, 100).Entry(272, 7, 5, 120).Entry(273, 2, 0, 0);
    bytes.Entry(305, 2, 0x7FFFFFFF, 100).Entry(306, 2, 0xFFFFFFFF, 100).U32(0);
    while (bytes.Size() < 100) bytes.U8(0);
    bytes.Text("abcdefghijklmnopqrst").Text("xyz");  // the UNDEFINED text runs past the end
    CErrorCodes errors;
    CDictionary dictionary(&errors);
    const auto input = Input(bytes.Bytes(), false);
    ASSERT_TRUE(dictionary.Read(input, 8));
    const auto entry = [&](TTag tag) -> const CEntry& { return *dictionary.GetEntry(tag); };
    // A null buffer of size 0 asks for the size needed. The answer is the count plus one for a
    // terminator, here 3 + 1, even if the stored text ends with its own zero.
    EXPECT_EQ(entry(269).GetAsciiString(input, nullptr, 0), 4);
    // Three bytes are enough, fewer than the size asked for above, because the third stored byte
    // is already the zero.
    EXPECT_EQ(Text(entry(269), input, 3), std::make_pair(3, std::string("AB")));
    EXPECT_EQ(Text(entry(270), input, 1), std::make_pair(1, std::string()));
    // These 20 characters have no zero in the file, so the full 21 bytes are needed.
    EXPECT_EQ(Text(entry(271), input, 21), std::make_pair(21, std::string("abcdefghijklmnopqrst")));
    // No room for the terminator: the last byte gives way to it.
    EXPECT_EQ(Text(entry(271), input, 20), std::make_pair(0, std::string("abcdefghijklmnopqrs")));
    EXPECT_EQ(Text(entry(271), input, 19).first, 0);
    // A text of count 0 is no failure: it is empty and the result is 1, for the terminator alone.
    // A result of 0 stands for failure.
    EXPECT_EQ(Text(entry(273), input, 1), std::make_pair(1, std::string()));
    EXPECT_EQ(entry(273).GetAsciiString(input, nullptr, 0), 1);
    // Counts beyond the bytes of the file are refused before any buffer is
    // sized from them.
    EXPECT_EQ(entry(272).GetAsciiString(input, nullptr, 0), 0);
    EXPECT_EQ(entry(305).GetAsciiString(input, nullptr, 0), 0);
    // This count is held as -1, so it has to be refused as a negative number; comparing it with
    // the size of the file would not be enough.
    EXPECT_EQ(entry(306).GetAsciiString(input, nullptr, 0), 0);
    EXPECT_EQ(Text(entry(306), input, 64).first, 0);
    // Texts that are too long for the file or for the buffer are refused without a report, unlike
    // a wrong type.
    EXPECT_TRUE(errors.m_codes.empty());

    CEntry longText;
    longText.m_type = kTypeAscii;
    longText.m_count = CEntry::kMaxTextLength + 1;
    longText.m_value = 8;
    // The file is long enough for the refused count as well: 8 + kMaxTextLength + 1 is less than
    // kMaxTextLength + 16. It is therefore the limit that refuses the text, not the end of the
    // file.
    const auto large = Input(std::string(CEntry::kMaxTextLength + 16, 'x'), false);
    EXPECT_EQ(longText.GetAsciiString(large, nullptr, 0), 0);
    longText.m_count = CEntry::kMaxTextLength;
    EXPECT_EQ(longText.GetAsciiString(large, nullptr, 0), CEntry::kMaxTextLength + 1);

    CEntry number;
    number.m_type = kTypeShort;
    // An entry made by hand has no dictionary to give it a place for its errors, so the test sets
    // it.
    number.m_context = &errors;
    EXPECT_EQ(number.GetAsciiString(input, nullptr, 0), 0);
    EXPECT_EQ(errors.m_codes.size(), 1u);
}

TEST(TiffEntry, Dates) {
    CTiffBytes bytes;
    // The three failing or passing kinds are a date at an offset, a text of four zero bytes and an
    // entry that is no text. The date's count of 20 is 19 characters and the zero.
    bytes.Header(8).U16(3).Entry(306, 2, 20, 100).Entry(307, 2, 4, 0).Entry(308, 3, 1, 5).U32(0);
    while (bytes.Size() < 100) bytes.U8(0);
    bytes.Text("2024:03:05 14:07:09").U8(0);
    CErrorCodes errors;
    CDictionary dictionary(&errors);
    const auto input = Input(bytes.Bytes(), false);
    ASSERT_TRUE(dictionary.Read(input, 8));
    ZAZ::CDate date;
    ASSERT_TRUE(dictionary.GetEntry(306)->GetDate(input, date));
    char text[40];
    date.ToString(text, sizeof text, ZAZ::CDate::eCompact);
    EXPECT_STREQ(text, "20240305140709");
    EXPECT_FALSE(dictionary.GetEntry(307)->GetDate(input, date));
    EXPECT_FALSE(dictionary.GetEntry(308)->GetDate(input, date));
    // Both failures are reported, the empty text as well as the wrong type.
    EXPECT_EQ(errors.m_codes.size(), 2u);
}

// A stream that takes no more than `room` bytes.
class CFullStream : public ZAZ::CMemoryStream {
public:
    explicit CFullStream(long long room) : m_room(room) {}
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override {
        // The room is for the whole stream, so what is already written is taken off first, and the
        // result is kept from going below zero. With room 5, a first write of 4 bytes passes whole
        // and a second one is cut to 1; the caller sees the refusal by the smaller count returned.
        const long long left = std::max(0LL, m_room - GetLength());
        return ZAZ::CMemoryStream::OnWrite(data,
                                           static_cast<unsigned long>(std::min<long long>(count, left)));
    }

private:
    long long m_room;
};

// Writes through a buffered output into memory; the written bytes.
std::string Written(bool bigEndian, const std::function<void(ZAZ::CBufferedOutputStream*)>& write) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory(new ZAZ::CMemoryStream());
    {
        // The output ends with this block, so bytes still in its buffer reach the memory before
        // the contents are taken. The callback must not keep the pointer it is given.
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, bigEndian));
        write(output);
    }
    return Testing::Contents(memory);
}

TEST(TiffDictionary, WritesSortedAtAnEvenOffset) {
    CDictionary dictionary;
    const std::string bytes = Written(false, [&](ZAZ::CBufferedOutputStream* output) {
        // Three bytes put the output at an odd position. The directory has to start on an even
        // one, so a zero byte is expected at 3 and the directory at 4.
        output->Write(reinterpret_cast<const unsigned char*>("abc"), 3);
        const int packed[3] = {1, 2, 3};
        const int seven = 7;
        // Tag 257 is added before 256 to show that the order in the file comes from sorting and
        // not from the calls.
        EXPECT_TRUE(dictionary.AddEntry(257, kTypeByte)->SetIntArray(output, 3, packed));
        EXPECT_TRUE(dictionary.AddEntry(256, kTypeShort)->SetIntArray(output, 1, &seven));
        dictionary.AddEntry(258, kTypeLong)->m_count = 0;
        EXPECT_TRUE(dictionary.Write(output));
    });
    // The offset is known only after Write; a caller needs it to point the header or the previous
    // directory here.
    EXPECT_EQ(dictionary.GetOffset(), 4);
    CTiffBytes expected;
    expected.Text("abc").U8(0).U16(3).Entry(256, 3, 1, 7).EntryBytes(257, 1, 3, {1, 2, 3, 0});
    expected.Entry(258, 4, 0, 0).U32(0);
    EXPECT_EQ(bytes, expected.Bytes());
}

TEST(TiffEntry, SettersPackOrWriteValues) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        CDictionary dictionary;
        // The calls below take as many of these as their count says. 0x12345 is too wide for a
        // byte or a short, so only its low bits survive there: 0x45 and 0x2345.
        const int values[5] = {-1, 2, 0x12345, 4, 5};
        const std::string bytes = Written(bigEndian, [&](ZAZ::CBufferedOutputStream* output) {
            // Eight bytes stand where a header would be, so the first values that do not fit in a
            // value word land at offset 8. Those are the three shorts of tag 302.
            output->Write(reinterpret_cast<const unsigned char*>("IIxxyyyy"), 8);
            const auto set = [&](TTag tag, TType type, int count) {
                return dictionary.AddEntry(tag, type)->SetIntArray(output, count, values);
            };
            EXPECT_TRUE(set(300, kTypeSByte, 3));
            EXPECT_TRUE(set(301, kTypeSShort, 2));
            EXPECT_TRUE(set(302, kTypeShort, 3));
            EXPECT_TRUE(set(303, kTypeSLong, 3));
            EXPECT_TRUE(set(304, kTypeUndefined, 5));
            EXPECT_TRUE(set(305, 20, 4));
            EXPECT_TRUE(set(306, kTypeLong, 1));
            // SetIntArray does not write rationals or floats. The refusal is no reason for Write
            // to fail, and the count of 2 is already set in the entry by then.
            EXPECT_FALSE(set(307, kTypeRational, 2));
            EXPECT_FALSE(set(308, kTypeFloat, 2));
            EXPECT_TRUE(dictionary.Write(output));
        });
        // The bytes are packed from the top in both byte orders: -1, 2 and 0x12345 become FF, 02
        // and 45, and the fourth byte stays 0.
        EXPECT_EQ(dictionary.GetEntry(300)->m_value, 0xFF024500u);
        EXPECT_EQ(dictionary.GetEntry(301)->m_value, 0xFFFF0002u);
        EXPECT_EQ(dictionary.GetEntry(305)->m_value, 0xFF024504u);
        EXPECT_EQ(dictionary.GetEntry(306)->m_value, 0xFFFFFFFFu);
        EXPECT_EQ(dictionary.GetEntry(302)->m_value, 8u);
        EXPECT_EQ(dictionary.GetEntry(307)->m_count, 2);

        CDictionary read;
        const auto input = Input(bytes, bigEndian);
        ASSERT_TRUE(read.Read(input, dictionary.GetOffset()));
        const auto readBack = [&](TTag tag, int count) {
            std::vector<int> got(static_cast<std::size_t>(count));
            EXPECT_TRUE(read.GetEntry(tag)->GetIntArray(input, count, got.data()));
            return got;
        };
        EXPECT_EQ(readBack(300, 3), std::vector<int>({-1, 2, 0x45}));
        EXPECT_EQ(readBack(301, 2), std::vector<int>({-1, 2}));
        // Written as an unsigned type, -1 comes back as 0xFFFF; the signed types of tags 301 and
        // 303 give -1 again.
        EXPECT_EQ(readBack(302, 3), std::vector<int>({0xFFFF, 2, 0x2345}));
        EXPECT_EQ(readBack(303, 3), std::vector<int>({-1, 2, 0x12345}));
        EXPECT_EQ(readBack(304, 5), std::vector<int>({255, 2, 0x45, 4, 5}));
        // Type 20 is packed like bytes, but GetIntArray leaves the array untouched for it, so the
        // value word is compared instead.
        EXPECT_EQ(read.GetEntry(305)->m_value, 0xFF024504u);
        EXPECT_EQ(readBack(306, 1), std::vector<int>({-1}));
    }
}

TEST(TiffEntry, RationalsWritten) {
    CEntry single, array;
    // SetFloatArray needs the type set beforehand, as the SHORT at the end shows, while SetFloat
    // makes the entry a rational of count 1 by itself.
    array.m_type = kTypeRational;
    const double values[] = {-1, 0.5, 1e-5, 1e12, std::numeric_limits<double>::quiet_NaN(), 1e6};
    const std::string bytes = Written(false, [&](ZAZ::CBufferedOutputStream* output) {
        // One byte makes the position odd, so the first rational is moved to offset 2. It takes
        // eight bytes, and the array follows at 10.
        output->WriteChar('a');
        EXPECT_TRUE(single.SetFloat(output, 72));
        EXPECT_TRUE(array.SetFloatArray(output, 6, values));
    });
    EXPECT_EQ(single.m_type, kTypeRational);
    EXPECT_EQ(single.m_count, 1);
    EXPECT_EQ(single.m_value, 2u);
    EXPECT_EQ(array.m_value, 10u);
    CTiffBytes expected;
    expected.Text("a").U8(0).U32(7200000).U32(100000);
    // Tiny values keep a denominator that 32 bits hold; huge ones are clamped.
    expected.U32(0).U32(1).U32(5000000).U32(10000000).U32(10000).U32(1000000000);
    // 1e12 is clamped to the largest numerator over 1, NaN is written as 0 / 1, and 1e6 fits as it
    // is.
    expected.U32(0xFFFFFFFF).U32(1).U32(0).U32(1).U32(1000000).U32(1);
    EXPECT_EQ(bytes, expected.Bytes());
    CEntry shorts;
    shorts.m_type = kTypeShort;
    EXPECT_EQ(Written(false,
                      [&](ZAZ::CBufferedOutputStream* output) {
                          // The type is checked before any output, so a refused call does not
                          // leave even a padding byte behind.
                          EXPECT_FALSE(shorts.SetFloatArray(output, 2, values));
                      }),
              "");
}

TEST(TiffDictionary, WriteFailsAsSoonAsTheOutputRefuses) {
    // Eight longs take 32 bytes, so with room for up to 20 the values already fail. With 40 they
    // fit, and it is the directory, 66 bytes for five entries, that runs out of room.
    for (long long room : {0, 5, 20, 40}) {
        SCOPED_TRACE(room);
        const ZAZ::CObjectPtr<CFullStream> full(new CFullStream(room));
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(full, false, 4));
        CDictionary dictionary;
        const int values[8] = {};
        for (TTag tag = 256; tag < 260; ++tag) dictionary.AddEntry(tag, kTypeShort);
        // Write runs only if the values went through, so one of the two steps has to notice the
        // refusal, whichever meets it first.
        EXPECT_FALSE(dictionary.AddEntry(300, kTypeLong)->SetIntArray(output, 8, values) &&
                     dictionary.Write(output));
        // After the failure the same output has to refuse further values too, so a caller cannot
        // go on with a file that has a gap.
        EXPECT_FALSE(CEntry().SetFloat(output, 1.0));
    }
}

}  // namespace
}  // namespace TIFF
