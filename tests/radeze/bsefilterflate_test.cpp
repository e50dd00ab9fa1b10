/*
 * Checks the Flate encode and decode filters against each other and against zlib called directly.
 * Deflate and Inflate run whole buffers through the filters, while the Zlib helpers produce or
 * read the same formats without them. Part of the tests concern state that filters hand on to
 * later ones, so the order in which filters are created, used and destroyed there is part of the
 * test. The others cover truncated, damaged and missing data and what is reported for each.
 */
#include "radeze/bsefilterflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "codec_test_support.h"

namespace ZAZ {
namespace {

using Testing::CCollectingHandler;
using Testing::CTestStream;
using Testing::DecodeWith;
using Testing::EncodeWith;
using Testing::ReportedCodes;
using Testing::TBytes;

// The code that the filter reports for undecodable data; its message text is checked in the clone
// test below.
constexpr TPDFErrorCode kDataError = 0x8A117FFD;

// Raw output lacks the two-byte zlib header and the four-byte checksum. The encoder gets no error
// context, so a failure shows only in the bytes returned.
TBytes Deflate(const TBytes& input, bool raw = false, bool fast = false, size_t piece = 4096) {
    return EncodeWith([&](IByteStream* target) { return new CFlateEncodeFilter(target, nullptr, raw, fast); },
                      input, piece);
}

TBytes Inflate(const TBytes& encoded, IErrorContext* context = nullptr, bool raw = false,
               size_t piece = 1000) {
    return DecodeWith([&](IByteStream* source) { return new CFlateDecodeFilter(source, context, raw); },
                      encoded, piece);
}

// zlib called directly, as the independent peer.
TBytes ZlibCompress(const TBytes& input) {
    // The worst-case size, so compress2 can't run out of room. The variable goes in as the
    // capacity and comes back as the length written.
    uLongf size = compressBound(static_cast<uLong>(input.size()));
    TBytes out(size);
    EXPECT_EQ(
        compress2(out.data(), &size, input.data(), static_cast<uLong>(input.size()), Z_DEFAULT_COMPRESSION),
        Z_OK);
    out.resize(size);
    return out;
}

TBytes ZlibUncompress(const TBytes& encoded, size_t expectedSize) {
    // One spare byte lets output that is too long by one show up as a wrong size. It also gives an
    // empty result a real buffer to point to.
    TBytes out(expectedSize + 1);
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, encoded.data(), static_cast<uLong>(encoded.size())), Z_OK);
    out.resize(size);
    return out;
}

// Two zlib-format segments separated by a full-flush point.
TBytes DeflateWithFlushPoint(const TBytes& first, const TBytes& second) {
    // Zeroed allocator fields make zlib use its own allocation functions.
    z_stream zlib{};
    EXPECT_EQ(deflateInit(&zlib, Z_DEFAULT_COMPRESSION), Z_OK);
    // compressBound covers a stream written in one go; the extra 64 bytes leave room for what the
    // flush adds.
    TBytes out(compressBound(static_cast<uLong>(first.size() + second.size())) + 64);
    zlib.next_out = out.data();
    zlib.avail_out = static_cast<uInt>(out.size());
    zlib.next_in = const_cast<Bytef*>(first.data());
    zlib.avail_in = static_cast<uInt>(first.size());
    // A full flush ends the block on a byte boundary with an empty stored block and forgets the
    // history. The second segment therefore refers to nothing in the first and can be decoded even
    // when the first is unreadable.
    EXPECT_EQ(deflate(&zlib, Z_FULL_FLUSH), Z_OK);
    zlib.next_in = const_cast<Bytef*>(second.data());
    zlib.avail_in = static_cast<uInt>(second.size());
    EXPECT_EQ(deflate(&zlib, Z_FINISH), Z_STREAM_END);
    // The total has to be read before the state is released.
    out.resize(zlib.total_out);
    deflateEnd(&zlib);
    return out;
}

