// The ASN.1 value model: identifiers, texts by string type, times, bytes and
// children, read through the neutral operations.
#include "cvrnsig/sigdatavalue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "radeze/bsememorystream.h"

namespace SIG {
namespace {

using ZAZ::CObjectPtr;

// Reads values of each kind through the operations of their common base, CDataValue, where a kind
// that has no answer gives a neutral one such as 0, null, false or -1. Text and Utf8 carry most
// string checks: Text fetches the UTF-16 units of a value and Utf8 turns them into bytes that a
// table can spell out. Values are reference counted and held in CObjectPtr, and the struct test
// follows those counts as children are added and replaced. Identifiers and strings count their
// text length differently, so their buffer checks are not interchangeable.
std::u16string Text(const CDataValue& value) {
    ZAZ::CBasicString<unsigned short> text;
    EXPECT_TRUE(value.OnGetStringValue(text));
    return std::u16string(reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(text)),
                          text.size());
}

// Independent of the library, so that a conversion error there cannot cancel itself out here. It
// expects surrogates in whole pairs.
std::string Utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // Joins a pair and steps past its second unit: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, written below as F0 9F 98 80. The bound on i keeps a high surrogate at
        // the very end from reading past the text.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // For U+00E9, c >> 6 is 3 and the low six bits are 0x29, which gives C3 A9.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TEST(SigObjectIdentifierTest, DottedTextAndArcs) {
    const CObjectPtr<CObjectIdentifier> oid(new CObjectIdentifier("1.2.840.113549.1.7.2"));
    EXPECT_EQ(oid->GetArcCount(), 7);
    EXPECT_EQ(Utf8(Text(*oid)), "1.2.840.113549.1.7.2");
    // An identifier counts its terminating zero: 20 characters plus one. A call without a buffer
    // asks for the size needed, and a buffer one unit short gets 0 instead of a cut text.
    EXPECT_EQ(oid->OnGetStringValue(nullptr, 0), 21);
    unsigned short buffer[21];
    EXPECT_EQ(oid->OnGetStringValue(buffer, 20), 0);
    EXPECT_EQ(oid->OnGetStringValue(buffer, 21), 21);
    EXPECT_EQ(buffer[20], 0);

    // An empty arcs list marks a text that cannot be held as 64-bit arcs. The parser is lenient
    // elsewhere: an empty component reads as 0, so "" is the one arc 0, and a character that is no
    // digit is passed over, so "1.2x3" gives 2 and then 3, that is 23. The encoding merges the
    // first two arcs into 40 * first + second, which is why "2.18446744073709551615" fails
    // although each arc fits on its own.
    const struct {
        const char* text;
        std::vector<std::uint64_t> arcs;
    } cases[] = {
        {"", {0}},
        {"1..2", {1, 0, 2}},
        {"1.2x3", {1, 23}},
        {"2.25.329800735698586629295641978511506172918", {}},  // beyond 64 bits
        {"2.25.18446744073709551615", {2, 25, 18446744073709551615u}},
        {"2.18446744073709551615", {}},  // 80 + arc overflows the first subidentifier
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CObjectPtr<CObjectIdentifier> parsed(new CObjectIdentifier(c.text));
        EXPECT_EQ(parsed->IsRepresentable(), !c.arcs.empty());
        if (c.arcs.empty()) {
            // Kept whole, it has its text but equals nothing.
            EXPECT_EQ(Utf8(Text(*parsed)), c.text);
            EXPECT_EQ(parsed->OnGetStringValue(nullptr, 0), static_cast<int>(std::strlen(c.text)) + 1);
            // An identifier that is not representable does not even equal its own text, so
            // OnEqualsOID is no test for identity here.
            EXPECT_FALSE(parsed->OnEqualsOID(c.text));
            EXPECT_EQ(parsed->GetArcCount(), 0);
            continue;
        }
        // GetArcs gives a bare pointer; its length comes from GetArcCount.
        EXPECT_EQ(std::vector<std::uint64_t>(parsed->GetArcs(), parsed->GetArcs() + parsed->GetArcCount()),
                  c.arcs);
    }
}

