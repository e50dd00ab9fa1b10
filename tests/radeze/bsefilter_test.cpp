/*
 * Tests the filters that sit between a caller and an underlying byte stream: the plain base, the
 * delegating cursor, the one-way decode and encode bases, and the library's encoders. Small local
 * filters do just enough work to expose the seeking and position logic of their base classes. The
 * CTestStream beneath them counts what reaches it and can hide its length, refuse a reset, shorten
 * writes or run full. For the encoders, EncodeThrough runs one table entry over such a stream and
 * returns its output, reports and progress for comparison.
 */
#include "radeze/bsefilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "codec_test_support.h"
#include "radeze/bsefilterascii85.h"
#include "radeze/bsefilterasciihex.h"
#include "radeze/bsefilterccitt.h"
#include "radeze/bsefilterchunked.h"
#include "radeze/bsefilterdct.h"
#include "radeze/bsefilterflate.h"
#include "radeze/bsefilterinvert.h"
#include "radeze/bsefilterjbig2.h"
#include "radeze/bsefilterjpx.h"
#include "radeze/bsefilterlzw.h"
#include "radeze/bsefilterrun.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsetextstream.h"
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
    // Leaves m_position alone, so the positions seen in the seek tests come from the base class.
    // HasStream() guards the filter that is built on a null stream.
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
    // One source byte gives one decoded byte, and the position counts the decoded ones. The base
    // class seeks by calling this, so the count has to be exact.
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override {
        const unsigned long got = HasStream() ? m_stream->Read(buffer, count) : 0;
        // The complement is computed as an int, so it is cut back to a byte: 0x0F becomes 0xF0.
        for (unsigned long i = 0; i < got; ++i) buffer[i] = static_cast<unsigned char>(~buffer[i]);
        m_position += static_cast<long long>(got);
        // A short read is not the end; only a read that brings nothing is.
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
    // With no stream the length is 0, which differs from the -1 of a stream whose length is
    // unknown.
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
    // With a length of 100, a target of 150 stops at 100, -30 counts back from the end to 70, and
    // -300 would give -200 and stops at 0.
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
    // A negative target counts from the end, and here no end is known.
    EXPECT_FALSE(filter->Seek(-1));
    // Nothing clamps the target either, so 5000 is accepted although the source holds just 100
    // bytes.
    EXPECT_TRUE(filter->Seek(5000));
    EXPECT_EQ(filter->Tell(), 5000);
    EXPECT_FALSE(filter->Skip(kSkipToEnd));
    // The refused skip has left the position as it was.
    EXPECT_EQ(filter->Tell(), 5000);
}

