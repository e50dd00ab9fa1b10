/*
 * Checks a bit string whose position 0 is the top bit of the first byte: reading and writing
 * fields, growing and shrinking, and conversion to and from text. The tests mostly start from the
 * bytes AB CD, so that expected values can be read off the hex digits, and text checks go through
 * the Encode helper.
 */
#include "radeze/bsebitstring.h"

#include <gtest/gtest.h>

#include <string>

namespace ZAZ {
namespace {

std::string Encode(const CBitString& bits, unsigned n) {
    std::string out;
    bits.EncodeHexBase2N(n, out);
    return out;
}

TEST(BitStringTest, FieldsReadAndWriteMostSignificantBitFirst) {
    const unsigned char bytes[] = {0xAB, 0xCD};
    CBitString bits(bytes, 16);
    // Of 0xABCD, position 4 skips the digit A and eight bits then cover B and C.
    EXPECT_EQ(bits.Get(4, 8), 0xBCu);
    EXPECT_TRUE(bits.Get(0));
    EXPECT_FALSE(bits.Get(1));

    bits.Set(4, 8, 0x12);
    EXPECT_EQ(bits.Get(0, 16), 0xA12Du);
    bits.Set(15, false);
    bits.Set(1, true);
    // 0xA12D loses its last bit and becomes 0xA12C; setting the second bit from the top turns the
    // leading A (1010) into E (1110).
    EXPECT_EQ(bits.Get(0, 16), 0xE12Cu);

    // A 64-bit field at an unaligned position spans nine bytes' worth only
    // when pos % 8 + n exceeds 64, which is refused; at a byte start it fits.
    CBitString wide(72);
    wide.Set(8, 64, 0x0123456789ABCDEFull);
    EXPECT_EQ(wide.Get(8, 64), 0x0123456789ABCDEFull);
    EXPECT_EQ(wide.Get(0, 8), 0u);
    wide.Set(4, 64, 1);  // 4 + 64 > 64: not written
    EXPECT_EQ(wide.Get(8, 64), 0x0123456789ABCDEFull);
}

TEST(BitStringTest, OutsideTheStringReadsZeroAndIsNotWritten) {
    CBitString bits(10);
    bits.Set(10, true);
    // Bits 8 and 9 exist but 10 and 11 do not, and the whole field is refused: the ten-bit read
    // below finds 8 and 9 still clear.
    bits.Set(8, 4, 0xF);
    EXPECT_FALSE(bits.Get(10));
    EXPECT_EQ(bits.Get(8, 4), 0u);
    EXPECT_EQ(bits.Get(0, 10), 0u);
}

TEST(BitStringTest, GrowingKeepsEarlierBitsAndClearsNewOnes) {
    const unsigned char bytes[] = {0xFF};  // bits past the length are stale
    CBitString bits(bytes, 3);
    bits.SetLength(12);
    EXPECT_EQ(bits.Get(0, 3), 7u);
    EXPECT_EQ(bits.Get(3, 9), 0u);
    bits.SetLength(200);
    bits.Set(199, true);
    // Shrinking to 2 and growing again must not bring back bit 199 or the old 1 at position 2.
    bits.SetLength(2);
    bits.SetLength(200);
    EXPECT_EQ(bits.Get(0, 2), 3u);
    EXPECT_FALSE(bits.Get(2));
    EXPECT_FALSE(bits.Get(199));
}

TEST(BitStringTest, EncodesCompleteGroupsOnly) {
    // Bits that do not fill a group are dropped: 10 bits at 4 per digit give two digits. A group
    // size of 0 or 6 gives empty text. Digits run 0-9 and then letters without I, which makes 21
    // an M.
    const unsigned char bytes[] = {0xAB, 0xCD};
    struct Case {
        std::uint64_t length;
        unsigned n;
        const char* text;
    } cases[] = {
        {16, 4, "ABCD"}, {12, 4, "ABC"}, {10, 4, "AB"}, {16, 1, "1010101111001101"},
        {16, 5, "MF6"},  // 10101 01111 00110 -> 21, 15, 6
        {16, 0, ""},     {16, 6, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(CBitString(bytes, c.length), c.n), c.text) << c.length << "/" << c.n;

    // Here A stands for 0, so 21, 15 and 6 become V, P and G. No padding is added for the bits
    // left over.
    CBasicString<char> narrow;
    CBitString(bytes, 12).EncodeBase32(narrow);
    EXPECT_STREQ(narrow, "VP");  // 10101 01111 -> 21, 15
    CBasicString<unsigned short> wide;
    CBitString(bytes, 16).EncodeBase32(wide);
    const unsigned short expected[] = {'V', 'P', 'G', 0};
    EXPECT_EQ(wide, CBasicString<unsigned short>(expected));
}

TEST(BitStringTest, Base2NTextRoundTripsThroughDecodeBase16) {
    const unsigned char bytes[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    CBitString bits(bytes, 64);
    const std::string hex = Encode(bits, 4);
    EXPECT_EQ(hex, "0123456789ABCDEF");

    CBitString decoded;
    decoded.DecodeBase16("01-23 45{67}89ab cdef");
    EXPECT_EQ(decoded.GetLength(), 64u);
    EXPECT_EQ(Encode(decoded, 4), hex);

    CBitString odd;
    odd.DecodeBase16("IOGYZ");  // I = 1, O = 0, G = 16 -> 0; Y and Z skipped
    EXPECT_EQ(Encode(odd, 4), "100");
    // Null input leaves the earlier three digits, 12 bits, in place.
    odd.DecodeBase16(nullptr);
    EXPECT_EQ(odd.GetLength(), 12u);
}

}  // namespace
}  // namespace ZAZ