TEST(FlateFilterTest, RoundTripsEveryInputInEveryMode) {
    for (const auto& input : Testing::RoundTripInputs()) {
        for (const bool raw : {false, true}) {
            for (const bool fast : {false, true}) {
                SCOPED_TRACE(input.name + (raw ? " raw" : " zlib") + (fast ? " fast" : " default"));
                // The odd write size of 3001 makes the encoder take its input in uneven pieces;
                // the reads below use one very small and one large size on the same data.
                const TBytes encoded = Deflate(input.bytes, raw, fast, 3001);
                CCollectingHandler handler;
                EXPECT_EQ(Inflate(encoded, &handler, raw, 7), input.bytes);
                EXPECT_EQ(Inflate(encoded, &handler, raw, 8192), input.bytes);
                EXPECT_TRUE(handler.errors.empty());
                // uncompress expects a zlib header, so raw data can't be checked this way.
                if (!raw) {
                    EXPECT_EQ(ZlibUncompress(encoded, input.bytes.size()), input.bytes);
                }
            }
        }
        // The opposite direction: data that zlib wrote and the filter reads.
        EXPECT_EQ(Inflate(ZlibCompress(input.bytes)), input.bytes) << input.name;
    }
}

TEST(FlateFilterTest, EncoderWithoutWritesLeavesAnEmptyStream) {
    // A header of 78 9C, the empty final block 03 00, and the Adler-32 checksum of no data, 00 00
    // 00 01. Raw output keeps just the block, and fast mode changes the second header byte to 01.
    EXPECT_EQ(Deflate({}), (TBytes{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(Deflate({}, true), (TBytes{0x03, 0x00}));
    EXPECT_EQ(Deflate({}, false, true), (TBytes{0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
}

TEST(FlateFilterTest, EncoderCountsAcceptedBytesAndWritesWholeBuffers) {
    const CObjectPtr<CTestStream> target(new CTestStream);
    // The encoder sizes its output buffer by what the target prefers, which the write sizes below
    // confirm.
    target->m_preferred = 512;
    const TBytes input = Testing::RandomBytes(5000, 3);
    {
        // The scope ends the encoder's life before the target is examined: the end of the stream
        // is written only when the encoder goes away.
        const CObjectPtr<CFlateEncodeFilter> encoder(new CFlateEncodeFilter(target, nullptr));
        EXPECT_TRUE(encoder->IsValid());
        // An empty write accepts nothing and must not end the stream, as the full write that
        // follows shows.
        EXPECT_EQ(encoder->Write(input.data(), 0), 0u);
        EXPECT_EQ(encoder->Write(input.data(), 5000), 5000u);
        // Position and length count the input accepted, not the compressed bytes sent on.
        EXPECT_EQ(encoder->Tell(), 5000);
        EXPECT_EQ(encoder->GetLength(), 5000);
    }
    ASSERT_FALSE(target->m_writeSizes.empty());
    // The last write is left out because it carries whatever remained in the buffer. Writing the
    // condition as i + 1 keeps it from wrapping for an empty list.
    for (size_t i = 0; i + 1 < target->m_writeSizes.size(); ++i) EXPECT_EQ(target->m_writeSizes[i], 512u);
    EXPECT_EQ(Inflate(target->m_data), input);
}

// zlib's own deflate with the encoder's parameters, from a fresh state.
TBytes ZlibDeflate(const TBytes& input, bool raw, bool fast) {
    z_stream zlib{};
    // These must match the encoder's own settings, since the outputs are compared byte for byte.
    // Negative window bits ask for raw data without header and checksum.
    EXPECT_EQ(deflateInit2(&zlib, fast ? 1 : Z_DEFAULT_COMPRESSION, Z_DEFLATED, raw ? -15 : 15, 9,
                           Z_DEFAULT_STRATEGY),
              Z_OK);
    // Asked after the initialisation because the bound depends on the parameters chosen; with that
    // much room a single call can finish the stream.
    TBytes out(deflateBound(&zlib, static_cast<uLong>(input.size())));
    zlib.next_in = const_cast<Bytef*>(input.data());
    zlib.avail_in = static_cast<uInt>(input.size());
    zlib.next_out = out.data();
    zlib.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zlib, Z_FINISH), Z_STREAM_END);
    out.resize(zlib.total_out);
    deflateEnd(&zlib);
    return out;
}

// Encoders one after the other take over the state the last one left, two at
// once have one each, and one cut off by its target hands nothing on: every
// encoder writes what a fresh state writes.
TEST(FlateFilterTest, EncodersAfterOthersWriteWhatAFreshStateWrites) {
    const TBytes first = Testing::Pattern(20000), second = Testing::RandomBytes(3000, 7);
    for (const bool raw : {false, true}) {
        for (const bool fast : {false, true}) {
            SCOPED_TRACE(std::string(raw ? "raw" : "zlib") + (fast ? " fast" : " default"));
            EXPECT_EQ(Deflate(first, raw, fast), ZlibDeflate(first, raw, fast));
            EXPECT_EQ(Deflate(second, raw, fast), ZlibDeflate(second, raw, fast));
            {
                const CObjectPtr<CTestStream> full(new CTestStream);
                // The target takes only a little of the output, so this encoder fails midway
                // through its 20000 bytes. The result of its write is ignored for that reason.
                full->m_writeCapacity = 10;
                const CObjectPtr<CFlateEncodeFilter> cut(new CFlateEncodeFilter(full, nullptr, raw, fast));
                cut->Write(first.data(), static_cast<unsigned long>(first.size()));
                const CObjectPtr<CTestStream> target(new CTestStream);
                {
                    const CObjectPtr<CFlateEncodeFilter> open(
                        new CFlateEncodeFilter(target, nullptr, raw, fast));
                    // Runs from start to end while the other encoder is open but has written
                    // nothing yet. If both shared one state, the data written next would come out
                    // wrong.
                    EXPECT_EQ(Deflate(second, raw, fast), ZlibDeflate(second, raw, fast));
                    open->Write(first.data(), static_cast<unsigned long>(first.size()));
                }
                // Compared after the inner scope, since the open encoder completes its stream only
                // when destroyed.
                EXPECT_EQ(target->m_data, ZlibDeflate(first, raw, fast));
            }
            // The cut-off encoder is destroyed last, at the end of the block above, so this one
            // would be the first to pick up a state left in the middle of a stream.
            EXPECT_EQ(Deflate(second, raw, fast), ZlibDeflate(second, raw, fast));
        }
    }
}

// Decoders one after the other take over the state the last one left, in
// whatever state that one was given up: half read, or switched to raw data
// by a damaged header. Every decoder reads what a fresh state reads, in the
// format it was asked for.
TEST(FlateFilterTest, DecodersAfterOthersReadWhatAFreshStateReads) {
    const TBytes first = Testing::Pattern(20000), second = Testing::RandomBytes(3000, 7);
    // The flush point matters: after the bad header, decoding can resume only there, and it
    // resumes in raw mode.
    TBytes damaged = DeflateWithFlushPoint(Testing::BytesOf("first segment"), second);
    damaged[0] = 0x13;  // no such compression method
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "zlib");
        const TBytes encoded = Deflate(first, raw);
        {
            const CObjectPtr<CTestStream> source(new CTestStream(encoded));
            const CObjectPtr<CFlateDecodeFilter> halfRead(new CFlateDecodeFilter(source, nullptr, raw));
            unsigned char some[100];
            // Only 100 of 20000 bytes are read before the decoder is destroyed, so it gives up its
            // state in the middle of the data.
            EXPECT_EQ(halfRead->Read(some, sizeof some), sizeof some);
        }
        EXPECT_EQ(Inflate(encoded, nullptr, raw), first);
        EXPECT_EQ(Inflate(damaged), second);
        // Asks for the opposite format right after the damaged run. With both rounds of the loop,
        // a decoder for zlib data and one for raw data each have to start correctly after a state
        // that was switched to raw.
        EXPECT_EQ(Inflate(Deflate(second, !raw), nullptr, !raw), second);
        {
            const CObjectPtr<CTestStream> source(new CTestStream(encoded));
            const CObjectPtr<CFlateDecodeFilter> open(new CFlateDecodeFilter(source, nullptr, raw));
            // A second decoder runs to its end while the first is open and unread; the first must
            // still deliver all its data afterwards.
            EXPECT_EQ(Inflate(Deflate(second, raw), nullptr, raw), second);
            EXPECT_EQ(Testing::ReadRest(open, 1000), first);
        }
        EXPECT_EQ(Inflate(encoded, nullptr, raw), first);
    }
}

TEST(FlateFilterTest, EndOfDataResetAndPosition) {
    const TBytes input = Testing::Pattern(20000);
    const CObjectPtr<CTestStream> source(new CTestStream(Deflate(input)));
    const CObjectPtr<CFlateDecodeFilter> decoder(new CFlateDecodeFilter(source, nullptr, false));
    EXPECT_TRUE(decoder->IsValid());
    EXPECT_EQ(decoder->GetPreferredBufferSize(), 8192u);
    // The decoded length isn't known in advance, so the answer is -1 rather than a guess.
    EXPECT_EQ(decoder->GetLength(), -1);
    unsigned char first[100];
    ASSERT_EQ(decoder->Read(first, sizeof first), 100u);
    EXPECT_EQ(decoder->Tell(), 100);
    EXPECT_EQ(Testing::ReadRest(decoder), TBytes(input.begin() + 100, input.end()));
    EXPECT_EQ(decoder->Tell(), 20000);
    // Reading on at the end keeps giving 0 and is no error.
    EXPECT_EQ(decoder->Read(first, sizeof first), 0u);

    EXPECT_TRUE(decoder->Reset());
    EXPECT_EQ(decoder->Tell(), 0);
    EXPECT_EQ(Testing::ReadRest(decoder), input);
    // Seeks backwards from position 20000, which a compressed stream allows only by decoding again
    // from the start.
    EXPECT_TRUE(decoder->Seek(5));
    ASSERT_EQ(decoder->Read(first, 3), 3u);
    EXPECT_EQ(TBytes(first, first + 3), TBytes(input.begin() + 5, input.begin() + 8));
}

TEST(FlateFilterTest, EmptySourceEndsAtOnceWithoutReport) {
    CCollectingHandler handler;
    const CObjectPtr<CTestStream> source(new CTestStream);
    const CObjectPtr<CFlateDecodeFilter> decoder(new CFlateDecodeFilter(source, &handler, false));
    unsigned char byte;
    // Read2 returns 0 for the end of the data, as opposed to -1 for a source that fails.
    EXPECT_EQ(decoder->Read2(&byte, 1), 0);
    EXPECT_TRUE(decoder->Synchronize());
    EXPECT_TRUE(handler.errors.empty());
}

TEST(FlateFilterTest, BytesAfterTheEndMarkerAreIgnored) {
    const TBytes input = Testing::BytesOf("stream data before the marker");
    TBytes encoded = Deflate(input);
    const TBytes garbage = Testing::RandomBytes(300, 9);
    encoded.insert(encoded.end(), garbage.begin(), garbage.end());
    CCollectingHandler handler;
    EXPECT_EQ(Inflate(encoded, &handler), input);
    EXPECT_TRUE(handler.errors.empty());
}

TEST(FlateFilterTest, TruncatedDataDeliversWhatItHeldWithoutReport) {
    const TBytes input = Testing::Pattern(3000);
    for (const bool raw : {false, true}) {
        const TBytes encoded = Deflate(input, raw);
        // Tries every shorter length, from no bytes up to one byte less than the whole, so the cut
        // falls in the header, the blocks and the checksum in turn.
        for (size_t cut = 0; cut < encoded.size(); ++cut) {
            SCOPED_TRACE(cut);
            CCollectingHandler handler;
            const CObjectPtr<CTestStream> source(
                new CTestStream(TBytes(encoded.begin(), encoded.begin() + cut)));
            const CObjectPtr<CFlateDecodeFilter> decoder(new CFlateDecodeFilter(source, &handler, raw));
            const TBytes decoded = Testing::ReadRest(decoder, 5);
            // Must stop the test on failure, because the comparison below reads as many bytes of
            // the input as were decoded.
            ASSERT_LE(decoded.size(), input.size());
            EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), input.begin()));
            EXPECT_TRUE(decoder->Synchronize());
            EXPECT_TRUE(handler.errors.empty());
        }
    }
    // Only the checksum missing: every byte is there.
    const TBytes encoded = Deflate(input);
    // The last four bytes are the Adler-32 checksum. A missing checksum costs nothing, whereas a
    // wrong one is reported further below.
    EXPECT_EQ(Inflate(TBytes(encoded.begin(), encoded.end() - 4), nullptr, false, 13), input);
}

