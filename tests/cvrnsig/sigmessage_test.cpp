// The BER decoder, the DER encoder, SET order, hexadecimal text and the
// scanner, over small hand-made encodings and hostile ones.
#include "cvrnsig/sigmessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "asn1_fuzz.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsethread.h"
#include "sigsupport.h"

namespace SIG {
namespace {

using Testing::FromHex;
using Testing::LastErrorText;
using Testing::ToHex;
using ZAZ::CObjectPtr;
using ZAZ::Fuzzing::CAsn1Dump;
using ZAZ::Logging::CLogger;
using ZAZ::Logging::Level;
using ZAZ::Logging::LogMessage;

constexpr char kDecodePrefix[] = "Unable to decode corrupt ASN.1 data. ";

// One input and the state expected after a single Decode. A null value and an error are separate
// outcomes: "0200" gives no value and no error, while "0280" gives no value and an error text.
struct TDecodeCase {
    const char* hex;
    const char* dump;  // "-" for no value
    int position;
    const char* error;  // after kDecodePrefix; empty for success
};

// An integer too large for 32 signed bits comes back as a raw string under its tag: 0080000000 is
// 2147483648, one above the largest int, hence STR[0,2]. A length beyond the end is cut, so
// 04050102 claims five octets and yields the two that are there. In a bit string made of pieces,
// the octets 0F and 50 are joined behind the unused-bit count of the last piece, 03.
TEST(SigMessageTest, DecodesBerAsTheTableSays) {
    // In 0603813403 the octets 81 34 are 1 * 128 + 52 = 180, and 180 - 80 = 100 gives the arcs
    // 2.100. A subidentifier of 2^64 - 1 still fits; an arc of 2^64 makes the whole identifier a
    // string with tag 6 that keeps its octets. Tag numbers end at 2^28, spelled 81 80 80 80 00.
    const TDecodeCase cases[] = {
        {"3003020105", "S[32,16]{INT[2](5)}", 5, ""},
        {"0201FF", "INT[2](-1)", 3, ""},
        {"02020080", "INT[2](128)", 4, ""},
        {"02050080000000", "STR[0,2](0080000000)", 7, ""},
        {"0200", "-", 2, ""},
        {"0A0103", "INT[10](3)", 3, ""},
        {"010100", "FALSE", 3, ""},
        {"010105", "TRUE", 3, ""},
        {"0500", "NULL", 2, ""},
        {"06092A864886F70D010702", "OID(1.2.840.113549.1.7.2)", 11, ""},
        {"0603813403", "OID(2.100.3)", 5, ""},
        {"0600", "-", 2, ""},
        {"060180", "-", 3, ""},  // no complete subidentifier
        {"0303066E5D", "BITS(066E5D)", 5, ""},
        {"24800402010204010300 00", "OCTETS(010203)", 11, ""},
        {"23800302040F0302035000 00", "BITS(030F50)", 12, ""},
        {"30800201010000", "S[32,16]{INT[2](1)}", 7, ""},
        {"A0800201010000", "S[160,0]{INT[2](1)}", 7, ""},
        {"80026162", "STR[128,0](6162)", 4, ""},
        {"1F810000", "STR[0,128]()", 4, ""},
        {"04050102", "OCTETS(0102)", 4, ""},
        {"", "-", 0, ""},
        {"0005", "-", 1, ""},
        // A child that fails ends the list; the parent still succeeds.
        {"3009020105 0285000000000005", "S[32,16]{INT[2](5)}", 7, ""},
        {"3006020105 0200 0500", "S[32,16]{INT[2](5)}", 7, ""},
        // Arcs of 64 bits and one beyond.
        {"060A 81FFFFFFFFFFFFFFFF7F", "OID(2.18446744073709551535)", 12, ""},
        {"060B 2A 82808080808080808000", "STR[0,6](2A82808080808080808000)", 13, ""},
        {"0280", "-", 2, "Indefinite form used for primitive type."},
        {"8080", "-", 2, "Invalid CMS."},
        {"04850100000000", "-", 2, "Length out of range."},
        {"0484800000 00", "-", 6, "Length out of range."},
        {"0484800000", "-", 5, "Length out of range."},
        {"0489 800000000000000000", "-", 2, "Length out of range."},
        {"3088 8000000000000000 0500", "-", 2, "Length out of range."},  // 2^63
        {"1F FFFFFFFFFFFFFFFFFF7F 00", "-", 6, "Tag number out of range."},
        {"1F 8180808001 00", "-", 6, "Tag number out of range."},  // 2^28 + 1
        {"1F 8180808000 00", "STR[0,268435456]()", 7, ""},
    };
    for (const TDecodeCase& c : cases) {
        SCOPED_TRACE(c.hex);
        // FromHex passes over the spaces that group some of the inputs.
        const std::vector<unsigned char> bytes = FromHex(c.hex);
        CMessage message(bytes.data(), bytes.size());
        const CObjectPtr<CDataValue> value = message.Decode();
        EXPECT_EQ(CAsn1Dump::Of(value), c.dump);
        // The position is checked after failures too: a refused header leaves it behind octets
        // already read, not back at the start of the value.
        EXPECT_EQ(message.GetPosition(), c.position);
        // A Decode that succeeds must leave no text behind, even when the case before it failed or
        // a child inside it did.
        EXPECT_EQ(LastErrorText(), *c.error != 0 ? std::string(kDecodePrefix) + c.error : "");
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), *c.error != 0 ? 0x80300110u : 0u);
    }
}

