// The pixel filters: widening, colour rows, palette expansion, preferred
// sizes of whole rows, and the size filter's padding with its report and
// its bound.
#include "zidive/image/pdfimagefilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "image_support.h"
#include "pdffile_double.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/color/pdfdevicecolorspace.h"
#include "zidive/image/pdfimage.h"

namespace PDF {
namespace {

using Testing::Bytes;
using Testing::CImageDocument;
using Testing::HexOf;
using Testing::Memory;
using Testing::Name;
using Testing::Repeat;

// Fixture for the filter tests. It parses colour spaces against one document, fills parameter
// records and drains filters into strings. The resampling and bitonal fixtures below derive from
// it.
class ImageFilterTest : public ::testing::Test {
protected:
    // The definition is PDF syntax, as it would stand in a file, so a test can name a device space
    // or spell out an Indexed array with its palette. The result belongs to m_file's document,
    // which lives as long as the test.
    CColorSpace* Space(const char* definition) {
        return CColorSpace::Create(&m_file.Document(), Testing::ParseText(definition, nullptr));
    }
    // Tests that leave out the height pass 0. The filters tested that way still deliver every row
    // of their data, so there the data alone set the number of rows.
    CColorConversionParameters Record(CColorSpace* colorSpace, int bits, int width, int height = 0) {
        CColorConversionParameters record;
        record.m_pColorSpace = colorSpace;
        record.m_bitsPerComponent = bits;
        record.m_width = width;
        record.m_height = height;
        return record;
    }
    // What filter delivers when read with reads of size bytes.
    static std::string ReadIn(IByteStream* filter, unsigned long size) {
        std::string bytes;
        std::vector<unsigned char> buffer(size);
        // The loop ends at the first read of 0 bytes. A filter that refuses a buffer too small for
        // one row therefore yields an empty string here, which several tests use as their expected
        // result.
        while (const unsigned long got = filter->Read(buffer.data(), size))
            bytes.append(reinterpret_cast<const char*>(buffer.data()), got);
        return bytes;
    }

