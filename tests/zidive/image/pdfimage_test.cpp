// The image object: attributes and their defaults, sizes of hostile
// dictionaries, decode arrays applied to samples, colour spaces, resolution
// and replaced samples.
#include "zidive/image/pdfimage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cvrndoc/doccms.h"
#include "image_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "tool_support.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/image/pdfimagefilter.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::Bytes;
using Testing::CImageDocument;
using Testing::Dict;
using Testing::Int;
using Testing::Name;
using Testing::Real;
using Testing::Repeat;
using Testing::Samples;

// Abbreviated keys, as inline images use them, are read like the full ones, and what is missing
// falls back to a default.
TEST(ImageTest, AttributesReadFullKeysFirstAndDefaults) {
    CImageDocument file({});
    // The document is passed along so that the abbreviated name RGB can be resolved to a colour
    // space object.
    CImage inlineImage(Dict({{"W", Int(10)}, {"H", Int(4)}, {"BPC", Int(8)}, {"CS", Name("RGB")}}),
                       &file.Document());
    EXPECT_EQ(inlineImage.GetWidth(), 10);
    EXPECT_EQ(inlineImage.GetHeight(), 4);
    EXPECT_EQ(inlineImage.GetBitsPerComponent(), 8);
    ASSERT_NE(inlineImage.GetColorSpace(), nullptr);
    EXPECT_STREQ(inlineImage.GetColorSpace()->GetName(), "DeviceRGB");
    EXPECT_FALSE(inlineImage.IsImageMask());
    // The dictionary does not say that it is an image, as one does after SetImage, so IsImage is
    // false although its attributes can be read.
    EXPECT_FALSE(inlineImage.IsImage());

    // With both spellings present the full key wins: 10, not 20. The missing depth reads as 1 bit.
    const CImage both(Dict({{"Width", Int(10)}, {"W", Int(20)}, {"Filter", Name("FlateDecode")}}));
    EXPECT_EQ(both.GetWidth(), 10);
    EXPECT_EQ(both.GetBitsPerComponent(), 1);
    EXPECT_STREQ(both.GetFilterName(), "FlateDecode");
    // GetFilterName answers for a filter given as a name; one inside an array gives an empty
    // string, even if it is the sole element.
    EXPECT_STREQ(CImage(Dict({{"Filter", Array({Name("FlateDecode")})}})).GetFilterName(), "");

    // An image around a null object still answers: the width is 0, the depth 1, and decode array
    // and soft mask are null.
    const CImage empty{CObjectPtr()};
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetBitsPerComponent(), 1);
    EXPECT_FALSE(empty.GetDecode());
    EXPECT_FALSE(empty.GetSMask());
}

// Row and image sizes in 64 bits, refused beyond the limits rather than
// wrapped: a content parser finds the end of inline data with them.
TEST(ImageTest, SizesAreExactOrRefused) {
    struct Case {
        // Wider than the image's own integers, so that sides beyond kMaxImageSide and beyond 32
        // bits can be written into the dictionary.
        long long width, height;
        int bits;
        const char* colorSpace;
        unsigned long long row, image;
    };
    // A row is width × components × bits, rounded up to bytes: 10 gray pixels of 1 bit take 2
    // bytes, three rows 6. The largest side with 16-bit CMYK takes 8 bytes a pixel, 134217728 a
    // row, and that times 2^24 rows still has to be exact. A refused size is 0. A height that is
    // refused spoils just the image size, while a width or depth that is refused spoils the row
    // size too; 17 bits is one more than allowed.
    const Case cases[] = {
        {10, 3, 1, "G", 2, 6},
        {3, 2, 8, "RGB", 9, 18},
        {kMaxImageSide, 1, 16, "CMYK", 134217728ull, 134217728ull},
        {kMaxImageSide, kMaxImageSide, 16, "CMYK", 134217728ull, 134217728ull << 24},
        {kMaxImageSide + 1LL, 1, 16, "CMYK", 0, 0},
        {10, kMaxImageSide + 1LL, 8, "G", 10, 0},
        {0, 1, 8, "G", 0, 0},
        {-8, 1, 8, "G", 0, 0},
        {10, -1, 8, "G", 10, 0},
        {10, 1, 0, "G", 0, 0},
        {10, 1, 17, "G", 0, 0},
        {0x100000010LL, 1, 8, "G", 16, 16},  // the object model keeps 32 bits
    };
    CImageDocument file({});
    for (const Case& c : cases) {
        // Abbreviated keys again, since these sizes matter most for inline images.
        CImage image(Dict({{"W", Int(c.width)},
                           {"H", Int(c.height)},
                           {"BPC", Int(c.bits)},
                           {"CS", Name(c.colorSpace)}}),
                     &file.Document());
        EXPECT_EQ(image.GetRowSize(), c.row) << c.width << " x " << c.bits << " " << c.colorSpace;
        EXPECT_EQ(image.GetImageSize(), c.image) << c.width << " x " << c.height;
    }
}

// Decode arrays: all pairs reversed complement the samples, other mappings
// are applied to each component alone, the default changes nothing.
TEST(ImageTest, DecodeArraysMapEachComponent) {
    struct Case {
        const char* entries;
        std::string data, expected;
    };
    const std::string rgb = Bytes({10, 20, 30, 40, 50, 60});
    // A sample v becomes min + v × (max - min), rounded. With [0 1 1 0 0 1] just green turns, 20
    // into 235. With [0 0.5] the value 255 gives 127.5, stored as 128, and an element that is no
    // number counts as 0. At 16 bits [0.5 1] maps 0 to 0x8000. For Indexed the pair is in index
    // units: [3 0] turns the indices 0 1 2 3, 0x1B, into 3 2 1 0, 0xE4. The first case shows that
    // a full reversal complements the padding bits as well: 0x40 becomes 0xBF.
    const Case cases[] = {
        {"/Width 10 /Height 1 /ColorSpace /DeviceGray /Decode [1 0]", Bytes({0xB0, 0x40}),
         Bytes({0x4F, 0xBF})},
        {"/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB", rgb, rgb},
        {"/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Decode [0 1 0 1 0 1]", rgb, rgb},
        {"/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Decode [0 1 1 0 0 1]", rgb,
         Bytes({10, 235, 30, 40, 205, 60})},
        {"/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Decode [1 0 0 1 0 1]", rgb,
         Bytes({245, 20, 30, 215, 50, 60})},
        {"/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0]", rgb,
         Bytes({245, 235, 225, 215, 205, 195})},
        {"/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Decode [0 0.5]", Bytes({10, 255}),
         Bytes({5, 128})},
        {"/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Decode [0 /x]", Bytes({10, 255}),
         Bytes({0, 0})},
        // Each row restarts with the first component after its padding.
        {"/Width 1 /Height 2 /BitsPerComponent 4 /ColorSpace /DeviceRGB /Decode [0 1 1 0 0 1]",
         Bytes({0x12, 0x30, 0x12, 0x30}), Bytes({0x1D, 0x30, 0x1D, 0x30})},
        {"/Width 2 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceGray /Decode [0.5 1]",
         Bytes({0, 0, 0xFF, 0xFF}), Bytes({0x80, 0x00, 0xFF, 0xFF})},
        {"/Width 2 /Height 1 /BitsPerComponent 2 /ColorSpace [/Indexed /DeviceGray 3 <00407FFF>] /Decode [3 "
         "0]",
         Bytes({0x1B}), Bytes({0xE4})},
        {"/Width 8 /Height 1 /ImageMask true /Decode [1 0]", Bytes({0x0F}), Bytes({0xF0})},
    };
    // The cases share one document; the object at position i belongs to case i, which is what
    // file.Image(i) relies on below.
    std::vector<Testing::TImageObject> objects;
    for (const Case& c : cases) objects.push_back({c.entries, c.data});
    CImageDocument file(objects);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        CImage image = file.Image(i);
        EXPECT_EQ(Samples(image), cases[i].expected) << cases[i].entries;
    }
}

// A reader that takes one byte at a time gets 16-bit samples whole.
TEST(ImageTest, MappedWideSamplesSurviveSmallReads) {
    // The pair [1 0.5] maps a sample v to 65535 - v / 2: 0 gives 0xFFFF, 0xFFFF gives 0x8000, and
    // 0x1234 = 4660 gives 65535 - 2330 = 63205 = 0xF6E5.
    CImageDocument file({{"/Width 3 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceGray /Decode [1 0.5]",
                          Bytes({0, 0, 0xFF, 0xFF, 0x12, 0x34})}});
    CImage image = file.Image(0);
    IByteStream* samples = image.GetSamples();
    std::string bytes;
    // Asking for one byte at a time splits each sample over two calls, so the stream has to keep
    // the second byte of a mapped sample for the next read.
    unsigned char byte = 0;
    while (samples->Read(&byte, 1) == 1) bytes += static_cast<char>(byte);
    EXPECT_EQ(bytes, Bytes({0xFF, 0xFF, 0x80, 0x00, 0xF6, 0xE5}));
}

// Decode values at the ends of a double give no undefined sample.
TEST(ImageTest, HostileDecodeValuesStayInRange) {
    CImageDocument file(
        {{"/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB", Bytes({0, 9, 255, 0, 9, 255})},
         {"/Width 1 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceGray", Bytes({0x80, 0})}});
    // For red the range 1e308 - -1e308 overflows a double to infinity, and infinity times the
    // sample 0 is not a number; the result still has to be 0. Green, 9 / 255 of 1e308, is cut to
    // 255, and blue is plainly reversed from 255 to 0.
    file.Object(0)->AddEntry("Decode",
                             Array({Real(-1e308), Real(1e308), Real(0), Real(1e308), Real(1), Real(0)}));
    CImage rgb = file.Image(0);
    EXPECT_EQ(Samples(rgb), Bytes({0, 255, 0, 0, 255, 0}));
    CObjectPtr decode = new CArrayObject;
    // A gray image needs one pair; the array has five hundred, so the reader must take no more
    // than the components ask for.
    for (int i = 0; i < 1000; ++i) decode->Add(Real(i % 2 ? -1e300 : 1e300));
    file.Object(1)->AddEntry("Decode", decode);
    CImage gray = file.Image(1);
    // The length alone is checked: one 16-bit sample has to come out as two bytes, whatever its
    // value.
    EXPECT_EQ(Samples(gray).size(), 2u);
}

// Where no usable colour space is given the image counts as gray, and a colour space once resolved
// must not outlive a change of its definition.
TEST(ImageTest, ColorSpaceResolution) {
    CImageDocument file({{"/Width 1 /Height 1 /ImageMask true", "x"},
                         {"/Width 1 /Height 1 /BitsPerComponent 8", "x"},
                         {"/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB", "xyz"},
                         {"/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /Nonsense", "x"}});
    // The document hands out the same object for a device space on each request here, so the
    // expectations below can compare pointers.
    CColorSpace* gray = file.Document().CreateColorSpace(DOC::IColorSpace::eDeviceGray);
    CImage mask = file.Image(0);
    EXPECT_EQ(mask.GetColorSpace(), gray);
    // No colour space entry at all, and in the next line a name that is unknown: both fall back to
    // DeviceGray.
    EXPECT_EQ(file.Image(1).GetColorSpace(), gray);
    EXPECT_EQ(file.Image(3).GetColorSpace(), gray);

    CImage rgb = file.Image(2);
    EXPECT_EQ(rgb.GetColorSpace()->GetComponentsPerPixel(), 3);
    EXPECT_TRUE(rgb.IsColor());
    EXPECT_FALSE(rgb.IsBitonal());
    // New samples keep the colour space; a new definition is resolved anew.
    EXPECT_TRUE(rgb.SetSamples(Testing::Memory("abc"), nullptr, CObjectPtr()));
    EXPECT_EQ(rgb.GetColorSpace()->GetComponentsPerPixel(), 3);
    // The colour space was already asked for above, so a result kept from then would still have 3
    // components; setting a new definition has to discard it.
    rgb.SetColorSpace(Name("DeviceCMYK"));
    EXPECT_EQ(rgb.GetColorSpace()->GetComponentsPerPixel(), 4);
    // Calling SetImageMask takes the colour space entry away even with false, so a caller that
    // wants both has to set the colour space afterwards.
    rgb.SetImageMask(false);
    EXPECT_FALSE(rgb.GetProxy()["ColorSpace"]);
}