TEST(DelegateFilterTest, EachFilterKeepsItsOwnCursor) {
    const TBytes data = Pattern(10);
    const TPtr<CMemoryStream> shared(new CMemoryStream(data.data(), data.size()));
    const TPtr<CDelegateFilter> first(new CDelegateFilter(shared, nullptr));
    const TPtr<CDelegateFilter> second(new CDelegateFilter(shared, nullptr));
    TBytes a(4), b(6);
    EXPECT_EQ(first->Read(a.data(), 4), 4u);
    // With a shared position this read would start at byte 4 and find only six bytes from there;
    // the second cursor starts at 0 instead.
    EXPECT_EQ(second->Read(b.data(), 6), 6u);
    EXPECT_EQ(a, TBytes(data.begin(), data.begin() + 4));
    EXPECT_EQ(b, TBytes(data.begin(), data.begin() + 6));
    EXPECT_EQ(first->Tell(), 4);
    EXPECT_EQ(second->Tell(), 6);
    // The first cursor resumes at its own 4, although the second has meanwhile read the shared
    // stream up to 6.
    EXPECT_EQ(ReadRest(first), TBytes(data.begin() + 4, data.end()));

    // Writes go to the cursor's place too.
    first->Seek(2);
    const unsigned char x = 'X';
    EXPECT_EQ(first->Write(&x, 1), 1u);
    second->Seek(2);
    // The cursors are separate but the bytes are shared, so the second sees what the first wrote.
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
    // The name belongs to the one filter it was given to and is not handed on to its duplicate.
    const TPtr<IByteStream> duplicate(named->Duplicate());
    EXPECT_EQ(duplicate->GetFileName(), nullptr);
    // The name of a stacked cursor falls through to the one below.
    const TPtr<CDelegateFilter> outer(new CDelegateFilter(named, nullptr));
    EXPECT_STREQ(outer->GetFileName(), "http://host/doc.pdf");

    // A cursor over nothing can be built and called; it reports itself invalid and reads no bytes.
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
    // The length stays unknown even over a source of known length, because decoded size in general
    // differs from source size.
    EXPECT_EQ(decoder->GetLength(), -1);
    ASSERT_TRUE(decoder->Seek(500));
    // Decoded data cannot be stepped back through, so the source is reset once and 200 bytes are
    // decoded again. The forward seek before it needed no reset.
    ASSERT_TRUE(decoder->Seek(200));
    EXPECT_EQ(source->m_resets, 1);
    unsigned char byte;
    ASSERT_EQ(decoder->Read(&byte, 1), 1u);
    // Byte 200 of the data, inverted, proves that decoding resumed at the right place.
    EXPECT_EQ(byte, static_cast<unsigned char>(~data[200]));

    // Unlike the plain filter, a decoder has to reach the target by decoding; the data ends at
    // 1000, so the seek fails with everything consumed.
    EXPECT_FALSE(decoder->Seek(5000));
    EXPECT_TRUE(decoder->AtEndOfData());
    EXPECT_FALSE(decoder->Seek(-1));
}

TEST(DecodeFilterTest, SeekBackwardFailsWhenTheSourceCannotStartOver) {
    const TPtr<CTestStream> source(new CTestStream(Pattern(1000)));
    source->m_canReset = false;
    const TPtr<CInvertDecoder> decoder(new CInvertDecoder(source));
    // Going forward works without a reset; only the way back to 200 needs one.
    ASSERT_TRUE(decoder->Seek(500));
    EXPECT_FALSE(decoder->Seek(200));
}

TEST(DecodeFilterTest, SkipToEndConsumesTheSource) {
    const TPtr<CTestStream> source(new CTestStream(Pattern(100)));
    const TPtr<CInvertDecoder> decoder(new CInvertDecoder(source));
    // Works without a known length, unlike in the plain filter, since the decoder simply reads
    // until nothing more comes.
    EXPECT_TRUE(decoder->Skip(kSkipToEnd));
    EXPECT_EQ(source->Tell(), 100);
    // Skipping nothing succeeds even at the end of the data.
    EXPECT_TRUE(decoder->Skip(0));
}

