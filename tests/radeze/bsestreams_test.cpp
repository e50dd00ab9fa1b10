/*
 * Checks streams built on other streams: a window onto a byte range, a chain of parts, a byte-wise
 * interleaver, and a cache with a reader over its blocks. The tests wrap a known pattern in a
 * memory stream or in a test stream whose seeking, known length, piece size and validity can be
 * switched, then compare what is read with a slice of that pattern. ReadRest drains a stream to
 * its end, so a Seek or Reset comes before the same stream is read again. Streams are held by
 * counted pointers, and some cache tests read the source's reference count to see whether the
 * cache still holds it.
 */
#include "radeze/bsestreams.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "radeze/bsememorystream.h"
#include "teststreams.h"

namespace ZAZ {
namespace {

using Testing::CTestStream;
using Testing::Pattern;
using Testing::ReadRest;
using Testing::TBytes;

// Copies the half-open range from `from` to `from + count`. The iterators are not range checked,
// so the caller must keep the sum within the size; a count of 0 is valid even when `from` equals
// the size.
TBytes Slice(const TBytes& bytes, size_t from, size_t count) {
    return TBytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
}

TBytes Text(const std::string& text) {
    return TBytes(text.begin(), text.end());
}

// Tests pass temporaries here, as in Memory(Text("abc")), and read the stream after the temporary
// is gone. They therefore depend on CMemoryStream holding its own bytes rather than the caller's
// pointer.
CObjectPtr<CMemoryStream> Memory(const TBytes& bytes) {
    return new CMemoryStream(bytes.data(), bytes.size());
}

// ---------------------------------------------------------------------------
// Window

TEST(EmbeddedStreamTest, WindowDeliversExactlyItsRange) {
    struct Case {
        // A length of 0 means up to the source's end, so {600, 0} gives 400, and a length that
        // reaches too far is cut to the same 400. Offsets at or beyond 1000 give an empty window.
        // With LLONG_MAX and 10, adding offset and length would overflow a signed 64-bit value, so
        // the range has to be worked out without that sum.
        long long offset, length, expected;
    } const cases[] = {
        {100, 50, 50}, {600, 0, 400}, {600, 500, 400}, {0, 0, 1000},    {990, 20, 10},     {1000, 0, 0},
        {1000, 5, 0},  {1200, 0, 0},  {1200, 10, 0},   {0, 1000, 1000}, {LLONG_MAX, 0, 0}, {LLONG_MAX, 10, 0},
    };
    const TBytes data = Pattern(1000);
    const auto source = Memory(data);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " length " << c.length);
        const CObjectPtr<CEmbeddedStream> window(new CEmbeddedStream(source, c.offset, c.length));
        ASSERT_EQ(window->GetLength(), c.expected);
        // Offsets past the source are pulled back to 1000 so that Slice stays within the data: for
        // offset 1200 it takes 0 bytes at 1000.
        const size_t start = static_cast<size_t>(std::min(c.offset, 1000LL));
        EXPECT_EQ(ReadRest(window, 7), Slice(data, start, static_cast<size_t>(c.expected)));
        EXPECT_EQ(window->Tell(), c.expected);

        // Negative seeks count from the window's end; beyond it they stop there.
        ASSERT_TRUE(window->Seek(-10));
        // For offset 100 and length 50 the seek lands at 40, so the rest is source bytes 140 to
        // 149. In an empty window the seek still succeeds and the tail is 0 bytes.
        const size_t tail = static_cast<size_t>(std::min(c.expected, 10LL));
        EXPECT_EQ(ReadRest(window), Slice(data, start + static_cast<size_t>(c.expected) - tail, tail));
        // A seek too far succeeds and stops at the window's end, whereas the compound stream
        // further down refuses one and returns false.
        ASSERT_TRUE(window->Seek(c.expected + 5));
        EXPECT_EQ(window->Tell(), c.expected);
        unsigned char byte;
        EXPECT_EQ(window->Read(&byte, 1), 0u);
    }
}