// JPEG 2000 data without colour space entry describe their own; only a last
// JPXDecode stage decodes them.
TEST(ImageTest, JPEG2000DataNameTheirColourSpace) {
    std::ifstream in(std::filesystem::path(CVRN_TEST_DATA_DIR) / "jpx" / "rgb8.jp2", std::ios::binary);
    // The extra parentheses around the first iterator keep the compiler from reading this line as
    // the declaration of a function.
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(data.empty());
    // The same data behind three filter entries: a name, an array of one, and an array in which
    // JPXDecode is followed by another stage. Filters are applied in the order of the array, so in
    // the third the JPEG 2000 decoder does not yield the final bytes.
    CImageDocument file({{"/Width 1 /Height 1 /BitsPerComponent 8 /Filter /JPXDecode", data},
                         {"/Width 1 /Height 1 /BitsPerComponent 8 /Filter [/JPXDecode]", data},
                         {"/Width 1 /Height 1 /BitsPerComponent 8 /Filter [/JPXDecode /FlateDecode]", data}});
    EXPECT_EQ(file.Image(0).GetColorSpace()->GetComponentsPerPixel(), 3);
    EXPECT_EQ(file.Image(1).GetColorSpace()->GetComponentsPerPixel(), 3);
    // JPXDecode is not the last stage here, so the data are not asked and the image falls back to
    // gray, one component.
    EXPECT_EQ(file.Image(2).GetColorSpace()->GetComponentsPerPixel(), 1);
    // Resolving the colour space must not write an entry into the dictionary as a side effect.
    EXPECT_FALSE(file.Object(2)->GetEntry("ColorSpace"));
}

// JPEG 2000 data without depth give it, read when the image is made: the
// row size is the same before and after the colour space is asked for.
TEST(ImageTest, JPEG2000DataGiveTheirDepthFromTheStart) {
    std::ifstream in(std::filesystem::path(CVRN_TEST_DATA_DIR) / "jpx" / "rgb16.jp2", std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(data.empty());
    // Neither depth nor colour space is given. With the usual defaults, 1 bit and gray, a row
    // would be 2 bytes.
    CImageDocument file({{"/Width 13 /Height 9 /Filter /JPXDecode", data}});
    CImage image = file.Image(0);
    EXPECT_EQ(image.GetBitsPerComponent(), 16);
    // The row size has to be asked for before GetColorSpace; the other way round the test could
    // not show that asking for the colour space changes nothing.
    const unsigned long long row = image.GetRowSize();
    // 13 pixels of 3 components at 2 bytes each are 78 bytes a row, and 9 rows make 702.
    EXPECT_EQ(row, 13u * 3 * 2);
    EXPECT_EQ(image.GetColorSpace()->GetComponentsPerPixel(), 3);
    EXPECT_EQ(image.GetRowSize(), row);
    EXPECT_EQ(image.GetImageSize(), row * 9);
    EXPECT_EQ(Samples(image).size(), row * 9);
}

TEST(ImageTest, SetSamplesReplacesDataAndDropsDecode) {
    CImageDocument file(
        {{"/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Decode [1 0]", Bytes({1, 2})}});
    CImage image = file.Image(0);
    // The decode array applies as long as it is there: 1 and 2 read as 254 and 253.
    EXPECT_EQ(Samples(image), Bytes({254, 253}));
    EXPECT_TRUE(image.SetSamples(Testing::Memory(Bytes({7, 8})), nullptr, CObjectPtr()));
    // New samples count as final values. Were the old array kept, 7 and 8 would read back as 248
    // and 247.
    EXPECT_FALSE(image.GetDecode());
    EXPECT_EQ(Samples(image), Bytes({7, 8}));

    // An inline image has no stream data to replace.
    CImage direct(Dict({{"W", Int(2)}, {"D", Array({Int(1), Int(0)})}}));
    // A refused call leaves the image as it was: the decode array under its short key D is still
    // there afterwards.
    EXPECT_FALSE(direct.SetSamples(Testing::Memory("xy"), nullptr, CObjectPtr()));
    EXPECT_TRUE(direct.GetDecode());
}

// Names the conversions as values, so that a table can hold one for each case and Convert can call
// the method that belongs to it.
enum class TConversion { eGray, eRGB, eCMYK, eBase, eGrayIndexed, eRGBIndexed, eCMYKIndexed };

bool Convert(CImage& image, TConversion conversion) {
    switch (conversion) {
        case TConversion::eGray:
            return image.ConvertToGray();
        case TConversion::eRGB:
            return image.ConvertToRGB();
        case TConversion::eCMYK:
            return image.ConvertToCMYK();
        case TConversion::eBase:
            return image.ConvertToBaseColorSpace();
        case TConversion::eGrayIndexed:
            return image.ConvertToGrayIndexed();
        case TConversion::eRGBIndexed:
            return image.ConvertToRGBIndexed();
        // The default branch serves eCMYKIndexed and gives the function a return value on each
        // path.
        default:
            return image.ConvertToCMYKIndexed();
    }
}

// The colour space entry as text: a name, or the family and size of an
// array.
std::string ColorSpaceText(const CImage& image) {
    const CObjectPtr value = image.GetProxy()["ColorSpace"];
    // A missing entry gives an empty string, a device space its name.
    if (!value || value->IsName()) return value ? value->GetName() : "";
    // An Indexed colour space is an array of four: family, base, highest index and lookup data.
    const CObjectPtr family = value.GetProxy()[0], base = value.GetProxy()[1], hival = value.GetProxy()[2];
    const CObjectPtr lookup = value.GetProxy()[3];
    // A base that is itself an array, or an array shorter than four, is not spelled out. The text
    // of a full one is for example "Indexed DeviceRGB 15 48": highest index 15 and 16 colours of 3
    // bytes.
    if (!family || !base || !base->IsName() || !hival || !lookup) return "array";
    return std::string(family->GetName()) + " " + base->GetName() + " " +
           std::to_string(hival->GetIntegerValue()) + " " + std::to_string(lookup->GetLength());
}

// Conversions change samples, depth and colour space together or not at
// all; what a colour space cannot convert fails the image.
TEST(ImageTest, ConversionsReplaceSamplesOrNothing) {
    // One pixel of three 16-bit components, used to show that such samples are left alone by a
    // conversion that fails.
    const std::string rgb16 = Bytes({1, 2, 3, 4, 5, 6});
    // 128 hexadecimal digits are 64 bytes, that is 16 CMYK colours of 0x44 in each ink, matching
    // the highest index 15.
    const std::string cmyk16 = "[/Indexed /DeviceCMYK 15 <" + std::string(128, '4') + ">]";
    struct Case {
        std::string entries;
        std::string data;
        TConversion conversion;
        bool result;
        // An empty colorSpace means that the entry has to be the same after the conversion as
        // before it.
        std::string samples, colorSpace;
        int bits;
        // Whether the image still has a decode array afterwards. Where samples are rewritten the
        // array has been applied and must go, or it would be applied a second time.
        bool decode;
    };
    // The first case is already 8-bit gray: nothing is rewritten, so the array stays and 1, 2 read
    // as 254, 253. At 16 bits gray keeps the high byte, 0x12AB becoming 0x12, but 16-bit RGB is
    // refused. At 1 bit with [1 0] the pixels 1 0 1 become 0, 255, 0. An index beyond the palette
    // takes the last colour, so 7 gives 0x20. The CMYK gray of four times 0x20 becomes 255 - 32 =
    // 0xDF. Palette conversions leave the indices as they are: 0x12 stays, while 64 bytes of CMYK
    // lookup become 48 of RGB or 16 of gray.
    const Case cases[] = {
        {"/ColorSpace /DeviceGray /BitsPerComponent 8 /Width 2 /Decode [1 0]", Bytes({1, 2}),
         TConversion::eGray, true, Bytes({254, 253}), "DeviceGray", 8, true},
        {"/ColorSpace /DeviceGray /BitsPerComponent 16 /Width 2", Bytes({0x12, 0xAB, 0x34, 0x56}),
         TConversion::eGray, true, Bytes({0x12, 0x34}), "DeviceGray", 8, false},
        {"/ColorSpace /DeviceGray /Width 3 /Decode [1 0]", Bytes({0xA0}), TConversion::eGray, true,
         Bytes({0, 255, 0}), "DeviceGray", 8, false},
        {"/ColorSpace /DeviceRGB /BitsPerComponent 16 /Width 1", rgb16, TConversion::eRGB, false, rgb16,
         "DeviceRGB", 16, false},
        {"/ColorSpace /DeviceRGB /BitsPerComponent 16 /Width 1", rgb16, TConversion::eGray, false, rgb16,
         "DeviceRGB", 16, false},
        {"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Width 2", Bytes({0, 0, 0, 255, 255, 255}),
         TConversion::eGray, true, Bytes({0, 255}), "DeviceGray", 8, false},
        {"/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Width 1", Bytes({0, 0, 0, 0}), TConversion::eCMYK,
         true, Bytes({0, 0, 0, 0}), "DeviceCMYK", 8, false},
        // A palette with a negative highest index converts nothing.
        {"/ColorSpace [/Indexed /DeviceRGB -1 <>] /BitsPerComponent 8 /Width 1", Bytes({1}),
         TConversion::eGray, false, Bytes({1}), "", 8, false},
        // Palettes of two colours at one bit relabel or complement.
        {"/ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>] /Width 8", Bytes({0x0F}), TConversion::eBase,
         true, Bytes({0x0F}), "DeviceGray", 1, false},
        {"/ColorSpace [/Indexed /DeviceRGB 1 <FFFFFF000000>] /Width 8", Bytes({0x0F}), TConversion::eBase,
         true, Bytes({0xF0}), "DeviceGray", 1, false},
        {"/ColorSpace [/Indexed /DeviceRGB 1 <FF0000FFFFFF>] /Width 2", Bytes({0x40}), TConversion::eBase,
         true, Bytes({255, 0, 0, 255, 255, 255}), "DeviceRGB", 8, false},
        // The base as the colour space knows it, not as the array spells it.
        {"/ColorSpace [/I /RGB 1 <FF0000FFFFFF>] /BitsPerComponent 8 /Width 2", Bytes({1, 0}),
         TConversion::eBase, true, Bytes({255, 255, 255, 255, 0, 0}), "DeviceRGB", 8, false},
        {"/ColorSpace [/Indexed /DeviceRGB 1 <101010202020>] /BitsPerComponent 8 /Width 3", Bytes({1, 0, 7}),
         TConversion::eBase, true, Bytes({0x20, 0x10, 0x20}), "DeviceGray", 8, false},
        {"/ColorSpace [/Indexed /DeviceCMYK 1 <1010101020202020>] /BitsPerComponent 8 /Width 2",
         Bytes({1, 0}), TConversion::eBase, true, Bytes({0xDF, 0xEF}), "DeviceGray", 8, false},
        {"/ColorSpace [/Indexed [/CalGray <</WhitePoint [0.95 1 1.09]>>] 1 <00FF>] /BitsPerComponent 8 "
         "/Width 1",
         Bytes({1}), TConversion::eBase, false, Bytes({1}), "", 8, false},
        {"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Width 1", Bytes({1, 2, 3}), TConversion::eBase, true,
         Bytes({1, 2, 3}), "DeviceRGB", 8, false},
        // Palettes alone.
        {"/ColorSpace " + cmyk16 + " /BitsPerComponent 4 /Width 2", Bytes({0x12}), TConversion::eRGBIndexed,
         true, Bytes({0x12}), "Indexed DeviceRGB 15 48", 4, false},
        {"/ColorSpace " + cmyk16 + " /BitsPerComponent 4 /Width 2", Bytes({0x12}), TConversion::eGrayIndexed,
         true, Bytes({0x12}), "Indexed DeviceGray 15 16", 4, false},
        {"/ColorSpace [/Indexed /DeviceRGB 0 <FF0000>] /BitsPerComponent 8 /Width 1", Bytes({0}),
         TConversion::eRGBIndexed, true, Bytes({0}), "", 8, false},
        {"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Width 1", Bytes({1, 2, 3}), TConversion::eCMYKIndexed,
         false, Bytes({1, 2, 3}), "DeviceRGB", 8, false},
    };
    std::vector<Testing::TImageObject> objects;
    // Each case is a single row, so its height is added here and its data are exactly one row
    // long.
    for (const Case& c : cases) objects.push_back({c.entries + " /Height 1", c.data});
    CImageDocument file(objects);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        CImage image = file.Image(i);
        // Taken before the conversion, as the image is changed in place and the old entry could
        // not be read later.
        const std::string before = ColorSpaceText(image);
        EXPECT_EQ(Convert(image, c.conversion), c.result) << c.entries;
        // Checked for failed conversions too: they must leave the original samples, not a part of
        // the new ones.
        EXPECT_EQ(Samples(image), c.samples) << c.entries;
        EXPECT_EQ(ColorSpaceText(image), c.colorSpace.empty() ? before : c.colorSpace) << c.entries;
        EXPECT_EQ(image.GetBitsPerComponent(), c.bits) << c.entries;
        EXPECT_EQ(static_cast<bool>(image.GetDecode()), c.decode) << c.entries;
    }
}

