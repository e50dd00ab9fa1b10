/*
 * Checks the operations that the stream interface builds on a few overridable methods, using an
 * in-memory stream whose validity, length, preferred size and read failures each test sets
 * beforehand. A test makes its streams, calls a public wrapper such as Copy, ReadToEnd or Compare,
 * and then looks at the bytes, read counts or write sizes the streams have recorded. The wrappers
 * reach the data through methods such as OnRead2, so overriding one of them is enough to make a
 * stream misbehave. Reading starts at the stream's current position, so earlier calls on the same
 * stream matter.
 */
#include "radeze/bsestream.h"

#include <gtest/gtest.h>

#include "teststreams.h"

namespace ZAZ {
namespace {

using Testing::CTestStream;
using Testing::Pattern;
using Testing::TBytes;

using TPtr = CObjectPtr<CTestStream>;

TPtr MakeStream(TBytes data = {}) {
    return TPtr(new CTestStream(std::move(data)));
}

TBytes Contents(const TStreamBuffer<unsigned char>& buffer) {
    return TBytes(buffer.data(), buffer.data() + buffer.size());
}

// Small non-null values stand for streams that callers failed to obtain; the
// calls are made where the sanitizer would not let a bogus `this` through.
struct MissingAnswers {
    bool isValid, isSeekable, reset, skip, seek, isFile, copy, writeAll, readToEnd;
    long long length, tell;
    unsigned long read, write, readAll, preferred;
    long read2, readAll2;
    const char* fileName;
    IBasicStream<unsigned char>* duplicate;
    int compareWithMissing, compareWithValid;
};

__attribute__((no_sanitize("undefined"))) MissingAnswers AskMissing(IBasicStream<unsigned char>* valid) {
    auto* missing = reinterpret_cast<IBasicStream<unsigned char>*>(std::uintptr_t{64});
    unsigned char byte = 0;
    TStreamBuffer<unsigned char> buffer;
    // The values are matched to the members of MissingAnswers by position alone. Many of them
    // share a type, so a member moved on one side only would still compile and be checked under
    // the wrong name.
    return {missing->IsValid(),
            missing->IsSeekable(),
            missing->Reset(),
            missing->Skip(1),
            missing->Seek(0),
            missing->IsFile(),
            missing->Copy(valid),
            missing->WriteAll(&byte, 1),
            missing->ReadToEnd(buffer),
            missing->GetLength(),
            missing->Tell(),
            missing->Read(&byte, 1),
            missing->Write(&byte, 1),
            missing->ReadAll(&byte, 1),
            missing->GetPreferredBufferSize(),
            missing->Read2(&byte, 1),
            missing->ReadAll2(&byte, 1),
            missing->GetFileName(),
            missing->Duplicate(),
            missing->Compare(missing),
            missing->Compare(valid)};
}

TEST(StreamInterfaceTest, WrappersOnMissingStreamReturnFixedValues) {
    const TPtr valid = MakeStream(Pattern(4));
    const MissingAnswers answers = AskMissing(valid);
    EXPECT_FALSE(answers.isValid || answers.isSeekable || answers.reset || answers.skip || answers.seek ||
                 answers.isFile || answers.copy || answers.writeAll || answers.readToEnd);
    EXPECT_EQ(answers.length, 0);
    EXPECT_EQ(answers.tell, 0);
    EXPECT_EQ(answers.read, 0u);
    EXPECT_EQ(answers.write, 0u);
    EXPECT_EQ(answers.readAll, 0u);
    EXPECT_EQ(answers.preferred, 1u);
    EXPECT_EQ(answers.read2, -1);
    EXPECT_EQ(answers.readAll2, -1);
    EXPECT_EQ(answers.fileName, nullptr);
    EXPECT_EQ(answers.duplicate, nullptr);
    EXPECT_EQ(answers.compareWithMissing, 0);
    EXPECT_EQ(answers.compareWithValid, -1);
    // Copy and Compare were both handed the valid stream, but must give their answer without
    // reading from it.
    EXPECT_EQ(valid->m_reads, 0);
}

TEST(StreamInterfaceTest, CopyOfNothingSucceedsWithoutWriting) {
    const TPtr source = MakeStream(Pattern(10));
    const TPtr target = MakeStream();
    EXPECT_TRUE(target->Copy(source, 0));
    // A negative count is treated like zero: success, with nothing read or written.
    EXPECT_TRUE(target->Copy(source, -5));
    EXPECT_TRUE(target->m_data.empty());
    EXPECT_EQ(source->m_reads, 0);
}

TEST(StreamInterfaceTest, CopyPadsWithZerosOnlyWhenAsked) {
    const TBytes ten = Pattern(10);
    for (const bool pad : {false, true}) {
        const TPtr source = MakeStream(ten);
        const TPtr target = MakeStream();
        // Running out of source is no failure: asked for 25 of 10 bytes, Copy succeeds either way.
        // Without padding the target gets 10 bytes, with it those 10 and 15 zeros.
        EXPECT_TRUE(target->Copy(source, 25, pad));
        TBytes expected = ten;
        if (pad) expected.resize(25, 0);
        EXPECT_EQ(target->m_data, expected) << "pad " << pad;
    }
}

TEST(StreamInterfaceTest, CopyRefusesMissingInvalidOrFailingSources) {
    const TPtr target = MakeStream();
    EXPECT_FALSE(target->Copy(nullptr));
    const TPtr invalid = MakeStream(Pattern(5));
    // The stream still holds its five bytes, so the refusal rests on its validity and not on a
    // lack of data.
    invalid->m_valid = false;
    EXPECT_FALSE(target->Copy(invalid));
    const TPtr failing = MakeStream(Pattern(5));
    failing->m_failReads = true;
    EXPECT_FALSE(target->Copy(failing));
    EXPECT_TRUE(target->m_data.empty());
}

TEST(StreamInterfaceTest, CopyChunkFollowsTheStreamsPreferredSizes) {
    struct Case {
        unsigned long source, target, chunk;
    };
    // The smaller size does not always win: 8192 into 4096 goes in chunks of 4096, but 65536 into
    // 8192 goes in chunks of 65536. The 100000 bytes exceed each chunk size, so the first write is
    // a full chunk and shows the choice.
    for (const Case c : {Case{8192, 4096, 4096}, Case{4096, 65536, 4096}, Case{8192, 8192, 8192},
                         Case{65536, 8192, 65536}}) {
        const TPtr source = MakeStream(Pattern(100000));
        const TPtr target = MakeStream();
        source->m_preferred = c.source;
        target->m_preferred = c.target;
        ASSERT_TRUE(target->Copy(source));
        EXPECT_EQ(target->m_data, source->m_data);
        EXPECT_EQ(target->m_writeSizes.front(), c.chunk) << c.source << " into " << c.target;
    }
}

TEST(StreamInterfaceTest, ReadAllAssemblesShortReadsAndTellsFailure) {
    const TPtr stream = MakeStream(Pattern(40));
    // The 40 bytes arrive as five reads of 7 and one of 5. ReadAll has to go on after a short read
    // and stop at the end, giving 40 and not 100.
    stream->m_maxPerRead = 7;
    TBytes buffer(100);
    EXPECT_EQ(stream->ReadAll(buffer.data(), 100), 40u);
    EXPECT_TRUE(std::equal(stream->m_data.begin(), stream->m_data.end(), buffer.begin()));

    const TPtr failing = MakeStream(Pattern(40));
    failing->m_failReads = true;
    EXPECT_EQ(failing->ReadAll(buffer.data(), 100), 0u);
    // ReadAll gives 0 for a failure as well as for an end, so only ReadAll2 can tell them apart.
    // Asked for 0 bytes it gives 0 even on a failing stream.
    EXPECT_EQ(failing->ReadAll2(buffer.data(), 100), -1);
    EXPECT_EQ(failing->ReadAll2(buffer.data(), 0), 0);
}

TEST(StreamInterfaceTest, ReadToEndOfKnownLength) {
    const TPtr stream = MakeStream(Pattern(300));
    ASSERT_TRUE(stream->Seek(100));
    TStreamBuffer<unsigned char> buffer;
    ASSERT_TRUE(stream->ReadToEnd(buffer));
    EXPECT_EQ(Contents(buffer), TBytes(stream->m_data.begin() + 100, stream->m_data.end()));
    // The stream now stands at its end. The call still succeeds, and it replaces the buffer's 200
    // bytes instead of adding to them.
    ASSERT_TRUE(stream->ReadToEnd(buffer));
    EXPECT_EQ(buffer.size(), 0u);
}

TEST(StreamInterfaceTest, ReadToEndShortOfTheLengthFailsWithAZeroTail) {
    // The stream claims 300 bytes but its reads fail after the first 100.
    class CTruncatedStream : public CTestStream {
    public:
        using CTestStream::CTestStream;
        long OnRead2(unsigned char* buffer, unsigned long count) override {
            // Comes before the subtraction below, which is therefore never negative.
            if (m_position >= 100) return -1;
            return CTestStream::OnRead2(buffer, std::min<unsigned long>(count, 100 - m_position));
        }
    };
    const CObjectPtr<CTruncatedStream> stream(new CTruncatedStream(Pattern(300)));
    // Reads now give 64 bytes, then the 36 left before position 100, then -1.
    stream->m_maxPerRead = 64;
    TStreamBuffer<unsigned char> buffer;
    EXPECT_FALSE(stream->ReadToEnd(buffer));
    ASSERT_EQ(buffer.size(), 300u);
    // The buffer keeps the claimed length, but all of it is zero, the 100 bytes that were read
    // included.
    EXPECT_EQ(Contents(buffer), TBytes(300, 0));
}

TEST(StreamInterfaceTest, ReadToEndOfUnknownLengthReadsChunksUntilAShortOne) {
    const TPtr stream = MakeStream(Pattern(32));
    stream->m_lengthKnown = false;
    stream->m_preferred = 16;
    TStreamBuffer<unsigned char> buffer;
    ASSERT_TRUE(stream->ReadToEnd(buffer));
    EXPECT_EQ(Contents(buffer), stream->m_data);
    // 32 bytes fill two chunks of 16 exactly. A full chunk does not show that the end is reached,
    // so a third, empty read is needed.
    EXPECT_EQ(stream->m_reads, 3);

    const TPtr failing = MakeStream(Pattern(32));
    failing->m_lengthKnown = false;
    failing->m_failReads = true;
    EXPECT_FALSE(failing->ReadToEnd(buffer));
}

TEST(StreamInterfaceTest, CompareOrdersByContentThenLength) {
    struct Case {
        TBytes a, b;
        int sign;
    };
    const TBytes big = Pattern(20000);
    TBytes bigChanged = big;
    // The changed byte lies beyond the first buffer fill of both streams (3000 and 7001 bytes), so
    // Compare finds it only if it stays aligned across refills.
    bigChanged[15000] ^= 0x80;
    const Case cases[] = {
        {{}, {}, 0},
        {{'a', 'b', 'c'}, {'a', 'b', 'd'}, -1},
        {{'a', 'b', 'c'}, {'a', 'b'}, 1},
        {{'a', 'b'}, {'a', 'b', 'c'}, -1},
        {big, big, 0},
        {big, bigChanged, big[15000] < bigChanged[15000] ? -1 : 1},
    };
    for (const Case& c : cases) {
        const TPtr a = MakeStream(c.a);
        const TPtr b = MakeStream(c.b);
        // Unequal buffer sizes make the two sides run out at different times.
        a->m_preferred = 3000;
        b->m_preferred = 7001;
        const int result = a->Compare(b);
        // Reduces the result to -1, 0 or 1, since only its sign is expected and not its size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a.size() << " vs " << c.b.size();
    }
}

TEST(StreamInterfaceTest, CompareWithMissingStreamDependsOnOwnValidity) {
    const TPtr valid = MakeStream(Pattern(3));
    // A valid stream ranks above a missing one, while an invalid stream counts as equal to it.
    EXPECT_EQ(valid->Compare(nullptr), 1);
    valid->m_valid = false;
    EXPECT_EQ(valid->Compare(nullptr), 0);
}

TEST(StreamInterfaceTest, StreamsCannotDuplicateByDefault) {
    EXPECT_EQ(MakeStream()->Duplicate(), nullptr);
}

}  // namespace
}  // namespace ZAZ