TEST(FlateFilterTest, DamagedBlockResumesAtTheNextFlushPoint) {
    const TBytes first = Testing::BytesOf(std::string(500, 'a') + "first segment");
    const TBytes second = Testing::BytesOf("second segment, readable after the damage");
    TBytes encoded = DeflateWithFlushPoint(first, second);
    // Index 2 is the first byte after the zlib header. Its lowest bit marks the final block and
    // the next two hold the type, so setting both gives type 3: 0x03 would become 0x07.
    encoded[2] |= 0x06;  // block type 3 does not exist
    CCollectingHandler handler;
    // Everything before the flush point is lost, the intact text of the first segment included,
    // and still nothing is reported because decoding could resume.
    EXPECT_EQ(Inflate(encoded, &handler), second);
    EXPECT_TRUE(handler.errors.empty());
}

// Without a readable header zlib goes on as if the data were raw; a reset
// must bring back the format asked for, or the same data decode otherwise.
TEST(FlateFilterTest, ResetAfterADamagedHeaderDecodesTheSameAgain) {
    const TBytes second = Testing::BytesOf("second segment, readable after the damage");
    TBytes encoded = DeflateWithFlushPoint(Testing::BytesOf("first segment"), second);
    encoded[0] = 0x13;  // no such compression method
    const CObjectPtr<CTestStream> source(new CTestStream(encoded));
    const CObjectPtr<CFlateDecodeFilter> decoder(new CFlateDecodeFilter(source, nullptr, false));
    // One byte at a time, so the switch to raw data has to last across many reads.
    EXPECT_EQ(Testing::ReadRest(decoder, 1), second);
    EXPECT_TRUE(decoder->Reset());
    EXPECT_EQ(Testing::ReadRest(decoder, 1), second);
}