// Only ConvertToRGB takes the stencil flag away.
TEST(ImageTest, StencilMasksConverted) {
    // Two equal stencils, so that each conversion starts from an image that no other has changed.
    CImageDocument file({{"/Width 8 /Height 1 /ImageMask true", Bytes({0x0F})},
                         {"/Width 8 /Height 1 /ImageMask true", Bytes({0x0F})}});
    CImage rgb = file.Image(0);
    ASSERT_TRUE(rgb.ConvertToRGB());
    EXPECT_FALSE(rgb.IsImageMask());
    // Eight one-bit pixels have become eight RGB pixels of 3 bytes.
    EXPECT_EQ(Samples(rgb).size(), 24u);
    CImage cmyk = file.Image(1);
    ASSERT_TRUE(cmyk.ConvertToCMYK());
    EXPECT_TRUE(cmyk.IsImageMask());
}

TEST(ImageTest, MatteReadsAtMostOneColour) {
    // A matte colour far longer than an image can have components, with one element that is no
    // number.
    CObjectPtr matte = new CArrayObject;
    for (int i = 0; i < 1000; ++i) matte->Add(Real(0.5));
    matte->SetAt(1, Name("x"));
    const CImage image(Dict({{"Matte", matte}}));
    // One place more than GetMatte may fill; the -1 put there shows whether it wrote past the
    // limit.
    double values[kMaxImageComponents + 1];
    values[kMaxImageComponents] = -1;
    int count = 0;
    ASSERT_TRUE(image.GetMatte(values, count));
    EXPECT_EQ(count, kMaxImageComponents);
    EXPECT_EQ(values[0], 0.5);
    // The name at position 1 counts as 0, and the values after it keep their places.
    EXPECT_EQ(values[1], 0.0);
    EXPECT_EQ(values[kMaxImageComponents], -1);

    // A Matte that is no array is refused, and the caller's count keeps the value it had, here 7.
    count = 7;
    EXPECT_FALSE(CImage(Dict({{"Matte", Int(1)}})).GetMatte(values, count));
    EXPECT_EQ(count, 7);
}

TEST(ImageTest, ResolutionOfAnOccurrence) {
    // The image covers 144 × 72 points, which is 2 × 1 inches. So 300 × 150 pixels make 150 per
    // inch in both directions.
    const CTransformMatrix transform(144, 0, 0, 72, 0, 0);
    CImage image(Dict({{"Width", Int(300)}, {"Height", Int(150)}}));
    double x = 0, y = 0;
    image.ComputeDPI(transform, x, y, false);
    EXPECT_DOUBLE_EQ(x, 150);
    EXPECT_DOUBLE_EQ(y, 150);
    EXPECT_DOUBLE_EQ(image.GetResolution(transform), 150);

    // The soft mask has twice the pixels on the same area, 300 per inch. The last argument of
    // ComputeDPI decides whether it counts: true gives 300 here, while false above gave the
    // image's own value.
    image.SetSMask(Dict({{"Width", Int(600)}, {"Height", Int(300)}}));
    image.ComputeDPI(transform, x, y, true);
    EXPECT_DOUBLE_EQ(x, 300);
    EXPECT_DOUBLE_EQ(y, 300);
    // A colour-key array has no size.
    image.SetMask(Array({Int(0), Int(10)}));
    EXPECT_DOUBLE_EQ(image.GetResolution(transform), 150);
}

// What a setter writes is read back through the getters, first on a dictionary that starts empty,
// then on an image without any object.
TEST(ImageTest, SettersWriteTheDictionary) {
    CImage image(new CDictionaryObject);
    image.SetImage();
    EXPECT_TRUE(image.IsImage());
    // No Alternates array exists yet, so the first call has to create it and the second to append
    // to it.
    image.AddAlternate(Dict({{"Image", Int(1)}}));
    image.AddAlternate(Dict({{"Image", Int(2)}, {"DefaultForPrinting", new CBooleanObject(true)}}));
    ASSERT_EQ(image.GetAlternates()->GetSize(), 2);
    // The order of the calls is kept, so the second alternate is the one marked for printing; the
    // first has no such entry and reads as false.
    const CAlternateImage second(image.GetAlternates()->GetAt(1));
    EXPECT_TRUE(second.IsDefaultForPrinting());
    EXPECT_EQ(second.GetImage()->GetIntegerValue(), 2);
    EXPECT_FALSE(CAlternateImage(image.GetAlternates()->GetAt(0)).IsDefaultForPrinting());

    image.SetWidth(5);
    image.SetBitsPerComponent(4);
    image.SetIntent("Perceptual");
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(image.GetBitsPerComponent(), 4);
    EXPECT_TRUE(image.GetProxy()["Intent"]->NameIs("Perceptual"));

    // Setters on an image around a null object do nothing, and the width still reads as 0
    // afterwards.
    CImage empty{CObjectPtr()};
    empty.SetWidth(5);
    empty.AddAlternate(Int(1));
    EXPECT_EQ(empty.GetWidth(), 0);
}

// ---------------------------------------------------------------- bitonal

// The entries of an 8-bit image of width × height in colorSpace.
std::string Eight(int width, int height, const std::string& colorSpace) {
    // The colour space comes last in the text, so callers can append more entries to it, as in
    // "/DeviceGray /Decode [1 0]" or "/DeviceRGB /SMask 5 0 R".
    return "/Width " + std::to_string(width) + " /Height " + std::to_string(height) +
           " /BitsPerComponent 8 /ColorSpace " + colorSpace;
}

// Runs check on the image of each case (its entries and data), in one
// document of them all.
template <class TCase, std::size_t N, class TCheck>
void ForEachImage(const TCase (&cases)[N], TCheck check) {
    std::vector<Testing::TImageObject> objects;
    // TCase may be any struct with members named entries and data; the rest of it is left to
    // check.
    for (const TCase& c : cases) objects.push_back({c.entries, c.data});
    CImageDocument file(objects);
    // The image at position i belongs to case i, because the objects were added in the order of
    // the table. The image passed to check may be changed there, as no other case uses the same
    // object.
    for (std::size_t i = 0; i < N; ++i) {
        // The entries are attached to each failure inside check, which would otherwise not tell
        // which case it was.
        SCOPED_TRACE(cases[i].entries);
        CImage image = file.Image(static_cast<int>(i));
        check(cases[i], image);
    }
}

// A dictionary entry as text: a name as it stands, "array" for an array, otherwise the integer,
// and an empty string when the entry is missing.
std::string Entry(CImage& image, const char* key) {
    const CObjectPtr value = image.GetProxy()[key];
    if (!value) return "";
    // GetName is used as the test for a name: a null result means another type, and the value is
    // looked at further.
    if (const char* name = value->GetName()) return name;
    if (value->IsArray()) return "array";
    return std::to_string(value->GetIntegerValue());
}

TEST(ImageBitonalTest, ConvertsToOneBitGray) {
    // Without dithering a pixel is white from about the middle of the range upwards. With [1 0]
    // the first image reads 255, 155, 55, 0, which gives 1100, 0xC0. In the third, the 4-bit value
    // 8 stands for 136 and becomes white, while 7 stands for 119 and becomes black: the rows 0 F 8
    // F and 7 F F 0 give 0x70 and 0x60.
    CImageDocument file({
        {Eight(4, 1, "/DeviceGray /Decode [1 0]"), Bytes({0, 100, 200, 255})},
        // White, black, white, dark red, black.
        {Eight(5, 1, "/DeviceRGB"), Bytes({255, 255, 255, 0, 0, 0, 255, 255, 255, 60, 0, 0, 0, 0, 0})},
        {"/Width 4 /Height 2 /BitsPerComponent 4 /ColorSpace /DeviceGray", Bytes({0x0F, 0x8F, 0x7F, 0xF0})},
        {"/Width 9 /Height 1 /ImageMask true", Bytes({0x55, 0x80})},
    });
    struct Case {
        // The position in the document above, since the stencil at position 3 is checked apart
        // from the others.
        int index;
        std::string expected;
    };
    // The decode array counts, then goes.
    for (const Case& c : {Case{0, Bytes({0xC0})}, Case{1, Bytes({0xA0})}, Case{2, Bytes({0x70, 0x60})}}) {
        CImage image = file.Image(c.index);
        ASSERT_TRUE(image.ConvertToBitonal(ePDFDitherNone)) << c.index;
        EXPECT_EQ(Samples(image), c.expected) << c.index;
        EXPECT_EQ(Entry(image, "BitsPerComponent"), "1");
        EXPECT_EQ(Entry(image, "ColorSpace"), "DeviceGray");
        EXPECT_FALSE(image.GetDecode());
    }
    // A stencil mask has one bit already: the call succeeds and the samples, padding included,
    // stay as they are, whichever dithering is asked for.
    CImage mask = file.Image(3);
    EXPECT_TRUE(mask.ConvertToBitonal(ePDFDitherAtkinson));
    EXPECT_EQ(Samples(mask), Bytes({0x55, 0x80}));
    // The same holds for an image made without a document.
    EXPECT_TRUE(CImage(file.Object(3)).ConvertToBitonal(ePDFDitherBayer));
    // With no object there is nothing to convert, and the call has to report that.
    EXPECT_FALSE(CImage(CObjectPtr()).ConvertToBitonal(ePDFDitherNone));
}

// One-bit Indexed images become DeviceGray only when their palette is black,
// then white; a palette of one entry is read no further than that entry.
TEST(ImageBitonalTest, OneBitPalettes) {
    struct Case {
        const char* colorSpace;
        // The colour space afterwards as Entry gives it: "array" means that the Indexed space was
        // kept.
        const char* result;
    };
    // Index 0 as black and 1 as white is just what one-bit DeviceGray means, so the first palette
    // can be dropped. The reversed one, the one with a single entry and the one ending in yellow
    // have to stay.
    const Case cases[] = {
        {"[/Indexed /DeviceRGB 1 <000000FFFFFF>]", "DeviceGray"},
        {"[/Indexed /DeviceGray 1 <FF00>]", "array"},
        {"[/Indexed /DeviceGray 0 <00>]", "array"},
        {"[/Indexed /DeviceRGB 1 <000000FFFF00>]", "array"},
    };
    for (const Case& c : cases) {
        CImageDocument file({{std::string("/Width 8 /Height 1 /ColorSpace ") + c.colorSpace, Bytes({0x5A})}});
        CImage image = file.Image(0);
        EXPECT_TRUE(image.ConvertToBitonal(ePDFDitherFloydSteinberg)) << c.colorSpace;
        EXPECT_EQ(Entry(image, "ColorSpace"), c.result) << c.colorSpace;
        // The bits are the same in all four cases: one-bit images are relabelled at most, never
        // dithered or complemented.
        EXPECT_EQ(Samples(image), Bytes({0x5A}));
    }
}

