/*
 * Checks the CCITT fax filters in three ways: against files made by other coders, by round trips
 * over generated images, and against short bit strings written out by hand. Decode and Encode
 * carry most tests; both take a copy of the parameters, build a filter on an in-memory stream and
 * move whole or partial rows through it. Parameters, Bits and Rows prepare the coding options, the
 * coded data and the packed pixels. The remaining tests hold a filter directly to check positions,
 * limits, parameter changes and damaged data. An encoder finishes its output when it is destroyed,
 * so the target is read after that.
 */
#include "radeze/bsefilterccitt.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "codec_test_support.h"
#include "t4tables.h"

namespace ZAZ {
namespace {

using Testing::CCollectingHandler;
using Testing::CTestStream;
using Testing::ReportedCodes;
using Testing::TBytes;

constexpr TPDFErrorCode kLineTooLong = 0x80300009;
// Reported for a broken run in two-dimensional data too, when the run belongs to horizontal mode.
constexpr TPDFErrorCode kInvalidOneDimensionalCode = 0x8030000B;
constexpr TPDFErrorCode kTwoDimensionalExtension = 0x8030000C;
constexpr TPDFErrorCode kInvalidTwoDimensionalCode = 0x8030000D;

std::string DataPath(const std::string& name) {
    // The macro must not expand to a bare string literal, because two literals cannot be joined
    // with +.
    return CVRN_TEST_DATA_DIR + "/" + name;
}

TBytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A failed expectation does not stop the test: a missing file counts as a failure and then
    // continues as empty data.
    EXPECT_TRUE(in.good()) << path;
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

// A bilevel image as packed rows, 1 bits black (the PBM convention).
struct CImage {
    int width = 0;
    int height = 0;
    TBytes rows;