TEST(SigMessageTest, IntegersKeepTheirOctets) {
    const std::vector<unsigned char> bytes = FromHex("0204FFFFFF7F");
    CMessage message(bytes.data(), bytes.size());
    const CObjectPtr<CDataValue> value = message.Decode();
    ASSERT_NE(value, nullptr);
    // FF7F alone would say -129; the two further FF octets only repeat the sign. The number is
    // read from them, yet the data stays the four octets of the input.
    EXPECT_EQ(value->OnGetIntegerValue(), -129);
    EXPECT_EQ(ToHex(value->OnGetData(), value->OnGetSize()), "FFFFFF7F");
}

// Records what is logged on "libsig" for one test.
class SigLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        CLogger::InitializeCallback([this](const LogMessage& message) {
            // The callback and Records() share m_records, so both take the mutex in case a message
            // is logged from another thread.
            std::lock_guard lock(m_mutex);
            m_records.emplace_back(message.message);
        });
        CLogger::GetInstance().SetLogLevel(ZAZ::Logging::sz_Libsig, Level::Error);
    }
    // The callback captures this and must not outlive the fixture, so the logger is set up again
    // before the members are destroyed.
    void TearDown() override { CLogger::InitializeFromEnv(); }

    // Returns a copy made under the lock, so a test can compare it without holding the mutex.
    std::vector<std::string> Records() {
        std::lock_guard lock(m_mutex);
        return m_records;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_records;
};

// The element 0280 is refused as an indefinite primitive, which ends the inner list after the
// integer 5. Both enclosing values still succeed, so the final error code is 0 and the log record
// is what remains of the failure.
TEST_F(SigLogTest, ChildFailureIsLoggedOnceAndOverwrittenByTheParent) {
    const std::vector<unsigned char> bytes = FromHex("A009 3007 020105 0280 0000");
    CMessage message(bytes.data(), bytes.size());
    const CObjectPtr<CDataValue> value = message.Decode();
    EXPECT_EQ(CAsn1Dump::Of(value), "S[160,0]{S[32,16]{INT[2](5)}}");
    EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0u);
    EXPECT_EQ(Records(),
              std::vector<std::string>{"DecodeValue(): Indefinite form used for primitive type (tag 2)."});
}

// Other child failures only cut a list short, but one level past kMaxNestingDepth must make the
// outermost Decode return null. The last case sits exactly on the limit and still passes.
TEST_F(SigLogTest, NestingBeyondTheLimitFailsTheWholeMessage) {
    const struct {
        const char* unit;
        const char* end;
        int levels;
        bool ok;
    } cases[] = {
        {"3080", "", 32768, false},
        {"2480", "", kMaxNestingDepth + 1, false},
        {"A080", "", kMaxNestingDepth + 1, false},
        {"3080", "", kMaxNestingDepth, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " x " + std::to_string(c.levels));
        std::string hex;
        // Only headers of indefinite length are written. Running out of input inside them is no
        // error, so the depth alone decides the outcome.
        for (int i = 0; i < c.levels; ++i) hex += c.unit;
        const std::vector<unsigned char> bytes = FromHex(hex);
        CMessage message(bytes.data(), bytes.size());
        // Records pile up over the cases of this test, so what one Decode logs is taken as a
        // difference.
        const auto before = Records().size();
        EXPECT_EQ(message.Decode() != nullptr, c.ok);
        EXPECT_EQ(LastErrorText(), c.ok ? "" : std::string(kDecodePrefix) + "Nesting too deep.");
        // One record for the failure, however many open levels it passes on its way out.
        EXPECT_EQ(Records().size() - before, c.ok ? 0u : 1u);
        CScanner scanner;
        // The scanner has to draw the line at the same depth as the decoder.
        EXPECT_EQ(scanner.SkipValue(bytes.data(), bytes.size()) != nullptr, c.ok);
    }
}

