/*
 * Feeds hand-made PNG and TIFF predicted rows through the prediction decode filter and compares
 * what comes out byte by byte, along with the log lines for rows or parameters it can't handle.
 * The helpers build on each other: one fills in a parameter set, one puts a filter on top of an
 * in-memory stream, and one drains that filter in reads of a chosen size. One test chains the
 * filter behind a Flate decoder to read a real cross-reference stream. The rest cover reads across
 * row borders, reset, rows cut short, the encoder that takes no data, and random input.
 */
#include "radeze/bsefilterprediction.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "codec_test_support.h"
#include "radeze/bsefilterflate.h"

namespace ZAZ {
namespace {

using Testing::CTestStream;
using Testing::TBytes;

// Columns count pixels, so a decoded row has colors * columns * bitsPerComponent / 8 bytes,
// rounded up. With predictors from 10 on, each encoded row has one more byte in front, naming its
// algorithm: Parameters(12, 2, 2) reads 5 bytes and delivers 4.
CPredictionParameters Parameters(int predictor, int colors, int columns, int bitsPerComponent = 8) {
    CPredictionParameters parameters;
    parameters.m_predictor = predictor;
    parameters.m_colors = colors;
    parameters.m_columns = columns;
    parameters.m_bitsPerComponent = bitsPerComponent;
    return parameters;
}

// The filter outlives both the local stream pointer and this by-value copy of the parameters. It
// must therefore hold its own reference to the stream and take what it needs from the parameters
// in its constructor.
CObjectPtr<CPredictionDecodeFilter> Predictor(const TBytes& data, CPredictionParameters parameters) {
    const CObjectPtr<CTestStream> source(new CTestStream(data));
    return CObjectPtr<CPredictionDecodeFilter>(new CPredictionDecodeFilter(source, &parameters));
}

TBytes Decode(const TBytes& data, const CPredictionParameters& parameters, size_t piece = 1000) {
    return Testing::ReadRest(Predictor(data, parameters), piece);
}

TEST(PredictionFilterTest, PngRowsChooseTheirOwnAlgorithm) {
    const TBytes rows = {
        2, 1,  2, 3,  // Up above the all-zero row: as read
        1, 10, 5, 5,  // Sub
        2, 1,  1, 1,  // Up
        3, 0,  0, 0,  // Average, without overflow of a + b
        4, 1,  1, 1,  // Paeth
        0, 7,  8, 9,  // None
        5, 3,  3, 3,  // unknown: kept as read
        2, 1,  1, 1,  // Up from the row kept as read
    };
    const TBytes expected = {1, 2,  3,  10, 15, 20, 11, 16, 21, 5, 10, 15,
                             6, 11, 16, 7,  8,  9,  3,  3,  3,  4, 4,  4};
    // The byte in front of each row picks the algorithm, so all six PNG predictor values must
    // decode these rows alike. The single log record belongs to the one row tagged 5.
    for (int predictor = 10; predictor <= 15; ++predictor) {
        Testing::CLogCapture log;
        EXPECT_EQ(Decode(rows, Parameters(predictor, 1, 3)), expected) << predictor;
        EXPECT_EQ(log.Records(), std::vector<std::string>{"PDF Predictor: Unknown PNG predictor 5."});
    }
}

// In the Average row, the third byte is 255 + (200 + 250) / 2 = 480, stored as 224. A sum cut to a
// byte would be 194 and give 96 instead. In the Paeth row, the third byte has a = 201, b = 224, c
// = 200, so b is nearest and 1 + 224 = 225.
TEST(PredictionFilterTest, PngAverageAndPaethUseWholePixels) {
    // Two colours of 8 bits: a is the byte two places to the left.
    const TBytes rows = {
        0, 200, 100, 250, 60,   // None
        3, 100, 0,   255, 255,  // Average: 200 + 250 needs more than a byte
        4, 1,   1,   1,   1,    // Paeth
    };
    EXPECT_EQ(Decode(rows, Parameters(12, 2, 2)),
              (TBytes{200, 100, 250, 60, 200, 50, 224, 54, 201, 51, 225, 55}));
}

// The first byte of a row has a = c = 0, so Paeth takes b there: 10 + 5 = 15 in the first case,
// and 255 + 1 wraps to 0 in the second, which sets up the a of the byte that follows. If c won the
// tie in the second case, the last byte would be 1 and not 3.
TEST(PredictionFilterTest, PaethChoosesLeftThenAboveOnTies) {
    // Second row, second byte: a = 15, b = c = 5 gives pa = 0: a is chosen.
    EXPECT_EQ(Decode({0, 5, 5, 4, 10, 1}, Parameters(12, 1, 2)), (TBytes{5, 5, 15, 16}));
    // Second row, second byte: a = 0, b = 3, c = 1 gives pa = 2, pb = pc = 1:
    // b is chosen.
    EXPECT_EQ(Decode({0, 1, 3, 4, 255, 0}, Parameters(12, 1, 2)), (TBytes{1, 3, 0, 3}));
}

TEST(PredictionFilterTest, CrossReferenceStreamWrittenByQpdf) {
    // The fixture and the entries qpdf lists for it come from
    // data/filters/make_xref_stream.sh.
    std::ifstream pdfFile(CVRN_TEST_DATA_DIR + "/filters/xref_stream.pdf", std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(pdfFile)), {});
    std::ifstream listFile(CVRN_TEST_DATA_DIR + "/filters/xref_stream.txt");
    std::stringstream expected;
    expected << listFile.rdbuf();
    // A fixture that can't be opened reads as an empty string. Stopping here keeps the substr
    // below from throwing.
    ASSERT_FALSE(pdf.empty());