// The analysis tells how many colours an image has and, for one or two, which; where it cannot
// read the pixels to the end it answers eNotAnalysable instead of guessing.
TEST(ImageBitonalTest, ColourComplexity) {
    const std::string red = Bytes({255, 0, 0}), blue = Bytes({0, 0, 255});
    struct Case {
        std::string entries, data;
        CImage::TColorComplexity expected;
        // The colours expected back, as components from 0 to 1; an empty list means that none is
        // reported.
        std::vector<double> first, second;
    };
    // The sample 85 divided by 255, the red of the fourth case.
    const double third = 1.0 / 3;
    // Colours are reported in the order met: the indices 1, 0, 1 into red and green give green
    // first. Three grays in RGB count as gray, but a single 30, 30, 31 among them makes the image
    // many-coloured. The byte 0xC5 ends a row of 10 pixels, so its low six bits are padding and
    // the image still has one colour. An index of 5 into a palette of one takes that entry, 0x33,
    // which is 51 / 255 = 0.2. One-bit images with both values count as two colours but report
    // neither.
    const Case cases[] = {
        {Eight(3, 1, "/DeviceRGB"), red + blue + red, CImage::eTwoColors, {1, 0, 0}, {0, 0, 1}},
        {Eight(4, 1, "/DeviceRGB"), red + blue + red + Bytes({9, 9, 9}), CImage::eManyColors, {}, {}},
        {Eight(3, 1, "/DeviceRGB"), Bytes({10, 10, 10, 20, 20, 20, 30, 30, 30}), CImage::eGrayColors, {}, {}},
        {Eight(2, 2, "/DeviceRGB"), Repeat(Bytes({85, 0, 255}), 4), CImage::eOneColor, {third, 0, 1}, {}},
        {Eight(3, 1, "/DeviceGray"), Bytes({1, 2, 3}), CImage::eGrayColors, {}, {}},
        // C = M = Y for the first three colours, then all four equal.
        {Eight(4, 1, "/DeviceCMYK"),
         Bytes({9, 9, 9, 0, 9, 9, 9, 90, 8, 8, 8, 1, 7, 7, 7, 7}),
         CImage::eGrayColors,
         {},
         {}},
        {Eight(4, 1, "/DeviceCMYK"),
         Bytes({9, 9, 9, 0, 9, 9, 9, 90, 8, 8, 8, 1, 7, 7, 7, 6}),
         CImage::eManyColors,
         {},
         {}},
        {Eight(3, 1, "/DeviceRGB"), Bytes({10, 10, 10, 20, 20, 20, 30, 30, 31}), CImage::eManyColors, {}, {}},
        // 40,000 pixels, read in blocks: colours met in any block count,
        // and samples that end early in the last leave it open.
        {Eight(200, 200, "/DeviceRGB"), Repeat(red, 40000), CImage::eOneColor, {1, 0, 0}, {}},
        {Eight(200, 200, "/DeviceRGB"),
         Repeat(red, 30000) + blue + Repeat(red, 9999),
         CImage::eTwoColors,
         {1, 0, 0},
         {0, 0, 1}},
        {Eight(200, 200, "/DeviceRGB"),
         Repeat(red, 20000) + blue + Repeat(red, 19998) + Bytes({9, 9, 9}),
         CImage::eManyColors,
         {},
         {}},
        {Eight(200, 200, "/DeviceRGB"), Repeat(red, 39999) + Bytes({255, 0}), CImage::eNotAnalysable, {}, {}},
        // One-bit pixels; padding bits do not count.
        {"/Width 10 /Height 2 /ColorSpace /DeviceGray",
         Bytes({0xFF, 0xC5, 0xFF, 0xC0}),
         CImage::eOneColor,
         {1},
         {}},
        {"/Width 10 /Height 2 /ImageMask true", Bytes({0x00, 0x3F, 0x00, 0x00}), CImage::eOneColor, {0}, {}},
        {"/Width 10 /Height 2 /ColorSpace /DeviceGray",
         Bytes({0xFF, 0xC0, 0xFF, 0x80}),
         CImage::eTwoColors,
         {},
         {}},
        // Indices: their palette entries, the last for one beyond it.
        {Eight(3, 1, "[/Indexed /DeviceRGB 1 <FF000000FF00>]"),
         Bytes({1, 0, 1}),
         CImage::eTwoColors,
         {0, 1, 0},
         {1, 0, 0}},
        {Eight(2, 1, "[/Indexed /DeviceGray 0 <33>]"), Bytes({5, 5}), CImage::eOneColor, {0.2}, {}},
        {Eight(3, 1, "[/Indexed /DeviceGray 2 <102030>]"), Bytes({0, 1, 2}), CImage::eManyColors, {}, {}},
        // Not analysed.
        {"/Width 8 /Height 1 /ColorSpace [/Indexed /DeviceGray 1 <00FF>]",
         Bytes({0x0F}),
         CImage::eNotAnalysable,
         {},
         {}},
        {"/Width 1 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceGray",
         Bytes({1, 2}),
         CImage::eNotAnalysable,
         {},
         {}},
        {Eight(1, 1, "[/Lab <</WhitePoint [0.95 1 1.09]>>]"),
         Bytes({1, 2, 3}),
         CImage::eNotAnalysable,
         {},
         {}},
        {Eight(2, 1, "[/Indexed [/Lab <</WhitePoint [0.95 1 1.09]>>] 1 <000000FFFFFF>]"),
         Bytes({0, 1}),
         CImage::eNotAnalysable,
         {},
         {}},
        {Eight(2, 2, "/DeviceRGB"), Repeat(red, 3) + Bytes({255, 0}), CImage::eNotAnalysable, {}, {}},
        {"/Width 10 /Height 2 /ColorSpace /DeviceGray",
         Bytes({0xFF, 0xC0, 0xFF}),
         CImage::eNotAnalysable,
         {},
         {}},
    };
    ForEachImage(cases, [](const Case& c, CImage& image) {
        CColor first, second;
        EXPECT_EQ(image.ComputeColorComplexity(&first, &second), c.expected);
        // A mismatch in the count stops the case here, before the loop compares components that
        // were not set.
        ASSERT_EQ(first.m_count, static_cast<int>(c.first.size()));
        // Components are fractions such as 85 / 255, so they are compared with a small tolerance
        // and not for equality.
        for (std::size_t k = 0; k < c.first.size(); ++k) EXPECT_NEAR(first.m_components[k], c.first[k], 1e-9);
        ASSERT_EQ(second.m_count, static_cast<int>(c.second.size()));
        for (std::size_t k = 0; k < c.second.size(); ++k)
            EXPECT_NEAR(second.m_components[k], c.second[k], 1e-9);
        // Rewound, and no colour needs a place.
        EXPECT_EQ(image.GetSamples()->Tell(), 0);
        // Both places for the colours are optional. The same answer a second time also shows that
        // the analysis changed nothing in the image.
        EXPECT_EQ(image.ComputeColorComplexity(nullptr, nullptr), c.expected);
    });
}

// ReduceColorComplexity analyses the image, then stores it in the smallest form that shows the
// same; what it cannot make smaller has to stay untouched.
TEST(ImageBitonalTest, ReducesColourComplexity) {
    const std::string white = Bytes({255, 255, 255}), black = Bytes({0, 0, 0});
    struct Case {
        std::string entries, data;
        // The analysis is handed back even when the image is not rewritten, so it is kept apart
        // from the return value.
        CImage::TColorComplexity analysis;
        bool rewritten;
        // The image afterwards: width, depth, colour space and samples.
        int width, bits;
        const char* colorSpace;
        std::string samples;
    };
    // One colour shrinks the image to a single pixel with the decode array applied, so 10 becomes
    // 245 under a reversed red. Black and white become one bit each: white, black, white is 101,
    // 0xA0. White and red would need a palette and are left, as are one-bit images of two colours.
    // RGB pixels that are all gray keep one byte of three, and an image already in DeviceGray
    // gives false because nothing is gained.
    const Case cases[] = {
        {Eight(2, 2, "/DeviceRGB"), Repeat(Bytes({10, 200, 255}), 4), CImage::eOneColor, true, 1, 8,
         "DeviceRGB", Bytes({10, 200, 255})},
        {Eight(2, 1, "/DeviceRGB /Decode [1 0 0 1 0 1]"), Repeat(Bytes({10, 200, 255}), 2), CImage::eOneColor,
         true, 1, 8, "DeviceRGB", Bytes({245, 200, 255})},
        // The base as written, not the name of its family.
        {Eight(3, 1, "[/Indexed /RGB 1 <000000FF8000>]"), Bytes({1, 1, 1}), CImage::eOneColor, true, 1, 8,
         "RGB", Bytes({255, 128, 0})},
        {"/Width 10 /Height 1 /ColorSpace /DeviceGray", Bytes({0xFF, 0xC0}), CImage::eOneColor, true, 1, 1,
         "DeviceGray", Bytes({0xFF})},
        {Eight(3, 1, "/DeviceRGB"), white + black + white, CImage::eTwoColors, true, 3, 1, "DeviceGray",
         Bytes({0xA0})},
        {Eight(3, 1, "/DeviceRGB"), white + Bytes({255, 0, 0}) + white, CImage::eTwoColors, false, 3, 8,
         "DeviceRGB", white + Bytes({255, 0, 0}) + white},
        {"/Width 10 /Height 1 /ColorSpace /DeviceGray", Bytes({0xF0, 0xC0}), CImage::eTwoColors, false, 10, 1,
         "DeviceGray", Bytes({0xF0, 0xC0})},
        {Eight(3, 1, "/DeviceRGB"), Bytes({10, 10, 10, 20, 20, 20, 30, 30, 30}), CImage::eGrayColors, true, 3,
         8, "DeviceGray", Bytes({10, 20, 30})},
        {Eight(3, 1, "/DeviceGray"), Bytes({10, 20, 30}), CImage::eGrayColors, false, 3, 8, "DeviceGray",
         Bytes({10, 20, 30})},
        {Eight(3, 1, "/DeviceRGB"), Bytes({10, 10, 10, 20, 20, 20, 30, 30, 31}), CImage::eManyColors, false,
         3, 8, "DeviceRGB", Bytes({10, 10, 10, 20, 20, 20, 30, 30, 31})},
    };
    ForEachImage(cases, [](const Case& c, CImage& image) {
        // Starts with a value that no case expects, so an analysis that is never set shows up as a
        // failure.
        CImage::TColorComplexity analysis = CImage::eNotAnalysable;
        EXPECT_EQ(image.ReduceColorComplexity(analysis), c.rewritten);
        EXPECT_EQ(analysis, c.analysis);
        EXPECT_EQ(image.GetWidth(), c.width);
        // The height is pinned for the images reduced to a single pixel; for the others, which are
        // one row high, the samples below settle the size.
        EXPECT_EQ(image.GetHeight(), c.width == 1 ? 1 : image.GetHeight());
        EXPECT_EQ(image.GetBitsPerComponent(), c.bits);
        EXPECT_EQ(Entry(image, "ColorSpace"), c.colorSpace);
        EXPECT_EQ(Samples(image), c.samples);
    });
}

// ---------------------------------------------------------------- resampling