TEST(EmbeddedStreamTest, ReadIsCutAtTheWindowEnd) {
    const TBytes data = Pattern(1000);
    const CObjectPtr<CEmbeddedStream> window(new CEmbeddedStream(Memory(data), 100, 50));
    TBytes buffer(80);
    // The source still has 850 bytes after the window, so the cut to 50 can only come from the
    // window's own limit and not from the source running out.
    EXPECT_EQ(window->Read(buffer.data(), 80), 50u);
    EXPECT_EQ(Slice(buffer, 0, 50), Slice(data, 100, 50));
}

TEST(EmbeddedStreamTest, WindowsSharingAStreamKeepTheirOwnPlaces) {
    const TBytes data = Pattern(100);
    const auto source = Memory(data);
    const CObjectPtr<CEmbeddedStream> first(new CEmbeddedStream(source, 10, 20));
    const CObjectPtr<CEmbeddedStream> second(new CEmbeddedStream(source, 50, 20));
    TBytes a(5), b(5), c(5);
    first->Read(a.data(), 5);
    second->Read(b.data(), 5);
    // This read is the decisive one. The second window has left the shared source at 55, so the
    // first must move it back to 15 before reading; without that it would return the bytes from 55
    // on.
    first->Read(c.data(), 5);
    EXPECT_EQ(a, Slice(data, 10, 5));
    EXPECT_EQ(b, Slice(data, 50, 5));
    EXPECT_EQ(c, Slice(data, 15, 5));
}

TEST(EmbeddedStreamTest, OpenEndedWindowOverUnknownLength) {
    const TBytes data = Pattern(300);
    const CObjectPtr<CTestStream> source(new CTestStream(data));
    source->m_lengthKnown = false;
    const CObjectPtr<CEmbeddedStream> window(new CEmbeddedStream(source, 100, 0));
    // An open-ended window takes its length from the source, so an unknown source length makes it
    // -1. Reading still works and simply ends where the source does, after bytes 100 to 299.
    EXPECT_EQ(window->GetLength(), -1);
    EXPECT_EQ(window->GetPreferredBufferSize(), 1u);
    EXPECT_EQ(ReadRest(window), Slice(data, 100, 200));
}

TEST(EmbeddedStreamTest, RefusedSeekFailsTheRead) {
    const CObjectPtr<CTestStream> source(new CTestStream(Pattern(100)));
    source->m_seekable = false;
    const CObjectPtr<CEmbeddedStream> window(new CEmbeddedStream(source, 10, 20));
    unsigned char buffer[4];
    // The window has to move its source to offset 10 before it can read, and the source refuses.
    // Read2 reports this as -1 while Read turns it into 0, so a caller of Read cannot tell a
    // failure from the end. The position stays at 0 either way.
    EXPECT_EQ(window->Read2(buffer, 4), -1);
    EXPECT_EQ(window->Read(buffer, 4), 0u);
    EXPECT_EQ(window->Tell(), 0);
}

TEST(EmbeddedStreamTest, WritingPastTheEndExtendsTheWindow) {
    const auto target = Memory(TBytes(100, 0));
    const CObjectPtr<CEmbeddedStream> window(new CEmbeddedStream(target, 10, 10));
    const TBytes data = Pattern(20);
    ASSERT_TRUE(window->Seek(5));
    // Writing 20 bytes from position 5 ends at 25, so the window grows from 10 to 25. In the
    // target the bytes land at 15 to 34, well inside its 100, so the target itself need not grow.
    EXPECT_EQ(window->Write(data.data(), data.size()), 20u);
    EXPECT_EQ(window->GetLength(), 25);
    ASSERT_TRUE(target->Seek(15));
    TBytes written(20);
    target->Read(written.data(), 20);
    EXPECT_EQ(written, data);
}

// ---------------------------------------------------------------------------
// Compound

