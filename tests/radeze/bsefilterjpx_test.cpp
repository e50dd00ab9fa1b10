/*
 * Runs the JPEG 2000 decode and encode filters over fixture files and over images made in memory,
 * and compares samples, parameters and reported error codes. Decode and Encode at the top carry
 * nearly all the tests: each builds a filter on a memory stream, moves the bytes through it, lets
 * it go and only then hands back what it gave and the codes a collecting context gathered. The
 * decoder is checked against files of another encoder, whose samples are recomputed from a
 * formula, and the encoder by decoding its own output. CJPXParameters runs both ways: it describes
 * the image to the encoder and is filled in by the decoder. The remaining tests drive a filter
 * directly where the return values of single calls matter.
 */
#include "radeze/bsefilterjpx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "radeze/bseerrorhandling.h"
#include "radeze/bsememorystream.h"
#include "teststreams.h"

namespace ZAZ {
namespace {

using Testing::CLogCapture;
using Testing::Pattern;
using Testing::ReadRest;
using Testing::TBytes;

// Keeps the code of every report in order of arrival, whichever of the two reporting calls it came
// through, so a test can check both which errors came and how many.
class CCollectingContext : public IErrorContext {
public:
    // The context takes over the error object: the code is read out first, then the object is
    // deleted, so nothing may use it after this call.
    void OnReportError(CContextError* error) override {
        m_codes.push_back(error->GetErrorCode());
        delete error;
    }
    // Only the code is kept; the message arguments are not read.
    void OnReport(TPDFErrorCode code, va_list) override { m_codes.push_back(code); }
    CErrorHandler* OnGetErrorHandler() override { return nullptr; }
    void OnAddContextInfo(CContextError*) override {}

