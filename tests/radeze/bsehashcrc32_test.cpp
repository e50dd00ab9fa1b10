/*
 * Pins the CRC-32 digest to known values and shows that splitting the input does not change it.
 */
#include "radeze/bsehashcrc32.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace ZAZ {
namespace {

using TCrc = std::array<unsigned char, 4>;

TEST(CRC32Test, DigestIsTheCrcLeastSignificantByteFirst) {
    struct Case {
        std::string message;
        TCrc expected;
    };
    const Case cases[] = {
        {"123456789", {0x26, 0x39, 0xF4, 0xCB}},  // the check value CBF43926
        {"", {0, 0, 0, 0}},
        {"a", {0x43, 0xBE, 0xB7, 0xE8}},
    };
    // One object serves all messages, so each Hash call must start afresh. The empty message
    // passes because data() is not null.
    CHashCRC32 crc;
    EXPECT_EQ(crc.GetHashSize(), 4u);
    for (const Case& c : cases) {
        TCrc out{};
        ASSERT_TRUE(crc.Hash(c.message.data(), c.message.size(), out.data()));
        EXPECT_EQ(out, c.expected) << c.message;
    }
}

TEST(CRC32Test, PiecesGiveTheCrcOfTheWhole) {
    CHashCRC32 crc;
    TCrc out{};
    ASSERT_TRUE(crc.BeginHash());
    // State carries over between pieces, and the empty one in the middle must leave it unchanged.
    crc.ContinueHash("1234", 4);
    crc.ContinueHash("", 0);
    crc.ContinueHash("56789", 5);
    EXPECT_TRUE(crc.EndHash(nullptr));  // writes nothing, the CRC stays
    ASSERT_TRUE(crc.EndHash(out.data()));
    EXPECT_EQ(out, (TCrc{0x26, 0x39, 0xF4, 0xCB}));
}

}  // namespace
}  // namespace ZAZ
