/*
 * Checks both directions of the bridge between C stream callbacks and C++ streams:
 * CCAPIStreamAdapter working through a host's descriptor, and FillStreamDescriptor handing a C++
 * stream out as callbacks. In the adapter tests a THostStream stands behind the descriptor and
 * records position, seeks and releases, while the fixture fills it and compares what comes back.
 * An adapter and its duplicates share that one host position, so the tests interleave them and
 * count the seeks that bring the host back. The last two tests call the descriptor's callbacks
 * directly and end by releasing it.
 */
#include "calvorin_gantrel_stream_adapter.h"

#include <gtest/gtest.h>

#include <vector>

#include "calvorin_gantrel_handles.h"
#include "radeze/bsememorystream.h"

namespace {

// A host stream over bytes that counts its release, with switchable
// callbacks and an answer to force from read and write.
struct THostStream {
    std::vector<unsigned char> bytes;
    long long position = 0;
    int released = 0;
    int seeks = 0;
    long long forcedAnswer = 0;  // 0: answer honestly

    static THostStream& Of(void* handle) { return *static_cast<THostStream*>(handle); }
    static int64_t GetLength(void* handle) { return static_cast<int64_t>(Of(handle).bytes.size()); }
    static int Seek(void* handle, int64_t position) {
        THostStream& host = Of(handle);
        ++host.seeks;
        // A position equal to the size is accepted, as the end of the stream; one byte further is
        // refused and leaves the position as it was.
        if (position < 0 || static_cast<size_t>(position) > host.bytes.size()) return 0;
        host.position = position;
        return 1;
    }
    static int64_t Tell(void* handle) { return Of(handle).position; }
    static int64_t Read(void* handle, void* buffer, size_t size) {
        THostStream& host = Of(handle);
        // A forced answer returns before the buffer or the position is touched, so a test can
        // switch it off again and find the host where it was.
        if (host.forcedAnswer != 0)
            return host.forcedAnswer == -3 ? static_cast<int64_t>(size) + 1 : host.forcedAnswer;
        // Relies on a position not past the end, or the unsigned subtraction would wrap; at the
        // end the count is 0.
        const size_t count = std::min(size, host.bytes.size() - static_cast<size_t>(host.position));
        std::copy_n(host.bytes.begin() + host.position, count, static_cast<unsigned char*>(buffer));
        host.position += static_cast<long long>(count);
        return static_cast<int64_t>(count);
    }
    // Keeps none of the data and moves only the position, so the bytes that Slice compares against
    // do not change.
    static int64_t Write(void* handle, const void*, size_t size) {
        THostStream& host = Of(handle);
        if (host.forcedAnswer != 0)
            return host.forcedAnswer == -3 ? static_cast<int64_t>(size) + 1 : host.forcedAnswer;
        host.position += static_cast<long long>(size);
        return static_cast<int64_t>(size);
    }
    // Counts instead of freeing, because the host belongs to the fixture and is still inspected
    // after the release.
    static void Release(void* handle) { ++Of(handle).released; }

    // The handle is the address of this host, so the host must stay in place for as long as the
    // descriptor or an adapter over it is used.
    TQlxSys_StreamDescriptor Descriptor() { return {GetLength, Seek, Tell, Read, Write, Release, this}; }
};

// The forced answer that stands for "size + 1".
constexpr long long kOneTooMany = -3;

class StreamAdapterTest : public ::testing::Test {
protected:
    StreamAdapterTest() {
        // Each byte equals its own offset, so a wrong slice shows at once from which position it
        // was read.
        for (int i = 0; i < 64; ++i) host.bytes.push_back(static_cast<unsigned char>(i));
    }

    // Cuts the result to the count that was read. A failure (-1) and the end of the stream both
    // come out empty, so tests that must tell them apart call Read2 themselves.
    std::vector<unsigned char> Read(ZAZ::IBasicStream<unsigned char>& stream, unsigned long count) {
        std::vector<unsigned char> out(count);
        const long read = stream.Read2(out.data(), count);
        out.resize(read < 0 ? 0 : static_cast<size_t>(read));
        return out;
    }

    std::vector<unsigned char> Slice(size_t from, size_t count) {
        return {host.bytes.begin() + static_cast<long>(from),
                host.bytes.begin() + static_cast<long>(from + count)};
    }