    // Rounds up to whole bytes: 203 columns need (203 + 7) / 8 = 26 bytes, of which the last 5
    // bits are padding.
    size_t BytesPerRow() const { return (static_cast<size_t>(width) + 7) / 8; }
};

// Reads a raw PBM (P4) whose header has no comments.
CImage ReadPbm(const std::string& path) {
    const TBytes file = ReadFile(path);
    std::istringstream header(std::string(file.begin(), file.end()));
    std::string magic;
    CImage image;
    header >> magic >> image.width >> image.height;
    EXPECT_EQ(magic, "P4");
    // Extraction stops right behind the digits of the height. Exactly one whitespace byte
    // separates them from the pixels; skipping more could swallow pixel bytes that look like
    // whitespace.
    const size_t start = static_cast<size_t>(header.tellg()) + 1;
    image.rows.assign(file.begin() + static_cast<long>(start), file.end());
    EXPECT_EQ(image.rows.size(), image.BytesPerRow() * static_cast<size_t>(image.height));
    return image;
}

// Everything a decoder delivers for `coded`, read `rowsPerRead` rows at a time.
TBytes Decode(const TBytes& coded, CCCITTParameters parameters, IErrorContext* context = nullptr,
              size_t rowsPerRead = 3) {
    const size_t bytesPerRow = (static_cast<size_t>(parameters.m_columns) + 7) / 8;
    return Testing::DecodeWith(
        [&](IByteStream* source) { return new CCCITTFaxDecodeFilter(source, &parameters, context); }, coded,
        bytesPerRow * rowsPerRead);
}

// The coded data of whole rows, written one row and a half at a time.
TBytes Encode(const TBytes& rows, CCCITTParameters parameters) {
    const CObjectPtr<CTestStream> target(new CTestStream);
    {
        // No call ends the data; leaving this inner scope destroys the encoder, which writes the
        // last bits and the end marker. Reading the target inside the scope could miss them.
        const CObjectPtr<CCCITTFaxEncodeFilter> encoder(
            new CCCITTFaxEncodeFilter(target, &parameters, nullptr));
        const size_t bytesPerRow = (static_cast<size_t>(parameters.m_columns) + 7) / 8;
        size_t at = 0;
        while (at < rows.size()) {
            // With 26 bytes per row a piece is 39 bytes. The encoder takes 26, and the other 13
            // are offered again at the start of the next piece. For one-byte rows the piece is a
            // single row.
            const size_t piece = std::min(rows.size() - at, bytesPerRow * 3 / 2);
            const unsigned long accepted =
                encoder->Write(rows.data() + at, static_cast<unsigned long>(piece));
            EXPECT_EQ(accepted, piece / bytesPerRow * bytesPerRow);
            at += accepted;
        }
    }
    return target->m_data;
}

// A negative k selects Group 4, 0 one-dimensional rows, and a positive k a mix of one- and
// two-dimensional rows. The fields not set here keep their defaults, among them an end-of-block
// marker that is switched on.
CCCITTParameters Parameters(int k, int columns, bool blackIs1 = true) {
    CCCITTParameters parameters;
    parameters.m_k = k;
    parameters.m_columns = columns;
    parameters.m_blackIs1 = blackIs1;
    return parameters;
}

// Bits written first to last, as a string of '0' and '1' ('.' and ' ' are
// ignored), padded with zeros to whole bytes.
TBytes Bits(const std::string& text) {
    TBytes bytes;
    int count = 0;
    for (const char c : text) {
        if (c != '0' && c != '1') continue;
        if (count % 8 == 0) bytes.push_back(0);
        if (c == '1') bytes.back() |= static_cast<unsigned char>(0x80 >> (count % 8));
        ++count;
    }
    return bytes;
}

// --- Data made by independent coders ---------------------------------------

struct CFixture {
    const char* file;
    int k;
    bool endOfLine;
};

TEST(CCITTFaxDecodeTest, DecodesTheStripsOfOtherCodersToTheirImage) {
    const CImage image = ReadPbm(DataPath("ccitt/text.pbm"));
    const CFixture fixtures[] = {
        {"mh.g3", 0, true},      // modified Huffman rows after EOLs, RTC
        {"g3-1d.bin", 0, true},  // the same in a TIFF strip, without RTC
        {"g3-2d.bin", 1, true},  // tagged one- and two-dimensional rows
        {"g4.bin", -1, false},   // Group 4 ending in EOFB
    };
    for (const CFixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.file);
        const TBytes coded = ReadFile(DataPath(std::string("ccitt/") + fixture.file));
        CCCITTParameters parameters = Parameters(fixture.k, image.width);
        parameters.m_endOfLine = fixture.endOfLine;
        // Single rows, a few rows and a large buffer must give the same bytes, since the decoder
        // carries its reference row and bit position from one read to the next.
        for (const size_t rowsPerRead : {size_t{1}, size_t{7}, size_t{100}}) {
            CCollectingHandler handler;
            EXPECT_EQ(Decode(coded, parameters, &handler, rowsPerRead), image.rows);
            EXPECT_TRUE(handler.errors.empty());
        }
        // Least significant bit first, as fax modems send the bytes.
        TBytes reversed = coded;
        // Reversing the bits of each byte and setting the flag cancel out, so the image must not
        // change.
        for (auto& byte : reversed) byte = g_swapbits[byte];
        parameters.m_lsbFirst = true;
        EXPECT_EQ(Decode(reversed, parameters), image.rows);
    }
}

TEST(CCITTFaxEncodeTest, GroupFourAndOneDimensionalOutputEqualsOtherCoders) {
    const CImage image = ReadPbm(DataPath("ccitt/text.pbm"));
    EXPECT_EQ(Encode(image.rows, Parameters(-1, image.width)), ReadFile(DataPath("ccitt/g4.bin")));
    CCCITTParameters withEols = Parameters(0, image.width);
    withEols.m_endOfLine = true;
    // Switches off the RTC, whose run of EOLs would otherwise follow the last row.
    withEols.m_endOfBlock = false;
    TBytes expected = ReadFile(DataPath("ccitt/g3-1d.bin"));
    // Our stream closes with one more EOL than the TIFF strip carries.
    TBytes encoded = Encode(image.rows, withEols);
    // Stops the test if the output is shorter, because the next line takes an iterator that far
    // into it.
    ASSERT_GE(encoded.size(), expected.size());
    EXPECT_EQ(TBytes(encoded.begin(), encoded.begin() + static_cast<long>(expected.size())), expected);
}

// --- Round trips -------------------------------------------------------------

struct CTestImage {
    std::string name;
    int width;
    int height;
    // Tells whether a pixel is black, whatever the polarity of the packed rows; Rows turns the
    // answer into bits.
    std::function<bool(int x, int y)> black;
};

// Other tests pick images by index: 0 is the blank page of 216 bytes per row and 5 the 203-column
// one of 26 bytes per row. Those sizes also appear there as plain numbers, so new images belong at
// the end. LongRuns has black runs of 2699 pixels, which take more than one make-up code: 2560,
// then 128, then the terminating 11.
std::vector<CTestImage> TestImages() {
    return {
        {"Blank", 1728, 4, [](int, int) { return false; }},
        {"Black", 1728, 3, [](int, int) { return true; }},
        {"OneColumn", 1, 9, [](int, int y) { return y % 3 == 0; }},
        {"SevenColumns", 7, 12, [](int x, int y) { return (x + y) % 4 == 0; }},
        {"Checker", 13, 10, [](int x, int y) { return (x + y) % 2 == 0; }},
        {"TextLike", 203, 40,
         [](int x, int y) { return (y % 10 > 2) && ((x / 3 + y / 2) % 7 < 2 || (x * 7 + y * 3) % 23 == 0); }},
        {"LongRuns", 6007, 5,
         [](int x, int y) { return (x > 2600 * (y % 2) && x < 2600 * (y % 2) + 2700) || x == 6006; }},
        {"Diagonals", 97, 30,
         [](int x, int y) { return std::abs(x - 2 * y) < 3 || std::abs(x + y - 90) < 2; }},
    };
}

// Packs an image; the bits past the last column are set, as a caller's rows
// may carry anything there.
TBytes Rows(const CTestImage& image, bool blackIs1, bool junkPadding) {
    const size_t bytesPerRow = (static_cast<size_t>(image.width) + 7) / 8;
    TBytes rows(bytesPerRow * static_cast<size_t>(image.height), 0);
    for (int y = 0; y < image.height; ++y) {
        // Runs on into the padding columns, where the image function must not be asked.
        for (int x = 0; x < static_cast<int>(bytesPerRow * 8); ++x) {
            // A white pixel becomes a 1 when blackIs1 is false, as both sides of the comparison
            // are then false. Padding follows junkPadding alone, not the polarity.
            const bool one = x < image.width ? image.black(x, y) == blackIs1 : junkPadding;
            if (one)
                rows[static_cast<size_t>(y) * bytesPerRow + static_cast<size_t>(x / 8)] |=
                    static_cast<unsigned char>(0x80 >> (x % 8));
        }
    }
    return rows;
}

TEST(CCITTFaxRoundTripTest, EveryCodingAndFramingDecodesBackExactly) {
    struct CFraming {
        const char* name;
        bool endOfLine, encodedByteAlign, rowAlign, endOfBlock;
    };
    const CFraming framings[] = {
        {"Plain", false, false, false, true},           {"NoEndOfBlock", false, false, false, false},
        {"EndOfLine", true, false, false, true},        {"EndOfLineOnly", true, false, false, false},
        {"EncodedByteAlign", false, true, false, true}, {"EolByteAlign", true, true, false, true},
        {"RowAlign", false, false, true, true},         {"RowAlignWithEols", true, false, true, false},
    };
    for (const CTestImage& image : TestImages()) {
        for (const int k : {-1, 0, 1, 4}) {
            for (const CFraming& framing : framings) {
                for (const bool blackIs1 : {false, true}) {
                    SCOPED_TRACE(image.name + " K=" + std::to_string(k) + " " + framing.name +
                                 (blackIs1 ? " BlackIs1" : ""));
                    CCCITTParameters parameters = Parameters(k, image.width, blackIs1);
                    parameters.m_endOfLine = framing.endOfLine;
                    parameters.m_encodedByteAlign = framing.encodedByteAlign;
                    parameters.m_rowAlign = framing.rowAlign;
                    parameters.m_endOfBlock = framing.endOfBlock;
                    // Where no marker closes the data, the row count tells the decoder where to
                    // stop. Otherwise the zero bits that fill the last byte would be all that
                    // follows the last row.
                    if (!framing.endOfBlock) parameters.m_rows = image.height;
                    // The encoder gets set padding bits and the expected rows have clear ones, so
                    // the junk must neither reach the code nor come back from the decoder.
                    const TBytes coded = Encode(Rows(image, blackIs1, true), parameters);
                    CCollectingHandler handler;
                    EXPECT_EQ(Decode(coded, parameters, &handler), Rows(image, blackIs1, false));
                    EXPECT_TRUE(handler.errors.empty());
                }
            }
        }
    }
}

TEST(CCITTFaxRoundTripTest, DecodesToTheEndWithoutRowCountOrEndMarker) {
    // Without RTC and Rows the data simply run out after the last row.
    const CTestImage image = TestImages()[5];
    for (const int k : {-1, 0, 2}) {
        CCCITTParameters parameters = Parameters(k, image.width);
        // The row count stays unset as well, so running out of data has to be an ordinary end,
        // even with a few fill bits left over.
        parameters.m_endOfBlock = false;
        EXPECT_EQ(Decode(Encode(Rows(image, true, false), parameters), parameters), Rows(image, true, false))
            << "K=" << k;
    }
}

// --- Decoder behaviour ---------------------------------------------------------

TEST(CCITTFaxDecodeTest, SingleWhiteRunAndTheEndAfterIt) {
    for (const bool blackIs1 : {false, true}) {
        CCCITTParameters parameters = Parameters(0, 8, blackIs1);
        // 0x98 is 10011, white 8, followed by three zero bits. Those complete no row and must end
        // the data quietly.
        const CObjectPtr<CTestStream> source(new CTestStream({0x98}));
        const CObjectPtr<CCCITTFaxDecodeFilter> decoder(
            new CCCITTFaxDecodeFilter(source, &parameters, nullptr));
        unsigned char rows[4] = {0x55, 0x55, 0x55, 0x55};
        ASSERT_EQ(decoder->Read(rows, sizeof rows), 1u);
        const unsigned char white = blackIs1 ? 0x00 : 0xFF;
        const unsigned char black = static_cast<unsigned char>(~white);
        // The count returned is 1, yet the whole buffer is written: what lies past the delivered
        // row is filled with black, which is 0xFF or 0x00 depending on the polarity.
        EXPECT_EQ(TBytes(rows, rows + 4), (TBytes{white, black, black, black}));
        EXPECT_EQ(decoder->Tell(), 1);
        EXPECT_EQ(decoder->Read(rows, sizeof rows), 0u);
        EXPECT_TRUE(decoder->Synchronize());
    }
}

TEST(CCITTFaxDecodeTest, ReadPastTheEndFillsBlack) {
    const CTestImage image = TestImages()[0];
    CCCITTParameters parameters = Parameters(0, image.width, false);
    const TBytes rows = Rows(image, false, false);
    const CObjectPtr<CTestStream> source(new CTestStream(Encode(rows, parameters)));
    const CObjectPtr<CCCITTFaxDecodeFilter> decoder(new CCCITTFaxDecodeFilter(source, &parameters, nullptr));
    TBytes buffer(215);
    // A row has 216 bytes, so this read stops one byte short of its end, and the next read must
    // deliver that byte first.
    ASSERT_EQ(decoder->Read(buffer.data(), 215), 215u);
    EXPECT_EQ(buffer, TBytes(rows.begin(), rows.begin() + 215));
    buffer.assign(rows.size() + 100, 0x55);
    const unsigned long rest = static_cast<unsigned long>(rows.size() - 215);
    ASSERT_EQ(decoder->Read(buffer.data(), static_cast<unsigned long>(buffer.size())), rest);
    EXPECT_EQ(TBytes(buffer.begin(), buffer.begin() + rest), TBytes(rows.begin() + 215, rows.end()));
    // The image has 4 * 216 = 864 bytes, of which 649 remained. The buffer of 964 therefore has
    // 315 bytes left to fill, and black is 0x00 here.
    EXPECT_EQ(TBytes(buffer.begin() + rest, buffer.end()), TBytes(315, 0x00));
}

TEST(CCITTFaxDecodeTest, ReadsSeeksAndSkipsEndInsideRows) {
    const CImage image = ReadPbm(DataPath("ccitt/text.pbm"));
    CCCITTParameters parameters = Parameters(-1, image.width);
    const CObjectPtr<CTestStream> source(new CTestStream(ReadFile(DataPath("ccitt/g4.bin"))));
    const CObjectPtr<CCCITTFaxDecodeFilter> decoder(new CCCITTFaxDecodeFilter(source, &parameters, nullptr));
    Testing::ExpectReadsInsideRows(decoder, image.rows);
}

TEST(CCITTFaxDecodeTest, RowsLimitResetLengthAndBufferSize) {
    const CTestImage image = TestImages()[5];
    CCCITTParameters parameters = Parameters(0, image.width);
    parameters.m_endOfBlock = false;
    const TBytes rows = Rows(image, true, false);
    const TBytes coded = Encode(rows, parameters);
    // Set after encoding, so the data hold 40 rows while the decoder may deliver two: 2 * 26 = 52
    // bytes.
    parameters.m_rows = 2;
    const CObjectPtr<CTestStream> source(new CTestStream(coded));
    const CObjectPtr<CCCITTFaxDecodeFilter> decoder(new CCCITTFaxDecodeFilter(source, &parameters, nullptr));
    EXPECT_EQ(decoder->GetLength(), 2 * 26);
    EXPECT_EQ(decoder->GetPreferredBufferSize(), 2u * 26);
    const TBytes firstTwo(rows.begin(), rows.begin() + 2 * 26);
    EXPECT_EQ(Testing::ReadRest(decoder, 26 * 10), firstTwo);
    EXPECT_TRUE(decoder->Reset());
    EXPECT_EQ(decoder->Tell(), 0);
    // The limit counts afresh after Reset; a row count left over from the first pass would leave
    // nothing to read.
    EXPECT_EQ(Testing::ReadRest(decoder, 26), firstTwo);

    const CObjectPtr<CTestStream> empty(new CTestStream);
    CCCITTParameters fax;
    // The default row has 216 bytes, and the preferred size is a whole number of rows: 37 * 216 =
    // 7992 when the height is open, and 10 * 216 = 2160 when ten rows are known.
    EXPECT_EQ(CObjectPtr<CCCITTFaxDecodeFilter>(new CCCITTFaxDecodeFilter(empty, &fax, nullptr))
                  ->GetPreferredBufferSize(),
              7992u);
    fax.m_endOfBlock = false;
    fax.m_rows = 10;
    EXPECT_EQ(CObjectPtr<CCCITTFaxDecodeFilter>(new CCCITTFaxDecodeFilter(empty, &fax, nullptr))
                  ->GetPreferredBufferSize(),
              2160u);
}

TEST(CCITTFaxDecodeTest, ParametersAreNormalisedInPlace) {
    const CObjectPtr<CTestStream> source(new CTestStream({0}));
    CCCITTParameters group4 = Parameters(-1, 16);
    group4.m_damagedRowsBeforeError = 3;
    group4.m_rowAlign = true;
    group4.m_endOfLine = true;
    group4.m_rows = 5;
    // The constructor makes the changes and writes them to the caller's record, so they remain
    // after this temporary is gone.
    CObjectPtr<CCCITTFaxDecodeFilter>(new CCCITTFaxDecodeFilter(source, &group4, nullptr));
    EXPECT_EQ(group4.m_damagedRowsBeforeError, 0);
    EXPECT_FALSE(group4.m_rowAlign);
    EXPECT_FALSE(group4.m_endOfLine);
    // The count is dropped while the end-of-block marker is in use; group3 below turns the marker
    // off and keeps its 5 rows.
    EXPECT_EQ(group4.m_rows, 0);

    CCCITTParameters group3 = Parameters(0, 16);
    group3.m_damagedRowsBeforeError = 3;
    group3.m_endOfBlock = false;
    group3.m_rows = 5;
    CObjectPtr<CCCITTFaxDecodeFilter>(new CCCITTFaxDecodeFilter(source, &group3, nullptr));
    EXPECT_EQ(group3.m_damagedRowsBeforeError, 0);
    EXPECT_EQ(group3.m_rows, 5);
}

TEST(CCITTFaxDecodeTest, InvalidWithoutSourceOrWithColumnsOutOfRange) {
    CCCITTParameters parameters;
    const CObjectPtr<CCCITTFaxDecodeFilter> orphan(new CCCITTFaxDecodeFilter(nullptr, &parameters, nullptr));
    EXPECT_FALSE(orphan->IsValid());
    unsigned char buffer[300];
    EXPECT_EQ(orphan->Read(buffer, sizeof buffer), 0u);

    // No columns, or more than the widest row decoded.
    const CObjectPtr<CTestStream> source(new CTestStream({0x98}));
    // The widest row allowed has 262144 columns, and one more is refused. INT_MAX must be turned
    // away before a row size is computed, as adding 7 to it overflows an int.
    for (const int columns : {0, (1 << 18) + 1, INT_MAX}) {
        parameters.m_columns = columns;
        const CObjectPtr<CCCITTFaxDecodeFilter> decoder(
            new CCCITTFaxDecodeFilter(source, &parameters, nullptr));
        EXPECT_FALSE(decoder->IsValid()) << columns;
        EXPECT_EQ(decoder->Read(buffer, sizeof buffer), 0u);
    }
    parameters.m_columns = 1 << 18;
    EXPECT_TRUE(CObjectPtr<CCCITTFaxDecodeFilter>(new CCCITTFaxDecodeFilter(source, &parameters, nullptr))
                    ->IsValid());
}

TEST(CCITTFaxDecodeTest, PassCodeOverWhiteReferenceFillsTheRow) {
    // P, then P again on the next row, then EOFB.
    const TBytes coded = Bits("0001 0001 000000000001 000000000001");
    // With an all-white reference row there is no changing element before the row's end, so one
    // pass code carries the white run across the 12 columns. Two such rows of 2 bytes give 4 zero
    // bytes.
    EXPECT_EQ(Decode(coded, Parameters(-1, 12)), TBytes(4, 0x00));
}

TEST(CCITTFaxDecodeTest, TooLongRunIsReportedAndCut) {
    // White 10 then black 12 in 16 columns; the next row is white 16.
    CCollectingHandler handler;
    const TBytes coded = Bits("00111 0000111 101010");
    // 10 + 12 is 22, so the black run is cut to the 6 columns left: the second byte holds columns
    // 8 to 15, of which 10 to 15 are black, 0x3F. Decoding goes on with the next row.
    EXPECT_EQ(Decode(coded, Parameters(0, 16, true), &handler), (TBytes{0x00, 0x3F, 0x00, 0x00}));
    EXPECT_EQ(ReportedCodes(handler), std::vector<TPDFErrorCode>{kLineTooLong});
}

TEST(CCITTFaxDecodeTest, DamagedRowsAreReportedAfterTheAllowance) {
    // Five rows of 8 columns between EOLs; all but the third begin with white
    // 2 and then hold no valid black code (nine zeros and a one).
    const std::string eol = "000000000001 ";
    const std::string damaged = "0111 0000000001 ";
    const std::string white8 = "10011 ";
    const TBytes coded =
        Bits(eol + damaged + eol + damaged + eol + white8 + eol + damaged + eol + damaged + eol);
    // The data contain EOLs in both passes; the decoder must find its way to the next one after
    // damage even when it was not told to expect them.
    for (const bool endOfLine : {true, false}) {
        SCOPED_TRACE(endOfLine ? "EndOfLine" : "no EndOfLine");
        CCCITTParameters parameters = Parameters(0, 8);
        parameters.m_endOfLine = endOfLine;
        parameters.m_damagedRowsBeforeError = 2;
        CCollectingHandler handler;
        // Damaged rows are completed with white.
        EXPECT_EQ(Decode(coded, parameters, &handler), TBytes(5, 0x00));
        // Four rows are damaged and the allowance is two, yet one report is made, and the five
        // rows still come out.
        EXPECT_EQ(ReportedCodes(handler), std::vector<TPDFErrorCode>{kInvalidOneDimensionalCode});
    }
}

TEST(CCITTFaxDecodeTest, CorruptTwoDimensionalDataIsReported) {
    struct CCase {
        const char* name;
        const char* bits;
        TBytes rows;
        std::vector<TPDFErrorCode> codes;
    };
    // White is 1 in these cases, so 0xFF is a blank row. The first row is coded against an
    // imaginary white one, whose changing element lies at column 8: VL1 places a change at 8 - 1 =
    // 7, and VL3 at 8 - 3 = 5.
    const CCase cases[] = {
        // VL1 places white 7; 0000000 not followed by an EOL is skipped up to
        // the next EOL and the row completed with white; the next row decodes.
        {"InvalidMode", "010 0000000 10 000000000001 0001", {0xFF, 0xFF}, {kInvalidTwoDimensionalCode}},
        // 0000001 with an extension other than uncompressed mode.
        {"Extension", "010 0000001 010 000000000001 0001", {0xFF, 0xFF}, {kTwoDimensionalExtension}},
        // VL3 places white 5; a broken black run in horizontal mode ends the
        // data after this row, so the valid row after it is not read.
        {"BrokenHorizontal",
         "0000010 001 0000000001 000000000001 0001",
         {0xFF},
         {kInvalidOneDimensionalCode}},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.name);
        CCollectingHandler handler;
        EXPECT_EQ(Decode(Bits(test.bits), Parameters(-1, 8, false), &handler), test.rows);
        EXPECT_EQ(ReportedCodes(handler), test.codes);
    }
}