TEST(CompoundStreamTest, PartsJoinedBySeparatorReadAndSeek) {
    const std::string joined = "abc defg";
    const CObjectPtr<CCompoundStream> compound(new CCompoundStream(" "));
    ASSERT_TRUE(compound->OnAddStream(Memory(Text("abc"))));
    ASSERT_TRUE(compound->OnAddStream(Memory(Text("defg"))));
    // The separator counts as data: 3 + 1 + 4 = 8.
    EXPECT_EQ(compound->GetLength(), 8);
    EXPECT_EQ(ReadRest(compound, 3), Text(joined));

    // Forward, backward inside a part and back before the current part.
    for (long long position : {5, 2, 7, 4, 3, 0, 8, 6, 1, 3}) {
        SCOPED_TRACE(position);
        ASSERT_TRUE(compound->Seek(position));
        EXPECT_EQ(compound->Tell(), position);
        EXPECT_EQ(ReadRest(compound, 2), Text(joined.substr(static_cast<size_t>(position))));
    }
    // Only 0 to 8 are accepted. A negative position does not count from the end here, unlike in
    // the embedded and cached streams.
    EXPECT_FALSE(compound->Seek(9));
    EXPECT_FALSE(compound->Seek(-1));
    ASSERT_TRUE(compound->Seek(1));
    EXPECT_TRUE(compound->Skip(kSkipToEnd));
    EXPECT_EQ(compound->Tell(), 8);
}

TEST(CompoundStreamTest, WindowsWithoutSeparatorGiveTheirBytes) {
    // Two byte ranges of one stream read as one, as a signature's are.
    const TBytes data = Pattern(1000);
    const auto source = Memory(data);
    const CObjectPtr<CCompoundStream> compound(new CCompoundStream(nullptr));
    compound->OnAddStream(new CEmbeddedStream(source, 0, 300));
    // This window runs from 700 to the source's end and gives 300 bytes; the next one starts at
    // the end and is empty. An empty part must neither stop the reading nor change the length,
    // which stays 300 + 300 + 0 = 600.
    compound->OnAddStream(new CEmbeddedStream(source, 700, 0));
    compound->OnAddStream(new CEmbeddedStream(source, 1000, 0));
    TBytes expected = Slice(data, 0, 300);
    const TBytes tail = Slice(data, 700, 300);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(compound->GetLength(), 600);
    EXPECT_EQ(ReadRest(compound, 128), expected);
    // 299 and 300 lie on either side of the joint between the first two parts. Position 550 is 250
    // bytes into the second part and so byte 950 of the source.
    for (long long position : {550, 299, 300, 10, 600}) {
        ASSERT_TRUE(compound->Seek(position));
        EXPECT_EQ(ReadRest(compound),
                  Slice(expected, static_cast<size_t>(position), 600 - static_cast<size_t>(position)));
    }
}

TEST(CompoundStreamTest, AddingByIndex) {
    const CObjectPtr<CCompoundStream> compound(new CCompoundStream(" "));
    // An index must name a part that is already there, and the new part goes in front of it. An
    // empty compound therefore refuses 0, and one with two parts refuses 2; appending is done by
    // leaving the index out.
    EXPECT_FALSE(compound->OnAddStream(Memory(Text("x")), 0));
    EXPECT_FALSE(compound->OnAddStream(nullptr));
    EXPECT_TRUE(compound->OnAddStream(Memory(Text("p1"))));
    EXPECT_TRUE(compound->OnAddStream(Memory(Text("p2"))));
    EXPECT_FALSE(compound->OnAddStream(Memory(Text("x")), 2));
    EXPECT_FALSE(compound->OnAddStream(Memory(Text("x")), -2));
    EXPECT_TRUE(compound->OnAddStream(Memory(Text("n")), 0));
    // Indexes count parts and not separators: with n, p1 and p2 present, index 2 is p2, so m goes
    // before it. The length becomes 6 bytes of text and 3 separators, 9 in all.
    EXPECT_TRUE(compound->OnAddStream(Memory(Text("m")), 2));
    EXPECT_EQ(compound->GetLength(), 9);
    // Inserting in front of the current part carries the position along with that part, as the
    // next test but one shows, so the compound is put back to its start before its whole text is
    // read.
    ASSERT_TRUE(compound->Reset());
    EXPECT_EQ(ReadRest(compound), Text("n p1 m p2"));

    const CObjectPtr<CCompoundStream> plain(new CCompoundStream());
    plain->OnAddStream(Memory(Text("a")));
    plain->OnAddStream(Memory(Text("c")));
    EXPECT_TRUE(plain->OnAddStream(Memory(Text("b")), 1));
    EXPECT_FALSE(plain->OnAddStream(Memory(Text("x")), 3));
    ASSERT_TRUE(plain->Reset());
    EXPECT_EQ(ReadRest(plain), Text("abc"));
}

