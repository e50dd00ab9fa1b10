// Written forms of values, the formatting functions and numbered objects.
#include "file/pdfgenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "file/pdfindirect.h"
#include "file/pdfparser.h"
#include "file/pdfsigplaceholder.h"
#include "file/pdfxrefstream.h"
#include "pdffile_double.h"
#include "stream_support.h"
#include "zidive/file/pdfsecurity.h"
#include "zidive/file/pdfstream.h"
#include "zidive/file/pdfxref.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::CFakeFile;
using Testing::CLogCapture;
using Testing::Dict;
using Testing::Memory;
using Testing::ReadAll;

// Reset moves the stream back to its start before the read, because the writes before this call
// leave the position behind the data. What still sits in a buffered output in front of this stream
// is not seen, so callers must flush or end their generator first.
std::string Contents(ZAZ::CMemoryStream* memory) {
    memory->Reset();
    return ReadAll(memory);
}

// The text one value is written as.
template <bool bLineBreaks = true>
std::string Written(const CObjectPtr& value) {
    // The reference held here keeps the memory alive after the generator is gone.
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    {
        // The inner block ends the generator, which flushes its buffered output. Reading the
        // memory while the generator still lived could miss the text. The last argument, false,
        // means that no object stream is being written.
        CGenerator generator(new ZAZ::CBufferedOutputStream(memory.Get(), false), false);
        generator.GenerateValue<bLineBreaks>(value);
    }
    return Contents(memory.Get());
}

// Takes the length from the string and not from a terminator, so bytes such as "\0\1\2" arrive as
// three bytes.
CObjectPtr Bytes(const std::string& bytes) {
    return new CStringObject(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<int>(bytes.size()));
}

// Reals carry 12 digits after the point, and whole values from -2147483647 to 2147483647 are
// written without a point, so 2147483647.0 stays bare while -2147483648.0 gets ".0". Magnitudes
// beyond the range of a float are clamped: -1e39 comes out as -3.403e38. NaN, negative zero and
// 1e-39 become "0".
TEST(Generator, ScalarForms) {
    const struct {
        // For strings, the expected form in these cases is the shorter one. "abcdefg\x01" takes 13
        // characters as a literal with an octal escape and 18 as hex, while "\x01\x02(a" takes 13
        // as a literal and 10 as hex. The empty string would take two characters either way and is
        // written as "<>".
        CObjectPtr value;
        // Names escape the space, '#', the delimiters and bytes such as 0xE9 as '#' and two hex
        // digits. The byte 0x7F passes through unescaped. A name made from a null pointer is a
        // lone slash.
        const char* text;
    } cases[] = {
        {CObjectPtr(), "null"},
        {new CBooleanObject(true), "true"},
        {new CIntegerObject(-42), "-42"},
        {new CIntegerObject(9007199254740993LL), "9007199254740993"},
        {new CRealObject(1.5), "1.5"},
        {new CRealObject(2.0), "2"},
        {new CRealObject(-0.00025), "-0.00025"},
        {new CRealObject(1.0e20), "100000000000000000000.0"},
        {new CRealObject(2147483647.0), "2147483647"},
        {new CRealObject(-2147483648.0), "-2147483648.0"},
        {new CRealObject(3.4e38), "340000000000000000000000000000000000000.0"},
        {new CRealObject(1.0 / 3), "0.333333333333"},
        {new CRealObject(-0.0), "0"},
        {new CRealObject(1e-39), "0"},
        {new CRealObject(std::nan("")), "0"},
        // Whole numbers beyond 32 bits keep a point: readers with 32-bit
        // integers would overflow.
        {new CRealObject(123456789012.5), "123456789013.0"},
        {new CRealObject(1234567890123.4), "1234567890123.0"},
        {new CRealObject(-1e39), "-340300000000000000000000000000000000000.0"},
        {Bytes("a)b"), "(a\\)b)"},
        {Bytes(std::string("\0\1\2", 3)), "<000102>"},
        {Bytes("\xFF"), "<FF>"},
        {Bytes(""), "<>"},
        {Bytes("x"), "(x)"},
        {Bytes("tab\there\\\r\n"), "(tab\\there\\\\\\r\\n)"},
        {Bytes("abcdefg\x01"), "(abcdefg\\001)"},
        {Bytes("\x01\x02(a"), "<01022861>"},
        {new CNameObject("A B"), "/A#20B"},
        {new CNameObject("\xE9"), "/#E9"},
        {new CNameObject("a#b"), "/a#23b"},
        {new CNameObject("()<>[]{}/%"), "/#28#29#3C#3E#5B#5D#7B#7D#2F#25"},
        {new CNameObject("~\x7F!"), "/~\x7F!"},
        {new CNameObject(static_cast<const char*>(nullptr)), "/"},
    };
    // The expected text doubles as the failure message, since the cases have no names of their
    // own.
    for (const auto& c : cases) EXPECT_EQ(Written(c.value), c.text) << c.text;
}

// Covers nesting, line breaks and references. A numbered object inside a container is written as a
// reference and not as its value, which is what keeps a page and its parent from being written
// into each other.
TEST(Generator, ContainerForms) {
    CFakeFile file;
    // The first object created in the fake file gets number 1, hence "1 0 R" below.
    const CObjectPtr parent = file.CreateObject(0, 0, kNoObjectStream);
    const CObjectPtr page = Dict({{"Type", new CNameObject("Page")}, {"Parent", parent}});
    EXPECT_EQ(Written<false>(page), "<</Type /Page/Parent 1 0 R>>");
    EXPECT_EQ(Written<true>(page), "<<\n/Type /Page\n/Parent 1 0 R\n>>");
    // Only the outermost dictionary is compact.
    EXPECT_EQ(Written<false>(Array({Dict({{"A", new CIntegerObject(1)}})})), "[<<\n/A 1\n>>]");
    // The inner dictionary keeps its line break even when empty, so its "<<\n>>" is followed
    // directly by the ">>" of the compact outer one.
    EXPECT_EQ(Written<false>(Dict({{"K", Dict({})}})), "<</K <<\n>>>>");
    EXPECT_EQ(Written(Array({})), "[]");
    // A null element is written out as "null" and not skipped, so the positions of the elements
    // after it stay the same.
    EXPECT_EQ(Written(Array({new CIntegerObject(1), CObjectPtr(), Array({Bytes("")})})), "[1 null [<>]]");
    // Stream values are written only as part of their object.
    EXPECT_EQ(Written(Array({new CStreamObject(Memory("data"))})), "[]");
}