TEST(CCITTFaxDecodeTest, TruncatedDataDeliversTheRowsDecodedWithoutReport) {
    const CTestImage image = TestImages()[5];
    const TBytes rows = Rows(image, true, false);
    for (const int k : {-1, 0, 3}) {
        const CCCITTParameters parameters = Parameters(k, image.width);
        const TBytes coded = Encode(rows, parameters);
        for (const size_t cut : {size_t{1}, coded.size() / 3, coded.size() - 10}) {
            SCOPED_TRACE("K=" + std::to_string(k) + " cut at " + std::to_string(cut));
            CCollectingHandler handler;
            const TBytes decoded =
                Decode(TBytes(coded.begin(), coded.begin() + static_cast<long>(cut)), parameters, &handler);
            // A row has 26 bytes here. The row being decoded at the cut is completed or left out,
            // but not delivered in part.
            ASSERT_EQ(decoded.size() % 26, 0u);
            ASSERT_LE(decoded.size(), rows.size());
            // All rows but the last are exact; the last may have been cut.
            if (!decoded.empty()) {
                EXPECT_EQ(TBytes(decoded.begin(), decoded.end() - 26),
                          TBytes(rows.begin(), rows.begin() + static_cast<long>(decoded.size()) - 26));
            }
            // Running out of data is treated as the end, not as an error, so a cut cannot be told
            // from a proper end by the reports.
            EXPECT_TRUE(handler.errors.empty());
        }
    }
}

