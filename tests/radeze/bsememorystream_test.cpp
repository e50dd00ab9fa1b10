/*
 * Checks that streams held in memory give back exactly the bytes written to them, however the data
 * falls across their blocks. The tests write pattern bytes, move the position, read back through
 * ReadAt or ReadRest and compare with a vector built alongside. Reading and writing share one
 * position per stream, so most tests seek or reset in between. Further tests cover zero filling,
 * growth of the block table, duplicates on shared bytes, searching, and a stream over a single
 * buffer.
 */
#include "radeze/bsememorystream.h"

#include <gtest/gtest.h>

#include <cstring>

#include "teststreams.h"

namespace ZAZ {
namespace {

using Testing::Pattern;
using Testing::ReadRest;
using Testing::TBytes;

using TMemoryPtr = CObjectPtr<CMemoryStream>;
using TStreamPtr = CObjectPtr<IBasicStream<unsigned char>>;

constexpr unsigned long kBlock = 8192;

// Starts with nothing preallocated. Tests pass a small block size to make short data cross block
// edges.
TMemoryPtr MakeMemory(unsigned long blockSize = kBlock) {
    return TMemoryPtr(new CMemoryStream(0, blockSize));
}

// Shrinks the result to what Read delivered, so callers may ask for more than is left. It moves
// the stream's position, and a position past the end would lengthen the stream.
TBytes ReadAt(IBasicStream<unsigned char>* stream, long long position, unsigned long count) {
    TBytes bytes(count);
    EXPECT_TRUE(stream->Seek(position));
    bytes.resize(stream->Read(bytes.data(), count));
    return bytes;
}

// The parameter is the number of bytes in the stream.
class MemoryStreamSizeTest : public ::testing::TestWithParam<unsigned long> {};

TEST_P(MemoryStreamSizeTest, WriteReadSeekAcrossBlocks) {
    const TBytes data = Pattern(GetParam());
    const TMemoryPtr stream = MakeMemory();
    EXPECT_EQ(stream->Write(data.data(), data.size()), data.size());
    EXPECT_EQ(stream->Tell(), static_cast<long long>(data.size()));
    EXPECT_EQ(stream->GetLength(), static_cast<long long>(data.size()));
    EXPECT_TRUE(stream->IsValid());

    ASSERT_TRUE(stream->Reset());
    EXPECT_EQ(ReadRest(stream, 777), data);
    unsigned char byte;
    // At the end Read returns 0 and leaves the stream usable.
    EXPECT_EQ(stream->Read(&byte, 1), 0u);

    const long long middle = static_cast<long long>(data.size() / 2);
    // Asks for more bytes than remain after the middle, so the read must stop at the end of the
    // data.
    EXPECT_EQ(ReadAt(stream, middle, data.size()), TBytes(data.begin() + middle, data.end()));
    // Negative positions count from the end and stop at the start.
    EXPECT_TRUE(stream->Seek(-1));
    // In the empty stream -1 would lie before the start, so the position stops at 0.
    EXPECT_EQ(stream->Tell(), std::max<long long>(static_cast<long long>(data.size()) - 1, 0));
    EXPECT_TRUE(stream->Seek(-static_cast<long long>(data.size()) - 5));
    EXPECT_EQ(stream->Tell(), 0);
    EXPECT_TRUE(stream->Skip(kSkipToEnd));
    EXPECT_EQ(stream->Tell(), static_cast<long long>(data.size()));
}

TEST_P(MemoryStreamSizeTest, CopyAndCompareAcrossBlocks) {
    const TBytes data = Pattern(GetParam());
    const TMemoryPtr source(new CMemoryStream(data.data(), data.size()));
    // Blocks of 1000 do not line up with the source's layout; 8193 bytes, for example, take nine
    // of them. Copy and Compare must therefore handle edges at different places in the two
    // streams.
    const TMemoryPtr copy = MakeMemory(1000);
    ASSERT_TRUE(copy->Copy(source));
    EXPECT_EQ(copy->GetLength(), static_cast<long long>(data.size()));

    source->Reset();
    copy->Reset();
    EXPECT_EQ(source->Compare(copy), 0);
    // Empty data has no last byte to change, and back() on an empty vector is undefined.
    if (data.empty()) return;
    // Change the last byte: the comparison must notice it wherever it lies.
    const unsigned char changed = data.back() ^ 0x01;
    // Lands on the last byte, so the write replaces it and the length stays the same.
    copy->Seek(-1);
    copy->Write(&changed, 1);
    source->Reset();
    copy->Reset();
    const int result = source->Compare(copy);
    EXPECT_NE(result, 0);
    // The result is positive when the source holds the larger byte. Flipping the low bit changes
    // the value by one: 0x10 becomes 0x11 in the copy, and the result is then negative.
    EXPECT_EQ(result > 0, data.back() > changed);
}

// Lengths around the edges of a block: none, one byte, 8191, 8192 and 8193 bytes, and 24593 bytes,
// which reach 17 bytes into a fourth block.
INSTANTIATE_TEST_SUITE_P(Sizes, MemoryStreamSizeTest,
                         ::testing::Values(0ul, 1ul, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 17));

TEST(MemoryStreamTest, EmptyStreamHasNoBlocks) {
    const TMemoryPtr stream = MakeMemory();
    unsigned char byte;
    EXPECT_TRUE(stream->IsValid());
    EXPECT_EQ(stream->GetLength(), 0);
    EXPECT_EQ(stream->Read(&byte, 1), 0u);
    EXPECT_EQ(stream->GetPreferredBufferSize(), kBlock);
}

TEST(MemoryStreamTest, SeekPastEndGrowsWithZeros) {
    // Small blocks whose fresh memory the allocator may fill with garbage; the
    // first block is only partly written, so its tail is fresh too.
    const TMemoryPtr stream = MakeMemory(64);
    const TBytes head = Pattern(10);
    stream->Write(head.data(), head.size());
    // Needs five blocks of 64 for 300 bytes. The gap from 10 to 299 must be cleared in the old
    // block's tail as well as in the new blocks.
    ASSERT_TRUE(stream->Seek(300));
    EXPECT_EQ(stream->GetLength(), 300);
    EXPECT_EQ(stream->Tell(), 300);
    unsigned char byte;
    EXPECT_EQ(stream->Read(&byte, 1), 0u);

    const unsigned char tail = 0xEE;
    stream->Write(&tail, 1);
    TBytes expected = head;
    // 10 pattern bytes, 290 zeros and the tail byte make 301.
    expected.resize(300, 0);
    expected.push_back(tail);
    EXPECT_EQ(ReadAt(stream, 0, 1000), expected);
}

TEST(MemoryStreamTest, PreallocatedBlocksReadAsZerosWhenSoughtInto) {
    const TMemoryPtr stream(new CMemoryStream(200, 64));
    ASSERT_TRUE(stream->Seek(150));
    // 200 bytes are asked for and 150 come back: preallocated room does not count towards the
    // length until a seek or write reaches it.
    EXPECT_EQ(ReadAt(stream, 0, 200), TBytes(150, 0));
}

TEST(MemoryStreamTest, OverwriteInsideKeepsLengthAppendGrowsIt) {
    const TMemoryPtr stream = MakeMemory();
    const TBytes data = Pattern(10000);
    stream->Write(data.data(), data.size());
    stream->Seek(5000);
    stream->Write(data.data(), 3);
    EXPECT_EQ(stream->GetLength(), 10000);
    stream->Seek(5000);
    // Ends at 5000 + 6000 = 11000, so a single write overwrites the last 5000 bytes and appends
    // 1000 more. It also covers the three bytes written before.
    stream->Write(data.data(), 6000);
    EXPECT_EQ(stream->GetLength(), 11000);
    TBytes expected(data.begin(), data.begin() + 5000);
    expected.insert(expected.end(), data.begin(), data.begin() + 6000);
    EXPECT_EQ(ReadAt(stream, 0, 20000), expected);
}

TEST(MemoryStreamTest, StreamFromDataAppendsBlocksOfThatSize) {
    const TBytes five = Pattern(5);
    const TMemoryPtr stream(new CMemoryStream(five.data(), 5));
    const TBytes twelve = Pattern(12, 3);
    stream->Skip(kSkipToEnd);
    stream->Write(twelve.data(), twelve.size());
    TBytes expected = five;
    expected.insert(expected.end(), twelve.begin(), twelve.end());
    EXPECT_EQ(ReadAt(stream, 0, 100), expected);

    // Zero bytes of data give no usable block size, yet the stream must be valid and accept
    // writes.
    const TMemoryPtr empty(new CMemoryStream(five.data(), 0));
    EXPECT_TRUE(empty->IsValid());
    empty->Write(five.data(), 5);
    EXPECT_EQ(ReadAt(empty, 0, 100), five);
}

TEST(MemoryStreamTest, BlockTableGrowsGeometricallyWhenWrittenByteByByte) {
    // Kept outside the stream so that the test can watch its counters. It is declared first and
    // therefore destroyed after the stream that uses it.
    CMemoryStream::CStorage storage;
    // With one-byte blocks each written byte needs a new block and a new table entry, which puts
    // the most strain on the table.
    storage.m_blockSize = 1;
    const TMemoryPtr stream(new CMemoryStream(&storage));
    constexpr int kBytes = 20000;
    int tableGrowths = 0;
    for (int i = 0; i < kBytes; ++i) {
        const unsigned long before = storage.m_tableCapacity;
        const auto byte = static_cast<unsigned char>(i);
        ASSERT_EQ(stream->Write(&byte, 1), 1u);
        if (storage.m_tableCapacity != before) ++tableGrowths;
    }
    // One reallocation per block would be 20000; doubling needs about 12.
    EXPECT_LE(tableGrowths, 16);
    EXPECT_EQ(storage.m_blockCount, static_cast<unsigned long>(kBytes));
    // The casts keep the low eight bits: 19998 and 19999 are stored as 30 and 31.
    EXPECT_EQ(ReadAt(stream.Get(), kBytes - 2, 2),
              (TBytes{static_cast<unsigned char>(kBytes - 2), static_cast<unsigned char>(kBytes - 1)}));
}

TEST(MemoryStreamTest, DuplicatesShareBytesButNotPositions) {
    TMemoryPtr original = MakeMemory(64);
    const TBytes data = Pattern(100);
    original->Write(data.data(), data.size());
    TStreamPtr duplicate(original->Duplicate());
    ASSERT_TRUE(duplicate->IsValid());
    EXPECT_EQ(duplicate->Tell(), 0);
    EXPECT_EQ(ReadRest(duplicate), data);

    const TBytes more = Pattern(10, 99);
    // Reading to the end left the duplicate at 100, so these ten bytes are appended and the shared
    // length becomes 110.
    duplicate->Write(more.data(), more.size());
    EXPECT_EQ(original->GetLength(), 110);
    EXPECT_EQ(original->Tell(), 100);
    // The original still stands at 100, where its own write ended, so it reads just the ten new
    // bytes.
    EXPECT_EQ(ReadRest(original), more);

    // A duplicate of a duplicate still works on the first stream's bytes and
    // keeps them alive after every other holder is gone.
    const TStreamPtr second(duplicate->Duplicate());
    original = nullptr;
    duplicate = nullptr;
    EXPECT_EQ(ReadAt(second, 100, 50), more);
}

TEST(MemoryStreamTest, FindLooksAcrossBlockBoundaries) {
    const TMemoryPtr stream = MakeMemory(16);
    TBytes data(40, 'x');
    // Puts the a in the last byte of the first 16-byte block and bc in the second. The ab at 30
    // ends exactly at the next edge, a partial match that must be given up there.
    std::memcpy(data.data() + 15, "abc", 3);
    std::memcpy(data.data() + 30, "ab", 2);
    stream->Write(data.data(), data.size());
    // The write left the position at 40, yet a match at 0 is expected below, so the search covers
    // the whole stream and ignores the position.
    const auto find = [&](const char* pattern, unsigned long size) {
        return stream->OnFind(reinterpret_cast<const unsigned char*>(pattern), size);
    };
    EXPECT_EQ(find("abc", 3), 15);
    EXPECT_EQ(find("xab", 3), 14);
    EXPECT_EQ(find("abd", 3), -1);
    // An empty pattern counts as not found, unlike std::string::find, which would return 0.
    EXPECT_EQ(find("", 0), -1);
    EXPECT_EQ(find("x", 1), 0);
    const TBytes longer(41, 'x');
    EXPECT_EQ(stream->OnFind(longer.data(), longer.size()), -1);
}

TEST(BufferStreamTest, TakesOverTheCallersBuffer) {
    CBufferStream::TBuffer buffer;
    const TBytes data = Pattern(20);
    buffer.SetSize(data.size(), false);
    std::memcpy(buffer.data(), data.data(), data.size());
    const CObjectPtr<CBufferStream> stream(new CBufferStream(std::move(buffer)));
    // The caller's buffer is left empty, since its content now belongs to the stream.
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(stream->GetLength(), 20);
    EXPECT_EQ(stream->Tell(), 0);
    EXPECT_EQ(ReadRest(stream), data);
}

TEST(BufferStreamTest, WritesReadsAndSeeksPastEndWithZeros) {
    const CObjectPtr<CBufferStream> stream(new CBufferStream(4));
    const TBytes data = Pattern(50);
    EXPECT_EQ(stream->Write(data.data(), data.size()), 50u);
    ASSERT_TRUE(stream->Seek(100));
    EXPECT_EQ(stream->GetLength(), 100);
    // Overwrite with bytes taken from the stream's own buffer.
    stream->Seek(10);
    // Source bytes 0 to 49 overlap target bytes 10 to 59. A plain forward copy would read bytes it
    // had already overwritten and repeat the first ten over and over.
    EXPECT_EQ(stream->Write(stream->GetBuffer().data(), 50), 50u);

    TBytes expected(data.begin(), data.begin() + 10);
    expected.insert(expected.end(), data.begin(), data.end());
    // 10 + 50 bytes are followed by 40 zeros, because the overwrite ends at 60 and leaves the
    // length at 100.
    expected.resize(100, 0);
    EXPECT_EQ(ReadAt(stream, 0, 200), expected);
}

}  // namespace
}  // namespace ZAZ