struct TEncodeCase {
    CObjectPtr<CDataValue> value;
    std::string hex;
};

// Puts the new parent under a smart pointer, then adds the children in the order given. Null
// children are passed on as well, which is how the failure tests build structures with a hole.
CObjectPtr<CDataValue> Struct(CDataValue* parent, std::initializer_list<CDataValue*> children) {
    CObjectPtr<CDataValue> owner(parent);
    for (CDataValue* child : children) owner->OnAdd(child);
    return owner;
}

// A message made with size 0 gets its buffer from Encode, and the length must then equal the
// buffer size: the size worked out beforehand and the octets written have to agree.
std::string Encoded(const CObjectPtr<CDataValue>& value) {
    CMessage message(0);
    EXPECT_TRUE(message.Encode(value));
    EXPECT_EQ(message.GetLength(), message.GetBufferSize());
    return ToHex(message.GetData(), message.GetLength());
}

TEST(SigMessageTest, EncodesDer) {
    // Lengths up to 127 take one octet. 200 is C8 and needs the form 81 C8, and 300 is 012C and
    // needs 82 01 2C, so the two strings cover both longer forms.
    const std::string twoHundred(200, 'x');
    const std::string threeHundred(300, 'x');
    // The first two arcs share an octet, 2 * 40 + 25 = 105 = 69. The largest 64-bit arc takes ten
    // octets of seven bits, 81, eight times FF, then 7F, which makes 0B octets in all. The same
    // identifier given as text must encode alike.
    const std::uint64_t bigArcs[] = {2, 25, 0xFFFFFFFFFFFFFFFFu};
    // Integers take the fewest octets that keep the sign: 8388608 is 800000 and needs a leading
    // 00, so four octets. Tag 200 is 1 * 128 + 72, written 81 48 after 9F. The set gets its octet
    // string first but is written with the integer first, because 02 sorts before 04.
    const TEncodeCase cases[] = {
        {new CIntegerValue(0), "020100"},
        {new CIntegerValue(-1), "0201FF"},
        {new CIntegerValue(127), "02017F"},
        {new CIntegerValue(128), "02020080"},
        {new CIntegerValue(-128), "020180"},
        {new CIntegerValue(-129), "0202FF7F"},
        {new CIntegerValue(8388608), "020400800000"},
        {new CBooleanValue(true), "0101FF"},
        {new CNullValue, "0500"},
        {new CObjectIdentifier("1.2.840.113549"), "06062A864886F70D"},
        {new CObjectIdentifier("2.25.18446744073709551615"), "060B6981FFFFFFFFFFFFFFFF7F"},
        {new CObjectIdentifier(bigArcs, 3), "060B6981FFFFFFFFFFFFFFFF7F"},
        // 2.25 and a UUID: the arc is kept as its octets and written back.
        {new CObjectIdentifier("2.25.329800735698586629295641978511506172918"),
         "06146983F09DA7EBCFDEE0C7A1A7B2C0948CC8F9D776"},
        {new CObjectIdentifier("2.18446744073709551615"), "060A8280808080808080804F"},
        {new CStringValue(0x80, 0, "ab", 2), "80026162"},
        {new CStringValue(0x80, 31, "ab", 2), "9F1F026162"},
        {new CStringValue(0x80, 200, "ab", 2), "9F8148026162"},
        {Struct(new CStructValue(0x80, 3), {new CNullValue}), "A3020500"},
        {new COctetStringValue(twoHundred.data(), 200), "0481C8" + ToHex(twoHundred.data(), 200)},
        {new COctetStringValue(threeHundred.data(), 300), "0482012C" + ToHex(threeHundred.data(), 300)},
        {new CBitStringValue("\xF0\x0F", 2, 4), "030304F00F"},
        {Struct(new CSet, {new COctetStringValue("\x02", 1), new CIntegerValue(5)}), "3106020105040102"},
        {Struct(new CSequence, {new CEncodedValue("\x05\x00", 2), new CSequence}), "300405003000"},
    };
    for (const TEncodeCase& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(Encoded(c.value), c.hex);
    }
}

// Sorting is for sets built in memory. A decoded one is written back as it came, here with 04
// before 02, so that octets a digest was taken over come out unchanged.
TEST(SigMessageTest, DecodedSetsKeepTheirOrder) {
    const std::vector<unsigned char> bytes = FromHex("3106040102020105");
    CMessage message(bytes.data(), bytes.size());
    EXPECT_EQ(Encoded(message.Decode()), "3106040102020105");
}

