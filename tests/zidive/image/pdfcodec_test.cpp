// The codec framework: calling order, samples split into colour, alpha and
// stencil mask, blank rows for rows that fail, the pixel budget and the
// choice of a codec by content and by name.
#include "zidive/image/pdfcodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "codec_support.h"
#include "image_support.h"
#include "zidive/image/pdfimagefilter.h"

namespace PDF {
namespace {

using Testing::Buffered;
using Testing::Bytes;
using Testing::Content;
using Testing::ReadAll;

// Delivers the rows it is given; rows listed as failing are not decoded.
class CRowCodec : public CCodec {
public:
    // The codec serves the tests as a page source that needs no file format: its one page has
    // these dimensions and takes its height from the number of rows. The colour space, bits and
    // width are kept apart from the base class's page fields because OnSetPage assigns those anew
    // for each selection.
    CRowCodec(ZAZ::IErrorContext* context, TPDFColorSpace colorSpace, int bits, int components, int width,
              std::vector<std::string> rows)
        : CCodec(context),
          m_pageColorSpace(colorSpace),
          m_bits(bits),
          m_components(components),
          m_pageWidth(width),
          m_rows(std::move(rows)) {}

    // Indexes, counted from 0, of the rows for which OnDecode returns false. They are looked up
    // while decoding, so they must be set before the samples are asked for.
    std::vector<int> m_failing;
    // Copied to m_maskIndex by OnSetPage, so a value set after the page is selected takes effect
    // with the next selection. -1 stands for no masked index.
    int m_maskIndexOfPage = -1;
    int m_pagesSelected = 0;
    // Counts every call of OnDecode, failing rows included, so a test can tell a fresh decoding
    // pass from an answer that was kept.
    int m_rowsDecoded = 0;
    using CCodec::IsXRayGrayPage;

protected:
    const char* OnGetName() const override { return "ROWS"; }
    bool OnOpen(ZAZ::CBufferedInputStream*) override {
        m_pageCount = 1;
        return true;
    }
    bool OnCreate(ZAZ::IBasicStream<unsigned char>*) override { return true; }
    bool OnSetPage(int) override {
        // Clear runs before the assignments, so nothing it resets can undo the values of this
        // page.
        Clear();
        ++m_pagesSelected;
        m_colorSpace = m_pageColorSpace;
        m_bitsPerComponent = m_bits;
        m_componentsPerPixel = m_components;
        m_width = m_pageWidth;
        m_height = static_cast<int>(m_rows.size());
        m_maskIndex = m_maskIndexOfPage;
        // Bits are rounded up to whole bytes: 256 pixels of one 4-bit component make 1024 bits,
        // and (1024 + 7) / 8 gives 128. The cast on the first factor makes the whole product 64
        // bits wide, which the very wide pages of the pixel budget test need.
        m_rowSize = (static_cast<unsigned long long>(m_width) * m_components * m_bits + 7) / 8;
        return true;
    }
    bool OnDecode(int row, unsigned char* data) override {
        ++m_rowsDecoded;
        // A failing row returns before anything is written to data, so the blank bytes the tests
        // expect must come from the caller and not from here.
        for (int failing : m_failing)
            if (failing == row) return false;
        // Copies m_rowSize bytes whatever the length of the string, so any row that gets decoded
        // must hold at least that many. Tests that pass empty rows either have width 0 or never
        // ask for samples.
        std::memcpy(data, m_rows[static_cast<std::size_t>(row)].data(), m_rowSize);
        return true;
    }
    bool OnBeginPage() override { return true; }
    bool OnEndPage() override { return true; }

private:
    TPDFColorSpace m_pageColorSpace;
    int m_bits, m_components, m_pageWidth;
    std::vector<std::string> m_rows;
};

TEST(CodecTest, PagesAndWritingFollowTheCallingOrder) {
    CRowCodec codec(nullptr, eColorGray, 8, 1, 2, {"ab"});
    EXPECT_FALSE(codec.SetPage(1));  // closed
    EXPECT_FALSE(codec.BeginPage());
    EXPECT_FALSE(codec.Close());
    ASSERT_TRUE(codec.Open(Buffered("x")));
    // Page numbers start at 1 and the codec reports one page, so 0 and 2 lie just outside the
    // range on either side. A number out of range leaves the current page at -1.
    EXPECT_FALSE(codec.SetPage(0));
    EXPECT_FALSE(codec.SetPage(2));
    EXPECT_EQ(codec.GetCurrentPage(), -1);
    ASSERT_TRUE(codec.SetPage(1));
    EXPECT_EQ(codec.GetCurrentPage(), 1);
    // A new value of the decompress flag selects the page again.
    codec.SetDecompress(false);
    // One selection comes from SetPage and the second from the changed flag; the page number
    // itself stays 1.
    EXPECT_EQ(codec.m_pagesSelected, 2);
    EXPECT_EQ(codec.GetCurrentPage(), 1);
    EXPECT_TRUE(codec.Close());
    EXPECT_EQ(codec.GetCurrentPage(), -1);
    EXPECT_EQ(codec.GetPageCount(), 0);

    // Settings made before Create stay; page settings end with the page.
    codec.SetCompression(eCompressionFlate);
    ASSERT_TRUE(codec.Create(Testing::Memory("")));
    EXPECT_EQ(codec.GetCompression(), eCompressionFlate);
    // A failed Create does not block the codec: the next call with a real stream succeeds without
    // a Close in between.
    EXPECT_FALSE(codec.Create(nullptr));
    ASSERT_TRUE(codec.Create(Testing::Memory("")));
    codec.SetColorSpace(eColorIndexed);
    EXPECT_FALSE(codec.BeginPage());  // no palette
    // Three bytes are one palette entry, which matches the size of 1 set below. The test keeps no
    // pointer to the array and never deletes it; after EndPage the codec no longer offers it
    // either.
    codec.SetPalette(new unsigned char[3]{1, 2, 3});
    EXPECT_FALSE(codec.BeginPage());  // palette size 0
    codec.SetPaletteSize(1);
    codec.SetQuality(20);
    codec.SetMaskIndex(3);
    ASSERT_TRUE(codec.BeginPage());
    ASSERT_TRUE(codec.EndPage());
    // The 20 set for the page is gone and the quality is back at 75. A writer of several pages
    // therefore has to repeat its page settings before each BeginPage.
    EXPECT_EQ(codec.GetQuality(), 75);
    EXPECT_EQ(codec.GetMaskIndex(), -1);
    EXPECT_EQ(codec.GetPalette(), nullptr);
    EXPECT_EQ(codec.GetPageCount(), 1);
}

// Each case gives interleaved rows and the three streams expected from them. Alpha becomes a soft
// mask, a masked palette index becomes a stencil mask, and the index samples themselves stay
// unchanged.
TEST(CodecTest, SamplesSplitOffAlphaAndMask) {
    struct Case {
        const char* name;
        TPDFColorSpace colorSpace;
        int bits, components, width, maskIndex;
        std::vector<std::string> rows;
        std::string samples, mask, softMask;
    };
    // An alpha channel that is 255 throughout yields no soft mask, while 255, 254 as one 16-bit
    // alpha value is not fully opaque and is kept. In the masked case index 5 stands at pixels 0,
    // 7, 8 and 9, and a set bit marks a match: 10000001 is 0x81 and 11000000 is 0xC0.
    const Case cases[] = {
        {"gray alpha",
         eColorGrayAlpha,
         8,
         2,
         2,
         -1,
         {Bytes({1, 255, 2, 128})},
         Bytes({1, 2}),
         "<none>",
         Bytes({255, 128})},
        {"opaque gray alpha",
         eColorGrayAlpha,
         8,
         2,
         2,
         -1,
         {Bytes({1, 255, 2, 255})},
         Bytes({1, 2}),
         "<none>",
         "<none>"},
        {"RGB alpha",
         eColorRGBAlpha,
         8,
         4,
         1,
         -1,
         {Bytes({1, 2, 3, 4}), Bytes({5, 6, 7, 8})},
         Bytes({1, 2, 3, 5, 6, 7}),
         "<none>",
         Bytes({4, 8})},
        {"16-bit gray alpha",
         eColorGrayAlpha,
         16,
         2,
         1,
         -1,
         {Bytes({1, 2, 255, 254})},
         Bytes({1, 2}),
         "<none>",
         Bytes({255, 254})},
        // Ten pixels: the second mask byte holds two bits, then padding.
        {"masked index",
         eColorIndexed,
         8,
         1,
         10,
         5,
         {Bytes({5, 0, 0, 0, 0, 0, 0, 5, 5, 5})},
         Bytes({5, 0, 0, 0, 0, 0, 0, 5, 5, 5}),
         Bytes({0x81, 0xC0}),
         "<none>"},
        {"plain RGB", eColorRGB, 8, 3, 1, -1, {Bytes({9, 8, 7})}, Bytes({9, 8, 7}), "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRowCodec codec(nullptr, c.colorSpace, c.bits, c.components, c.width, c.rows);
        // Has to precede SetPage, which copies the value into the page.
        codec.m_maskIndexOfPage = c.maskIndex;
        ASSERT_TRUE(codec.Open(Buffered("x")) && codec.SetPage(1));
        // The masks are asked for before the samples, so they must be complete without an earlier
        // call of GetSamples.
        EXPECT_EQ(Content(codec.GetSMask()), c.softMask);
        EXPECT_EQ(Content(codec.GetMask()), c.mask);
        EXPECT_EQ(Content(codec.GetSamples()), c.samples);
        EXPECT_EQ(codec.GetCompression(), eCompressionNone);
        EXPECT_FALSE(codec.HasDecodeError());
    }
}

// A row that fails is stored blank, white where the model has white, and
// reported once as a warning.
TEST(CodecTest, RowsThatFailAreBlankAndReported) {
    struct Case {
        TPDFColorSpace colorSpace;
        int components;
        char blank;
    };
    // 0xFF is white in RGB and gray, but in CMYK it would be full ink, so there the blank byte is
    // 0.
    for (const Case& c :
         {Case{eColorRGB, 3, '\xFF'}, Case{eColorCMYK, 4, '\0'}, Case{eColorGray, 1, '\xFF'}}) {
        // Declared before the codec that holds its address, so it is destroyed after it.
        Testing::CRecordingHandler handler;
        const std::string row(static_cast<std::size_t>(c.components), 'a');
        CRowCodec codec(&handler, c.colorSpace, 8, c.components, 1, {row, row, row});
        codec.m_failing = {1, 2};
        ASSERT_TRUE(codec.Open(Buffered("x")) && codec.SetPage(1));
        // For RGB this is three bytes 'a' from the good row, then six bytes 0xFF for rows 1 and 2.
        // The handler is checked after this line because asking for the samples is what decodes
        // the rows.
        EXPECT_EQ(Content(codec.GetSamples()), row + std::string(2 * row.size(), c.blank));
        EXPECT_TRUE(codec.HasDecodeError());
        // Two rows failed, yet the list holds a single code; comparing the whole vector also rules
        // out other reports.
        EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{0x00418219});
    }
}

TEST(CodecTest, PagesBeyondThePixelBudgetAreRefused) {
    Testing::CRecordingHandler handler;
    // Two rows as wide as half the budget fit exactly; one pixel more does not.
    const int half = static_cast<int>(kMaxImagePixels / 2);
    // The two rows are empty strings: just their count matters, as the height, and no samples of
    // this page are read. That way the test needs no memory for a page of the largest size.
    CRowCodec fits(&handler, eColorGray, 8, 1, half, std::vector<std::string>(2));
    ASSERT_TRUE(fits.Open(Buffered("x")));
    EXPECT_TRUE(fits.SetPage(1));
    CRowCodec wide(&handler, eColorGray, 8, 1, half + 1, std::vector<std::string>(2));
    ASSERT_TRUE(wide.Open(Buffered("x")));
    EXPECT_FALSE(wide.SetPage(1));
    // A page refused for its size leaves 0, unlike the -1 of a closed codec or of a page number
    // out of range.
    EXPECT_EQ(wide.GetCurrentPage(), 0);
    EXPECT_EQ(Content(wide.GetSamples()), "");
    // The single code belongs to the wide page. The page that fits reported nothing, and asking
    // the refused page for samples added no second report.
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{0x8A0F0000});
}

// Width 0 gives a row size of 0 although the page has three rows. Row 0 is also listed as failing,
// so blanking a row must cope with having no bytes to fill.
TEST(CodecTest, RowsOfNoBytesHaveNoSamples) {
    CRowCodec codec(nullptr, eColorGray, 8, 1, 0, std::vector<std::string>(3));
    codec.m_failing = {0};
    ASSERT_TRUE(codec.Open(Buffered("x")));
    ASSERT_TRUE(codec.SetPage(1));
    EXPECT_EQ(codec.GetSamples(), nullptr);
}

TEST(CodecTest, CodecsAreChosenByContentAndName) {
    const std::string png = Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    struct ContentCase {
        std::string bytes;
        const char* codec;
    };
    const ContentCase contents[] = {{Bytes({0xFF, 0xD8}), "JPEG"},
                                    {png, "PNG"},
                                    {Bytes({0xFF}), nullptr},
                                    {"GIF89a", nullptr},
                                    {"", nullptr}};
    for (const ContentCase& c : contents) {
        const auto codec = CCodec::CreateCodec(nullptr, Buffered(c.bytes).Get());
        // EXPECT_STREQ takes two null pointers as equal and a null pointer as different from any
        // text, so a null name in the table means that no codec may be found.
        EXPECT_STREQ(codec ? codec->GetName() : nullptr, c.codec) << c.bytes;
    }
    // The cast picks the overload for streams; a bare nullptr would fit the one for names as well.
    EXPECT_EQ(CCodec::CreateCodec(nullptr, static_cast<ZAZ::CBufferedInputStream*>(nullptr)), nullptr);

    // Upper and lower case are alike, as b.PNG shows. In dir.png/plain the dot belongs to the
    // directory, so the file has no extension and gets no codec.
    struct NameCase {
        const char* name;
        const char* codec;
    };
    // The last extension decides.
    const NameCase names[] = {{"photo.JPEG.tif", "TIFF"}, {"a.jpg", "JPEG"},
                              {"b.PNG", "PNG"},           {"scan.tiff", "TIFF"},
                              {"x.bmp.png", "PNG"},       {"photo.png.eps", "EPS"},
                              {"photo.jpeg", "JPEG"},     {"dir.png/plain", nullptr},
                              {"c.heic", nullptr},        {"plain", nullptr}};
    for (const NameCase& c : names) {
        const auto codec = CCodec::CreateCodec(nullptr, c.name);
        EXPECT_STREQ(codec ? codec->GetName() : nullptr, c.codec) << c.name;
    }
    EXPECT_EQ(CCodec::CreateCodec(nullptr, static_cast<const char*>(nullptr)), nullptr);
}

// The resolutions read back from a one-pixel gray page of the given bits
// that the codec of the file name wrote at dpi; NaN when writing or reading
// failed.
std::pair<double, double> ResolutionReadBack(const char* name, int bits, double dpi) {
    // NaN works as the failure value because EXPECT_NEAR fails for it whatever the expected number
    // is.
    const double failed = std::numeric_limits<double>::quiet_NaN();
    const auto writer = CCodec::CreateCodec(nullptr, name);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> out = new ZAZ::CMemoryStream();
    if (!writer || !writer->Create(out.Get())) return {failed, failed};
    writer->SetColorSpace(eColorGray);
    writer->SetComponentsPerPixel(1);
    writer->SetBitsPerComponent(bits);
    writer->SetWidth(1);
    writer->SetHeight(1);
    writer->SetXDPI(dpi);
    writer->SetYDPI(dpi);
    // The one byte serves both depths: a sample of 128 at 8 bits, and at 1 bit a set leading bit
    // for the single pixel.
    const unsigned char pixel = 0x80;
    // The conditions run from left to right and stop at the first failure, which keeps the order
    // begin, encode, end, close. The stream is read back after Close, when the file is complete.
    if (!writer->BeginPage() || !writer->Encode(0, &pixel) || !writer->EndPage() || !writer->Close())
        return {failed, failed};
    const Testing::COpenedCodec reader(Content(out.Get()));
    if (!reader.opened) return {failed, failed};
    return {reader.codec->GetXDPI(), reader.codec->GetYDPI()};
}

TEST(CodecTest, ResolutionsBeyondAFileFieldAreHeldOrLeftOut) {
    const double absent = CCodec::kDefaultResolution;
    struct TFormat {
        const char* name;
        // The largest resolution the file's field holds, in dots per inch.
        double largest;
        // Depth of the test page; JBIG2 holds bilevel images, hence 1 there.
        int bits;
    };
    // The factor 0.0254 turns pixels per metre, the unit of the PNG, BMP and JBIG2 fields, into
    // dots per inch: 0x7FFFFFFF per metre is about 54,546,085 dpi. The density field of JPEG has
    // 16 bits, which gives 65535.
    const TFormat formats[] = {{"a.png", 0x7FFFFFFF * 0.0254, 8},
                               {"a.bmp", 0x7FFFFFFF * 0.0254, 8},
                               {"a.jpg", 65535, 8},
                               {"a.jpx", 3999999999.0, 8},
                               {"a.jb2", 0xFFFFFFFF * 0.0254, 1}};
    struct TCase {
        double dpi;
        // 0 for the format's largest.
        double readBack;
    };
    // Values that are infinite, not a number, zero or negative are left out of the file, so the
    // reader reports its default. The finite 1e12 exceeds the limit of every format listed and is
    // held at that limit.
    const TCase cases[] = {{std::numeric_limits<double>::infinity(), absent},
                           {-std::numeric_limits<double>::infinity(), absent},
                           {std::numeric_limits<double>::quiet_NaN(), absent},
                           {0, absent},
                           {-300, absent},
                           {300, 300},
                           {1e12, 0}};
    for (const TFormat& format : formats) {
        for (const TCase& c : cases) {
            const double expected = c.readBack == 0 ? format.largest : c.readBack;
            const auto [x, y] = ResolutionReadBack(format.name, format.bits, c.dpi);
            // The tolerance is relative because whole units per metre cannot express each value:
            // 300 dpi is 11811.02 per metre, stored as 11811 and read back as 299.9994.
            EXPECT_NEAR(x, expected, expected * 1e-4) << format.name << " at " << c.dpi;
            EXPECT_NEAR(y, expected, expected * 1e-4) << format.name << " at " << c.dpi;
        }
    }
}

// ----------------------------------------------------------- X-ray test

// Pixel counts of the values 0 to 255 in an image of 256 × 256 pixels.
using TCounts = std::vector<int>;

// An image whose histogram is the mean one of X-ray images: the rest of the
// pixels in value 1, which the test ignores, and with ends it keeps one
// pixel each at 0 and 255, so that the histogram is not stretched.
TCounts XRayCounts(bool ends) {
    TCounts counts(256, 0);
    int used = 0;
    // The assignment inside yields the rounded count, which is then added to used. The table sums
    // to about 59851, so some 5685 of the 65536 pixels are left to place.
    for (int i = 10; i < 255; ++i) used += counts[i] = static_cast<int>(std::lround(CCodec::m_aMean[i]));
    if (!ends) {
        // Without the ends the counts fill values 10 to 254 only, and the
        // test stretches them over all 256 values.
        counts[128] += 65536 - used;
        return counts;
    }
    counts[0] = counts[255] = 1;
    // The 2 accounts for the pixels at 0 and 255. The total must be exactly 65536, or GrayRows
    // would not return 256 full rows.
    counts[1] = 65536 - used - 2;
    return counts;
}

TCounts Ramp() {
    // Parentheses matter here: this makes 256 counts of 256 pixels each, 65536 in total, while
    // braces would make a vector of two elements.
    return TCounts(256, 256);
}

// Rows of 256 gray pixels, as many as the counts make, the values in order;
// with three components each value repeated as red, green and blue.
std::vector<std::string> GrayRows(const TCounts& counts, int components) {
    // All pixels are laid out as one run and then cut into rows, so a row may hold several values.
    // As the components of a pixel are equal, a value is simply appended count times components;
    // with three components a row takes 768 bytes.
    std::string pixels;
    for (int value = 0; value < 256; ++value)
        pixels.append(static_cast<std::size_t>(counts[value] * components), static_cast<char>(value));
    std::vector<std::string> rows;
    const std::size_t rowSize = 256u * components;
    for (std::size_t at = 0; at < pixels.size(); at += rowSize) rows.push_back(pixels.substr(at, rowSize));
    return rows;
}

TEST(CodecTest, XRayImagesAreToldByTheirHistogram) {
    // The mean table's own figures.
    EXPECT_NEAR(CCodec::m_aMean[107], 426.526316, 1e-6);
    EXPECT_NEAR(CCodec::m_aMean[243], 68.263158, 1e-6);
    EXPECT_NEAR(CCodec::m_aRelStandDev[93], 0.262557, 1e-6);
    double sum = 0;
    for (int i = 10; i < 255; ++i) {
        sum += CCodec::m_aMean[i];
        // Every entry is a multiple of 1/19: 426.526316 times 19 is 8104, and 68.263158 times 19
        // is 1297.
        EXPECT_NEAR(CCodec::m_aMean[i] * 19, std::round(CCodec::m_aMean[i] * 19), 1e-9) << i;
        // Entry 243 is the smallest and entry 107 the largest of the range, so a mistyped figure
        // beyond them is caught.
        EXPECT_GE(CCodec::m_aMean[i], CCodec::m_aMean[243]) << i;
        EXPECT_LE(CCodec::m_aMean[i], CCodec::m_aMean[107]) << i;
        EXPECT_GE(CCodec::m_aRelStandDev[i], 0.262557) << i;
        EXPECT_LE(CCodec::m_aRelStandDev[i], 1.361737) << i;
    }
    EXPECT_NEAR(sum, 59851.21, 0.01);

    TCounts oneValue(256, 0);
    oneValue[100] = 65536;
    TCounts dark = XRayCounts(true);
    // A dark background counts for an X-ray image, pixels just above it
    // against one.
    dark[0] += 2000;
    // What value 0 gains, value 1 loses, which keeps the total at 65536. Value 1 starts with about
    // 5683 pixels, enough for the 2000 here and the 5000 taken in the next histogram.
    dark[1] -= 2000;
    TCounts darkGray = XRayCounts(true);
    darkGray[5] += 5000;
    darkGray[1] -= 5000;
    struct TCase {
        const char* name;
        TCounts counts;
        bool xray;
    } cases[] = {
        {"the mean histogram", XRayCounts(true), true},
        {"the mean histogram, stretched", XRayCounts(false), true},
        {"a black background", dark, true},
        {"values 2 to 9", darkGray, false},
        {"a ramp", Ramp(), false},
        // Kept unstretched: far from the mean everywhere.
        {"one value", oneValue, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRowCodec codec(nullptr, eColorGray, 8, 1, 256, GrayRows(c.counts, 1));
        ASSERT_TRUE(codec.Open(Buffered("x")) && codec.SetPage(1));
        EXPECT_EQ(codec.IsXRayAccordingToHistogram(), c.xray);
        // The histogram is made once for the page, again once it is
        // selected anew.
        EXPECT_EQ(codec.m_rowsDecoded, 256);
        EXPECT_EQ(codec.IsXRayAccordingToHistogram(), c.xray);
        EXPECT_EQ(codec.m_rowsDecoded, 256);
        // Selecting the same page again drops the histogram, so the 256 rows are decoded once more
        // and the count reaches 512.
        ASSERT_TRUE(codec.SetPage(1));
        EXPECT_EQ(codec.IsXRayAccordingToHistogram(), c.xray);
        EXPECT_EQ(codec.m_rowsDecoded, 512);
    }
    // A page without pixels has an empty histogram and must be answered with false.
    CRowCodec empty(nullptr, eColorGray, 8, 1, 0, {});
    ASSERT_TRUE(empty.Open(Buffered("x")) && empty.SetPage(1));
    EXPECT_FALSE(empty.IsXRayAccordingToHistogram());
}

TEST(CodecTest, XRayPagesAreGrayOfEightBits) {
    const std::vector<std::string> gray = GrayRows(XRayCounts(true), 3);
    std::vector<std::string> tinted = gray;
    // Samples within 3 of each other still make a gray pixel.
    tinted[200][3 * 7 + 1] = static_cast<char>(static_cast<unsigned char>(tinted[200][3 * 7]) - 3);
    std::vector<std::string> coloured = gray;
    // The samples of this pixel differ by 4, one more than is still taken as gray, and a single
    // such pixel is enough to reject the page.
    coloured[3].replace(0, 3, "\x0A\x0A\x0E");
    // The last two cases fail by their format. The 4-bit rows hold 128 bytes because 256 pixels of
    // 4 bits fill exactly that.
    struct TCase {
        const char* name;
        TPDFColorSpace colorSpace;
        int bits, components;
        std::vector<std::string> rows;
        bool xray;
    } cases[] = {
        {"gray", eColorGray, 8, 1, GrayRows(XRayCounts(true), 1), true},
        {"RGB of gray pixels", eColorRGB, 8, 3, gray, true},
        {"RGB of gray pixels, one tinted by 3", eColorRGB, 8, 3, tinted, true},
        {"RGB with one pixel (10, 10, 14)", eColorRGB, 8, 3, coloured, false},
        {"gray with alpha", eColorGrayAlpha, 8, 2, GrayRows(XRayCounts(true), 2), false},
        {"4-bit gray", eColorGray, 4, 1, std::vector<std::string>(4, std::string(128, '\x11')), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRowCodec codec(nullptr, c.colorSpace, c.bits, c.components, 256, c.rows);
        ASSERT_TRUE(codec.Open(Buffered("x")) && codec.SetPage(1));
        EXPECT_EQ(codec.IsXRayGrayPage(), c.xray);
    }
}

// The page read back from a file the codec of the name wrote.
struct CWrittenGrayPage {
    // Any failure while writing returns early and leaves reader null. Each row must hold 256 times
    // components bytes, since the width is fixed at 256.
    CWrittenGrayPage(const char* name, int components, const std::vector<std::string>& rows) {
        const auto writer = CCodec::CreateCodec(nullptr, name);
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> out = new ZAZ::CMemoryStream();
        if (!writer || !writer->Create(out.Get())) return;
        writer->SetColorSpace(components == 1 ? eColorGray : eColorRGB);
        writer->SetComponentsPerPixel(components);
        writer->SetBitsPerComponent(8);
        writer->SetWidth(256);
        writer->SetHeight(static_cast<int>(rows.size()));
        if (!writer->BeginPage()) return;
        for (std::size_t y = 0; y < rows.size(); ++y)
            if (!writer->Encode(static_cast<int>(y), reinterpret_cast<const unsigned char*>(rows[y].data())))
                return;
        if (!writer->EndPage() || !writer->Close()) return;
        reader = std::make_unique<Testing::COpenedCodec>(Content(out.Get()));
    }

    // Null when writing failed; when the file was written but could not be read, it is set and its
    // opened flag is false. Tests check both, in this order.
    std::unique_ptr<Testing::COpenedCodec> reader;
};

TEST(CodecTest, PngBmpAndTiffPagesAreXRayImagesByTheirHistogram) {
    std::vector<std::string> coloured = GrayRows(XRayCounts(true), 3);
    // Offset 30 is pixel 10 of row 100, at three bytes a pixel. The same spread of 4 as in the
    // test above must survive writing and reading in each format.
    coloured[100].replace(30, 3, "\x0A\x0A\x0E");
    struct TImage {
        const char* name;
        int components;
        std::vector<std::string> rows;
        bool xray;
    } images[] = {
        {"X-ray, gray", 1, GrayRows(XRayCounts(true), 1), true},
        {"X-ray, RGB", 3, GrayRows(XRayCounts(true), 3), true},
        {"X-ray, RGB with one coloured pixel", 3, coloured, false},
        {"ramp, gray", 1, GrayRows(Ramp(), 1), false},
        {"ramp, RGB", 3, GrayRows(Ramp(), 3), false},
    };
    for (const char* format : {"a.png", "a.bmp", "a.tif"}) {
        for (const TImage& image : images) {
            SCOPED_TRACE(std::string(format) + ": " + image.name);
            const CWrittenGrayPage page(format, image.components, image.rows);
            ASSERT_TRUE(page.reader && page.reader->opened);
            // Pages of another depth are not taken for X-ray images, so a change of depth on the
            // way through the file would spoil the answer below.
            EXPECT_EQ(page.reader->codec->GetBitsPerComponent(), 8);
            EXPECT_EQ(page.reader->codec->IsXRay(), image.xray);
        }
    }
    // Formats without a test of their own answer false.
    const CWrittenGrayPage jpeg("a.jpg", 1, GrayRows(XRayCounts(true), 1));
    // The rows are those of the gray X-ray case above, so the false answer comes from the format
    // and not from the histogram.
    ASSERT_TRUE(jpeg.reader && jpeg.reader->opened);
    EXPECT_FALSE(jpeg.reader->codec->IsXRay());
}

}  // namespace
}  // namespace PDF