TEST(ImageResampleTest, ShrinksToTheRoundedSize) {
    struct Case {
        int width, height;
        // Factors of the width and height. Those of 1 or more do not enlarge the image.
        double fx, fy;
        bool result;
        int newWidth, newHeight;
        // The resolution afterwards, which starts at 72 and falls with the number of pixels, as
        // the image keeps its extent.
        double xDPI, yDPI;
    };
    // Halving 100 columns gives 50 and 36 per inch, while a factor of 2.0 beside it leaves the
    // rows at 50 and 72. If neither factor is below 1 the call returns false. For 0.999 the size
    // 9.99 rounds back to 10: the call still succeeds, and the resolution stays 72 because it
    // follows the pixels and not the factor. For 0.1 the width would be 1, which is refused.
    const Case cases[] = {
        {100, 50, 0.5, 1.0, true, 50, 50, 36, 72},
        {100, 50, 0.5, 2.0, true, 50, 50, 36, 72},
        {100, 50, 1.0, 1.0, false, 100, 50, 72, 72},
        {100, 50, 2.0, 3.0, false, 100, 50, 72, 72},
        {10, 10, 0.999, 0.999, true, 10, 10, 72, 72},
        // A side of one pixel is refused.
        {10, 10, 0.1, 0.5, false, 10, 10, 72, 72},
    };
    for (const Case& c : cases) {
        // One value throughout, so every average of neighbours is 0x40 again; anything else in the
        // result would come from outside the image.
        CImageDocument file(
            {{Eight(c.width, c.height, "/DeviceGray"), std::string(c.width * c.height, '\x40')}});
        CImage image = file.Image(0);
        EXPECT_EQ(image.Resample(c.fx, c.fy, ePDFDitherNone), c.result) << c.fx << " " << c.fy;
        EXPECT_EQ(image.GetWidth(), c.newWidth);
        EXPECT_EQ(image.GetHeight(), c.newHeight);
        // The length of the samples is compared along with their value, so it has to match the
        // size the image now claims.
        EXPECT_EQ(Samples(image), std::string(c.newWidth * c.newHeight, '\x40'));
        EXPECT_DOUBLE_EQ(image.GetXDPI(), c.xDPI);
        EXPECT_DOUBLE_EQ(image.GetYDPI(), c.yDPI);
    }
}

TEST(ImageResampleTest, KindsOfImages) {
    // A 1-bit checkerboard averages 127 in every 2 × 2 box, which the
    // ordered dither turns into its pattern.
    const std::string checkerboard = Repeat(Bytes({0xAA, 0x55}), 4);
    // The first three can be averaged. The last three are refused: averaged palette indices would
    // name unrelated colours, and the DeviceN and stencil images are not taken either.
    CImageDocument file({
        {"/Width 8 /Height 8 /ColorSpace /DeviceGray", checkerboard},
        {Eight(4, 2, "/DeviceGray /Decode [1 0]"), Bytes({0, 10, 20, 30, 40, 50, 60, 70})},
        {Eight(4, 2, "/DeviceRGB"), Bytes({0,   10,  20,  30,  40,  50,  60,  70,  80,  90,  100, 110,
                                           120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 230})},
        {Eight(4, 4, "[/Indexed /DeviceGray 1 <00FF>]"), std::string(16, '\1')},
        {Eight(4, 4, "[/DeviceN [/A /B] /DeviceCMYK {}]"), std::string(32, '\1')},
        {"/Width 8 /Height 8 /ImageMask true", checkerboard},
    });
    CImage bitonal = file.Image(0);
    // A one-bit image is averaged as gray and dithered back to one bit, which is why the dithering
    // method matters here.
    ASSERT_TRUE(bitonal.Resample(0.5, 0.5, ePDFDitherBayer));
    EXPECT_EQ(bitonal.GetBitsPerComponent(), 1);
    EXPECT_EQ(Entry(bitonal, "ColorSpace"), "DeviceGray");
    // Four pixels remain in a row, in the high half of the byte: 1010 and 0101 in turn, half of
    // them white as in the original.
    EXPECT_EQ(Samples(bitonal), Bytes({0xA0, 0x50, 0xA0, 0x50}));

    // The decode array counts, then goes.
    CImage decoded = file.Image(1);
    ASSERT_TRUE(decoded.Resample(0.5, 1, ePDFDitherNone));
    // Decoded first, then averaged: 0 and 10 read as 255 and 245, which gives 250. As the stored
    // values are now final, the array has to be gone.
    EXPECT_EQ(Samples(decoded), Bytes({250, 230, 210, 190}));
    EXPECT_FALSE(decoded.GetDecode());

    CImage rgb = file.Image(2);
    ASSERT_TRUE(rgb.Resample(0.5, 1, ePDFDitherNone));
    // The vertical factor 1 leaves the rows alone, and each component is averaged with its own
    // neighbour: the reds 0 and 30 give 15, the greens 10 and 40 give 25.
    EXPECT_EQ(Samples(rgb), Bytes({15, 25, 35, 75, 85, 95, 135, 145, 155, 195, 205, 215}));

    for (const int index : {3, 4, 5}) {
        CImage refused = file.Image(index);
        EXPECT_FALSE(refused.Resample(0.5, 0.5, ePDFDitherNone)) << index;
        // A refused image keeps its size: 8 for the stencil, 4 for the two others.
        EXPECT_EQ(refused.GetWidth(), index == 5 ? 8 : 4);
    }
}

// Antialias turns blocks of factor × factor one-bit pixels into one gray pixel each, and takes no
// image of another kind.
TEST(ImageResampleTest, Antialiasing) {
    struct Case {
        std::string entries, data;
        int factor;
        bool result;
        std::string samples;
    };
    // Ten white pixels a row: eight in 0xFF and two in 0xC0, followed by six padding bits of 0
    // that must not count as black pixels.
    const std::string white = Repeat(Bytes({0xFF, 0xC0}), 10);
    // Ten pixels at factor 3 need four blocks, and the last block reaches past the edge, where
    // nothing adds to the sum. At the right edge one column of three is inside, 255 / 3 = 85, and
    // in the corner one pixel of nine, 255 / 9 = 28. A palette of black and white counts as gray,
    // one of red and blue does not. Factor 0, stencils, RGB and 8-bit images are refused and keep
    // their samples.
    const Case cases[] = {
        {"/Width 10 /Height 10 /ColorSpace /DeviceGray", white, 3, true,
         Repeat(Bytes({255, 255, 255, 85}), 3) + Bytes({85, 85, 85, 28})},
        {"/Width 10 /Height 10 /ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>]", white, 5, true,
         Bytes({255, 255, 255, 255})},
        {"/Width 10 /Height 10 /ColorSpace /DeviceGray /Decode [1 0]", white, 10, true, Bytes({0})},
        {"/Width 10 /Height 10 /ColorSpace /DeviceGray", white, 0, false, white},
        {"/Width 10 /Height 10 /ColorSpace [/Indexed /DeviceRGB 1 <FF00000000FF>]", white, 2, false, white},
        {"/Width 10 /Height 10 /ImageMask true", white, 2, false, white},
        {"/Width 4 /Height 1 /ColorSpace /DeviceRGB", Bytes({0xFF, 0xF0}), 2, false, Bytes({0xFF, 0xF0})},
        {Eight(2, 1, "/DeviceGray"), Bytes({1, 2}), 2, false, Bytes({1, 2})},
    };
    ForEachImage(cases, [](const Case& c, CImage& image) {
        // Read before the call, because Antialias changes the image in place.
        const int width = image.GetWidth();
        EXPECT_EQ(image.Antialias(c.factor), c.result);
        EXPECT_EQ(Samples(image), c.samples);
        // After a refusal the width has to be the old one; the checks below are for converted
        // images.
        if (!c.result) {
            EXPECT_EQ(image.GetWidth(), width);
            return;
        }
        // Division rounded up, so that a part of a block at the edge gets a pixel of its own: (10
        // + 3 - 1) / 3 = 4.
        EXPECT_EQ(image.GetWidth(), (width + c.factor - 1) / c.factor);
        EXPECT_EQ(image.GetBitsPerComponent(), 8);
        EXPECT_EQ(Entry(image, "ColorSpace"), "DeviceGray");
    });
}

// ---------------------------------------------------------------- clipping

TEST(ImageClipTest, KeepsTheRectangle) {
    const std::string rows = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});  // 4 × 3, top row first
    struct Case {
        const char* what;
        std::string entries, data;
        // The order of Clip's arguments. Heights are counted from the bottom of the image upwards,
        // so top is the larger number, although the samples begin with the top row.
        int left, top, bottom, right;
        bool result;
        int width, height;
        std::string samples;
    };
    // In "middle", left 1 and right 3 keep columns 1 and 2, and top 2 over bottom 1 keeps the
    // second row: 6, 7. Sides beyond the image are cut to it, so -5 to 2 and 1 to 100 keep two
    // columns of the two upper rows. The call returns false and changes nothing if the rectangle
    // is the whole image, lies outside it or has left beyond right, or if the depth is 1 or 16
    // bits.
    const Case cases[] = {
        {"whole image", Eight(4, 3, "/DeviceGray"), rows, 0, 3, 0, 4, false, 4, 3, rows},
        {"one bit", "/Width 16 /Height 3 /ColorSpace /DeviceGray", rows.substr(0, 6), 1, 2, 0, 3, false, 16,
         3, rows.substr(0, 6)},
        {"16 bits", "/Width 2 /Height 3 /BitsPerComponent 16 /ColorSpace /DeviceGray", rows, 1, 2, 0, 2,
         false, 2, 3, rows},
        {"middle", Eight(4, 3, "/DeviceGray"), rows, 1, 2, 1, 3, true, 2, 1, Bytes({6, 7})},
        // Equal sides keep the first column or the bottom row.
        {"equal top and bottom", Eight(4, 3, "/DeviceGray"), rows, 2, 2, 2, 4, true, 2, 1, Bytes({11, 12})},
        {"equal left and right", Eight(4, 3, "/DeviceGray"), rows, 3, 3, 1, 3, true, 1, 2, Bytes({1, 5})},
        {"cut to the image", Eight(4, 3, "/DeviceGray"), rows, -5, 100, 1, 2, true, 2, 2,
         Bytes({1, 2, 5, 6})},
        {"outside", Eight(4, 3, "/DeviceGray"), rows, 10, 3, 0, 20, false, 4, 3, rows},
        {"reversed", Eight(4, 3, "/DeviceGray"), rows, 3, 3, 0, 1, false, 4, 3, rows},
        {"colour", Eight(2, 2, "/DeviceRGB"), rows, 1, 1, 0, 2, true, 1, 1, Bytes({10, 11, 12})},
        {"decode applied", Eight(4, 3, "/DeviceGray /Decode [1 0]"), rows, 0, 1, 0, 2, true, 2, 1,
         Bytes({246, 245})},
        // The row the data end in is filled with 255.
        {"short data", Eight(4, 3, "/DeviceGray"), rows.substr(0, 9), 1, 3, 0, 3, true, 2, 3,
         Bytes({2, 3, 6, 7, 255, 255})},
    };
    ForEachImage(cases, [](const Case& c, CImage& image) {
        EXPECT_EQ(image.Clip(c.left, c.top, c.bottom, c.right), c.result) << c.what;
        EXPECT_EQ(image.GetWidth(), c.width) << c.what;
        EXPECT_EQ(image.GetHeight(), c.height) << c.what;
        EXPECT_EQ(Samples(image), c.samples) << c.what;
        // A clipped image has its decode array applied to the samples and removed; one that was
        // refused may still have it.
        EXPECT_FALSE(c.result && image.GetDecode());
    });
    // Columns 10 to 19 of the bottom row.
    std::string wide;
    // Each of the 30 × 5 bytes holds its own position, so the result shows exactly where it was
    // read.
    for (int i = 0; i < 150; ++i) wide += static_cast<char>(i);
    CImageDocument file({{Eight(30, 5, "/DeviceGray"), wide}});
    CImage image = file.Image(0);
    ASSERT_TRUE(image.Clip(10, 10, 10, 20));
    // The bottom row begins at 4 × 30 = 120, and column 10 of it is position 130. Equal top and
    // bottom choose that row, even though 10 is above the image's height of 5.
    EXPECT_EQ(Samples(image), wide.substr(130, 10));
}

