/*
 * Checks the hexadecimal filters: digits in pairs become bytes, a ">" ends the data, and the
 * encoder breaks its output into lines. Decoding cases list bytes and reported codes, and further
 * tests follow one decoder through Synchronize and Reset, where its position must stay in step
 * with what was delivered. Encoded data are finally decoded back, and filters without a stream
 * must stay idle.
 */
#include "radeze/bsefilterasciihex.h"

#include <gtest/gtest.h>

#include "codectests.h"

namespace ZAZ {
namespace {

using namespace Testing;

constexpr TPDFErrorCode kInvalidHexCharacter = 0x80300007;

TEST(ASCIIHexFilterTest, DecodesDigitsAndEndMarker) {
    // Control characters between digits are skipped like blanks, but another non-digit ends the
    // data: "4A6G6B>" gives 0x4A, completes the lone 6 to 0x60, and leaves 6B unread. The ASCII85
    // decoder, by contrast, goes on after an invalid character.
    const DecodeCase cases[] = {
        {"4a6B>", {0x4A, 0x6B}, {}},
        {"7>", {0x70}, {}},
        {" 4\t a\r\n6\x01\x1f B >", {0x4A, 0x6B}, {}},
        {"4A6B", {0x4A, 0x6B}, {}},
        // A lone last digit counts as followed by 0 however the data end.
        {"4A6", {0x4A, 0x60}, {}},
        {"4A6 \n", {0x4A, 0x60}, {}},
        {"4A6G6B>", {0x4A, 0x60}, {kInvalidHexCharacter}},
        {"4AG", {0x4A}, {kInvalidHexCharacter}},
        {"4A>6B", {0x4A}, {}},
        {"", {}, {}},
    };
    ExpectDecodes([](IByteStream* source,
                     IErrorContext* context) { return new CASCIIHexDecodeFilter(source, context); },
                  cases);
}

TEST(ASCIIHexFilterTest, SynchronizeScansForTheEndMarker) {
    struct Case {
        std::string encoded;
        bool found;
    };
    for (const Case& c : {Case{"4A G 6B>tail", true}, Case{"4A 6B", false}}) {
        const CObjectPtr<CTestStream> source(new CTestStream(BytesOf(c.encoded)));
        const CObjectPtr<CASCIIHexDecodeFilter> decoder(new CASCIIHexDecodeFilter(source, nullptr));
        unsigned char byte;
        ASSERT_EQ(decoder->Read(&byte, 1), 1u);
        EXPECT_EQ(decoder->Synchronize(), c.found) << c.encoded;
        // After the scan nothing more is delivered, whether or not a marker was found, and the
        // position stays at the one byte read: skipped bytes do not count.
        EXPECT_EQ(decoder->Read(&byte, 1), 0u);
        EXPECT_EQ(decoder->Tell(), 1);
    }
}

TEST(ASCIIHexFilterTest, ResetReadsAgainFromTheStart) {
    const CObjectPtr<CTestStream> source(new CTestStream(BytesOf("01 02 03>")));
    const CObjectPtr<CASCIIHexDecodeFilter> decoder(new CASCIIHexDecodeFilter(source, nullptr));
    EXPECT_EQ(ReadRest(decoder.Get()), (TBytes{1, 2, 3}));
    EXPECT_TRUE(decoder->Reset());
    EXPECT_EQ(decoder->Tell(), 0);
    // The second pass uses another read size, so the result must depend on neither the earlier
    // pass nor the pieces.
    EXPECT_EQ(ReadRest(decoder.Get(), 2), (TBytes{1, 2, 3}));
}

TEST(ASCIIHexFilterTest, EncodesLinesOfEightyBytes) {
    const auto make = [](IByteStream* target) { return new CASCIIHexEncodeFilter(target); };
    EXPECT_EQ(ToText(EncodeWith(make, {})), ">");
    EXPECT_EQ(ToText(EncodeWith(make, {0x00, 0x4A, 0xFF})), "004AFF>");
    // Pieces of 7 put the line break inside a write: 11 pieces make 77 bytes, and the 80th byte is
    // the third of the next piece.
    const std::string encoded = ToText(EncodeWith(make, TBytes(81, 0xAB), 7));
    // 80 bytes as 160 digits, a line feed, two digits for the last byte and the marker.
    EXPECT_EQ(encoded.size(), 160u + 1 + 2 + 1);
    EXPECT_EQ(encoded.find('\n'), 160u);
    EXPECT_EQ(encoded.substr(160), "\nAB>");
    // Exactly one full line ends with its line feed before the marker.
    EXPECT_EQ(ToText(EncodeWith(make, TBytes(80, 0x01))).substr(158), "01\n>");
}

TEST(ASCIIHexFilterTest, EncodedDataDecodesBack) {
    for (const auto& [name, input] : RoundTripInputs()) {
        const TBytes encoded =
            EncodeWith([](IByteStream* target) { return new CASCIIHexEncodeFilter(target); }, input);
        CCollectingHandler handler;
        EXPECT_EQ(DecodeWith([&](IByteStream* source) { return new CASCIIHexDecodeFilter(source, &handler); },
                             encoded),
                  input)
            << name;
        EXPECT_TRUE(handler.errors.empty());
    }
}

TEST(ASCIIHexFilterTest, WithoutStreamsNothingHappens) {
    const CObjectPtr<CASCIIHexDecodeFilter> decoder(new CASCIIHexDecodeFilter(nullptr, nullptr));
    unsigned char byte;
    EXPECT_FALSE(decoder->IsValid());
    // A null stream yields a filter that can still be called; it reports itself invalid and
    // transfers 0 bytes.
    EXPECT_EQ(decoder->Read(&byte, 1), 0u);
    EXPECT_FALSE(decoder->Synchronize());
    const CObjectPtr<CASCIIHexEncodeFilter> encoder(new CASCIIHexEncodeFilter(nullptr));
    EXPECT_EQ(encoder->Write(&byte, 1), 0u);
}

}  // namespace
}  // namespace ZAZ
