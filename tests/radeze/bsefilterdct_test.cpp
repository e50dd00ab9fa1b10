/*
 * Tests the DCT decode and encode filters against JPEG fixtures whose decoded samples were written
 * by djpeg, so the expected pixels come from outside the filters. Decode runs a whole JPEG through
 * a decode filter and gathers samples, parameters and reported codes; Encode does the reverse from
 * settings that RowSettings fills in. The damage tests patch or cut bytes of the same small
 * baseline fixture at offsets found by searching for its markers. The remaining tests drive a
 * filter directly to check reads, Reset, sizes and validity.
 */
#include "radeze/bsefilterdct.h"

#include <gtest/gtest.h>
#include <jerror.h>
#include <jpeglib.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "codec_test_support.h"

namespace ZAZ {
namespace {

using namespace Testing;

constexpr int kWidth = 24, kHeight = 16;
// Three bytes a pixel: a row takes 24 * 3 = 72 bytes and the whole image 72 * 16 = 1152.
constexpr size_t kRowSize = kWidth * 3;

TBytes ReadFile(const char* name) {
    // A file that can't be opened yields no bytes rather than an exception, so a missing fixture
    // shows up as a failed comparison in the test that uses it.
    std::ifstream file(CVRN_TEST_DATA_DIR + "/dct/" + name, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), {});
}

// The samples of a binary PPM that djpeg wrote (a header of three lines).
TBytes PpmSamples(const char* name) {
    const TBytes ppm = ReadFile(name);
    auto samples = ppm.begin();
    // The iterator still advances after the third newline is counted, so it ends on the first
    // sample. Sample bytes equal to a newline are not counted, because the loop is over by then. A
    // comment line in the header would shift the result.
    for (int lines = 0; lines < 3 && samples != ppm.end(); ++samples) lines += *samples == '\n';
    return TBytes(samples, ppm.end());
}

// The fixture made by cjpeg, and the samples djpeg decodes from it.
TBytes Jpeg() {
    return ReadFile("gradient.jpg");
}
TBytes DjpegSamples() {
    return PpmSamples("gradient-djpeg.ppm");
}

// What one decoding yields: the samples, the parameters as the filter left them, and the codes
// reported on the way.
struct TDecoded {
    TBytes samples;
    CDCTParameters parameters;
    std::vector<TPDFErrorCode> codes;
};

// The parameters are taken by value and the filter gets the address of this copy. What it learns
// from the JPEG header therefore lands in the result, while the caller's object stays as it was
// and can be used for another run.
TDecoded Decode(const TBytes& jpeg, CDCTParameters parameters = {}, size_t piece = 4096) {
    CCollectingHandler handler;
    TDecoded result;
    result.samples = DecodeWith(
        [&](IByteStream* source) { return new CDCTDecodeFilter(source, &parameters, &handler, nullptr); },
        jpeg, piece);
    // Copied only after DecodeWith has returned, when the filter has filled in what the header
    // says.
    result.parameters = parameters;
    result.codes = ReportedCodes(handler);
    return result;
}

TEST(DCTFilterTest, DecodesTheSamplesDjpegGives) {
    const TBytes jpeg = Jpeg();
    // Bytes before the start-of-image marker have to be skipped without a report, as the empty
    // code list below requires.
    TBytes withGarbage = BytesOf("leading garbage");
    withGarbage.insert(withGarbage.end(), jpeg.begin(), jpeg.end());
    for (const TBytes& data : {jpeg, withGarbage}) {
        // Five rows are 360 bytes, so the 1152 bytes of the image don't divide evenly: three full
        // pieces leave a last one of 72 bytes.
        const TDecoded decoded = Decode(data, {}, kRowSize * 5);
        EXPECT_EQ(decoded.samples, DjpegSamples());
        EXPECT_TRUE(decoded.codes.empty());
        // The parameters went in with their defaults, so these values were set by the filter from
        // the data.
        EXPECT_EQ(decoded.parameters.m_width, kWidth);
        EXPECT_EQ(decoded.parameters.m_height, kHeight);
        EXPECT_EQ(decoded.parameters.m_components, 3);
        EXPECT_EQ(decoded.parameters.m_colorSpace, 2);
        EXPECT_EQ(decoded.parameters.m_colorTransform, 1);
    }
}

TEST(DCTFilterTest, ReadsRowsResetsAndTellsItsSizes) {
    const CObjectPtr<CTestStream> source(new CTestStream(Jpeg()));
    // Neither parameters nor an error context are given; the filter has to work without both.
    const CObjectPtr<CDCTDecodeFilter> decoder(new CDCTDecodeFilter(source, nullptr, nullptr, nullptr));
    ASSERT_TRUE(decoder->IsValid());
    // Both sizes are asked for before any read, so they have to come from the header: 72 * 16 =
    // 1152 bytes.
    EXPECT_EQ(decoder->GetLength(), static_cast<long long>(kRowSize * kHeight));
    EXPECT_EQ(decoder->GetPreferredBufferSize(), kRowSize * kHeight);
    // Two rows and 10 bytes, 154 in all, so the read stops inside the third row. Reset then has to
    // drop the rest of that row as well as rewind the source, or the full read below would not
    // start at the first sample.
    TBytes buffer(kRowSize * 2 + 10);
    EXPECT_EQ(decoder->Read(buffer.data(), buffer.size()), buffer.size());
    EXPECT_TRUE(decoder->Reset());
    EXPECT_EQ(decoder->Tell(), 0);
    EXPECT_EQ(ReadRest(decoder, kRowSize * 3), DjpegSamples());
}

TEST(DCTFilterTest, ReadsSeeksAndSkipsEndInsideRows) {
    const CObjectPtr<CTestStream> source(new CTestStream(Jpeg()));
    const CObjectPtr<CDCTDecodeFilter> decoder(new CDCTDecodeFilter(source, nullptr, nullptr, nullptr));
    ExpectReadsInsideRows(decoder, DjpegSamples());
}

// Data cut inside their scans end as djpeg ends them: with the premature end
// reported and the full height, the rows the data lack completed by libjpeg.
TEST(DCTFilterTest, DataCutShortDeliverTheFullHeightAsDjpegDoes) {
    // Both modes matter because a baseline scan can be decoded row by row, while a progressive
    // image is built up over several scans.
    for (const std::string mode : {"baseline", "progressive"}) {
        SCOPED_TRACE(mode);
        const TDecoded decoded = Decode(ReadFile(("cut-" + mode + ".jpg").c_str()));
        EXPECT_EQ(decoded.samples, PpmSamples(("cut-" + mode + "-djpeg.ppm").c_str()));
        EXPECT_EQ(decoded.parameters.m_height, 48);
        // The comparison fixes order and number: the end of the input is reported first, then the
        // marker met inside the scan, each once. Both come through with default parameters,
        // without the strict flag.
        EXPECT_EQ(decoded.codes, (std::vector<TPDFErrorCode>{CDCTError::CodeOf(JWRN_JPEG_EOF),
                                                             CDCTError::CodeOf(JWRN_HIT_MARKER)}));
    }
}

// The baseline frame header of a JPEG, or its end.
TBytes::iterator FindStartOfFrame(TBytes& jpeg) {
    // The result points into the caller's vector so that tests can patch the header in place; it
    // becomes invalid once that vector grows. A progressive frame starts with 0xFF 0xC2 and is not
    // found.
    const unsigned char startOfFrame[] = {0xFF, 0xC0};
    return std::search(jpeg.begin(), jpeg.end(), std::begin(startOfFrame), std::end(startOfFrame));
}

// The data's own tables, or none, read before the data.
TEST(DCTFilterTest, TablesStreamComesFirstAndMayBeEmpty) {
    TBytes jpeg = Jpeg();
    // Everything from the start of the image up to the frame header, closed below with an
    // end-of-image marker so that it is a complete tables-only stream. The data keep their own
    // copy of these tables, so the expected samples are the same for both tables streams.
    TBytes tables(jpeg.begin(), FindStartOfFrame(jpeg));
    tables.insert(tables.end(), {0xFF, 0xD9});
    // An empty tables stream must not be reported as empty input, which is an error for the image
    // data itself.
    for (const TBytes& given : {tables, TBytes{}}) {
        CCollectingHandler handler;
        const CObjectPtr<CTestStream> source(new CTestStream(jpeg)), tablesSource(new CTestStream(given));
        const CObjectPtr<CDCTDecodeFilter> decoder(
            new CDCTDecodeFilter(source, nullptr, &handler, tablesSource));
        EXPECT_EQ(ReadRest(decoder), DjpegSamples()) << given.size();
        EXPECT_TRUE(handler.errors.empty()) << given.size();
    }
}

TEST(DCTFilterTest, DataWithoutAnImageAreAnError) {
    const TBytes jpeg = Jpeg();
    const unsigned char startOfScan[] = {0xFF, 0xDA};
    const TBytes headers(jpeg.begin(), std::search(jpeg.begin(), jpeg.end(), startOfScan, startOfScan + 2));
    TBytes notJpeg = BytesOf("GIF89a");
    // The 0xFF sets this case apart from the one without a marker. Data with no such byte are
    // reported like empty input; here one is found, but 0x00 follows it instead of the 0xD8 of a
    // start of image.
    notJpeg.insert(notJpeg.end(), {0xFF, 0x00, 0x01});
    struct Case {
        const char* name;
        TBytes data;
        std::vector<TPDFErrorCode> codes;
    };
    // The last case reports twice: first a warning that the headers simply stop, then the error
    // that no scan followed the frame.
    const Case cases[] = {
        {"empty", {}, {CDCTError::CodeOf(JERR_INPUT_EMPTY)}},
        {"no marker", BytesOf("no image here"), {CDCTError::CodeOf(JERR_INPUT_EMPTY)}},
        {"not a JPEG", notJpeg, {CDCTError::CodeOf(JERR_NO_SOI)}},
        {"no scan", headers, {CDCTError::CodeOf(JWRN_JPEG_EOF), CDCTError::CodeOf(JERR_SOF_NO_SOS)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCollectingHandler handler;
        const CObjectPtr<CTestStream> source(new CTestStream(c.data));
        const CObjectPtr<CDCTDecodeFilter> decoder(new CDCTDecodeFilter(source, nullptr, &handler, nullptr));
        // No read is made here. Constructing the filter and asking for its validity has to be
        // enough to parse the header and report what is wrong with it.
        EXPECT_FALSE(decoder->IsValid());
        EXPECT_EQ(ReportedCodes(handler), c.codes);
    }
}

TEST(DCTFilterTest, ErrorsCarryTheLinkedLibrarysMessage) {
    // The frame header's sample precision set to 7 bits.
    TBytes jpeg = Jpeg();
    const auto frame = FindStartOfFrame(jpeg);
    ASSERT_NE(frame, jpeg.end());
    // The frame header is the marker (2 bytes), the segment length (2 bytes) and then the
    // precision, hence offset 4.
    frame[4] = 7;
    const TDecoded decoded = Decode(jpeg);
    ASSERT_EQ(decoded.codes.size(), 1u);
    const TPDFErrorCode code = decoded.codes[0];
    EXPECT_EQ(code, CDCTError::CodeOf(JERR_BAD_PRECISION));
    unsigned short text[200];
    // The text comes as 16-bit units and is measured up to its terminating zero on the next line.
    ASSERT_TRUE(CErrorHandler::GetMessage(code, text, 200));
    const std::string message(text, text + std::char_traits<unsigned short>::length(text));
    // The placeholder stays in the text because the message is looked up from the code alone,
    // which does not carry the precision found.
    EXPECT_EQ(message, "Error in DCT stream: Unsupported JPEG data precision %d.");
    EXPECT_TRUE(decoded.samples.empty());
}

// A progressive frame keeps the coefficients of the whole image: 60000 x
// 60000 samples would take gigabytes, so the header alone has to fail.
TEST(DCTFilterTest, ProgressiveFrameBeyondTheMemoryLimitFails) {
    TBytes jpeg = Jpeg();
    const auto frame = FindStartOfFrame(jpeg);
    ASSERT_NE(frame, jpeg.end());
    // Changing the second marker byte from 0xC0 to 0xC2 turns the baseline frame into a
    // progressive one.
    frame[1] = 0xC2;
    const unsigned char huge[] = {0xEA, 0x60, 0xEA, 0x60};
    // Height and width follow the precision byte as two big-endian 16-bit numbers, 0xEA60 = 60000
    // each. At two bytes a coefficient, a single full-size component would need 7.2 billion bytes.
    std::copy(std::begin(huge), std::end(huge), frame + 5);
    const TDecoded decoded = Decode(jpeg);
    // libjpeg raises this when its arrays exceed the memory limit and it has no temporary file to
    // move them to.
    EXPECT_EQ(decoded.codes, std::vector<TPDFErrorCode>{CDCTError::CodeOf(JERR_NO_BACKING_STORE)});
    EXPECT_TRUE(decoded.samples.empty());
}

TEST(DCTFilterTest, MessagesMapByNameToTheTable) {
    // The numbers behind the jerror.h names can shift with the library's version, so these
    // literals pin each name to a code that must stay the same whichever library is linked.
    EXPECT_EQ(CDCTError::CodeOf(JERR_BAD_PRECISION), 0x8A040010u);
    EXPECT_EQ(CDCTError::CodeOf(JERR_NO_SOI), 0x8A040037u);
    EXPECT_EQ(CDCTError::CodeOf(JWRN_BOGUS_PROGRESSION), 0x03428976u);
    EXPECT_EQ(CDCTError::CodeOf(JWRN_EXTRANEOUS_DATA), 0x03428977u);
    EXPECT_EQ(CDCTError::CodeOf(JWRN_HUFF_BAD_CODE), 0x03428979u);
    EXPECT_EQ(CDCTError::CodeOf(JWRN_NOT_SEQUENTIAL), 0x0342897Du);
}

TEST(DCTFilterTest, DamageWarningsNeedTheStrictFlag) {
    // Four bytes of the entropy-coded data replaced: djpeg warns of a bad
    // Huffman code and decodes on.
    TBytes jpeg = Jpeg();
    const unsigned char startOfScan[] = {0xFF, 0xDA};
    const auto scan = std::search(jpeg.begin(), jpeg.end(), std::begin(startOfScan), std::end(startOfScan));
    ASSERT_NE(scan, jpeg.end());
    // The segment length is big-endian and counts its own two bytes but not the marker. For three
    // components it is 12, so the entropy-coded data start at scan + 14 and the damage at scan +
    // 34.
    const auto data = scan + 2 + (scan[2] << 8 | scan[3]) + 20;
    // Every byte really changes, since one that is already 0xFE becomes 0xFD. Neither value is
    // 0xFF, so the new bytes don't begin a marker.
    for (auto byte = data; byte != data + 4; ++byte) *byte = *byte == 0xFE ? 0xFD : 0xFE;
    CDCTParameters strict;
    strict.m_strict = true;
    for (const CDCTParameters& parameters : {CDCTParameters{}, strict}) {
        const TDecoded decoded = Decode(jpeg, parameters);
        EXPECT_EQ(decoded.samples.size(), kRowSize * kHeight);
        // The samples arrive in full either way; the flag decides only whether the bad Huffman
        // code is reported. The literal is the code that JWRN_HUFF_BAD_CODE maps to.
        EXPECT_EQ(decoded.codes, parameters.m_strict ? std::vector<TPDFErrorCode>{0x03428979}
                                                     : std::vector<TPDFErrorCode>{});
    }
}

TEST(DCTFilterTest, ScanDataEndingEarlyDeliversEveryRowWithAWarning) {
    // The second half of the entropy-coded data cut away before the end
    // marker: the decoder meets the marker early and fills the rest.
    const TBytes jpeg = Jpeg();
    const unsigned char startOfScan[] = {0xFF, 0xDA};
    const auto scan = std::search(jpeg.begin(), jpeg.end(), std::begin(startOfScan), std::end(startOfScan));
    ASSERT_NE(scan, jpeg.end());
    const auto data = scan + 2 + (scan[2] << 8 | scan[3]);
    // The last two bytes are the end marker and don't count as scan data: of 300 data bytes, the
    // first 150 would be kept.
    TBytes cut(jpeg.begin(), data + (jpeg.end() - 2 - data) / 2);
    // The cut may split a stuffed 0xFF 0x00 pair. A lone 0xFF left at the end is dropped so that
    // it does not run into the marker added next.
    if (cut.back() == 0xFF) cut.pop_back();
    cut.insert(cut.end(), {0xFF, 0xD9});
    const TDecoded decoded = Decode(cut);
    EXPECT_EQ(decoded.samples.size(), kRowSize * kHeight);
    // Unlike the Huffman warning, this one is reported without the strict flag.
    EXPECT_EQ(decoded.codes, std::vector<TPDFErrorCode>{0x0A048078u});
    EXPECT_EQ(CDCTError::CodeOf(JWRN_HIT_MARKER), 0x0A048078u);
    EXPECT_EQ(GetErrorLevel(0x0A048078u), kLevelWarning);
}

TEST(DCTFilterTest, DamagedDataNeverCrash) {
    for (const CDamagedInput& input : DamagedInputs(Jpeg(), 60, 11)) {
        CDCTParameters parameters;
        parameters.m_strict = true;
        // A damaged input may ask for tiny pieces; they are raised to at least one row of 72
        // bytes.
        const TDecoded decoded = Decode(input.bytes, parameters, std::max(input.piece, kRowSize));
        // Only an upper bound can be checked, since damaged data may deliver anything from nothing
        // to the whole image.
        EXPECT_LE(decoded.samples.size(), kRowSize * kHeight);
    }
}

bool HasMarker(const TBytes& jpeg, unsigned char marker) {
    // The pair is searched for anywhere in the data, not just at segment starts. Inside
    // entropy-coded data 0xFF is followed by 0x00 or a restart marker, so the application markers
    // tested here don't turn up there by chance.
    const unsigned char bytes[] = {0xFF, marker};
    return std::search(jpeg.begin(), jpeg.end(), std::begin(bytes), std::end(bytes)) != jpeg.end();
}

// Settings for rows of kWidth samples, kHeight rows.
CDCTParameters RowSettings(int components, int colorSpace, int transform, double resolution = 0) {
    CDCTParameters settings;
    settings.m_width = kWidth;
    settings.m_height = kHeight;
    settings.m_components = components;
    settings.m_colorSpace = colorSpace;
    settings.m_colorTransform = transform;
    settings.m_xResolution = settings.m_yResolution = resolution;
    return settings;
}

TBytes Encode(CDCTParameters settings, const TBytes& samples, IErrorContext* context = nullptr) {
    // Three whole rows at a time.
    const size_t piece = static_cast<size_t>(settings.m_width * settings.m_components) * 3;
    return EncodeWith([&](IByteStream* target) { return new CDCTEncodeFilter(target, &settings, context); },
                      samples, piece);
}

TEST(DCTFilterTest, EncoderWritesJfifOnlyWithAResolutionAndAdobeOnlyForYcck) {
    constexpr unsigned char kJfif = 0xE0, kAdobe = 0xEE;
    struct Case {
        int components, colorSpace, transform;
        double resolution;
        bool jfif, adobe;
    };
    // The last two cases differ only in the transform: four components get the Adobe marker with 2
    // but not with -1. The first two differ only in the resolution, where 0 leaves the JFIF header
    // out.
    for (const Case& c : {Case{3, 2, 1, 300, true, false}, Case{3, 2, 1, 0, false, false},
                          Case{4, 4, -1, 0, false, false}, Case{4, 4, 2, 0, false, true}}) {
        const TBytes jpeg = Encode(RowSettings(c.components, c.colorSpace, c.transform, c.resolution),
                                   TBytes(static_cast<size_t>(kWidth * kHeight * c.components), 0x80));
        EXPECT_EQ(HasMarker(jpeg, kJfif), c.jfif)
            << c.components << " " << c.transform << " " << c.resolution;
        EXPECT_EQ(HasMarker(jpeg, kAdobe), c.adobe)
            << c.components << " " << c.transform << " " << c.resolution;
        CDCTParameters parameters;
        // The decoder has to find the component count by itself: 1152 bytes for three components,
        // 1536 for four.
        EXPECT_EQ(Decode(jpeg, parameters).samples.size(),
                  static_cast<size_t>(kWidth * kHeight * c.components));
    }
}

TEST(DCTFilterTest, RequestedTransformAppliesOnlyWithoutAdobeMarker) {
    // Red stored as YCbCr without any marker.
    TBytes red(kRowSize * kHeight);
    for (size_t i = 0; i < red.size(); i += 3) red[i] = 255;
    // With no resolution and three components, the encoder writes neither a JFIF nor an Adobe
    // marker, so nothing in the file names the colour model and the requested transform decides.
    const TBytes jpeg = Encode(RowSettings(3, 2, 1), red);
    CDCTParameters untouched, converted;
    untouched.m_colorTransform = 0;
    converted.m_colorTransform = 1;
    EXPECT_GT(Decode(jpeg, converted).samples[0], 240);
    // The luma of pure red is about 0.299 * 255 = 76, well below the limit.
    EXPECT_LT(Decode(jpeg, untouched).samples[0], 120);  // the luma of red, read as R
}

TEST(DCTFilterTest, EncodedRowsDecodeBack) {
    CDCTParameters settings = RowSettings(3, 2, 1, 300);
    settings.m_quality = 100;
    CCollectingHandler handler;
    const TBytes samples = DjpegSamples();
    const TBytes jpeg = Encode(settings, samples, &handler);
    EXPECT_TRUE(handler.errors.empty());
    const TDecoded decoded = Decode(jpeg);
    EXPECT_TRUE(decoded.codes.empty());
    // Has to stop the test on a mismatch, because the loop below indexes both buffers with one
    // counter.
    ASSERT_EQ(decoded.samples.size(), samples.size());
    // Lossy, with subsampled colour: close on average.
    double difference = 0;
    // The bytes are promoted to int before the subtraction, so negative differences are kept and
    // abs sees the true distance.
    for (size_t i = 0; i < samples.size(); ++i) difference += std::abs(decoded.samples[i] - samples[i]);
    EXPECT_LT(difference / static_cast<double>(samples.size()), 4.0);
    // The resolution made the trip through the JFIF header, which is why this test sets it to 300.
    EXPECT_EQ(decoded.parameters.m_xResolution, 300);
    EXPECT_EQ(decoded.parameters.m_yResolution, 300);
}

}  // namespace
}  // namespace ZAZ