TEST(CompoundStreamTest, InsertingBeforeThePartBeingReadKeepsThePlace) {
    const CObjectPtr<CCompoundStream> compound(new CCompoundStream());
    compound->OnAddStream(Memory(Text("abc")));
    compound->OnAddStream(Memory(Text("def")));
    TBytes head(4);
    ASSERT_EQ(compound->Read(head.data(), 4), 4u);
    ASSERT_TRUE(compound->OnAddStream(Memory(Text("XY")), 0));
    // Four bytes were read, so the next one is 'e' in the second part. The two bytes put in front
    // move the position from 4 to 6, and the reader neither repeats nor loses a byte.
    EXPECT_EQ(compound->Tell(), 6);
    EXPECT_EQ(ReadRest(compound), Text("ef"));
    ASSERT_TRUE(compound->Seek(0));
    EXPECT_EQ(ReadRest(compound), Text("XYabcdef"));
}

TEST(CompoundStreamTest, UnknownPartLengthStillRereadsFromTheStart) {
    const CObjectPtr<CTestStream> part(new CTestStream(Text("hello")));
    part->m_lengthKnown = false;
    const CObjectPtr<CCompoundStream> compound(new CCompoundStream(" "));
    compound->OnAddStream(Memory(Text("say")));
    compound->OnAddStream(part);
    // One part of unknown length is enough to make the total unknown. Position 0 does not depend
    // on any part's length, so going back to it still works after everything was read.
    EXPECT_EQ(compound->GetLength(), -1);
    EXPECT_EQ(ReadRest(compound), Text("say hello"));
    ASSERT_TRUE(compound->Seek(0));
    EXPECT_EQ(ReadRest(compound), Text("say hello"));
}

// ---------------------------------------------------------------------------
// Interleaver

TEST(InterleaverStreamTest, BytesAlternateBetweenSubStreams) {
    const CObjectPtr<CInterleaverStream> interleaver(new CInterleaverStream());
    EXPECT_FALSE(interleaver->IsValid());
    EXPECT_EQ(interleaver->GetPreferredBufferSize(), 0u);
    EXPECT_FALSE(interleaver->OnAddStream(Memory(Text("abcd")), 16));
    ASSERT_TRUE(interleaver->OnAddStream(Memory(Text("abcd")), 8));
    ASSERT_TRUE(interleaver->OnAddStream(Memory(Text("1234")), 8));
    EXPECT_TRUE(interleaver->IsValid());
    // The length of 8 also shows that the refused stream left nothing behind: only the two
    // accepted streams of 4 bytes count.
    EXPECT_EQ(interleaver->GetLength(), 8);
    EXPECT_EQ(interleaver->GetPreferredBufferSize(), 8192u);
    TBytes buffer(8);
    EXPECT_EQ(interleaver->Read(buffer.data(), 8), 8u);
    EXPECT_EQ(buffer, Text("a1b2c3d4"));
    EXPECT_EQ(interleaver->Tell(), 8);
    // Not even position 0 can be sought. Reset is the way back, and it must rewind both
    // sub-streams, or the next read would not begin with "a1".
    EXPECT_FALSE(interleaver->Seek(0));
    EXPECT_FALSE(interleaver->Skip(1));
    ASSERT_TRUE(interleaver->Reset());
    EXPECT_EQ(interleaver->Read(buffer.data(), 4), 4u);
    EXPECT_EQ(Slice(buffer, 0, 4), Text("a1b2"));

    ASSERT_TRUE(interleaver->OnAddStream(Memory(Text("xyz")), 8));
    // 8184 divides evenly among three streams at 2728 bytes each, which 8192 does not, so a full
    // buffer ends on a whole round.
    EXPECT_EQ(interleaver->GetPreferredBufferSize(), 8184u);
}

