// Integers, strings and formatted text on the buffered streams, with windows
// and buffers small enough that values straddle their boundaries.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "radeze/bsebufferedstream.h"
#include "teststreams.h"

namespace ZAZ {
namespace {

using Testing::CTestStream;
using Testing::TBytes;

// A window of 1 splits each integer at every byte, 2 and 3 split them unevenly, and the last size
// holds each input whole.
constexpr unsigned long kWindows[] = {1, 2, 3, kNeutralBufferSize};

// Wraps the bytes in a buffered stream whose window is limited by the size the source says it
// prefers.
CObjectPtr<CBufferedInputStream> Input(TBytes bytes, unsigned long window, bool bigEndian) {
    CObjectPtr<CTestStream> source = new CTestStream(std::move(bytes));
    source->m_preferred = window;
    return new CBufferedInputStream(CObjectPtr<IByteStream>(source), bigEndian);
}

TEST(BufferedInputIntegers, ReadInTheStreamsByteOrder) {
    for (unsigned long window : kWindows) {
        SCOPED_TRACE(testing::Message() << "window " << window);
        CObjectPtr<CBufferedInputStream> big =
            Input({0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF}, window, true);
        EXPECT_EQ(big->ReadShort(), 0x1234);
        EXPECT_EQ(big->ReadLong(), 0x01020304);
        // Three bytes left: the long fails and takes them.
        EXPECT_EQ(big->ReadLong(), -1);
        EXPECT_EQ(big->ReadShort(), -1);

        CObjectPtr<CBufferedInputStream> little =
            Input({0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0xFE}, window, false);
        // The same bytes in the other order: 12 34 reads as 0x3412. After the long a single byte
        // is left, too few for a short, so the last read fails.
        EXPECT_EQ(little->ReadShort(), 0x3412);
        EXPECT_EQ(little->ReadLong(), 0x04030201);
        EXPECT_EQ(little->ReadShort(), -1);
    }
}

TEST(BufferedInputIntegers, AllBitsSetLooksLikeTheFailure) {
    CObjectPtr<CBufferedInputStream> input = Input({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, 3, false);
    // Four FF bytes are a genuine -1, the same value a failed read returns. The short that follows
    // shows that the stream had moved on normally: FF FE read low byte first is 0xFEFF, returned
    // without a sign.
    EXPECT_EQ(input->ReadLong(), -1);
    EXPECT_EQ(input->ReadShort(), 0xFEFF);
}

// A target that takes nothing, so every flush fails.
class CFullStream : public CTestStream {
public:
    unsigned long OnWrite(const unsigned char*, unsigned long) override { return 0; }
};

// Runs the writer on a stream with a tiny buffer and returns what reached the target. The inner
// scope matters: destroying the output flushes its remaining bytes, so the data is taken only
// after that.
TBytes Written(bool bigEndian, const std::function<void(CBufferedOutputStream*)>& write,
               unsigned long buffer = 3) {
    CObjectPtr<CTestStream> target = new CTestStream();
    target->m_preferred = buffer;
    {
        CObjectPtr<CBufferedOutputStream> output = new CBufferedOutputStream(target, bigEndian);
        write(output);
    }
    return target->m_data;
}

TEST(BufferedOutputIntegers, WriteInTheStreamsByteOrder) {
    const auto writeAll = [](CBufferedOutputStream* output) {
        // Just the low byte is written, so 0x1AB arrives as AB.
        EXPECT_TRUE(output->WriteChar(0x1AB));
        EXPECT_TRUE(output->WriteShort(0x0102));
        EXPECT_TRUE(output->WriteLong(0x01020304));
        EXPECT_TRUE(output->WriteInt64(1));
    };
    EXPECT_EQ(Written(true, writeAll), (TBytes{0xAB, 1, 2, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Written(false, writeAll), (TBytes{0xAB, 2, 1, 4, 3, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    // The sign extends through all eight bytes: -2 is seven FF bytes and FE.
    EXPECT_EQ(Written(true, [](CBufferedOutputStream* o) { o->WriteInt64(-2); }),
              (TBytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
}

TEST(BufferedOutputIntegers, ByteOrderSwitchesMidStream) {
    const TBytes bytes = Written(false, [](CBufferedOutputStream* output) {
        output->WriteShort(0x0102);
        // The switch affects values written from here on; the short before it keeps its order even
        // if its bytes are still in the buffer.
        output->SetBigEndian(true);
        EXPECT_TRUE(output->IsBigEndian());
        output->WriteLong(0x01020304);
        output->SetBigEndian(false);
        output->WriteShort(0x0102);
    });
    EXPECT_EQ(bytes, (TBytes{2, 1, 1, 2, 3, 4, 2, 1}));
}

TEST(BufferedOutputIntegers, FailedFlushStopsTheValue) {
    CObjectPtr<CFullStream> target = new CFullStream();
    target->m_preferred = 2;
    CObjectPtr<CBufferedOutputStream> output = new CBufferedOutputStream(target, false);
    // Four bytes do not fit the two-byte buffer, so a flush is forced in the middle of the value
    // and fails. The target never takes anything, so the later writes fail as well.
    EXPECT_FALSE(output->WriteLong(0x01020304));
    EXPECT_FALSE(output->WriteShort(1));
    EXPECT_FALSE(output->OnWriteString("x"));
    EXPECT_FALSE(output->OnWriteLine(nullptr));
    // Formatted writing does not report flush failures.
    EXPECT_TRUE(output->FormatString("%d", 12345));
}

std::string AsString(const TBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(BufferedOutputStrings, StringsAndLines) {
    const TBytes bytes = Written(false, [](CBufferedOutputStream* output) {
        // Null and empty text count as written and add nothing. OnWriteLine adds its line feed in
        // either case, which gives the two bare line feeds at the end.
        EXPECT_TRUE(output->OnWriteString(nullptr));
        EXPECT_TRUE(output->OnWriteString(""));
        EXPECT_TRUE(output->OnWriteString("abcdefg"));
        EXPECT_TRUE(output->OnWriteLine("hi"));
        EXPECT_TRUE(output->OnWriteLine(nullptr));
        EXPECT_TRUE(output->OnWriteLine(""));
    });
    EXPECT_EQ(AsString(bytes), "abcdefghi\n\n\n");
}

// Calls through a pointer below 4096 on purpose, which the sanitizer's type
// check would take for a fault.
struct MissingAnswers {
    bool emptyString, string, line, format;
    int readShort, readLong;
};

__attribute__((no_sanitize("undefined"))) MissingAnswers AskMissing() {
    auto* output = reinterpret_cast<CBufferedOutputStream*>(16);
    auto* input = reinterpret_cast<CBufferedInputStream*>(16);
    // The braces fill MissingAnswers in declaration order, so the calls must stay in the order of
    // its fields.
    return {output->OnWriteString(nullptr), output->OnWriteString("x"), output->OnWriteLine(""),
            output->FormatString("x"),      input->ReadShort(),         input->ReadLong()};
}

TEST(BufferedOutputStrings, MissingStream) {
    const MissingAnswers answers = AskMissing();
    // Null text succeeds even here because there is nothing to write; anything that would need the
    // stream reports failure.
    EXPECT_TRUE(answers.emptyString);
    EXPECT_FALSE(answers.string);
    EXPECT_FALSE(answers.line);
    EXPECT_FALSE(answers.format);
    EXPECT_EQ(answers.readShort, -1);
    EXPECT_EQ(answers.readLong, -1);
}

std::string Formatted(const std::function<bool(CBufferedOutputStream*)>& format) {
    return AsString(Written(false, [&](CBufferedOutputStream* output) { EXPECT_TRUE(format(output)); }));
}

TEST(BufferedOutputFormat, Conversions) {
    struct Case {
        std::string expected;
        std::function<bool(CBufferedOutputStream*)> format;
    };
    // The rules differ from printf. A width pads just with the 0 flag, counts the sign (-42 at
    // %04d is -042) and cuts longer numbers to their last digits, so 123 at %2d gives 23. Hex
    // digits are upper case for x too. An unknown conversion such as %u is copied out but still
    // uses up its argument, so %d prints the 5. %ld prints the low 32 bits, and a huge width stops
    // at 79 characters.
    const Case cases[] = {
        {"007", [](auto* o) { return o->FormatString("%03d", 7); }},
        {"7", [](auto* o) { return o->FormatString("%3d", 7); }},
        {"23", [](auto* o) { return o->FormatString("%2d", 123); }},
        {"-42 -042", [](auto* o) { return o->FormatString("%d %04d", -42, -42); }},
        {"-2147483648", [](auto* o) { return o->FormatString("%i", -2147483647 - 1); }},
        {"0AFF FFFFFFFF", [](auto* o) { return o->FormatString("%02X%02x %x", 10, 255, 0xFFFFFFFFu); }},
        {"%u5", [](auto* o) { return o->FormatString("%u%d", 1, 5); }},
        {"(null) text",
         [](auto* o) { return o->FormatString("%s %s", static_cast<const char*>(nullptr), "text"); }},
        {"1", [](auto* o) { return o->FormatString("%ld", 0x700000001LL); }},
        {"AB", [](auto* o) { return o->FormatString("%c%C", 0x141, 'B'); }},
        {"2.5 0.12 100", [](auto* o) { return o->FormatString("%g %.2f %e", 2.5, 0.123, 100.0); }},
        {"50%", [](auto* o) { return o->FormatString("%d%%", 50); }},
        {"12-3", [](auto* o) { return o->FormatString("%+1.3hd%Ld% d", 1, 2, -3); }},
        {std::string(79, '0'), [](auto* o) { return o->FormatString("%099d", 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Formatted(c.format), c.expected);
    }
}

TEST(BufferedOutputFormat, EscapesAndCutFormats) {
    struct Case {
        const char* format;
        std::string expected;
    };
    // The doubled backslashes reach FormatString as single ones, so it resolves the escapes
    // itself. Digits are octal: 12 is a line feed and 101 is A, while a lone 9 gives the byte 9.
    // An unknown escape yields its letter, and a backslash or conversion cut off by the end of the
    // format yields nothing.
    const Case cases[] = {
        {"a\\nb", "a\nb"}, {"\\\\\\b\\f\\r\\t", std::string("\\\b\f\r\t")},
        {"\\12x", "\nx"},  {"\\101\\9", "A\x09"},
        {"\\q", "q"},      {"\\0", std::string(1, '\0')},
        {"end\\", "end"},  {"end%", "end"},
        {"end%08", "end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The format is passed without arguments, so the table must not hold a complete
        // conversion.
        EXPECT_EQ(Formatted([&](CBufferedOutputStream* o) { return o->FormatString(c.format); }), c.expected);
    }
}

}  // namespace
}  // namespace ZAZ