    // The last startxref is the one in force when a file has been updated. The 10 steps over the
    // word and its line end, and stoul stops at the first character after the digits.
    const size_t xref = std::stoul(pdf.substr(pdf.rfind("startxref") + 10));
    const std::string dictionary = pdf.substr(xref, pdf.find("stream", xref) - xref);
    // The field widths add up to 1 + 2 + 1 = 4 bytes an entry, the same as the columns. The fixed
    // parameters and the row arithmetic below hold only for this layout.
    ASSERT_NE(dictionary.find("/W [ 1 2 1 ]"), std::string::npos);
    ASSERT_NE(dictionary.find("/Columns 4 /Predictor 12"), std::string::npos);
    const size_t length = std::stoul(dictionary.substr(dictionary.find("/Length") + 8));
    // The search starts at the word "stream", so the data begins after the line end that follows
    // it.
    const size_t data = pdf.find('\n', xref + dictionary.size()) + 1;

    const CObjectPtr<CTestStream> source(
        new CTestStream(TBytes(pdf.begin() + data, pdf.begin() + data + length)));
    const CObjectPtr<CFlateDecodeFilter> flate(new CFlateDecodeFilter(source, nullptr, false));
    CPredictionParameters parameters = Parameters(12, 1, 4);
    const CObjectPtr<CPredictionDecodeFilter> predictor(new CPredictionDecodeFilter(flate, &parameters));
    const TBytes entries = Testing::ReadRest(predictor);
    ASSERT_EQ(entries.size() % 4, 0u);

