/*
 * Checks how byte streams are recognised, decoded to wide characters and encoded again. The
 * transcoding tests run two sample texts through the 25 pairs of source and target and compare
 * with stored bytes, first with the source stated, then with it detected. The reader tests go one
 * layer down and pin what happens to broken input, to characters split across reads and to output
 * buffers too small for a character. One wchar_t holds a character even above U+FFFF, so the
 * expectations need a 32-bit wchar_t.
 */
#include "radeze/bsefiltercharset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_test_support.h"
#include "unitstreams.h"

namespace ZAZ {
namespace {

using Testing::CTestStream;
using Testing::CUnitStream;
using Testing::ReadAllUnits;
using Testing::ReportedCodes;
using Testing::TBytes;
using THandler = Testing::CCollectingHandler;
using TCodes = std::vector<TPDFErrorCode>;

constexpr CByteEncoding kNotStated;
// The low byte names the encoding (2 for UTF-8, 3 for UTF-16, 4 for UTF-32), the high byte the
// byte order (1 little endian, 2 big endian). So 0x0203 is UTF-16 big endian.
constexpr CByteEncoding kUTF8(0x0002);
constexpr CByteEncoding kUTF16LE(0x0103);
constexpr CByteEncoding kUTF16BE(0x0203);
constexpr CByteEncoding kUTF32LE(0x0104);
constexpr CByteEncoding kUTF32BE(0x0204);
const CByteEncoding kAllEncodings[] = {kUTF8, kUTF16LE, kUTF16BE, kUTF32LE, kUTF32BE};

TBytes FromHex(const std::string& hex) {
    TBytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// One text in every encoding, as iconv writes it from the UTF-8 form, in the
// order of kAllEncodings.
struct SampleText {
    const char* name;
    const char* hex[5];
};

const SampleText kSamples[] = {
    {"LettersIdeographsEmoji",  // "Grüße, 世界! 😀\n"
     {"4772c3bcc39f652c20e4b896e7958c2120f09f98800a",
      "47007200fc00df0065002c002000164e4c75210020003dd800de0a00",
      "0047007200fc00df0065002c00204e16754c00210020d83dde00000a",
      "4700000072000000fc000000df000000650000002c00000020000000164e00004c750000210000002000000000f601000a0000"
      "00",
      "0000004700000072000000fc000000df000000650000002c0000002000004e160000754c00000021000000200001f600000000"
      "0a"}},
    {"MarkThenLastCodePoint",  // U+FEFF "Aé€" U+10FFFF
     {"efbbbf41c3a9e282acf48fbfbf", "fffe4100e900ac20ffdbffdf", "feff004100e920acdbffdfff",
      "fffe000041000000e9000000ac200000ffff1000", "0000feff00000041000000e9000020ac0010ffff"}},
};

// Collects the output in requests of `piece` bytes. A refused request comes back as the letters of
// "null", because an empty vector would look the same as a stream without text.
TBytes Transcode(const TBytes& input, CByteEncoding target, CByteEncoding source, size_t piece,
                 CByteEncoding fallback = kNotStated) {
    CObjectPtr<CTestStream> stream = new CTestStream(input);
    stream->m_preferred = 16;  // several refills even for short texts
    auto result = TranscodeStream(stream, target, source, fallback, nullptr);
    return result ? ReadAllUnits<unsigned char>(result, piece) : TBytes{'n', 'u', 'l', 'l'};
}

TEST(TranscodeTest, EveryPairOfEncodingsAgreesWithIconv) {
    for (const SampleText& sample : kSamples) {
        for (int from = 0; from < 5; ++from) {
            const TBytes input = FromHex(sample.hex[from]);
            for (int to = 0; to < 5; ++to) {
                const TBytes expected = FromHex(sample.hex[to]);
                const char* pair = static_cast<const char*>(kAllEncodings[from]);
                SCOPED_TRACE(std::string(sample.name) + " from " + pair + " to " +
                             static_cast<const char*>(kAllEncodings[to]));
                EXPECT_EQ(Transcode(input, kAllEncodings[to], kAllEncodings[from], 100), expected);
                // Four bytes hold any single character in these encodings: the longest UTF-8
                // sequence, a surrogate pair or one UTF-32 unit. With less room the encoder could
                // return 0 in the middle of the text.
                EXPECT_EQ(Transcode(input, kAllEncodings[to], kNotStated, 4), expected);  // detected
            }
        }
    }
}

TEST(TranscodeTest, SameEncodingGivesTheStreamRewound) {
    CObjectPtr<CTestStream> stream = new CTestStream(FromHex(kSamples[0].hex[0]));
    // Starts in the middle, so the 0 below can only come from a rewind. The source encoding is
    // detected first, and the bytes read for that must be available again to the caller.
    stream->m_position = 5;
    auto result = TranscodeStream(stream, kUTF8, kNotStated, kNotStated, nullptr);
    EXPECT_EQ(result.Get(), static_cast<IBasicStream<unsigned char>*>(stream.Get()));
    EXPECT_EQ(stream->m_position, 0u);
}

// FF FE selects UTF-16 little endian but stays part of the text: it decodes to U+FEFF and leaves
// as EF BB BF.
TEST(TranscodeTest, MarkIsTranscodedAsACharacter) {
    EXPECT_EQ(Transcode({0xFF, 0xFE, 0x41, 0x00, 0xE9, 0x00}, kUTF8, kNotStated, 100),
              (TBytes{0xEF, 0xBB, 0xBF, 0x41, 0xC3, 0xA9}));
}

TEST(TranscodeTest, FallbackOnlyWhenNothingIsDetected) {
    const TBytes ascii = {'h', 'e', 'l', 'l', 'o'};
    // Five ASCII letters hold no mark, no zero byte and no multi-byte sequence, so the fallback
    // decides.
    EXPECT_EQ(Transcode(ascii, kUTF16BE, kNotStated, 100, kUTF8),
              (TBytes{0, 'h', 0, 'e', 0, 'l', 0, 'l', 0, 'o'}));
    EXPECT_EQ(Transcode(ascii, kUTF16BE, kNotStated, 100), (TBytes{'n', 'u', 'l', 'l'}));
    // A mark outweighs the fallback.
    EXPECT_EQ(Transcode({0xFE, 0xFF, 0, 'h'}, kUTF8, kNotStated, 100, kUTF32LE),
              (TBytes{0xEF, 0xBB, 0xBF, 'h'}));
}

TEST(TranscodeTest, UnusableArgumentsGiveNothing) {
    CObjectPtr<CTestStream> stream = new CTestStream({'a'});
    EXPECT_EQ(TranscodeStream(stream, kNotStated, kUTF8, kNotStated, nullptr), nullptr);
    // The low byte 5 stands for no encoding here, and 0x0003 is UTF-16 without a byte order, which
    // leaves open how to write its units.
    EXPECT_EQ(TranscodeStream(stream, CByteEncoding(0x0105), kUTF8, kNotStated, nullptr), nullptr);
    EXPECT_EQ(TranscodeStream(stream, CByteEncoding(0x0003), kUTF8, kNotStated, nullptr), nullptr);
    EXPECT_EQ(TranscodeStream(nullptr, kUTF8, kUTF16LE, kNotStated, nullptr), nullptr);
    EXPECT_EQ(DecodeStream(stream, CByteEncoding(0x0004), kNotStated, nullptr), nullptr);
    EXPECT_EQ(DecodeStream(stream, CByteEncoding(0x0009), kNotStated, nullptr), nullptr);
    stream->m_valid = false;
    EXPECT_EQ(TranscodeStream(stream, kUTF8, kUTF16LE, kNotStated, nullptr), nullptr);
    EXPECT_EQ(DecodeStream(stream, kUTF8, kNotStated, nullptr), nullptr);
}

TEST(TranscodeTest, Utf16WithoutByteOrderDeliversNoText) {
    CObjectPtr<CTestStream> stream = new CTestStream({0, 'a'});
    // As a source, 0x0003 is accepted where 0x0004 is refused: the caller gets a reader, but one
    // that ends at once. A null check alone does not show that text will follow.
    auto characters = DecodeStream(stream, CByteEncoding(0x0003), kNotStated, nullptr);
    ASSERT_NE(characters, nullptr);
    EXPECT_TRUE(ReadAllUnits<wchar_t>(characters).empty());
}

TEST(DetectEncodingTest, MarksZeroPatternsAndSequences) {
    struct Case {
        TBytes bytes;
        unsigned short expected;
    };
    // FF FE 00 00 also begins with the UTF-16 little endian mark, so the longer UTF-32 mark has to
    // win. Without a mark, zero bytes at odd offsets mean UTF-16 little endian, at even offsets
    // big endian, and a valid multi-byte sequence means UTF-8. Plain ASCII, empty input and text
    // with an invalid byte give 0.
    const Case cases[] = {
        {{0xFF, 0xFE, 0x41, 0x00}, 0x0103},
        {{0xFF, 0xFE, 0x00, 0x00}, 0x0104},
        {{0x00, 0x00, 0xFE, 0xFF}, 0x0204},
        {{0xFE, 0xFF}, 0x0203},
        {{0xFF, 0xFE, 0x41}, 0x0103},
        {{0xEF, 0xBB, 0xBF}, 0x0002},
        {{0xEF, 0xBB, 0xBF, 0x41}, 0x0002},
        {{'h', 'e', 'l', 'l', 'o'}, 0},
        {{0x68, 0x00, 0x65, 0x00, 0x6C, 0x00, 0x6C, 0x00, 0x6F, 0x00}, 0x0103},
        {{0x00, 0x68, 0x00, 0x65, 0x00, 0x6C, 0x00, 0x6C, 0x00, 0x6F}, 0x0203},
        {{'c', 'a', 'f', 0xC3, 0xA9, ' ', 'o', 'k'}, 0x0002},
        {{'o', 'k', ' ', 'c', 'a', 'f', 0xC3, 0xA9}, 0},  // the accent is among the last 3 bytes
        {{'c', 'a', 0xFF, 'f', 'e', ' ', 'o', 'k'}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        CObjectPtr<CTestStream> stream = new CTestStream(c.bytes);
        stream->m_preferred = 3;
        EXPECT_EQ(DetectStreamEncoding(stream, 1024).GetValue(), c.expected)
            << ::testing::PrintToString(c.bytes);
    }
    for (int i = 0; i < 5; ++i) {
        CObjectPtr<CTestStream> stream = new CTestStream(FromHex(kSamples[0].hex[i]));
        EXPECT_EQ(DetectStreamEncoding(stream, 1024), kAllEncodings[i]) << i;
    }
    EXPECT_EQ(DetectStreamEncoding(nullptr, 1024).GetValue(), 0);
}

TEST(DetectEncodingTest, ReadsAtMostMaxBytes) {
    TBytes text(4000, 'a');
    text[3000] = 0xC3;  // would be an invalid sequence
    CObjectPtr<CTestStream> stream = new CTestStream(text);
    stream->m_preferred = 100;
    // The valid pair C3 A9 lies inside the first 1024 bytes, the lone C3 at 3000 beyond them. The
    // stream was built before this change, so the text is assigned to it again below.
    text[10] = 0xC3;
    text[11] = 0xA9;
    stream->m_data = text;
    EXPECT_EQ(DetectStreamEncoding(stream, 1024), kUTF8);
    // 1024 is no multiple of the preferred 100, so the limit is exact and not rounded to whole
    // buffers. Detection does not rewind; a caller that wants the text afterwards must do so.
    EXPECT_EQ(stream->m_position, 1024u);
}

TEST(ByteEncodingTest, DisplayNames) {
    // The two bytes are translated separately: 0x0107 has an unknown encoding but still shows its
    // byte order. A high byte of 0 or 3 adds no order.
    const std::pair<unsigned short, std::string> cases[] = {
        {0x0002, "UTF-8"},       {0x0103, "UTF-16 (LE)"}, {0x0203, "UTF-16 (BE)"}, {0x0003, "UTF-16"},
        {0x0104, "UTF-32 (LE)"}, {0x0204, "UTF-32 (BE)"}, {0x0304, "UTF-32"},      {0x0000, "unkown"},
        {0x0107, "unkown (LE)"}, {0x0201, "unkown (BE)"},
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ(static_cast<const char*>(CByteEncoding(value)), name) << value;
}

std::vector<wchar_t> DecodeUtf8(const TBytes& bytes, THandler& handler, size_t perRead = 100) {
    CObjectPtr<CTestStream> source = new CTestStream(bytes);
    source->m_maxPerRead = perRead;
    CObjectPtr<CUtf8DecodeReader> reader = new CUtf8DecodeReader(source, &handler);
    return ReadAllUnits<wchar_t>(reader, 3);
}

TEST(CharsetReaderTest, Utf8InvalidAndCutSequences) {
    {
        THandler handler;
        // 0xFF can begin no sequence. It alone becomes U+FFFD with one report, and decoding
        // resumes at the next byte.
        EXPECT_EQ(DecodeUtf8({0x41, 0xFF, 0x42}, handler), (std::vector<wchar_t>{'A', 0xFFFD, 'B'}));
        EXPECT_EQ(ReportedCodes(handler), TCodes{0x80300041});
    }
    {
        THandler handler;
        // A sequence cut off by the end gives no U+FFFD, and the three reads together report it
        // twice. The number of reports is therefore not the number of damaged places.
        CObjectPtr<CTestStream> source = new CTestStream({0x41, 0xC3});
        CObjectPtr<CUtf8DecodeReader> reader = new CUtf8DecodeReader(source, &handler);
        wchar_t out[4];
        ASSERT_EQ(reader->Read(out, 4), 1u);
        EXPECT_EQ(out[0], L'A');
        EXPECT_EQ(reader->Read(out, 4), 0u);
        EXPECT_EQ(reader->Read(out, 4), 0u);
        EXPECT_EQ(ReportedCodes(handler), (TCodes{0x80300041, 0x80300041}));
    }
    {
        // Sequences split over single-byte reads decode without error.
        THandler handler;
        EXPECT_EQ(DecodeUtf8(FromHex(kSamples[1].hex[0]), handler, 1),
                  (std::vector<wchar_t>{0xFEFF, 'A', 0xE9, 0x20AC, 0x10FFFF}));
        EXPECT_TRUE(handler.errors.empty());
    }
}

std::vector<wchar_t> DecodeUtf16(const std::vector<unsigned short>& units, THandler& handler) {
    CObjectPtr<CUnitStream<unsigned short>> source = new CUnitStream<unsigned short>(units);
    // One unit per read parts each surrogate pair, so the reader has to keep the first half until
    // the second arrives.
    source->m_maxPerRead = 1;
    CObjectPtr<CUtf16DecodeReader> reader = new CUtf16DecodeReader(source, &handler);
    return ReadAllUnits<wchar_t>(reader, 2);
}

TEST(CharsetReaderTest, Utf16PairsSplitAndUnpairedSurrogates) {
    struct Case {
        std::vector<unsigned short> units;
        std::vector<wchar_t> characters;
        TCodes errors;
    };
    // D83D DE00 joins to 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. A high surrogate before 'b'
    // costs only itself; the 'b' must not be swallowed. At the end of the input it is reported
    // without a U+FFFD.
    const Case cases[] = {
        {{0xD83D, 0xDE00}, {0x1F600}, {}},
        {{'a', 0xDE00, 'b'}, {'a', 0xFFFD, 'b'}, {0x80300042}},
        {{0xD83D, 'b'}, {0xFFFD, 'b'}, {0x80300042}},
        {{'a', 0xD83D}, {'a'}, {0x80300042}},
    };
    for (const Case& c : cases) {
        THandler handler;
        EXPECT_EQ(DecodeUtf16(c.units, handler), c.characters);
        EXPECT_EQ(ReportedCodes(handler), c.errors);
    }
}

TEST(CharsetReaderTest, EncodeNeedsRoomForTheWholeCharacter) {
    CObjectPtr<CUnitStream<wchar_t>> source = new CUnitStream<wchar_t>({0xE9, 0x1F600});
    CObjectPtr<CUtf8EncodeReader> utf8 = new CUtf8EncodeReader(source, nullptr);
    unsigned char bytes[4];
    // 0 here means too little room, not the end: U+00E9 needs two bytes and stays pending. With
    // three bytes it fits, and U+1F600 waits because the one byte left cannot hold its four.
    EXPECT_EQ(utf8->Read(bytes, 1), 0u);
    ASSERT_EQ(utf8->Read(bytes, 3), 2u);
    EXPECT_EQ(TBytes(bytes, bytes + 2), (TBytes{0xC3, 0xA9}));
    ASSERT_EQ(utf8->Read(bytes, 4), 4u);

    // The first reader used the source up, and the UTF-16 reader has to start from U+00E9 again.
    source->OnReset();
    CObjectPtr<CUtf16EncodeReader> utf16 = new CUtf16EncodeReader(source, nullptr);
    unsigned short units[2];
    ASSERT_EQ(utf16->Read(units, 2), 1u);  // the pair does not fit behind U+00E9
    ASSERT_EQ(utf16->Read(units, 1), 0u);
    ASSERT_EQ(utf16->Read(units, 2), 2u);
    EXPECT_EQ(units[1], 0xDE00);
}

TEST(CharsetReaderTest, EncodePassesOverValuesThatAreNoCodePoints) {
    // 0x110000, -1 and 0x7FFFFFFF lie outside the code points and give no output. 0xD800 lies
    // inside the range and is written as ED A0 80, although it is a surrogate. The braced -1
    // compiles only where wchar_t is signed.
    CObjectPtr<CUnitStream<wchar_t>> source =
        new CUnitStream<wchar_t>({0x110000, -1, 'a', 0xD800, 0x7FFFFFFF});
    source->m_maxPerRead = 2;  // the first read holds no code point at all
    CObjectPtr<CUtf8EncodeReader> reader = new CUtf8EncodeReader(source, nullptr);
    // A 0 returned after the first two values would look like the end and lose the 'a', so the
    // reader has to read on until it can write something.
    EXPECT_EQ(ReadAllUnits<unsigned char>(reader, 8), (TBytes{'a', 0xED, 0xA0, 0x80}));
}

TEST(CharsetReaderTest, ReadOnlyUnseekableHooks) {
    CObjectPtr<CTestStream> source = new CTestStream({'a', 'b'});
    source->m_preferred = 101;
    CObjectPtr<CUtf8DecodeReader> reader = new CUtf8DecodeReader(source, nullptr);
    EXPECT_EQ(reader->GetLength(), -1);
    EXPECT_EQ(reader->Tell(), -1);
    EXPECT_FALSE(reader->IsSeekable());
    EXPECT_FALSE(reader->Skip(1));
    EXPECT_FALSE(reader->Seek(0));
    EXPECT_EQ(reader->GetPreferredBufferSize(), 50u);
    wchar_t out[2];
    EXPECT_EQ(reader->Write(out, 2), 0u);
    ASSERT_EQ(reader->Read(out, 1), 1u);
    // Reset works although the reader is not seekable. It has to rewind the source and drop
    // whatever was read ahead, or the 'a' would be missing below.
    ASSERT_TRUE(reader->Reset());
    EXPECT_EQ(ReadAllUnits<wchar_t>(reader), (std::vector<wchar_t>{'a', 'b'}));
}

}  // namespace
}  // namespace ZAZ