TEST(CCITTFaxDecodeTest, UncompressedModeRows) {
    // One-dimensional: white 2, then uncompressed mode: "01" (one white, one
    // black), "1" (black), exit "00000001" + T=1 (one white, next run black),
    // then black 2 and white 1; the last column is completed with white.
    const TBytes oneDimensional = Bits("0111 000000001111 01 1 00000001 1 11 000111");
    // The ten columns come out as 0001101100, which packs to 0x1B and 0x00.
    EXPECT_EQ(Decode(oneDimensional, Parameters(0, 10)), (TBytes{0x1B, 0x00}));
    // Two-dimensional: uncompressed mode, "001" (two white, one black), exit
    // "0000001" + T=0; the row ends and is completed with white.
    const TBytes twoDimensional = Bits("0000001111 001 0000001 0");
    EXPECT_EQ(Decode(twoDimensional, Parameters(-1, 8)), (TBytes{0x20}));
}

TEST(CCITTFaxDecodeTest, ColumnsAreTakenFromTheFirstRow) {
    // EOL, tag 1, white 8, black 4; twice.
    const std::string row = "000000000001 1 10011 011 ";
    // Zero columns together with K = 2000 make the decoder measure the first row; with the default
    // K, zero columns are refused.
    CCCITTParameters parameters = Parameters(2000, 0);
    parameters.m_endOfLine = true;
    parameters.m_endOfBlock = false;
    const CObjectPtr<CTestStream> source(new CTestStream(Bits(row + row)));
    const CObjectPtr<CCCITTFaxDecodeFilter> decoder(new CCCITTFaxDecodeFilter(source, &parameters, nullptr));
    // The width, white 8 plus black 4, is already in the caller's record when the constructor
    // returns. Measuring must not use up the row, which is why two rows are still delivered below.
    EXPECT_EQ(parameters.m_columns, 12);
    EXPECT_EQ(Testing::ReadRest(decoder, 2), (TBytes{0x00, 0xF0, 0x00, 0xF0}));
}