// The masks are cut to the same place, scaled to their size: a soft mask
// of half and a stencil mask of twice the image's size; a mask that cannot
// be cut is removed rather than stretched.
TEST(ImageClipTest, MasksAreCutToTheSamePlace) {
    // The objects of the list are numbered from 4 on, so the first image refers to the two after
    // it as 5 and 6, and the fourth to the last as 8.
    CImageDocument file({
        {Eight(4, 4, "/DeviceGray /SMask 5 0 R /Mask 6 0 R"), std::string(16, '\x80')},
        {Eight(2, 2, "/DeviceGray"), Bytes({1, 2, 3, 4})},
        {"/Width 8 /Height 8 /ImageMask true", Bytes({0x0F, 0xF0, 0x33, 0xCC, 0x55, 0xAA, 0x01, 0x80})},
        {Eight(4, 4, "/DeviceGray /SMask 8 0 R"), std::string(16, '\x80')},
        {"/Width 0 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray", Bytes({1, 2})},
    });
    CImage image = file.Image(0);
    // The right half of the bottom half.
    ASSERT_TRUE(image.Clip(2, 2, 0, 4));
    CImage softMask = image.GetSMask();
    EXPECT_EQ(softMask.GetWidth(), 1);
    EXPECT_EQ(softMask.GetHeight(), 1);
    // For a mask of 2 × 2 the right half of the bottom half is the single pixel at the lower
    // right, 4.
    EXPECT_EQ(Samples(softMask), Bytes({4}));
    CImage stencil(image.GetMask(), &file.Document());
    EXPECT_EQ(stencil.GetWidth(), 4);
    EXPECT_EQ(stencil.GetHeight(), 4);
    // For a stencil of 8 × 8 it is columns 4 to 7 of the last four rows. The low halves of 0x55,
    // 0xAA, 0x01 and 0x80 move to the front of new bytes: 0x50, 0xA0, 0x10, 0x00.
    EXPECT_EQ(Samples(stencil), Bytes({0x50, 0xA0, 0x10, 0x00}));

    // Its soft mask has a width of 0 and so no part that matches the rectangle.
    CImage unusable = file.Image(3);
    ASSERT_TRUE(unusable.Clip(0, 2, 0, 2));
    // The image itself is still clipped. A soft mask left uncut would be stretched over the
    // remaining part and hide the wrong pixels.
    EXPECT_FALSE(unusable.GetSMask());
}

// A size claimed far beyond the data costs only as far as the data go.
TEST(ImageClipTest, HostileSizesEndBounded) {
    const std::string side = std::to_string(kMaxImageSide);
    // The largest size that is allowed, with 100 bytes of data behind it: just over 33 pixels of
    // the first row.
    CImageDocument file(
        {{"/Width " + side + " /Height " + side + " /BitsPerComponent 8 /ColorSpace /DeviceRGB",
          std::string(100, '\x11')}});
    CImage image = file.Image(0);
    EXPECT_TRUE(image.Clip(5, kMaxImageSide, 0, kMaxImageSide - 5));
    EXPECT_EQ(image.GetWidth(), kMaxImageSide - 10);
    // The image may claim its full clipped size, but the rows after the end of the data must not
    // be made up in memory.
    EXPECT_LE(Samples(image).size(), 200u);

    // Three bytes stand for an image that needs far more, and the rectangle uses the ends of int,
    // where right minus left would overflow. Redact has to refuse without touching memory beyond
    // the vector.
    std::vector<unsigned char> samples(3);
    CImage tiny = file.Image(0);
    EXPECT_FALSE(tiny.Redact(INT_MAX, INT_MIN, INT_MIN, INT_MAX, samples));
}

// Redact blackens a rectangle in samples the caller has already decoded. The image's own stream is
// not written, so a caller has to store the samples with SetSamples afterwards.
TEST(ImageRedactTest, BlackensTheRectangle) {
    struct Case {
        const char* what;
        std::string entries, data;
        // The order of Redact's arguments, which is not that of Clip: here top and bottom come
        // first. Heights are counted from the bottom here as well.
        int top, bottom, left, right;
        bool result;
        std::string samples;
    };
    const std::string gray = Bytes({0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0});  // 10 × 3, 1 bit
    const std::string cmyk = Bytes({10, 20, 30, 40, 50, 60, 70, 80});
    // Top 1 and bottom 0 are the last row, and columns 2 and 3 of it are the bits 0x30, so 0xFF
    // becomes 0xCF and the bits around them stay. Black depends on the colour space: 0 for gray
    // and RGB, full K with the other inks at 0 for CMYK, which at 4 bits is 0x00 0x0F, and index 0
    // for this palette. A Separation space is refused, and so is a buffer of 5 bytes where the
    // image needs 6. An empty rectangle is a success that changes nothing.
    const Case cases[] = {
        {"bits 2 and 3 of the last row", "/Width 10 /Height 3 /ColorSpace /DeviceGray", gray, 1, 0, 2, 4,
         true, Bytes({0xFF, 0xC0, 0xFF, 0xC0, 0xCF, 0xC0})},
        {"cut at the right and bottom edges", "/Width 10 /Height 3 /ColorSpace /DeviceGray", gray, 2, -4, 8,
         99, true, Bytes({0xFF, 0xC0, 0xFF, 0x00, 0xFF, 0x00})},
        {"cut at the left and top edges", "/Width 10 /Height 3 /ColorSpace /DeviceGray", gray, 99, 2, -7, 1,
         true, Bytes({0x7F, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0})},
        {"whole", "/Width 10 /Height 3 /ColorSpace /DeviceGray", gray, INT_MAX, INT_MIN, INT_MIN, INT_MAX,
         true, std::string(6, '\0')},
        {"empty", "/Width 10 /Height 3 /ColorSpace /DeviceGray", gray, 1, 1, 0, 10, true, gray},
        {"CMYK black", Eight(2, 1, "/DeviceCMYK"), cmyk, 1, 0, 1, 2, true,
         Bytes({10, 20, 30, 40, 0, 0, 0, 255})},
        {"CMYK at 4 bits", "/Width 2 /Height 1 /BitsPerComponent 4 /ColorSpace /DeviceCMYK",
         cmyk.substr(0, 4), 1, 0, 0, 1, true, Bytes({0x00, 0x0F, 30, 40})},
        {"RGB at 16 bits", "/Width 2 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceRGB",
         cmyk + cmyk.substr(0, 4), 1, 0, 1, 2, true, cmyk.substr(0, 6) + std::string(6, '\0')},
        {"Indexed", Eight(2, 1, "[/Indexed /DeviceRGB 1 <FF0000FFFFFF>]"), Bytes({1, 1}), 1, 0, 0, 1, true,
         Bytes({0, 1})},
        {"Separation", Eight(2, 1, "[/Separation /Spot /DeviceCMYK {}]"), Bytes({1, 1}), 1, 0, 0, 1, false,
         Bytes({1, 1})},
        {"short buffer", "/Width 10 /Height 3 /ColorSpace /DeviceGray", gray.substr(1), 1, 0, 0, 10, false,
         gray.substr(1)},
    };
    ForEachImage(cases, [](const Case& c, CImage& image) {
        // A copy of the case's data stands for the decoded samples; the images here have no decode
        // array, so both are the same.
        std::vector<unsigned char> samples(c.data.begin(), c.data.end());
        EXPECT_EQ(image.Redact(c.top, c.bottom, c.left, c.right, samples), c.result) << c.what;
        // Compared for refused calls too, which have to leave the buffer as it was.
        EXPECT_EQ(std::string(samples.begin(), samples.end()), c.samples) << c.what;
    });
}

// The soft mask becomes opaque and the stencil mask painted over the same
// place, scaled to their sizes; alternates and OPI versions go.
TEST(ImageRedactTest, MasksAndAlternatesFollow) {
    CImageDocument file({
        {Eight(4, 4, "/DeviceGray /SMask 5 0 R /Mask 6 0 R /Alternates [] /OPI <<>>"),
         std::string(16, '\x80')},
        {Eight(2, 2, "/DeviceGray"), Bytes({1, 2, 3, 4})},
        {"/Width 8 /Height 8 /ImageMask true /Decode [1 0]", std::string(8, '\0')},
    });
    CImage image = file.Image(0);
    // The samples as a caller would have decoded them, 4 × 4 bytes of the same gray.
    std::vector<unsigned char> samples(16, 0x80);
    // Columns 1 and 2 of the two top rows.
    ASSERT_TRUE(image.Redact(4, 2, 1, 3, samples));
    EXPECT_EQ(std::string(samples.begin(), samples.end()),
              Repeat(Bytes({0x80, 0, 0, 0x80}), 2) + std::string(8, '\x80'));
    CImage softMask = image.GetSMask();
    // Columns 1 and 2 of four are 0.5 to 1.5 of two. The place is widened to whole pixels, so both
    // pixels of the top row become opaque, 255, and the lower row keeps 3 and 4.
    EXPECT_EQ(Samples(softMask), Bytes({255, 255, 3, 4}));
    CImage stencil(image.GetMask(), &file.Document());
    // Columns 1 and 2 of four are columns 2 to 5 of eight, in the four upper rows. The reversed
    // decode array is applied first, turning the zeros into ones, then the place is set to 0,
    // painted: 11000011 is 0xC3.
    EXPECT_EQ(Samples(stencil), Repeat(Bytes({0xC3}), 4) + Repeat(Bytes({0xFF}), 4));
    // The array is now part of the samples; left in place it would reverse the mask, and the
    // redacted part would no longer be painted.
    EXPECT_FALSE(stencil.GetDecode());
    // An alternate image or an OPI version could still show what was blackened here, so neither
    // may remain.
    EXPECT_FALSE(image.GetAlternates());
    EXPECT_FALSE(image.GetProxy()["OPI"]);
}

// ChangeOrientation takes stored pixels and their Exif orientation and returns them as they should
// be seen; whole pixels move, never single components.
TEST(ImageOrientationTest, TurnsPixelsUpright) {
    const std::string pixels = Bytes({1, 2, 3, 4, 5, 6});  // two RGB pixels side by side
    struct Case {
        int orientation;
        int width, height;
        std::string expected;
    };
    // Orientations 5 to 8 swap the sides, so two pixels beside each other end up above one
    // another. A value outside 1 to 8 leaves the pixels as they are. With a single row, mirroring
    // top to bottom shows no difference, which is why 4 equals 1.
    const Case cases[] = {
        {1, 2, 1, pixels},
        {2, 2, 1, Bytes({4, 5, 6, 1, 2, 3})},
        {3, 2, 1, Bytes({4, 5, 6, 1, 2, 3})},
        {4, 2, 1, pixels},
        {5, 1, 2, pixels},
        {6, 1, 2, pixels},
        {7, 1, 2, Bytes({4, 5, 6, 1, 2, 3})},
        {8, 1, 2, Bytes({4, 5, 6, 1, 2, 3})},
        {9, 2, 1, pixels},
    };
    for (const Case& c : cases) {
        // Both are passed by reference and hold the upright size after the call, so they are set
        // anew for each case.
        int width = 2, height = 1;
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> turned =
            CImage::ChangeOrientation(reinterpret_cast<const unsigned char*>(pixels.data()), width, height, 8,
                                      3, static_cast<ZAZ::CTransformMatrix::TOrientation>(c.orientation));
        ASSERT_TRUE(turned) << c.orientation;
        EXPECT_EQ(width, c.width) << c.orientation;
        EXPECT_EQ(height, c.height) << c.orientation;
        EXPECT_EQ(Testing::ReadAll(turned.Get()), c.expected) << c.orientation;
    }
    int width = 2, height = 1;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(pixels.data());
    // Depths other than 8 bits, no components at all and, below, an empty image give a null
    // pointer.
    EXPECT_FALSE(CImage::ChangeOrientation(data, width, height, 16, 3, ZAZ::CTransformMatrix::eRightTop));
    EXPECT_FALSE(CImage::ChangeOrientation(data, width, height, 8, 0, ZAZ::CTransformMatrix::eRightTop));
    height = 0;
    EXPECT_FALSE(CImage::ChangeOrientation(data, width, height, 8, 3, ZAZ::CTransformMatrix::eRightTop));
}