TEST(InterleaverStreamTest, ShortSubStreamLeavesZerosNotStaleBytes) {
    const CObjectPtr<CInterleaverStream> interleaver(new CInterleaverStream());
    interleaver->OnAddStream(Memory(Text("abcd")), 8);
    interleaver->OnAddStream(Memory(Text("12")), 8);
    // The question marks make an untouched byte differ from a written zero. The second stream ends
    // after two bytes, so its slots 5 and 7 must be filled with zeros, and the returned count of 8
    // includes them.
    TBytes buffer(8, '?');
    EXPECT_EQ(interleaver->Read(buffer.data(), 8), 8u);
    EXPECT_EQ(buffer, (TBytes{'a', '1', 'b', '2', 'c', 0, 'd', 0}));
}

// ---------------------------------------------------------------------------
// Cached

// A forward-only source of unknown length that hands out short pieces.
CObjectPtr<CTestStream> ForwardOnly(const TBytes& data, unsigned long preferred) {
    CObjectPtr<CTestStream> source(new CTestStream(data));
    source->m_seekable = false;
    source->m_lengthKnown = false;
    source->m_preferred = preferred;
    // Pieces of at most 1000 bytes are smaller than the 4096-byte blocks used below, so filling
    // one block takes five reads, and a short read must not be taken for the end of the source.
    source->m_maxPerRead = 1000;
    return source;
}

TEST(CachedInputStreamTest, ForwardOnlySourceIsReadOnceAndSoughtFreely) {
    const TBytes data = Pattern(10000);
    const auto source = ForwardOnly(data, 4096);
    const CObjectPtr<CCachedInputStream> cached(new CCachedInputStream(source));
    EXPECT_EQ(cached->GetLength(), -1);
    EXPECT_EQ(cached->GetPreferredBufferSize(), 4096u);
    EXPECT_TRUE(cached->IsSeekable());
    EXPECT_EQ(ReadRest(cached, 777), data);
    EXPECT_EQ(cached->GetLength(), 10000);
    // The count is taken after the whole source has been read. Finding it unchanged after the loop
    // proves that the later seeks are served from the cache alone.
    const int reads = source->m_reads;
    // Having ended, the source is let go of: the cache holds all of it.
    EXPECT_EQ(source->OnGetRefCount(), 1);
    EXPECT_TRUE(cached->IsValid());

    struct Case {
        long long seek, expectedPosition;
        bool result;
    } const cases[] = {
        {100, 100, true},     {9999, 9999, true},   {-10, 9990, true}, {4096, 4096, true},
        {10000, 10000, true}, {20000, 10000, true}, {0, 0, true},
    };
    // The length is known by now, so 20000 stops at 10000 and still returns true, and -10 counts
    // back to 9990. A source whose end has not been seen answers differently, as the block
    // boundary test shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seek);
        EXPECT_EQ(cached->Seek(c.seek), c.result);
        EXPECT_EQ(cached->Tell(), c.expectedPosition);
        const size_t from = static_cast<size_t>(c.expectedPosition);
        EXPECT_EQ(ReadRest(cached, 3000), Slice(data, from, data.size() - from));
    }
    EXPECT_EQ(source->m_reads, reads);
    EXPECT_EQ(source->m_resets, 1);
}