TEST(DecodeFilterTest, DecodeFilterIsReadOnlyAndEncodeFilterWriteOnly) {
    class CNullEncoder : public CEncodeFilter {
    public:
        explicit CNullEncoder(IByteStream* target) : CEncodeFilter(target, nullptr) {}
        // Drops the data and only counts it, which is enough to watch the position and length kept
        // by the base class.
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
    // Both wrong-way calls are refused in the filter itself, so the stream below has seen neither
    // a write nor a read.
    EXPECT_TRUE(stream->m_writeSizes.empty());
    EXPECT_EQ(stream->m_reads, 0);
    EXPECT_FALSE(encoder->IsSeekable());
    EXPECT_EQ(encoder->Write(bytes, 4), 4u);
    // An encoder's length is what has been written to it so far.
    EXPECT_EQ(encoder->GetLength(), 4);
}

// Every encoder of the library, each with input it takes in full.
struct TEncoderCase {
    const char* name;
    // Returns a new object that the caller must put into a TPtr. Encoders that take no context
    // ignore the second argument, and their failures go to the log instead.
    std::function<IByteStream*(IByteStream* target, IErrorContext* context)> make;
    // What a failing target is reported as.
    TPDFErrorCode failure;
};

constexpr TPDFErrorCode kWriteFailed = 0x80300061;
// The JPX encoder reports a failed target under a code of its own, which is why the expected code
// is stored per encoder.
constexpr TPDFErrorCode kJPXWriteFailed = 0x8A057FFD;
// 40,000 bytes: 200 rows of 200 grey samples, 500 rows of 640 pixels at one bit.
constexpr int kImageSide = 200;
// 640 pixels at one bit are 80 bytes a row, and 500 rows make 40,000 bytes. The grey image has the
// same size, so one input fits every encoder exactly; change these constants and the input size
// together.
constexpr int kBitmapWidth = 640;
constexpr int kBitmapHeight = 500;

const TEncoderCase kEncoders[] = {
    {"Flate", [](IByteStream* t, IErrorContext* c) { return new CFlateEncodeFilter(t, c); }, kWriteFailed},
    {"LZW", [](IByteStream* t, IErrorContext*) { return new CLZWEncodeFilter(t, nullptr); }, kWriteFailed},
    {"ASCII85", [](IByteStream* t, IErrorContext*) { return new CASCII85EncodeFilter(t); }, kWriteFailed},
    {"ASCIIHex", [](IByteStream* t, IErrorContext*) { return new CASCIIHexEncodeFilter(t); }, kWriteFailed},
    {"RunLength", [](IByteStream* t, IErrorContext*) { return new CRunLengthEncodeFilter(t); }, kWriteFailed},
    {"Invert", [](IByteStream* t, IErrorContext*) { return new CInvertEncodeFilter(t); }, kWriteFailed},
    {"Chunked", [](IByteStream* t, IErrorContext*) { return new CChunkedEncodeFilter(t, 1000); },
     kWriteFailed},
    {"Text",
     [](IByteStream* t, IErrorContext*) {
         return new CTextOutputStream(t, CTextStream::eUTF8, false, CTextStream::eLF);
     },
     kWriteFailed},
    {"CCITT",
     [](IByteStream* t, IErrorContext* c) {
         // The parameters live only until the lambda returns, so the constructor must take what it
         // needs from them.
         CCCITTParameters parameters;
         parameters.m_k = -1;
         parameters.m_columns = kBitmapWidth;
         return new CCCITTFaxEncodeFilter(t, &parameters, c);
     },
     kWriteFailed},
    {"JBIG2",
     [](IByteStream* t, IErrorContext* c) {
         CJBIG2Parameters parameters;
         parameters.m_width = kBitmapWidth;
         parameters.m_height = kBitmapHeight;
         return new CJBIG2EncodeFilter(t, &parameters, c);
     },
     kWriteFailed},
    {"DCT",
     [](IByteStream* t, IErrorContext* c) {
         CDCTParameters parameters;
         parameters.m_width = parameters.m_height = kImageSide;
         parameters.m_components = 1;
         parameters.m_colorSpace = 1;
         return new CDCTEncodeFilter(t, &parameters, c);
     },
     kWriteFailed},
    {"JPX",
     [](IByteStream* t, IErrorContext* c) {
         CJPXParameters parameters;
         parameters.m_width = parameters.m_height = kImageSide;
         parameters.m_components = 1;
         parameters.m_bitsPerComponent = 8;
         return new CJPXEncodeFilter(t, &parameters, c);
     },
     kJPXWriteFailed},
};

struct TEncoded {
    TBytes output;
    // The codes reported, to the context or (by encoders without one) through
    // the log.
    std::vector<TPDFErrorCode> reports;
    // Counts input bytes the encoder took, not bytes that reached the target.
    unsigned long accepted = 0;
    // Whether the filter still called itself valid after the last write.
    bool validAfterWrites = false;
    // Whether the target had failed by then.
    bool failedDuringWrites = false;
};

// Feeds the input to one encoder over a target that takes at most maxPerWrite bytes a call and
// capacity bytes in all, then gathers the results after the encoder is gone.
TEncoded EncodeThrough(const TEncoderCase& encoder, const TBytes& input, size_t maxPerWrite,
                       size_t capacity) {
    const TPtr<CTestStream> target(new CTestStream);
    target->m_maxPerWrite = maxPerWrite;
    target->m_writeCapacity = capacity;
    Testing::CCollectingHandler handler;
    TEncoded result;
    {
        // The capture surrounds the filter's block, so it also catches what is reported while the
        // filter is released and writes out its rest.
        const Testing::CLogCapture log(Logging::Level::Info);
        {
            const TPtr<IByteStream> filter(encoder.make(target, &handler));
            // Image encoders take whole rows of what they are offered.
            while (result.accepted < input.size()) {
                const auto piece =
                    static_cast<unsigned long>(std::min<size_t>(4096, input.size() - result.accepted));
                // Goes on from what was really taken: of 4096 bytes offered, an encoder with rows
                // of 200 takes 20 rows, or 4000 bytes, and is offered the other 96 again.
                const unsigned long taken = filter->Write(input.data() + result.accepted, piece);
                // Zero means the encoder takes no more; without this exit a failed target would
                // keep the loop running forever.
                if (taken == 0) break;
                result.accepted += taken;
            }
            // Both flags must be read before the filter is released, since writing out the rest
            // can still change the target's state.
            result.validAfterWrites = filter->IsValid();
            result.failedDuringWrites = target->m_written == capacity;
        }
        // Encoders without a context show the code only as text in the log, so it is turned back
        // into a number here.
        for (const std::string& record : log.Records())
            if (record.find("80300061") != std::string::npos) result.reports.push_back(kWriteFailed);
    }
    // Adding the context's codes to those from the log means an encoder that reported one failure
    // in both ways would be caught as reporting twice.
    for (const TPDFErrorCode code : Testing::ReportedCodes(handler)) result.reports.push_back(code);
    result.output = target->m_data;
    return result;
}

TEST(EncodeFilterTest, EveryEncoderWritesWholeThroughShortWritesAndReportsAFailedTargetOnce) {
    // Random bytes hardly compress, so even the compressing encoders produce enough output to
    // overrun the small target.
    const TBytes input = Testing::RandomBytes(40000, 17);
    constexpr size_t kUnlimited = ~size_t{0};
    constexpr size_t kShortWrite = 300;
    constexpr size_t kCapacity = 1000;
    for (const TEncoderCase& encoder : kEncoders) {
        SCOPED_TRACE(encoder.name);
        const TEncoded whole = EncodeThrough(encoder, input, kUnlimited, kUnlimited);
        // The later comparison takes the first 1000 bytes of this output, and the limited target
        // only runs full if there is clearly more than that.
        ASSERT_GT(whole.output.size(), 2 * kCapacity);
        EXPECT_TRUE(whole.reports.empty());
        EXPECT_EQ(whole.accepted, input.size());

        const TEncoded piecemeal = EncodeThrough(encoder, input, kShortWrite, kUnlimited);
        // However the target splits the writes, the bytes must be the same; an encoder that
        // ignored the returned count would lose data here.
        EXPECT_EQ(piecemeal.output, whole.output);
        EXPECT_TRUE(piecemeal.reports.empty());

        // The target takes three writes of 300 bytes and then has room for only 100 more.
        const TEncoded failed = EncodeThrough(encoder, input, kShortWrite, kCapacity);
        // What reached the target is the start of the data, nothing repeated.
        EXPECT_EQ(failed.output, TBytes(whole.output.begin(), whole.output.begin() + kCapacity));
        // Exactly one report is expected, although further writes and the release follow the
        // failure.
        EXPECT_EQ(failed.reports, std::vector<TPDFErrorCode>{encoder.failure});
        // An encoder that holds its output back until release has by then accepted all input and
        // is still valid, so these checks apply only if the target ran full earlier.
        if (failed.failedDuringWrites) {
            EXPECT_FALSE(failed.validAfterWrites);
            EXPECT_LT(failed.accepted, input.size());
        }
    }
}

}  // namespace
}  // namespace ZAZ