// --- Encoder behaviour ---------------------------------------------------------

TEST(CCITTFaxEncodeTest, CodesOfSingleRows) {
    struct CCase {
        const char* name;
        CCCITTParameters parameters;
        TBytes row;
        TBytes coded;
    };
    CCCITTParameters white8 = Parameters(0, 8, false);
    white8.m_endOfBlock = false;
    CCCITTParameters black4 = white8;
    black4.m_columns = 4;
    CCCITTParameters long2600 = Parameters(0, 2600, true);
    long2600.m_endOfBlock = false;
    // A row is coded as starting with white, so one that starts with black needs a white run of
    // length 0 in front. In black4 the upper four bits of 0x0F are the pixels, black because the
    // polarity is off, and the lower four are padding.
    const CCase cases[] = {
        {"WhiteRun8", white8, {0xFF}, {0x98}},
        // White 0 (00110101), then black 4 (011).
        {"BlackFirst", black4, {0x0F}, Bits("00110101 011")},
        // White make-up 2560 (000000011111) and terminating 40 (00101001).
        {"MakeupAndTerminating", long2600, TBytes(325, 0x00), Bits("000000011111 00101001")},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Encode(test.row, test.parameters), test.coded);
    }
}

TEST(CCITTFaxEncodeTest, EndOfBlockAndTagBits) {
    const TBytes blankRow(1, 0x00);
    // K < 0: V0 (the whole row matches the reference), then EOFB.
    EXPECT_EQ(Encode(blankRow, Parameters(-1, 8)), Bits("1 000000000001 000000000001"));
    // K = 0: white 8, then RTC.
    std::string rtc;
    for (int i = 0; i < 6; ++i) rtc += "000000000001 ";
    EXPECT_EQ(Encode(blankRow, Parameters(0, 8)), Bits("10011 " + rtc));
    // K = 2: rows 0 and 2 carry tag 1 and white 8, row 1 tag 0 and V0; each
    // EOL of the RTC is followed by a 1.
    std::string taggedRtc;
    for (int i = 0; i < 6; ++i) taggedRtc += "000000000001 1 ";
    // With K = 2 a one-dimensional row comes at least every second row, so that damage cannot
    // spread further through the reference rows.
    EXPECT_EQ(Encode(TBytes(3, 0x00), Parameters(2, 8)), Bits("1 10011 0 1 1 10011 " + taggedRtc));
}