// The shorter element counts as if filled up with zero octets: 040100 equals 04010000, while
// 020105 is below 02010501 because 00 is less than 01.
TEST(SigMessageTest, SetElementsCompareAsZeroPaddedOctets) {
    const CObjectPtr<CEncodedValue> a(new CEncodedValue("\x04\x01\x00", 3));
    const CObjectPtr<CEncodedValue> b(new CEncodedValue("\x04\x01\x00\x00", 4));
    const CObjectPtr<CEncodedValue> c(new CEncodedValue("\x02\x01\x05", 3));
    const CObjectPtr<CEncodedValue> d(new CEncodedValue("\x02\x01\x05\x01", 4));
    EXPECT_EQ(compare_set_of_items(a.Get(), b.Get()), 0);
    EXPECT_LT(compare_set_of_items(c.Get(), d.Get()), 0);
    EXPECT_GT(compare_set_of_items(d.Get(), c.Get()), 0);
    // The cast picks the overload for typed pointers; two null elements compare as equal.
    EXPECT_EQ(compare_set_of_items(static_cast<CEncodedValue*>(nullptr), nullptr), 0);
    // The void overload is given the addresses of array slots, as a sorting routine would pass
    // them. The slots are IObject pointers, so the array must have that type and not
    // CEncodedValue*.
    ZAZ::IObject* elements[] = {c.Get(), d.Get()};
    EXPECT_LT(compare_set_of_items(static_cast<const void*>(&elements[0]), &elements[1]), 0);
}

TEST(SigMessageTest, EncodingFailsInATooSmallBufferAndForMissingValues) {
    CMessage small(1);
    // NULL needs the two octets 05 00 and the buffer holds one. Encode fails but leaves the 05
    // that did fit, so a caller must go by the result and not by the length.
    EXPECT_FALSE(small.Encode(CObjectPtr<CDataValue>(new CNullValue)));
    EXPECT_EQ(small.GetLength(), 1u);
    EXPECT_EQ(small.GetData()[0], 0x05);
    EXPECT_EQ(LastErrorText(), "Unable to encode corrupt ASN.1 data.");

    CMessage none(0);
    EXPECT_FALSE(none.Encode(nullptr));
    const CObjectPtr<CDataValue> withHole = Struct(new CSequence, {new CNullValue, nullptr});
    EXPECT_FALSE(none.Encode(withHole));
    // A set has to compare its children before writing them, so a missing one is tried here apart
    // from the sequence.
    const CObjectPtr<CDataValue> setWithHole = Struct(new CSet, {new CNullValue, nullptr});
    CMessage again(0);
    EXPECT_FALSE(again.Encode(setWithHole));
    const std::string huge = "2." + std::string(3000, '9');
    EXPECT_FALSE(again.Encode(CObjectPtr<CDataValue>(new CObjectIdentifier(huge.c_str()))));

    CMessage header(3);
    // Writes 04 00 and so uses two of the three octets. The next call needs four, finds room for
    // one, and ends with the buffer full and an error.
    EXPECT_TRUE(header.AddEncoding(0, 4, "ab", 0));
    EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0u);
    EXPECT_FALSE(header.AddEncoding(0, 4, "ab", 2));
    EXPECT_EQ(header.GetLength(), 3u);
    EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0x80300110u);
}

TEST(SigMessageTest, EncodedValuesTakeTheMessagesBytes) {
    CMessage message(8);
    ASSERT_TRUE(message.Encode(CObjectPtr<CDataValue>(new CIntegerValue(5))));
    // The value takes over the three octets written, not the eight the buffer was made for. The
    // message is looked at after the move on purpose: it must be left empty and at position 0.
    const CObjectPtr<CEncodedValue> encoded(new CEncodedValue(std::move(message)));
    EXPECT_EQ(ToHex(encoded->OnGetData(), encoded->OnGetSize()), "020105");
    EXPECT_EQ(message.GetLength(), 0u);
    EXPECT_EQ(message.GetPosition(), 0);
    // The same object is added twice and its octets are copied in as they are, 3 + 3 = 6 octets of
    // content.
    EXPECT_EQ(Encoded(Struct(new CSequence, {encoded, encoded})), "3006020105020105");
}