    THostStream host;
};

TEST_F(StreamAdapterTest, DuplicatesReadInterleavedAndGiveTheHostStreamBack) {
    const TQlxSys_StreamDescriptor descriptor = host.Descriptor();
    ZAZ::CObjectPtr<CCAPIStreamAdapter> primary(new CCAPIStreamAdapter(&descriptor));
    EXPECT_EQ(Read(*primary, 5), Slice(0, 5));
    {
        ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> first(primary->Duplicate());
        // A duplicate starts at 0 whatever it was made from, so this one reads from the start too.
        ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> second(first->Duplicate());  // of the primary
        ASSERT_TRUE(first && second);
        EXPECT_EQ(Read(*first, 3), Slice(0, 3));
        EXPECT_EQ(Read(*primary, 3), Slice(5, 3));
        EXPECT_EQ(Read(*second, 4), Slice(0, 4));
        EXPECT_EQ(Read(*first, 3), Slice(3, 3));
        EXPECT_TRUE(second->Seek(60));
        // Ten bytes are asked for at 60, but the host holds 64, so four come back and the read
        // still counts as a success.
        EXPECT_EQ(Read(*second, 10), Slice(60, 4));
        EXPECT_EQ(Read(*primary, 2), Slice(8, 2));
        // Each stream keeps its own position: the primary has read 5 + 3 + 2 bytes and the first
        // duplicate 3 + 3, whatever the others did to the host in between.
        EXPECT_EQ(primary->Tell(), 10);
        EXPECT_EQ(first->Tell(), 6);
    }
    // The last duplicate put the host where the primary stood.
    EXPECT_EQ(host.position, 10);
    EXPECT_EQ(Read(*primary, 2), Slice(10, 2));
    // Both duplicates are gone by now and have not released the host; the primary does so once,
    // when its last reference goes.
    EXPECT_EQ(host.released, 0);
    primary = nullptr;
    EXPECT_EQ(host.released, 1);
}

TEST_F(StreamAdapterTest, SequentialReadsOfADuplicateSeekOnlyWhenTheHostMoved) {
    const TQlxSys_StreamDescriptor descriptor = host.Descriptor();
    ZAZ::CObjectPtr<CCAPIStreamAdapter> primary(new CCAPIStreamAdapter(&descriptor));
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> duplicate(primary->Duplicate());
    // The host stands at 0, where the duplicate starts.
    host.seeks = 0;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Read(*duplicate, 8), Slice(i * 8, 8));
    EXPECT_EQ(host.seeks, 0);
    // The host moved away (the primary read): the duplicate seeks back.
    EXPECT_EQ(Read(*primary, 2), Slice(0, 2));
    EXPECT_EQ(Read(*duplicate, 2), Slice(32, 2));
    // The four reads left the host at 32, so the primary sought back to 0; that read left it at 2,
    // so the duplicate sought to 32.
    EXPECT_EQ(host.seeks, 2);
    // A failed read leaves the host position unknown: the next read seeks.
    host.forcedAnswer = -2;
    EXPECT_EQ(Read(*duplicate, 2), std::vector<unsigned char>());
    host.forcedAnswer = 0;
    EXPECT_EQ(Read(*duplicate, 2), Slice(34, 2));
    EXPECT_EQ(host.seeks, 3);
}

TEST_F(StreamAdapterTest, NoDuplicateWithoutSeekCallback) {
    TQlxSys_StreamDescriptor descriptor = host.Descriptor();
    descriptor.seek = nullptr;
    ZAZ::CObjectPtr<CCAPIStreamAdapter> adapter(new CCAPIStreamAdapter(&descriptor));
    // A missing seek callback takes away seeking and duplicating but not validity, which hangs on
    // read and write.
    EXPECT_TRUE(adapter->IsValid());
    EXPECT_FALSE(adapter->IsSeekable());
    EXPECT_EQ(adapter->Duplicate(), nullptr);
    EXPECT_FALSE(adapter->Seek(0));
    EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0x80300062u);
}

