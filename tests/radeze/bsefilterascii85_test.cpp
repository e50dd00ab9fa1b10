/*
 * Holds the ASCII85 encode and decode filters to fixed texts, to the error codes they report, and
 * to each other. Encoding cases run input bytes through a filter made by MakeEncoder and compare
 * the text, while decoding cases pair a text with the expected bytes and codes. Synchronize is
 * driven by hand on a live decoder, because its effect depends on how much of a group has already
 * been read. The last test feeds the encoder's output back to the decoder, which must return the
 * input without a report.
 */
#include "radeze/bsefilterascii85.h"

#include <gtest/gtest.h>

#include "codectests.h"

namespace ZAZ {
namespace {

using namespace Testing;

constexpr TPDFErrorCode kGroupTooLarge = 0x80300002;
constexpr TPDFErrorCode kZInsideGroup = 0x80300003;
// One digit alone carries no byte: n digits of a partial group give n - 1 bytes, so two is the
// least that yields output.
constexpr TPDFErrorCode kSingleDigitGroup = 0x80300004;
constexpr TPDFErrorCode kInvalidCharacter = 0x80300005;
constexpr TPDFErrorCode kMissingEnd = 0x80300006;

CASCII85EncodeFilter* MakeEncoder(IByteStream* target) {
    return new CASCII85EncodeFilter(target);
}

// Expected texts from Python's base64.a85encode(input, adobe=True), without
// its leading "<~", which this encoder does not write.
struct PeerCase {
    TBytes input;
    std::string encoded;
};
// A last group of n bytes is filled with zero bytes and written as n + 1 digits. 'A' becomes
// 0x41000000, whose first two base 85 digits are 20 and 75; added to '!' they give "5l".
const PeerCase kPeerCases[] = {
    {{}, "~>"},
    {{0x00}, "!!~>"},
    {{'A'}, "5l~>"},
    {{0xFF}, "rr~>"},
    {BytesOf("Man "), "9jqo^~>"},
    {BytesOf("Man is"), "9jqo^Bla~>"},
    {{0xFF, 0xFF, 0xFF, 0xFF}, "s8W-!~>"},
    {{0, 0, 0, 0, 1}, "z!<~>"},
    {{0, 0, 0, 0, 0, 0, 0, 0, 'x', 'y'}, "zzG^0~>"},
    {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
     "!\"gD26rdiCLmb9Tbh_^e~>"},
    {BytesOf("hello world!"), "BOu!rD]j7BEbo80~>"},
};

TEST(ASCII85FilterTest, EncodesAsThePeer) {
    for (const PeerCase& c : kPeerCases) {
        EXPECT_EQ(ToText(EncodeWith(MakeEncoder, c.input)), c.encoded);
        // Single bytes make the encoder carry a partial group from one Write to the next, which
        // must not show in the text.
        EXPECT_EQ(ToText(EncodeWith(MakeEncoder, c.input, 1)), c.encoded) << "byte by byte";
    }
}

TEST(ASCII85FilterTest, AZeroGroupLeftAtTheEndIsWrittenInFull) {
    // The peer writes "z" here; both forms decode to the same bytes.
    EXPECT_EQ(ToText(EncodeWith(MakeEncoder, TBytes(4, 0))), "!!!!!~>");
    // A zero group shortens to "z" once more data follow it: the first four bytes give "z", and
    // the fifth is a partial group written as "!!".
    EXPECT_EQ(ToText(EncodeWith(MakeEncoder, TBytes(5, 0))), "z!!~>");
    EXPECT_EQ(ToText(EncodeWith(MakeEncoder, TBytes(8, 0))), "z!!!!!~>");
}

TEST(ASCII85FilterTest, Decodes) {
    const DecodeCase cases[] = {
        {"9jqo^Bla~>", BytesOf("Man is"), {}},
        {"9jq~>", BytesOf("Ma"), {}},
        {"9j~>", BytesOf("M"), {}},
        {"9jqo~>", BytesOf("Man"), {}},
        {"z~>", TBytes(4, 0), {}},
        {"zz!<~>", TBytes{0, 0, 0, 0, 0, 0, 0, 0, 1}, {}},
        {" 9j\tq\r\no\x01^ B\fla ~>", BytesOf("Man is"), {}},
        {"9jqoz^~>", BytesOf("Man "), {kZInsideGroup}},
        {"9jqo^z~>", TBytes{'M', 'a', 'n', ' ', 0, 0, 0, 0}, {}},
        {"9jvqo^~>", BytesOf("Man "), {kInvalidCharacter}},
        {"9jqo^\x80~>", BytesOf("Man "), {kInvalidCharacter}},
        {"9jqo^B~>", BytesOf("Man "), {kSingleDigitGroup}},
        // Without "~>" the last group is completed as "~>" would complete it.
        {"9jqo^Bla", BytesOf("Man is"), {kMissingEnd}},
        {"9jqo^B", BytesOf("Man "), {kMissingEnd, kSingleDigitGroup}},
        {"", {}, {kMissingEnd}},
        {"9jqo^~>Bla~>", BytesOf("Man "), {}},
        {"<~9jqo^~>", {}, {kSingleDigitGroup}},  // "<" is a digit, "~" ends the data
        {"s8W-!~>", {0xFF, 0xFF, 0xFF, 0xFF}, {}},
        // Past 2^32 - 1 a group is taken modulo 2^32 and decoding goes on.
        {"s8W-\"~>", {0, 0, 0, 0}, {kGroupTooLarge}},
        {"uuuuu9jqo^~>", {0x08, 0x78, 0x0E, 0xC4, 'M', 'a', 'n', ' '}, {kGroupTooLarge}},
        {"uuuu~>", {0x08, 0x78, 0x0E}, {kGroupTooLarge}},
    };
    // The expected bytes of "uuuu~>" follow from completing it with a fifth 'u': 85^5 - 1 less
    // 2^32 is 0x08780EC4, and four digits keep its first three bytes.
    ExpectDecodes(
        [](IByteStream* source, IErrorContext* context) { return new CASCII85DecodeFilter(source, context); },
        cases);
}

TEST(ASCII85FilterTest, SynchronizeConsumesTheEndMarker) {
    struct Case {
        std::string encoded;
        bool found;
        std::vector<TPDFErrorCode> codes;
    };
    for (const Case& c : {Case{"9jqo^Bl{a~>", true, {}}, Case{"9jqo^Bla", false, {kMissingEnd}}}) {
        CCollectingHandler handler;
        const CObjectPtr<CTestStream> source(new CTestStream(BytesOf(c.encoded)));
        const CObjectPtr<CASCII85DecodeFilter> decoder(new CASCII85DecodeFilter(source, &handler));
        unsigned char byte;
        // One byte of the four in "Man " is taken, so Synchronize starts with a decoded group
        // partly delivered.
        ASSERT_EQ(decoder->Read(&byte, 1), 1u);
        EXPECT_EQ(decoder->Synchronize(), c.found);
        // In the first case the scan passes '{' without a report. The codes are compared before
        // Reset, since reading afresh meets the same data again.
        EXPECT_EQ(ReportedCodes(handler), c.codes) << c.encoded;
        // The group in progress is still delivered; the scan skipped the rest.
        EXPECT_EQ(ReadRest(decoder.Get()), BytesOf("an "));
        EXPECT_TRUE(decoder->Reset());
        EXPECT_EQ(ReadRest(decoder.Get()), BytesOf("Man is"));
    }
}

TEST(ASCII85FilterTest, EncodedDataDecodesBack) {
    for (const auto& [name, input] : RoundTripInputs()) {
        // 333 is 83 groups and one byte, so group boundaries shift against the writes.
        const TBytes encoded = EncodeWith(MakeEncoder, input, 333);
        CCollectingHandler handler;
        EXPECT_EQ(DecodeWith([&](IByteStream* source) { return new CASCII85DecodeFilter(source, &handler); },
                             encoded, 4096),
                  input)
            << name;
        EXPECT_TRUE(handler.errors.empty());
    }
}

}  // namespace
}  // namespace ZAZ