// The text has 1 + 64 = 65 arcs, one more than can be held. Whether it is built from text or from
// an array of arcs, the dotted text survives in full.
TEST(SigObjectIdentifierTest, MoreThanSixtyFourArcsEqualNothing) {
    std::string text = "1";
    for (int i = 0; i < 64; ++i) text += ".1";
    const CObjectPtr<CObjectIdentifier> oid(new CObjectIdentifier(text.c_str()));
    EXPECT_FALSE(oid->IsRepresentable());
    EXPECT_FALSE(oid->OnEqualsOID(text));
    EXPECT_EQ(Utf8(Text(*oid)), text);
    std::vector<std::uint64_t> arcs(65, 1);
    const CObjectPtr<CObjectIdentifier> fromArcs(new CObjectIdentifier(arcs.data(), 65));
    EXPECT_EQ(Utf8(Text(*fromArcs)), text);
    // Beyond what can be kept: no text at all.
    const std::string huge = "2." + std::string(3000, '9');
    const CObjectPtr<CObjectIdentifier> tooWide(new CObjectIdentifier(huge.c_str()));
    EXPECT_EQ(Text(*tooWide), u"");
    // Size 0 means there is no text to give. An identifier whose text is empty answers 1 instead,
    // for the terminator.
    EXPECT_EQ(tooWide->OnGetStringValue(nullptr, 0), 0);
    // This one has 66 arcs and starts with the 65 of text. Comparing just the arcs that fit would
    // find them equal.
    const CObjectPtr<CObjectIdentifier> other(new CObjectIdentifier((text + ".2").c_str()));
    EXPECT_FALSE(other->OnEqualsOID(text));
}

// A null text gives no arcs at all, unlike "", which parses to the single arc 0. Even so it does
// not equal the empty string.
TEST(SigObjectIdentifierTest, EqualsDottedText) {
    const CObjectPtr<CObjectIdentifier> none(new CObjectIdentifier(static_cast<const char*>(nullptr)));
    EXPECT_EQ(none->GetArcCount(), 0);
    EXPECT_EQ(none->OnGetStringValue(nullptr, 0), 1);
    EXPECT_EQ(Text(*none), u"");
    EXPECT_FALSE(none->OnEqualsOID(""));
    const CObjectPtr<CObjectIdentifier> rsa(new CObjectIdentifier("1.2.840.113549"));
    // Prefixes must not match, in either direction: here the identifier is longer than the text,
    // and further down "1.2.84" is one character shorter than the identifier.
    EXPECT_FALSE(rsa->OnEqualsOID("1.2.840"));
    const CObjectPtr<CObjectIdentifier> short_(new CObjectIdentifier("1.2.840"));
    // The view is 8 characters long, the 7 of the identifier and a zero. A zero counted into the
    // length must not spoil the match.
    EXPECT_TRUE(short_->OnEqualsOID(std::string_view("1.2.840\0", 8)));
    EXPECT_FALSE(short_->OnEqualsOID("1.2.84"));
}

