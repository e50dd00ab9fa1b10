// Images read from and written to image files through codecs: dictionaries
// and data made from codec pages, data passed through, JPEG data copied as
// stored, rows written with conversion and alpha, compression by kind and
// the compression type of stored data.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec_support.h"
#include "image_support.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsefilterascii85.h"
#include "radeze/bsefilterdct.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/image/pdfcodec.h"
#include "zidive/image/pdfimage.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::Bytes;
using Testing::CImageDocument;
using Testing::Dict;
using Testing::Int;
using Testing::Name;
using Testing::ReadAll;
using Testing::Samples;

// A page of the colour model, attributes and rows given; the data given
// pass through instead when compression is set.
class CPageCodec : public CCodec {
public:
    // The attributes are kept apart from the base's own fields, because OnSetPage calls Clear()
    // before it copies them over. Each row must hold at least the bytes of one packed row; their
    // number gives the page's height.
    CPageCodec(TPDFColorSpace colorSpace, int bits, int components, int width, std::vector<std::string> rows)
        : CCodec(nullptr), m_rows(std::move(rows)) {
        m_pageColorSpace = colorSpace;
        m_pageBits = bits;
        m_pageComponents = components;
        m_pageWidth = width;
    }

    // RGB triples, three bytes an entry; empty means the page gets no palette. Like the fields
    // below, it has to be set before CTarget::Read, since OnSetPage copies it when the page is
    // chosen.
    std::vector<unsigned char> m_pagePalette;
    // The palette index that marks a transparent pixel; -1 for none.
    int m_pageMaskIndex = -1;
    bool m_premultiplied = false;
    // With eCompressionNone the rows are decoded one by one; with another value m_passed is handed
    // out in their place.
    TPDFCompression m_passCompression = eCompressionNone;
    int m_transform = 0;
    bool m_inverted = false;
    // The bytes of the compressed stream. Nothing in this class looks at them, so any text will
    // do.
    std::string m_passed;

protected:
    const char* OnGetName() const override { return "PAGES"; }
    // The stream is ignored: the one page comes from the constructor's arguments, so what is
    // opened need not be an image.
    bool OnOpen(ZAZ::CBufferedInputStream*) override {
        m_pageCount = 1;
        return true;
    }
    bool OnSetPage(int) override {
        // Clear() has to come before the assignments below, the palette included, so that they
        // start from an empty page.
        Clear();
        m_colorSpace = m_pageColorSpace;
        m_bitsPerComponent = m_pageBits;
        m_componentsPerPixel = m_pageComponents;
        m_width = m_pageWidth;
        m_height = static_cast<int>(m_rows.size());
        // Bits are rounded up to whole bytes: 40 one-bit pixels give (40 + 7) / 8 = 5 bytes, a
        // single one-bit pixel gives 1. The cast makes the product 64 bits wide before it is
        // multiplied.
        m_rowSize = (static_cast<unsigned long long>(m_width) * m_pageComponents * m_pageBits + 7) / 8;
        m_maskIndex = m_pageMaskIndex;
        m_premultipliedAlpha = m_premultiplied;
        m_colorTransform = m_transform;
        m_invertedCMYK = m_inverted;
        m_xDPI = m_yDPI = 150;
        if (!m_pagePalette.empty()) {
            // The base holds the array through m_palette, so a fresh copy is made for each page
            // and m_pagePalette stays unchanged. 771 bytes count as 257 entries, which is how a
            // test gets a palette that is too long.
            SetPalette(new unsigned char[m_pagePalette.size()]);
            std::memcpy(m_palette.get(), m_pagePalette.data(), m_pagePalette.size());
            m_paletteSize = static_cast<int>(m_pagePalette.size() / 3);
        }
        return true;
    }
    bool OnDecode(int row, unsigned char* data) override {
        // Copies m_rowSize bytes whatever the string's length, so a row given too short would be
        // read past its end.
        std::memcpy(data, m_rows[static_cast<std::size_t>(row)].data(), m_rowSize);
        return true;
    }
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> OnGetCompressedStream() override {
        if (m_passCompression == eCompressionNone) return nullptr;
        // The compression is set only here, together with the stream: a page whose rows are
        // decoded keeps the value it had after Clear().
        m_compression = m_passCompression;
        return Testing::Memory(m_passed);
    }

private:
    TPDFColorSpace m_pageColorSpace;
    int m_pageBits = 0, m_pageComponents = 0, m_pageWidth = 0;
    std::vector<std::string> m_rows;
};

// A document with a new empty image object to read into.
struct CTarget {
    // Must stay declared before image: the image is made from this document, and members are
    // destroyed in reverse order, so the document outlives it.
    CImageDocument file{{}};
    CImage image{file.Document().GetFile()->CreateObject(0, 0, kNoObjectStream), &file.Document()};

    // The page is chosen before the image reads it, and a failure at one step skips the rest. The
    // buffered stream is a temporary that lives until the whole expression is done, thus through
    // image.Read as well.
    bool Read(CPageCodec& codec) {
        return codec.Open(Testing::Buffered("x").Get()) && codec.SetPage(1) && image.Read(&codec);
    }
    // The text of one entry of the image's dictionary; the tests expect "null" for an entry that
    // is absent.
    std::string Text(const char* key) { return Testing::Text(Entry(image, key)); }
};

// Baseline JPEG data of a gradient made by the DCT encoder.
std::string JPEGData(int width, int height, int components) {
    // Returns the encoded bytes as a string. The samples are interleaved by component, width *
    // components bytes a row.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> data = new ZAZ::CMemoryStream();
    {
        // Nothing closes the encoder explicitly: the end of this block releases it, and only then
        // are the data rewound and read.
        ZAZ::CDCTParameters parameters;
        parameters.m_width = width;
        parameters.m_height = height;
        parameters.m_components = components;
        parameters.m_colorSpace = components == 1 ? 1 : 2;
        const ZAZ::CObjectPtr<ZAZ::CDCTEncodeFilter> encoder =
            new ZAZ::CDCTEncodeFilter(data.Get(), &parameters, nullptr);
        std::vector<unsigned char> row(static_cast<std::size_t>(width * components));
        for (int y = 0; y < height; ++y) {
            // Neighbouring bytes differ by 7 and rows by 13, wrapping at 256: row 0 starts 0, 7,
            // 14, row 1 starts at 13, and byte 37 of row 0 is 259, stored as 3.
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(i * 7 + y * 13);
            encoder->Write(row.data(), static_cast<unsigned long>(row.size()));
        }
    }
    // Writing leaves the stream at its end; without the rewind there would be nothing to read.
    data->Reset();
    return ReadAll(data.Get());
}