    // A document without image objects; tests that need images build a CImageDocument of their
    // own.
    CImageDocument m_file{{}};
};

TEST_F(ImageFilterTest, WidensSamplesToEightBits) {
    struct Case {
        const char* colorSpace;
        int bits, width;
        std::string data, expected;
    };
    // Widening maps the full range of a depth onto 0 to 255: 2-bit samples are multiplied by 85
    // and 4-bit ones by 17, so 0x1B holds 0, 1, 2, 3 and gives 0, 85, 170, 255. Of 16-bit samples
    // the high byte is kept. Each row starts on a byte: with one 4-bit pixel a row, the low halves
    // of 0x70 and 0x80 are padding and 7 and 8 give 119 and 136. In the last case the lone byte
    // 0x34 is half a sample and yields nothing.
    const Case cases[] = {
        {"/DeviceGray", 16, 2, Bytes({0x12, 0xAB, 0xFF, 0x00}), Bytes({0x12, 0xFF})},
        {"/DeviceGray", 2, 4, Bytes({0x1B}), Bytes({0, 85, 170, 255})},
        {"/DeviceGray", 4, 1, Bytes({0x70, 0x80}), Bytes({119, 136})},
        {"/DeviceGray", 1, 3, Bytes({0xA0, 0x40}), Bytes({255, 0, 255, 0, 255, 0})},
        // Indices are not scaled.
        {"[/Indexed /DeviceRGB 15 <>]", 4, 2, Bytes({0x7F}), Bytes({7, 15})},
        // A short 8-bit row is dropped; of narrower samples what arrived stays.
        {"/DeviceRGB", 8, 1, Bytes({1, 2, 3, 4, 5}), Bytes({1, 2, 3})},
        {"/DeviceRGB", 4, 2, Bytes({0x12, 0x34, 0x56, 0x78}), Bytes({17, 34, 51, 68, 85, 102, 119, 136})},
        {"/DeviceGray", 16, 2, Bytes({0x12, 0xAB, 0x34}), Bytes({0x12})},
    };
    for (const Case& c : cases) {
        const CColorConversionParameters record = Record(Space(c.colorSpace), c.bits, c.width);
        CConvertTo8BPCFilter filter(Memory(c.data), &record);
        // ASSERT leaves the whole test, not just this turn of the loop, because reading from a
        // refused filter would say nothing about widening.
        ASSERT_TRUE(filter.IsValid()) << c.colorSpace << " " << c.bits;
        EXPECT_EQ(ReadIn(&filter, 64), c.expected) << c.colorSpace << " " << c.bits;
    }
}

TEST_F(ImageFilterTest, ConvertsWholeRowsOnly) {
    CColorSpace* rgb = Space("/DeviceRGB");
    const CColorConversionParameters record = Record(rgb, 8, 2);
    // Two rows of two pixels, six bytes each, and a stray byte 9 that begins a third row and must
    // not come out.
    const std::string data = Bytes({0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 9});
    CConvertToGrayFilter gray(Memory(data), &record);
    unsigned char small[1];
    // A gray row takes two bytes, so a buffer of one gets nothing. The read must not use up source
    // data either: the next line still receives both rows.
    EXPECT_EQ(gray.Read(small, 1), 0u);
    // Room for five bytes holds two rows of two; the fifth byte stays unused rather than taking
    // part of a row.
    EXPECT_EQ(ReadIn(&gray, 5), Bytes({0, 255, 255, 0}));

    CConvertToCMYKFilter cmyk(Memory(Bytes({0, 0, 0})), &record);
    // A CMYK row of two pixels needs 8 bytes, one more than this buffer has. The source is short
    // of a row as well, with one pixel of two.
    unsigned char row[7];
    EXPECT_EQ(cmyk.Read(row, sizeof row), 0u);

    // One-bit gray rows restart on a byte.
    const CColorConversionParameters bitonal = Record(Space("/DeviceGray"), 1, 3);
    // 0xA0 begins with the bits 101 and 0x40 with 010. The five bits after them are padding, so
    // six pixels come out and not sixteen.
    CConvertToRGBFilter toRGB(Memory(Bytes({0xA0, 0x40})), &bitonal);
    EXPECT_EQ(ReadIn(&toRGB, 64),
              Bytes({255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0}));

    struct Invalid {
        CColorSpace* colorSpace;
        int bits, width;
    };
    // One entry for each condition: no colour space, a depth above 8, a depth of 0, no width, and
    // a width one beyond the limit. The 16 bits refused here are accepted by CConvertTo8BPCFilter
    // above, which exists to narrow them.
    const Invalid invalid[] = {
        {nullptr, 8, 2}, {rgb, 16, 2}, {rgb, 0, 2}, {rgb, 8, 0}, {rgb, 8, kMaxImageSide + 1}};
    for (const Invalid& c : invalid) {
        const CColorConversionParameters bad = Record(c.colorSpace, c.bits, c.width);
        EXPECT_FALSE(CConvertToGrayFilter(Memory("abcdef"), &bad).IsValid()) << c.bits << " " << c.width;
    }
    EXPECT_FALSE(CConvertTo8BPCFilter(Memory("ab"), nullptr).IsValid());
}

// A colour space that converts its first row only.
class CFailingRGB : public CDeviceRGBColorSpace {
public:
    // DOC::CColorSpace is a virtual base, so the most derived class must construct it itself; the
    // initializer inside CDeviceRGBColorSpace is ignored for it.
    explicit CFailingRGB(CDocument* document)
        : DOC::CColorSpace(document->GetCMS(false)), CDeviceRGBColorSpace(document) {}
    // The count rises on each call, whether or not it succeeds. The first call sees 0 and
    // converts; later ones see 1 or more and return false without touching target.
    bool ColorToGray(const unsigned char* source, unsigned char* target, int count) const override {
        return m_calls++ == 0 && CDeviceRGBColorSpace::ColorToGray(source, target, count);
    }
    // Mutable because ColorToGray is const. The count belongs to the object and is never set back,
    // so an object can serve one filter only: a second one would fail on its first row.
    mutable int m_calls = 0;
};

TEST_F(ImageFilterTest, RowsThatCannotBeConvertedEndTheData) {
    ZAZ::CObjectPtr<CFailingRGB> rgb(new CFailingRGB(&m_file.Document()));
    // Width 1 makes each pixel a row of its own, so the two pixels need two conversions. White
    // comes out as 255; the second conversion fails and ends the data, though the 64-byte read has
    // room for both rows.
    const CColorConversionParameters record = Record(rgb.Get(), 8, 1);
    CConvertToGrayFilter gray(Memory(Bytes({255, 255, 255, 0, 0, 0})), &record);
    EXPECT_EQ(ReadIn(&gray, 64), Bytes({255}));
}

TEST_F(ImageFilterTest, PreferredSizesAreWholeRows) {
    CColorSpace* rgb = Space("/DeviceRGB");
    struct Case {
        int width, height;
        unsigned long rgbSize;
    };
    // The size is a whole number of rows, at least one and no more than the image has. A row of
    // 1000 RGB pixels takes 3000 bytes and two are preferred, but with height 1 just one. A row of
    // 3000 pixels takes 9000 bytes and is asked for whole. A height of 0 counts as unknown and
    // does not limit the size.
    for (const Case& c :
         {Case{1000, 100, 6000}, Case{3000, 100, 9000}, Case{1000, 0, 6000}, Case{1000, 1, 3000}}) {
        const CColorConversionParameters record = Record(rgb, 8, c.width, c.height);
        EXPECT_EQ(CConvertToRGBFilter(Memory("x"), &record).GetPreferredBufferSize(), c.rgbSize) << c.width;
    }
    // 4000 pixels of three 4-bit samples are 6000 source bytes, exactly the data given, and widen
    // to 12000. One read of the preferred size must then deliver the complete row.
    const CColorConversionParameters wide = Record(rgb, 4, 4000, 10);
    CConvertTo8BPCFilter widened(Memory(std::string(6000, '\x11')), &wide);
    EXPECT_EQ(widened.GetPreferredBufferSize(), 12000u);
    std::vector<unsigned char> row(12000);
    EXPECT_EQ(widened.Read(row.data(), 12000), 12000u);

    CConvertToBaseCSParameters palette;
    // Assigning through a reference to the base fills the shared fields only, so m_gray keeps the
    // value its constructor gave it. Later tests fill their derived records the same way.
    static_cast<CColorConversionParameters&>(palette) = Record(Space("[/Indexed /DeviceRGB 1 <>]"), 8, 10, 0);
    // With height 0 this filter reports 0, where CConvertToRGBFilter above reports 6000 for the
    // same height.
    EXPECT_EQ(CConvertToBaseCSFilter(Memory("x"), &palette).GetPreferredBufferSize(), 0u);
}

TEST_F(ImageFilterTest, PaletteEntriesReplaceIndices) {
    struct Case {
        const char* colorSpace;
        int bits, width;
        bool gray;
        std::string data, expected;
    };
    // In the first case 0x4C holds the 2-bit indices 1, 0, 3 and a padding pair. With m_gray set,
    // each index gives one byte: entry 1 (26, 27, 28) comes out as 26 and entry 0 (1, 2, 3) as 1.
    // In the last case nine 1-bit pixels need two bytes; the one present holds eight indices of 1,
    // each beyond the single entry and so replaced by entry 0.
    const Case cases[] = {
        // The index 3 is beyond the palette: the last entry.
        {"[/Indexed /DeviceRGB 1 <0102031A1B1C>]", 2, 3, false, Bytes({0x4C}),
         Bytes({0x1A, 0x1B, 0x1C, 1, 2, 3, 0x1A, 0x1B, 0x1C})},
        {"[/Indexed /DeviceRGB 1 <0102031A1B1C>]", 8, 2, false, Bytes({1, 200}),
         Bytes({0x1A, 0x1B, 0x1C, 0x1A, 0x1B, 0x1C})},
        {"[/Indexed /DeviceRGB 1 <0102031A1B1C>]", 8, 2, true, Bytes({1, 0}), Bytes({0x1A, 1})},
        // A row whose source ends early keeps the pixels that arrived.
        {"[/Indexed /DeviceCMYK 0 <01020304>]", 1, 9, false, Bytes({0xFF}), Repeat(Bytes({1, 2, 3, 4}), 8)},
    };
    for (const Case& c : cases) {
        CConvertToBaseCSParameters record;
        static_cast<CColorConversionParameters&>(record) = Record(Space(c.colorSpace), c.bits, c.width, 1);
        record.m_gray = c.gray;
        CConvertToBaseCSFilter filter(Memory(c.data), &record);
        ASSERT_TRUE(filter.IsValid()) << c.colorSpace;
        EXPECT_EQ(ReadIn(&filter, 64), c.expected) << c.colorSpace << " " << c.bits;
    }
    // A negative highest index leaves the palette empty.
    CConvertToBaseCSParameters empty;
    static_cast<CColorConversionParameters&>(empty) = Record(Space("[/Indexed /DeviceRGB -1 <>]"), 8, 2, 1);
    EXPECT_FALSE(CConvertToBaseCSFilter(Memory("ab"), &empty).IsValid());
}

TEST_F(ImageFilterTest, ColorKeysMaskPixelsInsideEveryRange) {
    struct Case {
        std::string entries, data;
        CObjectPtr mask;
        std::string expected;
    };
    // The output is one byte a pixel: 255 where every component lies inside its range, limits
    // included, and 0 elsewhere. In the first case the second pixel is (5, 11, 5), and green 11
    // above 10 is enough to leave it unmasked. With 4 bits, 0x1F 0x20 are the samples 1, 15, 2 and
    // match [1 2] directly; widened to 17 and 34 they would not. With 16 bits, 0x0100 is 256 and
    // lies within 200 to 300, while 0x0200 is 512.
    const Case cases[] = {
        {"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Width 2", Bytes({5, 5, 5, 5, 11, 5}),
         Testing::ParseText("[0 10 0 10 0 10]", nullptr), Bytes({255, 0})},
        // Three elements make one pair; the other components must then be 0.
        {"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Width 2", Bytes({5, 0, 0, 5, 1, 0}),
         Testing::ParseText("[0 10 7]", nullptr), Bytes({255, 0})},
        // Ranges beyond the components are not read.
        {"/ColorSpace /DeviceGray /BitsPerComponent 8 /Width 2", Bytes({3, 9}),
         Testing::ParseText("[2 4 0 0 0 0]", nullptr), Bytes({255, 0})},
        // Samples of other depths compare as stored; rows restart on a byte.
        {"/ColorSpace /DeviceGray /BitsPerComponent 4 /Width 3 /Height 2", Bytes({0x1F, 0x20, 0xF1, 0x20}),
         Testing::ParseText("[1 2]", nullptr), Bytes({255, 0, 255, 0, 255, 255})},
        {"/ColorSpace /DeviceGray /BitsPerComponent 16 /Width 2", Bytes({0x01, 0x00, 0x02, 0x00}),
         Testing::ParseText("[200 300]", nullptr), Bytes({255, 0})},
        // A partial row is not delivered.
        {"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Width 1", Bytes({5, 5, 5, 5}),
         Testing::ParseText("[0 10 0 10 0 10]", nullptr), Bytes({255})},
    };
    std::vector<Testing::TImageObject> objects;
    // The objects go in the order of the cases, so image i of the document belongs to cases[i] in
    // the loop below.
    for (const Case& c : cases) objects.push_back({c.entries, c.data});
    CImageDocument file(objects);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        CImage image = file.Image(i);
        // The samples are passed apart from the image, which supplies the geometry, depth and
        // colour space. The check after the loop can therefore pair an image with other data.
        CColorKeyFilter filter(image, image.GetSamples(), cases[i].mask);
        ASSERT_TRUE(filter.IsValid()) << cases[i].entries;
        EXPECT_EQ(ReadIn(&filter, 6), cases[i].expected) << cases[i].entries;
    }
    // Image 0 was accepted with this same mask in the loop, so the width one beyond kMaxImageSide
    // is what gets it refused.
    CImage wide = file.Image(0);
    wide.SetWidth(kMaxImageSide + 1);
    EXPECT_FALSE(CColorKeyFilter(wide, Memory("abc"), cases[0].mask).IsValid());
}

TEST_F(ImageFilterTest, UnmattingAgainstTheSoftMask) {
    struct Case {
        const char* colorSpace;
        std::vector<double> matte;
        std::string alpha, data, expected;
    };
    // Each result is matte + (sample - matte) × 255 / alpha, with the matte scaled to a byte, then
    // truncated. With matte 0, 64 under alpha 128 gives 127.5 and so 127; 77 under alpha 0 gives
    // 255. With matte 1 and alpha 1, sample 128 becomes 255 - 127 × 255, far below 0, and is
    // clamped to 0. The matte of 1e300 checks that clamping comes before the conversion to an
    // integer, which could not hold such a value.
    const Case cases[] = {
        {"/DeviceGray", {0.0}, Bytes({255, 0, 128}), Bytes({77, 77, 64}), Bytes({77, 255, 127})},
        // Results outside a byte are clamped.
        {"/DeviceRGB", {1, 1, 1}, Bytes({1}), Bytes({0, 255, 128}), Bytes({0, 255, 0})},
        {"/DeviceGray", {1e300}, Bytes({2}), Bytes({100}), Bytes({0})},
        // The data end with the soft mask.
        {"/DeviceGray", {0.0}, Bytes({255}), Bytes({1, 2, 3}), Bytes({1})},
    };
    for (const Case& c : cases) {
        CUnmatteParameters record;
        static_cast<CColorConversionParameters&>(record) = Record(Space(c.colorSpace), 8, 3, 1);
        // The local pointer keeps the mask stream alive for both passes over the filter; the
        // record is given only what Get returns.
        const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> alpha =
            new ZAZ::CBufferedInputStream(Memory(c.alpha), false);
        record.m_pSoftMask = alpha.Get();
        record.m_softMaskBitsPerComponent = 8;
        record.m_matte.m_count = static_cast<int>(c.matte.size());
        std::copy(c.matte.begin(), c.matte.end(), record.m_matte.m_components);
        // The RGB case holds a single pixel, so its row is one wide. The gray cases stay at width
        // 3 even with one pixel of data, which shows that this filter delivers an incomplete row.
        if (std::string(c.colorSpace) == "/DeviceRGB") record.m_width = 1;
        CUnmatteFilter filter(Memory(c.data), &record);
        ASSERT_TRUE(filter.IsValid()) << c.colorSpace;
        EXPECT_EQ(ReadIn(&filter, 64), c.expected) << c.colorSpace;
        // A reset rewinds the soft mask as well.
        ASSERT_TRUE(filter.Reset());
        EXPECT_EQ(ReadIn(&filter, 64), c.expected) << c.colorSpace;
    }

    CUnmatteParameters cmyk;
    static_cast<CColorConversionParameters&>(cmyk) = Record(Space("/DeviceCMYK"), 8, 1, 1);
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> alpha =
        new ZAZ::CBufferedInputStream(Memory("a"), false);
    cmyk.m_pSoftMask = alpha.Get();
    cmyk.m_softMaskBitsPerComponent = 8;
    // The steps below change one field at a time. A matte of three values does not fit the four
    // components of CMYK, four values do, and a soft mask of 4 bits is then refused although the
    // matte is right.
    cmyk.m_matte.m_count = 3;
    EXPECT_FALSE(CUnmatteFilter(Memory("abcd"), &cmyk).IsValid());
    cmyk.m_matte.m_count = 4;
    EXPECT_TRUE(CUnmatteFilter(Memory("abcd"), &cmyk).IsValid());
    cmyk.m_softMaskBitsPerComponent = 4;
    EXPECT_FALSE(CUnmatteFilter(Memory("abcd"), &cmyk).IsValid());
}

TEST_F(ImageFilterTest, ChannelsSelected) {
    std::string rgba;
    // Pixel i is (i, i + 1, i + 2, 200), so a colour byte tells which pixel it came from and the
    // alpha is the same throughout.
    for (int i = 0; i < 100; ++i) rgba += Bytes({i, i + 1, i + 2, 200});
    // One flag for each component, nonzero to keep it. The arrays need as many elements as the
    // count passed to the constructor.
    const unsigned char colour[] = {1, 1, 1, 0}, alpha[] = {0, 0, 0, 1};
    CChannelFilter colourFilter(Memory(rgba), colour, 4);
    CChannelFilter alphaFilter(Memory(rgba), alpha, 4);
    // The length follows from the source: of its 400 bytes three in four are kept, or one in four.
    EXPECT_EQ(colourFilter.GetLength(), 300);
    EXPECT_EQ(alphaFilter.GetLength(), 100);
    // Seven is no multiple of three, so pixels are split between reads and must join again without
    // loss.
    const std::string colours = ReadIn(&colourFilter, 7);
    ASSERT_EQ(colours.size(), 300u);
    EXPECT_EQ(colours.substr(3, 3), Bytes({1, 2, 3}));
    EXPECT_EQ(ReadIn(&alphaFilter, 64), std::string(100, static_cast<char>(200)));

    // Output position 7 is in the third pixel, which starts at source byte 8.
    ASSERT_TRUE(colourFilter.Seek(7));
    unsigned char pixel[3];
    ASSERT_EQ(colourFilter.Read(pixel, 3), 3u);
    // Seek goes back to the start of the pixel: 7 / 3 is 2, so reading begins at output position 6
    // and gives pixel 2 whole. From position 7 itself the bytes would be 3, 4, 3.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pixel), 3), Bytes({2, 3, 4}));

    const unsigned char none[] = {0, 0};
    CChannelFilter nothing(Memory(rgba), none, 2);
    // With no component kept, the first read must return 0 although the source has data.
    EXPECT_EQ(ReadIn(&nothing, 8), "");
    EXPECT_EQ(nothing.GetLength(), 0);
}

TEST_F(ImageFilterTest, SizeFilterPadsOnceReported) {
    Testing::CRecordingHandler handler;
    struct Case {
        const char* colorSpace;
        int fill;
    };
    // The fill is white where the space is known: 255 in gray and RGB, 0 in CMYK, which means no
    // ink. An Indexed space pads with its highest index, here 3, and without a colour space the
    // fill is 0.
    const Case cases[] = {{nullptr, 0},
                          {"/DeviceGray", 255},
                          {"/DeviceRGB", 255},
                          {"/DeviceCMYK", 0},
                          {"[/Indexed /DeviceRGB 3 <>]", 3}};
    for (const Case& c : cases) {
        // Cleared for each filter, so the comparison at the end of the loop counts the reports of
        // one filter alone.
        handler.m_codes.clear();
        CColorSpace* colorSpace = c.colorSpace != nullptr ? Space(c.colorSpace) : nullptr;
        CImageSizeFilter filter(Memory(std::string(90, 'a')), &handler, 100, colorSpace);
        // The length is the promised size, known before anything is read and before the source is
        // found to be short.
        EXPECT_EQ(filter.GetLength(), 100);
        // Reads of seven bytes make the 13th straddle the end of the data, with six bytes of
        // source and one of padding. More padded reads follow, yet exactly one code is expected.
        const std::string bytes = ReadIn(&filter, 7);
        EXPECT_EQ(bytes, std::string(90, 'a') + std::string(10, static_cast<char>(c.fill)));
        EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{0x80410218});
    }
    // Longer data are cut.
    CImageSizeFilter cut(Memory("abcdef"), &handler, 4, nullptr);
    EXPECT_EQ(ReadIn(&cut, 3), "abcd");
}