// Placeholders reserve room of a fixed width at writing time and note their place, so that the
// real values can later be written over them without moving other bytes.
TEST(Generator, SignaturePlaceholdersRecordWhereTheyAre) {
    CObjectPtr contents = new CContentsObject(0, 4);
    // The byte range is tied to the contents object, whose place in the file decides the numbers
    // it will hold.
    CObjectPtr byteRange = new CByteRangeObject(contents);
    const std::string text = Written(Dict({{"ByteRange", byteRange}, {"Contents", contents}}));
    // The largest 32-bit value stands in for the three numbers not known yet, which reserves ten
    // digits for each. The whole text is 36 characters long.
    const std::string range = "[0 2147483647 2147483647 2147483647]";
    EXPECT_EQ(text, "<<\n/ByteRange " + range + "\n/Contents <00000000>\n>>");
    const auto* placed = static_cast<CByteRangeObject*>(byteRange.Get());
    // "<<\n" takes 3 characters and "/ByteRange " 11, so the opening bracket lies at 14.
    EXPECT_EQ(placed->GetPosition(), 14);
    EXPECT_EQ(placed->GetTextLength(), static_cast<long long>(range.size()));
    // Searching from 20 skips the "<<" that opens the dictionary. The match is the '<' of the
    // contents at 61: 14 + 36 for the range, then a line break and the ten characters of
    // "/Contents ".
    EXPECT_EQ(static_cast<CContentsObject*>(contents.Get())->GetPosition(), text.find('<', 20));
    EXPECT_EQ(Written(new CContentsObject(0, 0)), "<>");
}

// What the library's own reader makes of the written text.
CObjectPtr ReadBack(const std::string& text) {
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory =
        new ZAZ::CMemoryStream(text.data(), static_cast<unsigned long>(text.size()));
    // The parser gets no file, which is enough for text that holds direct values and no
    // references.
    CParser parser(nullptr, new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<IByteStream>(memory.Get()), false));
    // The first token has to be read before ParseValue is called, which carries on from there.
    parser.GetScanner().GetToken();
    return parser.ParseValue();
}

// A round trip through two separate pieces of code: the generator writes one array and the parser
// reads it. This checks escapes by their meaning, where the tables of expected text above check
// their spelling.
TEST(Generator, EveryByteReadsBackUnchanged) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    // Mostly printable, so that the literal form with its escapes is chosen.
    const std::string literal =
        all.substr(32, 95) + all.substr(32, 95) + std::string("\0\1\b\t\n\f\r\x1F\x7F\x80\xFF", 11);
    // Byte 0 is left out because the name is passed as a C string and would end there.
    const std::string nameBytes = all.substr(1);
    // The values mix small, large, negative and endless fractions, so that both the limit on
    // digits after the point and the limit on digits overall come into play.
    const double reals[] = {0.1, -123456.789, 1e-5, 98765432109.125, 1.0 / 7};
    CObjectPtr array = Array({Bytes(all), Bytes(literal), new CNameObject(nameBytes.c_str())});
    for (double real : reals) array->Add(new CRealObject(real));

    const std::string text = Written(array);
    // The second string starts with a space and '!', so "( !" shows that it was written as a
    // literal. Without this check the test could pass with hex alone and leave the escapes
    // untried.
    ASSERT_NE(text.find("( !"), std::string::npos);
    const CObjectPtr read = ReadBack(text);
    // The element count must agree before the elements are read by index. A wrongly escaped
    // delimiter would split or join elements.
    ASSERT_EQ(read->GetSize(), array->GetSize());
    EXPECT_EQ(read->GetAt(0)->GetStringValue().ToStringView(), all);
    EXPECT_EQ(read->GetAt(1)->GetStringValue().ToStringView(), literal);
    EXPECT_STREQ(read->GetAt(2)->GetName(), nameBytes.c_str());
    // The first three elements are the strings and the name, so the reals start at index 3. The
    // tolerance is relative because the written digits are limited: 1/7 is written with 12 digits
    // after the point.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(read->GetAt(3 + i)->GetRealValue(), reals[i], std::fabs(reals[i]) * 1e-11);
}

// The size passed to these functions includes the terminator. With padding on, the number is
// filled with zeros to one less than that size.
TEST(Generator, NumberTextFunctions) {
    // Ten digits and the terminator, just enough for a padded 32-bit value or a ten-digit file
    // position.
    char buffer[11];
    EXPECT_STREQ(CGenerator::ltoa(5, buffer, 11, true), "0000000005");
    EXPECT_STREQ(CGenerator::ltoa(5, buffer, 11, false), "5");
    EXPECT_STREQ(CGenerator::ltoa(-17, buffer, 11, false), "-17");
    // The smallest 64-bit number is written as a subtraction because 9223372036854775808 alone
    // does not fit into long long. Its sign cannot simply be flipped either, which makes it the
    // edge case for the conversion. A size of 0 gives a null result.
    EXPECT_STREQ(CGenerator::i64toa(-9223372036854775807LL - 1, buffer, 0, false), nullptr);
    char wide[24];
    EXPECT_STREQ(CGenerator::i64toa(-9223372036854775807LL - 1, wide, 24, false), "-9223372036854775808");
    // A size of 5 leaves room for four digits, so 255 is padded to "00FF".
    EXPECT_STREQ(CGenerator::ltoh(255, buffer, 5, true), "00FF");
    // Negative input is written as its 64-bit two's complement pattern, with 16 digits and no
    // sign.
    EXPECT_STREQ(CGenerator::ltoh(-1, wide, 24, false), "FFFFFFFFFFFFFFFF");
    // The sum is 0.30000000000000004 as a double. Limiting the digits removes the tail, and the
    // zeros left at the end are dropped.
    EXPECT_STREQ(CGenerator::ftoa(0.1 + 0.2, wide, 24), "0.3");

    // Spaces between digits are skipped and the first other character ends the number, so the 3
    // behind the 'x' is not read.
    EXPECT_EQ(CGenerator::atol(" 1 2x3"), 12);
    // A minus sign after the digits negates the value too.
    EXPECT_EQ(CGenerator::atol("12-"), -12);
    EXPECT_DOUBLE_EQ(CGenerator::atof("-3.25"), -3.25);
    // A second point ends the number.
    EXPECT_DOUBLE_EQ(CGenerator::atof("7.5.1"), 7.5);
    // The capture starts here so that it counts the messages of the two null calls below, which
    // return zero and log.
    CLogCapture log;
    EXPECT_EQ(CGenerator::atol(nullptr), 0);
    EXPECT_EQ(CGenerator::atof(nullptr), 0.0);
    EXPECT_EQ(log.Count("atol: Invalid string") + log.Count("atof: Invalid string"), 2);
}