TEST(ImageCodecsTest, ReadFillsTheDictionaryAndMasks) {
    CTarget gray;
    // Two pixels, each a gray byte followed by its alpha: 10 with 255 and 20 with 0. Read has to
    // part them into the samples 10, 20 and the soft mask 255, 0.
    CPageCodec grayAlpha(eColorGrayAlpha, 8, 2, 2, {Bytes({10, 255, 20, 0})});
    // Premultiplied alpha is what brings the Matte entry: one 0, as DeviceGray has one component.
    grayAlpha.m_premultiplied = true;
    ASSERT_TRUE(gray.Read(grayAlpha));
    EXPECT_EQ(gray.Text("Type"), "/XObject");
    EXPECT_EQ(gray.Text("Subtype"), "/Image");
    EXPECT_EQ(gray.Text("ColorSpace"), "/DeviceGray");
    // Read from a codec directly, the samples are stored without a filter, unlike those read from
    // a PNG stream in WrittenPngReadsBack.
    EXPECT_EQ(gray.Text("Filter"), "null");
    EXPECT_EQ(gray.image.GetXDPI(), 150);
    EXPECT_EQ(Samples(gray.image), Bytes({10, 20}));
    CImage softMask = gray.image.GetSMask();
    ASSERT_TRUE(softMask);
    EXPECT_EQ(Testing::Text(Entry(softMask, "ColorSpace")), "/DeviceGray");
    EXPECT_EQ(Testing::Text(Entry(softMask, "Matte")), "[0]");
    EXPECT_EQ(Samples(softMask), Bytes({255, 0}));

    CTarget masked;
    // Three pixels with the indexes 0, 1, 0, of which index 1 is named transparent below.
    CPageCodec indexed(eColorIndexed, 8, 1, 3, {Bytes({0, 1, 0})});
    indexed.m_pagePalette = {1, 2, 3, 4, 5, 6};
    indexed.m_pageMaskIndex = 1;
    ASSERT_TRUE(masked.Read(indexed));
    EXPECT_EQ(Samples(masked.image), Bytes({0, 1, 0}));
    CImage stencil(masked.image.GetMask(), &masked.file.Document());
    ASSERT_TRUE(stencil);
    EXPECT_TRUE(stencil.IsImageMask());
    EXPECT_EQ(stencil.GetBitsPerComponent(), 1);
    // One bit a pixel, set where the pixel is masked out: 0, 1, 0 packed from the high bit is 0100
    // 0000, or 0x40. The indexes themselves stay as they were.
    EXPECT_EQ(Samples(stencil), Bytes({0x40}));
}

// BMP alpha is straight: the soft mask has no matte, and colours and alpha
// are what PIL reads.
TEST(ImageCodecsTest, BMPAlphaBecomesASoftMaskWithoutMatte) {
    // The script makes the BMP file and, beside it, the expected pixels as raw RGBA bytes.
    const std::filesystem::path files = Testing::MadeFiles("make-bmp.py");
    if (files.empty()) GTEST_SKIP() << "netpbm or python3-pil missing";
    CTarget target;
    ASSERT_TRUE(target.image.Read(Testing::Memory(Testing::FileBytes(files / "v4-alpha.bmp"))));
    CImage softMask = target.image.GetSMask();
    ASSERT_TRUE(softMask);
    EXPECT_EQ(Testing::Text(Entry(softMask, "Matte")), "null");
    const std::string rgba = Testing::FileBytes(files / "v4-alpha.rgba");
    std::string colours, alpha;
    // Splits the expected pixels to match how the image stores them: three bytes of each four go
    // to the colours, the fourth to the alpha.
    for (std::size_t at = 0; at + 4 <= rgba.size(); at += 4)
        colours += rgba.substr(at, 3), alpha += rgba[at + 3];
    EXPECT_EQ(Samples(target.image), colours);
    EXPECT_EQ(Samples(softMask), alpha);
}