TEST(CachedInputStreamTest, SeekAheadFillsTheCacheInOrder) {
    const TBytes data = Pattern(10000);
    const auto source = ForwardOnly(data, 4096);
    const CObjectPtr<CCachedInputStream> cached(new CCachedInputStream(source));
    // The source cannot jump, so reaching 9000 means reading everything before it. Those bytes
    // have to be kept on the way, because the later seek to 5 needs them.
    ASSERT_TRUE(cached->Seek(9000));
    EXPECT_EQ(ReadRest(cached), Slice(data, 9000, 1000));
    ASSERT_TRUE(cached->Seek(5));
    EXPECT_EQ(ReadRest(cached), Slice(data, 5, 9995));
}

TEST(CachedInputStreamTest, SourceEndingOnABlockBoundary) {
    const TBytes data = Pattern(8192);
    const auto source = ForwardOnly(data, 4096);
    const CObjectPtr<CCachedInputStream> cached(new CCachedInputStream(source));
    // The end has not been found yet, so skipping to it fails and leaves the position at 0, as the
    // complete read after it shows. With exactly two full blocks, no short block announces the
    // end; it shows only when a further read gives nothing.
    EXPECT_FALSE(cached->Skip(kSkipToEnd));
    EXPECT_EQ(ReadRest(cached, 4096), data);
    EXPECT_EQ(cached->GetLength(), 8192);
    ASSERT_TRUE(cached->Skip(kSkipToEnd));
    EXPECT_EQ(cached->Tell(), 8192);

    // Seeking past the end of a source of unknown length stops at its end.
    const CObjectPtr<CCachedInputStream> other(new CCachedInputStream(ForwardOnly(data, 4096)));
    // False does not mean that nothing moved: the position is now at the end, and the length has
    // become known on the way.
    EXPECT_FALSE(other->Seek(9000));
    EXPECT_EQ(other->Tell(), 8192);
    EXPECT_EQ(other->GetLength(), 8192);
    EXPECT_TRUE(other->Seek(8192));
}

TEST(CachedInputStreamTest, SeekableSourceOfKnownLength) {
    const TBytes data = Pattern(5000);
    const CObjectPtr<CTestStream> source(new CTestStream(data));
    source->m_preferred = 1024;
    const CObjectPtr<CCachedInputStream> cached(new CCachedInputStream(source));
    EXPECT_EQ(cached->GetLength(), 5000);
    // The source tells its length, so a seek from the end works before a single byte has been
    // read: 5000 - 100 = 4900.
    ASSERT_TRUE(cached->Seek(-100));
    EXPECT_EQ(ReadRest(cached), Slice(data, 4900, 100));
    ASSERT_TRUE(cached->Seek(1500));
    EXPECT_EQ(ReadRest(cached, 999), Slice(data, 1500, 3500));
    ASSERT_TRUE(cached->Skip(kSkipToEnd));
    EXPECT_EQ(cached->Tell(), 5000);
}

// A source known to be shorter than its preferred buffer is kept in one
// block of its own length.
TEST(CachedInputStreamTest, ShortSourceOfKnownLengthTakesOneBlockOfItsLength) {
    const TBytes data = Pattern(60);
    const CObjectPtr<CTestStream> source(new CTestStream(data));
    source->m_preferred = 8192;
    const CObjectPtr<CCachedInputStream> cached(new CCachedInputStream(source));
    EXPECT_EQ(ReadRest(cached), data);
    // Both outputs start with values that differ from the expected ones, so the checks prove that
    // GetBlock sets them. Position 60 is one past the last byte and gives null.
    unsigned long long start = 1;
    unsigned long length = 0;
    ASSERT_NE(cached->GetBlock(0, start, length), nullptr);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(length, 60u);
    EXPECT_EQ(cached->GetBlock(60, start, length), nullptr);
    ASSERT_TRUE(cached->Seek(30));
    EXPECT_EQ(ReadRest(cached, 7), Slice(data, 30, 30));
}

