#include "radeze/bsefilterjbig2.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bsefile_test_support.h"
#include "radeze/bseerrorhandling.h"
#include "teststreams.h"

// Last: it defines inline away, which the standard headers must not see.
#include <jbig2.h>

namespace ZAZ::Testing {
namespace {

using filetest::CCollectingHandler;

// The bytes of the page information segment that starts every coded page.
constexpr size_t kPageInformationBytes = 30;

struct TImageCase {
    const char* name;
    int width;
    int height;
    int kind;  // 0 white, 1 black, 2 text-like
};

// Packed rows as PDF reads them (0 = black), with white padding bits.
TBytes MakeRows(const TImageCase& c) {
    const size_t rowLength = (static_cast<size_t>(c.width) + 7) / 8;
    TBytes rows(rowLength * c.height, c.kind == 1 ? 0x00 : 0xFF);
    if (c.kind == 2) {
        const TBytes ink = Pattern(rows.size(), 11);
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = (i / rowLength) % 10 < 7 ? ink[i] : 0xFF;
    }
    if (c.width % 8 != 0)
        for (size_t at = rowLength - 1; at < rows.size(); at += rowLength)
            rows[at] |= static_cast<unsigned char>(0xFF >> (c.width % 8));
    return rows;
}

TBytes Encode(const TBytes& rows, int width, int height, IErrorContext* context = nullptr) {
    const CObjectPtr<CTestStream> target(new CTestStream);
    {
        CJBIG2Parameters parameters;
        parameters.m_width = width;
        parameters.m_height = height;
        const CObjectPtr<CJBIG2EncodeFilter> encoder(new CJBIG2EncodeFilter(target, &parameters, context));
        EXPECT_EQ(encoder->Write(rows.data(), static_cast<unsigned long>(rows.size())), rows.size());
    }
    return target->m_data;
}

TBytes Decode(const TBytes& segments, CJBIG2Parameters& parameters, IErrorContext* context = nullptr,
              size_t piece = 777) {
    const CObjectPtr<CTestStream> source(new CTestStream(segments));
    const CObjectPtr<CJBIG2DecodeFilter> decoder(new CJBIG2DecodeFilter(source, &parameters, context));
    return ReadRest(decoder, piece);
}

const TImageCase kImages[] = {
    {"blank", 64, 16, 0},
    {"black", 40, 9, 1},
    {"text", 300, 120, 2},
    {"odd width", 17, 3, 2},
    {"width 10", 10, 25, 2},
    {"one pixel", 1, 1, 1},
    // Rows and a page that end inside a word.
    {"wide odd width", 1001, 7, 2},
};

TEST(JBIG2Filters, EncodedRowsDecodeToTheSameRows) {
    for (const TImageCase& c : kImages) {
        SCOPED_TRACE(c.name);
        const TBytes rows = MakeRows(c);
        const TBytes segments = Encode(rows, c.width, c.height);
        CJBIG2Parameters parameters;
        parameters.m_tag = 42;
        // The rows are inverted as they are read: pieces that end inside a
        // word, or take one byte at a time, read the same rows.
        for (const size_t piece : {size_t{1}, size_t{9}, size_t{777}})
            EXPECT_EQ(Decode(segments, parameters, nullptr, piece), rows) << piece;
        EXPECT_EQ(parameters.m_width, c.width);
        EXPECT_EQ(parameters.m_height, c.height);
        EXPECT_EQ(parameters.m_tag, 42);
    }
}

TEST(JBIG2Filters, GlobalSegmentsEnterFirst) {
    for (const TImageCase& c : kImages) {
        SCOPED_TRACE(c.name);
        const TBytes rows = MakeRows(c);
        const TBytes segments = Encode(rows, c.width, c.height);
        CJBIG2Parameters parameters;
        parameters.m_globalSegments =
            new CTestStream(TBytes(segments.begin(), segments.begin() + kPageInformationBytes));
        EXPECT_EQ(Decode(TBytes(segments.begin() + kPageInformationBytes, segments.end()), parameters), rows);
        EXPECT_EQ(parameters.m_width, c.width);
    }
}

TEST(JBIG2Filters, DecoderReadsRowsOutAndResetsWithoutDecoding) {
    const TImageCase c{"odd", 17, 3, 2};
    const TBytes rows = MakeRows(c);
    const CObjectPtr<CTestStream> globals(new CTestStream);
    const CObjectPtr<CTestStream> source(new CTestStream(Encode(rows, c.width, c.height)));
    CJBIG2Parameters parameters;
    parameters.m_globalSegments = globals.Get();
    const CObjectPtr<CJBIG2DecodeFilter> decoder(new CJBIG2DecodeFilter(source, &parameters, nullptr));
    EXPECT_TRUE(decoder->IsValid());
    EXPECT_EQ(decoder->GetPreferredBufferSize(), 9u);  // three rows of 3 bytes
    EXPECT_EQ(ReadRest(decoder, 4), rows);
    EXPECT_EQ(decoder->Tell(), 9);
    unsigned char byte;
    EXPECT_EQ(decoder->Read(&byte, 1), 0u);
    // The source is not read again: a reset only rewinds the rows.
    source->m_data.clear();
    EXPECT_TRUE(decoder->Reset());
    EXPECT_EQ(ReadRest(decoder), rows);
    globals->m_canReset = false;
    EXPECT_FALSE(decoder->Reset());
}

TEST(JBIG2Filters, PreferredBufferSizeHoldsWholeRows) {
    const struct {
        int width, height;
        unsigned long expected;
    } cases[] = {{0, 0, 8192}, {10, 0, 8192},         {10, 5, 10},
                 {17, 3, 9},   {8 * 1000, 100, 8000}, {8 * 9000, 2, 9000}};
    for (const auto& c : cases) {
        CJBIG2Parameters parameters;
        parameters.m_width = c.width;
        parameters.m_height = c.height;
        const CObjectPtr<CTestStream> target(new CTestStream);
        const CObjectPtr<CJBIG2EncodeFilter> encoder(new CJBIG2EncodeFilter(target, &parameters, nullptr));
        EXPECT_EQ(encoder->GetPreferredBufferSize(), c.expected) << c.width << "x" << c.height;
    }
}

TEST(JBIG2Filters, DamagedStreamsReportOnceAndReadNothing) {
    const TImageCase c{"text", 100, 40, 2};
    const TBytes segments = Encode(MakeRows(c), c.width, c.height);
    // A page of 2^20 by 2^13 pixels (a gigabyte) and one of 2^31 by 40.
    TBytes hugePage = segments;
    std::copy_n(TBytes{0, 0x10, 0, 0, 0, 0, 0x20, 0}.begin(), 8, hugePage.begin() + 11);
    TBytes overflowingPage = segments;
    overflowingPage[11] = 0x7F;
    const struct {
        const char* name;
        TBytes bytes;
    } cases[] = {
        {"cut in the page information", TBytes(segments.begin(), segments.begin() + 20)},
        {"empty", {}},
        {"oversized page", hugePage},
        {"overflowing page", overflowingPage},
        {"garbage", Pattern(500)},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        CCollectingHandler handler;
        CJBIG2Parameters parameters;
        const CObjectPtr<CTestStream> source(new CTestStream(damaged.bytes));
        const CObjectPtr<CJBIG2DecodeFilter> decoder(new CJBIG2DecodeFilter(source, &parameters, &handler));
        EXPECT_FALSE(decoder->IsValid());
        EXPECT_TRUE(ReadRest(decoder).empty());
        EXPECT_FALSE(decoder->Reset() && decoder->IsValid());
        EXPECT_TRUE(ReadRest(decoder).empty());
        ASSERT_EQ(handler.errors.size(), 1u);
        EXPECT_EQ(handler.errors[0]->GetErrorCode(), kJBIG2Error);
        EXPECT_NE(handler.errors[0]->GetProperties().Find("msg"), nullptr);
        EXPECT_EQ(parameters.m_width, 0);
    }
}

// A symbol dictionary segment (number 3) announcing `newSymbols` and
// `exported` symbols, over the coded data of fifteen 1 x 1 symbols: Huffman
// coded, one height class, an uncompressed collective bitmap, all exported.
TBytes SymbolDictionary(uint32_t newSymbols, uint32_t exported) {
    TBytes segment = {0, 0, 0, 3, 0, 0, 1, 0, 0, 0, 18, 0x00, 0x01};
    for (const uint32_t count : {exported, newSymbols})
        for (int shift = 24; shift >= 0; shift -= 8)
            segment.push_back(static_cast<unsigned char>(count >> shift));
    const TBytes coded = {0x40, 0x00, 0x7E, 0x00, 0xAA, 0xAA, 0x03, 0xC0};
    segment.insert(segment.end(), coded.begin(), coded.end());
    return segment;
}

TEST(JBIG2Filters, SymbolCountsBeyondTheDataAreRefusedBeforeDecoding) {
    const TImageCase c{"blank", 16, 4, 0};
    const TBytes rows = MakeRows(c);
    const TBytes page = Encode(rows, c.width, c.height);
    const struct {
        const char* name;
        uint32_t newSymbols, exported;
        bool refused;
    } cases[] = {
        {"as many as coded", 15, 15, false},
        // Millions of symbols in 8 bytes: the decoder would set them all up first.
        {"more new symbols than bits", 6750208, 5, true},
        {"more exported than there are", 15, 16, true},
        {"exported without any", 0, 0x7FFFFFFF, true},
    };
    for (const auto& d : cases) {
        SCOPED_TRACE(d.name);
        TBytes segments(page.begin(), page.begin() + kPageInformationBytes);
        const TBytes dictionary = SymbolDictionary(d.newSymbols, d.exported);
        segments.insert(segments.end(), dictionary.begin(), dictionary.end());
        segments.insert(segments.end(), page.begin() + kPageInformationBytes, page.end());
        CCollectingHandler handler;
        CJBIG2Parameters parameters;
        EXPECT_EQ(Decode(segments, parameters, &handler), d.refused ? TBytes{} : rows);
        if (!d.refused) {
            EXPECT_TRUE(handler.errors.empty());
            continue;
        }
        ASSERT_EQ(handler.errors.size(), 1u);
        const CErrorProperty* message = handler.errors[0]->GetProperties().Find("msg");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(message->GetString())),
                  u"symbol dictionary announces more symbols than its data hold");
    }
}