// A palette is stored in the simplest form that keeps its colours: none at all, one gray byte an
// entry, or three bytes an entry.
TEST(ImageCodecsTest, PalettesBecomeIndexedColourSpaces) {
    struct Case {
        const char* name;
        int bits;
        std::vector<unsigned char> palette;
        // An empty colorSpace means that Read must fail. Otherwise it is only the start of the
        // expected text, as the lookup table that follows is compared by its content.
        std::string colorSpace, lookup;
    };
    // 257 entries are one more than an 8-bit index can reach.
    std::vector<unsigned char> long_palette(257 * 3, 9);
    // A 1-bit palette of black, then white is what DeviceGray already means by 0 and 1, so no
    // Indexed space is needed; the reverse order does need one. Where red, green and blue agree in
    // every entry, one byte an entry is kept: 7, 9, 11. A single coloured entry, such as 1, 2, 3,
    // makes the whole table RGB.
    const Case cases[] = {
        {"black and white", 1, {0, 0, 0, 255, 255, 255}, "/DeviceGray", ""},
        {"white and black", 1, {255, 255, 255, 0, 0, 0}, "[/Indexed /DeviceGray 1", Bytes({255, 0})},
        {"grays", 8, {7, 7, 7, 9, 9, 9, 11, 11, 11}, "[/Indexed /DeviceGray 2", Bytes({7, 9, 11})},
        {"colours", 8, {7, 7, 7, 1, 2, 3}, "[/Indexed /DeviceRGB 1", Bytes({7, 7, 7, 1, 2, 3})},
        {"too long", 8, long_palette, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTarget target;
        CPageCodec codec(eColorIndexed, c.bits, 1, 1, {Bytes({0})});
        codec.m_pagePalette = c.palette;
        const bool read = target.Read(codec);
        EXPECT_EQ(read, !c.colorSpace.empty());
        // A refused palette leaves no dictionary worth checking.
        if (!read) continue;
        EXPECT_EQ(target.Text("ColorSpace").substr(0, c.colorSpace.size()), c.colorSpace);
        const CObjectPtr colorSpace = Entry(target.image, "ColorSpace");
        // /DeviceGray is a plain name and has no lookup table to compare.
        if (!PDF::IsArray(colorSpace)) continue;
        // An Indexed space is [/Indexed base highest-index lookup], so the table is element 3.
        const CByteStreamPtr lookup = colorSpace.GetProxy()[3]->GetDecodedStream();
        ASSERT_TRUE(lookup);
        lookup->Reset();
        EXPECT_EQ(ReadAll(lookup), c.lookup);
    }
}

// Passed-through DCT data get the colour transform a PDF reader would not
// assume, and inverted CMYK a decode array.
TEST(ImageCodecsTest, PassedThroughDataGetTheirFilterAndParameters) {
    struct Case {
        TPDFColorSpace colorSpace;
        int components, transform;
        bool inverted;
        std::string decodeParms, decode;
    };
    // A reader assumes transform 1 for three components and 0 for four, so only RGB with 0 and
    // CMYK with 1 need the entry. Inverted CMYK is turned back by a range of 1 to 0 for each of
    // the four components.
    const Case cases[] = {
        {eColorRGB, 3, 0, false, "<< /ColorTransform 0 >>", "null"},
        {eColorRGB, 3, 1, false, "null", "null"},
        {eColorCMYK, 4, 1, false, "<< /ColorTransform 1 >>", "null"},
        {eColorCMYK, 4, 0, true, "null", "[1.0 0.0 1.0 0.0 1.0 0.0 1.0 0.0]"},
        {eColorGray, 1, 0, false, "null", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decodeParms);
        CTarget target;
        // The one row is there for the page's height, which is the number of rows; its content
        // plays no part, as the data are passed through.
        CPageCodec codec(c.colorSpace, 8, c.components, 1,
                         {std::string(static_cast<std::size_t>(c.components), 'x')});
        codec.m_passCompression = eCompressionDCT;
        codec.m_transform = c.transform;
        codec.m_inverted = c.inverted;
        codec.m_passed = "jpeg data";
        ASSERT_TRUE(target.Read(codec));
        EXPECT_EQ(target.Text("Filter"), "/DCTDecode");
        EXPECT_EQ(target.Text("DecodeParms"), c.decodeParms);
        EXPECT_EQ(target.Text("Decode"), c.decode);
        // The stored stream is read without decoding. "jpeg data" is no JPEG file, so this also
        // shows that Read takes such data over without parsing them.
        EXPECT_EQ(ReadAll(target.image->GetStreamObject()->GetStream()), "jpeg data");
    }
    CTarget fax;
    // 40 one-bit pixels are 5 bytes a row.
    CPageCodec group4(eColorGray, 1, 1, 40, {std::string(5, 'x')});
    group4.m_passCompression = eCompressionG4;
    group4.m_passed = "fax";
    ASSERT_TRUE(fax.Read(group4));
    EXPECT_EQ(fax.Text("Filter"), "/CCITTFaxDecode");
    // A negative K means Group 4. Columns has to be written because 40 is not the 1728 a reader
    // would assume.
    EXPECT_EQ(fax.Text("DecodeParms"), "<< /K -1 /Columns 40 >>");
}

// No codec is named here: Read is given only a stream and has to find the codec from the data.
TEST(ImageCodecsTest, ReadingAFileChoosesItsCodec) {
    const std::string jpeg = JPEGData(16, 8, 3);
    CTarget target;
    ASSERT_TRUE(target.image.Read(Testing::Memory(jpeg).Get()));
    EXPECT_EQ(target.Text("Filter"), "/DCTDecode");
    EXPECT_EQ(target.image.GetWidth(), 16);
    EXPECT_EQ(target.Text("ColorSpace"), "/DeviceRGB");
    // The data are the file's, rewritten without its JFIF segment.
    const std::string stored = ReadAll(target.image->GetStreamObject()->GetStream());
    // FF D8 is the marker that opens a JPEG stream. The rest is compared by decoding, since the
    // bytes are not those of the file.
    EXPECT_EQ(stored.substr(0, 2), Bytes({0xFF, 0xD8}));
    EXPECT_EQ(
        Samples(target.image),
        ReadAll(CByteStreamPtr(new ZAZ::CDCTDecodeFilter(Testing::Memory(jpeg), nullptr, nullptr, nullptr))));

    CTarget none;
    // Data that are no known image make Read return false.
    EXPECT_FALSE(none.image.Read(Testing::Memory("not an image").Get()));
}

// The samples of a PNG file are stored Flate-compressed, a soft mask made
// of its alpha.
TEST(ImageCodecsTest, WrittenPngReadsBack) {
    // The images of a CImageDocument are numbered from object 4 on, so 5 0 R is the second one in
    // the list, here the soft mask of the first.
    CImageDocument file(
        {{"/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /SMask 5 0 R",
          Bytes({10, 20, 30, 40, 50, 60})},
         {"/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", Bytes({255, 7})}});
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> png = new ZAZ::CMemoryStream();
    CImage image = file.Image(0);
    // With eCompressionByName the ending of the file name decides the format; the name is not
    // opened, the bytes go to the stream.
    ASSERT_TRUE(image.Write(png.Get(), "out.png", eCompressionByName));
    png->Reset();
    CTarget target;
    ASSERT_TRUE(target.image.Read(png.Get()));
    EXPECT_EQ(target.Text("Filter"), "/FlateDecode");
    EXPECT_EQ(Samples(target.image), Bytes({10, 20, 30, 40, 50, 60}));
    CImage softMask = target.image.GetSMask();
    ASSERT_TRUE(softMask);
    // Reading splits the PNG file's alpha off again, so colours and mask come back as the two
    // images that went in.
    EXPECT_EQ(Samples(softMask), Bytes({255, 7}));
}

// Each image is written as PNG and opened again with a codec, so that the checks see what is in
// the file, not what an image would make of it.
TEST(ImageCodecsTest, RowsAreConvertedForTheCodec) {
    struct Case {
        const char* name;
        std::string entries, data;
        TPDFColorSpace model;
        std::string samples, alpha;
    };
    const Case cases[] = {
        // A soft mask of another size is left out.
        {"gray, soft mask of another size",
         "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 5 0 R", Bytes({1, 2}),
         eColorGray, Bytes({1, 2}), "<none>"},
        // CMYK goes to RGB for PNG: black through the document's profile.
        {"CMYK", "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceCMYK", Bytes({0, 0, 0, 255}),
         eColorRGB, "dark", "<none>"},
        // 16-bit samples with a soft mask keep their high byte.
        {"16-bit gray alpha", "/Width 1 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceGray /SMask 6 0 R",
         Bytes({0x80, 0x01}), eColorGrayAlpha, Bytes({0x80}), Bytes({9})},
        // A palette with alpha goes out in colour.
        {"indexed alpha",
         "/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 0 <0A141E>] /SMask 6 0 R",
         Bytes({0}), eColorRGBAlpha, Bytes({10, 20, 30}), Bytes({9})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two gray images are objects 5 and 6: a mask three pixels wide, which does not fit
        // the image two pixels wide that names it, and a mask of one pixel with the alpha 9.
        CImageDocument file(
            {{c.entries, c.data},
             {"/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", Bytes({1, 2, 3})},
             {"/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", Bytes({9})}});
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> png = new ZAZ::CMemoryStream();
        CImage image = file.Image(0);
        ASSERT_TRUE(image.Write(png.Get(), "out.png", eCompressionByName));
        png->Reset();
        Testing::COpenedCodec opened(ReadAll(png.Get()));
        ASSERT_TRUE(opened.opened);
        // The file has an alpha model exactly when the case expects alpha, so a mask that is left
        // out must not leave an alpha channel behind.
        EXPECT_EQ(opened.codec->GetColorSpace() == eColorGrayAlpha ||
                      opened.codec->GetColorSpace() == eColorRGBAlpha,
                  c.alpha != "<none>");
        EXPECT_EQ(Testing::Content(opened.codec->GetSMask()), c.alpha);
        // For the 16-bit case the sample 0x8001 comes back as the single byte 0x80.
        const std::string samples = Testing::Content(opened.codec->GetSamples());
        if (c.samples == "dark") {
            ASSERT_EQ(samples.size(), 3u);
            // Full black ink need not come out as 0, 0, 0 once it has gone through a profile, so
            // each channel is only held below 64.
            for (unsigned char value : samples) EXPECT_LT(value, 64);
        } else {
            EXPECT_EQ(samples, c.samples);
        }
    }
}

TEST(ImageCodecsTest, IndexedImagesHandTheirPaletteToTheCodec) {
    std::string lookup;
    // Entry 3 is 3, 252, 1 and entry 200 is 200, 55, 100: the channels run differently, so a
    // swapped channel or a shifted entry would show.
    for (int i = 0; i < 256; ++i) lookup += Bytes({i, 255 - i, i / 2});
    std::string hex;
    // The bytes are taken as unsigned char; a negative char would give a negative index into
    // kDigits. 252 becomes "FC".
    for (unsigned char byte : lookup) {
        static const char kDigits[] = "0123456789ABCDEF";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    CImageDocument file(
        {{"/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 255 <" + hex + ">]",
          Bytes({3, 200})}});
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> png = new ZAZ::CMemoryStream();
    CImage image = file.Image(0);
    ASSERT_TRUE(image.Write(png.Get(), "x.png", eCompressionByName));
    png->Reset();
    Testing::COpenedCodec opened(ReadAll(png.Get()));
    ASSERT_TRUE(opened.opened);
    EXPECT_EQ(opened.codec->GetPaletteSize(), 256);
    // 256 entries of three bytes are 768.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(opened.codec->GetPalette()), 768), lookup);
    // The samples are still the two indexes, so the pixels were not turned into RGB on the way.
    EXPECT_EQ(ReadAll(opened.codec->GetSamples()), Bytes({3, 200}));
}

// Encodes data as an ASCII85 stream, to put a second filter in front of JPEG data.
std::string ASCII85(const std::string& data) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> encoded = new ZAZ::CMemoryStream();
    {
        // Releasing the encoder at the end of this block is its only sign that the input has
        // ended, so it must happen before the encoded data are read.
        const ZAZ::CObjectPtr<ZAZ::CASCII85EncodeFilter> encoder =
            new ZAZ::CASCII85EncodeFilter(encoded.Get());
        encoder->Write(reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<unsigned long>(data.size()));
    }
    encoded->Reset();
    return ReadAll(encoded.Get());
}

// DCT data go out as stored only when a JPEG file decodes them alike.
TEST(ImageCodecsTest, JPEGDataAreCopiedWhenNothingChanges) {
    const std::string jpeg = JPEGData(16, 16, 3);
    const std::string rgb = "/Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceRGB ";
    struct Case {
        const char* name;
        std::string entries, data;
        const char* fileName;
        TPDFCompression compression;
        double dpi;
        bool copied;
    };
    // A copy needs 72 dpi, a name in small letters, no Decode array and no colour transform other
    // than the one a reader assumes. ASCII85 around the data is only taken off. Transform 1 is the
    // default for three components, so naming it changes nothing, while transform 0 does.
    const Case cases[] = {
        {"as stored", rgb + "/Filter /DCTDecode", jpeg, "a.jpg", eCompressionByName, 72, true},
        {"behind ASCII85", rgb + "/Filter [/ASCII85Decode /DCTDecode]", ASCII85(jpeg), "a.jpeg",
         eCompressionByName, 72, true},
        {"300 dpi", rgb + "/Filter /DCTDecode", jpeg, "a.jpg", eCompressionByName, 300, false},
        {"capital extension", rgb + "/Filter /DCTDecode", jpeg, "a.JPG", eCompressionByName, 72, false},
        {"decode array", rgb + "/Filter /DCTDecode /Decode [1 0 1 0 1 0]", jpeg, "a.jpg", eCompressionByName,
         72, false},
        {"colour transform 0", rgb + "/Filter /DCTDecode /DecodeParms << /ColorTransform 0 >>", jpeg, "a.jpg",
         eCompressionByName, 72, false},
        {"colour transform 1", rgb + "/Filter /DCTDecode /DecodeParms << /ColorTransform 1 >>", jpeg, "a.jpg",
         eCompressionDCT, 72, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDocument file({{c.entries, c.data}});
        CImage image = file.Image(0);
        // The resolution is set on the image itself; 300 dpi is enough for the data to be encoded
        // anew.
        image.SetXDPI(c.dpi);
        image.SetYDPI(c.dpi);
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> out = new ZAZ::CMemoryStream();
        ASSERT_TRUE(image.Write(out.Get(), c.fileName, c.compression));
        out->Reset();
        const std::string written = ReadAll(out.Get());
        // Checked in both directions: a case that should not be copied must differ from the stored
        // bytes.
        EXPECT_EQ(written == jpeg, c.copied);
        // Copied or encoded anew, the output is a JPEG stream, for the name in capitals too.
        EXPECT_EQ(written.substr(0, 2), Bytes({0xFF, 0xD8}));
    }
}

TEST(ImageCodecsTest, WritingToAFullDeviceFails) {
    // /dev/full can be opened for writing, but writing to it fails for lack of space, which stands
    // for a disk that fills up.
    if (!Testing::Succeeds("test -w /dev/full")) GTEST_SKIP() << "no /dev/full";
    CImageDocument file(
        {{"/Width 64 /Height 64 /BitsPerComponent 8 /ColorSpace /DeviceGray", std::string(4096, 'x')}});
    // Both formats are tried, as the failure has to come back through each codec to Write's
    // result.
    for (const char* name : {"full.png", "full.jpg"}) {
        const ZAZ::CObjectPtr<ZAZ::CFileStream> full =
            new ZAZ::CFileStream("/dev/full", ZAZ::CFileStream::eWrite, nullptr);
        ASSERT_TRUE(full->IsValid());
        CImage image = file.Image(0);
        EXPECT_FALSE(image.Write(full.Get(), name, eCompressionByName)) << name;
    }
}

TEST(ImageCodecsTest, CompressChoosesByKind) {
    struct Case {
        const char* name;
        std::string entries;
        // The size of the unfiltered data: 15 * 100 * 3 = 4500 for the narrow image, 2 bytes * 2
        // rows = 4 for 1-bit gray. 0 selects the hexadecimal text "6162>" for the image that
        // already has a filter.
        int bytes;
        std::string filter, decodeParms;
    };
    // One-bit images go to Group 4, RGB to DCT. An image 15 pixels wide stays lossless though it
    // is 100 high, while 16 by 16 does not. Indexes and DeviceN samples are kept exact with Flate,
    // and an image that has a filter is left as it is.
    const Case cases[] = {
        {"narrow RGB", "/Width 15 /Height 100 /BitsPerComponent 8 /ColorSpace /DeviceRGB", 4500,
         "/FlateDecode", "null"},
        {"RGB", "/Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceRGB", 768, "/DCTDecode", "null"},
        {"1-bit gray", "/Width 16 /Height 2 /BitsPerComponent 1 /ColorSpace /DeviceGray", 4,
         "/CCITTFaxDecode", "<< /K -1 /Columns 16 >>"},
        {"stencil", "/Width 8 /Height 1 /ImageMask true", 1, "/CCITTFaxDecode", "<< /K -1 /Columns 8 >>"},
        {"indexed", "/Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceGray 0 <00>]", 256,
         "/FlateDecode", "null"},
        {"two components",
         "/Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace [/DeviceN [/A /B] /DeviceGray << "
         "/FunctionType 2 /Domain [0 1] /N 1 >>]",
         512, "/FlateDecode", "null"},
        {"already filtered", "/Width 16 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /AHx",
         0, "/AHx", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDocument file(
            {{c.entries, c.bytes > 0 ? std::string(static_cast<std::size_t>(c.bytes), 'a') : "6162>"}});
        CImage image = file.Image(0);
        // Taken before Compress replaces the stream, for the comparison below.
        const std::string before = Samples(image);
        EXPECT_TRUE(image.Compress());
        EXPECT_EQ(Testing::Text(Entry(image, "Filter")), c.filter);
        EXPECT_EQ(Testing::Text(Entry(image, "DecodeParms")), c.decodeParms);
        // DCT does not keep samples exactly, so they are compared only for the lossless filters.
        if (c.filter != "/DCTDecode") {
            EXPECT_EQ(Samples(image), before);
        }
    }
    // A stencil mask and a soft mask are compressed with their image.
    CImageDocument file(
        {{"/Width 20 /Height 20 /BitsPerComponent 8 /ColorSpace /DeviceGray /Mask 5 0 R /SMask 6 0 R",
          std::string(400, 'a')},
         {"/Width 8 /Height 1 /ImageMask true", "a"},
         {"/Width 20 /Height 20 /BitsPerComponent 8 /ColorSpace /DeviceGray", std::string(400, 'b')}});
    CImage image = file.Image(0);
    EXPECT_TRUE(image.Compress());
    // Objects 1 and 2 of the list are the stencil and the soft mask. Only the first image was told
    // to compress, and the soft mask gets Flate although it is 20 pixels wide and high.
    EXPECT_EQ(Testing::Text(Entry(file.Object(1), "Filter")), "/CCITTFaxDecode");
    EXPECT_EQ(Testing::Text(Entry(file.Object(2), "Filter")), "/FlateDecode");
}

TEST(ImageCodecsTest, CompressionTypeOfStoredData) {
    struct Case {
        CObjectPtr filter, decodeParms;
        TPDFCompression type;
        bool blackIsOne;
    };
    // Short and full filter names count alike, and an array of one filter like the filter alone.
    // ASCII85 before the image filter is passed over, with DecodeParms matched by position: the
    // first entry is null, the second holds K. Flate before DCT is reported as eCompressionOther.
    // K below 0 is Group 4, above 0 mixed Group 3.
    const Case cases[] = {
        {nullptr, nullptr, eCompressionNone, false},
        {Name("DCT"), nullptr, eCompressionDCT, false},
        {Array({Name("Fl")}), nullptr, eCompressionFlate, false},
        {Name("LZWDecode"), nullptr, eCompressionLZW, false},
        // K defaults to 0: one-dimensional Group 3.
        {Name("CCF"), nullptr, eCompressionG3, false},
        {Name("CCITTFaxDecode"), Dict({{"K", Int(0)}}), eCompressionG3, false},
        {Name("CCITTFaxDecode"), Dict({{"K", Int(2)}}), eCompressionG3_2D, false},
        {Name("CCITTFaxDecode"), Dict({{"K", Int(-1)}, {"BlackIs1", new CBooleanObject(true)}}),
         eCompressionG4, true},
        {Array({Name("ASCII85Decode"), Name("CCF")}), Array({CObjectPtr(), Dict({{"K", Int(-1)}})}),
         eCompressionG4, false},
        {Name("JBIG2Decode"), nullptr, eCompressionJBIG2, false},
        {Name("JPXDecode"), nullptr, eCompressionJPX, false},
        {Name("RunLengthDecode"), nullptr, eCompressionOther, false},
        {Array({Name("FlateDecode"), Name("DCTDecode")}), nullptr, eCompressionOther, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Testing::Text(c.filter) + " " + Testing::Text(c.decodeParms));
        const CObjectPtr dictionary = Dict({});
        // Null cases add no entry, so they test a dictionary without the key.
        if (c.filter) dictionary->AddEntry("Filter", c.filter);
        if (c.decodeParms) dictionary->AddEntry("DecodeParms", c.decodeParms);
        const CImage image(dictionary);
        EXPECT_EQ(image.GetCompressionType(), c.type);
        EXPECT_EQ(image.GetBlackIsOne(), c.blackIsOne);
    }
    // An image without an object has no compression, and asking for it must be allowed.
    EXPECT_EQ(CImage(CObjectPtr()).GetCompressionType(), eCompressionNone);
}

// ---------------------------------------------------------------- oracles

// A one-page PDF file whose page shows the image read from file at one
// point a pixel; empty when the image cannot be read.
std::string PageOfImageFile(const std::string& file) {
    // The PDF file is built in memory with empty contents, opened as a document, changed through
    // it and flushed back into the same stream.
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3,
                   "<</Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] /Resources <</XObject <</Im0 4 0 R>>>> "
                   "/Contents 5 0 R>>");
    // The image object starts as an empty stream; CImage::Read fills in its data and dictionary.
    builder.Stream(4, "", "");
    builder.Stream(5, "", "q 1 0 0 1 0 0 cm /Im0 Do Q");
    builder.XRefTable("/Size 6 /Root 1 0 R");
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> pdf = new ZAZ::CMemoryStream();
    pdf->Write(reinterpret_cast<const unsigned char*>(builder.Text().data()),
               static_cast<unsigned long>(builder.Text().size()));
    pdf->Reset();
    {
        // The document lives only in this block, so it is closed and gone before the stream it
        // wrote to is rewound and read.
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        if (!document.Open(pdf.Get(), CTextString(), true)) return "";
        CImage image(document.GetFile()->GetObject(4, 0), &document);
        if (!image.Read(Testing::Memory(file).Get())) return "";
        // Scale the page to the image.
        const std::string size = std::to_string(image.GetWidth()) + " " + std::to_string(image.GetHeight());
        const CObjectPtr page = document.GetFile()->GetObject(3, 0);
        // Replaces the 1 by 1 box, which was needed before the size was known. One point a pixel
        // lets a renderer asked for width by height pixels draw one pixel for each sample.
        page->AddEntry("MediaBox", Array({Int(0), Int(0), Int(image.GetWidth()), Int(image.GetHeight())}));
        // PDF draws an image into the unit square, so the matrix scales that square to the page:
        // an image of 16 by 8 gives "q 16 0 0 8 0 0 cm".
        const std::string content = "q " + std::to_string(image.GetWidth()) + " 0 0 " +
                                    std::to_string(image.GetHeight()) + " 0 0 cm /Im0 Do Q";
        document.GetFile()->GetObject(5, 0)->Encode(Testing::Memory(content), nullptr, CObjectPtr());
        // The changes were made on the objects; the document is marked as modified before Flush is
        // asked to write them.
        document.SetModified(true);
        if (!document.Flush() || !document.Close()) return "";
    }
    pdf->Reset();
    return ReadAll(pdf.Get());
}

// What pdftoppm draws of the first page of a PDF file, scaled to width ×
// height pixels, as a binary PPM.
std::string Rendered(const std::filesystem::path& pdf, int width, int height) {
    // Without an output name pdftoppm writes to standard output, which is what Output collects.
    // Both sizes are given, so two files compared have the same number of pixels. The path stands
    // in single quotes and must not contain one itself.
    return Testing::Output("pdftoppm -singlefile -scale-to-x " + std::to_string(width) + " -scale-to-y " +
                           std::to_string(height) + " '" + pdf.string() + "'");
}

// The JPEG and PNG fixtures, made once per process; empty when their tools
// are missing.
std::vector<std::filesystem::path> ImageFiles() {
    const std::filesystem::path jpegs = Testing::MadeFiles("make-jpeg.sh");
    const std::filesystem::path pngs = Testing::MadeFiles("make-png.py");
    std::vector<std::filesystem::path> files;
    // Both sets are needed: if either is missing the list is empty, and the callers skip their
    // tests.
    if (jpegs.empty() || pngs.empty()) return files;
    // The order within a directory is not fixed, so callers may use the first file for its
    // directory but not as a certain fixture.
    for (const auto& directory : {jpegs, pngs})
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".jpg" || extension == ".png") files.push_back(entry.path());
        }
    return files;
}

// The image file placed on a page by us (written to ours) renders as the
// page of the PDF file theirs, at one pixel a sample.
void ExpectPlacedRendersAs(const std::filesystem::path& image, const std::filesystem::path& ours,
                           const std::filesystem::path& theirs) {
    // The ASSERT macros return from this function only. A failure here is recorded, but the caller
    // goes on with its next file.
    const std::string page = PageOfImageFile(Testing::FileBytes(image));
    ASSERT_FALSE(page.empty());
    // The temporary stream is closed at the end of the statement, so the file is complete when
    // pdftoppm opens it.
    std::ofstream(ours, std::ios::binary) << page;
    // Opened a second time only to learn the size in pixels, at which both pages are then drawn.
    Testing::COpenedCodec opened(Testing::FileBytes(image));
    ASSERT_TRUE(opened.opened);
    const int width = opened.codec->GetWidth(), height = opened.codec->GetHeight();
    const std::string expected = Rendered(theirs, width, height);
    // An empty result means that pdftoppm failed; without this check two failures would count as
    // equal.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Rendered(ours, width, height), expected);
}

// Every JPEG and PNG fixture placed on a page renders as img2pdf's page of
// the same file does.
TEST(ImageCodecsOracleTest, PlacedFilesRenderAsImg2pdfPlacesThem) {
    if (!Testing::Succeeds("command -v img2pdf && command -v pdftoppm"))
        GTEST_SKIP() << "img2pdf or poppler-utils missing";
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& path : ImageFiles()) {
        // img2pdf turns the page of an Exif orientation; the codecs do not.
        // img2pdf drops the tRNS chunk of 1-bit gray files (CCITT data
        // without mask) and keys the interlaced 16-bit RGB file after
        // narrowing its samples, which makes more pixels transparent.
        const std::string stem = path.stem().string();
        if (stem != "t0-1-trns" && stem != "t0-1-trns-i" && stem != "t2-16-trns-i" && stem != "extras")
            files.push_back(path);
    }
    if (files.empty()) GTEST_SKIP() << "fixture tools missing";
    // Counts the files really compared, as those img2pdf refuses are passed over without a
    // failure.
    int compared = 0;
    for (const std::filesystem::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::filesystem::path ours = path.string() + ".ours.pdf",
                                    theirs = path.string() + ".img2pdf.pdf";
        if (!Testing::Succeeds("img2pdf '" + path.string() + "' -o '" + theirs.string() + "'")) continue;
        ExpectPlacedRendersAs(path, ours, theirs);
        ++compared;
    }
    // Keeps the test from passing when nearly every file was passed over.
    EXPECT_GT(compared, 40);
}