TEST(SigMessageTest, HexadecimalText) {
    const std::vector<unsigned char> bytes = FromHex("300A");
    CMessage message(bytes.data(), bytes.size());
    const CObjectPtr<ZAZ::CMemoryStream> out(new ZAZ::CMemoryStream(0, 8192));
    ASSERT_TRUE(message.WriteHex(out));
    EXPECT_EQ(out->OnGetLength(), 4);
    // Writing left the stream at its end, so it is rewound before reading. The fifth char of text
    // stays zero and ends the string.
    out->OnReset();
    char text[5] = {};
    out->OnRead(reinterpret_cast<unsigned char*>(text), 4);
    EXPECT_STREQ(text, "300A");

    // Two octets take four of the five digits, in either case of letters; the odd 7 at the end is
    // no failure. With room for one octet, the second pair makes ReadHex fail.
    CMessage read(2);
    const CObjectPtr<ZAZ::CMemoryStream> in(
        new ZAZ::CMemoryStream(reinterpret_cast<const unsigned char*>("3a0F7"), 5));
    EXPECT_TRUE(read.ReadHex(in));
    EXPECT_EQ(ToHex(read.GetData(), read.GetLength()), "3A0F");
    CMessage tooSmall(1);
    in->OnReset();
    EXPECT_FALSE(tooSmall.ReadHex(in));
}

// A stream that claims a length it never delivers.
class CHugeStream : public ZAZ::CMemoryStream {
public:
    // 0x80000000 is 2147483648, one more than a signed 32-bit length can hold.
    long long OnGetLength() const override { return 0x80000000ll; }
};

TEST(SigMessageTest, ReadTakesAWholeStreamAndRefusesTooLargeOnes) {
    const std::vector<unsigned char> bytes = FromHex("3003020105");
    const CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream(bytes.data(), 5));
    // The stream stands at offset 2 when Read is called, yet the message must hold the five octets
    // from the start.
    stream->OnSkip(2);
    CMessage message(0);
    ASSERT_TRUE(message.Read(stream));
    EXPECT_EQ(message.GetLength(), 5u);
    EXPECT_EQ(CAsn1Dump::Of(message.Decode()), "S[32,16]{INT[2](5)}");

    const CObjectPtr<CHugeStream> huge(new CHugeStream);
    EXPECT_FALSE(message.Read(huge));
    EXPECT_EQ(LastErrorText(), std::string(kDecodePrefix) + "Message too large.");
    // The refusal comes before the old content is given up: the message still has its five octets.
    EXPECT_EQ(message.GetLength(), 5u);
    EXPECT_FALSE(message.Read(nullptr));
}

// Lengths are cut to the input: 04820100 claims 256 octets, 10 follow, so the length is 10 and the
// skip ends at 4 + 10 = 14. The scanner also cuts lengths of eight octets such as 2^63, which the
// decoder refuses as out of range. An indefinite length is reported as -1.
TEST(SigScannerTest, HeadersAndSkips) {
    const struct {
        const char* hex;
        bool ok;
        int tag;
        long long length;
        int skipped;  // offset after SkipValue, -1 for null
    } cases[] = {
        {"04820100 00010203040506070809", true, 4, 10, 14},
        {"3080", true, 16, -1, 2},
        {"30800201010000 0500", true, 16, -1, 7},
        {"3003020101 0500", true, 16, 3, 5},
        {"3080020101", true, 16, -1, 5},
        {"30 88FFFFFFFFFFFFFFFF 0102", true, 16, 2, 12},  // all ones is no indefinite length
        {"30 888000000000000000 0102", true, 16, 2, 12},  // 2^63
        {"04 89010000000000000000", false, 0, 0, -1},     // 9 length octets
        {"1F FFFFFFFFFFFFFFFFFF7F 00", false, 0, 0, -1},  // 10-octet tag
        {"1F81", true, 1, 0, 2},                          // cut inside the tag
        {"", false, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const std::vector<unsigned char> bytes = FromHex(c.hex);
        CScanner scanner;
        ASSERT_EQ(scanner.Scan(bytes.data(), bytes.size()), c.ok);
        const auto* after = static_cast<const unsigned char*>(scanner.SkipValue(bytes.data(), bytes.size()));
        EXPECT_EQ(after != nullptr ? after - bytes.data() : -1, c.skipped);
        // A refused header has no tag or length to compare.
        if (!c.ok) continue;
        // SkipValue ran on the same scanner, so the outer header is scanned again before its
        // fields are read.
        scanner.Scan(bytes.data(), bytes.size());
        EXPECT_EQ(scanner.GetTag(), c.tag);
        EXPECT_EQ(scanner.GetLength(), c.length);
    }
}

}  // namespace
}  // namespace SIG