    std::string listed;
    // Rows are taken as object numbers, which works for a table that starts at object 0. Row 0
    // heads the free list and is not in qpdf's listing, so its type is checked separately below.
    for (size_t row = 1; row < entries.size() / 4; ++row) {
        const unsigned char* entry = &entries[row * 4];
        // Fields are big-endian. For type 1 this is the file offset and the last byte is the
        // generation; otherwise it is the number of the object stream and the last byte is the
        // index in it, with generation 0.
        const int field2 = entry[1] << 8 | entry[2];
        listed += std::to_string(row) + "/" + std::to_string(entry[0] == 1 ? entry[3] : 0) + ": ";
        if (entry[0] == 1)
            listed += "uncompressed; offset = " + std::to_string(field2) + "\n";
        else
            listed += "compressed; stream = " + std::to_string(field2) +
                      ", index = " + std::to_string(entry[3]) + "\n";
    }
    EXPECT_EQ(entries[0], 0);
    EXPECT_EQ(listed, expected.str());
}

TEST(PredictionFilterTest, TiffUndoesHorizontalDifferences) {
    struct Case {
        const char* name;
        int bitsPerComponent;
        int colors;
        int columns;
        TBytes raw;
        TBytes expected;
    };
    // Sums wrap at the sample size and start afresh in each row: 200 + 100 gives 44, and the 200
    // itself takes nothing from the row before. 16-bit samples are big-endian, so 0x00FF + 0x0001
    // carries into 0x0100. With one bit, adding is exclusive or: 0x90 holds the pixels 10 01 00
    // 00, which become 10 11 11 11 = 0xBF. Twelve columns fill two bytes a row, and the four
    // padding bits stay zero.
    const Case cases[] = {
        {"8 bits, 1 colour", 8, 1, 4, {1, 1, 1, 1, 200, 100, 0, 0}, {1, 2, 3, 4, 200, 44, 44, 44}},
        {"8 bits, 3 colours", 8, 3, 2, {10, 20, 30, 1, 2, 3}, {10, 20, 30, 11, 22, 33}},
        {"16 bits, 3 colours, carry",
         16,
         3,
         2,
         {0x00, 0xFF, 0, 1, 0xFF, 0xFF, 0x00, 0x01, 0, 1, 0x00, 0x02},
         {0x00, 0xFF, 0, 1, 0xFF, 0xFF, 0x01, 0x00, 0, 2, 0x00, 0x01}},
        {"16 bits, 1 colour",
         16,
         1,
         3,
         {0x12, 0x34, 0x00, 0x01, 0x00, 0x01},
         {0x12, 0x34, 0x12, 0x35, 0x12, 0x36}},
        {"1 bit, 1 colour", 1, 1, 8, {0x80}, {0xFF}},
        {"1 bit, 1 colour, 12 columns", 1, 1, 12, {0x80, 0x80, 0x80, 0x00}, {0xFF, 0x00, 0xFF, 0xF0}},
        {"1 bit, 2 colours", 1, 2, 4, {0x90}, {0xBF}},
        {"1 bit, 1 column", 1, 1, 1, {0x80, 0x00}, {0x80, 0x00}},
    };
    // Reads of 3 bytes cut through rows and 16-bit samples, so the filter has to keep its place
    // between calls.
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.raw, Parameters(2, c.colors, c.columns, c.bitsPerComponent), 3), c.expected)
            << c.name;
    }
}

TEST(PredictionFilterTest, UnsupportedParametersLogAndDeliverNothing) {
    struct Case {
        CPredictionParameters parameters;
        const char* logged;
    };
    // A null message means only the empty output is checked. Two negative counts have a positive
    // product, so each must be tested by itself. INT_MAX squared still fits in 64 bits, but 16
    // times that does not, so the length must be refused before it is multiplied by the bits.
    const Case cases[] = {
        {Parameters(2, 1, 4, 4), "PDF Predictor: Bits per component is 4."},
        {Parameters(3, 1, 4), "Unimplemented predictor function 3."},
        {Parameters(12, 0, 4), nullptr},
        {Parameters(12, -2, -4), nullptr},
        {Parameters(2, -1, -8, 8), nullptr},
        {Parameters(12, INT_MAX, INT_MAX, 16),
         "PDF Predictor: a row of 4611686014132420609 samples of 16 bits is too long."},
    };
    for (const Case& c : cases) {
        Testing::CLogCapture log;
        EXPECT_TRUE(Decode(Testing::Pattern(100), c.parameters).empty());
        if (c.logged) {
            ASSERT_FALSE(log.Records().empty());
            EXPECT_EQ(log.Records()[0], c.logged);
        }
    }
}