TEST_F(StreamAdapterTest, ValidWithReadOrWriteCallback) {
    TQlxSys_StreamDescriptor descriptor = host.Descriptor();
    descriptor.read = nullptr;
    EXPECT_TRUE(ZAZ::CObjectPtr<CCAPIStreamAdapter>(new CCAPIStreamAdapter(&descriptor))->IsValid());
    descriptor.write = nullptr;
    EXPECT_FALSE(ZAZ::CObjectPtr<CCAPIStreamAdapter>(new CCAPIStreamAdapter(&descriptor))->IsValid());
    // One release for each of the two temporary adapters: the one that was not valid gives the
    // host stream back as well.
    EXPECT_EQ(host.released, 2);
}

TEST_F(StreamAdapterTest, CountsBeyondTheRequestOrBelowMinusOneFail) {
    const TQlxSys_StreamDescriptor descriptor = host.Descriptor();
    ZAZ::CObjectPtr<CCAPIStreamAdapter> primary(new CCAPIStreamAdapter(&descriptor));
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> duplicate(primary->Duplicate());
    unsigned char buffer[8];
    // With the 8-byte buffer the first answer becomes 9, more than was asked for; the second is a
    // negative count other than -1.
    for (long long answer : {kOneTooMany, -2LL}) {
        host.forcedAnswer = answer;
        for (ZAZ::IBasicStream<unsigned char>* stream :
             {static_cast<ZAZ::IBasicStream<unsigned char>*>(primary.Get()), duplicate.Get()}) {
            const long long before = stream->Tell();
            EXPECT_EQ(stream->Read2(buffer, sizeof buffer), -1);
            EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0x80300060u);
            EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0u);
            EXPECT_EQ(stream->Write(buffer, sizeof buffer), 0u);
            EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0x80300061u);
            // A refused count must not move the stream, or the next read would skip bytes that
            // were never delivered.
            EXPECT_EQ(stream->Tell(), before);
        }
    }
    host.forcedAnswer = 0;
    // Reading goes on from 0 once the host answers properly, and the success clears the error code
    // left by the loop.
    EXPECT_EQ(Read(*duplicate, 4), Slice(0, 4));
    EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0u);
}

// A parent handle that the test closes.
struct CParentHandle : CApiObject {
    bool OnIsValid() const override { return true; }
    bool DoClose() override { return true; }
};

TEST(FillStreamDescriptorTest, HandsOutTheStreamUntilItsParentCloses) {
    const unsigned char bytes[] = {'x', 'm', 'p'};
    ZAZ::CObjectPtr<CParentHandle> parent(new CParentHandle());
    TQlxSys_StreamDescriptor descriptor;
    FillStreamDescriptor(&descriptor, new ZAZ::CMemoryStream(bytes, sizeof bytes), parent.Get(), false);
    EXPECT_EQ(descriptor.write, nullptr);
    ASSERT_NE(descriptor.seek, nullptr);
    unsigned char buffer[4];
    EXPECT_EQ(descriptor.getLength(descriptor.handle), 3);
    // Asks for four bytes of a three-byte stream and gets the short count, not a failure.
    EXPECT_EQ(descriptor.read(descriptor.handle, buffer, sizeof buffer), 3);
    EXPECT_EQ(descriptor.seek(descriptor.handle, 1), 1);
    EXPECT_EQ(descriptor.tell(descriptor.handle), 1);

    parent->Close();
    // The callbacks can still be called after the parent has closed, and each reports it in its
    // own way: -1 from read, 0 from getLength and seek. The descriptor must be released all the
    // same.
    EXPECT_EQ(descriptor.read(descriptor.handle, buffer, sizeof buffer), -1);
    EXPECT_EQ(descriptor.getLength(descriptor.handle), 0);
    EXPECT_EQ(descriptor.seek(descriptor.handle, 0), 0);
    QlxSys_StreamDescriptor_Release(&descriptor);
}

TEST(FillStreamDescriptorTest, WritableDescriptorRefusesEmptyWrites) {
    TQlxSys_StreamDescriptor descriptor;
    FillStreamDescriptor(&descriptor, new ZAZ::CMemoryStream(), nullptr, true);
    ASSERT_NE(descriptor.write, nullptr);
    EXPECT_EQ(descriptor.write(descriptor.handle, "ab", 2), 2);
    // An empty write answers -1 and not 0, and the length stays at the two bytes already written.
    EXPECT_EQ(descriptor.write(descriptor.handle, "", 0), -1);
    EXPECT_EQ(descriptor.getLength(descriptor.handle), 2);
    QlxSys_StreamDescriptor_Release(&descriptor);
}

}  // namespace