TEST(FlateFilterTest, DamageWithoutFlushPointReportsDataError) {
    TBytes encoded = Deflate(Testing::Pattern(1000));
    // The same damage as above, but a stream written in one go holds no flush point to resume at.
    // Nothing is delivered and the error is reported once.
    encoded[2] |= 0x06;
    CCollectingHandler handler;
    EXPECT_TRUE(Inflate(encoded, &handler).empty());
    EXPECT_EQ(ReportedCodes(handler), std::vector<TPDFErrorCode>{kDataError});
    EXPECT_EQ(handler.errors[0]->GetLevel(), kLevelError);

    CCollectingHandler rawHandler;
    // Without a zlib header the first bytes don't pass as one, and short raw data offer no flush
    // point either.
    Inflate(Deflate(Testing::BytesOf("raw data read as zlib"), true), &rawHandler);
    EXPECT_EQ(ReportedCodes(rawHandler), std::vector<TPDFErrorCode>{kDataError});
}

TEST(FlateFilterTest, WrongChecksumAloneDeliversEveryByteWithAWarning) {
    const TBytes input = Testing::Pattern(5000);
    TBytes encoded = ZlibCompress(input);
    // Flips one bit of the stored checksum and leaves the compressed data intact.
    encoded.back() ^= 0x01;
    CCollectingHandler handler;
    EXPECT_EQ(Inflate(encoded, &handler), input);
    // A code of its own at warning level, not the data error, since all the bytes could be
    // delivered.
    EXPECT_EQ(ReportedCodes(handler), std::vector<TPDFErrorCode>{0x0A11FFFDu});
    EXPECT_EQ(handler.errors[0]->GetLevel(), kLevelWarning);
}