// Invert stores the complement of what the image shows, so a decode array is applied first and
// then removed.
TEST(ImageInvertTest, StoresTheComplement) {
    CImageDocument file({{Eight(2, 1, "/DeviceGray /Decode [1 0]"), Bytes({10, 200})},
                         {"/Width 10 /Height 1 /ColorSpace /DeviceGray", Bytes({0x0F, 0x40})}});
    CImage decoded = file.Image(0);
    ASSERT_TRUE(decoded.Invert());
    // The stored 10 and 200 show as 245 and 55 under [1 0], and the complement of those is 10 and
    // 200 again. The bytes are equal, but now they hold without the array.
    EXPECT_EQ(Samples(decoded), Bytes({10, 200}));
    EXPECT_FALSE(decoded.GetDecode());
    CImage bits = file.Image(1);
    ASSERT_TRUE(bits.Invert());
    // Whole bytes are complemented, the six padding bits after the tenth pixel included: 0x40
    // becomes 0xBF.
    EXPECT_EQ(Samples(bits), Bytes({0xF0, 0xBF}));
    EXPECT_FALSE(CImage(CObjectPtr()).Invert());
}

// ---------------------------------------------------------------- oracles

const std::filesystem::path kImages = std::filesystem::path(CVRN_TEST_DATA_DIR) / "images";

// A document opened on a fixture file.
struct COpenedFile {
    explicit COpenedFile(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), {});
        stream = new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size()));
        // A constructor cannot return the result, so it is kept for the tests that check it.
        opened = document.Open(stream.Get(), CTextString(), false);
    }
    // Takes the number of a PDF object, as pdfimages lists it, and not a position in a list as
    // CImageDocument does.
    CImage Image(int number) { return CImage(document.GetFile()->GetObject(number, 0), &document); }

    // Declared before the document and so destroyed after it: the document reads from this stream
    // as long as it exists.
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream;
    // The cast says which pointer type the null stands for.
    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;
};

// The values of samples laid out as image's rows, padding left out, as
// decoded.py prints them.
std::string SampleValues(const std::string& samples, long long width, long long height, int components,
                         int bits) {
    // A row ends on a full byte: 10 samples of 1 bit take (10 + 7) / 8 = 2 bytes.
    const long long row = (width * components * bits + 7) / 8;
    std::string text;
    for (long long y = 0; y < height; ++y) {
        for (long long i = 0; i < width * components; ++i) {
            // The position of the sample in bits from the start of the data. Each row is counted
            // from its own first byte, which leaves the padding out.
            const long long bit = y * row * 8 + i * bits;
            // Rounds the end of the sample up to bytes and compares it with the data at hand. The
            // word "short" in the text keeps truncated samples from ever equalling a list of
            // numbers.
            if (static_cast<std::size_t>((bit + bits + 7) / 8) > samples.size()) return text + "short";
            // Without the cast a byte of 0x80 or more could be read as a negative number.
            const auto byte = [&](long long at) { return static_cast<unsigned char>(samples[at]); };
            // 16-bit samples have the high byte first. Smaller ones lie within one byte and are
            // shifted down and masked: a 2-bit sample at bit 4 is shifted by 8 - 2 - 4 = 2 and
            // masked with 3.
            const int value = bits == 16 ? byte(bit / 8) << 8 | byte(bit / 8 + 1)
                                         : byte(bit / 8) >> (8 - bits - bit % 8) & ((1 << bits) - 1);
            text += (text.empty() ? "" : " ") + std::to_string(value);
        }
    }
    return text;
}

// Takes the line end off a script's output, which would otherwise be the sole difference from
// SampleValues.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Every image pdfimages lists has its size, depth and components, and
// samples that equal qpdf's decoded stream data with the decode array
// applied by decoded.py.
TEST(ImageOracleTest, AttributesAndSamplesEqualThePeers) {
    if (!Testing::Succeeds("command -v pdfimages && command -v qpdf") || !Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "poppler-utils, qpdf or python3-pikepdf missing";
    int checked = 0;
    for (const char* name : {"images.pdf", "png.pdf"}) {
        const std::filesystem::path path = kImages / name;
        COpenedFile file(path);
        ASSERT_TRUE(file.opened) << name;
        // The list is text in columns, with two heading lines above the images.
        std::istringstream listed(Testing::Output("pdfimages -list '" + path.string() + "'"));
        for (std::string line; std::getline(listed, line);) {
            std::istringstream fields(line);
            std::string page, index, type, color, comps, bits, encoding, interpolate;
            int width = 0, height = 0, number = 0;
            // The heading lines fail to parse, since their fourth column is no number, and so are
            // skipped without being counted. Of the object's number and generation just the number
            // is read.
            if (!(fields >> page >> index >> type >> width >> height >> color >> comps >> bits >> encoding >>
                  interpolate >> number) ||
                type == "smask")
                continue;
            SCOPED_TRACE(std::string(name) + " object " + std::to_string(number) + " " + color + " " + bits);
            CImage image = file.Image(number);
            // Asked of the colour space because the image dictionary has no entry for the number
            // of components.
            const int components = image.GetColorSpace()->GetComponentsPerPixel();
            EXPECT_EQ(image.GetWidth(), width);
            EXPECT_EQ(image.GetHeight(), height);
            EXPECT_EQ(image.GetBitsPerComponent(), std::stoi(bits));
            EXPECT_EQ(components, std::stoi(comps));
            // The script gets the file and the object's number and prints the decoded values in
            // the form SampleValues writes.
            const std::string expected = Trimmed(
                Testing::Output(std::string(Testing::kPython) + " '" + (kImages / "decoded.py").string() +
                                "' '" + path.string() + "' " + std::to_string(number)));
            EXPECT_EQ(SampleValues(Samples(image), width, height, components, image.GetBitsPerComponent()),
                      expected);
            ++checked;
        }
    }
    // The count makes sure that the loop compared something: if the columns of the list changed,
    // all lines would be skipped and the test would pass without it.
    EXPECT_EQ(checked, 32);
}

// Every image of the fixture files that has more than one bit and converts
// to gray dithers by each method as pixels.py dithers its gray samples.
TEST(ImageOracleTest, DitheringEqualsTheReference) {
    if (!Testing::CPixelReference::IsAvailable()) GTEST_SKIP() << "python3-numpy missing";
    Testing::CPixelReference reference;
    std::vector<std::string> results;
    for (const char* name : {"images.pdf", "png.pdf"}) {
        const std::filesystem::path path = kImages / name;
        // All object numbers up to 63 are tried; those that are no image fail the test of IsImage
        // below.
        for (int number = 1; number < 64; ++number) {
            COpenedFile file(path);
            CImage image = file.Image(number);
            // The conversion comes last in the condition because it changes the image; one-bit
            // images are left out before it.
            if (!image.IsImage() || image.GetBitsPerComponent() == 1 || !image.ConvertToGray()) continue;
            // The reference is given the gray samples of this image, while the library dithers
            // from the original, so its own step to gray is covered as well.
            const std::string gray = Samples(image);
            for (int method = ePDFDitherNone; method <= ePDFDitherAtkinson; ++method) {
                // Opened again for each method, since ConvertToBitonal replaces the samples and
                // the next method needs the original ones.
                COpenedFile again(path);
                CImage dithered = again.Image(number);
                ASSERT_TRUE(dithered.ConvertToBitonal(static_cast<TPDFDithering>(method))) << number;
                results.push_back(Testing::HexOf(Samples(dithered)));
                // A request is added for each result and in the same order. Python then runs once
                // for all of them, and the two lists can be compared whole.
                reference.Add("dither " + std::to_string(method) + " " + std::to_string(image.GetWidth()) +
                                  " " + std::to_string(image.GetHeight()),
                              gray);
            }
        }
    }
    // Without a lower bound, two empty lists would compare as equal if the fixture files gave no
    // images.
    EXPECT_GT(results.size(), 7u * 20);
    EXPECT_EQ(results, reference.Run());
}

// The fixture files' images shrunk, enlarged and antialiased as pixels.py
// computes it from their samples: Resample on every image it takes that is
// not bitonal, the enlarging filter on their 8-bit samples, Antialias on the
// bitonal ones.
TEST(ImageOracleTest, ResamplingEqualsTheReference) {
    if (!Testing::CPixelReference::IsAvailable()) GTEST_SKIP() << "python3-numpy missing";
    Testing::CPixelReference reference;
    std::vector<std::string> results;
    for (const char* name : {"images.pdf", "png.pdf"}) {
        const std::filesystem::path path = kImages / name;
        for (int number = 1; number < 64; ++number) {
            COpenedFile file(path);
            CImage image = file.Image(number);
            if (!image.IsImage()) continue;
            // Samples and sizes are read before the image is changed, because the reference has to
            // start from the same original.
            const std::string samples = Samples(image);
            const int width = image.GetWidth(), height = image.GetHeight(),
                      bits = image.GetBitsPerComponent();
            const int components = image.GetColorSpace()->GetComponentsPerPixel();
            const std::string size = std::to_string(width) + " " + std::to_string(height);
            // Bitonal images go to Antialias alone; resampling them would add dithering to the
            // result.
            if (image.IsBitonal()) {
                // An image that is refused adds neither a request nor a result, so the two lists
                // stay in step.
                if (!image.Antialias(3)) continue;
                reference.Add("antialias " + size + " 3", samples);
            } else if (image.Resample(0.45, 0.7, ePDFDitherNone)) {
                reference.Add("down " + std::to_string(bits) + " " + std::to_string(components) + " " + size +
                                  " 0.45 0.7",
                              samples);
            } else {
                continue;
            }
            results.push_back(Testing::HexOf(Samples(image)));
            // The enlarging filter is tried on 8-bit images alone, a second pair of result and
            // request for the same image.
            if (bits != 8) continue;
            CUpsampleParameters record;
            record.m_pColorSpace = image.GetColorSpace();
            record.m_bitsPerComponent = 8;
            // The original size, as read before Resample changed the image; it has to fit the
            // samples handed to the filter below.
            record.m_width = width;
            record.m_height = height;
            record.m_horizontalFactor = 1.6;
            record.m_verticalFactor = 2.3;
            record.m_interpolate = true;
            // The filter is built directly on the original samples, as a reader that enlarges
            // while it is read, without a change to the image.
            CUpsampleFilter up(Testing::Memory(samples), record);
            results.push_back(Testing::HexOf(Testing::ReadAll(&up)));
            reference.Add("up " + std::to_string(components) + " " + size + " 1.6 2.3 1", samples);
        }
    }
    // Guards against an empty comparison, as in the test of dithering.
    EXPECT_GT(results.size(), 30u);
    EXPECT_EQ(results, reference.Run());
}

// ChangeOrientation turns the stored pixels of JPEG files of each Exif
// orientation as PIL's ImageOps.exif_transpose does (orientation.py).
TEST(ImageOracleTest, OrientationEqualsPIL) {
    if (!Testing::Succeeds("command -v exiftool") || !Testing::HasPython("PIL") ||
        !Testing::HasPython("numpy"))
        GTEST_SKIP() << "exiftool, python3-pil or python3-numpy missing";
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("cvrn-orientation-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The script writes a .raw and an .upright file for each orientation into the folder and
    // prints a line with the orientation, the stored size and the upright size.
    std::istringstream listed(Testing::Output(std::string(Testing::kPython) + " '" +
                                              (kImages / "orientation.py").string() + "' '" +
                                              folder.string() + "'"));
    const auto read = [&folder](const std::string& name) {
        std::ifstream file(folder / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), {});
    };
    int files = 0;
    // Ends at the first line that does not give five numbers. The stored sizes are read anew in
    // each round, because ChangeOrientation overwrites them with the upright ones.
    for (int orientation = 0, width = 0, height = 0, uprightWidth = 0, uprightHeight = 0;
         listed >> orientation >> width >> height >> uprightWidth >> uprightHeight; ++files) {
        const std::string pixels = read(std::to_string(orientation) + ".raw");
        // Three bytes a pixel have to be there before the data pointer is passed on, as
        // ChangeOrientation gets no length.
        ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height * 3) << orientation;
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> upright =
            CImage::ChangeOrientation(reinterpret_cast<const unsigned char*>(pixels.data()), width, height, 8,
                                      3, static_cast<ZAZ::CTransformMatrix::TOrientation>(orientation));
        ASSERT_TRUE(upright) << orientation;
        EXPECT_EQ(width, uprightWidth) << orientation;
        EXPECT_EQ(height, uprightHeight) << orientation;
        EXPECT_EQ(Testing::ReadAll(upright.Get()), read(std::to_string(orientation) + ".upright"))
            << orientation;
    }
    // One file for each Exif orientation; a script that fails prints nothing and is caught here.
    EXPECT_EQ(files, 8);
    std::filesystem::remove_all(folder);
}