// The refusal a decoder reports for segments, or "" when it decodes them.
std::u16string RefusalOf(const TBytes& segments, int imageWidth = 0, int imageHeight = 0) {
    CCollectingHandler handler;
    CJBIG2Parameters parameters;
    parameters.m_width = imageWidth;
    parameters.m_height = imageHeight;
    Decode(segments, parameters, &handler);
    if (handler.errors.empty()) return u"";
    const CErrorProperty* message = handler.errors[0]->GetProperties().Find("msg");
    return message ? std::u16string(reinterpret_cast<const char16_t*>(message->GetString())) : u"?";
}

TBytes LoadFixture(const std::string& name) {
    std::ifstream file(CVRN_TEST_DATA_DIR + "/jbig2/" + name, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Each of these would have the decoder work for seconds on a few dozen bytes.
TEST(JBIG2Filters, RegionsAskingForMoreWorkThanTheirDataHoldAreRefusedBeforeDecoding) {
    const struct {
        const char* fixture;
        const char16_t* refusal;
    } cases[] = {
        {"wide-generic-region.jb2", u"region is larger than the page"},
        {"text-region-millions-of-instances.jb2",
         u"text region announces more symbol instances than its data hold"},
        {"refined-text-region-millions-of-instances.jb2",
         u"text region announces more symbol instances than its data hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const TBytes segments = LoadFixture(c.fixture);
        ASSERT_FALSE(segments.empty());
        EXPECT_EQ(RefusalOf(segments), c.refusal);
    }
}

// The rows of the page jbig2dec decodes from embedded segments, inverted as
// the filter delivers them (jbig2dec's 1 is black, the filter's 0); empty
// when it decodes none.
TBytes DecodedByJbig2dec(const TBytes& segments) {
    Jbig2Ctx* context = jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, nullptr, nullptr, nullptr);
    TBytes rows;
    if (jbig2_data_in(context, segments.data(), segments.size()) >= 0 && jbig2_complete_page(context) >= 0) {
        if (Jbig2Image* image = jbig2_page_out(context)) {
            const size_t rowBytes = (image->width + 7) / 8;
            for (uint32_t y = 0; y < image->height; ++y)
                for (size_t x = 0; x < rowBytes; ++x)
                    rows.push_back(static_cast<unsigned char>(~image->data[y * image->stride + x]));
            jbig2_release_page(context, image);
        }
    }
    jbig2_ctx_free(context);
    return rows;
}

// The generic region of an encoded page made one of unknown length that
// states the height `stated` (unknown by default): its data end with the end
// marker of their coding and the row count, `rows`.
TBytes WithOpenRegion(TBytes page, uint32_t rows, uint32_t stated = 0xFFFFFFFF) {
    constexpr size_t kLength = kPageInformationBytes + 7, kData = kPageInformationBytes + 11;
    const auto field = [&page](size_t at) {
        return uint32_t{page[at]} << 24 | uint32_t{page[at + 1]} << 16 | uint32_t{page[at + 2]} << 8 |
               page[at + 3];
    };
    const size_t end = kData + field(kLength);
    EXPECT_EQ(page[end - 2], 0xFF);
    EXPECT_EQ(page[end - 1], 0xAC);
    std::fill_n(page.begin() + static_cast<std::ptrdiff_t>(kLength), 4, 0xFF);
    for (int i = 0; i < 4; ++i) page[kData + 4 + i] = static_cast<unsigned char>(stated >> (24 - 8 * i));
    const TBytes count = {static_cast<unsigned char>(rows >> 24), static_cast<unsigned char>(rows >> 16),
                          static_cast<unsigned char>(rows >> 8), static_cast<unsigned char>(rows)};
    page.insert(page.begin() + static_cast<std::ptrdiff_t>(end), count.begin(), count.end());
    return page;
}

// Legal streams the decoder delivers: a region whose height its data give at
// their end, a page taller than the image.
TEST(JBIG2Filters, RegionsOfUnknownHeightAndPagesTallerThanTheImageDecoded) {
    const TImageCase c{"text", 100, 40, 2};
    const TBytes rows = MakeRows(c);
    const TBytes page = Encode(rows, c.width, c.height);
    CJBIG2Parameters parameters;
    EXPECT_EQ(Decode(WithOpenRegion(page, 40), parameters), rows);
    CJBIG2Parameters shorter;
    shorter.m_width = 100;
    shorter.m_height = 30;
    const TBytes decoded = Decode(page, shorter);
    ASSERT_GE(decoded.size(), 30u * 13u);
    EXPECT_EQ(TBytes(decoded.begin(), decoded.begin() + 30 * 13),
              TBytes(rows.begin(), rows.begin() + 30 * 13));
    // A row count beyond the page is still refused.
    EXPECT_EQ(RefusalOf(WithOpenRegion(page, 41)), u"region is larger than the page");
    // A stated height beyond the page gives way to the row count, as it does
    // in jbig2dec, which decodes the same rows.
    const TBytes taller = WithOpenRegion(page, 40, 45);
    CJBIG2Parameters stated;
    EXPECT_EQ(Decode(taller, stated), rows);
    EXPECT_EQ(DecodedByJbig2dec(taller), rows);
    EXPECT_EQ(RefusalOf(WithOpenRegion(page, 41, 45)), u"region is larger than the page");
}

TEST(JBIG2Filters, PagesWiderThanTheImageAndRegionsLargerThanThePageAreRefused) {
    const TImageCase c{"text", 100, 40, 2};
    const TBytes page = Encode(MakeRows(c), c.width, c.height);
    // The page information's height, then the generic region's width.
    const auto withValueAt = [&page](size_t at, uint32_t value) {
        TBytes changed = page;
        for (int i = 0; i < 4; ++i) changed[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
        return changed;
    };
    constexpr size_t kPageHeight = 15, kRegionWidth = kPageInformationBytes + 11;
    const struct {
        const char* name;
        TBytes segments;
        int imageWidth, imageHeight;
        const char16_t* refusal;
    } cases[] = {
        {"the image's size", page, 100, 40, u""},
        {"image size not given", page, 0, 0, u""},
        {"page wider than the image", page, 99, 40, u"page is larger than the image"},
        {"page taller than the image", page, 100, 39, u""},
        {"region taller than the page", withValueAt(kPageHeight, 39), 0, 0,
         u"region is larger than the page"},
        {"region wider than the page", withValueAt(kRegionWidth, 101), 0, 0,
         u"region is larger than the page"},
        {"region taller than an image of open height", withValueAt(kPageHeight, 0xFFFFFFFF), 100, 39,
         u"region is larger than the page"},
    };
    for (const auto& d : cases) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(RefusalOf(d.segments, d.imageWidth, d.imageHeight), d.refusal);
    }
}

TEST(JBIG2Filters, EncoderTakesWholeRowsOnly) {
    const TImageCase c{"text", 20, 4, 2};
    const TBytes rows = MakeRows(c);
    const CObjectPtr<CTestStream> target(new CTestStream(TBytes{'x', 'y'}));
    target->Seek(2);
    {
        CJBIG2Parameters parameters;
        parameters.m_width = c.width;
        parameters.m_height = c.height;
        const CObjectPtr<CJBIG2EncodeFilter> encoder(new CJBIG2EncodeFilter(target, &parameters, nullptr));
        EXPECT_TRUE(encoder->IsValid());
        EXPECT_EQ(encoder->Write(rows.data(), 2), 0u);  // less than a row
        EXPECT_EQ(encoder->Write(rows.data(), 4), 3u);  // one and a half rows
        EXPECT_EQ(encoder->Write(rows.data() + 3, 9), 9u);
        EXPECT_EQ(encoder->Tell(), 12);
        EXPECT_EQ(encoder->GetLength(), 12);
        EXPECT_EQ(encoder->Write(rows.data(), 3), 0u);  // beyond the height: refused
    }
    // The document lands after what the target already held.
    ASSERT_GT(target->m_data.size(), 2u);
    EXPECT_EQ(target->m_data[0], 'x');
    CJBIG2Parameters parameters;
    EXPECT_EQ(Decode(TBytes(target->m_data.begin() + 2, target->m_data.end()), parameters), rows);
}

TEST(JBIG2Filters, KitMessagesAreReportedWithTheirLevel) {
    CCollectingHandler handler;
    const CObjectPtr<CTestStream> target(new CTestStream);
    {
        CJBIG2Parameters parameters;
        parameters.m_width = -3;  // refused by the kit
        parameters.m_height = 2;
        const CObjectPtr<CJBIG2EncodeFilter> encoder(new CJBIG2EncodeFilter(target, &parameters, &handler));
    }
    ASSERT_FALSE(handler.errors.empty());
    for (const auto& error : handler.errors) EXPECT_EQ(error->GetErrorCode(), kJBIG2Error);
    EXPECT_TRUE(target->m_data.empty());
}

TEST(JBIG2Filters, ResolutionsReachThePageInPixelsPerMetre) {
    const TImageCase c{"black", 8, 1, 1};
    const TBytes segments = Encode(MakeRows(c), c.width, c.height);
    // 300 dots per inch: 11811 pixels per metre, horizontally and vertically.
    EXPECT_EQ(TBytes(segments.begin() + 19, segments.begin() + 27),
              (TBytes{0, 0, 0x2E, 0x23, 0, 0, 0x2E, 0x23}));
}

TEST(JBIG2Filters, FiltersWithoutStreamsMoveNothing) {
    CJBIG2Parameters parameters;
    const CObjectPtr<CJBIG2DecodeFilter> decoder(new CJBIG2DecodeFilter(nullptr, &parameters, nullptr));
    EXPECT_FALSE(decoder->IsValid());
    EXPECT_TRUE(ReadRest(decoder).empty());
    parameters.m_width = 8;
    parameters.m_height = 1;
    const CObjectPtr<CJBIG2EncodeFilter> encoder(new CJBIG2EncodeFilter(nullptr, &parameters, nullptr));
    EXPECT_FALSE(encoder->IsValid());
}

}  // namespace
}  // namespace ZAZ::Testing