TEST(FlateFilterTest, ErrorCloneKeepsClassAndCode) {
    const CFlateError error(kDataError);
    // The pointer type compiles only if Clone returns the derived class, and it takes over
    // ownership of the copy.
    const std::unique_ptr<CFlateError> copy(error.Clone());
    EXPECT_EQ(copy->GetErrorCode(), kDataError);
    unsigned short text[64];
    ASSERT_GT(copy->FormatMessage(text, 64), 0u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"Error in Flate stream: data error.");
}

TEST(FlateFilterTest, FailingSourceReadsMinusOne) {
    const CObjectPtr<CTestStream> source(new CTestStream(Deflate(Testing::Pattern(100))));
    // Set before the decoder exists, so that no read of the source can succeed.
    source->m_failReads = true;
    const CObjectPtr<CFlateDecodeFilter> decoder(new CFlateDecodeFilter(source, nullptr, false));
    unsigned char buffer[10];
    EXPECT_EQ(decoder->Read2(buffer, 10), -1);
    // Read returns an unsigned count and so gives 0 for a failure as well as for the end. Read2
    // and Synchronize tell the two apart: Synchronize is true after data that merely ended and
    // false here.
    EXPECT_EQ(decoder->Read(buffer, 10), 0u);
    EXPECT_EQ(decoder->Tell(), 0);
    EXPECT_FALSE(decoder->Synchronize());
}