// TIFF files placed on a page render as tiff2pdf places them: fax pages of
// both photometric interpretations (one polarity each), gray, colour, CMYK
// and palette pages. tiff2pdf's pages of JPEG data come out blank here: the
// JPEG page renders as img2pdf's page of PIL's decoding.
TEST(ImageCodecsOracleTest, PlacedTIFFFilesRenderAsTiff2pdfPlacesThem) {
    if (!Testing::Succeeds("command -v tiff2pdf && command -v img2pdf && command -v pdftoppm"))
        GTEST_SKIP() << "libtiff-tools, img2pdf or poppler-utils missing";
    const std::filesystem::path files = Testing::MadeFiles("make-tiff.py");
    if (files.empty()) GTEST_SKIP() << "fixture tools missing";
    for (const char* name : {"g4-white0", "g4-black0", "jpeg-ycbcr", "gray8", "rgb-lzw", "cmyk", "palette"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path tiff = files / (std::string(name) + ".tif");
        const std::filesystem::path ours = tiff.string() + ".ours.pdf",
                                    theirs = tiff.string() + ".theirs.pdf";
        // The PNG file beside the TIFF file of the same name holds PIL's decoding and takes its
        // place for the JPEG case.
        const std::string command =
            std::string(name) == "jpeg-ycbcr"
                ? "img2pdf -o '" + theirs.string() + "' '" + (files / name).string() + ".png'"
                : "tiff2pdf -o '" + theirs.string() + "' '" + tiff.string() + "'";
        // The names are a fixed list, so a failed conversion ends the test here instead of being
        // passed over.
        ASSERT_TRUE(Testing::Succeeds(command));
        ExpectPlacedRendersAs(tiff, ours, theirs);
    }
}

// An image as pdfimages -list describes it.
struct TListedImage {
    // The number pdfimages also puts into the names of the files it extracts; object below is the
    // PDF object to open for the same image.
    int number = 0;
    std::string type, color, encoding;
    int bits = 0;
    int object = 0;
};

std::vector<TListedImage> ListedImages(const std::filesystem::path& pdf) {
    std::istringstream lines(Testing::Output("pdfimages -list '" + pdf.string() + "'"));
    std::vector<TListedImage> images;
    std::string line;
    // The heading and the line of dashes need no special care: neither starts with a number, so
    // reading the page fails and the line is dropped. The same happens to a line without an object
    // number, such as that of an inline image.
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        TListedImage image;
        int page = 0, width = 0, height = 0, components = 0;
        std::string interpolate;
        // The columns must be read in this order up to the object number, also those not kept;
        // what follows on the line is ignored.
        if (fields >> page >> image.number >> image.type >> width >> height >> image.color >> components >>
            image.bits >> image.encoding >> interpolate >> image.object)
            images.push_back(image);
    }
    return images;
}