TEST(SigStringValueTest, TextByStringType) {
    // The tag decides how the octets are read, and what cannot be decoded becomes U+FFFD (EF BF
    // BD) instead of failing the value. In the cut sequence the expected "b" is a literal of its
    // own, because a hex escape takes in each hex digit that follows and would swallow it.
    const struct {
        int tag;
        std::vector<unsigned char> content;
        const char* utf8;
    } cases[] = {
        {12, {'C', 0xC3, 0xA9, 'l'}, "C\xC3\xA9l"},  // UTF8String
        {12,
         {'a', 0xC3, 'b'},
         "a\xEF\xBF\xBD"
         "b"},                                                 // cut sequence
        {12, {0xC0, 0xAF}, "\xEF\xBF\xBD"},                    // overlong form
        {12, {'a', 0, 'b'}, "a"},                              // a zero ends the text
        {19, {'U', 'K'}, "UK"},                                // PrintableString
        {30, {0x00, 0x41, 0x00, 0xE9}, "A\xC3\xA9"},           // BMPString, zero high octet
        {30, {0xD8, 0x3D, 0xDE, 0x00}, "\xF0\x9F\x98\x80"},    // BMPString surrogate pair
        {30, {0xDE, 0x00, 0x00}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // lone low surrogate, odd octet
        {28, {0x00, 0x01, 0xF6, 0x00, 0x00, 0x00, 0x00, 0x5A}, "\xF0\x9F\x98\x80Z"},  // UniversalString
        {28, {0x00, 0x11, 0x00, 0x00}, "\xEF\xBF\xBD"},                               // beyond U+10FFFF
        {20, {'M', 0xFC, 'n'}, "M\xC3\xBCn"},  // TeletexString as Latin-1
        {21, {0xE9}, "\xC3\xA9"},              // VideotexString
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        const CObjectPtr<CStringValue> value(new CStringValue(c.tag, c.content.data(), c.content.size()));
        const std::u16string text = Text(*value);
        EXPECT_EQ(Utf8(text), c.utf8);
        const int units = static_cast<int>(text.size());
        // String values count their units without the terminator, unlike identifiers.
        EXPECT_EQ(value->OnGetStringValue(nullptr, 0), units);
        // The filler makes the terminating zero checked below a proof that it was written. The one
        // extra element is its place.
        std::vector<unsigned short> buffer(units + 1, 0xAAAA);
        // Keeps a text without units from asking for a capacity of -1.
        if (units > 0) {
            EXPECT_EQ(value->OnGetStringValue(buffer.data(), units - 1), 0);
        }
        EXPECT_EQ(value->OnGetStringValue(buffer.data(), units + 1), units);
        EXPECT_EQ(buffer[units], 0);
        EXPECT_EQ(std::u16string(buffer.begin(), buffer.begin() + units), text);
    }
}

// The offset is in minutes east of UTC, so "+0130" is 90 and "-0130" is -90. Where ok is false the
// numbers are placeholders that are not compared.
struct TTimeCase {
    int tag;
    const char* text;
    bool ok;
    int year, month, day, hour, minute, second, offset;
};

// Tag 23 is UTCTime with a two-digit year, where 49 means 2049 and 50 means 1950; tag 24 is
// GeneralizedTime with four digits. A missing zone reads as offset 0 and a fraction of a second is
// accepted. The last row holds the digits of a good time under a string tag: the tag alone rules
// it out.
TEST(SigStringValueTest, TimesByTag) {
    const TTimeCase cases[] = {
        {23, "991231235959Z", true, 1999, 12, 31, 23, 59, 59, 0},
        {23, "491231235959Z", true, 2049, 12, 31, 23, 59, 59, 0},
        {23, "500101000000Z", true, 1950, 1, 1, 0, 0, 0, 0},
        {23, "240102030405", true, 2024, 1, 2, 3, 4, 5, 0},
        {23, "240102030405+0130", true, 2024, 1, 2, 3, 4, 5, 90},
        {24, "20240229120000+0130", true, 2024, 2, 29, 12, 0, 0, 90},
        {24, "20240229120000-0130", true, 2024, 2, 29, 12, 0, 0, -90},
        {24, "20240229120000.123Z", true, 2024, 2, 29, 12, 0, 0, 0},
        {24, "20601231235959Z", true, 2060, 12, 31, 23, 59, 59, 0},
        // Without a zone a GeneralizedTime stays one.
        {24, "20200124000000", true, 2020, 1, 24, 0, 0, 0, 0},
        {23, "24010203040", false, 0, 0, 0, 0, 0, 0, 0},          // 11 octets
        {23, "241301000000Z", false, 0, 0, 0, 0, 0, 0, 0},        // month 13
        {23, "240230000000Z", false, 0, 0, 0, 0, 0, 0, 0},        // 30 February
        {24, "20230229000000Z", false, 0, 0, 0, 0, 0, 0, 0},      // no leap year
        {23, "240101240000Z", false, 0, 0, 0, 0, 0, 0, 0},        // hour 24
        {23, "240101006000Z", false, 0, 0, 0, 0, 0, 0, 0},        // minute 60
        {24, "20240101000099Z", false, 0, 0, 0, 0, 0, 0, 0},      // second 99
        {23, "2401010000+1Z", false, 0, 0, 0, 0, 0, 0, 0},        // a sign inside the digits
        {24, "20240101000000+2400", false, 0, 0, 0, 0, 0, 0, 0},  // offset out of range
        {19, "240102030405Z", false, 0, 0, 0, 0, 0, 0, 0},        // a PrintableString is no time
    };
    for (const TTimeCase& c : cases) {
        SCOPED_TRACE(c.text);
        const CObjectPtr<CStringValue> value(
            new CStringValue(c.tag, c.text, std::char_traits<char>::length(c.text)));
        ZAZ::CDate date;
        // An ASSERT, since the fields of a date that was not read would say nothing.
        ASSERT_EQ(value->OnGetDate(date), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(date.GetYear(), c.year);
        EXPECT_EQ(date.GetMonth(), c.month);
        EXPECT_EQ(date.GetDay(), c.day);
        EXPECT_EQ(date.GetHour(), c.hour);
        EXPECT_EQ(date.GetMinute(), c.minute);
        EXPECT_EQ(date.GetSecond(), c.second);
        EXPECT_EQ(date.GetUTCOffset(), c.offset);
    }
}

TEST(SigStringValueTest, TimesFromDates) {
    // The last number of each date is its UTC offset in minutes. A year from 1950 to 2049 at
    // offset 0 is written as UTCTime with "Z". Either a later year or another offset turns it into
    // a GeneralizedTime with a signed offset, which is spelled out even when it is +0000; -330 is
    // -(5 * 60 + 30) and becomes "-0530".
    const struct {
        ZAZ::CDate date;
        int tag;
        const char* text;
    } cases[] = {
        {{2024, 1, 2, 3, 4, 5, -1, 0}, 23, "240102030405Z"},
        {{2000, 1, 1, 0, 0, 0, -1, 0}, 23, "000101000000Z"},
        {{1950, 6, 1, 0, 0, 0, -1, 0}, 23, "500601000000Z"},
        {{2050, 1, 1, 0, 0, 0, -1, 0}, 24, "20500101000000+0000"},
        {{2024, 1, 2, 3, 4, 5, -1, -330}, 24, "20240102030405-0530"},
    };
    for (const auto& c : cases) {
        const CObjectPtr<CStringValue> value(new CStringValue(c.date));
        EXPECT_EQ(value->GetId(), c.tag);
        // Built from pointer and size, so the check does not depend on a terminator after the
        // content.
        EXPECT_EQ(std::string(static_cast<const char*>(value->OnGetData()), value->OnGetSize()), c.text);
    }
}

TEST(SigDataValueTest, NeutralAnswersAndBytes) {
    const unsigned char seven[7] = {1, 2, 3, 4, 5, 6, 7};
    const CObjectPtr<CIntegerValue> integer(new CIntegerValue(2, 5, seven, 7));
    // Although it is built over seven octets, an integer offers no data through the neutral
    // operations; its number comes from OnGetIntegerValue.
    EXPECT_EQ(integer->OnGetSize(), 0u);
    EXPECT_EQ(integer->OnGetData(), nullptr);
    EXPECT_EQ(integer->OnGetIntegerValue(), 5);
    EXPECT_FALSE(integer->OnEqualsOID("1.2"));
    // A value without children answers like an empty list: nothing found, nothing at index 0.
    EXPECT_EQ(integer->OnFind(2), -1);
    EXPECT_EQ(integer->OnGetAt(0), nullptr);

    const unsigned char bits[] = {0xF0, 0x0F};
    const CObjectPtr<CBitStringValue> bitString(new CBitStringValue(bits, 2, 4));
    // The size counts whole octets. A caller who wants bits subtracts the unused ones: 2 * 8 - 4 =
    // 12.
    EXPECT_EQ(bitString->OnGetSize(), 2u);
    EXPECT_EQ(bitString->GetUnusedBits(), 4);

    const CObjectPtr<CBooleanValue> yes(new CBooleanValue(true));
    EXPECT_EQ(yes->OnGetIntegerValue(), 1);
    ZAZ::CDate date;
    EXPECT_FALSE(yes->OnGetDate(date));
}

// Streams of unknown length are read in blocks of their preferred size.
class CUnknownLengthStream : public ZAZ::CMemoryStream {
public:
    using ZAZ::CMemoryStream::CMemoryStream;
    // A negative length tells the reader that it cannot size its buffer in advance.
    long long OnGetLength() const override { return -1; }
    // Smaller than the 7 octets of the test and no divisor of them, so reading takes several
    // blocks and ends with a partial one.
    unsigned long OnGetPreferredBufferSize() const override { return 3; }
};

TEST(SigDataValueTest, OctetStringsFromStreams) {
    const unsigned char bytes[] = {1, 2, 3, 4, 5, 6, 7};
    const CObjectPtr<ZAZ::CMemoryStream> known(new ZAZ::CMemoryStream(bytes, 7));
    known->OnSkip(4);  // rewound: the whole stream counts
    // The position left by OnSkip(4) would otherwise yield three octets. The comparison needs all
    // seven in order.
    const CObjectPtr<COctetStringValue> whole(new COctetStringValue(known.Get()));
    EXPECT_EQ(std::vector<unsigned char>(
                  static_cast<const unsigned char*>(whole->OnGetData()),
                  static_cast<const unsigned char*>(whole->OnGetData()) + whole->OnGetSize()),
              std::vector<unsigned char>(bytes, bytes + 7));
    const CObjectPtr<CUnknownLengthStream> unknown(new CUnknownLengthStream(bytes, 7));
    const CObjectPtr<COctetStringValue> read(new COctetStringValue(unknown.Get()));
    EXPECT_EQ(read->OnGetSize(), 7u);
    // The octet at index 6 lies in the last, short block, so it shows that the tail was read and
    // put in its place.
    EXPECT_EQ(static_cast<const unsigned char*>(read->OnGetData())[6], 7);
    // The cast picks the constructor that takes a stream. A null stream gives an empty value.
    const CObjectPtr<COctetStringValue> none(
        new COctetStringValue(static_cast<ZAZ::IBasicStream<unsigned char>*>(nullptr)));
    EXPECT_EQ(none->OnGetSize(), 0u);
}

// Children may be null: such a child keeps its place in the count and is found by the tag -1. When
// OnFind returns -1 it means that no child matches, as for tag 4, so the two uses of -1 must not
// be mixed up.
TEST(SigStructValueTest, ChildrenByIndexAndTag) {
    const CObjectPtr<CSequence> sequence(new CSequence);
    const CObjectPtr<CDataValue> integer(new CIntegerValue(7));
    const CObjectPtr<CDataValue> tagged(new CStringValue(0x80, 2, "x", 1));
    sequence->OnAdd(integer);
    sequence->OnAdd(tagged);
    sequence->OnAdd(nullptr);
    EXPECT_EQ(sequence->OnGetCount(), 3);
    EXPECT_EQ(sequence->OnFind(2), 0);
    EXPECT_EQ(sequence->OnFind(-1), 2);
    EXPECT_EQ(sequence->OnFind(4), -1);
    EXPECT_EQ(sequence->OnGetAt(-1), nullptr);
    EXPECT_EQ(sequence->OnGetAt(3), nullptr);

    const CObjectPtr<CDataValue> replacement(new CNullValue);
    // Taken as a baseline, so that the checks measure what OnSetAt adds and not how many
    // references exist already.
    const int before = replacement->OnGetRefCount();
    // Index 3 is one past the last child. OnSetAt does not append there, and it takes no reference
    // to the value it turns down.
    sequence->OnSetAt(3, replacement);
    EXPECT_EQ(replacement->OnGetRefCount(), before);
    EXPECT_EQ(sequence->OnGetCount(), 3);
    sequence->OnSetAt(0, replacement);
    EXPECT_EQ(replacement->OnGetRefCount(), before + 1);
    // The count is back to the local pointer alone, so replacing a child has released the old one.
    EXPECT_EQ(integer->OnGetRefCount(), 1);
    EXPECT_EQ(sequence->OnGetAt(0), replacement.Get());
}

}  // namespace
}  // namespace SIG
