#include "radeze/bsefilter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "radeze/bsememorystream.h"
#include "teststreams.h"

namespace ZAZ {
namespace {

using Testing::CTestStream;
using Testing::Pattern;
using Testing::ReadRest;
using Testing::TBytes;

// The plain filter base with reads and writes passed straight through.
class CPassFilter : public CFilter {
public:
    explicit CPassFilter(IByteStream* stream) : CFilter(stream, nullptr) {}
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override {
        return HasStream() ? m_stream->Read(buffer, count) : 0;
    }
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override {
        return HasStream() ? m_stream->Write(data, count) : 0;
    }
};

// Decodes by inverting every byte; its data ends with the source's.
class CInvertDecoder : public CDecodeFilter {
public:
    explicit CInvertDecoder(IByteStream* source) : CDecodeFilter(source, nullptr) {}
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override {
        const unsigned long got = HasStream() ? m_stream->Read(buffer, count) : 0;
        for (unsigned long i = 0; i < got; ++i) buffer[i] = static_cast<unsigned char>(~buffer[i]);
        m_position += static_cast<long long>(got);
        m_endOfData = got == 0;
        return got;
    }
    bool AtEndOfData() const { return m_endOfData; }
};

template <class T>
using TPtr = CObjectPtr<T>;

TEST(FilterTest, MissingUnderlyingStream) {
    const TPtr<CPassFilter> filter(new CPassFilter(nullptr));
    EXPECT_FALSE(filter->IsValid());
    EXPECT_EQ(filter->GetLength(), 0);
    EXPECT_EQ(filter->GetPreferredBufferSize(), 1u);
    EXPECT_FALSE(filter->IsSeekable());
    EXPECT_FALSE(filter->IsFile());
    EXPECT_EQ(filter->GetFileName(), nullptr);
}

TEST(FilterTest, SeekIsClampedToAKnownLength) {
    const TPtr<CTestStream> source(new CTestStream(Pattern(100)));
    const TPtr<CPassFilter> filter(new CPassFilter(source));
    struct Case {
        long long target, position;
    };
    for (const Case c : {Case{150, 100}, Case{-30, 70}, Case{-300, 0}, Case{40, 40}}) {
        EXPECT_TRUE(filter->Seek(c.target));
        EXPECT_EQ(filter->Tell(), c.position) << c.target;
    }
    EXPECT_TRUE(filter->Skip(kSkipToEnd));
    EXPECT_EQ(filter->Tell(), 100);
}

TEST(FilterTest, UnknownLengthRefusesNegativeSeeksAndSkipToEnd) {
    const TPtr<CTestStream> source(new CTestStream(Pattern(100)));
    source->m_lengthKnown = false;
    const TPtr<CPassFilter> filter(new CPassFilter(source));
    EXPECT_EQ(filter->GetLength(), -1);
    EXPECT_FALSE(filter->Seek(-1));
    EXPECT_TRUE(filter->Seek(5000));
    EXPECT_EQ(filter->Tell(), 5000);
    EXPECT_FALSE(filter->Skip(kSkipToEnd));
    EXPECT_EQ(filter->Tell(), 5000);
}

TEST(DelegateFilterTest, EachFilterKeepsItsOwnCursor) {
    const TBytes data = Pattern(10);
    const TPtr<CMemoryStream> shared(new CMemoryStream(data.data(), data.size()));
    const TPtr<CDelegateFilter> first(new CDelegateFilter(shared, nullptr));
    const TPtr<CDelegateFilter> second(new CDelegateFilter(shared, nullptr));
    TBytes a(4), b(6);
    EXPECT_EQ(first->Read(a.data(), 4), 4u);
    EXPECT_EQ(second->Read(b.data(), 6), 6u);
    EXPECT_EQ(a, TBytes(data.begin(), data.begin() + 4));
    EXPECT_EQ(b, TBytes(data.begin(), data.begin() + 6));
    EXPECT_EQ(first->Tell(), 4);
    EXPECT_EQ(second->Tell(), 6);
    EXPECT_EQ(ReadRest(first), TBytes(data.begin() + 4, data.end()));

    // Writes go to the cursor's place too.
    first->Seek(2);
    const unsigned char x = 'X';
    EXPECT_EQ(first->Write(&x, 1), 1u);
    second->Seek(2);
    EXPECT_EQ(ReadRest(second).front(), 'X');
    EXPECT_TRUE(second->Skip(kSkipToEnd));
    EXPECT_EQ(second->Tell(), 10);
}

TEST(DelegateFilterTest, OwnNameWinsAndDuplicateHasNone) {
    // A duplicate of a named memory-backed cursor has no name of its own and
    // its underlying stream has none either.
    const TPtr<CMemoryStream> memory(new CMemoryStream());
    const TPtr<CDelegateFilter> named(new CDelegateFilter(memory, "http://host/doc.pdf"));
    EXPECT_STREQ(named->GetFileName(), "http://host/doc.pdf");
    const TPtr<IByteStream> duplicate(named->Duplicate());
    EXPECT_EQ(duplicate->GetFileName(), nullptr);
    // The name of a stacked cursor falls through to the one below.
    const TPtr<CDelegateFilter> outer(new CDelegateFilter(named, nullptr));
    EXPECT_STREQ(outer->GetFileName(), "http://host/doc.pdf");

    const TPtr<CDelegateFilter> orphan(new CDelegateFilter(nullptr, nullptr));
    unsigned char byte;
    EXPECT_FALSE(orphan->IsValid());
    EXPECT_EQ(orphan->Read(&byte, 1), 0u);
}

TEST(DecodeFilterTest, SeekBackwardDecodesAgainFromTheStart) {
    const TBytes data = Pattern(1000);
    const TPtr<CTestStream> source(new CTestStream(data));
    const TPtr<CInvertDecoder> decoder(new CInvertDecoder(source));
    EXPECT_TRUE(decoder->IsSeekable());
    EXPECT_EQ(decoder->GetLength(), -1);
    ASSERT_TRUE(decoder->Seek(500));
    ASSERT_TRUE(decoder->Seek(200));
    EXPECT_EQ(source->m_resets, 1);
    unsigned char byte;
    ASSERT_EQ(decoder->Read(&byte, 1), 1u);
    EXPECT_EQ(byte, static_cast<unsigned char>(~data[200]));

    EXPECT_FALSE(decoder->Seek(5000));
    EXPECT_TRUE(decoder->AtEndOfData());
    EXPECT_FALSE(decoder->Seek(-1));
}

TEST(DecodeFilterTest, SeekBackwardFailsWhenTheSourceCannotStartOver) {
    const TPtr<CTestStream> source(new CTestStream(Pattern(1000)));
    source->m_canReset = false;
    const TPtr<CInvertDecoder> decoder(new CInvertDecoder(source));
    ASSERT_TRUE(decoder->Seek(500));
    EXPECT_FALSE(decoder->Seek(200));
}

TEST(DecodeFilterTest, SkipToEndConsumesTheSource) {
    const TPtr<CTestStream> source(new CTestStream(Pattern(100)));
    const TPtr<CInvertDecoder> decoder(new CInvertDecoder(source));
    EXPECT_TRUE(decoder->Skip(kSkipToEnd));
    EXPECT_EQ(source->Tell(), 100);
    EXPECT_TRUE(decoder->Skip(0));
}

TEST(DecodeFilterTest, DecodeFilterIsReadOnlyAndEncodeFilterWriteOnly) {
    class CNullEncoder : public CEncodeFilter {
    public:
        explicit CNullEncoder(IByteStream* target) : CEncodeFilter(target, nullptr) {}
        unsigned long OnWrite(const unsigned char*, unsigned long count) override {
            m_position += static_cast<long long>(count);
            return count;
        }
    };
    const TPtr<CTestStream> stream(new CTestStream(Pattern(10)));
    const TPtr<CInvertDecoder> decoder(new CInvertDecoder(stream));
    const TPtr<CNullEncoder> encoder(new CNullEncoder(stream));
    unsigned char bytes[4] = {};
    {
        const Testing::CLogCapture log;
        EXPECT_EQ(decoder->Write(bytes, 4), 0u);
        EXPECT_EQ(encoder->Read(bytes, 4), 0u);
        EXPECT_EQ(log.Records(),
                  (std::vector<std::string>{"Writing to input stream.", "Reading from output stream."}));
    }
    EXPECT_TRUE(stream->m_writeSizes.empty());
    EXPECT_EQ(stream->m_reads, 0);
    EXPECT_FALSE(encoder->IsSeekable());
    EXPECT_EQ(encoder->Write(bytes, 4), 4u);
    EXPECT_EQ(encoder->GetLength(), 4);
}

}  // namespace
}  // namespace ZAZ