    std::vector<TPDFErrorCode> m_codes;
};

// A file that cannot be opened gives an empty vector, not an error, so a missing fixture shows up
// in the checks made on its bytes.
TBytes LoadFixture(const std::string& name) {
    std::ifstream file(CVRN_TEST_DATA_DIR + "/jpx/" + name, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The samples make_fixtures.sh wrote, in PDF layout.
TBytes FixtureSamples(int width, int height, int components, int depth) {
    TBytes out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                // Samples run pixel by pixel with the components interleaved. The cast keeps the
                // low byte: x 16, y 10, component 2 gives 112 + 130 + 100 = 342, stored as 86.
                if (depth == 8) {
                    out.push_back(static_cast<unsigned char>(x * 7 + y * 13 + c * 50));
                } else {
                    // 16-bit samples go out high byte first. For x 12, y 8, component 2 the sum is
                    // 12372 + 16424 + 24690 = 53486, or 0xD0EE, stored as D0 then EE.
                    unsigned v = (x * 1031 + y * 2053 + c * 12345) % 65536;
                    out.push_back(static_cast<unsigned char>(v >> 8));
                    out.push_back(static_cast<unsigned char>(v));
                }
            }
    return out;
}

// What one decoding gave. Valid samples and errors can occur together, as with data that end
// early.
struct Decoded {
    bool valid = false;
    TBytes samples;
    std::vector<TPDFErrorCode> errors;
};

Decoded Decode(const TBytes& data, CJPXParameters* parameters = nullptr) {
    CCollectingContext context;
    // The context must outlive the filter that reports to it. The inner block ends the filter
    // before the codes are copied, so a report made while it is destroyed is counted too.
    Decoded result;
    {
        const CObjectPtr<CJPXDecodeFilter> filter(new CJPXDecodeFilter(
            new CMemoryStream(data.data(), static_cast<unsigned long>(data.size())), parameters, &context));
        // Validity is asked before any row is read, so it tells what the constructor found; errors
        // met while reading appear only in the codes.
        result.valid = filter->IsValid();
        result.samples = ReadRest(filter, 777);
    }
    result.errors = context.m_codes;
    return result;
}

// Codes samples with the encoder; the file is complete when it returns.
TBytes Encode(CJPXParameters& parameters, const TBytes& samples,
              std::vector<TPDFErrorCode>* errors = nullptr) {
    CCollectingContext context;
    const CObjectPtr<CMemoryStream> target(new CMemoryStream());
    {
        // The end of this block destroys the filter, which must happen before the target is read
        // back. The target is held outside the block and so outlives it.
        const CObjectPtr<CJPXEncodeFilter> filter(new CJPXEncodeFilter(target, &parameters, &context));
        // Fewer samples than the image needs are allowed, but whatever is given must be taken by a
        // single Write.
        if (!samples.empty()) {
            EXPECT_EQ(filter->Write(samples.data(), samples.size()), samples.size());
        }
    }
    if (errors) *errors = context.m_codes;
    // Writing left the position at the end of the file, and ReadRest starts from the current
    // position.
    target->Seek(0);
    return ReadRest(target);
}

// Sets the basic image description only; palette, quality and Lab range keep their defaults unless
// a test changes them afterwards.
CJPXParameters Describe(int width, int height, int components, int depth, int colorSpace) {
    CJPXParameters p;
    p.m_width = width;
    p.m_height = height;
    p.m_components = components;
    p.m_bitsPerComponent = depth;
    p.m_colorSpace = colorSpace;
    return p;
}

struct ImageCase {
    const char* name;
    int width, height, components, depth, colorSpace;
};

TEST(JPXDecodeFilterTest, LosslessFilesFromAnotherEncoderGiveTheirSamples) {
    const ImageCase cases[] = {
        {"gray8.jp2", 17, 11, 1, 8, CJPXParameters::kGray},
        {"rgb8.jp2", 17, 11, 3, 8, CJPXParameters::kRGB},
        {"gray16.jp2", 13, 9, 1, 16, CJPXParameters::kGray},
        {"rgb16.jp2", 13, 9, 3, 16, CJPXParameters::kRGB},
        {"rgb8_tiled.j2k", 17, 11, 3, 8, CJPXParameters::kRGB},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        CJPXParameters p;
        const Decoded d = Decode(LoadFixture(c.name), &p);
        EXPECT_TRUE(d.valid);
        EXPECT_TRUE(d.errors.empty());
        EXPECT_EQ(p.m_width, c.width);
        EXPECT_EQ(p.m_height, c.height);
        EXPECT_EQ(p.m_components, c.components);
        EXPECT_EQ(p.m_bitsPerComponent, c.depth);
        EXPECT_EQ(p.m_colorSpace, c.colorSpace);
        EXPECT_EQ(d.samples, FixtureSamples(c.width, c.height, c.components, c.depth));
    }
}

// Precinct sizes given per resolution make far fewer packets than the
// 1 x 1 precincts a misread header would give, which the packet budget refuses.
TEST(JPXDecodeFilterTest, PrecinctSizesOfTheHeaderAreWeighedAsGiven) {
    // The picture is flat, with components 0, 10 and 20, except for one 64 x 64 square of 200
    // whose corner is at x 64, y 192.
    TBytes expected;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            for (int c = 0; c < 3; ++c)
                expected.push_back(
                    static_cast<unsigned char>(x >= 64 && x < 128 && y >= 192 && y < 256 ? 200 : 10 * c));
    CJPXParameters p;
    const Decoded d = Decode(LoadFixture("rgb8_precincts.j2k"), &p);
    EXPECT_TRUE(d.valid);
    EXPECT_TRUE(d.errors.empty());
    EXPECT_EQ(p.m_width, 512);
    EXPECT_EQ(p.m_height, 512);
    EXPECT_TRUE(d.samples == expected);
}

TEST(JPXDecodeFilterTest, ResetReadsTheRowsAgain) {
    const TBytes data = LoadFixture("rgb8.jp2");
    const CObjectPtr<CJPXDecodeFilter> filter(new CJPXDecodeFilter(
        new CMemoryStream(data.data(), static_cast<unsigned long>(data.size())), nullptr, nullptr));
    // The two passes read in pieces of 100 and 51 bytes, so neither the split of a row between
    // reads nor the piece size may change the rows.
    const TBytes first = ReadRest(filter, 100);
    EXPECT_EQ(filter->Tell(), 17 * 11 * 3);
    ASSERT_TRUE(filter->Reset());
    EXPECT_EQ(ReadRest(filter, 51), first);
    // Rows of 51 bytes, as many as fit 8192 bytes but not more than the height.
    EXPECT_EQ(filter->GetPreferredBufferSize(), 51u * 11);
}

TEST(JPXDecodeFilterTest, DataThatIsNotJpeg2000IsRefused) {
    // The last text needs its explicit length of 12: it starts with zero bytes, where a plain C
    // string would end. It is a JP2 signature box with nothing after it.
    const std::string texts[] = {"", "%PDF-1.7 not an image at all",
                                 std::string("\0\0\0\x0CjP  \r\n\x87\n", 12)};
    for (const std::string& text : texts) {
        const Decoded d = Decode(TBytes(text.begin(), text.end()));
        EXPECT_FALSE(d.valid);
        EXPECT_TRUE(d.samples.empty());
        ASSERT_EQ(d.errors.size(), 1u);
        // Only the low byte depends on the kit's result, so the mask checks the common part of the
        // code and leaves the reason open.
        EXPECT_EQ(d.errors[0] & 0xFFFFFF00u, 0x8A057F00u);
    }
    EXPECT_EQ(Decode(TBytes{'x'}).errors, std::vector<TPDFErrorCode>{0x8A057FED});
}

TEST(JPXDecodeFilterTest, TruncatedFilesNeverGiveMoreThanTheImage) {
    for (const char* name : {"rgb8.jp2", "rgb8_tiled.j2k", "gray16.jp2"}) {
        const TBytes whole = LoadFixture(name);
        // Cuts at 0, 3, 6 bytes and so on, always short of the whole file. A cut may be refused or
        // decoded in part, but a refusal must have been reported.
        for (std::size_t size = 0; size < whole.size(); size += 3) {
            CJPXParameters p;
            const Decoded d = Decode(TBytes(whole.begin(), whole.begin() + size), &p);
            if (!d.valid) {
                EXPECT_FALSE(d.errors.empty()) << name << " cut at " << size;
                continue;
            }
            // The factor 2 is the bytes of a 16-bit sample, which makes this an upper bound for
            // the 8-bit files as well.
            EXPECT_LE(d.samples.size(),
                      static_cast<std::size_t>(p.m_width) * p.m_height * p.m_components * 2);
        }
    }
}

TEST(JPXDecodeFilterTest, DataEndingEarlyGiveTheRowsTheyHoldAndReportTheEnd) {
    // The tiled fixture has tiles of 8 x 4, three across; rgb8.jp2 is one tile.
    struct Case {
        const char* name;
        std::size_t size;
        // Rows from the top that must be exact. At 500 bytes six tiles are complete, two rows of
        // tiles each 4 high, hence 8 rows.
        std::size_t wholeRows;
    };
    const Case cases[] = {
        {"rgb8_tiled.j2k", 500, 8},   // within the seventh tile
        {"rgb8_tiled.j2k", 233, 0},   // within the third tile-part's header
        {"rgb8_tiled.j2k", 720, 11},  // all but the end marker
        {"rgb8.jp2", 400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " cut at " << c.size);
        const TBytes whole = LoadFixture(c.name);
        ASSERT_LT(c.size, whole.size());
        const Decoded d = Decode(TBytes(whole.begin(), whole.begin() + c.size));
        EXPECT_TRUE(d.valid);
        EXPECT_EQ(d.errors, std::vector<TPDFErrorCode>{0x8A057FCE});
        // The full 17 x 11 x 3 bytes are delivered even when data are missing. What stands in the
        // rows after the whole ones is not checked.
        ASSERT_EQ(d.samples.size(), 17u * 11 * 3);
        const TBytes expected = FixtureSamples(17, 11, 3, 8);
        const std::size_t rowSize = 17 * 3;
        EXPECT_TRUE(
            std::equal(expected.begin(), expected.begin() + c.wholeRows * rowSize, d.samples.begin()));
    }
}

TEST(JPXEncodeFilterTest, LosslessFilesDecodeToTheSamplesWritten) {
    const ImageCase cases[] = {
        {"gray 8", 40, 30, 1, 8, CJPXParameters::kGray}, {"rgb 8", 33, 17, 3, 8, CJPXParameters::kRGB},
        {"cmyk 8", 9, 70, 4, 8, CJPXParameters::kCMYK},  {"rgb 16", 21, 5, 3, 16, CJPXParameters::kRGB},
        {"gray 1", 10, 7, 1, 1, CJPXParameters::kGray},  {"gray 4", 13, 3, 1, 4, CJPXParameters::kGray},
        {"lab 8", 16, 16, 3, 8, CJPXParameters::kLab},   {"one pixel", 1, 1, 3, 8, CJPXParameters::kRGB},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        CJPXParameters in = Describe(c.width, c.height, c.components, c.depth, c.colorSpace);
        // Rows are packed and rounded up to bytes: ten 1-bit samples take 2 bytes, thirteen 4-bit
        // samples 52 bits and so 7 bytes.
        const std::size_t rowSize = (std::size_t(c.width) * c.components * c.depth + 7) / 8;
        // The pattern also fills the padding bits, which would not survive the round trip, so the
        // last byte of each row is masked before encoding. For ten 1-bit samples the mask is 0xC0,
        // which keeps the top two bits.
        TBytes samples = Pattern(rowSize * c.height);
        // The padding bits of a row decode as zeros.
        if ((c.width * c.components * c.depth) % 8 != 0)
            for (int y = 0; y < c.height; ++y)
                samples[(y + 1) * rowSize - 1] &=
                    static_cast<unsigned char>(0xFF << (8 - (c.width * c.components * c.depth) % 8));
        std::vector<TPDFErrorCode> errors;
        const TBytes file = Encode(in, samples, &errors);
        EXPECT_TRUE(errors.empty());
        CJPXParameters out;
        const Decoded d = Decode(file, &out);
        EXPECT_TRUE(d.valid);
        EXPECT_EQ(d.samples, samples);
        EXPECT_EQ(out.m_colorSpace, c.colorSpace);
        EXPECT_EQ(out.m_bitsPerComponent, c.depth);
    }
}

TEST(JPXEncodeFilterTest, PaletteImagesKeepIndicesAndTable) {
    CJPXParameters in = Describe(12, 5, 1, 8, CJPXParameters::kRGB);
    const TBytes table = Pattern(4 * 3, 11);
    in.m_paletteEntries = 4;
    in.m_paletteColumns = 3;
    in.m_lookupTable = std::make_unique<unsigned char[]>(table.size());
    std::copy(table.begin(), table.end(), in.m_lookupTable.get());
    TBytes indices(12 * 5);
    // The indices repeat 0, 3, 2, 1 and so stay below the four entries of the table.
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<unsigned char>(i * 7 % 4);
    const TBytes file = Encode(in, indices);
    EXPECT_EQ(in.m_lookupTable, nullptr);  // the encoder took it over

    CJPXParameters out;
    // The flags are set before decoding because the decoder may change them; for this file they
    // must come back as given.
    out.m_flags = 0x1B;
    const Decoded d = Decode(file, &out);
    EXPECT_EQ(d.samples, indices);
    EXPECT_EQ(out.m_paletteEntries, 4);
    EXPECT_EQ(out.m_paletteColumns, 3);
    ASSERT_NE(out.m_lookupTable, nullptr);
    EXPECT_EQ(TBytes(out.m_lookupTable.get(), out.m_lookupTable.get() + 12), table);
    EXPECT_EQ(out.m_colorSpace, CJPXParameters::kRGB);
    EXPECT_EQ(out.m_flags, 0x1B);
    // The decoder delivers the indices themselves: one channel, though the table has three
    // columns.
    EXPECT_EQ(out.m_colourChannels, 1);
}

TEST(JPXEncodeFilterTest, UnwrittenRowsAreCodedAsZeros) {
    CJPXParameters in = Describe(8, 6, 3, 8, CJPXParameters::kRGB);
    // Three of the six rows, 72 of 144 bytes; the filter is destroyed with the rest unwritten.
    const TBytes half = Pattern(8 * 3 * 3);
    TBytes expected = half;
    expected.resize(8 * 3 * 6, 0);
    EXPECT_EQ(Decode(Encode(in, half)).samples, expected);
}

TEST(JPXEncodeFilterTest, EqualLabBoundsAreRefused) {
    CJPXParameters in = Describe(4, 4, 3, 8, CJPXParameters::kLab);
    // One pair of Lab bounds is made equal, which leaves a range of zero width.
    in.m_labRange[2] = in.m_labRange[3] = 20;
    std::vector<TPDFErrorCode> errors;
    // Encode still expects Write to take all 48 bytes, so the refusal shows in the empty file and
    // the code, not in the count written.
    EXPECT_TRUE(Encode(in, Pattern(48), &errors).empty());
    EXPECT_EQ(errors, std::vector<TPDFErrorCode>{0x8A057FF8});
}

TEST(JPXEncodeFilterTest, EmptyImageIsInvalidAndWritesNothing) {
    CJPXParameters in = Describe(5, 0, 1, 8, CJPXParameters::kGray);
    const CObjectPtr<CMemoryStream> target(new CMemoryStream());
    {
        const CObjectPtr<CJPXEncodeFilter> filter(new CJPXEncodeFilter(target, &in, nullptr));
        EXPECT_FALSE(filter->IsValid());
        const unsigned char byte = 1;
        EXPECT_EQ(filter->Write(&byte, 1), 0u);
    }
    // Checked after the filter is gone, since its destruction could also write to the target.
    EXPECT_EQ(target->GetLength(), 0);
    const CObjectPtr<CJPXEncodeFilter> noParameters(new CJPXEncodeFilter(target, nullptr, nullptr));
    EXPECT_FALSE(noParameters->IsValid());
}

TEST(JPXEncodeFilterTest, WritesBeyondTheImageAreNotTaken) {
    CJPXParameters in = Describe(4, 2, 1, 8, CJPXParameters::kGray);
    const CObjectPtr<CMemoryStream> target(new CMemoryStream());
    const CObjectPtr<CJPXEncodeFilter> filter(new CJPXEncodeFilter(target, &in, nullptr));
    const TBytes data = Pattern(6);
    // The image holds 8 bytes. Six are taken, a row and a half, then the two that are left, then
    // none; Tell counts only the bytes taken.
    EXPECT_EQ(filter->Write(data.data(), 6), 6u);
    EXPECT_EQ(filter->Write(data.data(), 6), 2u);
    EXPECT_EQ(filter->Write(data.data(), 6), 0u);
    EXPECT_EQ(filter->Tell(), 8);
}

TEST(JPXEncodeFilterTest, LowerQualityStillGivesTheWholeImage) {
    CJPXParameters in = Describe(64, 64, 3, 8, CJPXParameters::kRGB);
    in.m_quality = 50;
    TBytes samples(64 * 64 * 3);
    // A horizontal ramp: i / 3 is the pixel, % 64 its column, so all components of column 10 are
    // 40 and the largest value is 252.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>(i / 3 % 64 * 4);
    const TBytes lossy = Encode(in, samples);
    CJPXParameters lossless = Describe(64, 64, 3, 8, CJPXParameters::kRGB);
    EXPECT_LT(lossy.size(), Encode(lossless, samples).size());
    const Decoded d = Decode(lossy);
    // Must stop the test on a mismatch, because the loop below indexes both vectors by the same i.
    ASSERT_EQ(d.samples.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(d.samples[i], samples[i], 24) << i;
}

// Adds a channel definition box of (channel, type, association) triples to
// the end of the header box, which our encoder places after the file type box.
TBytes WithChannelDefs(TBytes file, const std::vector<std::array<unsigned, 3>>& definitions) {
    // The header box starts after the 12 bytes of the signature box and the 20 of the file type
    // box.
    constexpr std::size_t kHeaderBox = 32;
    // The first four bytes are the box length, filled in below once the box is complete; the last
    // two are the number of definitions.
    TBytes box{0, 0, 0, 0, 'c', 'd', 'e', 'f', 0, static_cast<unsigned char>(definitions.size())};
    for (const auto& d : definitions)
        for (unsigned v : d) {
            box.push_back(static_cast<unsigned char>(v >> 8));
            box.push_back(static_cast<unsigned char>(v));
        }
    // One byte of length is enough for up to 40 definitions. Four give 10 + 4 * 6 = 34.
    box[3] = static_cast<unsigned char>(box.size());
    // Only the low two bytes of the header box's length are read and written back, so the box must
    // stay below 65536 bytes.
    const std::size_t headerLength = file[kHeaderBox + 2] * 256 + file[kHeaderBox + 3];
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(kHeaderBox + headerLength), box.begin(),
                box.end());
    // The header box contains the new one, so its length must grow by the same amount, or a reader
    // would stop before the definitions. The insertion lies after these bytes, so their offsets
    // still hold.
    file[kHeaderBox + 3] = static_cast<unsigned char>(headerLength + box.size());
    file[kHeaderBox + 2] = static_cast<unsigned char>((headerLength + box.size()) >> 8);
    return file;
}

TEST(JPXDecodeFilterTest, OpacityChannelsAreFoundAndJudgedByTheFlags) {
    CJPXParameters in = Describe(4, 4, 4, 8, CJPXParameters::kRGB);
    const TBytes samples = Pattern(64);
    const TBytes file = Encode(in, samples);
    struct Case {
        std::vector<std::array<unsigned, 3>> definitions;
        int flags, expectedFlags, opacity;
    };
    // Bit 0x20 of the flags survives with a single opacity channel that applies to the whole
    // image. It is cleared, 0x3F to 0x1F, when there are two opacity channels or when the one
    // there is belongs to a single colour. Flags of 0x1B lack the bit and come back unchanged.
    const Case cases[] = {
        {{{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}}, 0x1B, 0x1B, 3},
        {{{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}}, 0x3F, 0x3F, 3},
        {{{0, 0, 1}, {1, 0, 2}, {2, 1, 0}, {3, 2, 0}}, 0x3F, 0x1F, 3},
        {{{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 1}}, 0x3F, 0x1F, 3},
        // Without definitions the fourth channel's type is unspecified.
        {{}, 0x3F, 0xBF, -1},
    };
    for (const Case& c : cases) {
        CJPXParameters out;
        out.m_flags = c.flags;
        const Decoded d = Decode(c.definitions.empty() ? file : WithChannelDefs(file, c.definitions), &out);
        // The definitions affect only the parameters: all four channels are delivered in every
        // case.
        EXPECT_EQ(d.samples, samples);
        EXPECT_EQ(out.m_flags, c.expectedFlags);
        EXPECT_EQ(out.m_opacityChannel, c.opacity);
    }
}

TEST(JPXErrorTest, CodeComesFromTheKitResult) {
    // The low byte of the result replaces that of 0x8A057F00: -100 ends in 0x9C as two's
    // complement, which gives 0x8A057F9C.
    EXPECT_EQ(CJPXError(-1).GetErrorCode(), 0x8A057FFFu);
    EXPECT_EQ(CJPXError(-2).GetErrorCode(), 0x8A057FFEu);
    EXPECT_EQ(CJPXError(-100).GetErrorCode(), 0x8A057F9Cu);
    // The caller owns the clone. The temporary it was made from is gone after this line, so the
    // clone must carry its own code.
    std::unique_ptr<CJPXError> clone(CJPXError(-19).Clone());
    EXPECT_EQ(clone->GetErrorCode(), 0x8A057FEDu);
}

}  // namespace
}  // namespace ZAZ
