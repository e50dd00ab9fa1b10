/*
 * Checks how the hash base class feeds blocks and streams to a concrete hash. CHashCRC32 shows
 * that the digest of a stream equals that of the same bytes in one block, while CRecordingHash
 * notes the size of each piece it is handed. The public fields of CTestStream set read sizes,
 * position and failures before a call and show its effect afterwards.
 */
#include "radeze/bsehash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "radeze/bsehashcrc32.h"
#include "teststreams.h"

namespace ZAZ {
namespace {

using Testing::CTestStream;
using Testing::TBytes;
using TCrc = std::array<unsigned char, 4>;

TCrc BlockCrc(const unsigned char* data, std::size_t length) {
    CHashCRC32 crc;
    TCrc out{};
    EXPECT_TRUE(crc.Hash(data, length, out.data()));
    return out;
}

// A hash whose protocol records how it is called.
class CRecordingHash : public CHashFunction {
public:
    std::size_t GetHashSize() const override { return 1; }
    bool BeginHash() override {
        ++begins;
        return true;
    }
    // Overriding this overload hides the base's stream version, which the using declaration below
    // brings back for the tests.
    bool ContinueHash(const void*, std::size_t length) override {
        pieces.push_back(length);
        return true;
    }
    bool EndHash(unsigned char*) override { return true; }
    using CHashFunction::ContinueHash;

    int begins = 0;
    std::vector<std::size_t> pieces;
};

TEST(HashFunctionTest, MissingBlockFails) {
    CHashCRC32 crc;
    unsigned char out[4];
    // A null pointer fails even with length 0, and so does an address as low as 16.
    EXPECT_FALSE(crc.Hash(nullptr, 0, out));
    EXPECT_FALSE(crc.Hash(reinterpret_cast<const void*>(std::uintptr_t{16}), 1, out));
}

TEST(HashFunctionTest, StreamHashResetsAndCoversTheWholeStream) {
    const TBytes data = Testing::Pattern(10000);
    CObjectPtr<CTestStream> stream = new CTestStream(data);
    stream->m_preferred = 333;
    stream->m_maxPerRead = 100;
    // Hash has to rewind first: from 4321 only 5679 of the 10000 bytes would be covered.
    stream->m_position = 4321;
    CHashCRC32 crc;
    TCrc out{};
    ASSERT_TRUE(crc.Hash(stream, out.data()));
    EXPECT_EQ(out, BlockCrc(data.data(), data.size()));
    EXPECT_EQ(stream->m_resets, 1);
}

TEST(HashFunctionTest, ContinueReadsAtMostTheAllowanceInBufferSizedReads) {
    CObjectPtr<CTestStream> stream = new CTestStream(Testing::Pattern(100));
    stream->m_preferred = 16;
    stream->m_position = 10;
    CRecordingHash hash;
    // ContinueHash does not rewind. From position 10 it takes 16 + 16 + 8 = 40 bytes, cutting the
    // last read to the allowance, and stops at 50.
    ASSERT_TRUE(hash.ContinueHash(stream, 40));
    EXPECT_EQ(hash.pieces, (std::vector<std::size_t>{16, 16, 8}));
    EXPECT_EQ(stream->m_position, 50u);

    hash.pieces.clear();
    ASSERT_TRUE(hash.ContinueHash(stream, 5));  // below the buffer size
    EXPECT_EQ(hash.pieces, (std::vector<std::size_t>{5}));
    EXPECT_EQ(stream->m_position, 55u);
}

TEST(HashFunctionTest, ReadFailureEndsTheInputLikeTheEnd) {
    CObjectPtr<CTestStream> stream = new CTestStream(Testing::Pattern(100));
    stream->m_failReads = true;
    CRecordingHash hash;
    // The result is true with no piece delivered, so a caller cannot tell a failed read from an
    // empty stream.
    EXPECT_TRUE(hash.ContinueHash(stream, CHashFunction::kWholeStream));
    EXPECT_TRUE(hash.pieces.empty());
}

TEST(HashFunctionTest, UnusableStreamsFail) {
    CRecordingHash hash;
    unsigned char out[1];
    EXPECT_FALSE(hash.ContinueHash(static_cast<IBasicStream<unsigned char>*>(nullptr), 10));
    EXPECT_FALSE(hash.Hash(static_cast<IBasicStream<unsigned char>*>(nullptr), out));

    CObjectPtr<CTestStream> invalid = new CTestStream(Testing::Pattern(10));
    invalid->m_valid = false;
    EXPECT_FALSE(hash.ContinueHash(invalid, 10));

    CObjectPtr<CTestStream> stuck = new CTestStream(Testing::Pattern(10));
    stuck->m_canReset = false;
    EXPECT_FALSE(hash.Hash(stuck, out));
    // Hash gives up on a null or unresettable stream before it calls BeginHash.
    EXPECT_EQ(hash.begins, 0);
}

}  // namespace
}  // namespace ZAZ
