/*
 * Checks the buffered input and output streams and the filters built on them, mostly by comparing
 * bytes with the same operation on a plain array. Sources are memory streams, or test streams that
 * count reads, limit them or refuse to seek, which shows when a window is refilled and when it is
 * reused. Output tests usually destroy or flush the stream before looking at the target, since
 * bytes may still sit in the buffer. Two small codecs stand in for real filters.
 */
#include "radeze/bsebufferedstream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "teststreams.h"

namespace ZAZ {
namespace {

using Testing::CTestStream;
using Testing::Pattern;
using Testing::ReadRest;
using Testing::TBytes;

template <class T>
using TPtr = CObjectPtr<T>;

// Writing leaves the position at the end, so the stream is reset to let the first read start at
// byte 0.
TPtr<CMemoryStream> MemoryOf(const TBytes& data, unsigned long blockSize = kNeutralBufferSize) {
    TPtr<CMemoryStream> memory(new CMemoryStream(0, blockSize));
    memory->Write(data.data(), data.size());
    memory->Reset();
    return memory;
}

// The reference taken here keeps the source alive; callers pass temporaries from MemoryOf that are
// gone once their statement ends.
TPtr<CBufferedInputStream> BufferedOver(IByteStream* source, unsigned long size = kNeutralBufferSize) {
    return TPtr<CBufferedInputStream>(new CBufferedInputStream(TPtr<IByteStream>(source), false, size));
}

TBytes ReadBytewise(CBufferedInputStream* input) {
    TBytes bytes;
    // ReadChar returns bytes as 0 to 255 and -1 at the end, so the value must stay an int until it
    // is tested; as a char, a byte FF could pass for the end.
    for (int c; (c = input->ReadChar()) >= 0;) bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

// Moves the stream's position: it rewinds first and leaves it at the end.
TBytes Contents(CMemoryStream* memory) {
    memory->Reset();
    return ReadRest(memory);
}

// Sizes around the 64-byte buffer used below.
class BufferedReadSizeTest : public ::testing::TestWithParam<size_t> {};

TEST_P(BufferedReadSizeTest, BytesAcrossBufferBoundaries) {
    const TBytes data = Pattern(GetParam());
    const auto input = BufferedOver(MemoryOf(data), 64);
    EXPECT_EQ(ReadBytewise(input), data);
    EXPECT_TRUE(input->IsAtEnd());
    EXPECT_EQ(input->Tell(), static_cast<long long>(data.size()));
    // Bulk reads after a reset see the same bytes.
    ASSERT_TRUE(input->Reset());
    // Reads of 37 bytes do not divide 64, so they cross the buffer boundary at changing places.
    EXPECT_EQ(ReadRest(input, 37), data);
}

TEST_P(BufferedReadSizeTest, MemoryInputReadsBlocksInPlace) {
    const TBytes data = Pattern(GetParam());
    // The memory is cut into 64-byte blocks, so the same sizes test block boundaries here.
    const TPtr<CMemoryInputStream> input(new CMemoryInputStream(MemoryOf(data, 64), false));
    EXPECT_TRUE(input->IsValid());
    EXPECT_EQ(ReadBytewise(input), data);
    ASSERT_TRUE(input->Reset());
    EXPECT_EQ(ReadRest(input, 37), data);
}

// Empty input, a single byte, one less than a buffer, exactly one, one more, and five full buffers
// with three bytes left over.
INSTANTIATE_TEST_SUITE_P(Sizes, BufferedReadSizeTest, ::testing::Values(0, 1, 63, 64, 65, 64 * 5 + 3));

TEST(BufferedInputTest, LinesAcrossBufferBoundaries) {
    // Line ends of every kind, including a CR LF split by a buffer boundary
    // (the buffer is 8 bytes: "abcdefg\r" | "\n...").
    const std::string text = "abcdefg\r\nhi\n\nlong line over buffers\rx\r";
    const auto input = BufferedOver(MemoryOf(TBytes(text.begin(), text.end())), 8);
    char line[64];
    std::vector<std::string> lines;
    while (true) {
        const int length = input->OnReadLine(line, sizeof line);
        // An empty line also has length 0, so the end is reached only if the stream says so as
        // well. The text holds one empty line, from the two line feeds in a row.
        if (length == 0 && input->IsAtEnd()) break;
        ASSERT_EQ(static_cast<size_t>(length), std::strlen(line));
        lines.emplace_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"abcdefg", "hi", "", "long line over buffers", "x"}));
}

TEST(BufferedInputTest, ManyLinesWithMixedEndingsAtSeveralBufferSizes) {
    // Tabs are control bytes below CR that must not end a line. No line is
    // empty: after a lone CR an empty LF line would read as one CR LF.
    std::vector<std::string> expected;
    std::string text;
    const char* endings[] = {"\n", "\r\n", "\r"};
    // Lengths run from 1 to 97, with two characters more on each fifth line, so they fit the
    // 128-byte line buffer below. Lengths, letters and endings repeat with different periods,
    // which puts the line ends at many places relative to the buffers.
    for (size_t n = 0; n < 500; ++n) {
        std::string line(1 + n % 97, static_cast<char>('a' + n % 26));
        if (n % 5 == 0) line += "\tx";
        expected.push_back(line);
        text += line + endings[n % 3];
    }
    for (const unsigned long size : {8ul, 64ul, 8192ul}) {
        const auto input = BufferedOver(MemoryOf(TBytes(text.begin(), text.end())), size);
        char line[128];
        std::vector<std::string> lines;
        // Length 0 alone does not stop the loop; a wrongly produced empty line would be recorded
        // and fail the comparison.
        for (int length; (length = input->OnReadLine(line, sizeof line)) > 0 || !input->IsAtEnd();)
            lines.emplace_back(line, static_cast<size_t>(length));
        EXPECT_EQ(lines, expected) << "buffer " << size;
    }
}

TEST(BufferedInputTest, LinesAreCutToTheCallersBuffer) {
    const std::string text = "ab\r\ncd\ref\n0123456789\nz";
    const auto input = BufferedOver(MemoryOf(TBytes(text.begin(), text.end())), 5);
    // Room for three characters and the terminator. The ten-digit line is returned as 012 and the
    // rest of it is dropped, so the next call starts at z, which ends without a line end.
    char line[4];
    const char* expected[] = {"ab", "cd", "ef", "012", "z"};
    for (const char* want : expected) {
        EXPECT_EQ(input->OnReadLine(line, sizeof line), static_cast<int>(std::strlen(want)));
        EXPECT_STREQ(line, want);
    }
    EXPECT_EQ(input->OnReadLine(line, sizeof line), 0);
    EXPECT_TRUE(input->IsAtEnd());
}

TEST(BufferedInputTest, BufferSizeFollowsTheSourcesPreference) {
    struct Case {
        unsigned long preferred, requested, expected;
    };
    for (const Case c : {Case{4096, 8192, 4096}, Case{8192, 256, 256}}) {
        const TPtr<CTestStream> source(new CTestStream(Pattern(10000)));
        source->m_preferred = c.preferred;
        const auto input = BufferedOver(source, c.requested);
        input->ReadChar();
        // The first ReadChar fills the window once, so the source's position equals the window
        // size: the smaller of what the source prefers and what was requested. The source is
        // longer than either, so it does not cut the read short.
        EXPECT_EQ(source->m_position, c.expected);
    }
}

TEST(BufferedInputTest, SmallSourceIsReadInOneRefill) {
    const TPtr<CTestStream> source(new CTestStream(Pattern(100)));
    const auto input = BufferedOver(source);
    TBytes buffer(200);
    EXPECT_EQ(input->Read(buffer.data(), 100), 100u);
    EXPECT_EQ(input->Tell(), 100);
    // All bytes are consumed, so one more read returns 0 and the stream then reports its end.
    EXPECT_EQ(input->Read(buffer.data(), 1), 0u);
    EXPECT_TRUE(input->IsAtEnd());
}

// Only ranges wholly inside the window are shown, and showing one reads
// nothing and leaves the read pointer where it stood.
TEST(BufferedInputTest, WindowBytesShowOnlyWhatTheWindowHolds) {
    const TBytes data = Pattern(1000);
    const TPtr<CTestStream> source(new CTestStream(data));
    const auto input = BufferedOver(source, 64);
    ASSERT_TRUE(input->Seek(100));
    ASSERT_EQ(input->ReadChar(), data[100]);
    const int reads = source->m_reads;
    unsigned char* const readPointer = input->GetReadPointer();
    // The read pointer stands at offset 101 after the one ReadChar, so the window ends at 101 plus
    // the bytes still ahead of the pointer.
    const auto windowEnd = static_cast<long long>(100 + (input->GetWindowEnd() - readPointer) + 1);
    struct Case {
        long long position;
        unsigned long count;
        bool shown;
    };
    // An empty range at the window's end counts as inside, one byte there does not. The window
    // begins at 100, so 99 is outside. The huge count must be compared without adding it to the
    // position, where the sum could wrap around and look small.
    const Case cases[] = {
        {100, 10, true},      {110, 0, true},        {windowEnd - 5, 5, true}, {windowEnd - 5, 6, false},
        {windowEnd, 0, true}, {windowEnd, 1, false}, {99, 1, false},           {0, 1, false},
        {100, ~0ul, false},   {-1, 1, false},
    };
    for (const Case& c : cases) {
        const unsigned char* bytes = input->GetWindowBytes(c.position, c.count);
        EXPECT_EQ(bytes != nullptr, c.shown) << c.position << " " << c.count;
        if (bytes != nullptr && c.count > 0) EXPECT_EQ(*bytes, data[static_cast<std::size_t>(c.position)]);
    }
    // Neither lookups that succeed nor those that fail may refill the window or move the pointer.
    EXPECT_EQ(source->m_reads, reads);
    EXPECT_EQ(input->GetReadPointer(), readPointer);
}

TEST(BufferedInputTest, SeeksNearTheEndPlaceTheWindowThere) {
    const TBytes data = Pattern(100000);
    const TPtr<CTestStream> source(new CTestStream(data));
    const auto input = BufferedOver(source);
    // Ten bytes before the end, a window starting at the target would be almost empty. It is
    // placed to reach back from the end instead, so the later seek to 95000 finds its byte without
    // another read.
    ASSERT_TRUE(input->Seek(99990));
    EXPECT_EQ(input->Tell(), 99990);
    TBytes tail(20);
    EXPECT_EQ(input->Read(tail.data(), 20), 10u);
    EXPECT_TRUE(std::equal(data.end() - 10, data.end(), tail.begin()));

    const int reads = source->m_reads;
    ASSERT_TRUE(input->Seek(95000));
    EXPECT_EQ(input->ReadChar(), data[95000]);
    EXPECT_EQ(source->m_reads, reads);

    // A target past the end is moved to the end and still succeeds; -1 below asks for the end
    // directly.
    ASSERT_TRUE(input->Seek(200000));
    EXPECT_EQ(input->Tell(), 100000);
    EXPECT_TRUE(input->IsAtEnd());

    ASSERT_TRUE(input->Seek(-1));
    EXPECT_EQ(input->Tell(), 100000);
    EXPECT_TRUE(input->IsAtEnd());
}

TEST(BufferedInputTest, SeekToEndOfUnknownLengthReadsEverything) {
    const TPtr<CTestStream> source(new CTestStream(Pattern(30000)));
    source->m_lengthKnown = false;
    const auto input = BufferedOver(source);
    // Without a known length the end can be found just by reading up to it, so the source finishes
    // at its last byte.
    ASSERT_TRUE(input->Seek(-1));
    EXPECT_EQ(input->Tell(), 30000);
    EXPECT_EQ(source->m_position, 30000u);
}

TEST(BufferedInputTest, ResetInsideTheFirstWindowRereadsNothing) {
    const TBytes data = Pattern(1000);
    const TPtr<CTestStream> source(new CTestStream(data));
    const auto input = BufferedOver(source);
    TBytes first(50), again(50);
    input->Read(first.data(), 50);
    ASSERT_TRUE(input->Reset());
    input->Read(again.data(), 50);
    EXPECT_EQ(first, again);
    // The first 50 bytes are still in the window after the reset, so the second pass is served
    // from there.
    EXPECT_EQ(source->m_reads, 1);
}

TEST(BufferedInputTest, SequentialSourceIsNeverMislabelled) {
    // A source that can only be read in order: seeks out of the window read
    // forward or start over, so the bytes always match their offsets.
    const TBytes data = Pattern(1000);
    const TPtr<CTestStream> source(new CTestStream(data));
    source->m_seekable = false;
    const auto input = BufferedOver(source, 64);
    // The first two targets lie ahead and are reached by reading on. 100 lies behind the window,
    // so the source has to start over; 999 is the last byte.
    for (const long long target : {500LL, 900LL, 100LL, 1LL, 999LL}) {
        ASSERT_TRUE(input->Seek(target)) << target;
        EXPECT_EQ(input->ReadChar(), data[target]) << target;
    }
    // Byte 999 was the last, so nothing is left to skip. The call fails and the position stays at
    // 1000.
    EXPECT_FALSE(input->Skip(300));
    EXPECT_EQ(input->Tell(), 1000);
    EXPECT_EQ(input->ReadChar(), -1);
}

TEST(BufferedInputTest, LargeReadsGoStraightToTheCaller) {
    // Reads of a window or more bypass the window; the bytes, the position
    // and what follows are as if they had passed through it.
    const TBytes data = Pattern(1000);
    for (const bool seekable : {true, false}) {
        SCOPED_TRACE(seekable);
        const TPtr<CTestStream> source(new CTestStream(data));
        source->m_seekable = seekable;
        const auto input = BufferedOver(source, 64);
        EXPECT_EQ(input->ReadChar(), data[0]);
        TBytes read(300);
        // 63 bytes come from the window, the rest in one read of the source.
        ASSERT_EQ(input->Read(read.data(), read.size()), 300u);
        EXPECT_EQ(read, TBytes(data.begin() + 1, data.begin() + 301));
        EXPECT_EQ(source->m_reads, 2);
        EXPECT_EQ(input->Tell(), 301);
        EXPECT_EQ(input->ReadChar(), data[301]);
        // Offset 10 is behind the window by now. The seekable source can go back directly; the
        // other has to begin again from 0.
        ASSERT_TRUE(input->Seek(10));
        EXPECT_EQ(input->ReadChar(), data[10]);
        // Past the end the read stops with what there was.
        ASSERT_TRUE(input->Seek(900));
        read.assign(500, 0);
        ASSERT_EQ(input->Read(read.data(), read.size()), 100u);
        EXPECT_EQ(TBytes(read.begin(), read.begin() + 100), TBytes(data.begin() + 900, data.end()));
        EXPECT_EQ(input->Tell(), 1000);
        EXPECT_EQ(input->ReadChar(), -1);
        EXPECT_TRUE(input->IsAtEnd());
    }
}

TEST(BufferedInputTest, KeptWindowsServeSeeksBackWithoutReading) {
    const TBytes data = Pattern(100000);
    struct Case {
        unsigned long kept;
        std::vector<long long> seeks;
        int reads;
    } const cases[] = {
        // An object, the end of its stream data, the objects after them.
        {0, {1000, 50000, 1010, 50020, 1020}, 5},
        {4, {1000, 50000, 1010, 50020, 1020}, 2},
        // Beyond the count the oldest kept window goes.
        {1, {1000, 50000, 80000, 1010}, 4},
        {2, {1000, 50000, 80000, 1010, 50010, 80010}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        const TPtr<CTestStream> source(new CTestStream(data));
        const auto input = BufferedOver(source, 64);
        // The count is for windows kept besides the current one. With 1, moving to 80000 keeps the
        // window at 50000 and drops the one at 1000, so 1010 costs a fourth read. With 2, all
        // three places stay available and three reads are enough.
        input->KeepWindows(c.kept);
        for (const long long target : c.seeks) {
            ASSERT_TRUE(input->Seek(target));
            EXPECT_EQ(input->ReadChar(), data[static_cast<size_t>(target)]) << target;
        }
        EXPECT_EQ(source->m_reads, c.reads);
    }

    // Bytes changed behind the windows: those kept from there on are read
    // again, those before stay.
    const TPtr<CTestStream> source(new CTestStream(data));
    const auto input = BufferedOver(source, 64);
    input->KeepWindows(4);
    for (const long long target : {1000LL, 50000LL, 70000LL}) ASSERT_TRUE(input->Seek(target));
    input->ReadChar();
    source->m_data[50005] = static_cast<unsigned char>(~data[50005]);
    // Drops what is held from offset 40000 on. The window near 50000 must be read again to show
    // the changed byte, while the one at 1000 still serves 1005, which makes one read in all.
    input->SourceChanged(40000);
    const int reads = source->m_reads;
    ASSERT_TRUE(input->Seek(50005));
    EXPECT_EQ(input->ReadChar(), source->m_data[50005]);
    ASSERT_TRUE(input->Seek(1005));
    EXPECT_EQ(input->ReadChar(), data[1005]);
    EXPECT_EQ(source->m_reads, reads + 1);
}

TEST(BufferedInputTest, MemoryInputWindowsAreTheBlocks) {
    const TBytes data = Pattern(20000);
    const TPtr<CMemoryInputStream> input(new CMemoryInputStream(MemoryOf(data), false));
    // Each Fill moves on to the next memory block without consuming anything, so the distance from
    // read pointer to window end is the block's size: 20000 = 8192 + 8192 + 3616.
    std::vector<long> windows;
    while (input->Fill()) windows.push_back(input->GetWindowEnd() - input->GetReadPointer());
    EXPECT_EQ(windows, (std::vector<long>{8192, 8192, 3616}));

    ASSERT_TRUE(input->Seek(9000));
    EXPECT_EQ(input->ReadChar(), data[9000]);
    // Offset 9000 lies in the second block, which ends at 16384. The window is that whole block,
    // and the pointer stands at 9001 after the read.
    EXPECT_EQ(input->GetWindowEnd() - input->GetReadPointer(), 8192 * 2 - 9001);
    ASSERT_TRUE(input->Seek(-1));
    EXPECT_EQ(input->Tell(), 20000);
}

TEST(BufferedInputTest, WritingIsRefused) {
    const TPtr<CMemoryStream> memory = MemoryOf(Pattern(10));
    const auto input = BufferedOver(memory);
    const unsigned char byte = 1;
    // The capture has to exist before the write, so that the refusal's message is recorded.
    const Testing::CLogCapture log;
    EXPECT_EQ(input->Write(&byte, 1), 0u);
    EXPECT_EQ(memory->GetLength(), 10);
    EXPECT_EQ(log.Records(), std::vector<std::string>{"Writing to input stream."});
}

TEST(BufferedOutputTest, FirstFlushStartsWhereTheTargetStands) {
    const TBytes data = Pattern(15);
    const TPtr<CMemoryStream> memory = MemoryOf(TBytes(data.begin(), data.begin() + 10));
    // Places the target at its end, so that the buffered bytes are appended and not written over
    // the first ten.
    memory->Skip(kSkipToEnd);
    {
        const TPtr<CBufferedOutputStream> output(new CBufferedOutputStream(memory, false));
        EXPECT_EQ(output->Write(data.data() + 10, 5), 5u);
        // The five bytes are still in the buffer; they reach the memory when the output is
        // destroyed at the end of this scope.
        EXPECT_EQ(memory->GetLength(), 10);
    }
    EXPECT_EQ(Contents(memory), data);
}

TEST(BufferedOutputTest, SeekBackInsideTheBufferOverwrites) {
    const TPtr<CMemoryStream> memory(new CMemoryStream());
    const TPtr<CBufferedOutputStream> output(new CBufferedOutputStream(memory, false));
    const TBytes data = Pattern(10);
    output->Write(data.data(), 10);
    // The length includes bytes that are still buffered.
    EXPECT_EQ(output->GetLength(), 10);
    ASSERT_TRUE(output->Seek(6));
    const unsigned char two[] = {0xAA, 0xBB};
    output->Write(two, 2);
    // The output is still alive when the memory is compared, so it has to be flushed by hand. The
    // position is 8 by now, yet all ten buffered bytes must be written, or the last two would be
    // lost.
    ASSERT_TRUE(output->Flush());
    TBytes expected = data;
    expected[6] = 0xAA;
    expected[7] = 0xBB;
    EXPECT_EQ(Contents(memory), expected);
}

TEST(BufferedOutputTest, SkipBeyondTheBufferFlushesAndLeavesAZeroGap) {
    const TPtr<CMemoryStream> memory(new CMemoryStream());
    const TBytes data = Pattern(10);
    {
        const TPtr<CBufferedOutputStream> output(new CBufferedOutputStream(memory, false));
        output->Write(data.data(), 10);
        ASSERT_TRUE(output->Skip(5));
        EXPECT_EQ(output->Tell(), 15);
        // The skip wrote out the ten buffered bytes but not the gap. The gap appears as zeros once
        // the byte at offset 15 is written behind it.
        EXPECT_EQ(memory->GetLength(), 10);
        output->WriteChar('!');
    }
    TBytes expected = data;
    expected.resize(15, 0);
    expected.push_back('!');
    EXPECT_EQ(Contents(memory), expected);
}

TEST(BufferedOutputTest, ResetKeepsBufferedBytesAtTheirOffsets) {
    const TPtr<CMemoryStream> memory(new CMemoryStream());
    const TBytes data = Pattern(20000);
    {
        const TPtr<CBufferedOutputStream> output(new CBufferedOutputStream(memory, false));
        output->Write(data.data(), data.size());
        // Part of the 20000 bytes may still be buffered. They have to be written at their own
        // offsets before the position returns to 0, or the # would be followed by the wrong bytes.
        ASSERT_TRUE(output->Reset());
        output->WriteChar('#');
    }
    TBytes expected = data;
    expected[0] = '#';
    EXPECT_EQ(Contents(memory), expected);
}

TEST(BufferedOutputTest, ManyBytesThroughWriteCharArriveWhole) {
    const TPtr<CMemoryStream> memory(new CMemoryStream());
    // Three full buffers and 11 bytes, so the buffer fills several times and the rest depends on
    // the flush when the output is destroyed.
    const TBytes data = Pattern(3 * kNeutralBufferSize + 11);
    {
        const TPtr<CBufferedOutputStream> output(new CBufferedOutputStream(memory, false));
        for (const unsigned char byte : data) ASSERT_TRUE(output->WriteChar(byte));
        unsigned char byte;
        const Testing::CLogCapture log;
        EXPECT_EQ(output->Read(&byte, 1), 0u);
        EXPECT_EQ(log.Records(), std::vector<std::string>{"Reading from output stream."});
    }
    EXPECT_EQ(Contents(memory), data);
}

// The source is read straight into the buffer: short reads, a count, padding
// and a failing source, with the buffer flushed whenever it fills.
TEST(BufferedOutputTest, CopyReadsTheSourceIntoTheBuffer) {
    constexpr unsigned long kBuffer = 64;
    const TBytes data = Pattern(1000);
    // Runs one copy into a new target and returns its result together with the bytes that arrived.
    // The output lives in an inner scope, so that its last flush is done before the target is
    // looked at.
    const auto copy = [&](long long count, bool pad, bool fail) {
        const TPtr<CTestStream> target(new CTestStream());
        const TPtr<CTestStream> source(new CTestStream(data));
        // Short reads of 37 bytes do not line up with the 64-byte buffer, and the < written first
        // shifts them by one more.
        source->m_maxPerRead = 37;
        source->m_failReads = fail;
        bool copied;
        {
            const TPtr<CBufferedOutputStream> output(new CBufferedOutputStream(target, false, kBuffer));
            output->WriteChar('<');
            copied = output->Copy(source, count, pad);
        }
        // A larger write would mean that the bytes had not gone through the buffer.
        for (const unsigned long size : target->m_writeSizes) EXPECT_LE(size, kBuffer);
        return std::make_pair(copied, target->m_data);
    };
    const auto prefixed = [](TBytes bytes) {
        bytes.insert(bytes.begin(), '<');
        return bytes;
    };
    EXPECT_EQ(copy(kCopyAll, false, false), std::make_pair(true, prefixed(data)));
    EXPECT_EQ(copy(500, false, false),
              std::make_pair(true, prefixed(TBytes(data.begin(), data.begin() + 500))));
    TBytes padded = data;
    padded.resize(1200, 0);
    // The source ends after 1000 bytes; padding fills the remaining 200 with zeros, and the copy
    // counts as complete.
    EXPECT_EQ(copy(1200, true, false), std::make_pair(true, prefixed(padded)));
    // A failing source makes the copy fail, but what was written before it still reaches the
    // target.
    EXPECT_EQ(copy(kCopyAll, false, true), std::make_pair(false, TBytes{'<'}));
}

TEST(BufferedOutputTest, InvalidTargetLeavesNoBuffer) {
    const TPtr<CTestStream> invalid(new CTestStream());
    invalid->m_valid = false;
    const TPtr<CBufferedOutputStream> output(new CBufferedOutputStream(invalid, false));
    EXPECT_FALSE(output->IsValid());
    EXPECT_FALSE(output->WriteChar('x'));
    const unsigned char byte = 1;
    EXPECT_EQ(output->Write(&byte, 1), 0u);
}

// Test codecs: the decoder inverts bytes, the encoder XORs them with a key
// and closes with a trailer byte of its own.
class CInvertDecoder : public CBufferedDecodeFilter {
public:
    explicit CInvertDecoder(IByteStream* source) : CBufferedDecodeFilter(source, nullptr) {}
    // Decodes a byte at a time until the count is met or the input ends. It may return fewer bytes
    // than asked for, and m_endOfData then keeps later calls from reading the input again.
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override {
        unsigned long done = 0;
        while (done < count && !m_endOfData && IsValidPointer(m_input)) {
            const int c = m_input->ReadChar();
            if (c < 0)
                m_endOfData = true;
            else
                buffer[done++] = static_cast<unsigned char>(~c);
        }
        // The filter advances its own position by the bytes handed out.
        m_position += static_cast<long long>(done);
        return done;
    }
};

class CXorEncoder : public CBufferedEncodeFilter {
public:
    CXorEncoder(IByteStream* target, unsigned char key)
        : CBufferedEncodeFilter(target, nullptr), m_key(key) {}
    // Runs before the base class's destructor, while m_output is still there to take the trailer.
    // With an invalid target there is no usable output, hence the check.
    ~CXorEncoder() override {
        if (IsValidPointer(m_output)) m_output->WriteChar(kTrailer ^ m_key);
    }
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override {
        for (unsigned long i = 0; i < count; ++i) {
            // On failure the return value is the number of bytes accepted before this one, in step
            // with m_position.
            if (!m_output->WriteChar(data[i] ^ m_key)) return i;
            ++m_position;
        }
        return count;
    }
    static constexpr unsigned char kTrailer = 0x5A;

private:
    unsigned char m_key;
};

TEST(BufferedFilterTest, StackedEncodersFinishWhenTheLastReferenceGoes) {
    const TPtr<CMemoryStream> target(new CMemoryStream());
    const TBytes data = Pattern(50000);
    // Data passes the outer key 0xF0 first and the inner key 0x0F second, together an XOR with
    // 0xFF. The inner encoder is held by the outer one alone.
    TPtr<IByteStream> outer(new CXorEncoder(new CXorEncoder(target, 0x0F), 0xF0));
    ASSERT_TRUE(outer->IsValid());
    ASSERT_TRUE(outer->WriteAll(data.data(), data.size()));
    // The length counts the bytes given to the outer encoder, not trailers or what has reached the
    // target; some of those bytes are still in the buffers between the stages.
    EXPECT_EQ(outer->GetLength(), static_cast<long long>(data.size()));
    EXPECT_LT(target->GetLength(), static_cast<long long>(data.size()));

    // Releasing the outer encoder writes its trailer and passes its buffered bytes on to the inner
    // one, which then closes in the same way. The order shows in the result: outer trailer 0x5A ^
    // 0xFF = 0xA5, then inner trailer 0x5A ^ 0x0F = 0x55.
    outer = nullptr;
    TBytes expected;
    for (const unsigned char byte : data) expected.push_back(byte ^ 0xFF);
    expected.push_back(CXorEncoder::kTrailer ^ 0xFF);  // outer trailer through both
    expected.push_back(CXorEncoder::kTrailer ^ 0x0F);  // inner trailer
    EXPECT_EQ(Contents(target), expected);
}

TEST(BufferedFilterTest, DecoderReadsResetsAndSkips) {
    const TBytes data = Pattern(20000);
    const TPtr<CInvertDecoder> decoder(new CInvertDecoder(MemoryOf(data)));
    ASSERT_TRUE(decoder->IsValid());
    const TBytes decoded = ReadRest(decoder);
    ASSERT_EQ(decoded.size(), data.size());
    EXPECT_EQ(decoded[12345], static_cast<unsigned char>(~data[12345]));

    // The decoder stands at its end, so going back to 300 means restarting the source, clearing
    // the end mark and decoding forward again.
    ASSERT_TRUE(decoder->Seek(300));
    unsigned char byte;
    ASSERT_EQ(decoder->Read(&byte, 1), 1u);
    EXPECT_EQ(byte, static_cast<unsigned char>(~data[300]));
    EXPECT_TRUE(decoder->Skip(kSkipToEnd));
    EXPECT_TRUE(decoder->Synchronize());
}

TEST(BufferedFilterTest, InvalidSourceOrTargetMakesAnInvalidFilter) {
    const TPtr<CTestStream> invalid(new CTestStream(Pattern(10)));
    invalid->m_valid = false;
    const TPtr<CInvertDecoder> decoder(new CInvertDecoder(invalid));
    unsigned char byte;
    EXPECT_FALSE(decoder->IsValid());
    // An invalid filter delivers nothing and cannot be reset, but it still names a buffer size of
    // 1 and not 0.
    EXPECT_EQ(decoder->Read(&byte, 1), 0u);
    EXPECT_FALSE(decoder->Reset());
    EXPECT_EQ(decoder->GetPreferredBufferSize(), 1u);

    // Destroying this encoder also runs its trailer code, which has to notice that there is no
    // output to write to.
    const TPtr<CXorEncoder> encoder(new CXorEncoder(invalid, 1));
    EXPECT_FALSE(encoder->IsValid());
    EXPECT_EQ(encoder->GetPreferredBufferSize(), 1u);
}

}  // namespace
}  // namespace ZAZ