// Pairs of image files, one a line, whose pixels differ (as RGB).
constexpr const char* kDifferentPixels = R"(
import sys
from PIL import Image
for line in open(sys.argv[1]):
    ours, theirs = line.split()
    a, b = Image.open(ours), Image.open(theirs)
    if a.size != b.size or a.convert("RGB").tobytes() != b.convert("RGB").tobytes():
        print(ours)
)";

// Whether the image's colours are device gray or RGB, or a palette of them.
bool InDeviceSpace(CImage& image) {
    const CColorSpace* colorSpace = image.GetColorSpace();
    // A palette is judged by its base space: [/Indexed /DeviceRGB ...] counts as RGB. The check
    // for null below covers both an image without a colour space and a palette without a base.
    if (colorSpace != nullptr && colorSpace->GetType() == DOC::CColorSpace::eIndexed)
        colorSpace = colorSpace->GetBase();
    return colorSpace != nullptr && (colorSpace->GetType() == DOC::CColorSpace::eDeviceGray ||
                                     colorSpace->GetType() == DOC::CColorSpace::eDeviceRGB);
}

// Each 8-bit image of the file in device gray or RGB or a palette of them
// written as PNG and as TIFF shows the pixels pdfimages -png extracts; the
// PNG file passes pngcheck, tiffinfo -D reads the TIFF file without a word;
// such DCT images written as JPEG are the bytes pdfimages -j extracts.
// Counts the images compared.
int CompareWithPdfimages(const std::filesystem::path& pdf, std::ofstream& pairs) {
    // The extracted files are written beside the PDF file, so its directory must be writable.
    const std::string prefix = pdf.string() + ".pdfimages";
    // Two runs are needed: -png converts the images to PNG, -j writes DCT data as stored. The
    // added "-j" in the prefix keeps the results apart. If either run fails, nothing is compared
    // and the count is 0.
    if (!Testing::Succeeds("pdfimages -png '" + pdf.string() + "' '" + prefix + "'") ||
        !Testing::Succeeds("pdfimages -j '" + pdf.string() + "' '" + prefix + "-j'"))
        return 0;
    // Declared before the document that reads from it, and so released after it.
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> bytes = Testing::Memory(Testing::FileBytes(pdf));
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    EXPECT_TRUE(document.Open(bytes.Get(), CTextString(), false));
    int compared = 0;
    for (const TListedImage& listed : ListedImages(pdf)) {
        // DCT images are taken whatever their listed type and depth; the stricter conditions below
        // are for those compared by pixels.
        const bool dct = listed.encoding == "jpeg";
        const bool plain = listed.bits == 8 && listed.type == "image" &&
                           (listed.color == "gray" || listed.color == "rgb" || listed.color == "index");
        if (!dct && !plain) continue;
        // Seven characters and the final null: a minus sign and up to six digits. Image 7 gives
        // "-007", as in pdfimages' own file names.
        char number[8];
        std::snprintf(number, sizeof number, "-%03d", listed.number);
        SCOPED_TRACE(pdf.filename().string() + number);
        CImage image(document.GetFile()->GetObject(listed.object, 0), &document);
        // Calibrated spaces are written as stored; pdfimages calibrates them.
        if (!InDeviceSpace(image)) continue;
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> out = new ZAZ::CMemoryStream();
        // The ending alone selects the format, as the image is written by name.
        const char* name = dct ? "x.jpg" : "x.png";
        EXPECT_TRUE(image.Write(out.Get(), name, eCompressionByName));
        out->Reset();
        const std::string written = ReadAll(out.Get());
        if (dct) {
            // Equal bytes, not just equal pixels: the stored data must go out unchanged.
            EXPECT_EQ(written, Testing::FileBytes(prefix + "-j" + number + ".jpg"));
        } else {
            const std::string ours = prefix + number + ".ours.png";
            std::ofstream(ours, std::ios::binary) << written;
            EXPECT_TRUE(Testing::Succeeds("pngcheck -q '" + ours + "'"));
            // Pixels are not compared here but noted as a pair, so that one Python run can check
            // them all at the end.
            pairs << ours << " " << prefix << number << ".png\n";
            const std::string tiff = prefix + number + ".ours.tif";
            {
                const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file = new ZAZ::CMemoryStream();
                EXPECT_TRUE(image.Write(file.Get(), "x.tif", eCompressionByName));
                std::ofstream(tiff, std::ios::binary) << Testing::Content(file.Get());
            }
            // The order of the redirections matters: standard error is first sent to where the
            // output is collected, then standard output is thrown away. Only warnings and errors
            // are left, and there must be none.
            EXPECT_EQ(Testing::Output("tiffinfo -D '" + tiff + "' 2>&1 >/dev/null"), "");
            // The TIFF file is held against the same extracted PNG file.
            pairs << tiff << " " << prefix << number << ".png\n";
        }
        // Counts images, not files: a plain image adds 1 though it is written both as PNG and as
        // TIFF.
        ++compared;
    }
    return compared;
}