TEST(FlateFilterTest, MissingStreamsMoveNothing) {
    const CObjectPtr<CTestStream> invalid(new CTestStream(Deflate({1, 2, 3})));
    // The stream holds well-formed data, so only the flag can be what stops the filters.
    invalid->m_valid = false;
    // The casts give both list elements the same type, which the loop needs to deduce its list.
    for (IByteStream* source : {static_cast<IByteStream*>(nullptr), static_cast<IByteStream*>(invalid)}) {
        const CObjectPtr<CFlateDecodeFilter> decoder(new CFlateDecodeFilter(source, nullptr, false));
        unsigned char buffer[4];
        EXPECT_FALSE(decoder->IsValid());
        EXPECT_EQ(decoder->Read(buffer, 4), 0u);
        const CObjectPtr<CFlateEncodeFilter> encoder(new CFlateEncodeFilter(source, nullptr));
        EXPECT_FALSE(encoder->IsValid());
        EXPECT_EQ(encoder->Write(buffer, 4), 0u);
    }
}

TEST(FlateFilterTest, ArbitraryInputNeverCrashesOrHangs) {
    int round = 0;
    for (const auto& input : Testing::DamagedInputs(Deflate(Testing::Pattern(30000)), 300, 42)) {
        CCollectingHandler handler;
        // Odd rounds decode as raw and even ones as zlib, so half of the inputs are also read in
        // the wrong format. The bound of 4 << 20 = 4194304 bytes catches a decoder that keeps
        // producing output.
        EXPECT_LE(Inflate(input.bytes, &handler, ++round % 2 == 1, input.piece).size(), 4u << 20);
    }
}

}  // namespace
}  // namespace ZAZ