// Scattered seeks, as a parser reading objects in the order of their
// references makes them: each reads the right bytes from the cache's own
// blocks, and the source is read only as far as the furthest seek.
TEST(CachedInputReaderTest, ReadsScatteredPlacesFromTheCachedBlocks) {
    const TBytes data = Pattern(10000);
    const auto source = ForwardOnly(data, 4096);
    const CObjectPtr<CCachedInputStream> cached(new CCachedInputStream(source));
    const CObjectPtr<CCachedInputReader> reader(new CCachedInputReader(cached));
    ASSERT_TRUE(reader->IsValid());
    struct Case {
        long long seek;
        size_t count;
        unsigned long long cachedAfter;
    } const cases[] = {
        {5000, 10, 8192}, {100, 50, 8192},  {4090, 20, 8192},    {0, 1, 8192},
        {8190, 5, 10000}, {9995, 5, 10000}, {6000, 3000, 10000},
    };
    // The cache grows by whole blocks up to the source's end: a read at 5000 fills two blocks,
    // 8192 bytes. The read at 4090 takes 6 bytes from the first block and 14 from the second, and
    // the one at 8190 crosses into the last, shorter block, which ends at 10000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seek);
        ASSERT_TRUE(reader->Seek(c.seek));
        EXPECT_EQ(reader->Tell(), c.seek);
        TBytes read(c.count);
        EXPECT_EQ(reader->Read(read.data(), static_cast<unsigned long>(c.count)), c.count);
        EXPECT_EQ(read, Slice(data, static_cast<size_t>(c.seek), c.count));
        EXPECT_EQ(cached->GetCachedLength(), c.cachedAfter);
        // The window is a block of the cache, not a copy of it.
        const unsigned char* window = reader->GetReadPointer() - 1;
        unsigned long long start = 0;
        unsigned long length = 0;
        // The read pointer is already past the last byte read, so that byte is looked up instead
        // of the next one, which may lie in another block or beyond the data, as after 9995 + 5.
        const unsigned char* block = cached->GetBlock(c.seek + c.count - 1, start, length);
        EXPECT_EQ(window, block + (c.seek + c.count - 1 - start));
    }
    // The end of the data, and reading through every block from the start.
    ASSERT_TRUE(reader->Seek(9999));
    EXPECT_EQ(reader->ReadChar(), data.back());
    // The end is reported as -1, outside the range of byte values, so a byte of 0xFF cannot be
    // mistaken for it.
    EXPECT_EQ(reader->ReadChar(), -1);
    EXPECT_TRUE(reader->IsAtEnd());
    ASSERT_TRUE(reader->Reset());
    EXPECT_EQ(ReadRest(reader, 777), data);
    EXPECT_EQ(source->m_resets, 1);
}

TEST(CachedInputStreamTest, FailedSourceIsKeptAndMakesTheCacheInvalid) {
    const auto source = ForwardOnly(Pattern(100), 4096);
    const CObjectPtr<CCachedInputStream> cached(new CCachedInputStream(source));
    source->m_valid = false;
    // The result does not matter here; the read only makes the cache meet the failed source. The
    // count of 2 afterwards shows that a failure is kept apart from a normal end, where the cache
    // lets its source go.
    ReadRest(cached);
    EXPECT_FALSE(cached->IsValid());
    EXPECT_EQ(source->OnGetRefCount(), 2);
}

TEST(CachedInputStreamTest, WithoutSource) {
    const CObjectPtr<CCachedInputStream> cached(new CCachedInputStream(nullptr));
    EXPECT_FALSE(cached->IsValid());
    // No source means a known length of 0 and not the -1 of an unknown one. Seeking to 0 succeeds
    // even though the stream is not valid.
    EXPECT_EQ(cached->GetLength(), 0);
    EXPECT_EQ(cached->GetPreferredBufferSize(), 1u);
    unsigned char byte;
    EXPECT_EQ(cached->Read(&byte, 1), 0u);
    EXPECT_TRUE(cached->Seek(0));
}

}  // namespace
}  // namespace ZAZ