TEST(ImageCodecsOracleTest, WrittenImagesAreWhatPdfimagesExtracts) {
    if (!Testing::Succeeds("command -v pdfimages") || !Testing::Succeeds("command -v pngcheck") ||
        !Testing::HasPython("PIL"))
        GTEST_SKIP() << "poppler-utils, pngcheck or python3-pil missing";
    const std::vector<std::filesystem::path> files = ImageFiles();
    if (files.empty()) GTEST_SKIP() << "fixture tools missing";
    const std::filesystem::path data = std::filesystem::path(CVRN_TEST_DATA_DIR) / "images";
    std::vector<std::filesystem::path> pdfs;
    for (const char* name : {"images.pdf", "png.pdf"}) {
        // The PDF files are copied next to the fixtures because the comparison writes its results
        // beside each PDF file; the data directory stays as it was.
        pdfs.push_back(files.front().parent_path() / name);
        std::filesystem::copy_file(data / name, pdfs.back(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    for (const std::filesystem::path& path : files) {
        // Every fixture also serves as a PDF file of its own. If the image cannot be read, the
        // page is empty, pdfimages fails on it and it adds 0 to the count.
        pdfs.push_back(path.string() + ".page.pdf");
        std::ofstream(pdfs.back(), std::ios::binary) << PageOfImageFile(Testing::FileBytes(path));
    }
    const std::filesystem::path pairsPath = files.front().parent_path() / "pairs.txt";
    int compared = 0;
    {
        // The list is closed at the end of this block, so it is written out in full before Python
        // reads it.
        std::ofstream pairs(pairsPath);
        for (const std::filesystem::path& pdf : pdfs) compared += CompareWithPdfimages(pdf, pairs);
    }
    // The script prints the name of our file for each pair that differs in size or RGB pixels, so
    // no output means that all agree. It splits lines at blanks, so the paths must not contain
    // any.
    EXPECT_EQ(Testing::RunPython(kDifferentPixels, "'" + pairsPath.string() + "'"), "");
    // An empty list of pairs would also give no output; this demands that enough images were
    // compared.
    EXPECT_GT(compared, 40);
}

}  // namespace
}  // namespace PDF