// A few bytes claiming a huge image are padded no further than the budget.
TEST_F(ImageFilterTest, SizeFilterPaddingIsBounded) {
    // The claim is 10.8 billion bytes against ten of data. The filter delivers the ten and then at
    // most kMaxImagePixels bytes of padding. The handler is null, so padding must also work with
    // nobody to report to.
    CImageSizeFilter filter(Memory("0123456789"), nullptr, 60000ul * 60000ul * 3ul, nullptr);
    std::vector<unsigned char> buffer(1 << 20);
    long long total = 0;
    while (const unsigned long got = filter.Read(buffer.data(), buffer.size())) total += got;
    EXPECT_EQ(total, 10 + kMaxImagePixels);
}

// ---------------------------------------------------------------- bitonal

// Random 8-bit gray rows of a fixed seed.
std::string RandomGray(int width, int height, unsigned seed) {
    // The C++ standard fixes the sequence of mt19937 for a seed, so every platform gets the same
    // image. The bytes are masked out directly because the standard distributions may differ
    // between libraries.
    std::mt19937 random(seed);
    // The cast comes first so that the product is computed in size_t and not in int.
    std::string bytes(static_cast<std::size_t>(width) * height, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Adds a helper that runs one dithering method over 8-bit gray data. Each call builds a new
// filter, so no carried error passes from one run to the next.
class BitonalFilterTest : public ImageFilterTest {
protected:
    // What the filter over data delivers with reads of size bytes.
    std::string Dither(const std::string& data, int width, int height, int method,
                       unsigned long size = 8192) {
        const CColorConversionParameters record = Record(Space("/DeviceGray"), 8, width, height);
        // The method is a plain int so that tests can loop over the codes 0 to 6; the cast makes
        // the enum value.
        CConvertToBitonalFilter filter(Memory(data), &record, static_cast<TPDFDithering>(method));
        // EXPECT and not ASSERT, since ASSERT may be used only in functions that return void. The
        // other helpers that return data do the same.
        EXPECT_TRUE(filter.IsValid());
        return ReadIn(&filter, size);
    }
};

TEST_F(BitonalFilterTest, EdgeCasesOfTheMethods) {
    struct Case {
        const char* what;
        int method, width, height;
        std::string data, expected;
    };
    // A set bit is light, the first pixel is the highest bit and padding bits stay 0, so six white
    // pixels make 0xFC. In the right edge case the second row becomes 90 + 18 = 108, which is dark
    // and passes 47 on; then 90 + 31 + 47 = 168 is light, giving 0x40. In the last case the second
    // row receives 12 and 14: 126 is dark and passes 15, so its neighbour is 100 + 12 + 14 + 15 =
    // 141 and light.
    const Case cases[] = {
        {"threshold at 128", 0, 4, 1, Bytes({0, 127, 128, 255}), Bytes({0x30})},
        // 100 passes 5/16 down (131, light), whose error -124 passes -38.
        {"one column takes 5/16 below", 1, 1, 3, Bytes({100, 100, 100}), Bytes({0x00, 0x80, 0x00})},
        // 7/16 of 100 to the right make 143; no row below takes anything.
        {"one row spreads to the right only", 1, 2, 1, Bytes({100, 100}), Bytes({0x40})},
        // The right edge drops 7/16 and 1/16: the second row gets 3/16 and
        // 5/16 of 100 (18 + 31) at columns 0 and 1.
        {"right edge", 1, 2, 2, Bytes({255, 100, 90, 90}), Bytes({0x80, 0x40})},
        {"block mean of white", 2, 6, 5, std::string(30, '\xFF'), Repeat(Bytes({0xFC}), 5)},
        {"block mean of black", 2, 6, 5, std::string(30, '\0'), Repeat(Bytes({0x00}), 5)},
        // Level (100 + 8) × 16 / 256 = 6 in the blocks of 4 rows and of 1
        // row, against the Bayer matrix's columns.
        {"block of the last row", 2, 4, 5, std::string(20, '\x64'), Bytes({0xA0, 0x40, 0xA0, 0x10, 0xA0})},
        // (120 + 8) / 16 = 8 against the Bayer rows.
        {"ordered", 3, 4, 4, std::string(16, '\x78'), Bytes({0xA0, 0x50, 0xA0, 0x50})},
        {"clustered dot limits", 4, 4, 1, Bytes({63, 64, 190, 191}), Bytes({0x30})},
        // 100 passes 12 to each of the next two, 112 passes 14.
        {"Atkinson one row", 6, 3, 1, Bytes({100, 100, 100}), Bytes({0x00})},
        // 100 passes 12 to (0, 1), and 75 - 60 = 15 two rows down.
        {"Atkinson one column", 6, 1, 3, Bytes({100, 100, 120}), Bytes({0x00, 0x00, 0x80})},
        {"Atkinson two rows", 6, 2, 2, Bytes({100, 100, 100, 100}), Bytes({0x00, 0x40})},
    };
    for (const Case& c : cases) EXPECT_EQ(Dither(c.data, c.width, c.height, c.method), c.expected) << c.what;
}

// Whatever the method and the size of the reads: exactly height rows, the
// same rows row by row as at once, and the same again after a reset.
TEST_F(BitonalFilterTest, RowsAreExactAndIndependentOfReads) {
    // Sizes that divide badly: 21 pixels fill two bytes and five bits of a third, and 11 rows
    // leave the block method a last band of three.
    const int width = 21, height = 11;
    const std::string data = RandomGray(width, height, 7);
    for (int method = 0; method <= 6; ++method) {
        SCOPED_TRACE(method);
        // The 100 bytes added after the image must be ignored. The result has to stop at 11 rows
        // of three bytes and equal that of the exact data below.
        const std::string whole = Dither(data + std::string(100, '\x80'), width, height, method);
        EXPECT_EQ(whole.size(), 3u * height);
        // Three bytes hold one row exactly, five hold one with two to spare, and two hold none, so
        // the last read size delivers nothing at all.
        EXPECT_EQ(Dither(data, width, height, method, 3), whole);
        EXPECT_EQ(Dither(data, width, height, method, 5), whole);
        EXPECT_EQ(Dither(data, width, height, method, 2), "");

        const CColorConversionParameters record = Record(Space("/DeviceGray"), 8, width, height);
        CConvertToBitonalFilter filter(Memory(data), &record, static_cast<TPDFDithering>(method));
        unsigned char row[3];
        // One row is read first so that the reset has something to undo: error carried to the
        // second row, or a band of rows already read ahead.
        ASSERT_EQ(filter.Read(row, 3), 3u);
        ASSERT_TRUE(filter.Reset());
        EXPECT_EQ(ReadIn(&filter, 64), whole);
        // After the last row the filter keeps returning 0.
        EXPECT_EQ(filter.Read(row, 3), 0u);
    }
    // Codes 4 and 5 select the same result.
    EXPECT_EQ(Dither(data, width, height, 4), Dither(data, width, height, 5));
}

TEST_F(BitonalFilterTest, UnknownMethodsDitherLikeFloydSteinberg) {
    const std::string data = RandomGray(9, 6, 3);
    CColorSpace* gray = Space("/DeviceGray");
    const CColorConversionParameters record = Record(gray, 8, 9, 6);
    // Codes on both sides of the valid range 0 to 6. The filter stays valid, reports the method it
    // really uses and matches code 1 byte for byte.
    for (const int method : {9, -1, 7}) {
        CConvertToBitonalFilter filter(Memory(data), &record, static_cast<TPDFDithering>(method));
        EXPECT_EQ(filter.GetMethod(), ePDFDitherFloydSteinberg);
        EXPECT_EQ(ReadIn(&filter, 64), Dither(data, 9, 6, 1)) << method;
    }
    // An invalid filter keeps its code and delivers nothing.
    for (const CColorConversionParameters& invalid :
         {Record(nullptr, 8, 9, 6), Record(gray, 4, 9, 6), Record(gray, 8, 0, 6), Record(gray, 8, -9, 6)}) {
        CConvertToBitonalFilter filter(Memory(data), &invalid, static_cast<TPDFDithering>(9));
        EXPECT_FALSE(filter.IsValid());
        EXPECT_EQ(filter.GetMethod(), 9);
        EXPECT_EQ(ReadIn(&filter, 64), "");
    }
    // A null record makes the filter invalid and must not be followed, even with a valid method.
    CConvertToBitonalFilter noRecord(Memory(data), nullptr, ePDFDitherNone);
    EXPECT_FALSE(noRecord.IsValid());
}

// Data that end early: threshold and Floyd–Steinberg deliver the rows they
// completed, the others stop at the row (or band) they cannot read.
TEST_F(BitonalFilterTest, ShortDataEndTheRows) {
    // 43 bytes are five whole rows of eight pixels and three pixels of the sixth, out of nine rows
    // claimed.
    const std::string data = RandomGray(8, 9, 5).substr(0, 8 * 5 + 3);
    // Eight pixels make one byte a row, so the size of the output is its number of rows. Method 2
    // works in bands of four rows: the second band has one whole row and a part, and is still made
    // in full, giving eight. The third band finds no data.
    const std::size_t rows[] = {5, 5, 8, 5, 5, 5, 5};
    for (int method = 0; method <= 6; ++method)
        EXPECT_EQ(Dither(data, 8, 9, method).size(), rows[method]) << method;
    EXPECT_EQ(Dither("", 8, 9, 1), "");
}

TEST_F(BitonalFilterTest, PreferredSizesAreWholeRows) {
    struct Case {
        int width, height;
        unsigned long size;
    };
    // A row of 100 pixels takes 13 bytes, and 630 such rows make 8190, the most that fit in 8192.
    // Three rows need 39, an unknown height does not limit the size, and a row of 80000 pixels
    // takes 10000 bytes and is asked for whole.
    for (const Case& c :
         {Case{100, 1000, 8190}, Case{100, 3, 39}, Case{100, 0, 8190}, Case{80000, 10, 10000}}) {
        const CColorConversionParameters record = Record(Space("/DeviceGray"), 8, c.width, c.height);
        EXPECT_EQ(CConvertToBitonalFilter(Memory("x"), &record, ePDFDitherNone).GetPreferredBufferSize(),
                  c.size)
            << c.width << " x " << c.height;
    }
}

// Each method equals pixels.py's numpy reference on random images of odd
// and degenerate sizes.
TEST_F(BitonalFilterTest, MethodsEqualTheReference) {
    // Without numpy the test counts as skipped, not failed; the hand-computed cases above still
    // run.
    if (!Testing::CPixelReference::IsAvailable()) GTEST_SKIP() << "python3-numpy missing";
    struct Size {
        int width, height;
    };
    Testing::CPixelReference reference;
    std::vector<std::string> results;
    unsigned seed = 0;
    // A single pixel, one column, one row and the smallest square test error passed over the
    // edges. Widths 13 and 17 leave padding bits, and heights 10 and 23 leave a partial band of
    // blocks.
    for (const Size size : {Size{1, 1}, Size{1, 9}, Size{13, 1}, Size{2, 2}, Size{17, 10}, Size{40, 23}}) {
        const std::string data = RandomGray(size.width, size.height, ++seed);
        for (int method = 0; method <= 6; ++method) {
            // Each request is queued together with a result below. Run answers in the same order,
            // so the two calls must stay paired.
            reference.Add("dither " + std::to_string(method) + " " + std::to_string(size.width) + " " +
                              std::to_string(size.height),
                          data);
            results.push_back(HexOf(Dither(data, size.width, size.height, method)));
        }
    }
    EXPECT_EQ(results, reference.Run());
}

// ---------------------------------------------------------------- resampling

// Random bytes of a fixed seed.
std::string RandomBytes(std::size_t size, unsigned seed) {
    // Takes its size in bytes and not in pixels, so it serves samples of any depth and number of
    // components.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::string Number(double value) {
    std::ostringstream text;
    // 17 significant digits identify a double exactly, so the reference works with the same
    // factor. A rounded one could shift a box boundary or change the target size.
    text.precision(17);
    text << value;
    return text.str();
}

// Adds helpers for box averaging, enlarging and antialiasing. Each builds a filter, expects it to
// be valid and returns all it delivers.
class ResampleFilterTest : public ImageFilterTest {
protected:
    // Fills the shared resampling fields. The upsampling tests use it too, with factors above 1.
    CResampleParameters Shrink(const char* colorSpace, int bits, int width, int height, double fx,
                               double fy) {
        CResampleParameters record;
        record.m_pColorSpace = Space(colorSpace);
        record.m_bitsPerComponent = bits;
        record.m_width = width;
        record.m_height = height;
        record.m_horizontalFactor = fx;
        record.m_verticalFactor = fy;
        return record;
    }
    // The record is taken by value because the filter writes the target size and factors back into
    // it. A caller can thus use one record for several runs, as RowsIndependentOfReads does.
    std::string Down(const std::string& data, CResampleParameters record, unsigned long size = 8192) {
        CResampleFilter filter(Memory(data), &record);
        EXPECT_TRUE(filter.IsValid());
        return ReadIn(&filter, size);
    }
    std::string Up(const std::string& data, const char* colorSpace, int width, int height, double fx,
                   double fy, bool interpolate, unsigned long size = 8192) {
        CUpsampleParameters record;
        // The cast fills the base part; m_interpolate is set apart. The depth is fixed at 8 bits,
        // the one the enlarging filter is tested to accept.
        static_cast<CResampleParameters&>(record) = Shrink(colorSpace, 8, width, height, fx, fy);
        record.m_interpolate = interpolate;
        CUpsampleFilter filter(Memory(data), record);
        EXPECT_TRUE(filter.IsValid());
        return ReadIn(&filter, size);
    }
    static std::string Antialias(const std::string& data, int width, int height, int factor,
                                 unsigned long size = 8192) {
        // The order is width, height, factor. The source is one bit a pixel, with each row
        // starting on a byte.
        const CAntialiasParameters record{width, height, factor};
        CAntialiasFilter filter(Memory(data), &record);
        EXPECT_TRUE(filter.IsValid());
        return ReadIn(&filter, size);
    }
};

TEST_F(ResampleFilterTest, BoxesPartitionTheSource) {
    struct Case {
        const char* what;
        const char* colorSpace;
        int bits, width, height;
        double fx, fy;
        std::string data, expected;
    };
    const std::string ramp = Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Box i runs from width × i / target to the same for i + 1, rounded down, so the boxes cover
    // each pixel exactly once. Ten pixels to three give the limits 0, 3, 6, 10; to four, 0, 2, 5,
    // 7, 10. Means are truncated: 6, 7, 8, 9 average 7.5 and give 7. The 4-bit pair 15 and 14
    // gives 14, and the 16-bit pair 1 and 2 gives 1.
    const Case cases[] = {
        {"runs 3 3 4", "/DeviceGray", 8, 10, 2, 0.3, 1, ramp + ramp, Repeat(Bytes({1, 4, 7}), 2)},
        {"runs 2 3 2 3", "/DeviceGray", 8, 10, 2, 0.4, 1, ramp + ramp, Repeat(Bytes({0, 3, 5, 8}), 2)},
        {"rows and columns", "/DeviceGray", 8, 2, 4, 1, 0.5, Bytes({1, 2, 3, 4, 10, 20, 30, 41}),
         Bytes({2, 3, 20, 30})},
        {"a factor above 1 is 1", "/DeviceRGB", 8, 2, 4, 7, 0.5, Repeat(Bytes({10, 20, 30, 40, 50, 60}), 4),
         Repeat(Bytes({10, 20, 30, 40, 50, 60}), 2)},
        // A component of a box is 1 only when all its bits are: the green of
        // the second pixel of the last row is 0.
        {"bits of three components", "/DeviceRGB", 1, 4, 2, 0.5, 1, Bytes({0xFF, 0xF0, 0xFE, 0xF0}),
         Bytes({0xFC, 0xF4})},
        {"4 bits", "/DeviceGray", 4, 4, 2, 0.5, 1, Bytes({0x13, 0xFE, 0x00, 0x11}), Bytes({0x2E, 0x01})},
        {"16 bits", "/DeviceGray", 16, 4, 2, 0.5, 1,
         Bytes({0xFF, 0xFF, 0xFF, 0xFD, 0, 1, 0, 2, 1, 0, 1, 0, 1, 0, 3, 0}),
         Bytes({0xFF, 0xFE, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Down(c.data, Shrink(c.colorSpace, c.bits, c.width, c.height, c.fx, c.fy)), c.expected)
            << c.what;
}

TEST_F(ResampleFilterTest, TargetSizeWrittenBack) {
    struct Case {
        int width, height;
        double fx, fy;
        int targetWidth, targetHeight;
        double writtenX, writtenY;
        bool valid;
    };
    // The target side is rounded to the nearest pixel, and the factor written back is target /
    // source. 10 × 0.26 is 2.6, so 3 pixels and a factor of 0.3; 3 × 0.5 is 1.5, so 2 pixels and
    // 2/3. 0.999 of 10 rounds to 10 and becomes a factor of 1. Negative and NaN factors end as one
    // pixel, and the record is written even when the filter is refused.
    const Case cases[] = {
        {100, 50, 0.5, 1.0, 50, 50, 0.5, 1.0, true},
        {100, 50, 0.5, 2.0, 50, 50, 0.5, 1.0, true},
        {10, 10, 0.999, 0.999, 10, 10, 1.0, 1.0, true},
        {10, 3, 0.26, 0.5, 3, 2, 0.3, 2.0 / 3, true},
        // A side of one pixel, or a factor that makes none, is refused.
        {10, 10, 0.1, 0.5, 1, 5, 0.1, 0.5, false},
        {10, 10, -3, 0.5, 1, 5, 0.1, 0.5, false},
        {10, 10, std::nan(""), 0.5, 1, 5, 0.1, 0.5, false},
    };
    for (const Case& c : cases) {
        CResampleParameters record = Shrink("/DeviceGray", 8, c.width, c.height, c.fx, c.fy);
        CResampleFilter filter(Memory("x"), &record);
        EXPECT_EQ(filter.IsValid(), c.valid) << c.width << " " << c.fx;
        EXPECT_EQ(record.m_width, c.targetWidth);
        EXPECT_EQ(record.m_height, c.targetHeight);
        EXPECT_DOUBLE_EQ(record.m_horizontalFactor, c.writtenX);
        EXPECT_DOUBLE_EQ(record.m_verticalFactor, c.writtenY);
    }
    CResampleParameters gray = Shrink("/DeviceGray", 3, 10, 10, 0.5, 0.5);
    EXPECT_FALSE(CResampleFilter(Memory("x"), &gray).IsValid());
    CResampleParameters none = Shrink("/DeviceGray", 8, 10, 10, 0.5, 0.5);
    none.m_pColorSpace = nullptr;
    EXPECT_FALSE(CResampleFilter(Memory("x"), &none).IsValid());
    EXPECT_FALSE(CResampleFilter(Memory("x"), nullptr).IsValid());
}

// Sums of 16-bit samples over boxes of more than 32768 pixels stay exact.
TEST_F(ResampleFilterTest, WideBoxesOfSixteenBits) {
    // The target is 2 × 2, so each box holds 200 × 200 pixels. Its sum, 40000 × 65535 =
    // 2621400000, exceeds a signed 32-bit integer, and a wrapped sum would not average to white.
    const std::string data(400 * 400 * 2, '\xFF');
    EXPECT_EQ(Down(data, Shrink("/DeviceGray", 16, 400, 400, 0.005, 0.005)), std::string(8, '\xFF'));
}

// Data that end inside a band still make its row, divided by the full box;
// a band they never reach is not made.
TEST_F(ResampleFilterTest, ShortDataEndTheRows) {
    // The target has three rows, each made from a band of two source rows of four bytes.
    const std::string data = Repeat(Bytes({100, 100, 100, 100}), 5);
    // 14 bytes end in the fourth row after two pixels. The left box of the second band is complete
    // at 400 / 4 = 100; the right one has two pixels of four, 200 / 4 = 50. The third band gets no
    // data and makes no row.
    EXPECT_EQ(Down(data.substr(0, 14), Shrink("/DeviceGray", 8, 4, 6, 0.5, 0.5)), Bytes({100, 100, 100, 50}));
    EXPECT_EQ(Down(data.substr(0, 8), Shrink("/DeviceGray", 8, 4, 6, 0.5, 0.5)), Bytes({100, 100}));
    EXPECT_EQ(Down("", Shrink("/DeviceGray", 8, 4, 6, 0.5, 0.5)), "");
}

TEST_F(ResampleFilterTest, RowsIndependentOfReads) {
    const std::string data = RandomBytes(3 * 17 * 11, 2);
    const CResampleParameters record = Shrink("/DeviceRGB", 8, 17, 11, 0.4, 0.7);
    const std::string whole = Down(data, record);
    // 17 × 0.4 is 6.8 and 11 × 0.7 is 7.7, so the target is 7 × 8 pixels of three bytes.
    EXPECT_EQ(whole.size(), 3u * 7 * 8);
    // A target row takes 21 bytes. Reads of 21 hold one, reads of 50 hold two with 8 bytes unused,
    // and reads of 20 hold none.
    EXPECT_EQ(Down(data, record, 21), whole);
    EXPECT_EQ(Down(data, record, 50), whole);
    EXPECT_EQ(Down(data, record, 20), "");
    EXPECT_EQ(Up(data, "/DeviceRGB", 17, 11, 1.5, 2.2, true, 80),
              Up(data, "/DeviceRGB", 17, 11, 1.5, 2.2, true));
    CUpsampleParameters up;
    static_cast<CResampleParameters&>(up) = Shrink("/DeviceRGB", 8, 17, 11, 1.5, 2.2);
    up.m_interpolate = true;
    CUpsampleFilter filter(Memory(data), up);
    std::vector<unsigned char> buffer(80);
    // 17 × 1.5 is 25.5, so a row has 26 pixels or 78 bytes, and the last two bytes of the buffer
    // stay unused. The reset must then return to the first source row, although the filter may
    // hold rows read for blending.
    ASSERT_EQ(filter.Read(buffer.data(), 80), 78u);
    ASSERT_TRUE(filter.Reset());
    EXPECT_EQ(ReadIn(&filter, 8192), Up(data, "/DeviceRGB", 17, 11, 1.5, 2.2, true));
}

TEST_F(ResampleFilterTest, Upsampling) {
    struct Case {
        const char* what;
        int width, height;
        double fx, fy;
        bool interpolate;
        std::string data, expected;
    };
    // Target pixel i lies at source position i × source / target. Replication takes the pixel at
    // the position rounded down. Interpolation first subtracts 0.5, not going below 0, and blends
    // the two neighbours: two columns to four lie at 0, 0.5, 1, 1.5, which become 0, 0, 0.5, 1 and
    // give 0, 0, 50, 100.
    const Case cases[] = {
        {"between two pixels", 2, 2, 2, 1, true, Bytes({0, 100, 0, 100}), Repeat(Bytes({0, 0, 50, 100}), 2)},
        {"replicated", 2, 2, 2, 1, false, Bytes({0, 100, 0, 100}), Repeat(Bytes({0, 0, 100, 100}), 2)},
        {"one column", 1, 2, 3, 1, false, Bytes({7, 9}), Bytes({7, 7, 7, 9, 9, 9})},
        // Three rows to five: positions 0, 0.6, 1.2, 1.8 and 2.4 blend rows
        // 0 and 1 by 0.1 and 0.7, rows 1 and 2 by 0.3 and 0.9, truncated (10
        // and 190 come out a little below).
        {"rows", 1, 3, 2, 5.0 / 3, true, Bytes({0, 100, 200}),
         Bytes({0, 0, 9, 9, 70, 70, 130, 130, 189, 189})},
        // Positions 0 and 1 of two columns: the second blends both.
        {"same width", 2, 1, 1, 3, true, Bytes({0, 100}), Repeat(Bytes({0, 50}), 3)},
        {"factors below 1 are 1", 2, 2, 0.3, 2, false, Bytes({1, 2, 3, 4}), Bytes({1, 2, 1, 2, 3, 4, 3, 4})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Up(c.data, "/DeviceGray", c.width, c.height, c.fx, c.fy, c.interpolate), c.expected)
            << c.what;

    CUpsampleParameters record;
    // A factor of 0.5 is raised to 1 and keeps the 4 columns. 3 × 2.5 is 7.5, so there are 8 rows
    // and the factor written back is 8/3.
    static_cast<CResampleParameters&>(record) = Shrink("/DeviceGray", 8, 4, 3, 0.5, 2.5);
    CUpsampleFilter filter(Memory("x"), record);
    EXPECT_EQ(record.m_width, 4);
    EXPECT_EQ(record.m_height, 8);
    EXPECT_DOUBLE_EQ(record.m_horizontalFactor, 1.0);
    EXPECT_DOUBLE_EQ(record.m_verticalFactor, 8.0 / 3);
    // A short source ends the rows it cannot make.
    EXPECT_EQ(Up(Bytes({1, 2, 3}), "/DeviceGray", 2, 2, 2, 2, false), Repeat(Bytes({1, 1, 2, 2}), 2));
    // Refused are a depth other than 8 bits, a factor that makes the image too wide, and two
    // factors of 1, which would enlarge nothing.
    for (const auto& [bits, fx] : {std::pair{4, 2.0}, {8, 1e9}, {8, 1.0}}) {
        CUpsampleParameters invalid;
        static_cast<CResampleParameters&>(invalid) = Shrink("/DeviceGray", bits, 4, 1, fx, 1);
        EXPECT_FALSE(CUpsampleFilter(Memory("abcd"), invalid).IsValid()) << bits << " " << fx;
    }
}

TEST_F(ResampleFilterTest, AntialiasingCountsBlocks) {
    // White 10 × 10 by 3: partial blocks are divided by the full area.
    EXPECT_EQ(Antialias(Repeat(Bytes({0xFF, 0xC0}), 10), 10, 10, 3),
              Repeat(Bytes({255, 255, 255, 85}), 3) + Bytes({85, 85, 85, 28}));
    // 0xA5 over 0x0F makes four blocks of 2 × 2. The first two have one set bit of four, 255 / 4 =
    // 63, and the last two have three, 191.
    EXPECT_EQ(Antialias(Bytes({0xA5, 0x0F}), 8, 2, 2), Bytes({63, 63, 191, 191}));
    // The target row takes four bytes, so a read of three gets nothing.
    EXPECT_EQ(Antialias(Bytes({0xA5, 0x0F}), 8, 2, 2, 3), "");
    // Missing bits count as 0 in the band the data end in, the last made.
    EXPECT_EQ(Antialias(Repeat(Bytes({0xFF}), 3), 8, 8, 2), Bytes({255, 255, 255, 255, 127, 127, 127, 127}));
    // Each record has one side or the factor out of range, with the other fields acceptable.
    for (const CAntialiasParameters& invalid :
         {CAntialiasParameters{0, 4, 2}, CAntialiasParameters{4, 4, 0}, CAntialiasParameters{4, -1, 2}}) {
        EXPECT_FALSE(CAntialiasFilter(Memory("abcd"), &invalid).IsValid());
    }
    // 70000 / 4 is 17500 bytes, and a row this long is asked for whole.
    const CAntialiasParameters wide{70000, 5, 4};
    EXPECT_EQ(CAntialiasFilter(Memory("x"), &wide).GetPreferredBufferSize(), 17500u);
}

// Claimed sizes far beyond the data cost memory and time only as far as
// the data go.
TEST_F(ResampleFilterTest, HostileSizesAreBoundedByTheData) {
    const std::string data = RandomBytes(64, 9);
    const int side = kMaxImageSide;
    // Each filter below gets a record of its own, because the resampling constructors write the
    // target size into it.
    CResampleParameters down = Shrink("/DeviceCMYK", 16, side, side, 0.5, 0.5);
    CResampleFilter shrink(Memory(data), &down);
    std::vector<unsigned char> buffer(shrink.GetPreferredBufferSize());
    // The 64 bytes reach only the first band. Its row is still made in full, and the next band
    // finds no data, so the second read returns 0.
    EXPECT_EQ(shrink.Read(buffer.data(), static_cast<unsigned long>(buffer.size())), buffer.size());
    EXPECT_EQ(shrink.Read(buffer.data(), static_cast<unsigned long>(buffer.size())), 0u);

    CUpsampleParameters up;
    static_cast<CResampleParameters&>(up) = Shrink("/DeviceGray", 8, side / 2, side, 2, 1);
    CUpsampleFilter grow(Memory(data), up);
    EXPECT_TRUE(grow.IsValid());
    buffer.resize(grow.GetPreferredBufferSize());
    // Enlarging needs a whole source row before it makes a target row, and 64 bytes are less than
    // one. So nothing comes out, where shrinking and antialiasing make one row.
    EXPECT_EQ(grow.Read(buffer.data(), static_cast<unsigned long>(buffer.size())), 0u);

    // Factor 1 makes each bit a block of its own, so the target row is as long as a side can be.
    const CAntialiasParameters antialias{side, side, 1};
    CAntialiasFilter blocks(Memory(data), &antialias);
    buffer.resize(blocks.GetPreferredBufferSize());
    EXPECT_EQ(blocks.Read(buffer.data(), static_cast<unsigned long>(buffer.size())), buffer.size());
    EXPECT_EQ(blocks.Read(buffer.data(), static_cast<unsigned long>(buffer.size())), 0u);
}

// Box averaging, enlarging and antialiasing equal pixels.py's numpy
// reference on random images.
TEST_F(ResampleFilterTest, EqualTheReference) {
    if (!Testing::CPixelReference::IsAvailable()) GTEST_SKIP() << "python3-numpy missing";
    Testing::CPixelReference reference;
    std::vector<std::string> results;
    unsigned seed = 100;
    // The reference is told the number of components and not the colour space, so the two fields
    // have to agree in each case.
    struct DownCase {
        const char* colorSpace;
        int components, bits, width, height;
        double fx, fy;
    };
    for (const DownCase& d :
         {DownCase{"/DeviceGray", 1, 1, 29, 13, 0.3, 0.7}, DownCase{"/DeviceRGB", 3, 2, 11, 9, 0.5, 0.5},
          DownCase{"/DeviceGray", 1, 4, 37, 5, 0.9, 0.45}, DownCase{"/DeviceCMYK", 4, 8, 23, 17, 0.21, 0.33},
          DownCase{"/DeviceRGB", 3, 16, 15, 14, 0.6, 0.19}, DownCase{"/DeviceGray", 1, 8, 64, 48, 0.07, 1}}) {
        // Rows are padded to whole bytes, as the filter reads them: 29 one-bit pixels take (29 +
        // 7) / 8 = 4 bytes.
        const std::string data = RandomBytes(
            static_cast<std::size_t>((d.width * d.components * d.bits + 7) / 8) * d.height, ++seed);
        // The order is depth, components, width, height and the two factors, as the reference
        // script expects them. The factors go through Number to keep all their digits.
        reference.Add("down " + std::to_string(d.bits) + " " + std::to_string(d.components) + " " +
                          std::to_string(d.width) + " " + std::to_string(d.height) + " " + Number(d.fx) +
                          " " + Number(d.fy),
                      data);
        results.push_back(HexOf(Down(data, Shrink(d.colorSpace, d.bits, d.width, d.height, d.fx, d.fy))));
    }
    struct UpCase {
        const char* colorSpace;
        int components, width, height;
        double fx, fy;
    };
    for (const UpCase& u :
         {UpCase{"/DeviceGray", 1, 1, 3, 4, 3}, UpCase{"/DeviceRGB", 3, 7, 5, 2.5, 1.3},
          UpCase{"/DeviceGray", 1, 13, 11, 1.7, 3.1}, UpCase{"/DeviceCMYK", 4, 6, 1, 4, 5}}) {
        const std::string data =
            RandomBytes(static_cast<std::size_t>(u.width) * u.components * u.height, ++seed);
        // Both modes enlarge the same image, so the seed moves on once for each case and not for
        // each mode.
        for (const bool interpolate : {false, true}) {
            reference.Add("up " + std::to_string(u.components) + " " + std::to_string(u.width) + " " +
                              std::to_string(u.height) + " " + Number(u.fx) + " " + Number(u.fy) + " " +
                              (interpolate ? "1" : "0"),
                          data);
            results.push_back(HexOf(Up(data, u.colorSpace, u.width, u.height, u.fx, u.fy, interpolate)));
        }
    }
    // Rows of 29 bits take four bytes, 27 of them. Factor 1 turns each bit into 0 or 255; factor
    // 40 exceeds both sides and leaves one partial block, divided by the full 1600.
    for (const int factor : {1, 2, 3, 5, 40}) {
        const std::string data = RandomBytes(4 * 27, ++seed);
        reference.Add("antialias 29 27 " + std::to_string(factor), data);
        results.push_back(HexOf(Antialias(data, 29, 27, factor)));
    }
    // One run answers all three groups. The comparison is by position, so results must be added in
    // the order of the requests.
    EXPECT_EQ(results, reference.Run());
}

}  // namespace
}  // namespace PDF
