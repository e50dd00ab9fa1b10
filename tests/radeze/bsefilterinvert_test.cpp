/*
 * Checks that the invert filters replace each byte by its complement, when decoding from a source
 * and when encoding into a target. The decode tests read from memory streams in pieces of several
 * sizes and past the end of the data. The encode tests look at the target after the encoder is
 * destroyed, or at the counts it returns when the target refuses data.
 */
#include "radeze/bsefilterinvert.h"

#include <gtest/gtest.h>

#include "radeze/bsememorystream.h"
#include "teststreams.h"

namespace ZAZ {
namespace {

using Testing::CTestStream;
using Testing::Pattern;
using Testing::ReadRest;
using Testing::TBytes;

TEST(InvertFilterTest, DecodeComplementsEveryByte) {
    const TBytes data{0x00, 0x7F, 0x80, 0xFF};
    const CObjectPtr<CInvertDecodeFilter> filter(
        new CInvertDecodeFilter(new CMemoryStream(data.data(), data.size())));
    EXPECT_TRUE(filter->IsValid());
    EXPECT_EQ(ReadRest(filter), (TBytes{0xFF, 0x80, 0x7F, 0x00}));
}

// Long runs go eight bytes at a time: reads of every length and offset
// complement each byte once.
TEST(InvertFilterTest, LongDataIsComplementedInReadsOfAnySize) {
    // 100003 is 8 * 12500 + 3, so even a single pass over all the data leaves a tail of three
    // bytes outside the groups of eight.
    const TBytes data = Pattern(100003);
    TBytes expected(data.size());
    // The complement is computed as an int, so the cast has to bring it back to a byte: ~0x7F is
    // -128 and becomes 0x80.
    for (size_t i = 0; i < data.size(); ++i) expected[i] = static_cast<unsigned char>(~data[i]);
    for (const size_t piece : {1, 7, 8, 9, 1000, 65536}) {
        const CObjectPtr<CInvertDecodeFilter> filter(
            new CInvertDecodeFilter(new CMemoryStream(data.data(), data.size())));
        EXPECT_EQ(ReadRest(filter, piece), expected) << piece;
    }
}

TEST(InvertFilterTest, ShortSourceEndsTheData) {
    const TBytes data{1, 2, 3, 4};
    const CObjectPtr<CInvertDecodeFilter> filter(
        new CInvertDecodeFilter(new CMemoryStream(data.data(), data.size())));
    TBytes buffer(10);
    // Ten bytes asked for, four there: the short count is the normal end of the data.
    EXPECT_EQ(filter->Read(buffer.data(), 10), 4u);
    EXPECT_EQ(filter->Tell(), 4);
    // Synchronize answers from the end-of-data flag without reading.
    EXPECT_TRUE(filter->Synchronize());
    EXPECT_EQ(filter->Read(buffer.data(), 10), 0u);
    ASSERT_TRUE(filter->Reset());
    EXPECT_EQ(filter->Read(buffer.data(), 2), 2u);
    // The second source byte is 0x02, whose complement is 0xFD; getting it shows that Reset went
    // back to the start and cleared the end.
    EXPECT_EQ(buffer[1], 0xFD);
}

TEST(InvertFilterTest, InvalidSourceReadsNothing) {
    const CObjectPtr<CInvertDecodeFilter> filter(new CInvertDecodeFilter(nullptr));
    unsigned char byte;
    EXPECT_FALSE(filter->IsValid());
    EXPECT_EQ(filter->Read(&byte, 1), 0u);
    const CObjectPtr<CInvertEncodeFilter> encoder(new CInvertEncodeFilter(nullptr));
    EXPECT_FALSE(encoder->IsValid());
    EXPECT_EQ(encoder->Write(&byte, 1), 0u);
}

TEST(InvertFilterTest, EncodeThenDecodeGivesTheBytesBack) {
    // More than one buffer of each filter, so refills and flushes happen.
    const TBytes data = Pattern(20000);
    const CObjectPtr<CMemoryStream> target(new CMemoryStream());
    {
        // Destroying the encoder flushes what is left in its buffer, so the target is complete
        // only after this scope.
        const CObjectPtr<CInvertEncodeFilter> encoder(new CInvertEncodeFilter(target));
        EXPECT_EQ(encoder->Write(data.data(), 15000), 15000u);
        EXPECT_EQ(encoder->Write(data.data() + 15000, 5000), 5000u);
        EXPECT_EQ(encoder->GetLength(), 20000);
    }
    ASSERT_EQ(target->GetLength(), 20000);
    target->Reset();
    TBytes first(3);
    target->Read(first.data(), 3);
    // Without this check, a pair of filters that passed bytes on unchanged would also succeed in
    // the round trip below.
    EXPECT_EQ(first[0], static_cast<unsigned char>(~data[0]));
    // Rewinds past the three bytes just read, so that the decoder sees the data from the first
    // byte.
    target->Reset();
    const CObjectPtr<CInvertDecodeFilter> decoder(new CInvertDecodeFilter(target));
    EXPECT_EQ(ReadRest(decoder, 3333), data);
}

// A target whose every write fails.
class CRefusingStream : public CTestStream {
public:
    unsigned long OnWrite(const unsigned char*, unsigned long) override { return 0; }
};

TEST(InvertFilterTest, FailedFlushShortensTheWrite) {
    const CObjectPtr<CRefusingStream> target(new CRefusingStream());
    // Gives the encoder a buffer of two bytes, so three bytes of data need a flush.
    target->m_preferred = 2;
    const CObjectPtr<CInvertEncodeFilter> encoder(new CInvertEncodeFilter(target));
    const unsigned char data[3] = {1, 2, 3};
    // The first two bytes fill the buffer and count as accepted. The flush that would make room
    // for the third fails, so the write stops at 2, and the position agrees with that count.
    EXPECT_EQ(encoder->Write(data, 3), 2u);
    EXPECT_EQ(encoder->Tell(), 2);
}

}  // namespace
}  // namespace ZAZ