TEST(CCITTFaxEncodeTest, AlignmentOfRowsAndEols) {
    const TBytes rows(2, 0x00);
    CCCITTParameters aligned = Parameters(-1, 8);
    aligned.m_encodedByteAlign = true;
    aligned.m_endOfBlock = false;
    // V0 takes one bit, and seven zeros bring the next row to a byte boundary.
    EXPECT_EQ(Encode(rows, aligned), Bits("10000000 10000000"));
    // Each EOL ends on a byte boundary.
    CCCITTParameters eols = Parameters(0, 8);
    eols.m_rowAlign = true;
    eols.m_endOfLine = true;
    eols.m_endOfBlock = false;
    // Fill bits go in front of an EOL: 4 + 12 bits make 2 bytes, then 5 + 7 + 12 bits make 3 more
    // for each row. The closing EOL is written although the end-of-block marker is off.
    EXPECT_EQ(Encode(rows, eols),
              Bits("0000 000000000001 10011 0000000 000000000001 10011 0000000 000000000001"));
    // Group 4 drops the flags in the caller's record.
    CCCITTParameters group4 = eols;
    group4.m_k = -1;
    // No target is needed, since the flags are cleared during construction.
    CObjectPtr<CCCITTFaxEncodeFilter>(new CCCITTFaxEncodeFilter(nullptr, &group4, nullptr));
    EXPECT_FALSE(group4.m_rowAlign);
    EXPECT_FALSE(group4.m_endOfLine);
}