// stoa returns the length without the terminator and 0 when the text does not fit. On overflow it
// also leaves an empty string, so the buffer never shows a cut-off text.
TEST(Generator, StringFormsAndOverflow) {
    char buffer[8];
    // Three bytes become six characters: two parentheses, 'a', an escaped ')' in two characters,
    // and 'b'.
    EXPECT_EQ(CGenerator::stoa(reinterpret_cast<const unsigned char*>("a)b"), 3, buffer, 8), 6);
    EXPECT_STREQ(buffer, "(a\\)b)");
    CLogCapture log;
    // "(a\)b)" and its terminator need 7 bytes.
    EXPECT_EQ(CGenerator::stoa(reinterpret_cast<const unsigned char*>("a)b"), 3, buffer, 6), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(log.Count("stoa: buffer overflow"), 1);

    // Long strings grow the buffer in whole steps and keep every byte.
    CGenerator::TWorkBuffer work;
    // Bytes of 0x80 choose the hex form, so the length is known: 2 * 70000 digits and two angle
    // brackets make 140002.
    const std::string big(70000, '\x80');
    EXPECT_EQ(CGenerator::stoa(reinterpret_cast<const unsigned char*>(big.data()), 70000, work), 140002);
    // One more than the returned length, because the terminator needs room as well.
    EXPECT_GE(work.capacity(), 140003u);
    EXPECT_EQ(std::string(work.data(), 5), "<8080");
    // The same string through GenerateValue, which has to cope with a text of this size as well.
    EXPECT_EQ(Written(Bytes(big)).size(), 140002u);
}

// What sprintf writes, checked against the length it returns.
template <class... TArguments>
std::string Sprintf(const char* format, TArguments... arguments) {
    // The cases must stay below 128 characters, terminator included, as this call passes no buffer
    // size.
    char text[128];
    const int length = CGenerator::sprintf(text, format, arguments...);
    // The comparison with strlen works for text without embedded zeros, which holds for the cases
    // below.
    EXPECT_EQ(length, static_cast<int>(std::strlen(text))) << format;
    return text;
}

// This sprintf has rules of its own. A width counts only with a leading zero ("%5d" gives "42"), a
// precision is ignored ("%.2f" gives "2.5"), and "%x" writes capitals. Callers must not expect the
// results of the C library's function.
TEST(Generator, Sprintf) {
    const struct {
        // Backslash sequences in the format are decoded as well. "\101" is octal for 'A', and a
        // backslash before another character such as 'q' is dropped. Up to four octal digits are
        // taken: "\1011" is 521, whose low byte is 9, a tab.
        std::string written;
        // An unknown conversion is copied as it stands but still uses up its argument. That is why
        // "%q|%d" with 1 and 2 prints 2 and not 1.
        const char* expected;
    } cases[] = {
        {Sprintf("%010d", 42), "0000000042"},
        {Sprintf("%5d", 42), "42"},
        {Sprintf("%x|%04X", 255, 10), "FF|000A"},
        {Sprintf("%d%%", -7), "-7%"},
        {Sprintf("%f %.2f", 1.0 / 3, 2.5), "0.333333333333 2.5"},
        {Sprintf("%s|%s|%c", "abc", static_cast<const char*>(nullptr), 'z'), "abc|(null)|z"},
        {Sprintf("\\101\\n\\q\\\\"), "A\nq\\"},
        {Sprintf("\\1011x"), "\tx"},
        {Sprintf("%q|%d", 1, 2), "%q|2"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
    char text[16];
    // UTF-16 to WinAnsiEncoding: the euro sign is 0x80; what has no code a bullet.
    const unsigned short utf16[] = {0x20AC, 0x41, 0x4E00, 0};
    // "%S" takes a string of the other character width: UTF-16 when the output is bytes, bytes
    // when the output is UTF-16.
    CGenerator::sprintf(text, "%S", utf16);
    EXPECT_STREQ(text, "\x80\x41\x95");

    unsigned short wide[32];
    const unsigned short format[] = {'%', 'S', '-', '%', 'd', '-', '%', 's', 0};
    const unsigned short word[] = {'h', 'i', 0};
    // The result counts UTF-16 units without the terminator: the euro sign, 'z', '-', '1', '2',
    // '-', 'h' and 'i' make 8. In the wide version "%s" takes a wide string and "%S" a narrow one
    // in WinAnsiEncoding.
    EXPECT_EQ(CGenerator::sprintf(wide, format, "\x80z", 12, word), 8);
    const unsigned short expected[] = {0x20AC, 'z', '-', '1', '2', '-', 'h', 'i', 0};
    // Building strings makes the comparison run over the characters up to the terminating zero.
    // Comparing the arrays directly would compare their addresses.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)),
              std::u16string(reinterpret_cast<const char16_t*>(expected)));
}

// A file written to memory.
class CWrittenFile : public CFakeFile {
public:
    // The member initializer of m_memory has run before this body starts, so the stream exists
    // when it is handed over. The base class constructor runs too early to do this.
    CWrittenFile() { SetOutputStream(m_memory.Get()); }
    // Shows what has reached the memory so far. A generator with its own buffer must have flushed
    // or ended before.
    std::string Bytes() { return Contents(m_memory.Get()); }

    ZAZ::CObjectPtr<ZAZ::CMemoryStream> m_memory = new ZAZ::CMemoryStream();
};

// Writing an object has effects beyond the text: it records the position in the object and in the
// table, and marks the object as clean. A second call for a clean object succeeds and writes
// nothing.
TEST(Generator, ObjectFramingAndPositions) {
    CWrittenFile file;
    CObjectPtr first = file.CreateObject(0, 0, kNoObjectStream);
    first->SetValueObject(Dict({{"Type", new CNameObject("Catalog")}}));
    CObjectPtr second = file.CreateObject(0, 0, kNoObjectStream);
    second->SetValueObject(new CIntegerObject(7));
    {
        // Scoped so that the buffered text is in memory before the bytes are compared.
        CGenerator generator(&file);
        EXPECT_TRUE(generator.GenerateObject(first));
        // A locked object is passed over with success, not failure, and stays dirty. It is written
        // by the first call after Unlock.
        second->Lock();
        EXPECT_TRUE(generator.GenerateObject(second));  // locked: left alone
        second->Unlock();
        EXPECT_TRUE(generator.GenerateObject(second));
        EXPECT_TRUE(generator.GenerateObject(first));  // clean now: nothing again
        // A bare value without an object number succeeds too, yet adds nothing to the expected
        // bytes.
        EXPECT_TRUE(generator.GenerateObject(new CIntegerObject(3)));
    }
    const std::string firstText = "1 0 obj\n<<\n/Type /Catalog\n>>\nendobj\n";
    EXPECT_EQ(file.Bytes(), firstText + "2 0 obj\n7\nendobj\n");
    EXPECT_EQ(first->Tell(), 0);
    // The text of the first object is 36 bytes long, so the second starts at 36. The table entry
    // must name the same place, since the cross-reference section is built from the table.
    EXPECT_EQ(second->Tell(), static_cast<long long>(firstText.size()));
    EXPECT_EQ(file.GetXRefTable().GetEntry(2).nFirst, static_cast<long long>(firstText.size()));

    // The objects of an object stream carry no framing.
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    // A last argument other than kNoObjectStream places the object in an object stream.
    CObjectPtr third = file.CreateObject(0, 0, 0);
    third->SetValueObject(Array({new CIntegerObject(1)}));
    {
        // With true, the value and a line break are all that is written. The numbers of such
        // objects are not part of their own text.
        CGenerator generator(new ZAZ::CBufferedOutputStream(memory.Get(), false), true);
        EXPECT_TRUE(generator.GenerateObject(third));
    }
    EXPECT_EQ(Contents(memory.Get()), "[1]\n");
}

// Some files have bytes before the "%PDF" header. Stored positions are relative to the header,
// while writing happens at absolute places, so the two differ by the header offset.
TEST(Generator, PositionsCountFromTheHeader) {
    CWrittenFile file;
    // "junk\n" is 5 bytes, which is the offset set next, and the header line brings the total to
    // 14. The object therefore starts at byte 14 but reports 14 - 5 = 9.
    file.m_memory->Write(reinterpret_cast<const unsigned char*>("junk\n%PDF-1.7\n"), 14);
    file.SetHeaderOffset(5);
    CObjectPtr object = file.CreateObject(0, 0, kNoObjectStream);
    object->Encode(Memory("abc"), nullptr, nullptr);
    // The temporary generator ends with this statement, which flushes the text before the bytes
    // are read below.
    EXPECT_TRUE(CGenerator(&file).GenerateObject(object));
    EXPECT_EQ(object->Tell(), 9);
    const CObjectPtr stream = object->GetStreamObject();
    // After writing, the stream object has been replaced by one that refers to the data in the
    // file. The data starts 31 bytes into the object: 8 for "1 0 obj\n", 3 for "<<\n", 10 for the
    // length entry, 3 for ">>\n" and 7 for "stream\n". The cast to a reference throws if the
    // object is of another kind.
    EXPECT_EQ(dynamic_cast<CEmbeddedStreamObject&>(*stream).GetDataOffset(), 9 + 31);
    EXPECT_EQ(file.Bytes().substr(14), "1 0 obj\n<<\n/Length 3\n>>\nstream\nabc\nendstream\nendobj\n");
}

TEST(Generator, StreamDataWithKnownAndLaterLength) {
    CWrittenFile file;
    CObjectPtr plain = file.CreateObject(0, 0, kNoObjectStream);
    plain->SetValueObject(Dict({}));
    // Without a filter the data is copied as it is, so its length is known beforehand and can
    // stand directly in the dictionary.
    plain->Encode(Memory("BT ET"), nullptr, nullptr);
    CObjectPtr packed = file.CreateObject(0, 0, kNoObjectStream);
    packed->Encode(Memory("hello stream"), "FlateDecode", nullptr);
    {
        CGenerator generator(&file);
        EXPECT_TRUE(generator.GenerateObject(plain));
        EXPECT_TRUE(generator.GenerateObject(packed));
    }
    const std::string bytes = file.Bytes();
    const std::string plainText = "1 0 obj\n<<\n/Length 5\n>>\nstream\nBT ET\nendstream\nendobj\n";
    EXPECT_EQ(bytes.substr(0, plainText.size()), plainText);
    // The compressed length is known only afterwards: a new object holds it
    // and follows directly.
    const std::string packedHead = "2 0 obj\n<<\n/Filter /FlateDecode\n/Length 3 0 R\n>>\nstream\n";
    EXPECT_EQ(bytes.substr(plainText.size(), packedHead.size()), packedHead);
    // Searching for the end of the stream together with the head of object 3 finds where the
    // compressed data stops without knowing its length.
    const std::size_t dataEnd = bytes.find("\nendstream\nendobj\n3 0 obj\n");
    ASSERT_NE(dataEnd, std::string::npos);
    const long long dataLength = static_cast<long long>(dataEnd - plainText.size() - packedHead.size());
    // The searched text is 26 characters long: 18 up to the end of "endobj\n" and 8 for "3 0
    // obj\n". What follows is the value of object 3, and it must equal the number of data bytes
    // counted above.
    EXPECT_EQ(bytes.substr(dataEnd + 26), std::to_string(dataLength) + "\nendobj\n");
    // Object 3 begins after the first 18 of those characters.
    EXPECT_EQ(file.GetObject(3, 0)->Tell(), static_cast<long long>(dataEnd + 18));

    // Both now read their data back from where it was written.
    EXPECT_EQ(plain->Tell(), 0);
    const CObjectPtr stream = packed->GetStreamObject();
    auto* embedded = dynamic_cast<CEmbeddedStreamObject*>(stream.Get());
    // The pointer is used on the following lines, so the test has to stop here if the stream was
    // not replaced.
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embedded->GetDataOffset(), static_cast<long long>(plainText.size() + packedHead.size()));
    EXPECT_EQ(embedded->GetDataLength(), dataLength);
}

TEST(Generator, StreamCopyFailureKeepsTheObjectUnwritten) {
    CWrittenFile file;
    CObjectPtr object = file.CreateObject(0, 0, kNoObjectStream);
    // A source that cannot be rewound fails the copy.
    class CForwardOnly : public ZAZ::CMemoryStream {
    public:
        bool OnReset() override { return false; }
    };
    // The data is empty, so the failed rewind alone makes the copy fail.
    object->SetStreamObject(new CStreamObject(new CForwardOnly()));
    CGenerator generator(&file);
    EXPECT_FALSE(generator.GenerateObject(object));
    // Staying dirty means that a later attempt will try the object again, and the stream object
    // below is kept as its source.
    EXPECT_TRUE(object->IsDirty());
    EXPECT_NE(object->GetStreamObject(), nullptr);
}

// A file whose stores go through its generator into memory.
class CGeneratedFile : public CWrittenFile {
public:
    // Flushing after each object puts it into the memory at once, so data that is read back from
    // its written place is there.
    bool StoreObject(const CObjectPtr& object, bool) override {
        return m_generator.GenerateObject(object) && m_generator.GetOutput()->Flush();
    }
    std::string Bytes() {
        // The generator's own buffer is emptied first, since header, trailer and table calls do
        // not go through StoreObject.
        m_generator.GetOutput()->Flush();
        return CWrittenFile::Bytes();
    }
    // Writes a new object holding value and returns it.
    CObjectPtr Written(const CObjectPtr& value) {
        CObjectPtr object = CreateObject(0, 0, kNoObjectStream);
        object->SetValueObject(value);
        EXPECT_TRUE(StoreObject(object, false));
        return object;
    }

    // Built after the base class, so the output stream is already set when the generator receives
    // the file. It is also destroyed before the base class, while the file it points to is still
    // whole.
    CGenerator m_generator{this};
};

CObjectPtr Int(long long value) {
    return new CIntegerObject(value);
}

TEST(Generator, HeaderSeparatorAndTrailer) {
    CGeneratedFile file;
    file.SetVersion({1, 7});
    CGenerator& generator = file.m_generator;
    generator.GenerateHeader();
    // With a dictionary, the trailer has three parts: the dictionary, the position of the
    // cross-reference section, and the end mark.
    generator.GenerateTrailer(Dict({{"Size", Int(4)}}), 1234);
    generator.GetOutput()->Seek(3);
    generator.GenerateRevSep();  // at the end, wherever the output stood
    // Without a dictionary and with position 0 there is no "trailer" and no "startxref". Together
    // with the separator this call adds just "\n%%EOF\n".
    generator.GenerateTrailer(nullptr, 0);
    EXPECT_EQ(file.Bytes(),
              "%PDF-1.7\n%\xE2\xE3\xCF\xD3\ntrailer\n<<\n/Size 4\n>>\nstartxref\n1234\n%%EOF\n\n%%EOF\n");
    // The header offset also lowers the reported length, so that GetLength can be used directly as
    // the position of the next object.
    file.SetHeaderOffset(10);
    EXPECT_EQ(generator.GetLength(), static_cast<long long>(file.Bytes().size()) - 10);

    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    // A generator without a file has no version to ask for and writes 1.4.
    CGenerator(new ZAZ::CBufferedOutputStream(memory.Get(), false), false).GenerateHeader();
    EXPECT_EQ(Contents(memory.Get()), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

// Table entries: in use at a position (number, position), free, handed out
// without being written, or in use and then deleted.
struct CTableSetup {
    std::vector<std::pair<int, long long>> inUse;
    std::vector<int> free;
    std::vector<int> unwritten;
    std::vector<int> deleted;

    // The order matters: a number can be deleted only once it is in the table, so deletions come
    // last. A position of -1 marks a number that was handed out but has no place in the file.
    void Apply(CXRefTable& table) const {
        for (const auto& [number, position] : inUse) table.AddNewEntry(number, 0, position, -1, -1);
        for (const int number : free) table.AddFreeEntry(number, 1, 0);
        for (const int number : unwritten) table.AddNewEntry(number, 0, -1, -1, -1);
        for (const int number : deleted) table.DeleteEntry(number);
    }
};

// The revision start decides what is listed. With 0 the table covers each number from 0 in one
// section. Otherwise entries placed before the start are left out, as with the ones below 1000 in
// the second case. Free numbers form a chain that begins at entry 0 and ends with 0: in the first
// case 0 names 2, 2 names 4 and 4 names 0.
TEST(Generator, CrossReferenceTables) {
    const struct {
        const char* name;
        CTableSetup table;
        long long revisionStart;
        // Each entry is exactly 20 bytes long, line end included, as the format demands. In an
        // update, neighbouring numbers share a section only if they are of the same kind: 7 in use
        // and 8 free become "7 1" and "8 1".
        const char* expected;
    } cases[] = {
        {"new file: 2 and 4 free, 4 handed out but never written",
         {{{1, 15}, {3, 100}}, {2}, {4}, {}},
         0,
         "xref\n0 5\n0000000002 65535 f\r\n0000000015 00000 n\r\n0000000004 00000 f\r\n"
         "0000000100 00000 n\r\n0000000000 00000 f\r\n"},
        {"update of object 5 of ten, nothing free",
         {{{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 1200}, {6, 60}, {7, 70}, {8, 80}, {9, 90}}, {}, {}, {}},
         1000,
         "xref\n5 1\n0000001200 00000 n\r\n"},
        // Old objects (never loaded, or free in an older revision) stay as
        // the older sections state them; a number of this revision without
        // object is free.
        {"update: runs, an old free entry, a new unwritten number",
         {{{1, 10}, {2, 1100}, {3, 1200}, {4, 40}, {5, 1300}, {7, 1400}}, {6}, {8}, {}},
         1000,
         "xref\n0 1\n0000000008 65535 f\r\n2 2\n0000001100 00000 n\r\n0000001200 00000 n\r\n"
         "5 1\n0000001300 00000 n\r\n7 1\n0000001400 00000 n\r\n8 1\n0000000000 00000 f\r\n"},
        // An old number deleted in this revision is free from now on, under
        // the next generation.
        {"update: an old number deleted",
         {{{1, 10}, {2, 20}, {3, 1100}}, {}, {}, {2}},
         1000,
         "xref\n0 1\n0000000002 65535 f\r\n2 1\n0000000000 00001 f\r\n3 1\n0000001100 00000 n\r\n"},
    };
    for (const auto& test : cases) {
        CWrittenFile file;
        test.table.Apply(file.GetXRefTable());
        {
            // Ending the generator flushes the table before the bytes are compared.
            CGenerator generator(&file);
            generator.GenerateXref(0, file.GetXRefTable(), test.revisionStart);
        }
        EXPECT_EQ(file.Bytes(), test.expected) << test.name;
    }
}

TEST(Generator, ChangedObjectsOnlyMakeTheUpdate) {
    CFakeFile file;
    // A fresh dictionary is made for each load, so changing one object cannot touch the others.
    const auto value = [] { return Dict({{"A", Int(1)}}); };
    for (int number = 1; number <= 4; ++number) file.Add(number, 10 * number, value);
    CObjectPtr loaded = file.GetObject(2, 0);
    // Loads the object without changing it. A loaded but unchanged object must not appear in the
    // update.
    loaded->GetValueObject();
    CObjectPtr changed = file.GetObject(3, 0);
    // AddEntry loads the object and marks it as changed.
    changed->AddEntry("B", Int(2));
    CObjectPtr locked = file.GetObject(4, 0);
    locked->AddEntry("B", Int(2));
    locked->Lock();
    CObjectPtr created = file.CreateObject(0, 0, kNoObjectStream);
    created->SetValueObject(Int(5));

    CGenerator generator(&file);
    // A new file's owner stores its new objects; one written and changed
    // since is stored again.
    EXPECT_TRUE(generator.StoreObjects(file.GetXRefTable(), 0));
    // Of the five objects, 1 and 2 are unchanged, 4 is locked, and 5 is new and not yet written,
    // which leaves 3.
    EXPECT_EQ(file.m_stored, (std::vector<int>{3}));
    file.m_bStoreFails = true;
    // With a start of 100 this is an update, so the new object 5 is now due and its refused store
    // makes the whole call fail.
    EXPECT_FALSE(generator.StoreObjects(file.GetXRefTable(), 100));
    file.m_bStoreFails = false;
    EXPECT_TRUE(generator.StoreObjects(file.GetXRefTable(), 100));
    // Object 5 was still waiting after the failure and is stored now. Object 3, stored in the
    // first round, does not come again.
    EXPECT_EQ(file.m_stored, (std::vector<int>{3, 5}));
    // The three loads are objects 2, 3 and 4, caused by the calls at the top of the test.
    EXPECT_EQ(file.m_nLoads, 3);  // object 1 was never loaded, and is not now
    locked->Unlock();
}

// The entries of a cross-reference stream as the library's reader records
// them: "number:kind first/second" with f free, n in use, c compressed.
std::string ReadEntries(const std::string& object) {
    // Skips the framing line, such as "4 0 obj\n", so that the dictionary text starts with "<<".
    const std::size_t dictionary = object.find("obj\n") + 4;
    const std::size_t data = object.find("stream\n") + 7;
    // Searched from the back, because compressed data could contain the same bytes by chance.
    const std::size_t end = object.rfind("\nendstream");
    CFakeFile file;
    const std::string text = object.substr(dictionary, data - 7 - dictionary);
    // The function keeps a reference to the text and parses it when the object is loaded, so the
    // text must live until the table has been read.
    file.AddStream(
        1, 0, [&] { return Testing::ParseText(text, &file); }, object.substr(data, end - data));
    // Entries the stream does not list keep this mark.
    constexpr int kUnlisted = 99;
    CXRefTable table(nullptr);
    // Numbers 0 to 19 are filled in beforehand, which also limits this helper to tables with fewer
    // than 20 used numbers. A larger number would be missing from the result.
    for (int number = 0; number < 20; ++number) table.AddNewEntry(number, kUnlisted, 0, -1, -1);
    // The word returned here matches no expected text, so the comparison in the calling test fails
    // visibly.
    if (!CXRefStream(file.GetObject(1, 0)).LoadXRefTable(table)) return "unreadable";
    std::string out;
    for (int number = 0; number < 20; ++number) {
        const CXRefTable::CEntry& entry = table.GetEntry(number);
        if (entry.kind == CXRefTable::eInUse && entry.nSecond == kUnlisted) continue;
        // Relies on the numeric order of the kinds: free is 0, in use is 1 and compressed is 2.
        const char kind = "fnc"[entry.kind];
        out += (out.empty() ? "" : " ") + std::to_string(number) + ":" + kind + std::to_string(entry.nFirst) +
               "/" + std::to_string(entry.nSecond);
    }
    return out;
}

TEST(Generator, CrossReferenceStreamOfANewFile) {
    CGeneratedFile file;
    const CObjectPtr catalog = file.Written(Dict({{"Type", new CNameObject("Catalog")}}));
    const CObjectPtr second = file.Written(Int(2));
    file.CreateObject(0, 0, kNoObjectStream);  // 3: never written
    // Taken before the stream is written and passed in, because the stream lists itself: its own
    // entry 4 must hold this position. Without a header, the objects before it take 36 and 17
    // bytes, so it is 53.
    const long long position = file.m_generator.GetLength();
    const long long length =
        file.m_generator.GenerateXrefStm(position, file.GetXRefTable(), 0, Dict({{"Root", catalog}}));
    const std::string bytes = file.Bytes();
    const std::string object = bytes.substr(static_cast<std::size_t>(position));
    // The smallest widths: positions below 256, generations up to 65535.
    const std::string head =
        "4 0 obj\n<<\n/Root 1 0 R\n/Type /XRef\n/Size 5\n/Filter /FlateDecode\n/W [1 1 2]\n/DecodeParms "
        "<<\n/Predictor 12\n/Columns 4\n>>\n/Index [0 5]\n/Length " +
        std::to_string(length) + "\n>>\nstream\n";
    // The widths [1 1 2] mean one byte for the kind, one for the position and two for the
    // generation, because entry 0 has generation 65535. The four columns of the predictor are
    // their sum and must change with them.
    EXPECT_EQ(object.substr(0, head.size()), head);
    // The 18 bytes after the data are the closing framing. The length is written directly and not
    // as a reference, unlike that of other compressed streams.
    EXPECT_EQ(object.size(), head.size() + static_cast<std::size_t>(length) + 18);  // "\nendstream\nendobj\n"
    EXPECT_EQ(file.GetObject(4, 0)->Tell(), position);
    // Object 3 was never written and is therefore free. Entry 0 points to it, and it ends the
    // chain.
    EXPECT_EQ(ReadEntries(object), "0:f3/65535 1:n0/0 2:n" + std::to_string(second->Tell()) +
                                       "/0 3:f0/0 4:n" + std::to_string(position) + "/0");
}

TEST(Generator, CrossReferenceStreamOfAnUpdate) {
    CGeneratedFile file;
    const std::string old(50, '%');
    // Fifty filler bytes play the older revision. They go straight into the memory before the
    // generator writes its first object, which then lands at 50.
    file.m_memory->Write(reinterpret_cast<const unsigned char*>(old.data()), old.size());
    CXRefTable& table = file.GetXRefTable();
    // Positions 1 to 5 lie before the revision start of 50, so these entries count as old unless
    // an object is written again.
    for (int number = 1; number <= 5; ++number) table.AddNewEntry(number, 0, number, -1, -1);
    table.AddNewEntry(6, 0, 0, 5, 0);  // in an old object stream
    table.AddFreeEntry(7, 1, 0);
    CObjectPtr changed = file.GetObject(3, 0);
    changed->SetValueObject(Int(3));
    file.StoreObject(changed, false);
    // Added before the next object is created, so that this one gets number 9. Entry 8 has no
    // position of its own. It belongs to the update because its stream 9 is written after byte 50,
    // whereas entry 6 lies in the old stream 5.
    table.AddNewEntry(8, 0, 0, 9, 0);  // compressed into the new stream 9
    file.Written(Dict({{"Type", new CNameObject("ObjStm")}}));
    file.CreateObject(0, 0, kNoObjectStream);  // 10: never written

    const long long position = file.m_generator.GetLength();
    EXPECT_GT(file.m_generator.GenerateXrefStm(position, table, 50, Dict({{"Prev", Int(7)}})), 0);
    const std::string object = file.Bytes().substr(static_cast<std::size_t>(position));
    // The index holds pairs of first number and count: 0 alone, 3 alone, and 8 to 11. Unlike the
    // table form, this run mixes compressed, used and free entries, as each row states its own
    // kind.
    EXPECT_NE(
        object.find("/W [1 1 2]\n/DecodeParms <<\n/Predictor 12\n/Columns 4\n>>\n/Index [0 1 3 1 8 4]\n"),
        std::string::npos)
        << object;
    // Object 3 lies at 50 and takes 17 bytes, so object 9 starts at 67. It takes 35, which puts
    // the stream, number 11, at 102.
    EXPECT_EQ(ReadEntries(object), "0:f10/65535 3:n50/0 8:c9/0 9:n" +
                                       std::to_string(file.GetObject(9, 0)->Tell()) + "/0 10:f0/0 11:n" +
                                       std::to_string(position) + "/0");
}

TEST(Generator, SignaturePlaceholdersAreFilledInPlace) {
    CLogCapture log;
    CGeneratedFile file;
    CObjectPtr contents = new CContentsObject(0, 4);
    CObjectPtr byteRange = new CByteRangeObject(contents);
    // Writing the dictionary sets the positions that the two update calls need later.
    file.Written(Dict({{"ByteRange", byteRange}, {"Contents", contents}}));
    file.m_generator.GenerateTrailer(nullptr, 0);
    const std::string before = file.Bytes();
    // A reference to the bytes held by the contents object itself. Copying into it changes the
    // signature to be written, not the file.
    auto& signature = static_cast<CContentsObject&>(*contents).GetBytes();

    // Nothing fits: the signature is one byte too long, the byte range's text
    // is given too little room.
    signature.Copy(reinterpret_cast<const unsigned char*>("\x01\xAB\x02\x03\x04"), 5);
    EXPECT_FALSE(file.m_generator.UpdateSignature(contents));
    auto& range = static_cast<CByteRangeObject&>(*byteRange);
    const long long width = range.GetTextLength();
    // Shrinks the recorded room to 10 characters, far too few for four numbers. The real width was
    // saved just before, so that it can be put back below.
    range.SetPlacement(range.GetPosition(), 10);
    EXPECT_FALSE(file.m_generator.UpdateByteRange(byteRange));
    // A refused update must leave the file as it was, without a partly overwritten placeholder.
    EXPECT_EQ(file.Bytes(), before);
    EXPECT_EQ(log.Count("Failed to update signature, because the placeholder is too small."), 1);
    EXPECT_EQ(log.Count("Failed to update byte range, because the placeholder was too small."), 1);
    // Objects of another kind are refused with false, not cast blindly.
    EXPECT_FALSE(file.m_generator.UpdateSignature(Int(1)));
    EXPECT_FALSE(file.m_generator.UpdateByteRange(Array({})));

    range.SetPlacement(range.GetPosition(), width);
    // Two bytes in a placeholder for four: the digits "01AB" are written and the remaining four
    // stay zero.
    signature.Copy(reinterpret_cast<const unsigned char*>("\x01\xAB"), 2);
    EXPECT_TRUE(file.m_generator.UpdateByteRange(byteRange));
    EXPECT_TRUE(file.m_generator.UpdateSignature(contents));
    const long long start = static_cast<CContentsObject&>(*contents).GetPosition();
    const long long total = static_cast<long long>(before.size());
    // The two ranges cover everything except the ten characters of the placeholder, its brackets
    // included. The object's head takes 8 bytes and the contents follow 61 later, so the text
    // begins "[0 69 79 ".
    std::string text = "[0 " + std::to_string(start) + " " + std::to_string(start + 10) + " " +
                       std::to_string(total - start - 10) + "]";
    // The real numbers are shorter than the reserved ones. Spaces fill the rest, so nothing behind
    // the array moves and the positions in the table stay valid.
    text.resize(static_cast<std::size_t>(width), ' ');
    std::string after = before;
    after.replace(static_cast<std::size_t>(range.GetPosition()), text.size(), text);
    after.replace(static_cast<std::size_t>(start), 10, "<01AB0000>");
    EXPECT_EQ(file.Bytes(), after);
    EXPECT_EQ(range.GetAt(3)->Tell(), total - start - 10);
}

// A small file framed by hand around the objects the generator wrote, as a
// reader that knows nothing of this library sees it.
TEST(Generator, WrittenObjectsPassAnIndependentCheck) {
    // The outcome depends on a program of the host system, so the test is skipped where it is
    // missing instead of failing.
    if (std::system("qpdf --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    CWrittenFile file;
    const std::string header = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    file.m_memory->Write(reinterpret_cast<const unsigned char*>(header.data()), header.size());
    // The objects are created before they get values, because they refer to one another. The order
    // fixes their numbers 1 to 4, on which the trailer and the calls of qpdf below rely.
    CObjectPtr catalog = file.CreateObject(0, 0, kNoObjectStream);
    CObjectPtr pages = file.CreateObject(0, 0, kNoObjectStream);
    CObjectPtr page = file.CreateObject(0, 0, kNoObjectStream);
    CObjectPtr content = file.CreateObject(0, 0, kNoObjectStream);
    catalog->SetValueObject(Dict({{"Type", new CNameObject("Catalog")}, {"Pages", pages}}));
    pages->SetValueObject(Dict(
        {{"Type", new CNameObject("Pages")}, {"Kids", Array({page})}, {"Count", new CIntegerObject(1)}}));
    page->SetValueObject(Dict({{"Type", new CNameObject("Page")},
                               {"Parent", pages},
                               {"MediaBox", Array({new CIntegerObject(0), new CIntegerObject(0),
                                                   new CRealObject(595.5), new CRealObject(842.25)})},
                               {"Contents", content},
                               {"Odd Name#", Bytes(std::string("(\x01\xFF)\\", 5))},
                               // qpdf takes a 39-digit integer as null, and
                               // the whole dictionary with it.
                               {"Decode", Array({new CRealObject(-3.4e38), new CRealObject(1e39)})}}));
    content->Encode(Memory("0 0 m 100 100 l S\n"), "FlateDecode", nullptr);
    {
        CGenerator generator(&file);
        for (const CObjectPtr& object : {catalog, pages, page, content})
            ASSERT_TRUE(generator.GenerateObject(object));
    }
    // The generator flushed its output when it ended.
    const long long xref = file.m_memory->GetLength();
    std::string tail = "xref\n0 6\n0000000000 65535 f\r\n";
    // Five objects, although four were created: the compressed content stream added object 5 for
    // its length. Entry 0 makes six.
    for (int number = 1; number <= 5; ++number) {
        // An entry has 20 characters and snprintf adds a terminator. A smaller array would cut off
        // the line end.
        char line[21];
        std::snprintf(line, sizeof line, "%010lld 00000 n\r\n", file.GetObject(number, 0)->Tell());
        tail += line;
    }
    tail += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    const std::string path = ::testing::TempDir() + "generator_check.pdf";
    // The temporary file stream closes at the end of this statement, so the data is complete on
    // disk before qpdf opens it.
    std::ofstream(path, std::ios::binary) << file.Bytes() << tail;
    EXPECT_EQ(std::system(("qpdf --check " + path + " > /dev/null 2>&1").c_str()), 0) << path;
    const std::string shown = ::testing::TempDir() + "generator_check.txt";
    ASSERT_EQ(std::system(("qpdf --show-object=4 --filtered-stream-data " + path + " > " + shown).c_str()),
              0);
    std::ifstream in(shown, std::ios::binary);
    // The decoded data must equal the input, which checks the compression and the separate length
    // object together.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "0 0 m 100 100 l S\n");
    ASSERT_EQ(std::system(("qpdf --show-object=3 " + path + " > " + shown).c_str()), 0);
    std::ifstream shownPage(shown, std::ios::binary);
    // Both numbers survive with their points, and 1e39 has been clamped to 3.403e38.
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(shownPage), {})
                  .find("/Decode [ -340000000000000000000000000000000000000.0 "
                        "340300000000000000000000000000000000000.0 ]"),
              std::string::npos);
}

// Whole files framed by the generator, each with an incremental update, as a
// reader that knows nothing of this library sees them.
TEST(Generator, FramedFilesPassAnIndependentCheck) {
    if (std::system("qpdf --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    // Runs the same steps with a classic table and with a cross-reference stream. The differences
    // are confined to the finish function.
    for (const bool crossReferenceStream : {false, true}) {
        CGeneratedFile file;
        // Cross-reference streams exist since PDF 1.5, so a lower version in the header would not
        // suit the second round.
        file.SetVersion({1, 5});
        CGenerator& generator = file.m_generator;
        CXRefTable& table = file.GetXRefTable();
        // Ends the revision that began at revisionStart; returns where its
        // section starts.
        const auto finish = [&](long long revisionStart, CObjectPtr trailer) {
            // Taken before the section is written. Both the section and the "startxref" line need
            // this value.
            const long long position = generator.GetLength();
            trailer->AddEntry("Size", Int(table.GetSize()));
            if (crossReferenceStream) {
                EXPECT_GT(generator.GenerateXrefStm(position, table, revisionStart, trailer), 0);
                // No dictionary here, since the entries of the trailer already stand in the
                // dictionary of the stream.
                generator.GenerateTrailer(nullptr, position);
            } else {
                generator.GenerateXref(position, table, revisionStart);
                generator.GenerateTrailer(trailer, position);
            }
            return position;
        };

        generator.GenerateHeader();
        CObjectPtr catalog = file.CreateObject(0, 0, kNoObjectStream);
        CObjectPtr pages = file.CreateObject(0, 0, kNoObjectStream);
        CObjectPtr page = file.CreateObject(0, 0, kNoObjectStream);
        CObjectPtr content = file.CreateObject(0, 0, kNoObjectStream);
        catalog->SetValueObject(Dict({{"Type", new CNameObject("Catalog")}, {"Pages", pages}}));
        pages->SetValueObject(
            Dict({{"Type", new CNameObject("Pages")}, {"Kids", Array({page})}, {"Count", Int(1)}}));
        page->SetValueObject(Dict({{"Type", new CNameObject("Page")},
                                   {"Parent", pages},
                                   {"MediaBox", Array({Int(0), Int(0), Int(200), Int(200)})},
                                   {"Contents", content}}));
        content->Encode(Memory("0 0 m 100 100 l S\n"), "FlateDecode", nullptr);
        for (const CObjectPtr& object : {catalog, pages, page, content})
            ASSERT_TRUE(file.StoreObject(object, false));
        const long long first = finish(0, Dict({{"Root", catalog}}));
        const std::string original = file.Bytes();

        // Separates the update from the finished file. The update begins at the old length, so
        // this line counts as part of the new revision.
        generator.GenerateRevSep();
        CObjectPtr more = file.CreateObject(0, 0, kNoObjectStream);
        more->Encode(Memory("1 0 0 RG 0 100 m 100 0 l S\n"), "FlateDecode", nullptr);
        ASSERT_TRUE(file.StoreObject(more, false));
        // Changing the written page makes it dirty again, so the next store appends a second copy
        // under the same number 3. The newer table then points to that copy.
        page->AddEntry("Contents", Array({content, more}));
        ASSERT_TRUE(file.StoreObject(page, false));
        // "Prev" leads from the new section to the first one, through which the objects not
        // written again are found.
        finish(static_cast<long long>(original.size()), Dict({{"Root", catalog}, {"Prev", Int(first)}}));

        const std::string bytes = file.Bytes();
        // An incremental update must not alter a byte of the earlier revision.
        EXPECT_EQ(bytes.substr(0, original.size()), original);
        const std::string path = ::testing::TempDir() + "generator_frame.pdf";
        std::ofstream(path, std::ios::binary) << bytes;
        // Exit status 0: no errors and no warnings.
        EXPECT_EQ(std::system(("qpdf --check " + path + " > /dev/null 2>&1").c_str()), 0)
            << crossReferenceStream << " " << path;
        const std::string shown = ::testing::TempDir() + "generator_frame.txt";
        ASSERT_EQ(std::system(("qpdf --show-object=3 " + path + " > " + shown).c_str()), 0);
        std::ifstream in(shown, std::ios::binary);
        // The number is asked for because it differs between the rounds: 6 with a table, 7 with a
        // stream, where the cross-reference stream itself has taken 6.
        EXPECT_NE(std::string(std::istreambuf_iterator<char>(in), {})
                      .find("/Contents [ 4 0 R " + std::to_string(more->GetObjNumber()) + " 0 R ]"),
                  std::string::npos);
    }
}

// Encrypted files (made by qpdf) opened for update: what the generator
// appends reads back through the file's own decryption, and nothing is
// written while the handler holds no key.
TEST(Generator, ObjectsOfEncryptedFilesAreEncrypted) {
    const std::filesystem::path folder = std::filesystem::path(CVRN_TEST_DATA_DIR) / "pdffiles" / "encrypted";
    for (const char* name : {"rc4-40.pdf", "rc4-128.pdf", "aes-128.pdf", "aes-256.pdf"}) {
        std::ifstream in(folder / name, std::ios::binary);
        const std::string original(std::istreambuf_iterator<char>(in), {});
        // The file is copied into memory, so the update leaves the test data on disk untouched.
        ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
        memory->Write(reinterpret_cast<const unsigned char*>(original.data()), original.size());
        memory->Reset();
        Testing::CRecordingHandler errors;
        CFile file(&errors);
        ASSERT_TRUE(file.Open(memory.Get(), true)) << name;
        CGenerator generator(&file);
        // Makes a new object on each call, with a string in the dictionary and a compressed
        // stream, since both kinds of data have to be encrypted.
        const auto secret = [&file] {
            CObjectPtr object = file.CreateObject(0, 0, kNoObjectStream);
            object->SetValueObject(Dict({{"Text", Bytes("secret text")}}));
            object->Encode(Memory("secret stream"), "FlateDecode", nullptr);
            return object;
        };

        EXPECT_FALSE(file.Authenticate(CTextString("wrong"))) << name;
        const CObjectPtr refused = secret();
        // After the failed password there is no key. Refusing the object keeps its text from
        // reaching the file unencrypted, and it stays dirty.
        EXPECT_FALSE(generator.GenerateObject(refused)) << name;
        EXPECT_TRUE(refused->IsDirty());

        ASSERT_TRUE(file.Authenticate(CTextString("owner"))) << name;
        const CObjectPtr written = secret();
        ASSERT_TRUE(generator.GenerateObject(written)) << name;
        ASSERT_TRUE(generator.GetOutput()->Flush());
        // Cuts off the original bytes, which an update leaves in front, so the search sees just
        // what was added.
        const std::string appended = Contents(memory.Get()).substr(original.size());
        // This search bears mainly on the string. The stream is compressed first, so its text
        // would hardly show in any case, and it is checked by decoding on the next line.
        EXPECT_EQ(appended.find("secret"), std::string::npos) << name;
        EXPECT_EQ(ReadAll(written->GetDecodedStream()), "secret stream") << name;
        written->Unload();  // read again from the file, decrypted
        const CObjectPtr text = written->GetEntry("Text");
        ASSERT_NE(text, nullptr) << name;
        // Built with an explicit length, so surplus bytes left over from decryption would make the
        // comparison fail.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->GetStringValue().GetData()),
                              static_cast<std::size_t>(text->GetStringValue().GetLength())),
                  "secret text")
            << name;
    }
}

}  // namespace
}  // namespace PDF