// A page filled by a 40 × 30 image with a soft mask, both of values 1 to
// 254, redacted in columns 10 to 24 and rows 10 to 24 from the top and
// saved as an update: pdftoppm draws that place black (but for the edge it
// smooths), and qpdf's decoded image and soft mask hold 0 and 255 there.
TEST(ImageOracleTest, RedactedPlaceRendersBlack) {
    if (!Testing::Succeeds("command -v pdftoppm") || !Testing::Succeeds("command -v qpdf"))
        GTEST_SKIP() << "poppler-utils or qpdf missing";
    const int width = 40, height = 30;
    std::string rgb, alpha;
    for (int i = 0; i < width * height; ++i) {
        // Alpha runs from 128 to 254 and never reaches 255, so a 255 found later can come just
        // from the redaction.
        alpha += static_cast<char>(128 + i % 127);
        // Colour bytes run from 1 to 254, so a 0 in the saved image was written by Redact.
        for (int k = 0; k < 3; ++k) rgb += static_cast<char>(1 + (i * 7 + k * 50) % 254);
    }
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3,
                   "<</Type /Page /Parent 2 0 R /MediaBox [0 0 40 30] /Resources <</XObject <</Im 4 0 R>>>> "
                   "/Contents 6 0 R>>");
    builder.Stream(4, "/Type /XObject /Subtype /Image " + Eight(width, height, "/DeviceRGB /SMask 5 0 R"),
                   rgb);
    builder.Stream(5, "/Type /XObject /Subtype /Image " + Eight(width, height, "/DeviceGray"), alpha);
    // The image is stretched over the whole page of 40 × 30 points, one point a pixel.
    builder.Stream(6, "", "q 40 0 0 30 0 0 cm /Im Do Q");
    builder.XRefTable("/Size 7 /Root 1 0 R");
    const std::string& text = builder.Text();
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream = new ZAZ::CMemoryStream();
    stream->Write(reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<unsigned long>(text.size()));
    // The builder's bytes have just been written, so the stream has to be rewound before the
    // document is opened on it.
    stream->Reset();
    {
        // The document lives in a block of its own, so it is closed and destroyed before the
        // stream is read back.
        CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
        ASSERT_TRUE(document.Open(stream.Get(), CTextString(), true));
        CImage image(document.GetFile()->GetObject(4, 0), &document);
        const std::string decoded = Samples(image);
        std::vector<unsigned char> samples(decoded.begin(), decoded.end());
        // Heights count from the bottom: with 30 rows, 20 down to 5 are the rows 10 to 24 from the
        // top. Columns 10 up to but not including 25 are 10 to 24.
        ASSERT_TRUE(image.Redact(20, 5, 10, 25, samples));
        // Redact changed the caller's samples, so they have to be stored here. The soft mask needs
        // no such step: Redact has changed it in the document itself.
        ASSERT_TRUE(image.SetSamples(Testing::Memory(std::string(samples.begin(), samples.end())), nullptr,
                                     CObjectPtr()));
        document.SetModified(true);
        ASSERT_TRUE(document.Flush());
        ASSERT_TRUE(document.Close());
    }
    // Saving leaves the stream at some other position, so it is rewound for ReadAll.
    stream->Reset();
    const std::string path = ::testing::TempDir() + "redacted.pdf";
    std::ofstream(path, std::ios::binary) << Testing::ReadAll(stream.Get());
    // Counted from the top left, as pdftoppm and the sample data count, in contrast to the
    // arguments of Redact.
    const auto inside = [](int x, int y) { return x >= 10 && x < 25 && y >= 10 && y < 25; };

    // At 72 dots per inch one point is one pixel, so the drawing has the image's own size. Without
    // an output name the picture goes to standard output.
    const std::string rendered = Testing::Output("pdftoppm -r 72 -singlefile '" + path + "'");
    const std::string header = "P6\n40 30\n255\n";
    ASSERT_EQ(rendered.substr(0, header.size()), header);
    // The header and 40 × 30 × 3 = 3600 bytes. Sizes are checked before the loop, which cuts
    // pieces out at computed positions.
    ASSERT_EQ(rendered.size(), header.size() + 3u * width * height);
    const std::string image = Testing::Output("qpdf --show-object=4 --filtered-stream-data '" + path + "'");
    const std::string softMask =
        Testing::Output("qpdf --show-object=5 --filtered-stream-data '" + path + "'");
    ASSERT_EQ(image.size(), rgb.size());
    ASSERT_EQ(softMask.size(), alpha.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int pixel = y * width + x;
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            // Outside the rectangle the saved image has to equal the original byte for byte; the
            // drawing is not compared there, since the soft mask blends it with the page.
            if (!inside(x, y)) {
                EXPECT_EQ(image.substr(3 * pixel, 3), rgb.substr(3 * pixel, 3));
                continue;
            }
            // The renderer blends the first row and column of an area with
            // their neighbours.
            if (x > 10 && y > 10)
                EXPECT_EQ(rendered.substr(header.size() + 3 * pixel, 3), std::string(3, '\0'));
            EXPECT_EQ(image.substr(3 * pixel, 3), std::string(3, '\0'));
            // Opaque, so that the black cannot be thinned by the page behind it and the old alpha
            // values are gone.
            EXPECT_EQ(softMask[pixel], '\xFF');
        }
    }
    std::filesystem::remove(path);
}

// Palette expansion equals PIL's conversion of the same indices.
TEST(ImageOracleTest, PaletteExpansionEqualsPIL) {
    if (!Testing::Succeeds("command -v qpdf") || !Testing::HasPython("PIL"))
        GTEST_SKIP() << "qpdf or PIL missing";
    const std::filesystem::path path = kImages / "images.pdf";
    for (const int number : {34, 35, 7, 8}) {
        SCOPED_TRACE(number);
        // Opened anew for each image, as the conversion changes the document.
        COpenedFile file(path);
        CImage image = file.Image(number);
        ASSERT_TRUE(image.ConvertToBaseColorSpace());
        EXPECT_EQ(image.GetBitsPerComponent(), 8);
        const std::string expected =
            Trimmed(Testing::Output(std::string(Testing::kPython) + " '" + (kImages / "decoded.py").string() +
                                    "' '" + path.string() + "' " + std::to_string(number) + " palette"));
        // The components are fixed at 3, as the images chosen here expand to RGB; the script does
        // the same when given the word palette.
        EXPECT_EQ(SampleValues(Samples(image), image.GetWidth(), image.GetHeight(), 3, 8), expected);
    }
}

// Images converted to gray, RGB and CMYK against transicc on the same
// profiles; the worst difference of each is recorded.
TEST(ImageOracleTest, ConversionsAgainstTransicc) {
    const std::filesystem::path profiles = "/usr/share/color/icc/ghostscript";
    if (!Testing::Succeeds("command -v transicc && command -v qpdf") || !std::filesystem::exists(profiles))
        GTEST_SKIP() << "liblcms2-utils, qpdf or libgs-common missing";
    const std::string rgbProfile = (profiles / "default_rgb.icc").string();
    const std::string cmykProfile = (profiles / "default_cmyk.icc").string();
    // There is no gray profile among those of the folder used here: it is saved from the
    // document's own colour management below, so that transicc works with the same one.
    const std::string grayProfile = ::testing::TempDir() + "image-gray.icc";
    struct Case {
        const char* name;
        int number;
        TConversion conversion;
        std::string input, output;
        int inComponents, outComponents;
    };
    const Case cases[] = {
        {"RGB to gray", 31, TConversion::eGray, rgbProfile, grayProfile, 3, 1},
        {"RGB to CMYK", 31, TConversion::eCMYK, rgbProfile, cmykProfile, 3, 4},
        {"CMYK to RGB", 33, TConversion::eRGB, cmykProfile, rgbProfile, 4, 3},
        {"CMYK to gray", 33, TConversion::eGray, cmykProfile, grayProfile, 4, 1},
    };
    const std::filesystem::path path = kImages / "images.pdf";
    for (const Case& c : cases) {
        COpenedFile file(path);
        // Set before any image is converted, with the two profiles that transicc is given, so that
        // a difference comes from the calculation and not from the profiles.
        file.document.SetCMS(DOC::CCMS::Create("lcms", rgbProfile.c_str(), cmykProfile.c_str()));
        ASSERT_TRUE(file.document.GetCMS(false)->GetGrayProfile()->SaveToFile(grayProfile.c_str()));
        CImage image = file.Image(c.number);
        // Kept as the input for transicc, because the conversion replaces the samples.
        const std::string original = Samples(image);
        ASSERT_TRUE(Convert(image, c.conversion)) << c.name;
        const std::string converted = Samples(image);
        // Bytes divided by components are pixels, and their number must not change.
        ASSERT_EQ(converted.size() / c.outComponents, original.size() / c.inComponents) << c.name;

        // transicc takes and gives CMYK in percent.
        const std::string values = ::testing::TempDir() + "image-values.txt";
        {
            // The stream closes at the end of its block, which brings all values to the file
            // before transicc reads it.
            std::ofstream text(values);
            for (std::size_t i = 0; i < original.size(); ++i) {
                const double v = static_cast<unsigned char>(original[i]);
                // One pixel a line: a line ends after the last component. For CMYK the byte 255 is
                // written as 100.
                text << (c.inComponents == 4 ? v * 100 / 255 : v) << ((i + 1) % c.inComponents ? ' ' : '\n');
            }
        }
        // The options ask for the relative colorimetric intent with black point compensation and
        // for bare numbers, which the loop below can read one by one.
        std::istringstream results(Testing::Output("transicc -t1 -b -n -i '" + c.input + "' -o '" + c.output +
                                                   "' < '" + values + "'"));
        double worst = 0;
        for (const char byte : converted) {
            double v = 0;
            // One value is read for each converted byte; too few of them, as when transicc fails,
            // stop the test.
            ASSERT_TRUE(results >> v) << c.name;
            // Percent is brought back to 0 to 255. The exact evaluation may lie slightly outside
            // that range, which a byte cannot, so the value is cut to it first.
            const double expected = std::clamp(c.outComponents == 4 ? v * 255 / 100 : v, 0.0, 255.0);
            worst = std::max(worst, std::fabs(expected - static_cast<unsigned char>(byte)));
        }
        std::filesystem::remove(values);
        // The colour spaces convert through optimised 8-bit tables, which
        // part from transicc's exact evaluation by up to 12 of 255 on CMYK
        // input; a wrong profile, intent or component order parts by 40 and
        // more.
        EXPECT_LE(worst, 16) << c.name;
        RecordProperty(c.name, std::to_string(worst));
        std::printf("%s: worst difference %.2f\n", c.name, worst);
    }
    std::filesystem::remove(grayProfile);
}

}  // namespace
}  // namespace PDF
