/*
 * Runs bodies through the decoder and the encoder for chunked transfer coding and compares bytes,
 * results, error codes and log records. Decode drains a decoder that reads from an input stream
 * around a test connection; Encode collects what an encoder writes to a memory stream. The last
 * error and the log outlive the filters, so tests start a log capture before a run and read the
 * error after it. Releasing a filter has effects of its own, which makes object lifetimes part of
 * what is checked.
 */
#include "radeze/bsefilterchunked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bsefile_test_support.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsethread.h"
#include "teststreams.h"

namespace ZAZ {
namespace {

using namespace Testing;

TPDFErrorCode LastCode() {
    return filetest::LastError().GetErrorCode();
}

struct CDecoded {
    std::string body;
    long last = 0;  // the result that ended reading: 0 end, -1 failure
};

// Decodes wire through a connection that hands out at most `perRead` bytes
// per read, asking the decoder for `piece` bytes at a time.
CDecoded Decode(const std::string& wire, size_t perRead = 4096, unsigned long piece = 1000) {
    // Nothing here deletes the connection: the input stream takes it over, and the raw pointer may
    // be used only while that stream lives.
    auto* connection = new CTestStream(TBytes(wire.begin(), wire.end()));
    connection->m_maxPerRead = perRead;
    CObjectPtr<CTCPInputStream> input(new CTCPInputStream(connection));
    CObjectPtr<CChunkedDecodeFilter> decoder(new CChunkedDecodeFilter(input, nullptr));
    CDecoded result;
    std::string buffer(piece, '\0');
    // The bound stops a decoder that would deliver data for ever. It must stay above 20000, the
    // reads that the round trip below needs when each chunk holds one byte.
    for (int reads = 0; reads < 100000; ++reads) {
        result.last = decoder->Read2(reinterpret_cast<unsigned char*>(buffer.data()), piece);
        if (result.last <= 0) break;
        result.body.append(buffer.data(), result.last);
    }
    return result;
}

TEST(ChunkedDecodeFilterTest, DecodesBodies) {
    const std::string big(5000, 'x');
    struct Case {
        const char* name;
        std::string wire, body;
    };
    // Sizes are hexadecimal: 0x1a is 26 letters, 1388 is 5000 bytes. The size alone decides where
    // the data end, so in the last case the first two CR LF pairs are data and the third closes
    // the chunk.
    const Case cases[] = {
        {"one chunk", "5\r\nhello\r\n0\r\n\r\n", "hello"},
        {"many chunks", "3\r\nabc\r\n1\r\nd\r\nA\r\n0123456789\r\n0\r\n\r\n", "abcd0123456789"},
        {"hex prefix and case", "0x1a\r\nabcdefghijklmnopqrstuvwxyz\r\n0X2\r\nAB\r\n0\r\n\r\n",
         "abcdefghijklmnopqrstuvwxyzAB"},
        {"leading blanks and zeros", "  0005\r\nhello\r\n0\r\n\r\n", "hello"},
        {"extensions ignored", "5;name=value\r\nhello\r\n0;last\r\n\r\n", "hello"},
        {"trailers dropped", "2\r\nhi\r\n0\r\nExpires: never\r\nX-A: b\r\n\r\n", "hi"},
        {"empty body", "0\r\n\r\n", ""},
        {"chunk larger than the input buffer", "1388\r\n" + big + "\r\n0\r\n\r\n", big},
        {"CR LF inside data", "4\r\n\r\n\r\n\r\n0\r\n\r\n", "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        // One byte per read cuts size lines and CR LF pairs apart, which must not change the
        // result.
        for (size_t perRead : {size_t{1}, size_t{7}, size_t{4096}}) {
            const CDecoded decoded = Decode(c.wire, perRead);
            EXPECT_EQ(decoded.body, c.body) << c.name << " perRead " << perRead;
            EXPECT_EQ(decoded.last, 0) << c.name;
            EXPECT_EQ(LastCode(), 0u) << c.name;
        }
    }
}

TEST(ChunkedDecodeFilterTest, OneReadNeverSpansTwoChunksAndTheEndRepeats) {
    auto* connection = new CTestStream(TBytes{});
    const std::string wire = "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n";
    connection->m_data.assign(wire.begin(), wire.end());
    CObjectPtr<CTCPInputStream> input(new CTCPInputStream(connection));
    CObjectPtr<CChunkedDecodeFilter> decoder(new CChunkedDecodeFilter(input, nullptr));
    unsigned char buffer[100];
    EXPECT_EQ(decoder->Read2(buffer, sizeof(buffer)), 3);
    EXPECT_EQ(decoder->Read2(buffer, sizeof(buffer)), 2);
    EXPECT_EQ(decoder->Read2(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(decoder->Read2(buffer, sizeof(buffer)), 0);
    // Counts decoded bytes, 3 + 2, and not the 20 bytes on the wire.
    EXPECT_EQ(decoder->Tell(), 5);
}

TEST(ChunkedDecodeFilterTest, RefusesBrokenBodies) {
    constexpr TPDFErrorCode kInvalid = 0x80300044, kCut = 0x80300040;
    struct Case {
        const char* name;
        std::string wire;
        std::string bodyBefore;
        TPDFErrorCode code;
    };
    // The limit is on digits, not on what fits: 0x1000000000000000 would fit in 64 bits but has
    // sixteen. Malformed text gives kInvalid, input that stops early kCut. Either way the bytes
    // decoded before are delivered first, as "he" is from a chunk of five.
    const Case cases[] = {
        {"not a number", "zz\r\nhello\r\n0\r\n\r\n", "", kInvalid},
        {"empty size line", "\r\nhello\r\n0\r\n\r\n", "", kInvalid},
        {"sign", "-5\r\nhello\r\n0\r\n\r\n", "", kInvalid},
        {"16 digits", "1000000000000000\r\nx\r\n", "", kInvalid},
        {"size overflowing 64 bits", "ffffffffffffffffff\r\nx\r\n", "", kInvalid},
        {"line longer than the line buffer", "5;" + std::string(200, 'e') + "\r\nhello\r\n0\r\n\r\n", "",
         kInvalid},
        {"malformed after a good chunk", "2\r\nok\r\nq\r\n", "ok", kInvalid},
        // 15 digits are a size: the data end long before it.
        {"15 digits", "000fffffffffffffff\r\nabc", "abc", kCut},
        {"end inside a chunk", "5\r\nhe", "he", kCut},
        {"end inside a size line", "5\r\nhello\r\n3", "hello", kCut},
        {"end inside the trailer", "0\r\nX-A: b\r\n", "", kCut},
        {"nothing at all", "", "", kCut},
    };
    for (const Case& c : cases) {
        CLogCapture log;
        const CDecoded decoded = Decode(c.wire);
        EXPECT_EQ(decoded.body, c.bodyBefore) << c.name;
        EXPECT_EQ(decoded.last, -1) << c.name;
        // Decode has already released its decoder, so the release must leave the last error alone.
        EXPECT_EQ(LastCode(), c.code) << c.name;
        // Releasing the decoder afterwards adds "Data left on stream close.".
        EXPECT_EQ(std::count(log.Records().begin(), log.Records().end(), "Invalid chunk."),
                  c.code == kInvalid)
            << c.name;
    }
}

TEST(ChunkedDecodeFilterTest, ConnectionFailureIsPassedOn) {
    auto* connection = new CTestStream(TBytes{'5', '\r', '\n'});
    CObjectPtr<CTCPInputStream> input(new CTCPInputStream(connection));
    CObjectPtr<CChunkedDecodeFilter> decoder(new CChunkedDecodeFilter(input, nullptr));
    unsigned char buffer[8];
    // Plays the error that a failed socket read leaves behind. The decoder must return -1 without
    // putting its own code, such as the one for cut data, over it.
    IError::s_lastError.Replace(new CErrnoError(ECONNRESET));
    connection->m_failReads = true;
    EXPECT_EQ(decoder->Read2(buffer, sizeof(buffer)), -1);
    EXPECT_EQ(LastCode(), static_cast<TPDFErrorCode>(ECONNRESET));
    // Read returns 0 for a failure as well as for the end; Read2 tells them apart.
    EXPECT_EQ(decoder->Read(buffer, sizeof(buffer)), 0u);
}

TEST(ChunkedDecodeFilterTest, SynchronizeSkipsTheBodyAndReleaseNeverWaits) {
    {
        CLogCapture log;
        auto* connection = new CTestStream(TBytes{});
        const std::string wire = "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\nNEXT";
        connection->m_data.assign(wire.begin(), wire.end());
        CObjectPtr<CTCPInputStream> input(new CTCPInputStream(connection));
        {
            CObjectPtr<CChunkedDecodeFilter> decoder(new CChunkedDecodeFilter(input, nullptr));
            // Reads through the last chunk and the blank line after it and stops there, because
            // the bytes that follow belong to whatever comes next on the connection.
            EXPECT_TRUE(decoder->Synchronize());
        }
        char rest[8];
        EXPECT_FALSE(input->ReadLine(rest, sizeof(rest)));
        EXPECT_STREQ(rest, "NEXT");
        EXPECT_TRUE(log.Records().empty());
    }
    {
        // A body left unread: the release reports it without reading more,
        // so a connection that stays open cannot hold it up.
        CLogCapture log;
        auto* connection = new CTestStream(TBytes{});
        const std::string wire = "3\r\nabc\r\n0\r\n\r\n";
        connection->m_data.assign(wire.begin(), wire.end());
        CObjectPtr<CTCPInputStream> input(new CTCPInputStream(connection));
        // Deleted directly, so only construction and release run; the zero reads below cover both.
        delete new CChunkedDecodeFilter(input, nullptr);
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0], "Data left on stream close.");
        EXPECT_EQ(connection->m_reads, 0);
    }
}

std::string Encode(const std::string& body, unsigned long chunkSize, size_t piece) {
    CObjectPtr<CBufferStream> target(new CBufferStream());
    {
        // The inner block matters: the release writes the rest as a shorter chunk and then the
        // closing "0" chunk, so the target is complete only after it.
        CObjectPtr<CChunkedEncodeFilter> encoder(new CChunkedEncodeFilter(target, chunkSize));
        for (size_t done = 0; done < body.size(); done += piece) {
            const size_t n = std::min(piece, body.size() - done);
            EXPECT_EQ(encoder->Write(reinterpret_cast<const unsigned char*>(body.data() + done), n), n);
        }
        // Body bytes count once written, including those still held back for an unfinished chunk.
        EXPECT_EQ(encoder->GetLength(), static_cast<long long>(body.size()));
    }
    const auto& bytes = target->GetBuffer();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(ChunkedEncodeFilterTest, WritesChunksAndTheLastChunk) {
    const std::string full(8192, 'z');
    struct Case {
        const char* name;
        std::string body;
        unsigned long chunkSize;
        std::string wire;
    };
    // Chunk borders follow chunkSize, not the size of the writes: "abcdefg" with 3 gives 3, 3 and
    // 1 for any piece. A body that fills its chunk exactly adds no empty chunk before the last
    // one.
    const Case cases[] = {
        {"nothing written", "", 8192, "0\r\n\r\n"},
        {"one partial chunk", "hello world", 8192, "b\r\nhello world\r\n0\r\n\r\n"},
        {"exactly one chunk", full, 8192, "2000\r\n" + full + "\r\n0\r\n\r\n"},
        {"full chunks and a rest", "abcdefg", 3, "3\r\nabc\r\n3\r\ndef\r\n1\r\ng\r\n0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        for (size_t piece : {size_t{1}, size_t{5}, size_t{10000}})
            EXPECT_EQ(Encode(c.body, c.chunkSize, piece), c.wire) << c.name << " piece " << piece;
    }
}

TEST(ChunkedEncodeFilterTest, EncodedBodiesDecodeBack) {
    const TBytes pattern = Pattern(20000);
    const std::string body(pattern.begin(), pattern.end());
    // The 20000 bytes become 20000 chunks of one, 200 of 100, two of 8192 and one of 3616, or a
    // single chunk, since 30000 is not reached.
    for (unsigned long chunkSize : {1ul, 100ul, 8192ul, 30000ul}) {
        const std::string wire = Encode(body, chunkSize, 777);
        EXPECT_EQ(Decode(wire, 1000, 333).body, body) << chunkSize;
    }
}

}  // namespace
}  // namespace ZAZ
