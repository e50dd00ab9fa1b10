/*
 * Feeds cross-reference streams, given as dictionary text and raw bytes, through a fake file into
 * a table, and compares the result, the table's entries and the log with what is expected. Loads
 * go through LoadInto, which first puts in three entries, so that the cases show what a load
 * replaces and what it leaves alone. Render turns chosen entries into one string, so that a case
 * can state its outcome in a line. The last two tests cover writing: the field widths chosen for a
 * set of entries, and the bytes of the rows.
 */
#include "file/pdfxrefstream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdffile_double.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdfxref.h"

namespace {

using PDF::CXRefTable;
using PDF::Testing::CFakeFile;
using PDF::Testing::CLogCapture;

constexpr int kStreamNumber = 900;

// The entries of numbers as "number:kind first/second", kind f (free), n (in
// use) or c (compressed).
std::string Render(CXRefTable& table, const std::vector<int>& numbers) {
    std::string out;
    for (const int number : numbers) {
        const CXRefTable::CEntry& entry = table.GetEntry(number);
        // An entry that was never set shows as f0/0, just like a free entry whose fields are zero.
        const char kind = entry.kind == CXRefTable::eInUse        ? 'n'
                          : entry.kind == CXRefTable::eCompressed ? 'c'
                                                                  : 'f';
        out += (out.empty() ? "" : " ") + std::to_string(number) + ":" + kind + std::to_string(entry.nFirst) +
               "/" + std::to_string(entry.nSecond);
    }
    return out;
}

struct TXRefCase {
    const char* name;
    const char* dictionary;
    std::string data;
    // False where Size is missing or 0, where the data cannot be decoded, and where they end
    // before one full entry. A later shortfall or a refused entry still gives true.
    bool result;
    std::vector<int> numbers;
    const char* entries;  // of numbers after the load; 3, 7 and 11 hold n999/0 before
    const char* log;      // a line the load logs, or null
};

// Loads the stream (dictionary, data) into a table that has entries 3, 7 and
// 11 already.
bool LoadInto(CXRefTable& table, const char* dictionary, const std::string& data) {
    // Generation 0 at position 999. A loaded entry replaces these, as "unknown type" does with 3,
    // but a claim that object 7 lies compressed in stream 7 is ignored.
    for (const int number : {3, 7, 11}) table.AddNewEntry(number, 0, 999, -1, -1);
    CFakeFile file;
    file.AddStream(
        kStreamNumber, 100, [&file, dictionary] { return PDF::Testing::ParseText(dictionary, &file); }, data);
    return PDF::CXRefStream(file.GetObject(kStreamNumber, 0)).LoadXRefTable(table);
}

TEST(XRefStreamTest, EntriesReadIntoTheTable) {
    using namespace std::string_literals;
    // With W[1 2 1] a row has four bytes: 01 00 0F 00 is type 1, first field 0x000F, second field
    // 0, hence n15/0. A type width of 0 means type 1. The s suffix keeps the zero bytes, at the
    // first of which a plain literal would end the string. Among the refused values, generation
    // 0x00010000 is one more than 65535, and the position has the top bit of 64 set.
    const TXRefCase cases[] = {
        {"three kinds",
         "<</Size 3/W[1 2 1]/Index[0 3]>>",
         "\x00\x00\x00\xFF\x01\x00\x0F\x00\x02\x00\x05\x02"s,
         true,
         {0, 1, 2},
         "0:f0/255 1:n15/0 2:c5/2",
         nullptr},
        {"no type field",
         "<</Size 2/W[0 3 1]>>",
         "\x00\x00\x0A\x00\x01\x00\x00\x03"s,
         true,
         {0, 1},
         "0:n10/0 1:n65536/3",
         nullptr},
        {"missing widths read 0", "<</Size 1/W[1 2]>>", "\x01\x00\x0A"s, true, {0}, "0:n10/0", nullptr},
        {"subsections",
         "<</Size 11/W[1 1 1]/Index[5 2 10 1]>>",
         "\x01\x05\x00\x01\x06\x00\x00\x00\x07"s,
         true,
         {3, 5, 6, 7, 10, 11},
         "3:n999/0 5:n5/0 6:n6/0 7:n999/0 10:f0/7 11:n999/0",
         nullptr},
        {"count missing skips the pair",
         "<</Size 9/W[1 1 1]/Index[2 1 null null 4]>>",
         "\x01\x09\x00"s,
         true,
         {2, 4},
         "2:n9/0 4:f0/0",
         nullptr},
        {"one Index element",
         "<</Size 9/W[1 1 1]/Index[7]>>",
         "\x01\x09\x00"s,
         true,
         {7},
         "7:n999/0",
         nullptr},
        {"stream of its own",
         "<</Size 9/W[1 1 1]/Index[7 1]>>",
         "\x02\x07\x00"s,
         true,
         {7},
         "7:n999/0",
         nullptr},
        {"free entry replaces",
         "<</Size 9/W[1 1 2]/Index[3 1]>>",
         "\x00\x08\x00\x02"s,
         true,
         {3},
         "3:f8/2",
         nullptr},
        {"unknown type",
         "<</Size 9/W[1 1 1]/Index[2 2]>>",
         "\x03\x01\x00\x01\x09\x00"s,
         true,
         {2, 3},
         "2:f0/0 3:n9/0",
         "Invalid object type 3"},
        {"wide field keeps its last 8 bytes",
         "<</Size 1/W[1 9 1]>>",
         "\x01\xAA\x00\x00\x00\x00\x00\x00\x01\x02\x00"s,
         true,
         {0},
         "0:n258/0",
         nullptr},
        {"ends in the second entry",
         "<</Size 2/W[1 2 1]>>",
         "\x01\x00\x10\x00\x01\x00"s,
         true,
         {0, 1},
         "0:n16/0 1:f0/0",
         "Stream is too short."},
        {"ends in the first entry",
         "<</Size 2/W[1 2 1]>>",
         "\x01\x00"s,
         false,
         {0},
         "0:f0/0",
         "Stream is too short."},
        {"short in a later subsection",
         "<</Size 9/W[1 1 1]/Index[1 1 4 1]>>",
         "\x01\x09\x00\x01"s,
         true,
         {1, 4},
         "1:n9/0 4:f0/0",
         "Stream is too short."},
        {"Size missing", "<</W[1 1 1]>>", "\x01\x09\x00"s, false, {0}, "0:f0/0", nullptr},
        {"Size 0", "<</Size 0/W[1 1 1]>>", "\x01\x09\x00"s, false, {0}, "0:f0/0", nullptr},
        {"undecodable data",
         "<</Size 1/W[1 1 1]/Filter/NoSuchDecode>>",
         "\x01\x09\x00"s,
         false,
         {0},
         "0:f0/0",
         "Stream not readable"},
        // Hostile claims cost no more than the data hold.
        {"no widths", "<</Size 2147483647/W 5>>", ""s, false, {0}, "0:f0/0", "Stream is too short."},
        {"count beyond the data",
         "<</Size 9/W[1 1 1]/Index[0 2147483647]>>",
         "\x01\x09\x00"s,
         true,
         {0, 1},
         "0:n9/0 1:f0/0",
         "Stream is too short."},
        {"numbers beyond any object",
         "<</Size 9/W[1 1 1]/Index[2147483600 100 1 1]>>",
         "\x01\x09\x00\x01\x09\x00"s,
         true,
         {1},
         "1:f0/0",
         "Stream is too short."},
        {"negative numbers",
         "<</Size 9/W[1 1 1]/Index[-1 2]>>",
         "\x01\x09\x00\x01\x0A\x00"s,
         true,
         {0},
         "0:n10/0",
         nullptr},
        {"stream number out of range",
         "<</Size 1/W[1 4 1]>>",
         "\x02\xFF\xFF\xFF\xFF\x00"s,
         true,
         {0},
         "0:f0/0",
         "Invalid entry for object 0"},
        {"generation out of range",
         "<</Size 1/W[1 1 4]>>",
         "\x01\x09\x00\x01\x00\x00"s,
         true,
         {0},
         "0:f0/0",
         "Invalid entry for object 0"},
        {"position out of range",
         "<</Size 1/W[1 8 1]>>",
         "\x01\x80\x00\x00\x00\x00\x00\x00\x00\x00"s,
         true,
         {0},
         "0:f0/0",
         "Invalid entry for object 0"},
    };
    for (const TXRefCase& c : cases) {
        // A new log for each case, so that Count sees the lines of this case only. Expecting
        // exactly 1 also shows that a shortfall is reported once, not for each entry claimed.
        CLogCapture log;
        CXRefTable table(nullptr);
        EXPECT_EQ(LoadInto(table, c.dictionary, c.data), c.result) << c.name;
        EXPECT_EQ(Render(table, c.numbers), c.entries) << c.name;
        if (c.log != nullptr) {
            EXPECT_EQ(log.Count(c.log), 1) << c.name;
        }
    }
}

TEST(XRefStreamTest, FreeHeadAndSizeOfTheTable) {
    using namespace std::string_literals;
    CXRefTable table(nullptr);
    ASSERT_TRUE(LoadInto(table, "<</Size 3/W[1 2 1]/Index[0 3]>>",
                         "\x00\x00\x00\xFF\x01\x00\x0F\x00\x02\x00\x05\x02"s));
    EXPECT_TRUE(table.IsHeadFree());
    // The highest entry is 11, put in by LoadInto, so the size is 12; the stream's own Size of 3
    // does not shrink the table.
    EXPECT_EQ(table.GetSize(), 12);

    // Entries far beyond the data's reach allocate nothing.
    CXRefTable hostile(nullptr);
    // The only row belongs to object 2147483600 and is read without making an entry; then the data
    // are used up.
    EXPECT_TRUE(LoadInto(hostile, "<</Size 9/W[1 1 1]/Index[2147483600 100]>>", "\x01\x09\x00"s));
    EXPECT_EQ(hostile.GetSize(), 12);
    EXPECT_FALSE(hostile.IsHeadFree());
}

TEST(XRefStreamTest, WidthsWrittenAreTheSmallestThatHoldEveryField) {
    using TEntries = std::vector<PDF::CXRefStream::CWriteEntry>;
    // Each width is the largest that an entry needs in that field, and at least 1 even for zeros.
    // In the third case 70000 is 0x11170 and takes 3 bytes, and 0xFFFF takes 2, hence {1, 3, 2}.
    const struct {
        TEntries entries;
        PDF::CXRefStream::TWidths widths;
    } cases[] = {
        {{{1, 0, 0}}, {1, 1, 1}},
        {{{1, 0xFF, 0}, {2, 3, 0xFF}}, {1, 1, 1}},
        {{{0, 0, 0xFFFF}, {1, 70000, 0}}, {1, 3, 2}},
        {{{1, 0xFFFFFF, 0}, {2, 12, 256}}, {1, 3, 2}},
        {{{1, 0x100000000LL, 0}}, {1, 5, 1}},
        {{{1, 0xFFFFFFFFFFFFFFFFULL, 0}}, {1, 8, 1}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(PDF::CXRefStream::GetWriteWidths(test.entries), test.widths) << test.entries.size();
}

TEST(XRefStreamTest, WrittenRowsArePredictedFromTheRowAbove) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> out =
            new ZAZ::CBufferedOutputStream(memory.Get(), true);
        // Each row is a 2, the PNG Up predictor, and then four differences. They are taken from
        // the plain row above, not its encoded form: 02 00 01 07 less 01 01 05 00 gives 01 FF FC
        // 07.
        PDF::CXRefStream::WriteEntries(*out, {1, 2, 1}, {{1, 0x0102, 0}, {1, 0x0105, 0}, {2, 0x0001, 7}});
        // Bytes still in the buffer would be missing from memory when it is read below.
        ASSERT_TRUE(out->Flush());
    }
    const std::vector<unsigned char> expected = {
        2, 1, 1,    2,    0,  // the first row against zeros
        2, 0, 0,    3,    0,  // 0x0105 - 0x0102
        2, 1, 0xFF, 0xFC, 7,  // 2 - 1, then 0x00 - 0x01 and 0x01 - 0x05 modulo 256
    };
    // Room for one byte more than expected, so that surplus output shows up; cutting the vector to
    // the count read makes short output show up too.
    std::vector<unsigned char> written(expected.size() + 1);
    ASSERT_TRUE(memory->Reset());
    written.resize(memory->Read(written.data(), static_cast<unsigned long>(written.size())));
    EXPECT_EQ(written, expected);
}

}  // namespace