TEST(CCITTFaxEncodeTest, AcceptsWholeRowsOnly) {
    const CObjectPtr<CTestStream> target(new CTestStream);
    CCCITTParameters parameters = Parameters(0, 16);
    parameters.m_endOfBlock = false;
    parameters.m_rows = 3;
    const TBytes data(3, 0x00);
    {
        const CObjectPtr<CCCITTFaxEncodeFilter> encoder(
            new CCCITTFaxEncodeFilter(target, &parameters, nullptr));
        EXPECT_TRUE(encoder->IsValid());
        EXPECT_EQ(encoder->GetPreferredBufferSize(), 6u);
        // A row of 16 columns has 2 bytes. The third byte is not kept, so the caller has to offer
        // it again together with the rest of its row.
        EXPECT_EQ(encoder->Write(data.data(), 3), 2u);
        // Half a row is refused outright, even right after a write that left the same half over.
        EXPECT_EQ(encoder->Write(data.data(), 1), 0u);
        // The position counts the bytes accepted, not the coded ones.
        EXPECT_EQ(encoder->Tell(), 2);
    }
    // White 16: 101010.
    EXPECT_EQ(target->m_data, Bits("101010"));
}

// --- Damaged input ------------------------------------------------------------

TEST(CCITTFaxDecodeTest, DamagedInputsStayInBounds) {
    std::vector<TBytes> inputs;
    for (const auto& damaged : Testing::DamagedInputs(ReadFile(DataPath("ccitt/g3-2d.bin")), 60, 5))
        inputs.push_back(damaged.bytes);
    // Inputs that once broke the decoder.
    const std::filesystem::path fuzzFolder = DataPath("fuzz");
    if (std::filesystem::exists(fuzzFolder)) {
        for (const auto& entry : std::filesystem::directory_iterator(fuzzFolder)) {
            // A result of 0 means that the name starts with "ccitt-"; passing 0 as the position
            // keeps rfind from looking further into the name.
            if (entry.path().filename().string().rfind("ccitt-", 0) == 0)
                inputs.push_back(ReadFile(entry.path().string()));
        }
    }
    for (const TBytes& input : inputs) {
        for (const int k : {-1, 0, 1, 2000}) {
            CCCITTParameters parameters = Parameters(k, 159);
            // EOLs belong to the Group 3 codings, so the flag is left off for the negative k.
            parameters.m_endOfLine = k >= 0;
            CCollectingHandler handler;
            // What a damaged input decodes to is left open, and so are the reports. The check is
            // that output comes in whole rows: 159 columns take (159 + 7) / 8 = 20 bytes.
            EXPECT_EQ(Decode(input, parameters, &handler).size() % 20, 0u);
        }
    }
}

}  // namespace
}  // namespace ZAZ