// The second read takes 2 bytes left from the first row, 5 from the second and 3 from the third. A
// row border must not end a read early.
TEST(PredictionFilterTest, ReadsFillTheBufferAcrossRows) {
    const TBytes rows = {0, 1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10, 0, 11, 12, 13, 14, 15};
    const auto predictor = Predictor(rows, Parameters(10, 1, 5));
    EXPECT_EQ(predictor->GetPreferredBufferSize(), 8190u);
    unsigned char buffer[10];
    ASSERT_EQ(predictor->Read(buffer, 3), 3u);
    EXPECT_EQ(TBytes(buffer, buffer + 3), (TBytes{1, 2, 3}));
    ASSERT_EQ(predictor->Read(buffer, 10), 10u);
    EXPECT_EQ(TBytes(buffer, buffer + 10), (TBytes{4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(predictor->Tell(), 13);

    // A reset in the middle of a row starts again at the first row, above
    // an all-zero row.
    EXPECT_TRUE(predictor->Reset());
    EXPECT_EQ(predictor->Tell(), 0);
    EXPECT_EQ(Testing::ReadRest(predictor, 4), (TBytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

// The size is 8192 rounded down to whole rows: 27 rows of 300 bytes make 8100. A row longer than
// that, here 4 * 5000 * 2 bytes, is used whole, and unusable parameters leave 8192.
TEST(PredictionFilterTest, PreferredBufferSizeIsAWholeNumberOfRows) {
    EXPECT_EQ(Predictor({}, Parameters(12, 3, 100))->GetPreferredBufferSize(), 8100u);
    EXPECT_EQ(Predictor({}, Parameters(12, 4, 5000, 16))->GetPreferredBufferSize(), 40000u);
    EXPECT_EQ(Predictor({}, Parameters(12, 0, 5))->GetPreferredBufferSize(), 8192u);
}

// The zeros are filled in before prediction is undone. In the TIFF case they are differences of
// zero, so the 1 is repeated to the end of the row.
TEST(PredictionFilterTest, RowCutShortIsCompletedWithZeros) {
    // The second row's missing bytes are zeros, not the first row's bytes.
    EXPECT_EQ(Decode({0, 9, 9, 9, 9, 0, 1}, Parameters(12, 1, 4)), (TBytes{9, 9, 9, 9, 1, 0, 0, 0}));
    EXPECT_EQ(Decode({7, 7, 7, 7, 1}, Parameters(2, 1, 4)), (TBytes{7, 14, 21, 28, 1, 1, 1, 1}));
}

TEST(PredictionFilterTest, WithoutPredictionTheDataPassesThrough) {
    const TBytes data = Testing::Pattern(20000);
    EXPECT_EQ(Decode(data, CPredictionParameters()), data);
}

TEST(PredictionFilterTest, EncoderAcceptsNothing) {
    const CObjectPtr<CTestStream> target(new CTestStream);
    CPredictionParameters parameters = Parameters(12, 1, 4);
    {
        const CObjectPtr<CPredictionEncodeFilter> encoder(new CPredictionEncodeFilter(target, &parameters));
        const unsigned char data[4] = {1, 2, 3, 4};
        EXPECT_EQ(encoder->Write(data, 4), 0u);
    }
    EXPECT_TRUE(target->m_data.empty());
}

// The fixed seed makes the rounds repeatable. Even rounds use TIFF prediction, odd ones a PNG
// predictor. The size limit allows one extra row at its longest: 4 colours, 50 columns, 2 bytes a
// sample.
TEST(PredictionFilterTest, ArbitraryInputNeverCrashes) {
    std::mt19937 generator(3);
    for (int round = 0; round < 200; ++round) {
        const int predictor = round % 2 == 0 ? 2 : 10 + static_cast<int>(generator() % 6);
        const int depths[] = {1, 2, 4, 8, 16};
        const auto parameters = Parameters(predictor, 1 + static_cast<int>(generator() % 4),
                                           1 + static_cast<int>(generator() % 50), depths[generator() % 5]);
        const TBytes data = Testing::RandomBytes(generator() % 3000, round);
        Testing::CLogCapture log;
        // The last row may be completed with zeros.
        EXPECT_LE(Decode(data, parameters, 1 + generator() % 700).size(), data.size() + 4 * 50 * 2);
    }
}

}  // namespace
}  // namespace ZAZ
